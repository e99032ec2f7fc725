-- Users and their group hierarchy (a nested set; the root group has key 1).
create table USRGRP (
  USRGRP_ID PK not null,
  USRGRP_LFT INTEG not null,
  USRGRP_RGT INTEG not null,
  USRGRP_NAME varchar(100) character set UTF8 not null collate UNICODE_CI
);
alter table USRGRP add constraint PK_USRGRP_ID primary key (USRGRP_ID);
create sequence USRGRP_ID;

create table USR (
  USR_ID PK not null,
  USR_LOGIN varchar(40) character set UTF8 not null collate UNICODE_CI,
  USR_PAS varchar(255) character set UTF8,
  USR_NAME varchar(100) character set UTF8 collate UNICODE_CI,
  USRGRP_ID FK,
  -- Administrators alone configure the system, edit rights and see catalogue objects.
  USR_ADMIN BOOL default 0 not null
);
alter table USR add constraint PK_USR_ID primary key (USR_ID);
create sequence USR_ID;
create unique index USR_LOGIN_UNQ on USR (USR_LOGIN);
alter table USR add constraint FK_USR_USRGRP_ID
  foreign key (USRGRP_ID) references USRGRP(USRGRP_ID) on delete SET NULL on update CASCADE;

insert into USRGRP (USRGRP_ID, USRGRP_LFT, USRGRP_RGT, USRGRP_NAME) values (1, 1, 2, 'Все пользователи');
alter sequence USRGRP_ID restart with 1;

-- The first user, an administrator, gets its password when the database is created.
insert into USR (USR_ID, USR_LOGIN, USR_PAS, USR_NAME, USRGRP_ID, USR_ADMIN)
  values (1, 'zuvard', null, 'Администратор', 1, 1);
alter sequence USR_ID restart with 1;
