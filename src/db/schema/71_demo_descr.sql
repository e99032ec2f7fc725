-- The demo application described in the catalogue: objects, captions, links with their SIds,
-- summing fields, read-only flags, value templates and formulas.
-- The objects the deal cards find by table name, field name and link SId are system objects,
-- so that they cannot be deleted outside developer mode; the reference books are not.

-- Currencies and their rates are a visible reference book now (their rows are data).
update OBJ set OBJ_META = 0 where OBJ_TABLE in ('CURR', 'CURRATE');
update FLD set FLD_META = 0 where OBJ_ID in (select OBJ_ID from OBJ where OBJ_TABLE in ('CURR', 'CURRATE'));
execute procedure INIT_CAPT('CURR', 'CURR_CODE', 'Код валюты');
execute procedure INIT_CAPT('CURR', 'CURR_NAME', 'Название');

-- table, caption, list caption, meta, sys, ref, tree, hastree
execute procedure INIT_OBJ('DEAL', 'Сделка', 'Сделки', 0, 1);
execute procedure INIT_CAPT('DEAL', 'DEAL_ID', 'Код');
execute procedure INIT_CAPT('DEAL', 'DEAL_NUM', 'Номер');
execute procedure INIT_CAPT('DEAL', 'DEAL_DATE', 'Дата');
execute procedure INIT_CAPT('DEAL', 'CLIENT_ID', 'Клиент');
execute procedure INIT_CAPT('DEAL', 'USR_ID', 'Менеджер');
execute procedure INIT_CAPT('DEAL', 'CURR_ID', 'Валюта');
execute procedure INIT_CAPT('DEAL', 'DEAL_RATE', 'Курс');
execute procedure INIT_CAPT('DEAL', 'DEAL_SUM', 'Сумма');
execute procedure INIT_CAPT('DEAL', 'DEAL_PAID', 'Оплачено');
execute procedure INIT_CAPT('DEAL', 'DEAL_NOTE', 'Примечание');

execute procedure INIT_OBJ('DEALPROD', 'Товар сделки', 'Товары сделок', 0, 1);
execute procedure INIT_CAPT('DEALPROD', 'DEALPROD_ID', 'Код');
execute procedure INIT_CAPT('DEALPROD', 'DEAL_ID', 'Сделка');
execute procedure INIT_CAPT('DEALPROD', 'PROD_ID', 'Товар');
execute procedure INIT_CAPT('DEALPROD', 'DEALPROD_SHIP', 'Количество');
execute procedure INIT_CAPT('DEALPROD', 'DEALPROD_PRICE', 'Цена');
execute procedure INIT_CAPT('DEALPROD', 'DEALPROD_PAY', 'Сумма');
execute procedure INIT_CAPT('DEALPROD', 'DEALPROD_PAID', 'Оплачено');
execute procedure INIT_CAPT('DEALPROD', 'DEALPROD_SHPD', 'Отгружено');

execute procedure INIT_OBJ('DEALPAYM', 'Платеж', 'Платежи', 0, 1);
execute procedure INIT_CAPT('DEALPAYM', 'DEALPAYM_ID', 'Код');
execute procedure INIT_CAPT('DEALPAYM', 'DEAL_ID', 'Сделка');
execute procedure INIT_CAPT('DEALPAYM', 'DEALPAYM_NUM', 'Номер документа');
execute procedure INIT_CAPT('DEALPAYM', 'DEALPAYM_DATE', 'Дата');
execute procedure INIT_CAPT('DEALPAYM', 'DEALPAYM_SUM', 'Сумма');
execute procedure INIT_CAPT('DEALPAYM', 'DEALPAYM_SUMRUB', 'Сумма в рублях');
execute procedure INIT_CAPT('DEALPAYM', 'CLIENT_ID', 'Плательщик');
execute procedure INIT_CAPT('DEALPAYM', 'DEALPAYM_NOTE', 'Примечание');

