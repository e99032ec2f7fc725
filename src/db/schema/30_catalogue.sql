-- The catalogue tables. Every table has a key <TABLE>_ID on domain PK with the constraint
-- PK_<key> and a sequence of the same name; references are on domain FK. Strings are UTF8 with
-- UNICODE_CI, as the columns the configurator creates. Columns read as booleans are NOT NULL
-- with default 0, since a null there is an error for the program.

-- Code tables: rows are matched to the program by SId.
create table FLDTYPE (
  FLDTYPE_ID PK not null,
  FLDTYPE_SID varchar(50) character set UTF8 not null collate UNICODE_CI,
  FLDTYPE_CAPT varchar(100) character set UTF8 collate UNICODE_CI
);
alter table FLDTYPE add constraint PK_FLDTYPE_ID primary key (FLDTYPE_ID);
create sequence FLDTYPE_ID;

create table FKRULE (
  FKRULE_ID PK not null,
  FKRULE_SID varchar(50) character set UTF8 not null collate UNICODE_CI,
  FKRULE_SQL varchar(50) character set UTF8 collate UNICODE_CI
);
alter table FKRULE add constraint PK_FKRULE_ID primary key (FKRULE_ID);
create sequence FKRULE_ID;

create table FRMLFUNC (
  FRMLFUNC_ID PK not null,
  FRMLFUNC_SID varchar(50) character set UTF8 not null collate UNICODE_CI,
  FRMLFUNC_CAPT varchar(100) character set UTF8 collate UNICODE_CI
);
alter table FRMLFUNC add constraint PK_FRMLFUNC_ID primary key (FRMLFUNC_ID);
create sequence FRMLFUNC_ID;

create table FLTRTRTP (
  FLTRTRTP_ID PK not null,
  FLTRTRTP_SID varchar(50) character set UTF8 not null collate UNICODE_CI
);
alter table FLTRTRTP add constraint PK_FLTRTRTP_ID primary key (FLTRTRTP_ID);
create sequence FLTRTRTP_ID;

create table CTRLTRTP (
  CTRLTRTP_ID PK not null,
  CTRLTRTP_SID varchar(50) character set UTF8 not null collate UNICODE_CI,
  CTRLTRTP_CAPT varchar(100) character set UTF8 collate UNICODE_CI
);
alter table CTRLTRTP add constraint PK_CTRLTRTP_ID primary key (CTRLTRTP_ID);
create sequence CTRLTRTP_ID;

create table ACC (
  ACC_ID PK not null,
  ACC_SID varchar(50) character set UTF8 not null collate UNICODE_CI,
  ACC_NAME varchar(100) character set UTF8 collate UNICODE_CI
);
alter table ACC add constraint PK_ACC_ID primary key (ACC_ID);
create sequence ACC_ID;

create table DATEGRP (
  DATEGRP_ID PK not null,
  DATEGRP_SID varchar(50) character set UTF8 not null collate UNICODE_CI,
  DATEGRP_NAME varchar(100) character set UTF8 collate UNICODE_CI,
  DATEGRP_SHORT varchar(20) character set UTF8 collate UNICODE_CI
);
alter table DATEGRP add constraint PK_DATEGRP_ID primary key (DATEGRP_ID);
create sequence DATEGRP_ID;

-- Objects, fields and links.
create table OBJ (
  OBJ_ID PK not null,
  OBJ_TABLE varchar(31) character set UTF8 collate UNICODE_CI,
  OBJ_CAPT varchar(100) character set UTF8 collate UNICODE_CI,
  OBJ_CAPT2 varchar(100) character set UTF8 collate UNICODE_CI,
  OBJ_META BOOL default 0 not null,
  OBJ_REF BOOL default 0 not null,
  OBJ_SYS BOOL default 0 not null,
  OBJ_TEMPL varchar(250) character set UTF8 collate UNICODE_CI,
  OBJ_HASTREE BOOL default 0 not null,
  OBJ_TREE BOOL default 0 not null,
  OBJ_HIST BOOL default 0 not null
);
alter table OBJ add constraint PK_OBJ_ID primary key (OBJ_ID);
create sequence OBJ_ID;

