-- The demo data: a distributor of office and computer equipment. Currencies with their rates,
-- a grouped product list, clients with their managers and a year of deals, from closed ones
-- (paid and shipped) to new ones. The summing triggers exist already, so the totals of deals
-- and product lines come out of the rows themselves; prices, amounts and rates are what the
-- formulas of the cards compute.

update CURR set CURR_CODE = 'RUB', CURR_NAME = 'Российский рубль' where CURR_BASE = 1;
insert into CURR (CURR_ID, CURR_BASE, CURR_CODE, CURR_NAME) values (next value for CURR_ID, 0, 'USD', 'Доллар США');
insert into CURR (CURR_ID, CURR_BASE, CURR_CODE, CURR_NAME) values (next value for CURR_ID, 0, 'EUR', 'Евро');
insert into CURR (CURR_ID, CURR_BASE, CURR_CODE, CURR_NAME) values (next value for CURR_ID, 0, 'CNY', 'Китайский юань');

-- Roubles per unit, each valid from its date.
insert into CURRATE (CURRATE_ID, CURR_ID, CURRATE_DATE, CURRATE_VALUE)
  select next value for CURRATE_ID, C.CURR_ID, R.D, R.V
  from (
    select 'USD' as CODE, date '2025-12-30' as D, 78.2300 as V from RDB$DATABASE union all
    select 'USD', date '2026-02-01', 80.1500 from RDB$DATABASE union all
    select 'USD', date '2026-04-01', 82.4400 from RDB$DATABASE union all
    select 'USD', date '2026-06-01', 79.8100 from RDB$DATABASE union all
    select 'USD', date '2026-08-01', 81.2700 from RDB$DATABASE union all
    select 'USD', date '2026-10-01', 83.0500 from RDB$DATABASE union all
    select 'USD', date '2026-12-01', 84.6100 from RDB$DATABASE union all
    select 'EUR', date '2025-12-30', 91.8500 from RDB$DATABASE union all
    select 'EUR', date '2026-02-01', 93.4200 from RDB$DATABASE union all
    select 'EUR', date '2026-04-01', 95.1000 from RDB$DATABASE union all
    select 'EUR', date '2026-06-01', 92.7700 from RDB$DATABASE union all
    select 'EUR', date '2026-08-01', 94.3800 from RDB$DATABASE union all
    select 'EUR', date '2026-10-01', 96.2100 from RDB$DATABASE union all
    select 'EUR', date '2026-12-01', 97.5400 from RDB$DATABASE union all
    select 'CNY', date '2025-12-30', 10.8700 from RDB$DATABASE union all
    select 'CNY', date '2026-02-01', 11.0900 from RDB$DATABASE union all
    select 'CNY', date '2026-04-01', 11.3200 from RDB$DATABASE union all
    select 'CNY', date '2026-06-01', 11.0100 from RDB$DATABASE union all
    select 'CNY', date '2026-08-01', 11.2400 from RDB$DATABASE union all
    select 'CNY', date '2026-10-01', 11.4800 from RDB$DATABASE union all
    select 'CNY', date '2026-12-01', 11.6300 from RDB$DATABASE
  ) R
  join CURR C on C.CURR_CODE = R.CODE
  order by R.CODE, R.D;

-- Product groups (bounds 1..20).
insert into PRODGRP (PRODGRP_ID, PRODGRP_LFT, PRODGRP_RGT, PRODGRP_NAME) values (1, 1, 20, 'Все товары');
insert into PRODGRP (PRODGRP_ID, PRODGRP_LFT, PRODGRP_RGT, PRODGRP_NAME) values (2, 2, 7, 'Компьютеры');
insert into PRODGRP (PRODGRP_ID, PRODGRP_LFT, PRODGRP_RGT, PRODGRP_NAME) values (3, 3, 4, 'Ноутбуки');
insert into PRODGRP (PRODGRP_ID, PRODGRP_LFT, PRODGRP_RGT, PRODGRP_NAME) values (4, 5, 6, 'Настольные компьютеры');
insert into PRODGRP (PRODGRP_ID, PRODGRP_LFT, PRODGRP_RGT, PRODGRP_NAME) values (5, 8, 13, 'Периферия');
insert into PRODGRP (PRODGRP_ID, PRODGRP_LFT, PRODGRP_RGT, PRODGRP_NAME) values (6, 9, 10, 'Мониторы');
insert into PRODGRP (PRODGRP_ID, PRODGRP_LFT, PRODGRP_RGT, PRODGRP_NAME) values (7, 11, 12, 'Принтеры и МФУ');
insert into PRODGRP (PRODGRP_ID, PRODGRP_LFT, PRODGRP_RGT, PRODGRP_NAME) values (8, 14, 15, 'Сетевое оборудование');
insert into PRODGRP (PRODGRP_ID, PRODGRP_LFT, PRODGRP_RGT, PRODGRP_NAME) values (9, 16, 17, 'Расходные материалы');
insert into PRODGRP (PRODGRP_ID, PRODGRP_LFT, PRODGRP_RGT, PRODGRP_NAME) values (10, 18, 19, 'Услуги');