execute procedure INIT_OBJ('DEALSHIP', 'Отгрузка', 'Отгрузки', 0, 1);
execute procedure INIT_CAPT('DEALSHIP', 'DEALSHIP_ID', 'Код');
execute procedure INIT_CAPT('DEALSHIP', 'DEAL_ID', 'Сделка');
execute procedure INIT_CAPT('DEALSHIP', 'DEALSHIP_NUM', 'Номер накладной');
execute procedure INIT_CAPT('DEALSHIP', 'DEALSHIP_DATE', 'Дата');
execute procedure INIT_CAPT('DEALSHIP', 'CLIENT_ID', 'Грузополучатель');
execute procedure INIT_CAPT('DEALSHIP', 'DEALSHIP_NOTE', 'Примечание');

execute procedure INIT_OBJ('PRODPAYM', 'Оплата товара', 'Оплаты товаров', 0, 1);
execute procedure INIT_CAPT('PRODPAYM', 'PRODPAYM_ID', 'Код');
execute procedure INIT_CAPT('PRODPAYM', 'DEALPAYM_ID', 'Платеж');
execute procedure INIT_CAPT('PRODPAYM', 'DEALPROD_ID', 'Товар сделки');
execute procedure INIT_CAPT('PRODPAYM', 'PRODPAYM_SUM', 'Сумма');

execute procedure INIT_OBJ('PRODSHIP', 'Отгрузка товара', 'Отгрузки товаров', 0, 1);
execute procedure INIT_CAPT('PRODSHIP', 'PRODSHIP_ID', 'Код');
execute procedure INIT_CAPT('PRODSHIP', 'DEALSHIP_ID', 'Отгрузка');
execute procedure INIT_CAPT('PRODSHIP', 'DEALPROD_ID', 'Товар сделки');
execute procedure INIT_CAPT('PRODSHIP', 'PRODSHIP_CNT', 'Количество');

execute procedure INIT_OBJ('CLIENT', 'Клиент', 'Клиенты', 0, 0, 1);
execute procedure INIT_CAPT('CLIENT', 'CLIENT_ID', 'Код');
execute procedure INIT_CAPT('CLIENT', 'CLIENT_NAME', 'Название');
execute procedure INIT_CAPT('CLIENT', 'CLIENT_INN', 'ИНН');
execute procedure INIT_CAPT('CLIENT', 'CLIENT_CITY', 'Город');
execute procedure INIT_CAPT('CLIENT', 'CLIENT_CONTACT', 'Контактное лицо');
execute procedure INIT_CAPT('CLIENT', 'CLIENT_PHONE', 'Телефон');
execute procedure INIT_CAPT('CLIENT', 'CURR_ID', 'Валюта расчетов');
execute procedure INIT_CAPT('CLIENT', 'USR_ID', 'Менеджер');

execute procedure INIT_OBJ('PROD', 'Товар', 'Товары', 0, 0, 1, 0, 1);
execute procedure INIT_CAPT('PROD', 'PROD_ID', 'Код');
execute procedure INIT_CAPT('PROD', 'PROD_NAME', 'Наименование');
execute procedure INIT_CAPT('PROD', 'PROD_ART', 'Артикул');
execute procedure INIT_CAPT('PROD', 'PROD_UNIT', 'Ед. изм.');
execute procedure INIT_CAPT('PROD', 'PROD_PRICE', 'Цена, руб.');
execute procedure INIT_CAPT('PROD', 'PRODGRP_ID', 'Группа');

-- The hierarchy of the products, as the configurator makes one: a system catalogue object.
execute procedure INIT_OBJ('PRODGRP', 'Группа товаров', 'Группы товаров', 1, 1, 0, 1);
execute procedure INIT_CAPT('PRODGRP', 'PRODGRP_ID', 'Код');
execute procedure INIT_CAPT('PRODGRP', 'PRODGRP_LFT', 'Левый код', null, 'Lft');
execute procedure INIT_CAPT('PRODGRP', 'PRODGRP_RGT', 'Правый код', null, 'Rgt');
execute procedure INIT_CAPT('PRODGRP', 'PRODGRP_NAME', 'Название', null, 'Name');