-- The history of records, written only by the triggers of objects that keep it. Not an object
-- of the catalogue: nobody edits it. The object's key and table stay without a foreign key, so
-- the history outlives the object.
create table HIST (
  HIST_ID PK not null,
  OBJ_ID integer not null,
  HIST_TABLE varchar(31) character set UTF8 not null,
  HIST_REC integer not null,
  HIST_KIND smallint not null,
  HIST_TIME timestamp not null,
  USR_ID integer,
  HIST_FIELD varchar(31) character set UTF8,
  HIST_OLD blob sub_type text character set UTF8,
  HIST_NEW blob sub_type text character set UTF8
);
alter table HIST add constraint PK_HIST_ID primary key (HIST_ID);
create sequence HIST_ID;
create index HIST_OBJ_REC on HIST (OBJ_ID, HIST_REC);

create table FLD (
  FLD_ID PK not null,
  OBJ_ID FK not null,
  FLD_FIELD varchar(31) character set UTF8 collate UNICODE_CI,
  FLDTYPE_ID FK,
  FLD_SIZE INTEG,
  FLD_NOTNULL BOOL default 0 not null,
  FLD_CAPT varchar(100) character set UTF8 collate UNICODE_CI,
  DEP_ID_AGR FK,
  FLD_ID_AGR FK,
  FLD_VIRT BOOL default 0 not null,
  FLD_SYS BOOL default 0 not null,
  FLD_HASFRML BOOL default 0 not null,
  FLD_DEF0 BOOL default 0 not null,
  FLD_ROADDACC BOOL default 0 not null,
  FLD_ROEDTACC BOOL default 0 not null,
  FLD_SID varchar(50) character set UTF8 collate UNICODE_CI,
  FLD_META BOOL default 0 not null,
  FLD_ACC BOOL default 0 not null,
  FLD_NOTBL BOOL default 0 not null,
  FLD_NOCRD BOOL default 0 not null
);
alter table FLD add constraint PK_FLD_ID primary key (FLD_ID);
create sequence FLD_ID;

create table DEP (
  DEP_ID PK not null,
  OBJ_ID FK not null,
  FLD_ID FK not null,
  FKRULE_ID FK not null,
  DEP_CAPT varchar(100) character set UTF8 collate UNICODE_CI,
  DEP_MAIN BOOL default 0 not null,
  DEP_DET BOOL default 0 not null,
  DEP_SYS BOOL default 0 not null,
  DEP_SID varchar(50) character set UTF8 collate UNICODE_CI,
  DEP_DELTR BOOL default 0 not null
);
alter table DEP add constraint PK_DEP_ID primary key (DEP_ID);
create sequence DEP_ID;

-- Formulas and value templates.
create table FRMLTREE (
  FRMLTREE_ID PK not null,
  FLD_ID FK not null,
  FRMLTREE_LFT INTEG not null,
  FRMLTREE_RGT INTEG not null,
  FRMLFUNC_ID FK,
  FLD_ID_VALUE FK,
  FRMLTREE_VALUE varchar(250) character set UTF8 collate UNICODE_CI,
  FRMLTREE_HASPATH BOOL default 0 not null
);
alter table FRMLTREE add constraint PK_FRMLTREE_ID primary key (FRMLTREE_ID);
create sequence FRMLTREE_ID;

create table FRMLTRPT (
  FRMLTRPT_ID PK not null,
  FRMLTREE_ID FK not null,
  FLD_ID FK not null
);
alter table FRMLTRPT add constraint PK_FRMLTRPT_ID primary key (FRMLTRPT_ID);
create sequence FRMLTRPT_ID;

create table OBJVALUE (
  OBJVALUE_ID PK not null,
  OBJ_ID FK not null,
  FLD_ID FK not null,
  OBJVALUE_HASPATH BOOL default 0 not null
);
alter table OBJVALUE add constraint PK_OBJVALUE_ID primary key (OBJVALUE_ID);
create sequence OBJVALUE_ID;

create table OBJVALPT (
  OBJVALPT_ID PK not null,
  OBJVALUE_ID FK not null,
  FLD_ID FK not null
);
alter table OBJVALPT add constraint PK_OBJVALPT_ID primary key (OBJVALPT_ID);
create sequence OBJVALPT_ID;

-- Cards, table layouts, filters and detail books.
create table CARD (
  CARD_ID PK not null,
  OBJ_ID FK,
  CARD_SID varchar(50) character set UTF8 collate UNICODE_CI,
  CARD_CAPT varchar(100) character set UTF8 collate UNICODE_CI,
  CARD_DEFAULT BOOL default 0 not null,
  CARD_DEV BOOL default 0 not null,
  CARD_WIDTH INTEG,
  CARD_HEIGHTATR INTEG,
  CARD_HEIGHTDET INTEG
);
alter table CARD add constraint PK_CARD_ID primary key (CARD_ID);
create sequence CARD_ID;

