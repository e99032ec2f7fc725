-- The demo application: products grouped by a hierarchy, clients with their managers, deals
-- with product lines, payments and shipments, and the shares of each payment and shipment per
-- product line. Keys and foreign keys follow the table rules; they are declared inside
-- "create table" because every DDL statement of the definition commits on its own.
--
-- A product line's DEALPROD_SHIP is the quantity sold (which is the quantity to ship) and its
-- DEALPROD_PAY the line's amount (quantity x price, the amount due). The totals are kept by
-- triggers of the form the configurator generates for a summing field:
--   DEAL.DEAL_SUM          = sum of DEALPROD.DEALPROD_PAY  over the deal's lines
--   DEAL.DEAL_PAID         = sum of DEALPAYM.DEALPAYM_SUM  over the deal's payments
--   DEALPROD.DEALPROD_PAID = sum of PRODPAYM.PRODPAYM_SUM  over the line's payment shares
--   DEALPROD.DEALPROD_SHPD = sum of PRODSHIP.PRODSHIP_CNT  over the line's shipped quantities

-- Currencies become a reference book of their own: a code and a name for the rate tables.
alter table CURR
  add CURR_CODE varchar(3) character set UTF8 collate UNICODE_CI,
  add CURR_NAME varchar(50) character set UTF8 collate UNICODE_CI;

-- Prices are divided by rates: a rate is above zero, and a currency has one rate per date.
alter table CURRATE
  add constraint CHK_CURRATE_VALUE check (CURRATE_VALUE > 0),
  add constraint UNQ_CURRATE_DATE unique (CURR_ID, CURRATE_DATE);

-- Product groups: the hierarchy of the product reference book (root group 1).
create table PRODGRP (
  PRODGRP_ID PK not null,
  PRODGRP_LFT INTEG not null,
  PRODGRP_RGT INTEG not null,
  PRODGRP_NAME varchar(50) character set UTF8 not null collate UNICODE_CI,
  constraint PK_PRODGRP_ID primary key (PRODGRP_ID),
  constraint CHK_PRODGRP_NAME check (trim(PRODGRP_NAME) <> '')
);
create sequence PRODGRP_ID;

create table PROD (
  PROD_ID PK not null,
  PROD_NAME varchar(100) character set UTF8 not null collate UNICODE_CI,
  PROD_ART varchar(20) character set UTF8 collate UNICODE_CI,
  PROD_UNIT varchar(10) character set UTF8 collate UNICODE_CI,
  PROD_PRICE NUM182,
  PRODGRP_ID FK,
  constraint PK_PROD_ID primary key (PROD_ID),
  constraint FK_PROD_PRODGRP_ID foreign key (PRODGRP_ID) references PRODGRP(PRODGRP_ID)
    on delete NO ACTION on update CASCADE
);
create sequence PROD_ID;

-- A client belongs to its manager (USR_ID, the access field) and settles in one currency.
create table CLIENT (
  CLIENT_ID PK not null,
  CLIENT_NAME varchar(100) character set UTF8 not null collate UNICODE_CI,
  CLIENT_INN varchar(12) character set UTF8 collate UNICODE_CI,
  CLIENT_CITY varchar(50) character set UTF8 collate UNICODE_CI,
  CLIENT_CONTACT varchar(100) character set UTF8 collate UNICODE_CI,
  CLIENT_PHONE varchar(30) character set UTF8 collate UNICODE_CI,
  CURR_ID FK not null,
  USR_ID FK,
  constraint PK_CLIENT_ID primary key (CLIENT_ID),
  constraint FK_CLIENT_CURR_ID foreign key (CURR_ID) references CURR(CURR_ID)
    on delete NO ACTION on update CASCADE,
  constraint FK_CLIENT_USR_ID foreign key (USR_ID) references USR(USR_ID)
    on delete SET NULL on update CASCADE
);
create sequence CLIENT_ID;

create table DEAL (
  DEAL_ID PK not null,
  DEAL_NUM varchar(20) character set UTF8 not null collate UNICODE_CI,
  DEAL_DATE DATEONLY not null,
  CLIENT_ID FK not null,
  USR_ID FK,
  CURR_ID FK not null,
  DEAL_RATE NUM184,
  DEAL_SUM NUM182 default 0 not null,
  DEAL_PAID NUM182 default 0 not null,
  DEAL_NOTE varchar(200) character set UTF8 collate UNICODE_CI,
  constraint PK_DEAL_ID primary key (DEAL_ID),
  constraint FK_DEAL_CLIENT_ID foreign key (CLIENT_ID) references CLIENT(CLIENT_ID)
    on delete NO ACTION on update CASCADE,
  constraint FK_DEAL_USR_ID foreign key (USR_ID) references USR(USR_ID)
    on delete SET NULL on update CASCADE,
  constraint FK_DEAL_CURR_ID foreign key (CURR_ID) references CURR(CURR_ID)
    on delete NO ACTION on update CASCADE
);
create sequence DEAL_ID;