-- Links. A deal's lines, payments and shipments are its details (the first three SIds are
-- what the deal card looks for); a payment's and a shipment's lines are theirs; the deals of a
-- client are the client's details, which lets a payment and a shipment take the deal's
-- client. The shares of a product line are shown under the line too, without being its main
-- link.
execute procedure INIT_LINKS;
execute procedure INIT_LINK('DEALPROD', 'DEAL_ID', 'Товары', 'DealProd', 1, 1);
execute procedure INIT_LINK('DEALPAYM', 'DEAL_ID', 'Платежи', 'DealPaym', 1, 1);
execute procedure INIT_LINK('DEALSHIP', 'DEAL_ID', 'Отгрузки', 'DealShip', 1, 1);
execute procedure INIT_LINK('PRODPAYM', 'DEALPAYM_ID', 'Оплаты товаров', 'Paym-ProdPaym', 1, 1);
execute procedure INIT_LINK('PRODSHIP', 'DEALSHIP_ID', 'Отгрузки товаров', 'Ship-ProdShip', 1, 1);
execute procedure INIT_LINK('PRODPAYM', 'DEALPROD_ID', 'Оплаты', null, 1, 0);
execute procedure INIT_LINK('PRODSHIP', 'DEALPROD_ID', 'Отгрузки', null, 1, 0);
execute procedure INIT_LINK('DEAL', 'CLIENT_ID', 'Сделки', null, 1, 1);
execute procedure INIT_LINK('DEALPROD', 'PROD_ID', 'Продажи', null, 1, 0);
execute procedure INIT_LINK('CURRATE', 'CURR_ID', 'Курсы', null, 1, 1);
-- The group reference and its link are the hierarchy's, as the configurator makes them.
execute procedure INIT_SET('PROD', 'PRODGRP_ID', 'FLD_SYS', 1);
update DEP set DEP_SYS = 1 where DEP_ID = INIT_DEP_ID('PROD', 'PRODGRP_ID');

-- Summing fields: the summed link and field.
execute procedure INIT_SET('DEAL', 'DEAL_SUM', 'DEP_ID_AGR', INIT_DEP_ID('DEALPROD', 'DEAL_ID'));
execute procedure INIT_SET('DEAL', 'DEAL_SUM', 'FLD_ID_AGR', INIT_FLD_ID('DEALPROD', 'DEALPROD_PAY'));
execute procedure INIT_SET('DEAL', 'DEAL_PAID', 'DEP_ID_AGR', INIT_DEP_ID('DEALPAYM', 'DEAL_ID'));
execute procedure INIT_SET('DEAL', 'DEAL_PAID', 'FLD_ID_AGR', INIT_FLD_ID('DEALPAYM', 'DEALPAYM_SUM'));
execute procedure INIT_SET('DEALPROD', 'DEALPROD_PAID', 'DEP_ID_AGR', INIT_DEP_ID('PRODPAYM', 'DEALPROD_ID'));
execute procedure INIT_SET('DEALPROD', 'DEALPROD_PAID', 'FLD_ID_AGR', INIT_FLD_ID('PRODPAYM', 'PRODPAYM_SUM'));
execute procedure INIT_SET('DEALPROD', 'DEALPROD_SHPD', 'DEP_ID_AGR', INIT_DEP_ID('PRODSHIP', 'DEALPROD_ID'));
execute procedure INIT_SET('DEALPROD', 'DEALPROD_SHPD', 'FLD_ID_AGR', INIT_FLD_ID('PRODSHIP', 'PRODSHIP_CNT'));