create table CTRLTREE (
  CTRLTREE_ID PK not null,
  CARD_ID FK not null,
  CTRLTREE_LFT INTEG not null,
  CTRLTREE_RGT INTEG not null,
  CTRLTRTP_ID FK,
  CTRLTREE_SID varchar(50) character set UTF8 collate UNICODE_CI,
  CTRLTREE_CAPT varchar(100) character set UTF8 collate UNICODE_CI,
  FLD_ID FK,
  CTRLTREE_CLEFT INTEG,
  CTRLTREE_CTOP INTEG,
  CTRLTREE_CWIDTH INTEG,
  CTRLTREE_CHEIGHT INTEG,
  CTRLTREE_LLEFT INTEG,
  CTRLTREE_LTOP INTEG,
  CTRLTREE_LWIDTH INTEG,
  CTRLTREE_LHEIGHT INTEG,
  CTRLTREE_ROADD BOOL default 0 not null,
  CTRLTREE_ROEDT BOOL default 0 not null
);
alter table CTRLTREE add constraint PK_CTRLTREE_ID primary key (CTRLTREE_ID);
create sequence CTRLTREE_ID;

create table USRCARD (
  USRCARD_ID PK not null,
  USR_ID FK not null,
  CARD_ID FK not null
);
alter table USRCARD add constraint PK_USRCARD_ID primary key (USRCARD_ID);
create sequence USRCARD_ID;

create table TBL (
  TBL_ID PK not null,
  OBJ_ID FK,
  DEP_ID FK,
  TBL_SID varchar(50) character set UTF8 collate UNICODE_CI,
  TBL_CAPT varchar(100) character set UTF8 collate UNICODE_CI,
  TBL_DEFAULT BOOL default 0 not null,
  TBL_DEV BOOL default 0 not null
);
alter table TBL add constraint PK_TBL_ID primary key (TBL_ID);
create sequence TBL_ID;

create table TBLTREE (
  TBLTREE_ID PK not null,
  TBL_ID FK not null,
  TBLTREE_LFT INTEG not null,
  TBLTREE_RGT INTEG not null,
  FLD_ID FK not null
);
alter table TBLTREE add constraint PK_TBLTREE_ID primary key (TBLTREE_ID);
create sequence TBLTREE_ID;

create table USRTBL (
  USRTBL_ID PK not null,
  USR_ID FK not null,
  TBL_ID FK not null
);
alter table USRTBL add constraint PK_USRTBL_ID primary key (USRTBL_ID);
create sequence USRTBL_ID;

create table FLTR (
  FLTR_ID PK not null,
  TBL_ID FK,
  DEP_ID FK,
  OBJ_ID FK,
  FLTR_SID varchar(50) character set UTF8 collate UNICODE_CI,
  FLTR_CAPT varchar(100) character set UTF8 collate UNICODE_CI,
  FLTR_ALWAYS BOOL default 0 not null,
  FLTR_DEV BOOL default 0 not null
);
alter table FLTR add constraint PK_FLTR_ID primary key (FLTR_ID);
create sequence FLTR_ID;

create table FLTRTREE (
  FLTRTREE_ID PK not null,
  FLTR_ID FK not null,
  FLTRTREE_LFT INTEG not null,
  FLTRTREE_RGT INTEG not null,
  FLTRTRTP_ID FK,
  FLTRTREE_NOT BOOL default 0 not null,
  FLTRTREE_VALUE varchar(250) character set UTF8 collate UNICODE_CI,
  FLTRTREE_SID varchar(50) character set UTF8 collate UNICODE_CI,
  FLD_ID FK,
  DEP_ID FK,
  FLTRTREE_HASPATH BOOL default 0 not null
);
alter table FLTRTREE add constraint PK_FLTRTREE_ID primary key (FLTRTREE_ID);
create sequence FLTRTREE_ID;

create table FLTRTRPT (
  FLTRTRPT_ID PK not null,
  FLTRTREE_ID FK not null,
  FLD_ID FK not null
);
alter table FLTRTRPT add constraint PK_FLTRTRPT_ID primary key (FLTRTRPT_ID);
create sequence FLTRTRPT_ID;

create table DETBOOK (
  DETBOOK_ID PK not null,
  OBJ_ID FK not null,
  DETBOOK_SID varchar(50) character set UTF8 collate UNICODE_CI,
  DETBOOK_CAPT varchar(100) character set UTF8 collate UNICODE_CI,
  DETBOOK_DEFAULT BOOL default 0 not null,
  DETBOOK_DEV BOOL default 0 not null
);
alter table DETBOOK add constraint PK_DETBOOK_ID primary key (DETBOOK_ID);
create sequence DETBOOK_ID;

