-- The users of the demo and their rights. Every user gets a password when the database is
-- made, like the first one.
--
--   zuvard    Администратор   everything, on every object; the only administrator
--   sokolova  head of sales   all clients, deals and their details; products and their
--                             groups; reads currencies
--   ivanov    sales manager   his own clients and deals only (owner access per user and
--                             group): full access to the records he manages, the clients of
--                             the heads of sales listed only, the rest hidden; reads
--                             products and currencies
--   orlova    accountant      reads clients and deals, keeps payments and currency rates

-- Groups under the root "Все пользователи" (bounds 1..10); the administrator stays in the root.
update USRGRP set USRGRP_LFT = 1, USRGRP_RGT = 10 where USRGRP_ID = 1;
insert into USRGRP (USRGRP_ID, USRGRP_LFT, USRGRP_RGT, USRGRP_NAME) values (2, 2, 7, 'Отдел продаж');
insert into USRGRP (USRGRP_ID, USRGRP_LFT, USRGRP_RGT, USRGRP_NAME) values (3, 3, 4, 'Руководители продаж');
insert into USRGRP (USRGRP_ID, USRGRP_LFT, USRGRP_RGT, USRGRP_NAME) values (4, 5, 6, 'Менеджеры');
insert into USRGRP (USRGRP_ID, USRGRP_LFT, USRGRP_RGT, USRGRP_NAME) values (5, 8, 9, 'Бухгалтерия');

insert into USR (USR_ID, USR_LOGIN, USR_PAS, USR_NAME, USRGRP_ID)
  values (2, 'sokolova', null, 'Соколова Анна Викторовна', 3);
insert into USR (USR_ID, USR_LOGIN, USR_PAS, USR_NAME, USRGRP_ID)
  values (3, 'ivanov', null, 'Иванов Сергей Петрович', 4);
insert into USR (USR_ID, USR_LOGIN, USR_PAS, USR_NAME, USRGRP_ID)
  values (4, 'orlova', null, 'Орлова Елена Николаевна', 5);

-- The administrator may do everything with every object that access applies to (catalogue
-- objects are never restricted).
insert into UOA (UOA_ID, USR_ID, OBJ_ID, NOOWNACC_ID, OWNACC_ID, UOA_ADD, UOA_TREE)
  select next value for UOA_ID, 1, OBJ_ID, INIT_CODE('ACC', 'Full'), INIT_CODE('ACC', 'Full'), 1, 1
  from OBJ where OBJ_META = 0 order by OBJ_ID;

set term ^ ;

execute block
as
  declare uoa integer;
  -- One settings row: user, table, level without owner, level with owner (null: no access),
  -- may add, may edit the group tree.
  declare procedure acc (AUSR integer, ATABLE varchar(31), ANOOWN varchar(20),
    AOWN varchar(20), AADD smallint, ATREE smallint)
  returns (ID integer)
  as
  begin
    ID = next value for UOA_ID;
    insert into UOA (UOA_ID, USR_ID, OBJ_ID, NOOWNACC_ID, OWNACC_ID, UOA_ADD, UOA_TREE)
      values (: ID, : AUSR, INIT_OBJ_ID(: ATABLE), INIT_CODE('ACC', : ANOOWN),
              INIT_CODE('ACC', : AOWN), : AADD, : ATREE);
  end
begin
  -- sokolova
  execute procedure acc(2, 'DEAL', 'Full', 'Full', 1, 0) returning_values : uoa;
  execute procedure acc(2, 'DEALPROD', 'Full', null, 1, 0) returning_values : uoa;
  execute procedure acc(2, 'DEALPAYM', 'Full', null, 1, 0) returning_values : uoa;
  execute procedure acc(2, 'DEALSHIP', 'Full', null, 1, 0) returning_values : uoa;
  execute procedure acc(2, 'PRODPAYM', 'Full', null, 1, 0) returning_values : uoa;
  execute procedure acc(2, 'PRODSHIP', 'Full', null, 1, 0) returning_values : uoa;
  execute procedure acc(2, 'CLIENT', 'Full', 'Full', 1, 0) returning_values : uoa;
  execute procedure acc(2, 'PROD', 'Full', null, 1, 1) returning_values : uoa;
  execute procedure acc(2, 'CURR', 'ReadCard', null, 0, 0) returning_values : uoa;
  execute procedure acc(2, 'CURRATE', 'ReadCard', null, 0, 0) returning_values : uoa;

  -- ivanov: records with a manager are judged per manager. His own: full access; those of
  -- the heads of sales: listed only; clients and deals without a manager: hidden.
  execute procedure acc(3, 'CLIENT', null, 'Detail', 1, 0) returning_values : uoa;
  insert into UUA (UUA_ID, UOA_ID, USR_ID, ACC_ID)
    values (next value for UUA_ID, : uoa, 3, INIT_CODE('ACC', 'Full'));
  insert into UGA (UGA_ID, UOA_ID, USRGRP_ID, ACC_ID)
    values (next value for UGA_ID, : uoa, 3, INIT_CODE('ACC', 'ReadTable'));
  execute procedure acc(3, 'DEAL', null, 'Detail', 1, 0) returning_values : uoa;
  insert into UUA (UUA_ID, UOA_ID, USR_ID, ACC_ID)
    values (next value for UUA_ID, : uoa, 3, INIT_CODE('ACC', 'Full'));
  -- The details of a deal have no manager of their own: they are reached through his deals.
  execute procedure acc(3, 'DEALPROD', 'Full', null, 1, 0) returning_values : uoa;
  execute procedure acc(3, 'DEALPAYM', 'Full', null, 1, 0) returning_values : uoa;
  execute procedure acc(3, 'DEALSHIP', 'Full', null, 1, 0) returning_values : uoa;
  execute procedure acc(3, 'PRODPAYM', 'Full', null, 1, 0) returning_values : uoa;
  execute procedure acc(3, 'PRODSHIP', 'Full', null, 1, 0) returning_values : uoa;
  execute procedure acc(3, 'PROD', 'ReadCard', null, 0, 0) returning_values : uoa;
  execute procedure acc(3, 'CURR', 'ReadCard', null, 0, 0) returning_values : uoa;
  execute procedure acc(3, 'CURRATE', 'ReadCard', null, 0, 0) returning_values : uoa;

  -- orlova
  execute procedure acc(4, 'DEAL', 'ReadCard', 'ReadCard', 0, 0) returning_values : uoa;
  execute procedure acc(4, 'DEALPROD', 'ReadCard', null, 0, 0) returning_values : uoa;
  execute procedure acc(4, 'DEALPAYM', 'Full', null, 1, 0) returning_values : uoa;
  execute procedure acc(4, 'DEALSHIP', 'ReadTable', null, 0, 0) returning_values : uoa;
  execute procedure acc(4, 'PRODPAYM', 'Full', null, 1, 0) returning_values : uoa;
  execute procedure acc(4, 'PRODSHIP', 'ReadTable', null, 0, 0) returning_values : uoa;
  execute procedure acc(4, 'CLIENT', 'ReadCard', 'ReadCard', 0, 0) returning_values : uoa;
  execute procedure acc(4, 'PROD', 'ReadTable', null, 0, 0) returning_values : uoa;
  execute procedure acc(4, 'CURR', 'Full', null, 1, 0) returning_values : uoa;
  execute procedure acc(4, 'CURRATE', 'Full', null, 1, 0) returning_values : uoa;
end^

set term ; ^
