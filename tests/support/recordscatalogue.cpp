/*
 * Builds the trade catalogue into a fresh test database. The constructor first creates the tables,
 * the sequences and an aggregate trigger by DDL. Then, in one transaction, it registers objects,
 * fields, links, formulas, users, currencies, rates, rows and access rights in the metadata
 * tables, and finally restarts the sequences past the seeded keys. The file-local helpers each
 * write one kind of metadata row, mapping enum values to stored codes through DB and turning zero
 * or null arguments into SQL nulls. Acc replaces a user's rights on an object, and
 * RecordsTest::Build runs the whole construction by constructing a Catalogue.
 */
#include "support/recordscatalogue.h"

#include <QDate>
#include <initializer_list>

#include "db/utils.h"

namespace rec {

namespace {

// Writes one OBJ row, with the tree and reference flags stored as 0 or 1; below, Prod is
// registered as a reference and Grp as both a tree and a reference.
void Obj(int AId, const char* ATable, const char* ACapt, const char* ACapt2, bool ATree = false,
         bool ARef = false) {
  Write(
      "insert into OBJ (OBJ_ID, OBJ_TABLE, OBJ_CAPT, OBJ_CAPT2, OBJ_TREE, OBJ_REF) "
      "values (:0, :1, :2, :3, :4, :5)",
      {AId, ATable, ACapt, ACapt2, int(ATree), int(ARef)});
}
// Writes one FLD row from a FldDef whose members follow the column order. A zero Size and a null
// SId are stored as SQL nulls, so a field given only its id, object, name, type and caption gets
// null FLD_SIZE and FLD_SID and 0 in every flag.
void Fld(const FldDef& F) {
  Write(
      "insert into FLD (FLD_ID, OBJ_ID, FLD_FIELD, FLDTYPE_ID, FLD_CAPT, FLD_NOTNULL, "
      "FLD_DEF0, FLD_SIZE, FLD_VIRT, FLD_ACC, FLD_SID) "
      "values (:0, :1, :2, :3, :4, :5, :6, :7, :8, :9, :10)",
      {F.Id, F.Obj, F.Field, DB->FldTypeToCode(F.Type), F.Capt, int(F.NotNull), int(F.Def0),
       F.Size ? Variant(F.Size) : Variant::Null(), int(F.Virt), int(F.Acc),
       F.SId ? Variant(F.SId) : Variant::Null()});
}
// Links the child field AChildFld to the parent object AParent under a foreign-key rule code; ADet
// and AMain are stored as 0 or 1.
void Dep(int AId, int AParent, int AChildFld, TFKRule ARule, bool ADet = false,
         bool AMain = false) {
  Write(
      "insert into DEP (DEP_ID, OBJ_ID, FLD_ID, FKRULE_ID, DEP_DET, DEP_MAIN) "
      "values (:0, :1, :2, :3, :4, :5)",
      {AId, AParent, AChildFld, DB->FKRuleToCode(ARule), int(ADet), int(AMain)});
}
// Marks AFld as having a formula, then writes the nodes in the given order as FRMLTREE rows keyed
// from the FRMLTREE_ID generator. Lft and Rgt are nested-set bounds: a node's operands are the
// nodes whose bounds lie inside its own. A zero FldValue and a null Value become SQL nulls, and
// HASPATH is 1 only when the node has a path.
void Frml(int AFld, std::initializer_list<FrmlNode> ANodes) {
  Write("update FLD set FLD_HASFRML = 1 where FLD_ID = :0", {AFld});
  for (const FrmlNode& n : ANodes) {
    const int id = DB->GetGenId("FRMLTREE_ID");
    Write(
        "insert into FRMLTREE (FRMLTREE_ID, FLD_ID, FRMLTREE_LFT, FRMLTREE_RGT, FRMLFUNC_ID, "
        "FLD_ID_VALUE, FRMLTREE_VALUE, FRMLTREE_HASPATH) values (:0, :1, :2, :3, :4, :5, :6, :7)",
        {id, AFld, n.Lft, n.Rgt, DB->FormulaFuncToCode(n.Func),
         n.FldValue ? Variant(n.FldValue) : Variant::Null(),
         n.Value ? Variant(n.Value) : Variant::Null(), int(!n.Path.empty())});
    // Each field of the path becomes a FRMLTRPT row under the node just written, which is why the
    // node's id is taken before this loop.
    for (int fld : n.Path)
      Write("insert into FRMLTRPT (FRMLTRPT_ID, FRMLTREE_ID, FLD_ID) values (:0, :1, :2)",
            {DB->GetGenId("FRMLTRPT_ID"), id, fld});
  }
}
// One rate row for currency ACurr, effective from ADate.
void Rate(int AId, int ACurr, const QDate& ADate, double AValue) {
  Write(
      "insert into CURRATE (CURRATE_ID, CURR_ID, CURRATE_DATE, CURRATE_VALUE) "
      "values (:0, :1, :2, :3)",
      {AId, ACurr, ADate, AValue});
}

}  // namespace

Catalogue::Catalogue() {
  Ddl("create table RPROD (RPROD_ID PK not null primary key, "
      "RPROD_NAME varchar(20) character set UTF8 not null, RPROD_PRICE NUM182, "
      "CURR_ID FK references CURR)");
  Ddl("create table RDEAL (RDEAL_ID PK not null primary key, "
      "RDEAL_NAME varchar(10) character set UTF8 not null, "
      "RDEAL_NOTE varchar(10) character set UTF8, RDEAL_DATE DATEONLY, "
      "RDEAL_CNT INTEG default 0 not null, CURR_ID FK references CURR, "
      "RDEAL_SUM NUM182 default 0 not null, USR_ID FK references USR, "
      "RDEAL_FLAG BOOL default 0 not null, RDEAL_MGR FK references USR)");
  // RLINE references RDEAL and RPROD, so it is created after both; deleting a deal deletes its
  // lines through the cascade.
  Ddl("create table RLINE (RLINE_ID PK not null primary key, "
      "RDEAL_ID FK not null references RDEAL on delete cascade, RPROD_ID FK references RPROD, "
      "RLINE_QTY NUM183 default 0 not null, RLINE_PRICE NUM182, RLINE_SUM NUM182, "
      "RLINE_DISC NUM182, RLINE_TOTAL NUM182, CURR_ID FK references CURR)");
  Ddl("create table RCALC (RCALC_ID PK not null primary key, RCALC_A INTEG, RCALC_B INTEG, "
      "RCALC_Q NUM183, RCALC_S INTEG, RCALC_ONE INTEG)");
  Ddl("create table RCYC (RCYC_ID PK not null primary key, RCYC_A INTEG, RCYC_B INTEG, "
      "RCYC_C INTEG)");
  Ddl("create table RSELF (RSELF_ID PK not null primary key, RSELF_X INTEG)");
  Ddl("create table RGRP (RGRP_ID PK not null primary key, RGRP_LFT INTEG not null, "
      "RGRP_RGT INTEG not null, RGRP_NAME varchar(40) character set UTF8)");
  // One sequence per table, named after it with the _ID suffix.
  for (const char* table : {"RPROD", "RDEAL", "RLINE", "RCALC", "RCYC", "RSELF", "RGRP"})
    Ddl(QStringLiteral("create sequence %1_ID").arg(QLatin1String(table)));
  // The aggregate of the lines, kept by a trigger as the configurator would create it.
  Ddl("create trigger RLINE_AGR for RLINE after insert or update or delete as "
      "begin "
      "  if (deleting or updating) then update RDEAL set RDEAL_SUM = "
      "    coalesce((select sum(RLINE_SUM) from RLINE where RDEAL_ID = old.RDEAL_ID), 0) "
      "    where RDEAL_ID = old.RDEAL_ID; "
      "  if (inserting or updating) then update RDEAL set RDEAL_SUM = "
      "    coalesce((select sum(RLINE_SUM) from RLINE where RDEAL_ID = new.RDEAL_ID), 0) "
      "    where RDEAL_ID = new.RDEAL_ID; "
      "end");

  // The rows below need the tables created above, so the DDL runs first and everything inside the
  // lambda runs in one transaction.
  InTransaction([&] {
    // The object ids of the existing currency and user objects serve as parents of the currency,
    // owner and manager links.
    const int curr = VarAsInt(Scalar("select OBJ_ID from OBJ where OBJ_TABLE = 'CURR'"));
    const int usr = VarAsInt(Scalar("select OBJ_ID from OBJ where OBJ_TABLE = 'USR'"));
    Obj(Ids::Prod, "RPROD", "Товар", "Товары", false, true);
    Obj(Ids::Deal, "RDEAL", "Сделка", "Сделки");
    Obj(Ids::Line, "RLINE", "Строка сделки", "Строки сделок");
    Obj(Ids::Calc, "RCALC", "Расчет", "Расчеты");
    Obj(Ids::Cyc, "RCYC", "Круг", "Круги");
    Obj(Ids::Self, "RSELF", "Сам себе", "Сами себе");
    Obj(Ids::Grp, "RGRP", "Группа", "Группы", true, true);
    // The FldDef initializers are positional: after the caption come NotNull, Def0, Size, Virt,
    // Acc and SId. So DealOwner is the access field, DealVirt is a virtual string of size 20, and
    // the group's three fields carry the SIds Lft, Rgt and Name.
    for (const FldDef& f : std::initializer_list<FldDef>{
             {Ids::ProdId, Ids::Prod, "RPROD_ID", ftPK, "Код товара", true},
             {Ids::ProdName, Ids::Prod, "RPROD_NAME", ftString, "Наименование", true, false, 20},
             {Ids::ProdPrice, Ids::Prod, "RPROD_PRICE", ftNum182, "Цена товара"},
             {Ids::ProdCurr, Ids::Prod, "CURR_ID", ftFK, "Валюта товара"},

             {Ids::DealId, Ids::Deal, "RDEAL_ID", ftPK, "Код сделки", true},
             {Ids::DealName, Ids::Deal, "RDEAL_NAME", ftString, "Название", true, false, 10},
             {Ids::DealNote, Ids::Deal, "RDEAL_NOTE", ftString, "Примечание", false, false, 10},
             {Ids::DealDate, Ids::Deal, "RDEAL_DATE", ftDate, "Дата сделки"},
             {Ids::DealCnt, Ids::Deal, "RDEAL_CNT", ftInt, "Количество", true, true},
             {Ids::DealCurr, Ids::Deal, "CURR_ID", ftFK, "Валюта сделки"},
             {Ids::DealSum, Ids::Deal, "RDEAL_SUM", ftNum182, "Сумма сделки", true, true},
             {Ids::DealOwner, Ids::Deal, "USR_ID", ftFK, "Владелец", false, false, 0, false, true},
             {Ids::DealFlag, Ids::Deal, "RDEAL_FLAG", ftBoolean, "Отметка", true, true},
             {Ids::DealVirt, Ids::Deal, "RDEAL_VIRT_V", ftString, "Пояснение", false, false, 20,
              true},
             {Ids::DealMgr, Ids::Deal, "RDEAL_MGR", ftFK, "Менеджер"},

             {Ids::LineId, Ids::Line, "RLINE_ID", ftPK, "Код строки", true},
             {Ids::LineDeal, Ids::Line, "RDEAL_ID", ftFK, "Сделка строки", true},
             {Ids::LineProd, Ids::Line, "RPROD_ID", ftFK, "Товар строки"},
             {Ids::LineQty, Ids::Line, "RLINE_QTY", ftNum183, "Количество товара", true, true},
             {Ids::LinePrice, Ids::Line, "RLINE_PRICE", ftNum182, "Цена"},
             {Ids::LineSum, Ids::Line, "RLINE_SUM", ftNum182, "Сумма"},
             {Ids::LineDisc, Ids::Line, "RLINE_DISC", ftNum182, "Скидка"},
             {Ids::LineTotal, Ids::Line, "RLINE_TOTAL", ftNum182, "Итого"},
             {Ids::LineCurr, Ids::Line, "CURR_ID", ftFK, "Валюта строки"},

             {Ids::CalcId, Ids::Calc, "RCALC_ID", ftPK, "Код расчета", true},
             {Ids::CalcA, Ids::Calc, "RCALC_A", ftInt, "Делимое"},
             {Ids::CalcB, Ids::Calc, "RCALC_B", ftInt, "Делитель"},
             {Ids::CalcQ, Ids::Calc, "RCALC_Q", ftNum183, "Частное"},
             {Ids::CalcS, Ids::Calc, "RCALC_S", ftInt, "Сумма с делителем"},
             {Ids::CalcOne, Ids::Calc, "RCALC_ONE", ftInt, "Копия делимого"},

             {Ids::CycId, Ids::Cyc, "RCYC_ID", ftPK, "Код круга", true},
             {Ids::CycA, Ids::Cyc, "RCYC_A", ftInt, "Первое"},
             {Ids::CycB, Ids::Cyc, "RCYC_B", ftInt, "Второе"},
             {Ids::CycC, Ids::Cyc, "RCYC_C", ftInt, "Третье"},
             {Ids::SelfId, Ids::Self, "RSELF_ID", ftPK, "Код", true},
             {Ids::SelfX, Ids::Self, "RSELF_X", ftInt, "Само"},

             {Ids::GrpId, Ids::Grp, "RGRP_ID", ftPK, "Код группы", true},
             {Ids::GrpLft, Ids::Grp, "RGRP_LFT", ftInt, "Левая", true, false, 0, false, false,
              "Lft"},
             {Ids::GrpRgt, Ids::Grp, "RGRP_RGT", ftInt, "Правая", true, false, 0, false, false,
              "Rgt"},
             {Ids::GrpName, Ids::Grp, "RGRP_NAME", ftString, "Название группы", false, false, 40,
              false, false, "Name"},
         })
      Fld(f);

    // The currency, owner and manager links point at the existing CURR and USR objects. The
    // deal-to-line link uses the cascade rule, matching the table's on delete cascade, and it is
    // marked det and main together with the deal's currency link.
    Dep(Ids::ProdCurrLink, curr, Ids::ProdCurr, fkNoAction);
    Dep(Ids::DealCurrLink, curr, Ids::DealCurr, fkNoAction, true, true);
    Dep(Ids::DealOwnerLink, usr, Ids::DealOwner, fkSetNull);
    Dep(Ids::DealLineLink, Ids::Deal, Ids::LineDeal, fkCascade, true, true);
    Dep(Ids::LineProdLink, Ids::Prod, Ids::LineProd, fkNoAction);
    Dep(Ids::LineCurrLink, curr, Ids::LineCurr, fkNoAction);
    Dep(Ids::DealMgrLink, usr, Ids::DealMgr, fkSetNull);
    // Declares RDEAL_SUM the aggregate of RLINE_SUM over the deal-to-line link, the same sum the
    // RLINE_AGR trigger keeps in the table.
    Write("update FLD set DEP_ID_AGR = :0, FLD_ID_AGR = :1 where FLD_ID = :2",
          {Ids::DealLineLink, Ids::LineSum, Ids::DealSum});

    // The deal is dated today and owned by its author unless told otherwise.
    Frml(Ids::DealDate, {{1, 2, ffCurD}});
    // A one-node formula: the bounds 1 and 2 leave no room for operands.
    Frml(Ids::DealOwner, {{1, 2, ffCurU}});
    // Price = product's price × rate of the product's currency on the deal's date.
    Frml(Ids::LinePrice, {{1, 10, ffMul},
                          {2, 3, ffNone, Ids::ProdPrice, {Ids::LineProd}},
                          {4, 9, ffRate},
                          {5, 6, ffNone, Ids::ProdCurr, {Ids::LineProd}},
                          {7, 8, ffNone, Ids::DealDate, {Ids::LineDeal}}});
    // The node 1..6 encloses the operands 2..3 and 4..5. The price formula above nests the same
    // way: its rate node 4..9 holds the operands 5..6 and 7..8 inside the product 1..10, and each
    // operand reaches its field through a path of one link field.
    Frml(Ids::LineSum,
         {{1, 6, ffMul}, {2, 3, ffNone, Ids::LineQty}, {4, 5, ffNone, Ids::LinePrice}});
    // A constant operand has FldValue 0 and an empty path, both stored as nulls, with the value 2
    // stored as text. Traced on the seeded line: qty 2 and price 10 give sum 20, discount 2 × 2 =
    // 4 and total 20 − 4 = 16, the values inserted below.
    Frml(Ids::LineDisc, {{1, 6, ffMul}, {2, 3, ffNone, Ids::LineQty}, {4, 5, ffNone, 0, {}, "2"}});
    Frml(Ids::LineTotal,
         {{1, 6, ffDed}, {2, 3, ffNone, Ids::LineSum}, {4, 5, ffNone, Ids::LineDisc}});
    // A one-node formula with the ffParId function and no operands.
    Frml(Ids::LineCurr, {{1, 2, ffParId}});

    // With the seeded row, A = 7 and B = 2 are the operands, and the result goes into the NUM183
    // column Q.
    Frml(Ids::CalcQ, {{1, 6, ffDiv}, {2, 3, ffNone, Ids::CalcA}, {4, 5, ffNone, Ids::CalcB}});
    // Three operands under one add node 1..8, with the constants 2 and 3 around B, so the seeded
    // row gives 2 + 2 + 3 = 7.
    Frml(Ids::CalcS, {{1, 8, ffAdd},
                      {2, 3, ffNone, 0, {}, "2"},
                      {4, 5, ffNone, Ids::CalcB},
                      {6, 7, ffNone, 0, {}, "3"}});
    // The add node 1..4 holds a single operand, A, so the value copies A: 7 for the seeded row.
    Frml(Ids::CalcOne, {{1, 4, ffAdd}, {2, 3, ffNone, Ids::CalcA}});

    // A reads B, B reads C, C reads A; X reads itself.
    Frml(Ids::CycA, {{1, 6, ffAdd}, {2, 3, ffNone, Ids::CycB}, {4, 5, ffNone, 0, {}, "1"}});
    // Together with the formula above, these close the circle A → B → C → A, and each adds the
    // constant 1 to the field it reads.
    Frml(Ids::CycB, {{1, 6, ffAdd}, {2, 3, ffNone, Ids::CycC}, {4, 5, ffNone, 0, {}, "1"}});
    Frml(Ids::CycC, {{1, 6, ffAdd}, {2, 3, ffNone, Ids::CycA}, {4, 5, ffNone, 0, {}, "1"}});
    // X doubles its own value, so its formula reads the very field it sets.
    Frml(Ids::SelfX, {{1, 6, ffMul}, {2, 3, ffNone, Ids::SelfX}, {4, 5, ffNone, 0, {}, "2"}});

    // Users, currencies and their rates.
    Write("insert into USR (USR_ID, USR_LOGIN, USR_NAME, USRGRP_ID) values (:0, :1, :2, 1)",
          {Ids::Second, "r_second", "Второй"});
    // Usd and Eur are stored with CURR_BASE 0, so BaseCurr never returns them.
    Write("insert into CURR (CURR_ID, CURR_BASE) values (:0, 0)", {Ids::Usd});
    Write("insert into CURR (CURR_ID, CURR_BASE) values (:0, 0)", {Ids::Eur});
    // Usd has two rates on different dates and Eur has one, so a rate found by date can differ for
    // the same currency.
    Rate(71811, Ids::Usd, QDate(2026, 1, 1), 90.5);
    Rate(71812, Ids::Usd, QDate(2026, 2, 1), 95.25);
    Rate(71813, Ids::Eur, QDate(2026, 3, 1), 100.125);

    // Rows.
    const Variant base = BaseCurr();
    // The RPROD columns are positional (id, name, price, currency), and the three products use the
    // base currency, Usd and Eur in turn.
    Write("insert into RPROD values (1, 'Стол', 10, :0)", {base});
    Write("insert into RPROD values (2, 'Стул', 2.5, :0)", {Ids::Usd});
    Write("insert into RPROD values (3, 'Лампа', 3, :0)", {Ids::Eur});
    // Deal 1 is in the base currency and owned by the administrator; deal 2 is in Usd and owned by
    // the second user.
    Write(
        "insert into RDEAL (RDEAL_ID, RDEAL_NAME, RDEAL_DATE, CURR_ID, USR_ID) "
        "values (1, 'Первая', :0, :1, :2)",
        {QDate(2026, 1, 15), base, Ids::Admin});
    Write(
        "insert into RDEAL (RDEAL_ID, RDEAL_NAME, RDEAL_DATE, CURR_ID, USR_ID) "
        "values (2, 'Вторая', :0, :1, :2)",
        {QDate(2026, 2, 10), Ids::Usd, Ids::Second});
    // Deal 3 has no currency and no owner, so its CURR_ID and USR_ID are null.
    Write("insert into RDEAL (RDEAL_ID, RDEAL_NAME, RDEAL_DATE) values (3, 'Ничья', :0)",
          {QDate(2026, 2, 20)});
    // The RLINE columns are positional: id, deal, product, qty, price, sum, discount, total,
    // currency. The insert fires RLINE_AGR, so deal 1's RDEAL_SUM becomes 20.
    Write("insert into RLINE values (1, 1, 1, 2, 10, 20, 4, 16, :0)", {base});
    Write("insert into RCALC (RCALC_ID, RCALC_A, RCALC_B) values (1, 7, 2)");
    // The RGRP rows form a nested set in which the root 1..6 encloses 2..3 and 4..5.
    Write("insert into RGRP values (1, 1, 6, 'Все')");
    Write("insert into RGRP values (2, 2, 3, 'Первая')");
    Write("insert into RGRP values (3, 4, 5, 'Вторая')");
    // The administrator gets full rights on all seven objects, with adding allowed.
    for (int obj : {Ids::Prod, Ids::Deal, Ids::Line, Ids::Calc, Ids::Cyc, Ids::Self, Ids::Grp})
      Acc(Ids::Admin, obj, aFull, aFull, true);
    // The second user reads every deal, edits only owned ones and adds none.
    Acc(Ids::Second, Ids::Deal, aReadCard, aEdit, false);
  });
  // New keys start clear of the rows above.
  for (const char* table : {"RPROD", "RDEAL", "RLINE", "RCALC", "RCYC", "RSELF", "RGRP"})
    Ddl(QStringLiteral("alter sequence %1_ID restart with 99").arg(QLatin1String(table)));
}

// The currency whose CURR_BASE is 1; the currencies seeded here have 0, so only a currency already
// in the database can qualify.
Variant Catalogue::BaseCurr() {
  return Scalar("select CURR_ID from CURR where CURR_BASE = 1");
}

// In the constructor it is called only before and after the catalogue transaction.
void Catalogue::Ddl(const QString& ASql) {
  ExecWrite(ASql);
}

// Deleting first makes a repeated call replace the row for the same user and object instead of
// adding a second one.
void Catalogue::Acc(int AUsr, int AObj, TAcc ANoOwn, TAcc AOwn, bool AAdd) {
  Write("delete from UOA where USR_ID = :0 and OBJ_ID = :1", {AUsr, AObj});
  Write(
      "insert into UOA (UOA_ID, USR_ID, OBJ_ID, NOOWNACC_ID, OWNACC_ID, UOA_ADD) "
      "values (:0, :1, :2, :3, :4, :5)",
      {DB->GetGenId("UOA_ID"), AUsr, AObj, DB->AccToCode(ANoOwn), DB->AccToCode(AOwn), int(AAdd)});
}

}  // namespace rec

// The constructor does all the building, and the object is not used afterwards.
void RecordsTest::Build() {
  rec::Catalogue catalogue;
}