create table DETDEP (
  DETDEP_ID PK not null,
  DETBOOK_ID FK not null,
  DEP_ID FK not null
);
alter table DETDEP add constraint PK_DETDEP_ID primary key (DETDEP_ID);
create sequence DETDEP_ID;

create table USRDET (
  USRDET_ID PK not null,
  USR_ID FK not null,
  DETBOOK_ID FK not null
);
alter table USRDET add constraint PK_USRDET_ID primary key (USRDET_ID);
create sequence USRDET_ID;

-- Access settings per user and object, refined per owning user and group.
create table UOA (
  UOA_ID PK not null,
  USR_ID FK not null,
  OBJ_ID FK not null,
  NOOWNACC_ID FK,
  OWNACC_ID FK,
  UOA_ADD BOOL default 0 not null,
  UOA_TREE BOOL default 0 not null
);
alter table UOA add constraint PK_UOA_ID primary key (UOA_ID);
create sequence UOA_ID;

create table UUA (
  UUA_ID PK not null,
  UOA_ID FK not null,
  USR_ID FK not null,
  ACC_ID FK not null
);
alter table UUA add constraint PK_UUA_ID primary key (UUA_ID);
create sequence UUA_ID;

create table UGA (
  UGA_ID PK not null,
  UOA_ID FK not null,
  USRGRP_ID FK not null,
  ACC_ID FK not null
);
alter table UGA add constraint PK_UGA_ID primary key (UGA_ID);
create sequence UGA_ID;

-- Summary tables. ST_NAME is the name the list of saved tables shows.
create table ST (
  ST_ID PK not null,
  ST_NAME varchar(100) character set UTF8 collate UNICODE_CI,
  OBJ_ID FK,
  ROWFLD_ID FK,
  COLFLD_ID FK,
  DATFLD_ID FK,
  ROWGRP_ID FK,
  COLGRP_ID FK
);
alter table ST add constraint PK_ST_ID primary key (ST_ID);
create sequence ST_ID;

create table STROWPT (
  STROWPT_ID PK not null,
  ST_ID FK not null,
  FLD_ID FK not null
);
alter table STROWPT add constraint PK_STROWPT_ID primary key (STROWPT_ID);
create sequence STROWPT_ID;

create table STCOLPT (
  STCOLPT_ID PK not null,
  ST_ID FK not null,
  FLD_ID FK not null
);
alter table STCOLPT add constraint PK_STCOLPT_ID primary key (STCOLPT_ID);
create sequence STCOLPT_ID;

create table STDATPT (
  STDATPT_ID PK not null,
  ST_ID FK not null,
  FLD_ID FK not null
);
alter table STDATPT add constraint PK_STDATPT_ID primary key (STDATPT_ID);
create sequence STDATPT_ID;

-- Currencies and their rates.
create table CURR (
  CURR_ID PK not null,
  CURR_BASE BOOL default 0 not null
);
alter table CURR add constraint PK_CURR_ID primary key (CURR_ID);
create sequence CURR_ID;

create table CURRATE (
  CURRATE_ID PK not null,
  CURR_ID FK not null,
  CURRATE_DATE DATEONLY not null,
  CURRATE_VALUE NUM184 not null
);
alter table CURRATE add constraint PK_CURRATE_ID primary key (CURRATE_ID);
create sequence CURRATE_ID;

-- Foreign keys. Rows that only make sense with their owner go with it (CASCADE): the fields,
-- links, templates, formulas, cards, layouts, filters and detail books of an object, the link
-- and the layout, card, filter and formula nodes of a field, the nodes and paths of every
-- tree, and the assignments and access rows of a user. A summed link or field cannot go while
-- an aggregate uses it; codes cannot go while used.
alter table FLD add constraint FK_FLD_OBJ_ID
  foreign key (OBJ_ID) references OBJ(OBJ_ID) on delete CASCADE on update CASCADE;
alter table FLD add constraint FK_FLD_FLDTYPE_ID
  foreign key (FLDTYPE_ID) references FLDTYPE(FLDTYPE_ID) on delete NO ACTION on update CASCADE;
alter table FLD add constraint FK_FLD_DEP_ID_AGR
  foreign key (DEP_ID_AGR) references DEP(DEP_ID) on delete NO ACTION on update CASCADE;
alter table FLD add constraint FK_FLD_FLD_ID_AGR
  foreign key (FLD_ID_AGR) references FLD(FLD_ID) on delete NO ACTION on update CASCADE;

