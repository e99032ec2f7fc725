-- Cards, table layouts and detail books of the demo application. The deal card shows the
-- deal's products, payments and shipments in tabs; every detail link shown in a tab has a
-- default layout of its own, since a tab without one stays empty.

set term ^ ;

-- Cards, with the fields in the order they are filled.
execute block
as
  declare c integer;
  declare x integer;
begin
  execute procedure INIT_CARD('DEAL', null, 'Сделка', 1) returning_values : c;
  execute procedure INIT_CTRL(: c, null, 'DEAL_NUM') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'DEAL_DATE') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'CLIENT_ID') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'USR_ID') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'CURR_ID') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'DEAL_RATE') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'DEAL_SUM') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'DEAL_PAID') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'DEAL_NOTE') returning_values : x;
  -- Room for the tabs of products, payments and shipments.
  update CARD set CARD_WIDTH = 760, CARD_HEIGHTDET = 300 where CARD_ID = : c;

  execute procedure INIT_CARD('DEALPROD', null, 'Товар сделки', 1) returning_values : c;
  execute procedure INIT_CTRL(: c, null, 'DEAL_ID') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'PROD_ID') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'DEALPROD_SHIP') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'DEALPROD_PRICE') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'DEALPROD_PAY') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'DEALPROD_PAID') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'DEALPROD_SHPD') returning_values : x;
  update CARD set CARD_WIDTH = 560 where CARD_ID = : c;

  execute procedure INIT_CARD('DEALPAYM', null, 'Платеж', 1) returning_values : c;
  execute procedure INIT_CTRL(: c, null, 'DEAL_ID') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'DEALPAYM_NUM') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'DEALPAYM_DATE') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'DEALPAYM_SUM') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'DEALPAYM_SUMRUB') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'CLIENT_ID') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'DEALPAYM_NOTE') returning_values : x;
  -- The products of the deal fill the lower part of a new payment's card.
  update CARD set CARD_WIDTH = 640, CARD_HEIGHTDET = 240 where CARD_ID = : c;

  execute procedure INIT_CARD('DEALSHIP', null, 'Отгрузка', 1) returning_values : c;
  execute procedure INIT_CTRL(: c, null, 'DEAL_ID') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'DEALSHIP_NUM') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'DEALSHIP_DATE') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'CLIENT_ID') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'DEALSHIP_NOTE') returning_values : x;
  update CARD set CARD_WIDTH = 640, CARD_HEIGHTDET = 240 where CARD_ID = : c;

  execute procedure INIT_CARD('PRODPAYM', null, 'Оплата товара', 1) returning_values : c;
  execute procedure INIT_CTRL(: c, null, 'DEALPAYM_ID') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'DEALPROD_ID') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'PRODPAYM_SUM') returning_values : x;

  execute procedure INIT_CARD('PRODSHIP', null, 'Отгрузка товара', 1) returning_values : c;
  execute procedure INIT_CTRL(: c, null, 'DEALSHIP_ID') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'DEALPROD_ID') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'PRODSHIP_CNT') returning_values : x;

  execute procedure INIT_CARD('CLIENT', null, 'Клиент', 1) returning_values : c;
  execute procedure INIT_CTRL(: c, null, 'CLIENT_NAME') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'CLIENT_INN') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'CLIENT_CITY') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'CLIENT_CONTACT') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'CLIENT_PHONE') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'CURR_ID') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'USR_ID') returning_values : x;
  update CARD set CARD_WIDTH = 640 where CARD_ID = : c;

  execute procedure INIT_CARD('PROD', null, 'Товар', 1) returning_values : c;
  execute procedure INIT_CTRL(: c, null, 'PROD_NAME') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'PROD_ART') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'PROD_UNIT') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'PROD_PRICE') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'PRODGRP_ID') returning_values : x;
  update CARD set CARD_WIDTH = 640 where CARD_ID = : c;

  execute procedure INIT_CARD('CURR', null, 'Валюта', 1) returning_values : c;
  execute procedure INIT_CTRL(: c, null, 'CURR_CODE') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'CURR_NAME') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'CURR_BASE') returning_values : x;

  execute procedure INIT_CARD('CURRATE', null, 'Курс валюты', 1) returning_values : c;
  execute procedure INIT_CTRL(: c, null, 'CURR_ID') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'CURRATE_DATE') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'CURRATE_VALUE') returning_values : x;