-- Products: key, name, article, unit, price in roubles, group. The deals below pick them by key
-- (1..32).
insert into PROD (PROD_ID, PROD_NAME, PROD_ART, PROD_UNIT, PROD_PRICE, PRODGRP_ID)
  select R.ID, R.NAME, R.ART, R.UNIT, R.PRICE, R.GRP
  from (
    select 1 as ID, cast('Ноутбук Lenovo ThinkPad E14 Gen 5' as varchar(100)) as NAME,
      cast('NB-LE14' as varchar(20)) as ART, cast('шт' as varchar(10)) as UNIT,
      cast(78900 as numeric(18, 2)) as PRICE, 3 as GRP from RDB$DATABASE union all
    select 2, 'Ноутбук HP ProBook 450 G10', 'NB-HP450', 'шт', 84500, 3 from RDB$DATABASE union all
    select 3, 'Ноутбук ASUS ExpertBook B1', 'NB-ASB1', 'шт', 69900, 3 from RDB$DATABASE union all
    select 4, 'Ноутбук Huawei MateBook D 16', 'NB-HWD16', 'шт', 72400, 3 from RDB$DATABASE union all
    select 5, 'Системный блок «Офис-Стандарт» i5/16 ГБ/512 ГБ', 'PC-OS512', 'шт', 54300, 4 from RDB$DATABASE union all
    select 6, 'Системный блок «Офис-Про» i7/32 ГБ/1 ТБ', 'PC-OP1T', 'шт', 89600, 4 from RDB$DATABASE union all
    select 7, 'Моноблок Acer Aspire C24', 'PC-ACC24', 'шт', 63200, 4 from RDB$DATABASE union all
    select 8, 'Монитор Samsung S24C310, 24"', 'MN-SS24', 'шт', 13900, 6 from RDB$DATABASE union all
    select 9, 'Монитор Dell P2423D, 24"', 'MN-DL24', 'шт', 24600, 6 from RDB$DATABASE union all
    select 10, 'Монитор LG 27UP850, 27"', 'MN-LG27', 'шт', 38700, 6 from RDB$DATABASE union all
    select 11, 'Монитор AOC 22B2H, 21,5"', 'MN-AO22', 'шт', 9800, 6 from RDB$DATABASE union all
    select 12, 'Принтер лазерный Pantum P3010DW', 'PR-PN3010', 'шт', 12400, 7 from RDB$DATABASE union all
    select 13, 'МФУ Kyocera ECOSYS M2040dn', 'PR-KY2040', 'шт', 42900, 7 from RDB$DATABASE union all
    select 14, 'МФУ HP LaserJet M141w', 'PR-HP141', 'шт', 17300, 7 from RDB$DATABASE union all
    select 15, 'МФУ струйное Epson L3250', 'PR-EPL3250', 'шт', 21500, 7 from RDB$DATABASE union all
    select 16, 'Комплект клавиатура и мышь Logitech MK270', 'PF-LGMK270', 'шт', 2900, 5 from RDB$DATABASE union all
    select 17, 'ИБП APC Back-UPS 650 ВА', 'PF-APC650', 'шт', 8700, 5 from RDB$DATABASE union all
    select 18, 'Веб-камера Logitech C920', 'PF-LGC920', 'шт', 6400, 5 from RDB$DATABASE union all
    select 19, 'Коммутатор TP-Link TL-SG1024D', 'NW-TP1024', 'шт', 11200, 8 from RDB$DATABASE union all
    select 20, 'Маршрутизатор MikroTik hAP ax2', 'NW-MTAX2', 'шт', 9700, 8 from RDB$DATABASE union all
    select 21, 'Коммутатор управляемый Eltex MES2324', 'NW-EL2324', 'шт', 46800, 8 from RDB$DATABASE union all
    select 22, 'Патч-корд UTP кат. 6, 2 м', 'NW-PC6-2', 'шт', 190, 8 from RDB$DATABASE union all
    select 23, 'Кабель UTP кат. 5e, бухта 305 м', 'NW-UTP305', 'бухта', 9400, 8 from RDB$DATABASE union all
    select 24, 'Картридж Kyocera TK-1170', 'CN-TK1170', 'шт', 5600, 9 from RDB$DATABASE union all
    select 25, 'Картридж HP 106A', 'CN-HP106A', 'шт', 3900, 9 from RDB$DATABASE union all
    select 26, 'Бумага SvetoCopy A4, 500 листов', 'CN-SVC500', 'пачка', 520, 9 from RDB$DATABASE union all
    select 27, 'Тонер Pantum TL-420X', 'CN-TL420', 'шт', 2700, 9 from RDB$DATABASE union all
    select 28, 'Флеш-накопитель Kingston 64 ГБ', 'CN-KF64', 'шт', 690, 9 from RDB$DATABASE union all
    select 29, 'Установка и настройка рабочего места', 'SV-WS', 'усл.', 3500, 10 from RDB$DATABASE union all
    select 30, 'Выезд инженера', 'SV-ENG', 'усл.', 2000, 10 from RDB$DATABASE union all
    select 31, 'Монтаж ЛВС, за порт', 'SV-LAN', 'порт', 1800, 10 from RDB$DATABASE union all
    select 32, 'Сервисное обслуживание принтера, год', 'SV-PRN', 'усл.', 14000, 10 from RDB$DATABASE
  ) R;