alter table DEP add constraint FK_DEP_OBJ_ID
  foreign key (OBJ_ID) references OBJ(OBJ_ID) on delete CASCADE on update CASCADE;
alter table DEP add constraint FK_DEP_FLD_ID
  foreign key (FLD_ID) references FLD(FLD_ID) on delete CASCADE on update CASCADE;
alter table DEP add constraint FK_DEP_FKRULE_ID
  foreign key (FKRULE_ID) references FKRULE(FKRULE_ID) on delete NO ACTION on update CASCADE;

alter table FRMLTREE add constraint FK_FRMLTREE_FLD_ID
  foreign key (FLD_ID) references FLD(FLD_ID) on delete CASCADE on update CASCADE;
alter table FRMLTREE add constraint FK_FRMLTREE_FRMLFUNC_ID
  foreign key (FRMLFUNC_ID) references FRMLFUNC(FRMLFUNC_ID) on delete NO ACTION on update CASCADE;
alter table FRMLTREE add constraint FK_FRMLTREE_FLD_ID_VALUE
  foreign key (FLD_ID_VALUE) references FLD(FLD_ID) on delete CASCADE on update CASCADE;
alter table FRMLTRPT add constraint FK_FRMLTRPT_FRMLTREE_ID
  foreign key (FRMLTREE_ID) references FRMLTREE(FRMLTREE_ID) on delete CASCADE on update CASCADE;
alter table FRMLTRPT add constraint FK_FRMLTRPT_FLD_ID
  foreign key (FLD_ID) references FLD(FLD_ID) on delete CASCADE on update CASCADE;

alter table OBJVALUE add constraint FK_OBJVALUE_OBJ_ID
  foreign key (OBJ_ID) references OBJ(OBJ_ID) on delete CASCADE on update CASCADE;
alter table OBJVALUE add constraint FK_OBJVALUE_FLD_ID
  foreign key (FLD_ID) references FLD(FLD_ID) on delete CASCADE on update CASCADE;
alter table OBJVALPT add constraint FK_OBJVALPT_OBJVALUE_ID
  foreign key (OBJVALUE_ID) references OBJVALUE(OBJVALUE_ID) on delete CASCADE on update CASCADE;
alter table OBJVALPT add constraint FK_OBJVALPT_FLD_ID
  foreign key (FLD_ID) references FLD(FLD_ID) on delete CASCADE on update CASCADE;

alter table CARD add constraint FK_CARD_OBJ_ID
  foreign key (OBJ_ID) references OBJ(OBJ_ID) on delete CASCADE on update CASCADE;
alter table CTRLTREE add constraint FK_CTRLTREE_CARD_ID
  foreign key (CARD_ID) references CARD(CARD_ID) on delete CASCADE on update CASCADE;
alter table CTRLTREE add constraint FK_CTRLTREE_CTRLTRTP_ID
  foreign key (CTRLTRTP_ID) references CTRLTRTP(CTRLTRTP_ID) on delete NO ACTION on update CASCADE;
alter table CTRLTREE add constraint FK_CTRLTREE_FLD_ID
  foreign key (FLD_ID) references FLD(FLD_ID) on delete CASCADE on update CASCADE;
alter table USRCARD add constraint FK_USRCARD_USR_ID
  foreign key (USR_ID) references USR(USR_ID) on delete CASCADE on update CASCADE;
alter table USRCARD add constraint FK_USRCARD_CARD_ID
  foreign key (CARD_ID) references CARD(CARD_ID) on delete CASCADE on update CASCADE;

alter table TBL add constraint FK_TBL_OBJ_ID
  foreign key (OBJ_ID) references OBJ(OBJ_ID) on delete CASCADE on update CASCADE;
alter table TBL add constraint FK_TBL_DEP_ID
  foreign key (DEP_ID) references DEP(DEP_ID) on delete CASCADE on update CASCADE;
alter table TBLTREE add constraint FK_TBLTREE_TBL_ID
  foreign key (TBL_ID) references TBL(TBL_ID) on delete CASCADE on update CASCADE;
alter table TBLTREE add constraint FK_TBLTREE_FLD_ID
  foreign key (FLD_ID) references FLD(FLD_ID) on delete CASCADE on update CASCADE;
alter table USRTBL add constraint FK_USRTBL_USR_ID
  foreign key (USR_ID) references USR(USR_ID) on delete CASCADE on update CASCADE;