create table DEALPROD (
  DEALPROD_ID PK not null,
  DEAL_ID FK not null,
  PROD_ID FK not null,
  DEALPROD_SHIP NUM183 not null,
  DEALPROD_PRICE NUM182,
  DEALPROD_PAY NUM182,
  DEALPROD_PAID NUM182 default 0 not null,
  DEALPROD_SHPD NUM183 default 0 not null,
  constraint PK_DEALPROD_ID primary key (DEALPROD_ID),
  constraint FK_DEALPROD_DEAL_ID foreign key (DEAL_ID) references DEAL(DEAL_ID)
    on delete CASCADE on update CASCADE,
  constraint FK_DEALPROD_PROD_ID foreign key (PROD_ID) references PROD(PROD_ID)
    on delete NO ACTION on update CASCADE
);
create sequence DEALPROD_ID;

-- Payments are in the deal's currency and have their amount and date; the payer defaults to the
-- deal's client.
create table DEALPAYM (
  DEALPAYM_ID PK not null,
  DEAL_ID FK not null,
  DEALPAYM_NUM varchar(20) character set UTF8 collate UNICODE_CI,
  DEALPAYM_DATE DATEONLY not null,
  DEALPAYM_SUM NUM182 not null,
  DEALPAYM_SUMRUB NUM182,
  CLIENT_ID FK,
  DEALPAYM_NOTE varchar(200) character set UTF8 collate UNICODE_CI,
  constraint PK_DEALPAYM_ID primary key (DEALPAYM_ID),
  constraint FK_DEALPAYM_DEAL_ID foreign key (DEAL_ID) references DEAL(DEAL_ID)
    on delete CASCADE on update CASCADE,
  constraint FK_DEALPAYM_CLIENT_ID foreign key (CLIENT_ID) references CLIENT(CLIENT_ID)
    on delete SET NULL on update CASCADE
);
create sequence DEALPAYM_ID;

create table DEALSHIP (
  DEALSHIP_ID PK not null,
  DEAL_ID FK not null,
  DEALSHIP_NUM varchar(20) character set UTF8 collate UNICODE_CI,
  DEALSHIP_DATE DATEONLY not null,
  CLIENT_ID FK,
  DEALSHIP_NOTE varchar(200) character set UTF8 collate UNICODE_CI,
  constraint PK_DEALSHIP_ID primary key (DEALSHIP_ID),
  constraint FK_DEALSHIP_DEAL_ID foreign key (DEAL_ID) references DEAL(DEAL_ID)
    on delete CASCADE on update CASCADE,
  constraint FK_DEALSHIP_CLIENT_ID foreign key (CLIENT_ID) references CLIENT(CLIENT_ID)
    on delete SET NULL on update CASCADE
);
create sequence DEALSHIP_ID;

-- The part of a payment assigned to one product line.
create table PRODPAYM (
  PRODPAYM_ID PK not null,
  DEALPAYM_ID FK not null,
  DEALPROD_ID FK not null,
  PRODPAYM_SUM NUM182 default 0 not null,
  constraint PK_PRODPAYM_ID primary key (PRODPAYM_ID),
  constraint FK_PRODPAYM_DEALPAYM_ID foreign key (DEALPAYM_ID) references DEALPAYM(DEALPAYM_ID)
    on delete CASCADE on update CASCADE,
  constraint FK_PRODPAYM_DEALPROD_ID foreign key (DEALPROD_ID) references DEALPROD(DEALPROD_ID)
    on delete CASCADE on update CASCADE
);
create sequence PRODPAYM_ID;

-- The quantity of one product line in a shipment.
create table PRODSHIP (
  PRODSHIP_ID PK not null,
  DEALSHIP_ID FK not null,
  DEALPROD_ID FK not null,
  PRODSHIP_CNT NUM183 default 0 not null,
  constraint PK_PRODSHIP_ID primary key (PRODSHIP_ID),
  constraint FK_PRODSHIP_DEALSHIP_ID foreign key (DEALSHIP_ID) references DEALSHIP(DEALSHIP_ID)
    on delete CASCADE on update CASCADE,
  constraint FK_PRODSHIP_DEALPROD_ID foreign key (DEALPROD_ID) references DEALPROD(DEALPROD_ID)
    on delete CASCADE on update CASCADE
);
create sequence PRODSHIP_ID;

