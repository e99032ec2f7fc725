-- Catalogue content the program looks up by name: cards, table layouts and filters by SId,
-- the default cards of the configurator's own objects, and the base currency.

set term ^ ;

-- Cards found by SId: the login card, the one-line input and the formula constant.
execute block
as
  declare c integer;
  declare x integer;
begin
  execute procedure INIT_CARD('USR', 'Auth', 'Авторизация') returning_values : c;
  execute procedure INIT_CTRL(: c, null, 'USR_LOGIN') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'USR_PAS') returning_values : x;

  execute procedure INIT_CARD(null, 'EditStr', 'Ввод строки') returning_values : c;
  execute procedure INIT_CTRL(: c, null, null, 'EditStr', 'Name', 'Значение') returning_values : x;

  execute procedure INIT_CARD('FRMLTREE', 'Value', 'Значение') returning_values : c;
  execute procedure INIT_CTRL(: c, null, 'FRMLTREE_VALUE') returning_values : x;
end^

-- The object, field and link cards of the configurator, in the order a developer fills them
-- (the other catalogue objects get generated default cards).
execute block
as
  declare c integer;
  declare x integer;
begin
  execute procedure INIT_CARD('OBJ', null, 'Объект', 1) returning_values : c;
  execute procedure INIT_CTRL(: c, null, 'OBJ_ID') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'OBJ_CAPT') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'OBJ_CAPT2') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'OBJ_TABLE') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'OBJ_TEMPL') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'OBJ_REF') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'OBJ_HASTREE') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'OBJ_TREE') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'OBJ_HIST') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'OBJ_META') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'OBJ_SYS') returning_values : x;

  execute procedure INIT_CARD('FLD', null, 'Поле', 1) returning_values : c;
  execute procedure INIT_CTRL(: c, null, 'FLD_ID') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'OBJ_ID') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'FLD_CAPT') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'FLD_FIELD') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'FLDTYPE_ID') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'FLD_SIZE') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'OBJ_ID_V') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'FKRULE_ID_V') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'FLD_FRML_V') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'DEP_ID_AGR') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'FLD_ID_AGR') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'FLD_SID') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'FLD_NOTNULL') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'FLD_DEF0') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'FLD_VIRT') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'FLD_ACC') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'FLD_ROADDACC') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'FLD_ROEDTACC') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'FLD_NOTBL') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'FLD_NOCRD') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'FLD_HASFRML') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'FLD_META') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'FLD_SYS') returning_values : x;

  execute procedure INIT_CARD('DEP', null, 'Связь', 1) returning_values : c;
  execute procedure INIT_CTRL(: c, null, 'DEP_ID') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'OBJ_ID') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'OBJ_ID_V') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'FLD_FIELD_V') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'FLD_CAPT_V') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'FLD_NOTNULL_V') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'FKRULE_ID') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'DEP_CAPT') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'DEP_SID') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'DEP_DET') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'DEP_MAIN') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'DEP_DELTR') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'DEP_SYS') returning_values : x;
  execute procedure INIT_CTRL(: c, null, 'FLD_ID') returning_values : x;
end^

-- The configurator's lists: the objects, and per object (through the link named by the
-- second argument) its fields, child and parent links, cards, layouts and detail books.
execute block
as
  declare t integer;
  declare x integer;