alter table USRTBL add constraint FK_USRTBL_TBL_ID
  foreign key (TBL_ID) references TBL(TBL_ID) on delete CASCADE on update CASCADE;

alter table FLTR add constraint FK_FLTR_TBL_ID
  foreign key (TBL_ID) references TBL(TBL_ID) on delete CASCADE on update CASCADE;
alter table FLTR add constraint FK_FLTR_DEP_ID
  foreign key (DEP_ID) references DEP(DEP_ID) on delete CASCADE on update CASCADE;
alter table FLTR add constraint FK_FLTR_OBJ_ID
  foreign key (OBJ_ID) references OBJ(OBJ_ID) on delete CASCADE on update CASCADE;
alter table FLTRTREE add constraint FK_FLTRTREE_FLTR_ID
  foreign key (FLTR_ID) references FLTR(FLTR_ID) on delete CASCADE on update CASCADE;
alter table FLTRTREE add constraint FK_FLTRTREE_FLTRTRTP_ID
  foreign key (FLTRTRTP_ID) references FLTRTRTP(FLTRTRTP_ID) on delete NO ACTION on update CASCADE;
alter table FLTRTREE add constraint FK_FLTRTREE_FLD_ID
  foreign key (FLD_ID) references FLD(FLD_ID) on delete CASCADE on update CASCADE;
alter table FLTRTREE add constraint FK_FLTRTREE_DEP_ID
  foreign key (DEP_ID) references DEP(DEP_ID) on delete CASCADE on update CASCADE;
alter table FLTRTRPT add constraint FK_FLTRTRPT_FLTRTREE_ID
  foreign key (FLTRTREE_ID) references FLTRTREE(FLTRTREE_ID) on delete CASCADE on update CASCADE;
alter table FLTRTRPT add constraint FK_FLTRTRPT_FLD_ID
  foreign key (FLD_ID) references FLD(FLD_ID) on delete CASCADE on update CASCADE;

alter table DETBOOK add constraint FK_DETBOOK_OBJ_ID
  foreign key (OBJ_ID) references OBJ(OBJ_ID) on delete CASCADE on update CASCADE;
alter table DETDEP add constraint FK_DETDEP_DETBOOK_ID
  foreign key (DETBOOK_ID) references DETBOOK(DETBOOK_ID) on delete CASCADE on update CASCADE;
alter table DETDEP add constraint FK_DETDEP_DEP_ID
  foreign key (DEP_ID) references DEP(DEP_ID) on delete CASCADE on update CASCADE;
alter table USRDET add constraint FK_USRDET_USR_ID
  foreign key (USR_ID) references USR(USR_ID) on delete CASCADE on update CASCADE;
alter table USRDET add constraint FK_USRDET_DETBOOK_ID
  foreign key (DETBOOK_ID) references DETBOOK(DETBOOK_ID) on delete CASCADE on update CASCADE;

alter table UOA add constraint FK_UOA_USR_ID
  foreign key (USR_ID) references USR(USR_ID) on delete CASCADE on update CASCADE;
alter table UOA add constraint FK_UOA_OBJ_ID
  foreign key (OBJ_ID) references OBJ(OBJ_ID) on delete CASCADE on update CASCADE;
alter table UOA add constraint FK_UOA_NOOWNACC_ID
  foreign key (NOOWNACC_ID) references ACC(ACC_ID) on delete NO ACTION on update CASCADE;
alter table UOA add constraint FK_UOA_OWNACC_ID
  foreign key (OWNACC_ID) references ACC(ACC_ID) on delete NO ACTION on update CASCADE;
alter table UUA add constraint FK_UUA_UOA_ID
  foreign key (UOA_ID) references UOA(UOA_ID) on delete CASCADE on update CASCADE;
alter table UUA add constraint FK_UUA_USR_ID
  foreign key (USR_ID) references USR(USR_ID) on delete CASCADE on update CASCADE;
alter table UUA add constraint FK_UUA_ACC_ID
  foreign key (ACC_ID) references ACC(ACC_ID) on delete NO ACTION on update CASCADE;
alter table UGA add constraint FK_UGA_UOA_ID
  foreign key (UOA_ID) references UOA(UOA_ID) on delete CASCADE on update CASCADE;
alter table UGA add constraint FK_UGA_USRGRP_ID
  foreign key (USRGRP_ID) references USRGRP(USRGRP_ID) on delete CASCADE on update CASCADE;
alter table UGA add constraint FK_UGA_ACC_ID
  foreign key (ACC_ID) references ACC(ACC_ID) on delete NO ACTION on update CASCADE;