-- Flags. Sums kept by triggers, the reference to the record a detail was added under (chosen on
-- the card only when the detail is added in a window of its own), and the group of a product
-- (set by the group tree) are never typed. Bounds are kept by the program.
execute procedure INIT_SET('DEAL', 'DEAL_SUM,DEAL_PAID', 'FLD_ROADDACC', 1);
execute procedure INIT_SET('DEAL', 'DEAL_SUM,DEAL_PAID', 'FLD_ROEDTACC', 1);
execute procedure INIT_SET('DEALPROD', 'DEAL_ID,DEALPROD_PAID,DEALPROD_SHPD', 'FLD_ROADDACC', 1);
execute procedure INIT_SET('DEALPROD', 'DEAL_ID,DEALPROD_PAID,DEALPROD_SHPD', 'FLD_ROEDTACC', 1);
execute procedure INIT_SET('DEALPAYM', 'DEAL_ID', 'FLD_ROADDACC', 1);
execute procedure INIT_SET('DEALPAYM', 'DEAL_ID', 'FLD_ROEDTACC', 1);
execute procedure INIT_SET('DEALSHIP', 'DEAL_ID', 'FLD_ROADDACC', 1);
execute procedure INIT_SET('DEALSHIP', 'DEAL_ID', 'FLD_ROEDTACC', 1);
execute procedure INIT_SET('PRODPAYM', 'DEALPAYM_ID', 'FLD_ROADDACC', 1);
execute procedure INIT_SET('PRODPAYM', 'DEALPAYM_ID', 'FLD_ROEDTACC', 1);
execute procedure INIT_SET('PRODSHIP', 'DEALSHIP_ID', 'FLD_ROADDACC', 1);
execute procedure INIT_SET('PRODSHIP', 'DEALSHIP_ID', 'FLD_ROEDTACC', 1);
execute procedure INIT_SET('PROD', 'PRODGRP_ID', 'FLD_ROADDACC', 1);
execute procedure INIT_SET('PROD', 'PRODGRP_ID', 'FLD_ROEDTACC', 1);
execute procedure INIT_SET('PRODGRP', 'PRODGRP_LFT,PRODGRP_RGT', 'FLD_NOTBL', 1);
execute procedure INIT_SET('PRODGRP', 'PRODGRP_LFT,PRODGRP_RGT', 'FLD_NOCRD', 1);
-- Records belong to the manager in their USR_ID.
execute procedure INIT_SET('CLIENT', 'USR_ID', 'FLD_ACC', 1);
execute procedure INIT_SET('DEAL', 'USR_ID', 'FLD_ACC', 1);

-- Value templates of every demo object.
execute procedure INIT_TEMPL('CURR', '%s', 'CURR_CODE');
execute procedure INIT_TEMPL('CURRATE', '%s на %s', 'CURR_ID.CURR_CODE;CURRATE_DATE');
execute procedure INIT_TEMPL('PRODGRP', '%s', 'PRODGRP_NAME');
execute procedure INIT_TEMPL('PROD', '%s', 'PROD_NAME');
execute procedure INIT_TEMPL('CLIENT', '%s', 'CLIENT_NAME');
execute procedure INIT_TEMPL('DEAL', '№%s от %s, %s', 'DEAL_NUM;DEAL_DATE;CLIENT_ID.CLIENT_NAME');
execute procedure INIT_TEMPL('DEALPROD', '%s (сделка №%s)', 'PROD_ID.PROD_NAME;DEAL_ID.DEAL_NUM');
execute procedure INIT_TEMPL('DEALPAYM', '%s от %s', 'DEALPAYM_NUM;DEALPAYM_DATE');
execute procedure INIT_TEMPL('DEALSHIP', '%s от %s', 'DEALSHIP_NUM;DEALSHIP_DATE');
execute procedure INIT_TEMPL('PRODPAYM', '%s: %s', 'DEALPROD_ID.PROD_ID.PROD_NAME;PRODPAYM_SUM');
execute procedure INIT_TEMPL('PRODSHIP', '%s: %s', 'DEALPROD_ID.PROD_ID.PROD_NAME;PRODSHIP_CNT');

