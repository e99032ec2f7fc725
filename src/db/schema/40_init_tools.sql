-- Tools the definition scripts use to describe tables and to author catalogue content. They
-- exist only while the database is made: 99_finish.sql runs the generic steps and drops them.
-- See docs/initial-database.md for how to use them.
--
-- Describing tables:
--   INIT_OBJ(table, capt, capt2, meta = 1, sys = 1, ref = 0, tree = 0, hastree = 0)
--     the OBJ row and one FLD row per physical column, typed from its domain and keys;
--   INIT_COLUMNS(table)        FLD rows for columns added to an already described table;
--   INIT_CAPT(table, field, capt, type = null, sid = null, size = null)
--     the caption (and SId or a String -> ObjTempl retyping) of a column; for a name that is
--     not a column (it must end in "_V") an in-memory field of the given type;
--   INIT_SET(table, 'F1,F2,...', 'FLD_xxx', value)   one FLD column of several fields;
--   INIT_LINKS                 a DEP row for every foreign key that has none, with its rule;
--   INIT_LINK(child table, child field, capt, sid = null, det = 0, main = 0);
--   INIT_TEMPL(table, templ, 'path;path;...')         value template (OBJVALUE, OBJVALPT).
-- Authoring content (paths are column names joined by "." along reference fields):
--   INIT_CARD(table or null, sid, capt, default = 0) returns ID, with its root control;
--   INIT_CTRL(card, parent or null, field, type = null, sid = null, capt = null) returns ID;
--   INIT_TBL(table, link field or null, sid, capt, default = 0) returns ID, with its key root;
--   INIT_TBL_COL(layout, path) returns ID;
--   INIT_FLTR(layout, sid, capt, always = 1) returns ID;
--   INIT_FLTR_NODE(filter, parent or null, type, path = null, sid = null, value = null,
--     negated = 0) returns ID;
--   INIT_FRML(table, field, parent or null, func = null, path = null, value = null) returns ID;
--   INIT_DETBOOK(table, sid, capt, default = 1) returns ID; INIT_DETDEP(book, child table,
--     child field).
-- Lookups: INIT_OBJ_ID(table), INIT_FLD_ID(table, field), INIT_DEP_ID(child table, child
-- field), INIT_CODE(code table, sid).

create exception INIT_ERROR 'Ошибка в описании базы.';

set term ^ ;

create function INIT_CODE (ATABLE varchar(31), ASID varchar(50)) returns integer
as
  declare id integer;
begin
  if (ASID is null) then return null;
  execute statement ('select ' || ATABLE || '_ID from ' || ATABLE || ' where ' || ATABLE || '_SID = ?')
    (ASID) into : id;
  if (id is null) then
    exception INIT_ERROR 'В таблице ' || ATABLE || ' нет строки ' || ASID || '.';
  return id;
end^

create function INIT_OBJ_ID (ATABLE varchar(31)) returns integer
as
  declare id integer;
begin
  select OBJ_ID from OBJ where OBJ_TABLE = : ATABLE into : id;
  if (id is null) then
    exception INIT_ERROR 'Таблица ' || ATABLE || ' не описана в каталоге.';
  return id;
end^

create function INIT_FLD_ID (ATABLE varchar(31), AFIELD varchar(31)) returns integer
as
  declare oid integer;
  declare id integer;
begin
  oid = INIT_OBJ_ID(ATABLE);
  select FLD_ID from FLD where OBJ_ID = : oid and FLD_FIELD = : AFIELD into : id;
  if (id is null) then
    exception INIT_ERROR 'Поле ' || ATABLE || '.' || AFIELD || ' не описано в каталоге.';
  return id;
end^

create function INIT_DEP_ID (ATABLE varchar(31), AFIELD varchar(31)) returns integer
as
  declare fid integer;
  declare id integer;
begin
  fid = INIT_FLD_ID(ATABLE, AFIELD);
  select DEP_ID from DEP where FLD_ID = : fid into : id;
  if (id is null) then
    exception INIT_ERROR 'У поля ' || ATABLE || '.' || AFIELD || ' нет связи.';
  return id;
end^

-- The control a field gets on a card by default, as the card designer chooses it.
create function INIT_CTRL_TYPE (AFLDTYPE varchar(50)) returns varchar(50)
as
begin
  return case AFLDTYPE
    when 'PK' then 'EditInt'
    when 'Integ' then 'EditInt'
    when 'String' then 'EditStr'
    when 'FK' then 'EditObj'
    when 'Boolean' then 'CheckBox'
    when 'Num182' then 'EditNum182'
    when 'Num183' then 'EditNum183'
    when 'Num184' then 'EditNum184'
    when 'Date' then 'DateEdit'
    when 'Formula' then 'Formula'
    when 'ObjTempl' then 'ObjTempl'
  end;
end^

-- FLD rows for the physical columns of ATABLE that have none yet, in column order. The type
-- follows from the keys and the domain; a column that fits none of the system's types stops
-- the definition, because neither the program nor the DDL generator could handle it.
create procedure INIT_COLUMNS (ATABLE varchar(31))
as
  declare oid integer;
  declare meta smallint;
  declare sys smallint;
  declare fld varchar(31);
  declare dom varchar(31);
  declare ftype smallint;
  declare flen integer;
  declare nn smallint;
  declare def0 smallint;
  declare typ varchar(50);
  declare size integer;
  declare ro smallint;