-- A summary table outlives its object and fields: the slots just become empty.
alter table ST add constraint FK_ST_OBJ_ID
  foreign key (OBJ_ID) references OBJ(OBJ_ID) on delete SET NULL on update CASCADE;
alter table ST add constraint FK_ST_ROWFLD_ID
  foreign key (ROWFLD_ID) references FLD(FLD_ID) on delete SET NULL on update CASCADE;
alter table ST add constraint FK_ST_COLFLD_ID
  foreign key (COLFLD_ID) references FLD(FLD_ID) on delete SET NULL on update CASCADE;
alter table ST add constraint FK_ST_DATFLD_ID
  foreign key (DATFLD_ID) references FLD(FLD_ID) on delete SET NULL on update CASCADE;
alter table ST add constraint FK_ST_ROWGRP_ID
  foreign key (ROWGRP_ID) references DATEGRP(DATEGRP_ID) on delete NO ACTION on update CASCADE;
alter table ST add constraint FK_ST_COLGRP_ID
  foreign key (COLGRP_ID) references DATEGRP(DATEGRP_ID) on delete NO ACTION on update CASCADE;
alter table STROWPT add constraint FK_STROWPT_ST_ID
  foreign key (ST_ID) references ST(ST_ID) on delete CASCADE on update CASCADE;
alter table STROWPT add constraint FK_STROWPT_FLD_ID
  foreign key (FLD_ID) references FLD(FLD_ID) on delete CASCADE on update CASCADE;
alter table STCOLPT add constraint FK_STCOLPT_ST_ID
  foreign key (ST_ID) references ST(ST_ID) on delete CASCADE on update CASCADE;
alter table STCOLPT add constraint FK_STCOLPT_FLD_ID
  foreign key (FLD_ID) references FLD(FLD_ID) on delete CASCADE on update CASCADE;
alter table STDATPT add constraint FK_STDATPT_ST_ID
  foreign key (ST_ID) references ST(ST_ID) on delete CASCADE on update CASCADE;
alter table STDATPT add constraint FK_STDATPT_FLD_ID
  foreign key (FLD_ID) references FLD(FLD_ID) on delete CASCADE on update CASCADE;

alter table CURRATE add constraint FK_CURRATE_CURR_ID
  foreign key (CURR_ID) references CURR(CURR_ID) on delete NO ACTION on update CASCADE;

-- Every foreign key already has its single-column index; these serve the lookups by name and
-- the tree loads, which read one owner's rows ordered by the left bound.
create index IX_OBJ_TABLE on OBJ (OBJ_TABLE);
create index IX_FLD_OBJ_FIELD on FLD (OBJ_ID, FLD_FIELD);
create index IX_FRMLTREE_FLD_LFT on FRMLTREE (FLD_ID, FRMLTREE_LFT);
create index IX_CARD_SID on CARD (CARD_SID);
create index IX_CTRLTREE_CARD_LFT on CTRLTREE (CARD_ID, CTRLTREE_LFT);
create index IX_TBL_SID on TBL (TBL_SID);
create index IX_TBLTREE_TBL_LFT on TBLTREE (TBL_ID, TBLTREE_LFT);
create index IX_FLTRTREE_FLTR_LFT on FLTRTREE (FLTR_ID, FLTRTREE_LFT);
create index IX_DETBOOK_SID on DETBOOK (DETBOOK_SID);
create index IX_UOA_USR_OBJ on UOA (USR_ID, OBJ_ID);
create index IX_USRGRP_LFT on USRGRP (USRGRP_LFT);
create index IX_CURRATE_CURR_DATE on CURRATE (CURR_ID, CURRATE_DATE);

-- A tree node that goes because its field (or link) was deleted takes its subtree along and
-- leaves no gap in the bounds, so the card, layout, filter or formula still loads. Rewriting
-- a tree (its field still exists) and the removal of a whole tree are left alone; the context
-- flag keeps the nodes removed here from repairing the same tree again.
set term ^ ;

create trigger CTRLTREE_AD for CTRLTREE
active after delete position 0
as
  declare w integer;