-- Clients: key, name, INN, city, contact, phone, currency, manager (2 sokolova, 3 ivanov,
-- none for the new ones nobody took yet).
insert into CLIENT (CLIENT_ID, CLIENT_NAME, CLIENT_INN, CLIENT_CITY, CLIENT_CONTACT, CLIENT_PHONE,
                    CURR_ID, USR_ID)
  select R.ID, R.NAME, R.INN, R.CITY, R.CONTACT, R.PHONE, C.CURR_ID, R.MGR
  from (
    select 1 as ID, cast('ООО «ТехноСтрой»' as varchar(100)) as NAME,
      cast('7701584213' as varchar(12)) as INN, cast('Москва' as varchar(50)) as CITY,
      cast('Смирнов Алексей Владимирович' as varchar(100)) as CONTACT,
      cast('+7 495 214-37-80' as varchar(30)) as PHONE, cast('RUB' as varchar(3)) as CODE,
      cast(3 as integer) as MGR from RDB$DATABASE union all
    select 2, 'АО «Волжский подшипник»', '6316047792', 'Самара', 'Егорова Наталья Ивановна', '+7 846 337-12-05', 'RUB', 3 from RDB$DATABASE union all
    select 3, 'ООО «Северный ветер»', '7813290414', 'Санкт-Петербург', 'Павлов Дмитрий Олегович', '+7 812 602-44-19', 'RUB', 3 from RDB$DATABASE union all
    select 4, 'ИП Кузнецов Андрей Викторович', '710402395817', 'Тула', 'Кузнецов Андрей Викторович', '+7 910 551-28-63', 'RUB', 3 from RDB$DATABASE union all
    select 5, 'ООО «Альфа-Логистик»', '7727356108', 'Москва', 'Никитина Светлана Юрьевна', '+7 495 988-70-31', 'RUB', 3 from RDB$DATABASE union all
    select 6, 'ГБУЗ «Городская поликлиника № 12»', '7718096341', 'Москва', 'Федорова Ирина Анатольевна', '+7 499 161-52-74', 'RUB', 3 from RDB$DATABASE union all
    select 7, 'ООО «Кама-Агро»', '1650218864', 'Набережные Челны', 'Галиев Ринат Фаридович', '+7 8552 47-19-30', 'RUB', 3 from RDB$DATABASE union all
    select 8, 'ООО «Байкал Трейд»', '3811437250', 'Иркутск', 'Лебедев Константин Сергеевич', '+7 3952 78-04-66', 'RUB', 3 from RDB$DATABASE union all
    select 9, 'ООО «Зеленый квартал»', '2310184527', 'Краснодар', 'Ткаченко Олег Николаевич', '+7 861 299-63-12', 'RUB', 3 from RDB$DATABASE union all
    select 10, 'МАОУ «Лицей № 7»', '3664025718', 'Воронеж', 'Соловьева Татьяна Петровна', '+7 473 255-81-40', 'RUB', 3 from RDB$DATABASE union all
    select 11, 'ООО «Харбин Импорт-Экспорт»', '2540231976', 'Владивосток', 'Ли Вэй', '+7 423 265-90-18', 'CNY', 3 from RDB$DATABASE union all
    select 12, 'ООО «Медиа Плюс»', '5260417732', 'Нижний Новгород', 'Морозова Анастасия Игоревна', '+7 831 413-26-57', 'RUB', 3 from RDB$DATABASE union all
    select 13, 'ПАО «Уралэнергосбыт»', '6670082105', 'Екатеринбург', 'Волков Игорь Борисович', '+7 343 310-45-08', 'RUB', 2 from RDB$DATABASE union all
    select 14, 'АО «Сибирская сервисная компания»', '5406519283', 'Новосибирск', 'Козлова Марина Александровна', '+7 383 227-69-14', 'RUB', 2 from RDB$DATABASE union all
    select 15, 'ООО «Балтийские системы»', '3906371542', 'Калининград', 'Крылов Артем Евгеньевич', '+7 4012 53-81-27', 'EUR', 2 from RDB$DATABASE union all
    select 16, 'ООО «Петербургский хлебозавод»', '7806112389', 'Санкт-Петербург', 'Орлов Виктор Михайлович', '+7 812 448-33-90', 'RUB', 2 from RDB$DATABASE union all
    select 17, 'ООО «ИнвестПроект»', '7704893016', 'Москва', 'Белов Станислав Андреевич', '+7 495 775-12-43', 'RUB', 2 from RDB$DATABASE union all
    select 18, 'АО «Тюменнефтесервис»', '7203294851', 'Тюмень', 'Зайцев Роман Геннадьевич', '+7 3452 68-57-21', 'RUB', 2 from RDB$DATABASE union all
    select 19, 'ООО «Дон-Агрохолдинг»', '6164300728', 'Ростов-на-Дону', 'Шевченко Елена Викторовна', '+7 863 303-18-65', 'RUB', 2 from RDB$DATABASE union all
    select 20, 'ООО «Прикамская строительная компания»', '5902871364', 'Пермь', 'Михайлов Денис Валерьевич', '+7 342 259-40-72', 'RUB', 2 from RDB$DATABASE union all
    select 21, 'ООО «Глобал Софт Дистрибьюшн»', '7729655130', 'Москва', 'Андреев Максим Ильич', '+7 495 646-28-09', 'USD', 2 from RDB$DATABASE union all
    select 22, 'ООО «Ярославские краски»', '7604338271', 'Ярославль', 'Громова Ольга Дмитриевна', '+7 4852 72-16-38', 'RUB', 2 from RDB$DATABASE union all
    select 23, 'АНО «Центр цифровых компетенций»', '1655407813', 'Казань', 'Сафина Алсу Рустемовна', '+7 843 590-07-41', 'RUB', 2 from RDB$DATABASE union all
    select 24, 'ООО «Челябинский металлоцентр»', '7453196470', 'Челябинск', 'Тарасов Павел Николаевич', '+7 351 247-83-56', 'RUB', 2 from RDB$DATABASE union all
    select 25, 'ООО «Башкирская мебельная фабрика»', '0274931562', 'Уфа', 'Хасанов Ильдар Маратович', '+7 347 286-51-93', 'RUB', null from RDB$DATABASE union all
    select 26, 'ООО «Вектор»', '3328471095', 'Владимир', 'Сергеев Николай Петрович', '+7 4922 37-62-08', 'RUB', null from RDB$DATABASE union all
    select 27, 'ИП Белова Ольга Сергеевна', '402711846530', 'Калуга', 'Белова Ольга Сергеевна', '+7 920 874-11-26', 'RUB', null from RDB$DATABASE union all
    select 28, 'ООО «Снабженец»', '7720381944', 'Москва', 'Григорьев Алексей Юрьевич', '+7 495 317-92-65', 'RUB', null from RDB$DATABASE union all
    select 29, 'ООО «Ладога-Строй»', '4703159826', 'Всеволожск', 'Васильева Дарья Романовна', '+7 812 385-04-71', 'RUB', null from RDB$DATABASE union all
    select 30, 'ООО «Меркурий»', '6319248057', 'Самара', 'Попов Евгений Анатольевич', '+7 846 205-66-39', 'RUB', null from RDB$DATABASE
  ) R
  join CURR C on C.CURR_CODE = R.CODE;