begin
  select OBJ_ID, OBJ_META, OBJ_SYS from OBJ where OBJ_TABLE = : ATABLE into : oid, : meta, : sys;
  if (oid is null) then
    exception INIT_ERROR 'Таблица ' || ATABLE || ' не описана в каталоге.';
  for select trim(RF.RDB$FIELD_NAME), trim(RF.RDB$FIELD_SOURCE), F.RDB$FIELD_TYPE,
             F.RDB$CHARACTER_LENGTH, coalesce(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0),
             iif(RF.RDB$DEFAULT_SOURCE is null and F.RDB$DEFAULT_SOURCE is null, 0, 1)
      from RDB$RELATION_FIELDS RF
      join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
      where RF.RDB$RELATION_NAME = upper(: ATABLE)
      order by RF.RDB$FIELD_POSITION
      into : fld, : dom, : ftype, : flen, : nn, : def0
  do
  begin
    if (not exists (select * from FLD where OBJ_ID = : oid and FLD_FIELD = : fld)) then
    begin
      typ = null;
      size = 0;
      ro = 0;
      if (exists (select * from RDB$RELATION_CONSTRAINTS C
                  join RDB$INDEX_SEGMENTS S on S.RDB$INDEX_NAME = C.RDB$INDEX_NAME
                  where C.RDB$RELATION_NAME = upper(: ATABLE) and C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'
                    and S.RDB$FIELD_NAME = : fld)) then
      begin
        typ = 'PK';
        ro = 1;
      end
      else if (exists (select * from RDB$RELATION_CONSTRAINTS C
                       join RDB$INDEX_SEGMENTS S on S.RDB$INDEX_NAME = C.RDB$INDEX_NAME
                       where C.RDB$RELATION_NAME = upper(: ATABLE) and C.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'
                         and S.RDB$FIELD_NAME = : fld)) then
        typ = 'FK';
      else if (dom = 'INTEG') then
        typ = 'Integ';
      else if (dom = 'BOOL') then
        typ = 'Boolean';
      else if (dom = 'NUM182') then
        typ = 'Num182';
      else if (dom = 'NUM183') then
        typ = 'Num183';
      else if (dom = 'NUM184') then
        typ = 'Num184';
      else if (dom = 'DATEONLY') then
        typ = 'Date';
      else if (ftype = 37 and dom starting with 'RDB$') then
      begin
        typ = 'String';
        size = flen;
      end
      if (typ is null or (typ = 'PK' and dom <> 'PK') or (typ = 'FK' and dom <> 'FK')
          or (typ not in ('PK', 'FK') and dom in ('PK', 'FK'))) then
        exception INIT_ERROR 'Столбец ' || ATABLE || '.' || fld || ' (' || dom ||
          '): тип поля не определяется по домену и ключам.';
      insert into FLD (FLD_ID, OBJ_ID, FLD_FIELD, FLDTYPE_ID, FLD_SIZE, FLD_NOTNULL, FLD_DEF0,
                       FLD_SYS, FLD_META, FLD_ROADDACC, FLD_ROEDTACC)
        values (next value for FLD_ID, : oid, : fld, INIT_CODE('FLDTYPE', : typ), : size, : nn, : def0,
                : sys, : meta, : ro, : ro);
    end
  end
end^

create procedure INIT_OBJ (ATABLE varchar(31), ACAPT varchar(100), ACAPT2 varchar(100),
  AMETA smallint = 1, ASYS smallint = 1, AREF smallint = 0, ATREE smallint = 0,
  AHASTREE smallint = 0)
as
begin
  if (exists (select * from OBJ where OBJ_TABLE = : ATABLE)) then
    exception INIT_ERROR 'Таблица ' || ATABLE || ' уже описана.';
  if (not exists (select * from RDB$RELATIONS where RDB$RELATION_NAME = upper(: ATABLE))) then
    exception INIT_ERROR 'Таблицы ' || ATABLE || ' нет в базе.';
  insert into OBJ (OBJ_ID, OBJ_TABLE, OBJ_CAPT, OBJ_CAPT2, OBJ_META, OBJ_REF, OBJ_SYS,
                   OBJ_HASTREE, OBJ_TREE)
    values (next value for OBJ_ID, upper(: ATABLE), : ACAPT, : ACAPT2, : AMETA, : AREF, : ASYS,
            : AHASTREE, : ATREE);
  execute procedure INIT_COLUMNS(: ATABLE);
end^

create procedure INIT_CAPT (ATABLE varchar(31), AFIELD varchar(31), ACAPT varchar(100),
  ATYPE varchar(50) = null, ASID varchar(50) = null, ASIZE integer = null)
as
  declare oid integer;
  declare meta smallint;
  declare sys smallint;
  declare fid integer;
  declare cur varchar(50);