begin
  execute procedure INIT_TBL('OBJ', null, 'Obj', 'Объекты') returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'OBJ_CAPT2') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'OBJ_TABLE') returning_values : x;

  execute procedure INIT_TBL('FLD', 'OBJ_ID', 'Fld', 'Поля') returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'FLD_CAPT') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'FLD_FIELD') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'FLDTYPE_ID.FLDTYPE_CAPT') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'FLD_SIZE') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'FLD_NOTNULL') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'FLD_VIRT') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'FLD_HASFRML') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'FLD_SID') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'FLD_SYS') returning_values : x;

  -- Links in which the object is the parent: the child object and its reference field.
  execute procedure INIT_TBL('DEP', 'OBJ_ID', 'ChildLink', 'Подчиненные связи') returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'FLD_ID.OBJ_ID.OBJ_CAPT2') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'FLD_ID.FLD_CAPT') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'FLD_ID.FLD_FIELD') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEP_CAPT') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'FKRULE_ID.FKRULE_SQL') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEP_DET') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEP_MAIN') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEP_DELTR') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEP_SID') returning_values : x;

  -- Links in which the object is the child: the parent object and the object's own field.
  execute procedure INIT_TBL('DEP', 'FLD_ID', 'ParentLink', 'Главные связи') returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'OBJ_ID.OBJ_CAPT2') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'FLD_ID.FLD_CAPT') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'FLD_ID.FLD_FIELD') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEP_CAPT') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'FKRULE_ID.FKRULE_SQL') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEP_DET') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEP_SID') returning_values : x;

  execute procedure INIT_TBL('CARD', 'OBJ_ID', 'Card', 'Карточки') returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'CARD_CAPT') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'CARD_SID') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'CARD_DEFAULT') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'CARD_DEV') returning_values : x;

  -- Layouts of an object, and layouts of the child rows of a link.
  execute procedure INIT_TBL('TBL', 'OBJ_ID', 'Tbl', 'Таблицы') returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'TBL_CAPT') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'TBL_SID') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'TBL_DEFAULT') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'TBL_DEV') returning_values : x;

  execute procedure INIT_TBL('TBL', 'DEP_ID', 'Tbl', 'Таблицы связи') returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'TBL_CAPT') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'TBL_SID') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'TBL_DEFAULT') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'TBL_DEV') returning_values : x;

  execute procedure INIT_TBL('DETBOOK', 'OBJ_ID', 'DetBook', 'Наборы деталей') returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'DETBOOK_CAPT') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DETBOOK_SID') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DETBOOK_DEFAULT') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DETBOOK_DEV') returning_values : x;
end^

-- The pickers of an aggregate field: the links under the field's object, and the fields of
-- the summed link's child object that have the aggregate's type. The field card fills the
-- node values ("Obj", "Type") before the picker opens.
execute block
as
  declare t integer;
  declare f integer;
  declare n integer;
  declare x integer;
begin
  execute procedure INIT_TBL('DEP', null, 'AgrLink', 'Суммируемые связи') returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'FLD_ID.OBJ_ID.OBJ_CAPT2') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'FLD_ID.FLD_CAPT') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'DEP_CAPT') returning_values : x;
  execute procedure INIT_FLTR(: t, 'AgrLink', 'Связи объекта') returning_values : f;
  execute procedure INIT_FLTR_NODE(: f, null, 'Equal', 'OBJ_ID', 'Obj') returning_values : x;

  execute procedure INIT_TBL('FLD', null, 'AgrFld', 'Суммируемые поля') returning_values : t;
  execute procedure INIT_TBL_COL(: t, 'FLD_CAPT') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'FLD_FIELD') returning_values : x;
  execute procedure INIT_TBL_COL(: t, 'FLDTYPE_ID.FLDTYPE_CAPT') returning_values : x;
  execute procedure INIT_FLTR(: t, 'AgrFld', 'Поля объекта с типом') returning_values : f;
  execute procedure INIT_FLTR_NODE(: f, null, 'And') returning_values : n;
  execute procedure INIT_FLTR_NODE(: f, : n, 'Equal', 'OBJ_ID', 'Obj') returning_values : x;
  execute procedure INIT_FLTR_NODE(: f, : n, 'Equal', 'FLDTYPE_ID', 'Type') returning_values : x;
  -- Only a stored column can be summed by the triggers.
  execute procedure INIT_FLTR_NODE(: f, : n, 'Equal', 'FLD_VIRT', null, '0') returning_values : x;
end^

set term ; ^

-- Rates are kept against this currency.
insert into CURR (CURR_ID, CURR_BASE) values (next value for CURR_ID, 1);