-- Sixty deals over the year, two per client. The oldest are paid (at once or with an advance
-- and a final payment) and shipped (in one or two shipments); then come deals with an advance
-- and half of the goods shipped, deals with a prepayment or only the first line paid, and new
-- deals with nothing paid or shipped yet. A deal of a client without a manager is led by the
-- head of sales.
set term ^ ;

execute block
as
  declare i integer;
  declare k integer;
  declare n integer;
  declare d integer;
  declare cl integer;
  declare mgr integer;
  declare cur integer;
  declare dt date;
  declare rt numeric(18, 4);

  -- A payment split over the deal's lines (or its first line only): APART of each line's
  -- amount, or with AREST what is left unpaid of it.
  declare procedure pay (ADEAL integer, ADATE date, APART numeric(5, 2), AREST smallint,
    AFIRST smallint)
  as
    declare p integer;
    declare s numeric(18, 2);
    declare r numeric(18, 4);
    declare cl integer;
    declare first_line integer;
  begin
    -- The rate of the payment's date, as the rate function of a formula finds it.
    select D.CLIENT_ID, iif(C.CURR_BASE = 1, 1,
             (select first 1 R.CURRATE_VALUE from CURRATE R
              where R.CURR_ID = C.CURR_ID and R.CURRATE_DATE <= : ADATE
              order by R.CURRATE_DATE desc))
      from DEAL D join CURR C on C.CURR_ID = D.CURR_ID
      where D.DEAL_ID = : ADEAL into : cl, : r;
    select min(DEALPROD_ID) from DEALPROD where DEAL_ID = : ADEAL into : first_line;
    select sum(iif(: AREST = 1, DEALPROD_PAY - DEALPROD_PAID, round(DEALPROD_PAY * : APART, 2)))
      from DEALPROD where DEAL_ID = : ADEAL and (: AFIRST = 0 or DEALPROD_ID = : first_line)
      into : s;
    p = next value for DEALPAYM_ID;
    insert into DEALPAYM (DEALPAYM_ID, DEAL_ID, DEALPAYM_NUM, DEALPAYM_DATE, DEALPAYM_SUM,
                          DEALPAYM_SUMRUB, CLIENT_ID, DEALPAYM_NOTE)
      values (: p, : ADEAL, 'п/п ' || (1200 + : p), : ADATE, : s, round(: s * : r, 2),
              : cl, iif(: AREST = 1, 'Окончательный расчет', iif(: APART < 1, 'Предоплата', null)));
    insert into PRODPAYM (PRODPAYM_ID, DEALPAYM_ID, DEALPROD_ID, PRODPAYM_SUM)
      select next value for PRODPAYM_ID, : p, DEALPROD_ID,
        iif(: AREST = 1, DEALPROD_PAY - DEALPROD_PAID, round(DEALPROD_PAY * : APART, 2))
      from DEALPROD where DEAL_ID = : ADEAL and (: AFIRST = 0 or DEALPROD_ID = : first_line)
      order by DEALPROD_ID;
  end

  -- A shipment of APART of each line's quantity (whole units), or with AREST of what is left.
  declare procedure ship (ADEAL integer, ADATE date, APART numeric(5, 2), AREST smallint)
  as
    declare s integer;
    declare cl integer;
  begin
    select CLIENT_ID from DEAL where DEAL_ID = : ADEAL into : cl;
    s = next value for DEALSHIP_ID;
    insert into DEALSHIP (DEALSHIP_ID, DEAL_ID, DEALSHIP_NUM, DEALSHIP_DATE, CLIENT_ID)
      values (: s, : ADEAL, 'ТН-' || (500 + : s), : ADATE, : cl);
    insert into PRODSHIP (PRODSHIP_ID, DEALSHIP_ID, DEALPROD_ID, PRODSHIP_CNT)
      select next value for PRODSHIP_ID, : s, DEALPROD_ID, Q
      from (select DEALPROD_ID,
              iif(: AREST = 1, DEALPROD_SHIP - DEALPROD_SHPD, floor(DEALPROD_SHIP * : APART)) as Q
            from DEALPROD where DEAL_ID = : ADEAL) L
      where Q <> 0
      order by DEALPROD_ID;
  end
