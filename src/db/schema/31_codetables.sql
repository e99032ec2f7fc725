-- Rows of the code tables: one per SId the program registers. The program matches rows by
-- SId and never assumes their keys.

insert into FLDTYPE (FLDTYPE_ID, FLDTYPE_SID, FLDTYPE_CAPT) values (next value for FLDTYPE_ID, 'PK', 'Ключ');
insert into FLDTYPE (FLDTYPE_ID, FLDTYPE_SID, FLDTYPE_CAPT) values (next value for FLDTYPE_ID, 'String', 'Строка');
insert into FLDTYPE (FLDTYPE_ID, FLDTYPE_SID, FLDTYPE_CAPT) values (next value for FLDTYPE_ID, 'FK', 'Ссылка');
insert into FLDTYPE (FLDTYPE_ID, FLDTYPE_SID, FLDTYPE_CAPT) values (next value for FLDTYPE_ID, 'Integ', 'Целое число');
insert into FLDTYPE (FLDTYPE_ID, FLDTYPE_SID, FLDTYPE_CAPT) values (next value for FLDTYPE_ID, 'Boolean', 'Логическое');
insert into FLDTYPE (FLDTYPE_ID, FLDTYPE_SID, FLDTYPE_CAPT) values (next value for FLDTYPE_ID, 'Num182', 'Число (2 знака)');
insert into FLDTYPE (FLDTYPE_ID, FLDTYPE_SID, FLDTYPE_CAPT) values (next value for FLDTYPE_ID, 'Num183', 'Число (3 знака)');
insert into FLDTYPE (FLDTYPE_ID, FLDTYPE_SID, FLDTYPE_CAPT) values (next value for FLDTYPE_ID, 'Num184', 'Число (4 знака)');
insert into FLDTYPE (FLDTYPE_ID, FLDTYPE_SID, FLDTYPE_CAPT) values (next value for FLDTYPE_ID, 'Date', 'Дата');
insert into FLDTYPE (FLDTYPE_ID, FLDTYPE_SID, FLDTYPE_CAPT) values (next value for FLDTYPE_ID, 'Formula', 'Формула');
insert into FLDTYPE (FLDTYPE_ID, FLDTYPE_SID, FLDTYPE_CAPT) values (next value for FLDTYPE_ID, 'ObjTempl', 'Шаблон значения');

-- FKRULE_SQL is what follows "on delete" in a generated foreign key.
insert into FKRULE (FKRULE_ID, FKRULE_SID, FKRULE_SQL) values (next value for FKRULE_ID, 'NoAction', 'NO ACTION');
insert into FKRULE (FKRULE_ID, FKRULE_SID, FKRULE_SQL) values (next value for FKRULE_ID, 'Cascade', 'CASCADE');
insert into FKRULE (FKRULE_ID, FKRULE_SID, FKRULE_SQL) values (next value for FKRULE_ID, 'SetNull', 'SET NULL');

insert into FRMLFUNC (FRMLFUNC_ID, FRMLFUNC_SID, FRMLFUNC_CAPT) values (next value for FRMLFUNC_ID, 'Add', 'Сумма');
insert into FRMLFUNC (FRMLFUNC_ID, FRMLFUNC_SID, FRMLFUNC_CAPT) values (next value for FRMLFUNC_ID, 'Ded', 'Разность');
insert into FRMLFUNC (FRMLFUNC_ID, FRMLFUNC_SID, FRMLFUNC_CAPT) values (next value for FRMLFUNC_ID, 'Mul', 'Произведение');
insert into FRMLFUNC (FRMLFUNC_ID, FRMLFUNC_SID, FRMLFUNC_CAPT) values (next value for FRMLFUNC_ID, 'Div', 'Частное');
insert into FRMLFUNC (FRMLFUNC_ID, FRMLFUNC_SID, FRMLFUNC_CAPT) values (next value for FRMLFUNC_ID, 'Rate', 'Курс');
insert into FRMLFUNC (FRMLFUNC_ID, FRMLFUNC_SID, FRMLFUNC_CAPT) values (next value for FRMLFUNC_ID, 'CurD', 'Текущая дата');
insert into FRMLFUNC (FRMLFUNC_ID, FRMLFUNC_SID, FRMLFUNC_CAPT) values (next value for FRMLFUNC_ID, 'CurU', 'Текущий пользователь');
insert into FRMLFUNC (FRMLFUNC_ID, FRMLFUNC_SID, FRMLFUNC_CAPT) values (next value for FRMLFUNC_ID, 'ParId', 'Значение родителя');