-- Formulas: today's date and the current user as defaults, the deal's currency from its
-- client and its rate on the deal's date, a line's price converted from the product's price in
-- roubles and its amount, a payment's amount in roubles at the rate of its date, and the payer
-- and consignee taken from the deal a payment or shipment is added under.
set term ^ ;

execute block
as
  declare r integer;
  declare x integer;
begin
  execute procedure INIT_FRML('CLIENT', 'USR_ID', null, 'CurU') returning_values : x;

  execute procedure INIT_FRML('DEAL', 'DEAL_DATE', null, 'CurD') returning_values : x;
  execute procedure INIT_FRML('DEAL', 'USR_ID', null, 'CurU') returning_values : x;
  execute procedure INIT_FRML('DEAL', 'CURR_ID', null, null, 'CLIENT_ID.CURR_ID') returning_values : x;
  execute procedure INIT_FRML('DEAL', 'DEAL_RATE', null, 'Rate') returning_values : r;
  execute procedure INIT_FRML('DEAL', 'DEAL_RATE', : r, null, 'CURR_ID') returning_values : x;
  execute procedure INIT_FRML('DEAL', 'DEAL_RATE', : r, null, 'DEAL_DATE') returning_values : x;

  execute procedure INIT_FRML('DEALPROD', 'DEALPROD_PRICE', null, 'Div') returning_values : r;
  execute procedure INIT_FRML('DEALPROD', 'DEALPROD_PRICE', : r, null, 'PROD_ID.PROD_PRICE') returning_values : x;
  execute procedure INIT_FRML('DEALPROD', 'DEALPROD_PRICE', : r, null, 'DEAL_ID.DEAL_RATE') returning_values : x;
  execute procedure INIT_FRML('DEALPROD', 'DEALPROD_PAY', null, 'Mul') returning_values : r;
  execute procedure INIT_FRML('DEALPROD', 'DEALPROD_PAY', : r, null, 'DEALPROD_SHIP') returning_values : x;
  execute procedure INIT_FRML('DEALPROD', 'DEALPROD_PAY', : r, null, 'DEALPROD_PRICE') returning_values : x;

  execute procedure INIT_FRML('DEALPAYM', 'DEALPAYM_DATE', null, 'CurD') returning_values : x;
  execute procedure INIT_FRML('DEALPAYM', 'CLIENT_ID', null, 'ParId') returning_values : x;
  execute procedure INIT_FRML('DEALPAYM', 'DEALPAYM_SUMRUB', null, 'Mul') returning_values : r;
  execute procedure INIT_FRML('DEALPAYM', 'DEALPAYM_SUMRUB', : r, null, 'DEALPAYM_SUM') returning_values : x;
  execute procedure INIT_FRML('DEALPAYM', 'DEALPAYM_SUMRUB', : r, 'Rate') returning_values : r;
  execute procedure INIT_FRML('DEALPAYM', 'DEALPAYM_SUMRUB', : r, null, 'DEAL_ID.CURR_ID') returning_values : x;
  execute procedure INIT_FRML('DEALPAYM', 'DEALPAYM_SUMRUB', : r, null, 'DEALPAYM_DATE') returning_values : x;

  execute procedure INIT_FRML('DEALSHIP', 'DEALSHIP_DATE', null, 'CurD') returning_values : x;
  execute procedure INIT_FRML('DEALSHIP', 'CLIENT_ID', null, 'ParId') returning_values : x;
end^

set term ; ^

-- Deals, their lines and payments keep their history (the triggers are made with the database).
update OBJ set OBJ_HIST = 1 where OBJ_META = 0 and OBJ_TABLE in ('DEAL', 'DEALPROD', 'DEALPAYM');