begin
  i = 0;
  while (i < 60) do
  begin
    i = i + 1;
    cl = mod(i * 7, 30) + 1;
    dt = dateadd(((i - 1) * 5 + mod(i * 7, 4)) day to date '2026-01-12');
    select L.USR_ID, L.CURR_ID, iif(C.CURR_BASE = 1, 1,
             (select first 1 R.CURRATE_VALUE from CURRATE R
              where R.CURR_ID = C.CURR_ID and R.CURRATE_DATE <= : dt
              order by R.CURRATE_DATE desc))
      from CLIENT L join CURR C on C.CURR_ID = L.CURR_ID
      where L.CLIENT_ID = : cl into : mgr, : cur, : rt;
    d = next value for DEAL_ID;
    insert into DEAL (DEAL_ID, DEAL_NUM, DEAL_DATE, CLIENT_ID, USR_ID, CURR_ID, DEAL_RATE, DEAL_NOTE)
      values (: d, '26/' || lpad(cast(: i as varchar(3)), 3, '0'), : dt, : cl, coalesce(: mgr, 2),
              : cur, : rt,
              case mod(: i, 9) when 2 then 'Доставка силами поставщика'
                             when 5 then 'Счет по договору поставки'
                             when 7 then 'Срочный заказ' end);
    -- Two to four lines, each a different product; quantities fit the price of the product.
    n = 2 + mod(i * 5, 3);
    k = 0;
    while (k < n) do
    begin
      insert into DEALPROD (DEALPROD_ID, DEAL_ID, PROD_ID, DEALPROD_SHIP, DEALPROD_PRICE, DEALPROD_PAY)
        select next value for DEALPROD_ID, : d, L.PROD_ID, L.Q, L.PRICE, round(L.Q * L.PRICE, 2)
        from (select PROD_ID,
                case when PROD_PRICE < 1000 then 10 * (2 + mod(: i + 3 * : k, 9))
                     when PROD_PRICE < 10000 then 2 + mod(: i * 3 + : k, 9)
                     when PROD_PRICE < 30000 then 1 + mod(: i + 2 * : k, 10)
                     else 1 + mod(: i + : k, 5) end as Q,
                round(PROD_PRICE / : rt, 2) as PRICE
              from PROD where PROD_ID = mod(: i * 5 + : k * 11, 32) + 1) L;
      k = k + 1;
    end

    if (i <= 30) then
    begin
      if (mod(i, 2) = 0) then
        execute procedure pay(d, dateadd(3 + mod(i, 5) day to dt), 1, 0, 0);
      else
      begin
        execute procedure pay(d, dateadd(2 day to dt), 0.5, 0, 0);
        execute procedure pay(d, dateadd(18 day to dt), 0, 1, 0);
      end
      if (mod(i, 3) = 0) then
      begin
        execute procedure ship(d, dateadd(6 day to dt), 0.5, 0);
        execute procedure ship(d, dateadd(15 day to dt), 0, 1);
      end
      else
        execute procedure ship(d, dateadd(7 day to dt), 1, 0);
    end
    else if (i <= 45) then
    begin
      execute procedure pay(d, dateadd(2 day to dt), 0.5, 0, 0);
      if (mod(i, 2) = 0) then
        execute procedure ship(d, dateadd(6 day to dt), 0.5, 0);
    end
    else if (i <= 53) then
    begin
      if (mod(i, 2) = 0) then
        execute procedure pay(d, dateadd(3 day to dt), 0.3, 0, 0);
      else
        execute procedure pay(d, dateadd(3 day to dt), 1, 0, 1);
    end
  end
end^

set term ; ^