end^

-- Layouts of the objects' own lists.
execute block
as
  declare t integer;
  declare x integer;
begin
  execute procedure INIT_TBL('DEAL', null, null, 'Сделки', 1) returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'DEAL_NUM') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEAL_DATE') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'CLIENT_ID.CLIENT_NAME') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'CURR_ID.CURR_CODE') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEAL_SUM') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEAL_PAID') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'USR_ID.USR_NAME') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEAL_NOTE') returning_values : x;

  execute procedure INIT_TBL('DEALPROD', null, null, 'Товары сделок', 1) returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'DEAL_ID.DEAL_NUM') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEAL_ID.DEAL_DATE') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'PROD_ID.PROD_NAME') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'PROD_ID.PROD_UNIT') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEALPROD_SHIP') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEALPROD_PRICE') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEALPROD_PAY') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEALPROD_PAID') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEALPROD_SHPD') returning_values : x;

  execute procedure INIT_TBL('DEALPAYM', null, null, 'Платежи', 1) returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'DEALPAYM_NUM') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEALPAYM_DATE') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEAL_ID.DEAL_NUM') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEAL_ID.CURR_ID.CURR_CODE') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEALPAYM_SUM') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEALPAYM_SUMRUB') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'CLIENT_ID.CLIENT_NAME') returning_values : x;

  execute procedure INIT_TBL('DEALSHIP', null, null, 'Отгрузки', 1) returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'DEALSHIP_NUM') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEALSHIP_DATE') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEAL_ID.DEAL_NUM') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'CLIENT_ID.CLIENT_NAME') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEALSHIP_NOTE') returning_values : x;

  execute procedure INIT_TBL('PRODPAYM', null, null, 'Оплаты товаров', 1) returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'DEALPAYM_ID.DEALPAYM_NUM') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEALPAYM_ID.DEALPAYM_DATE') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEALPROD_ID.PROD_ID.PROD_NAME') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'PRODPAYM_SUM') returning_values : x;

  execute procedure INIT_TBL('PRODSHIP', null, null, 'Отгрузки товаров', 1) returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'DEALSHIP_ID.DEALSHIP_NUM') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEALSHIP_ID.DEALSHIP_DATE') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEALPROD_ID.PROD_ID.PROD_NAME') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'PRODSHIP_CNT') returning_values : x;

  execute procedure INIT_TBL('CLIENT', null, null, 'Клиенты', 1) returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'CLIENT_NAME') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'CLIENT_CITY') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'CLIENT_INN') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'CLIENT_CONTACT') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'CLIENT_PHONE') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'CURR_ID.CURR_CODE') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'USR_ID.USR_NAME') returning_values : x;

  execute procedure INIT_TBL('PROD', null, null, 'Товары', 1) returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'PROD_NAME') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'PROD_ART') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'PROD_UNIT') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'PROD_PRICE') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'PRODGRP_ID.PRODGRP_NAME') returning_values : x;

  execute procedure INIT_TBL('CURR', null, null, 'Валюты', 1) returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'CURR_CODE') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'CURR_NAME') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'CURR_BASE') returning_values : x;

  execute procedure INIT_TBL('CURRATE', null, null, 'Курсы валют', 1) returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'CURR_ID.CURR_CODE') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'CURRATE_DATE') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'CURRATE_VALUE') returning_values : x;
end^

-- Layouts of the detail links, as the tabs under a card list them. The products of a deal show
-- what is due, paid, to ship and shipped: the payment and shipment cards work on these columns.
execute block
as
  declare t integer;
  declare x integer;
