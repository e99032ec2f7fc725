-- Last script of the definition: links of foreign keys added since 50_catalogue_descr.sql,
-- generated templates, default cards and layouts for every object that has none, checks,
-- sequences moved past the keys written here, and the definition tools dropped again.

execute procedure INIT_LINKS;
execute procedure INIT_DEFAULTS;
execute procedure INIT_VERIFY;
execute procedure INIT_SEQUENCES;

drop procedure INIT_VERIFY;
drop procedure INIT_SEQUENCES;
drop procedure INIT_DEFAULTS;
drop procedure INIT_DETDEP;
drop procedure INIT_DETBOOK;
drop procedure INIT_FRML;
drop procedure INIT_FLTR_NODE;
drop procedure INIT_FLTR;
drop procedure INIT_TBL_COL;
drop procedure INIT_TBL;
drop procedure INIT_CTRL;
drop procedure INIT_CARD;
drop procedure INIT_TREE_SLOT;
drop procedure INIT_TEMPL;
drop procedure INIT_PATH;
drop procedure INIT_LINK;
drop procedure INIT_LINKS;
drop procedure INIT_SET;
drop procedure INIT_CAPT;
drop procedure INIT_OBJ;
drop procedure INIT_COLUMNS;
drop function INIT_CTRL_TYPE;
drop function INIT_DEP_ID;
drop function INIT_FLD_ID;
drop function INIT_OBJ_ID;
drop function INIT_CODE;
drop exception INIT_ERROR;