insert into FLTRTRTP (FLTRTRTP_ID, FLTRTRTP_SID) values (next value for FLTRTRTP_ID, 'And');
insert into FLTRTRTP (FLTRTRTP_ID, FLTRTRTP_SID) values (next value for FLTRTRTP_ID, 'Or');
insert into FLTRTRTP (FLTRTRTP_ID, FLTRTRTP_SID) values (next value for FLTRTRTP_ID, 'Equal');
insert into FLTRTRTP (FLTRTRTP_ID, FLTRTRTP_SID) values (next value for FLTRTRTP_ID, 'Greater');
insert into FLTRTRTP (FLTRTRTP_ID, FLTRTRTP_SID) values (next value for FLTRTRTP_ID, 'Less');
insert into FLTRTRTP (FLTRTRTP_ID, FLTRTRTP_SID) values (next value for FLTRTRTP_ID, 'Empty');
insert into FLTRTRTP (FLTRTRTP_ID, FLTRTRTP_SID) values (next value for FLTRTRTP_ID, 'Containing');
insert into FLTRTRTP (FLTRTRTP_ID, FLTRTRTP_SID) values (next value for FLTRTRTP_ID, 'Between');
insert into FLTRTRTP (FLTRTRTP_ID, FLTRTRTP_SID) values (next value for FLTRTRTP_ID, 'In');
insert into FLTRTRTP (FLTRTRTP_ID, FLTRTRTP_SID) values (next value for FLTRTRTP_ID, 'Exist');

insert into CTRLTRTP (CTRLTRTP_ID, CTRLTRTP_SID, CTRLTRTP_CAPT) values (next value for CTRLTRTP_ID, 'Root', 'Корень');
insert into CTRLTRTP (CTRLTRTP_ID, CTRLTRTP_SID, CTRLTRTP_CAPT) values (next value for CTRLTRTP_ID, 'PageControl', 'Набор закладок');
insert into CTRLTRTP (CTRLTRTP_ID, CTRLTRTP_SID, CTRLTRTP_CAPT) values (next value for CTRLTRTP_ID, 'TabSheet', 'Закладка');
insert into CTRLTRTP (CTRLTRTP_ID, CTRLTRTP_SID, CTRLTRTP_CAPT) values (next value for CTRLTRTP_ID, 'EditStr', 'Поле строки');
insert into CTRLTRTP (CTRLTRTP_ID, CTRLTRTP_SID, CTRLTRTP_CAPT) values (next value for CTRLTRTP_ID, 'EditInt', 'Поле целого числа');
insert into CTRLTRTP (CTRLTRTP_ID, CTRLTRTP_SID, CTRLTRTP_CAPT) values (next value for CTRLTRTP_ID, 'EditNum182', 'Поле числа (2 знака)');
insert into CTRLTRTP (CTRLTRTP_ID, CTRLTRTP_SID, CTRLTRTP_CAPT) values (next value for CTRLTRTP_ID, 'EditNum183', 'Поле числа (3 знака)');
insert into CTRLTRTP (CTRLTRTP_ID, CTRLTRTP_SID, CTRLTRTP_CAPT) values (next value for CTRLTRTP_ID, 'EditNum184', 'Поле числа (4 знака)');
insert into CTRLTRTP (CTRLTRTP_ID, CTRLTRTP_SID, CTRLTRTP_CAPT) values (next value for CTRLTRTP_ID, 'EditObj', 'Поле ссылки');
insert into CTRLTRTP (CTRLTRTP_ID, CTRLTRTP_SID, CTRLTRTP_CAPT) values (next value for CTRLTRTP_ID, 'DateEdit', 'Поле даты');
insert into CTRLTRTP (CTRLTRTP_ID, CTRLTRTP_SID, CTRLTRTP_CAPT) values (next value for CTRLTRTP_ID, 'CheckBox', 'Флажок');
insert into CTRLTRTP (CTRLTRTP_ID, CTRLTRTP_SID, CTRLTRTP_CAPT) values (next value for CTRLTRTP_ID, 'Formula', 'Поле формулы');
insert into CTRLTRTP (CTRLTRTP_ID, CTRLTRTP_SID, CTRLTRTP_CAPT) values (next value for CTRLTRTP_ID, 'ObjTempl', 'Поле шаблона значения');
insert into CTRLTRTP (CTRLTRTP_ID, CTRLTRTP_SID, CTRLTRTP_CAPT) values (next value for CTRLTRTP_ID, 'Label', 'Метка');
insert into CTRLTRTP (CTRLTRTP_ID, CTRLTRTP_SID, CTRLTRTP_CAPT) values (next value for CTRLTRTP_ID, 'Button', 'Кнопка');