-- The summing triggers, word for word as the configurator writes them, so that its field
-- grid drops and recreates them like its own. An empty amount counts as zero: compared and
-- added as it is, it would turn the whole expression null and leave the total short for good.
set term ^ ;

CREATE trigger DEAL_SUM_AI for DEALPROD
active after insert position 0
AS
begin
  if (coalesce(NEW.DEALPROD_PAY, 0) <> 0) then
    update DEAL T
    set T.DEAL_SUM = coalesce(T.DEAL_SUM, 0) + coalesce(NEW.DEALPROD_PAY, 0)
    where T.DEAL_ID = NEW.DEAL_ID;
end^

CREATE trigger DEAL_SUM_AD for DEALPROD
active after delete position 0
AS
begin
  if (coalesce(OLD.DEALPROD_PAY, 0) <> 0) then
    update DEAL T
    set T.DEAL_SUM = coalesce(T.DEAL_SUM, 0) - coalesce(OLD.DEALPROD_PAY, 0)
    where T.DEAL_ID = OLD.DEAL_ID;
end^

CREATE trigger DEAL_SUM_AU for DEALPROD
active after update position 0
AS
begin
  if (NEW.DEAL_ID is not distinct from OLD.DEAL_ID) then
    if (NEW.DEALPROD_PAY is distinct from OLD.DEALPROD_PAY) then
      update DEAL T
      set T.DEAL_SUM = coalesce(T.DEAL_SUM, 0) + coalesce(NEW.DEALPROD_PAY, 0) - coalesce(OLD.DEALPROD_PAY, 0)
      where T.DEAL_ID = NEW.DEAL_ID;
    else
    begin
    end
  else
    begin
      if (coalesce(OLD.DEALPROD_PAY, 0) <> 0) then
        update DEAL T
        set T.DEAL_SUM = coalesce(T.DEAL_SUM, 0) - coalesce(OLD.DEALPROD_PAY, 0)
        where T.DEAL_ID = OLD.DEAL_ID;
      if (coalesce(NEW.DEALPROD_PAY, 0) <> 0) then
        update DEAL T
        set T.DEAL_SUM = coalesce(T.DEAL_SUM, 0) + coalesce(NEW.DEALPROD_PAY, 0)
        where T.DEAL_ID = NEW.DEAL_ID;
    end
end^

CREATE trigger DEAL_PAID_AI for DEALPAYM
active after insert position 0
AS
begin
  if (coalesce(NEW.DEALPAYM_SUM, 0) <> 0) then
    update DEAL T
    set T.DEAL_PAID = coalesce(T.DEAL_PAID, 0) + coalesce(NEW.DEALPAYM_SUM, 0)
    where T.DEAL_ID = NEW.DEAL_ID;
end^

CREATE trigger DEAL_PAID_AD for DEALPAYM
active after delete position 0
AS
begin
  if (coalesce(OLD.DEALPAYM_SUM, 0) <> 0) then
    update DEAL T
    set T.DEAL_PAID = coalesce(T.DEAL_PAID, 0) - coalesce(OLD.DEALPAYM_SUM, 0)
    where T.DEAL_ID = OLD.DEAL_ID;
end^

CREATE trigger DEAL_PAID_AU for DEALPAYM
active after update position 0
AS
begin
  if (NEW.DEAL_ID is not distinct from OLD.DEAL_ID) then
    if (NEW.DEALPAYM_SUM is distinct from OLD.DEALPAYM_SUM) then
      update DEAL T
      set T.DEAL_PAID = coalesce(T.DEAL_PAID, 0) + coalesce(NEW.DEALPAYM_SUM, 0) - coalesce(OLD.DEALPAYM_SUM, 0)
      where T.DEAL_ID = NEW.DEAL_ID;
    else
    begin
    end
  else
    begin
      if (coalesce(OLD.DEALPAYM_SUM, 0) <> 0) then
        update DEAL T
        set T.DEAL_PAID = coalesce(T.DEAL_PAID, 0) - coalesce(OLD.DEALPAYM_SUM, 0)
        where T.DEAL_ID = OLD.DEAL_ID;
      if (coalesce(NEW.DEALPAYM_SUM, 0) <> 0) then
        update DEAL T
        set T.DEAL_PAID = coalesce(T.DEAL_PAID, 0) + coalesce(NEW.DEALPAYM_SUM, 0)
        where T.DEAL_ID = NEW.DEAL_ID;
    end
end^