begin
  select OBJ_ID, OBJ_META, OBJ_SYS from OBJ where OBJ_TABLE = : ATABLE into : oid, : meta, : sys;
  if (oid is null) then
    exception INIT_ERROR 'Таблица ' || ATABLE || ' не описана в каталоге.';
  -- A column added to the table after it was described gets its field here.
  execute procedure INIT_COLUMNS(: ATABLE);
  select F.FLD_ID, T.FLDTYPE_SID from FLD F join FLDTYPE T on T.FLDTYPE_ID = F.FLDTYPE_ID
    where F.OBJ_ID = : oid and F.FLD_FIELD = : AFIELD into : fid, : cur;
  if (fid is null) then
  begin
    -- Not a column: a field that lives only in memory. The "_V" ending keeps a misspelt
    -- column name from silently becoming one.
    if (ATYPE is null or AFIELD not like '%\_V' escape '\') then
      exception INIT_ERROR 'Столбца ' || ATABLE || '.' || AFIELD || ' нет в таблице.';
    insert into FLD (FLD_ID, OBJ_ID, FLD_FIELD, FLDTYPE_ID, FLD_SIZE, FLD_CAPT, FLD_SID,
                     FLD_VIRT, FLD_DEF0, FLD_SYS, FLD_META)
      values (next value for FLD_ID, : oid, upper(: AFIELD), INIT_CODE('FLDTYPE', : ATYPE),
              coalesce(: ASIZE, 0), : ACAPT, : ASID, 1, iif(: ATYPE = 'Boolean', 1, 0), : sys, : meta);
  end
  else
  begin
    if (ASIZE is not null) then
      exception INIT_ERROR 'Размер столбца ' || ATABLE || '.' || AFIELD || ' задан таблицей.';
    if (ATYPE is not null and ATYPE <> cur and not (cur = 'String' and ATYPE = 'ObjTempl')) then
      exception INIT_ERROR 'Столбец ' || ATABLE || '.' || AFIELD || ' не может иметь тип ' || ATYPE || '.';
    update FLD set FLD_CAPT = : ACAPT, FLD_SID = coalesce(: ASID, FLD_SID),
                   FLDTYPE_ID = coalesce(INIT_CODE('FLDTYPE', : ATYPE), FLDTYPE_ID)
      where FLD_ID = : fid;
  end
end^

create procedure INIT_SET (ATABLE varchar(31), AFIELDS varchar(1000), ACOLUMN varchar(31),
  AVALUE varchar(250))
as
  declare rest varchar(1000);
  declare tok varchar(31);
  declare p integer;
begin
  rest = AFIELDS;
  while (rest <> '') do
  begin
    p = position(',' in rest);
    if (p = 0) then
    begin
      tok = trim(rest);
      rest = '';
    end
    else
    begin
      tok = trim(substring(rest from 1 for p - 1));
      rest = substring(rest from p + 1);
    end
    execute statement ('update FLD set ' || ACOLUMN || ' = ? where FLD_ID = ?')
      (AVALUE, INIT_FLD_ID(ATABLE, tok));
  end
end^

-- A DEP row for every foreign key between described tables that has none yet. The rule is
-- the engine's, so the catalogue and the database cannot disagree.
create procedure INIT_LINKS
as
  declare fid integer;
  declare sys smallint;
  declare parent varchar(31);
  declare rul varchar(31);
  declare sid varchar(50);
begin
  for select F.FLD_ID, O.OBJ_SYS, trim(P.RDB$RELATION_NAME), trim(R.RDB$DELETE_RULE)
      from RDB$RELATION_CONSTRAINTS C
      join RDB$INDEX_SEGMENTS S on S.RDB$INDEX_NAME = C.RDB$INDEX_NAME
      join RDB$REF_CONSTRAINTS R on R.RDB$CONSTRAINT_NAME = C.RDB$CONSTRAINT_NAME
      join RDB$RELATION_CONSTRAINTS P on P.RDB$CONSTRAINT_NAME = R.RDB$CONST_NAME_UQ
      join OBJ O on O.OBJ_TABLE = trim(C.RDB$RELATION_NAME)
      join FLD F on F.OBJ_ID = O.OBJ_ID and F.FLD_FIELD = trim(S.RDB$FIELD_NAME) and F.FLD_VIRT = 0
      where C.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'
        and not exists (select * from DEP D where D.FLD_ID = F.FLD_ID)
      order by F.FLD_ID
      into : fid, : sys, : parent, : rul
  do
  begin
    sid = case rul when 'NO ACTION' then 'NoAction' when 'CASCADE' then 'Cascade'
                   when 'SET NULL' then 'SetNull' end;
    if (sid is null) then
      exception INIT_ERROR 'Правило удаления ' || rul || ' у ссылки на ' || parent ||
        ' не поддерживается: укажите on delete NO ACTION, CASCADE или SET NULL.';
    insert into DEP (DEP_ID, OBJ_ID, FLD_ID, FKRULE_ID, DEP_SYS)
      values (next value for DEP_ID, INIT_OBJ_ID(: parent), : fid, INIT_CODE('FKRULE', : sid), : sys);
  end
end^

create procedure INIT_LINK (ATABLE varchar(31), AFIELD varchar(31), ACAPT varchar(100),
  ASID varchar(50) = null, ADET smallint = 0, AMAIN smallint = 0)
as
begin
  update DEP set DEP_CAPT = : ACAPT, DEP_SID = : ASID, DEP_DET = : ADET, DEP_MAIN = : AMAIN
    where DEP_ID = INIT_DEP_ID(: ATABLE, : AFIELD);
end^

-- The fields along a path of column names joined by "." from object AOBJ_ID: every field but
-- the last must be a reference, and the next name is looked up in the object it refers to.
create procedure INIT_PATH (AOBJ_ID integer, APATH varchar(250))
returns (POS integer, FLD_ID integer, ISLAST smallint)
as
  declare obj integer;
  declare nxt integer;
  declare rest varchar(250);
  declare tok varchar(31);
  declare p integer;
begin
  obj = AOBJ_ID;
  rest = trim(APATH);
  POS = 0;
  while (rest <> '') do
  begin
    p = position('.' in rest);
    if (p = 0) then
    begin
      tok = trim(rest);
      rest = '';
    end
    else
    begin
      tok = trim(substring(rest from 1 for p - 1));
      rest = substring(rest from p + 1);
    end
    FLD_ID = null;
    select F.FLD_ID from FLD F where F.OBJ_ID = : obj and F.FLD_FIELD = : tok into : FLD_ID;
    if (FLD_ID is null) then
      exception INIT_ERROR 'Путь ' || APATH || ': поле ' || tok || ' не найдено.';
    POS = POS + 1;
    ISLAST = iif(rest = '', 1, 0);
    if (ISLAST = 0) then
    begin
      nxt = null;
      select D.OBJ_ID from DEP D where D.FLD_ID = : FLD_ID into : nxt;
      if (nxt is null) then
        exception INIT_ERROR 'Путь ' || APATH || ': поле ' || tok || ' не ссылка.';
      obj = nxt;
    end
    suspend;
  end
end^

create procedure INIT_TEMPL (ATABLE varchar(31), ATEMPL varchar(250), APATHS varchar(1000))
as
  declare oid integer;
  declare vid integer;
  declare fid integer;
  declare pf integer;
  declare lst smallint;
  declare haspath smallint;
  declare places integer;
  declare entries integer;
  declare rest varchar(1000);
  declare path varchar(250);
  declare p integer;
begin
  oid = INIT_OBJ_ID(ATABLE);
  delete from OBJVALUE where OBJ_ID = : oid;
  update OBJ set OBJ_TEMPL = : ATEMPL where OBJ_ID = : oid;
  entries = 0;
  rest = APATHS;
  while (rest <> '') do
  begin
    p = position(';' in rest);
    if (p = 0) then
    begin
      path = rest;
      rest = '';
    end
    else
    begin
      path = substring(rest from 1 for p - 1);
      rest = substring(rest from p + 1);
    end
    haspath = 0;
    for select FLD_ID, ISLAST from INIT_PATH(: oid, : path) order by POS into : fid, : lst do
      if (lst = 0) then
        haspath = 1;
    vid = next value for OBJVALUE_ID;
    insert into OBJVALUE (OBJVALUE_ID, OBJ_ID, FLD_ID, OBJVALUE_HASPATH)
      values (: vid, : oid, : fid, : haspath);
    for select FLD_ID from INIT_PATH(: oid, : path) where ISLAST = 0 order by POS into : pf do
      insert into OBJVALPT (OBJVALPT_ID, OBJVALUE_ID, FLD_ID)
        values (next value for OBJVALPT_ID, : vid, : pf);
    entries = entries + 1;
  end
  places = (char_length(ATEMPL) - char_length(replace(ATEMPL, '%s', ''))) / 2;
  if (places <> entries) then
    exception INIT_ERROR 'Шаблон ' || ATABLE || ': мест "%s" ' || places || ', полей ' || entries || '.';
end^

-- Bounds for a new last child of APARENT_ID in the nested set of one owner (a new root when
-- APARENT_ID is null): every bound from the parent's right one on moves by two.
create procedure INIT_TREE_SLOT (ATABLE varchar(31), AOWNER_FIELD varchar(31),
  AOWNER_ID integer, APARENT_ID integer)
returns (ALFT integer, ARGT integer)
as
  declare n integer;
  declare p integer;
begin
  if (APARENT_ID is null) then
  begin
    execute statement ('select count(*) from ' || ATABLE || ' where ' || AOWNER_FIELD || ' = ?')
      (AOWNER_ID) into : n;
    if (n > 0) then
      exception INIT_ERROR 'У дерева ' || ATABLE || ' (' || AOWNER_ID || ') уже есть корень.';
    ALFT = 1;
    ARGT = 2;
  end
  else
  begin
    execute statement ('select ' || ATABLE || '_RGT from ' || ATABLE || ' where ' || ATABLE ||
                       '_ID = ? and ' || AOWNER_FIELD || ' = ?') (APARENT_ID, AOWNER_ID) into : p;
    if (p is null) then
      exception INIT_ERROR 'В дереве ' || ATABLE || ' (' || AOWNER_ID || ') нет узла ' || APARENT_ID || '.';
    execute statement ('update ' || ATABLE || ' set ' || ATABLE || '_RGT = ' || ATABLE ||
                       '_RGT + 2 where ' || AOWNER_FIELD || ' = ? and ' || ATABLE || '_RGT >= ?')
      (AOWNER_ID, p);
    execute statement ('update ' || ATABLE || ' set ' || ATABLE || '_LFT = ' || ATABLE ||
                       '_LFT + 2 where ' || AOWNER_FIELD || ' = ? and ' || ATABLE || '_LFT > ?')
      (AOWNER_ID, p);
    ALFT = p;
    ARGT = p + 1;
  end
end^

-- Cards are laid out in one column: labels from the left, controls at 152 and 240 wide, one
-- 22-pixel row each (a page control takes seven); the card grows to fit.
create procedure INIT_CARD (ATABLE varchar(31), ASID varchar(50), ACAPT varchar(100),
  ADEFAULT smallint = 0)
returns (ID integer)
as
  declare oid integer;
begin
  oid = null;
  if (ATABLE is not null) then
    oid = INIT_OBJ_ID(ATABLE);
  ID = next value for CARD_ID;
  insert into CARD (CARD_ID, OBJ_ID, CARD_SID, CARD_CAPT, CARD_DEFAULT, CARD_DEV, CARD_WIDTH,
                    CARD_HEIGHTATR, CARD_HEIGHTDET)
    values (: ID, : oid, : ASID, : ACAPT, : ADEFAULT, 0, 408, 16, 200);
  insert into CTRLTREE (CTRLTREE_ID, CARD_ID, CTRLTREE_LFT, CTRLTREE_RGT, CTRLTRTP_ID)
    values (next value for CTRLTREE_ID, : ID, 1, 2, INIT_CODE('CTRLTRTP', 'Root'));
end^

create procedure INIT_CTRL (ACARD_ID integer, APARENT_ID integer, AFIELD varchar(31),
  ATYPE varchar(50) = null, ASID varchar(50) = null, ACAPT varchar(100) = null)
returns (ID integer)
as
  declare oid integer;
  declare root integer;
  declare par integer;
  declare plft integer;
  declare prgt integer;
  declare rowno integer;
  declare fid integer;
  declare fldtype varchar(50);
  declare roadd smallint;
  declare roedt smallint;
  declare typ varchar(50);
  declare top integer;
  declare labelled smallint;
  declare positioned smallint;
  declare l integer;
  declare r integer;
begin
  select OBJ_ID from CARD where CARD_ID = : ACARD_ID into : oid;
  select CTRLTREE_ID from CTRLTREE where CARD_ID = : ACARD_ID and CTRLTREE_LFT = 1 into : root;
  if (root is null) then
    exception INIT_ERROR 'У карточки ' || ACARD_ID || ' нет корня.';
  par = coalesce(APARENT_ID, root);
  select CTRLTREE_LFT, CTRLTREE_RGT from CTRLTREE where CTRLTREE_ID = : par and CARD_ID = : ACARD_ID
    into : plft, : prgt;
  -- Rows taken by the parent's children so far.
  select coalesce(sum(case T.CTRLTRTP_SID when 'PageControl' then 7 when 'TabSheet' then 0 else 1 end), 0)
    from CTRLTREE C join CTRLTRTP T on T.CTRLTRTP_ID = C.CTRLTRTP_ID
    where C.CARD_ID = : ACARD_ID and C.CTRLTREE_LFT > : plft and C.CTRLTREE_RGT < : prgt
      and not exists (select * from CTRLTREE M where M.CARD_ID = : ACARD_ID
                        and M.CTRLTREE_LFT > : plft and M.CTRLTREE_LFT < C.CTRLTREE_LFT
                        and M.CTRLTREE_RGT > C.CTRLTREE_RGT)
    into : rowno;
  fid = null;
  fldtype = null;
  roadd = 0;
  roedt = 0;
  if (AFIELD is not null) then
  begin
    if (oid is null) then
      exception INIT_ERROR 'Карточка ' || ACARD_ID || ' без объекта не может показать поле ' || AFIELD || '.';
    select F.FLD_ID, T.FLDTYPE_SID, F.FLD_ROADDACC, F.FLD_ROEDTACC
      from FLD F join FLDTYPE T on T.FLDTYPE_ID = F.FLDTYPE_ID
      where F.OBJ_ID = : oid and F.FLD_FIELD = : AFIELD
      into : fid, : fldtype, : roadd, : roedt;
    if (fid is null) then
      exception INIT_ERROR 'Карточка ' || ACARD_ID || ': поле ' || AFIELD || ' не найдено.';
  end
  typ = coalesce(ATYPE, INIT_CTRL_TYPE(fldtype));
  if (typ is null) then
    exception INIT_ERROR 'Карточка ' || ACARD_ID || ': тип контрола не указан.';
  top = 8 + 22 * rowno;
  labelled = iif((fid is not null and typ <> 'CheckBox')
                 or typ in ('Label', 'EditStr', 'EditInt', 'EditNum182', 'EditNum183', 'EditNum184',
                            'EditObj', 'Formula', 'ObjTempl'), 1, 0);
  positioned = iif(typ in ('Root', 'TabSheet', 'Label'), 0, 1);
  execute procedure INIT_TREE_SLOT('CTRLTREE', 'CARD_ID', : ACARD_ID, : par) returning_values : l, : r;
  ID = next value for CTRLTREE_ID;
  insert into CTRLTREE (CTRLTREE_ID, CARD_ID, CTRLTREE_LFT, CTRLTREE_RGT, CTRLTRTP_ID, CTRLTREE_SID,
                        CTRLTREE_CAPT, FLD_ID, CTRLTREE_CLEFT, CTRLTREE_CTOP, CTRLTREE_CWIDTH,
                        CTRLTREE_CHEIGHT, CTRLTREE_LLEFT, CTRLTREE_LTOP, CTRLTREE_LWIDTH,
                        CTRLTREE_LHEIGHT, CTRLTREE_ROADD, CTRLTREE_ROEDT)
    values (: ID, : ACARD_ID, : l, : r, INIT_CODE('CTRLTRTP', : typ), : ASID, : ACAPT, : fid,
            iif(: positioned = 1, iif(: typ = 'PageControl', 8, 152), null),
            iif(: positioned = 1, : top, null),
            iif(: positioned = 1, case : typ when 'PageControl' then 392 when 'DateEdit' then 104
                                           when 'Button' then 80 else 240 end, null),
            iif(: positioned = 1, iif(: typ = 'PageControl', 154, 21), null),
            iif(: labelled = 1, 8, null), iif(: labelled = 1, : top + 3, null),
            iif(: labelled = 1, 140, null), iif(: labelled = 1, 13, null),
            : roadd, : roedt);
  if (par = root) then
    update CARD set CARD_HEIGHTATR = maxvalue(CARD_HEIGHTATR,
                      16 + 22 * (: rowno + iif(: typ = 'PageControl', 7, 1)))
      where CARD_ID = : ACARD_ID;
end^

-- A layout of ATABLE's rows, or, with ALINK_FIELD, of the rows under one parent record
-- through that reference field; its root is the listed object's key.
create procedure INIT_TBL (ATABLE varchar(31), ALINK_FIELD varchar(31), ASID varchar(50),
  ACAPT varchar(100), ADEFAULT smallint = 0)
returns (ID integer)
as
  declare oid integer;
  declare tobj integer;
  declare dep integer;
  declare pk integer;
begin
  oid = INIT_OBJ_ID(ATABLE);
  tobj = oid;
  dep = null;
  if (ALINK_FIELD is not null) then
  begin
    dep = INIT_DEP_ID(ATABLE, ALINK_FIELD);
    tobj = null;
  end
  select F.FLD_ID from FLD F join FLDTYPE T on T.FLDTYPE_ID = F.FLDTYPE_ID
    where F.OBJ_ID = : oid and T.FLDTYPE_SID = 'PK' into : pk;
  if (pk is null) then
    exception INIT_ERROR 'У таблицы ' || ATABLE || ' нет ключевого поля.';
  ID = next value for TBL_ID;
  insert into TBL (TBL_ID, OBJ_ID, DEP_ID, TBL_SID, TBL_CAPT, TBL_DEFAULT, TBL_DEV)
    values (: ID, : tobj, : dep, : ASID, : ACAPT, : ADEFAULT, 0);
  insert into TBLTREE (TBLTREE_ID, TBL_ID, TBLTREE_LFT, TBLTREE_RGT, FLD_ID)
    values (next value for TBLTREE_ID, : ID, 1, 2, : pk);
end^

-- A column read along APATH; the reference fields on the way become join nodes, shared with
-- the columns added before through the same references.
create procedure INIT_TBL_COL (ATBL_ID integer, APATH varchar(250))
returns (ID integer)
as
  declare oid integer;
  declare node integer;
  declare child integer;
  declare fid integer;
  declare lst smallint;
  declare l integer;
  declare r integer;
begin
  select coalesce(T.OBJ_ID, F.OBJ_ID) from TBL T
    left join DEP D on D.DEP_ID = T.DEP_ID
    left join FLD F on F.FLD_ID = D.FLD_ID
    where T.TBL_ID = : ATBL_ID into : oid;
  select TBLTREE_ID from TBLTREE where TBL_ID = : ATBL_ID and TBLTREE_LFT = 1 into : node;
  if (node is null) then
    exception INIT_ERROR 'У таблицы ' || ATBL_ID || ' нет корня.';
  for select FLD_ID, ISLAST from INIT_PATH(: oid, : APATH) order by POS into : fid, : lst do
  begin
    child = null;
    if (lst = 0) then
      select first 1 C.TBLTREE_ID from TBLTREE C
        join TBLTREE P on P.TBLTREE_ID = : node
        where C.TBL_ID = : ATBL_ID and C.FLD_ID = : fid
          and C.TBLTREE_LFT > P.TBLTREE_LFT and C.TBLTREE_RGT < P.TBLTREE_RGT
          and not exists (select * from TBLTREE M where M.TBL_ID = : ATBL_ID
                            and M.TBLTREE_LFT > P.TBLTREE_LFT and M.TBLTREE_LFT < C.TBLTREE_LFT
                            and M.TBLTREE_RGT > C.TBLTREE_RGT)
        into : child;
    if (child is null) then
    begin
      execute procedure INIT_TREE_SLOT('TBLTREE', 'TBL_ID', : ATBL_ID, : node) returning_values : l, : r;
      child = next value for TBLTREE_ID;
      insert into TBLTREE (TBLTREE_ID, TBL_ID, TBLTREE_LFT, TBLTREE_RGT, FLD_ID)
        values (: child, : ATBL_ID, : l, : r, : fid);
    end
    node = child;
  end
  ID = node;
end^

create procedure INIT_FLTR (ATBL_ID integer, ASID varchar(50), ACAPT varchar(100),
  AALWAYS smallint = 1)
returns (ID integer)
as
begin
  ID = next value for FLTR_ID;
  insert into FLTR (FLTR_ID, TBL_ID, FLTR_SID, FLTR_CAPT, FLTR_ALWAYS, FLTR_DEV)
    values (: ID, : ATBL_ID, : ASID, : ACAPT, : AALWAYS, 0);
end^

-- A condition node; APATH is read from the object the filter's owner lists.
create procedure INIT_FLTR_NODE (AFLTR_ID integer, APARENT_ID integer, ATYPE varchar(50),
  APATH varchar(250) = null, ASID varchar(50) = null, AVALUE varchar(250) = null,
  ANOT smallint = 0)
returns (ID integer)
as
  declare oid integer;
  declare fid integer;
  declare pf integer;
  declare lst smallint;
  declare haspath smallint;
  declare l integer;
  declare r integer;
begin
  select coalesce(T.OBJ_ID, TF.OBJ_ID, DF.OBJ_ID, FL.OBJ_ID) from FLTR FL
    left join TBL T on T.TBL_ID = FL.TBL_ID
    left join DEP TD on TD.DEP_ID = T.DEP_ID
    left join FLD TF on TF.FLD_ID = TD.FLD_ID
    left join DEP D on D.DEP_ID = FL.DEP_ID
    left join FLD DF on DF.FLD_ID = D.FLD_ID
    where FL.FLTR_ID = : AFLTR_ID into : oid;
  if (oid is null) then
    exception INIT_ERROR 'Фильтр ' || AFLTR_ID || ' не найден.';
  fid = null;
  haspath = 0;
  if (APATH is not null) then
    for select FLD_ID, ISLAST from INIT_PATH(: oid, : APATH) order by POS into : fid, : lst do
      if (lst = 0) then
        haspath = 1;
  execute procedure INIT_TREE_SLOT('FLTRTREE', 'FLTR_ID', : AFLTR_ID, : APARENT_ID)
    returning_values : l, : r;
  ID = next value for FLTRTREE_ID;
  insert into FLTRTREE (FLTRTREE_ID, FLTR_ID, FLTRTREE_LFT, FLTRTREE_RGT, FLTRTRTP_ID,
                        FLTRTREE_NOT, FLTRTREE_VALUE, FLTRTREE_SID, FLD_ID, FLTRTREE_HASPATH)
    values (: ID, : AFLTR_ID, : l, : r, INIT_CODE('FLTRTRTP', : ATYPE), : ANOT, : AVALUE, : ASID, : fid,
            : haspath);
  if (haspath = 1) then
    for select FLD_ID from INIT_PATH(: oid, : APATH) where ISLAST = 0 order by POS into : pf do
      insert into FLTRTRPT (FLTRTRPT_ID, FLTRTREE_ID, FLD_ID)
        values (next value for FLTRTRPT_ID, : ID, : pf);
end^

-- A formula node of ATABLE.AFIELD: a function (AFUNC), a field read along APATH, or a
-- constant (AVALUE).
create procedure INIT_FRML (ATABLE varchar(31), AFIELD varchar(31), APARENT_ID integer,
  AFUNC varchar(50) = null, APATH varchar(250) = null, AVALUE varchar(250) = null)
returns (ID integer)
as
  declare oid integer;
  declare ownfld integer;
  declare fid integer;
  declare pf integer;
  declare lst smallint;
  declare haspath smallint;
  declare l integer;
  declare r integer;
begin
  oid = INIT_OBJ_ID(ATABLE);
  ownfld = INIT_FLD_ID(ATABLE, AFIELD);
  fid = null;
  haspath = 0;
  if (APATH is not null) then
    for select FLD_ID, ISLAST from INIT_PATH(: oid, : APATH) order by POS into : fid, : lst do
      if (lst = 0) then
        haspath = 1;
  execute procedure INIT_TREE_SLOT('FRMLTREE', 'FLD_ID', : ownfld, : APARENT_ID)
    returning_values : l, : r;
  ID = next value for FRMLTREE_ID;
  insert into FRMLTREE (FRMLTREE_ID, FLD_ID, FRMLTREE_LFT, FRMLTREE_RGT, FRMLFUNC_ID, FLD_ID_VALUE,
                        FRMLTREE_VALUE, FRMLTREE_HASPATH)
    values (: ID, : ownfld, : l, : r, INIT_CODE('FRMLFUNC', : AFUNC), : fid, : AVALUE, : haspath);
  if (haspath = 1) then
    for select FLD_ID from INIT_PATH(: oid, : APATH) where ISLAST = 0 order by POS into : pf do
      insert into FRMLTRPT (FRMLTRPT_ID, FRMLTREE_ID, FLD_ID)
        values (next value for FRMLTRPT_ID, : ID, : pf);
  update FLD set FLD_HASFRML = 1 where FLD_ID = : ownfld;
end^

create procedure INIT_DETBOOK (ATABLE varchar(31), ASID varchar(50), ACAPT varchar(100),
  ADEFAULT smallint = 1)
returns (ID integer)
as
begin
  ID = next value for DETBOOK_ID;
  insert into DETBOOK (DETBOOK_ID, OBJ_ID, DETBOOK_SID, DETBOOK_CAPT, DETBOOK_DEFAULT, DETBOOK_DEV)
    values (: ID, INIT_OBJ_ID(: ATABLE), : ASID, : ACAPT, : ADEFAULT, 0);
end^

create procedure INIT_DETDEP (ADETBOOK_ID integer, ATABLE varchar(31), AFIELD varchar(31))
as
  declare dep integer;
begin
  dep = INIT_DEP_ID(ATABLE, AFIELD);
  if (not exists (select * from DETBOOK B join DEP D on D.OBJ_ID = B.OBJ_ID
                  where B.DETBOOK_ID = : ADETBOOK_ID and D.DEP_ID = : dep)) then
    exception INIT_ERROR 'Связь ' || ATABLE || '.' || AFIELD || ' не ведет к объекту набора деталей ' ||
      ADETBOOK_ID || '.';
  insert into DETDEP (DETDEP_ID, DETBOOK_ID, DEP_ID) values (next value for DETDEP_ID, : ADETBOOK_ID, : dep);
end^

-- What every object needs and nobody authored: a value template (its first string column, else
-- its key), a default card with a control per field, and a default layout with a column per
-- field (a reference shows the first template field of the object it refers to).
create procedure INIT_DEFAULTS
as
  declare oid integer;
  declare tbl varchar(31);
  declare capt varchar(100);
  declare capt2 varchar(100);
  declare f varchar(31);
  declare typ varchar(50);
  declare fid integer;
  declare pf varchar(31);
  declare id integer;
  declare node integer;
begin
  for select OBJ_ID, OBJ_TABLE from OBJ order by OBJ_ID into : oid, : tbl do
    if (not exists (select * from OBJVALUE where OBJ_ID = : oid)) then
    begin
      f = null;
      select first 1 F.FLD_FIELD from FLD F join FLDTYPE T on T.FLDTYPE_ID = F.FLDTYPE_ID
        where F.OBJ_ID = : oid and F.FLD_VIRT = 0 and T.FLDTYPE_SID = 'String'
        order by F.FLD_ID into : f;
      if (f is null) then
        select first 1 F.FLD_FIELD from FLD F join FLDTYPE T on T.FLDTYPE_ID = F.FLDTYPE_ID
          where F.OBJ_ID = : oid and T.FLDTYPE_SID = 'PK' into : f;
      execute procedure INIT_TEMPL(: tbl, '%s', : f);
    end
  for select OBJ_ID, OBJ_TABLE, OBJ_CAPT, OBJ_CAPT2 from OBJ order by OBJ_ID
      into : oid, : tbl, : capt, : capt2 do
  begin
    if (not exists (select * from CARD where OBJ_ID = : oid and CARD_DEFAULT = 1)) then
    begin
      execute procedure INIT_CARD(: tbl, null, : capt, 1) returning_values : id;
      for select FLD_FIELD from FLD where OBJ_ID = : oid and FLD_NOCRD = 0 order by FLD_ID into : f do
        execute procedure INIT_CTRL(: id, null, : f) returning_values : node;
    end
    if (not exists (select * from TBL where OBJ_ID = : oid and TBL_DEFAULT = 1)) then
    begin
      execute procedure INIT_TBL(: tbl, null, null, : capt2, 1) returning_values : id;
      for select F.FLD_ID, F.FLD_FIELD, T.FLDTYPE_SID from FLD F
          join FLDTYPE T on T.FLDTYPE_ID = F.FLDTYPE_ID
          where F.OBJ_ID = : oid and F.FLD_VIRT = 0 and F.FLD_NOTBL = 0 and T.FLDTYPE_SID <> 'PK'
          order by F.FLD_ID into : fid, : f, : typ do
      begin
        if (typ = 'FK') then
        begin
          pf = null;
          select first 1 VF.FLD_FIELD from DEP D
            join OBJVALUE V on V.OBJ_ID = D.OBJ_ID and V.OBJVALUE_HASPATH = 0
            join FLD VF on VF.FLD_ID = V.FLD_ID
            where D.FLD_ID = : fid order by V.OBJVALUE_ID into : pf;
          if (pf is null) then
            select first 1 KF.FLD_FIELD from DEP D
              join FLD KF on KF.OBJ_ID = D.OBJ_ID
              join FLDTYPE T on T.FLDTYPE_ID = KF.FLDTYPE_ID and T.FLDTYPE_SID = 'PK'
              where D.FLD_ID = : fid into : pf;
          f = f || '.' || pf;
        end
        execute procedure INIT_TBL_COL(: id, : f) returning_values : node;
      end
    end
  end
end^

-- Moves every key sequence past the keys the definition wrote itself.
create procedure INIT_SEQUENCES
as
  declare tbl varchar(31);
  declare fld varchar(31);
  declare mx bigint;
  declare cur bigint;
begin
  for select trim(C.RDB$RELATION_NAME), trim(S.RDB$FIELD_NAME)
      from RDB$RELATION_CONSTRAINTS C
      join RDB$RELATIONS R on R.RDB$RELATION_NAME = C.RDB$RELATION_NAME and R.RDB$SYSTEM_FLAG = 0
      join RDB$INDEX_SEGMENTS S on S.RDB$INDEX_NAME = C.RDB$INDEX_NAME
      join RDB$GENERATORS G on G.RDB$GENERATOR_NAME = S.RDB$FIELD_NAME
      where C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'
      into : tbl, : fld
  do
  begin
    execute statement 'select coalesce(max(' || fld || '), 0) from ' || tbl into : mx;
    execute statement 'select gen_id(' || fld || ', 0) from RDB$DATABASE' into : cur;
    if (mx > cur) then
      execute statement 'select gen_id(' || fld || ', ' || (mx - cur) || ') from RDB$DATABASE' into : cur;
  end
end^

-- Stops the definition with a readable message where a later step or the program would fail.
create procedure INIT_VERIFY
as
  declare tbl varchar(31);
  declare fld varchar(31);
  declare oid integer;
  declare sid varchar(50);
  declare n integer;
begin
  for select trim(RDB$RELATION_NAME) from RDB$RELATIONS
      where RDB$SYSTEM_FLAG = 0 and RDB$VIEW_BLR is null and RDB$RELATION_NAME <> 'HIST'
      into : tbl do
    if (not exists (select * from OBJ where OBJ_TABLE = : tbl)) then
      exception INIT_ERROR 'Таблица ' || tbl || ' не описана в каталоге.';
  for select O.OBJ_TABLE, trim(RF.RDB$FIELD_NAME) from OBJ O
      join RDB$RELATION_FIELDS RF on RF.RDB$RELATION_NAME = O.OBJ_TABLE
      where not exists (select * from FLD F where F.OBJ_ID = O.OBJ_ID
                          and F.FLD_FIELD = trim(RF.RDB$FIELD_NAME))
      into : tbl, : fld do
    exception INIT_ERROR 'Столбец ' || tbl || '.' || fld || ' не описан: задайте его заголовок (INIT_CAPT).';
  for select O.OBJ_TABLE, F.FLD_FIELD from FLD F join OBJ O on O.OBJ_ID = F.OBJ_ID
      where coalesce(F.FLD_CAPT, '') = '' into : tbl, : fld do
    exception INIT_ERROR 'У поля ' || tbl || '.' || fld || ' нет заголовка.';
  for select OBJ_ID, OBJ_TABLE from OBJ where OBJ_TREE = 1 into : oid, : tbl do
  begin
    for select S.SID from (select 'Lft' as SID from RDB$DATABASE
                           union all select 'Rgt' from RDB$DATABASE
                           union all select 'Name' from RDB$DATABASE) S
        where not exists (select * from FLD F where F.OBJ_ID = : oid and F.FLD_SID = S.SID)
        into : sid do
      exception INIT_ERROR 'У иерархии ' || tbl || ' нет поля с идентификатором ' || sid || '.';
    fld = null;
    select F.FLD_FIELD from FLD F join FLDTYPE T on T.FLDTYPE_ID = F.FLDTYPE_ID
      where F.OBJ_ID = : oid and T.FLDTYPE_SID = 'PK' into : fld;
    execute statement 'select count(*) from ' || tbl || ' where ' || fld || ' = 1' into : n;
    if (n = 0) then
      exception INIT_ERROR 'В иерархии ' || tbl || ' нет корневой группы с кодом 1.';
  end
end^

set term ; ^