begin
  if (rdb$get_context('USER_TRANSACTION', 'TREE_REPAIR') is null
      and old.FLD_ID is not null
      and not exists (select * from FLD where FLD_ID = old.FLD_ID)) then
  begin
    rdb$set_context('USER_TRANSACTION', 'TREE_REPAIR', '1');
    w = old.CTRLTREE_RGT - old.CTRLTREE_LFT + 1;
    delete from CTRLTREE where CARD_ID = old.CARD_ID
      and CTRLTREE_LFT > old.CTRLTREE_LFT and CTRLTREE_RGT < old.CTRLTREE_RGT;
    update CTRLTREE set CTRLTREE_LFT = CTRLTREE_LFT - : w
      where CARD_ID = old.CARD_ID and CTRLTREE_LFT > old.CTRLTREE_RGT;
    update CTRLTREE set CTRLTREE_RGT = CTRLTREE_RGT - : w
      where CARD_ID = old.CARD_ID and CTRLTREE_RGT > old.CTRLTREE_RGT;
    rdb$set_context('USER_TRANSACTION', 'TREE_REPAIR', null);
  end
end^

create trigger TBLTREE_AD for TBLTREE
active after delete position 0
as
  declare w integer;
begin
  if (rdb$get_context('USER_TRANSACTION', 'TREE_REPAIR') is null
      and not exists (select * from FLD where FLD_ID = old.FLD_ID)) then
  begin
    rdb$set_context('USER_TRANSACTION', 'TREE_REPAIR', '1');
    w = old.TBLTREE_RGT - old.TBLTREE_LFT + 1;
    delete from TBLTREE where TBL_ID = old.TBL_ID
      and TBLTREE_LFT > old.TBLTREE_LFT and TBLTREE_RGT < old.TBLTREE_RGT;
    update TBLTREE set TBLTREE_LFT = TBLTREE_LFT - : w
      where TBL_ID = old.TBL_ID and TBLTREE_LFT > old.TBLTREE_RGT;
    update TBLTREE set TBLTREE_RGT = TBLTREE_RGT - : w
      where TBL_ID = old.TBL_ID and TBLTREE_RGT > old.TBLTREE_RGT;
    rdb$set_context('USER_TRANSACTION', 'TREE_REPAIR', null);
  end
end^

create trigger FLTRTREE_AD for FLTRTREE
active after delete position 0
as
  declare w integer;
begin
  if (rdb$get_context('USER_TRANSACTION', 'TREE_REPAIR') is null
      and ((old.FLD_ID is not null and not exists (select * from FLD where FLD_ID = old.FLD_ID))
        or (old.DEP_ID is not null and not exists (select * from DEP where DEP_ID = old.DEP_ID)))) then
  begin
    rdb$set_context('USER_TRANSACTION', 'TREE_REPAIR', '1');
    w = old.FLTRTREE_RGT - old.FLTRTREE_LFT + 1;
    delete from FLTRTREE where FLTR_ID = old.FLTR_ID
      and FLTRTREE_LFT > old.FLTRTREE_LFT and FLTRTREE_RGT < old.FLTRTREE_RGT;
    update FLTRTREE set FLTRTREE_LFT = FLTRTREE_LFT - : w
      where FLTR_ID = old.FLTR_ID and FLTRTREE_LFT > old.FLTRTREE_RGT;
    update FLTRTREE set FLTRTREE_RGT = FLTRTREE_RGT - : w
      where FLTR_ID = old.FLTR_ID and FLTRTREE_RGT > old.FLTRTREE_RGT;
    rdb$set_context('USER_TRANSACTION', 'TREE_REPAIR', null);
  end
end^

create trigger FRMLTREE_AD for FRMLTREE
active after delete position 0
as
  declare w integer;
begin
  if (rdb$get_context('USER_TRANSACTION', 'TREE_REPAIR') is null
      and old.FLD_ID_VALUE is not null
      and not exists (select * from FLD where FLD_ID = old.FLD_ID_VALUE)
      and exists (select * from FLD where FLD_ID = old.FLD_ID)) then
  begin
    rdb$set_context('USER_TRANSACTION', 'TREE_REPAIR', '1');
    w = old.FRMLTREE_RGT - old.FRMLTREE_LFT + 1;
    delete from FRMLTREE where FLD_ID = old.FLD_ID
      and FRMLTREE_LFT > old.FRMLTREE_LFT and FRMLTREE_RGT < old.FRMLTREE_RGT;
    update FRMLTREE set FRMLTREE_LFT = FRMLTREE_LFT - : w
      where FLD_ID = old.FLD_ID and FRMLTREE_LFT > old.FRMLTREE_RGT;
    update FRMLTREE set FRMLTREE_RGT = FRMLTREE_RGT - : w
      where FLD_ID = old.FLD_ID and FRMLTREE_RGT > old.FRMLTREE_RGT;
    rdb$set_context('USER_TRANSACTION', 'TREE_REPAIR', null);
  end
end^

set term ; ^