begin
  execute procedure INIT_TBL('DEALPROD', 'DEAL_ID', null, 'Товары', 1) returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'PROD_ID.PROD_NAME') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'PROD_ID.PROD_UNIT') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEALPROD_SHIP') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEALPROD_PRICE') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEALPROD_PAY') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEALPROD_PAID') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEALPROD_SHPD') returning_values : x;

  execute procedure INIT_TBL('DEALPAYM', 'DEAL_ID', null, 'Платежи', 1) returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'DEALPAYM_NUM') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEALPAYM_DATE') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEALPAYM_SUM') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEALPAYM_SUMRUB') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'CLIENT_ID.CLIENT_NAME') returning_values : x;

  execute procedure INIT_TBL('DEALSHIP', 'DEAL_ID', null, 'Отгрузки', 1) returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'DEALSHIP_NUM') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEALSHIP_DATE') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'CLIENT_ID.CLIENT_NAME') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEALSHIP_NOTE') returning_values : x;

  execute procedure INIT_TBL('PRODPAYM', 'DEALPAYM_ID', null, 'Оплаты товаров', 1) returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'DEALPROD_ID.PROD_ID.PROD_NAME') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'PRODPAYM_SUM') returning_values : x;

  execute procedure INIT_TBL('PRODSHIP', 'DEALSHIP_ID', null, 'Отгрузки товаров', 1) returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'DEALPROD_ID.PROD_ID.PROD_NAME') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'PRODSHIP_CNT') returning_values : x;

  execute procedure INIT_TBL('PRODPAYM', 'DEALPROD_ID', null, 'Оплаты', 1) returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'DEALPAYM_ID.DEALPAYM_NUM') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEALPAYM_ID.DEALPAYM_DATE') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'PRODPAYM_SUM') returning_values : x;

  execute procedure INIT_TBL('PRODSHIP', 'DEALPROD_ID', null, 'Отгрузки', 1) returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'DEALSHIP_ID.DEALSHIP_NUM') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEALSHIP_ID.DEALSHIP_DATE') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'PRODSHIP_CNT') returning_values : x;

  execute procedure INIT_TBL('DEAL', 'CLIENT_ID', null, 'Сделки', 1) returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'DEAL_NUM') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEAL_DATE') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'CURR_ID.CURR_CODE') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEAL_SUM') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEAL_PAID') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'USR_ID.USR_NAME') returning_values : x;

  execute procedure INIT_TBL('DEALPROD', 'PROD_ID', null, 'Продажи', 1) returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'DEAL_ID.DEAL_NUM') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEAL_ID.DEAL_DATE') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEAL_ID.CLIENT_ID.CLIENT_NAME') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEALPROD_SHIP') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEALPROD_PAY') returning_values : x;

  execute procedure INIT_TBL('CURRATE', 'CURR_ID', null, 'Курсы', 1) returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'CURRATE_DATE') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'CURRATE_VALUE') returning_values : x;
end^

-- Detail books: one tab per detail link, in this order.
execute block
as
  declare b integer;
begin
  execute procedure INIT_DETBOOK('DEAL', null, 'Сделка') returning_values : b;
  execute procedure INIT_DETDEP(: b, 'DEALPROD', 'DEAL_ID');
  execute procedure INIT_DETDEP(: b, 'DEALPAYM', 'DEAL_ID');
  execute procedure INIT_DETDEP(: b, 'DEALSHIP', 'DEAL_ID');

  execute procedure INIT_DETBOOK('DEALPROD', null, 'Товар сделки') returning_values : b;
  execute procedure INIT_DETDEP(: b, 'PRODPAYM', 'DEALPROD_ID');
  execute procedure INIT_DETDEP(: b, 'PRODSHIP', 'DEALPROD_ID');

  execute procedure INIT_DETBOOK('DEALPAYM', null, 'Платеж') returning_values : b;
  execute procedure INIT_DETDEP(: b, 'PRODPAYM', 'DEALPAYM_ID');

  execute procedure INIT_DETBOOK('DEALSHIP', null, 'Отгрузка') returning_values : b;
  execute procedure INIT_DETDEP(: b, 'PRODSHIP', 'DEALSHIP_ID');

  execute procedure INIT_DETBOOK('CLIENT', null, 'Клиент') returning_values : b;
  execute procedure INIT_DETDEP(: b, 'DEAL', 'CLIENT_ID');

  execute procedure INIT_DETBOOK('PROD', null, 'Товар') returning_values : b;
  execute procedure INIT_DETDEP(: b, 'DEALPROD', 'PROD_ID');

  execute procedure INIT_DETBOOK('CURR', null, 'Валюта') returning_values : b;
  execute procedure INIT_DETDEP(: b, 'CURRATE', 'CURR_ID');
end^

set term ; ^