CREATE trigger DEALPROD_PAID_AI for PRODPAYM
active after insert position 0
AS
begin
  if (coalesce(NEW.PRODPAYM_SUM, 0) <> 0) then
    update DEALPROD T
    set T.DEALPROD_PAID = coalesce(T.DEALPROD_PAID, 0) + coalesce(NEW.PRODPAYM_SUM, 0)
    where T.DEALPROD_ID = NEW.DEALPROD_ID;
end^

CREATE trigger DEALPROD_PAID_AD for PRODPAYM
active after delete position 0
AS
begin
  if (coalesce(OLD.PRODPAYM_SUM, 0) <> 0) then
    update DEALPROD T
    set T.DEALPROD_PAID = coalesce(T.DEALPROD_PAID, 0) - coalesce(OLD.PRODPAYM_SUM, 0)
    where T.DEALPROD_ID = OLD.DEALPROD_ID;
end^

CREATE trigger DEALPROD_PAID_AU for PRODPAYM
active after update position 0
AS
begin
  if (NEW.DEALPROD_ID is not distinct from OLD.DEALPROD_ID) then
    if (NEW.PRODPAYM_SUM is distinct from OLD.PRODPAYM_SUM) then
      update DEALPROD T
      set T.DEALPROD_PAID = coalesce(T.DEALPROD_PAID, 0) + coalesce(NEW.PRODPAYM_SUM, 0) - coalesce(OLD.PRODPAYM_SUM, 0)
      where T.DEALPROD_ID = NEW.DEALPROD_ID;
    else
    begin
    end
  else
    begin
      if (coalesce(OLD.PRODPAYM_SUM, 0) <> 0) then
        update DEALPROD T
        set T.DEALPROD_PAID = coalesce(T.DEALPROD_PAID, 0) - coalesce(OLD.PRODPAYM_SUM, 0)
        where T.DEALPROD_ID = OLD.DEALPROD_ID;
      if (coalesce(NEW.PRODPAYM_SUM, 0) <> 0) then
        update DEALPROD T
        set T.DEALPROD_PAID = coalesce(T.DEALPROD_PAID, 0) + coalesce(NEW.PRODPAYM_SUM, 0)
        where T.DEALPROD_ID = NEW.DEALPROD_ID;
    end
end^

CREATE trigger DEALPROD_SHPD_AI for PRODSHIP
active after insert position 0
AS
begin
  if (coalesce(NEW.PRODSHIP_CNT, 0) <> 0) then
    update DEALPROD T
    set T.DEALPROD_SHPD = coalesce(T.DEALPROD_SHPD, 0) + coalesce(NEW.PRODSHIP_CNT, 0)
    where T.DEALPROD_ID = NEW.DEALPROD_ID;
end^

CREATE trigger DEALPROD_SHPD_AD for PRODSHIP
active after delete position 0
AS
begin
  if (coalesce(OLD.PRODSHIP_CNT, 0) <> 0) then
    update DEALPROD T
    set T.DEALPROD_SHPD = coalesce(T.DEALPROD_SHPD, 0) - coalesce(OLD.PRODSHIP_CNT, 0)
    where T.DEALPROD_ID = OLD.DEALPROD_ID;
end^

CREATE trigger DEALPROD_SHPD_AU for PRODSHIP
active after update position 0
AS
begin
  if (NEW.DEALPROD_ID is not distinct from OLD.DEALPROD_ID) then
    if (NEW.PRODSHIP_CNT is distinct from OLD.PRODSHIP_CNT) then
      update DEALPROD T
      set T.DEALPROD_SHPD = coalesce(T.DEALPROD_SHPD, 0) + coalesce(NEW.PRODSHIP_CNT, 0) - coalesce(OLD.PRODSHIP_CNT, 0)
      where T.DEALPROD_ID = NEW.DEALPROD_ID;
    else
    begin
    end
  else
    begin
      if (coalesce(OLD.PRODSHIP_CNT, 0) <> 0) then
        update DEALPROD T
        set T.DEALPROD_SHPD = coalesce(T.DEALPROD_SHPD, 0) - coalesce(OLD.PRODSHIP_CNT, 0)
        where T.DEALPROD_ID = OLD.DEALPROD_ID;
      if (coalesce(NEW.PRODSHIP_CNT, 0) <> 0) then
        update DEALPROD T
        set T.DEALPROD_SHPD = coalesce(T.DEALPROD_SHPD, 0) + coalesce(NEW.PRODSHIP_CNT, 0)
        where T.DEALPROD_ID = NEW.DEALPROD_ID;
    end
end^

set term ; ^