insert into ACC (ACC_ID, ACC_SID, ACC_NAME) values (next value for ACC_ID, 'NoAccess', 'Нет доступа');
insert into ACC (ACC_ID, ACC_SID, ACC_NAME) values (next value for ACC_ID, 'AsGroup', 'Как у группы');
insert into ACC (ACC_ID, ACC_SID, ACC_NAME) values (next value for ACC_ID, 'ReadTable', 'Просмотр в таблице');
insert into ACC (ACC_ID, ACC_SID, ACC_NAME) values (next value for ACC_ID, 'ReadCard', 'Просмотр карточки');
insert into ACC (ACC_ID, ACC_SID, ACC_NAME) values (next value for ACC_ID, 'Edit', 'Изменение');
insert into ACC (ACC_ID, ACC_SID, ACC_NAME) values (next value for ACC_ID, 'Full', 'Полный доступ');
insert into ACC (ACC_ID, ACC_SID, ACC_NAME) values (next value for ACC_ID, 'Detail', 'По владельцам');

insert into DATEGRP (DATEGRP_ID, DATEGRP_SID, DATEGRP_NAME, DATEGRP_SHORT) values (next value for DATEGRP_ID, 'Day', 'День', 'дн.');
insert into DATEGRP (DATEGRP_ID, DATEGRP_SID, DATEGRP_NAME, DATEGRP_SHORT) values (next value for DATEGRP_ID, 'Week', 'Неделя', 'нед.');
insert into DATEGRP (DATEGRP_ID, DATEGRP_SID, DATEGRP_NAME, DATEGRP_SHORT) values (next value for DATEGRP_ID, 'Decade', 'Декада', 'дек.');
insert into DATEGRP (DATEGRP_ID, DATEGRP_SID, DATEGRP_NAME, DATEGRP_SHORT) values (next value for DATEGRP_ID, 'Month', 'Месяц', 'мес.');
insert into DATEGRP (DATEGRP_ID, DATEGRP_SID, DATEGRP_NAME, DATEGRP_SHORT) values (next value for DATEGRP_ID, 'Quarter', 'Квартал', 'кв.');
insert into DATEGRP (DATEGRP_ID, DATEGRP_SID, DATEGRP_NAME, DATEGRP_SHORT) values (next value for DATEGRP_ID, 'Halfyear', 'Полугодие', 'пол.');
insert into DATEGRP (DATEGRP_ID, DATEGRP_SID, DATEGRP_NAME, DATEGRP_SHORT) values (next value for DATEGRP_ID, 'Year', 'Год', 'г.');
