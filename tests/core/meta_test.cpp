// Row objects, the catalogue graph, formula trees and the access model against a real catalogue.
#include <gtest/gtest.h>

#include "db/tdb.h"
#include "db/utils.h"
#include "meta/formula.h"
#include "meta/obj.h"
#include "meta/uoa.h"
#include "support/expect.h"
#include "support/testdb.h"

namespace {

// Fixture for every test in this file: each test starts with the catalogue already loaded into
// DB->ObjList from the test database.
class Meta : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    DB->Load();
  }
  // Returns the first column of the current row as an int. Used here for counts and for single
  // keys.
  int Scalar(const QString& ASql) {
    auto s = DB->CreateIBSQLS();
    s->SetSql(ASql);
    s->ExecQuery();
    return VarAsInt(s->Field(0));
  }
  // Builds the query from the table name, following the <table>_ID / <table>_SID pattern.
  // Code("FLDTYPE", "Integ") runs "select FLDTYPE_ID from FLDTYPE where FLDTYPE_SID = 'Integ'".
  // The SId is spliced into the text, not bound as a parameter.
  int Code(const char* ATable, const char* ASId) {
    return Scalar(QStringLiteral("select %1_ID from %1 where %1_SID = '%2'").arg(ATable, ASId));
  }
  // Catalogue rows written by SQL after SetUp's load reach memory only through this
  // clear-and-load.
  void Reload() {
    DB->Clear();
    DB->Load();
  }
};

// Checks each loaded object against the catalogue rules. Every field points back to its object,
// and there is exactly one key field. Each stored foreign key is the child field of exactly one
// link, and that link appears on both sides and agrees with the field's FKObj and FKRule.
TEST_F(Meta, LoadedGraphKeepsItsInvariants) {
  ASSERT_GT(DB->ObjList->Count(), 20);
  // One loaded object per OBJ row.
  EXPECT_EQ(DB->ObjList->Count(), Scalar("select count(*) from OBJ"));
  for (const auto& obj : *DB->ObjList) {
    int keys = 0;
    for (TFld* f : obj->FldList) {
      EXPECT_EQ(f->Obj(), obj.get());
      if (f->FldType() == ftPK) ++keys;
      // Virtual foreign keys are skipped; only stored ones are required to have a link.
      if (f->FldType() != ftFK || f->Virt()) continue;
      int asChild = 0;
      // Scanning every object's child links, not just the parent's, catches a field registered on
      // two links.
      for (const auto& other : *DB->ObjList)
        for (TObjLink* l : other->ChildList)
          if (l->ChildFld() == f) ++asChild;
      EXPECT_EQ(asChild, 1) << obj->Table().toStdString() << "." << f->Field().toStdString();
      // The same link must also be reachable from the child's ParentList and the parent's
      // ChildList.
      TObjLink* link = obj->ParentList.GetByFld(f);
      ASSERT_NE(link, nullptr);
      EXPECT_NE(link->ParentObj()->ChildList.IndexOf(link), -1);
      EXPECT_EQ(f->FKObj(), link->ParentObj());
      EXPECT_EQ(f->FKRule(), link->FKRule());
      EXPECT_NE(f->FKRule(), fkNone);
    }
    // Exactly one ftPK field per object, and PKFld must be that field.
    EXPECT_EQ(keys, 1) << obj->Table().toStdString();
    ASSERT_NE(obj->PKFld, nullptr);
    EXPECT_EQ(obj->PKFld->FldType(), ftPK);
    ASSERT_NE(obj->UOA(), nullptr);
  }
}

TEST_F(Meta, RowsReadFromTheDatabaseCarryTheirInMemoryColumns) {
  TObj* fldObj = DB->ObjList->GetObjByTable("FLD");
  TFld* field = fldObj->GetFldByField("FLD_CAPT");
  // A row read from FLD: the table's columns in select order, then the three in-memory ones.
  const auto& pairs = field->Pairs();
  // At least three pairs, because the last three are the in-memory columns named below.
  ASSERT_GE(pairs.size(), 3u);
  EXPECT_EQ(pairs[pairs.size() - 3].Field, "FKRULE_ID_V");
  EXPECT_EQ(pairs[pairs.size() - 2].Field, "OBJ_ID_V");
  EXPECT_EQ(pairs[pairs.size() - 1].Field, "FLD_FRML_V");
  // Link rows end with their own in-memory column, FLD_NOTNULL_V.
  TObjLink* link = DB->ObjList->GetObjByTable("OBJ")->ChildList.First();
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->Pairs().back().Field, "FLD_NOTNULL_V");

  // A new row has the FLD object's fields, in catalogue order, virtual ones included.
  TFld fresh;
  // A default-built TFld has one pair per field of the loaded FLD object, in the same order.
  ASSERT_EQ(fresh.Count(), fldObj->FldList.Count());
  for (int i = 0; i < fresh.Count(); ++i)
    EXPECT_EQ(fresh.Pairs()[i].Field, fldObj->FldList[i]->Field());
  EXPECT_FALSE(fresh.NotNull());  // booleans start false
  // The key of a new row is null, so reading it as a number raises this text.
  EXPECT_EQ(ErrorOf([&] { fresh.Id(); }), "Variant is null");
  EXPECT_TRUE(fresh.FindFld("FLD_FRML_V"));
}

TEST_F(Meta, RowObjectErrors) {
  TObj* obj = DB->ObjList->GetObjByTable("OBJ");
  TFld row;
  // Lookup by column name is case-sensitive: the lower-case name is reported as not found.
  EXPECT_EQ(ErrorOf([&] { row.FldByField("fld_capt"); }),
            QString::fromUtf8("TSObj.FldByField: Поле \"fld_capt\" у объекта не найдено."));
  // AddAllFld requires an empty row; a TFld is built with its fields already present.
  EXPECT_EQ(
      ErrorOf([&] { row.AddAllFld(*obj); }),
      QString::fromUtf8("TSObj.AddAllFld: Ошибка программиста - в объекте не должно быть полей."));
  // Copying from a row with a column the target lacks stops there; earlier pairs are copied.
  TObj source;
  source.Set("OBJ_CAPT", "copied");
  TFld target;
  EXPECT_EQ(ErrorOf([&] { target.CopyDataFrom(source); }).left(20), "TSObj.FldByField: По");
  // OBJ_ID exists in both rows, so it was copied before the first missing column stopped the copy.
  EXPECT_EQ(target.FldByField("OBJ_ID").Value, source.FldByField("OBJ_ID").Value);
}

TEST_F(Meta, LookupsAndTheirMessages) {
  TObjList& list = *DB->ObjList;
  TObj* usr = list.GetObjByTable("USR");
  EXPECT_EQ(list.GetObjById(usr->Id()), usr);
  // Each unknown key or table name raises a message that quotes the key or name.
  EXPECT_EQ(ErrorOf([&] { list.GetObjById(-5); }),
            QString::fromUtf8("Объект с кодом \"-5\" не найден."));
  // Table lookup is case-sensitive too: "usr" does not find USR.
  EXPECT_EQ(ErrorOf([&] { list.GetObjByTable("usr"); }),
            QString::fromUtf8("Объект с таблицей \"usr\" не найден."));
  EXPECT_EQ(ErrorOf([&] { list.GetFldById(-7); }),
            QString::fromUtf8("Поле с кодом \"-7\" среди объектов не найдено."));
  EXPECT_EQ(ErrorOf([&] { list.GetObjLinkById(-9); }),
            QString::fromUtf8("Связь с кодом -9 среди объектов не найдена."));

  TFld* login = usr->GetFldByField("USR_LOGIN");
  EXPECT_EQ(usr->GetFldById(login->Id()), login);
  // Caught by hand so that ErrorText returns the whole chain: the TObj message, CRLF, then the
  // TFldList message it wraps.
  try {
    usr->GetFldByField("NOPE");
    FAIL();
  } catch (const ExceptionPos& e) {
    EXPECT_EQ(ErrorText(std::current_exception()),
              QString::fromUtf8(
                  "TObj.GetFldByField: В объекте \"%1\" поле с именем \"NOPE\" не найдено.\r\n"
                  "TFldList.GetFldByField: В списке полей поле с именем \"NOPE\" не найдено.")
                  .arg(usr->Capt()));
  }
  // USR has no field with SId "Lft", so the lookup by SId fails.
  EXPECT_EQ(ErrorOf([&] { usr->GetFldBySId("Lft"); }).left(17), "TObj.GetFldBySId:");

  // A link is found through its parent even when asked from the child's side.
  TFld* group = usr->GetFldByField("USRGRP_ID");
  TObjLink* link = usr->ParentList.GetByFld(group);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(list.GetObjLinkById(link->Id()), link);
  EXPECT_EQ(link->ParentObj(), list.GetObjByTable("USRGRP"));
  EXPECT_EQ(link->ParentObj()->ChildList.GetByChiObjTable("USR"), link);
  // USR's tree link is the same object as its link through USRGRP_ID.
  EXPECT_EQ(usr->GetObjTreeLink(), link);
  // OBJ has no tree link, so asking for one raises an error.
  EXPECT_EQ(ErrorOf([&] { list.GetObjByTable("OBJ")->GetObjTreeLink(); }).left(22),
            "TObj.GetObjTreeLink: У");

  // TextPath appends each field's caption followed by '>'. An empty list gives an empty string.
  TFldList path;
  EXPECT_EQ(path.TextPath(), "");
  path.Add(group);
  EXPECT_EQ(path.TextPath(), group->Capt() + ">");
  path.Add(login);
  EXPECT_EQ(path.TextPath(), group->Capt() + ">" + login->Capt() + ">");
}

// NotifyPosition is set between Clear and Load so the whole load reports through it.
TEST_F(Meta, ProgressOfTenObjects) {
  // Keep exactly ten objects whose references stay among themselves.
  ExecWrite(
      "delete from OBJ where OBJ_TABLE not in ('OBJ', 'FLD', 'DEP', 'UOA', 'FLDTYPE', 'FKRULE', "
      "'ACC', 'USR', 'USRGRP', 'OBJVALUE')");
  // Guards the premise: with exactly ten objects, every call must report a maximum of 10.
  ASSERT_EQ(Scalar("select count(*) from OBJ"), 10);
  std::vector<std::pair<int, int>> calls;
  DB->Clear();
  DB->ObjList->NotifyPosition = [&](int APos, int AMax) { calls.emplace_back(APos, AMax); };
  DB->Load();
  // Pins every call in order. Positions run 0 to 9, never reaching 10, so an added or dropped
  // notification fails the test.
  const std::vector<std::pair<int, int>> expected = {
      {0, 10}, {0, 10}, {1, 10}, {1, 10}, {1, 10}, {2, 10}, {2, 10}, {2, 10}, {3, 10}, {3, 10},
      {3, 10}, {3, 10}, {3, 10}, {4, 10}, {4, 10}, {4, 10}, {5, 10}, {5, 10}, {5, 10}, {6, 10},
      {6, 10}, {6, 10}, {6, 10}, {7, 10}, {7, 10}, {7, 10}, {8, 10}, {8, 10}, {8, 10}, {9, 10}};
  EXPECT_EQ(calls, expected);
}

// Each case breaks one catalogue row and expects the load to fail. The error must start with the
// given text, and Loaded() must stay false.
TEST_F(Meta, InconsistentCatalogueStopsTheLoadWithAClearMessage) {
  TObj* usr = DB->ObjList->GetObjByTable("USR");
  const int login = usr->GetFldByField("USR_LOGIN")->Id();
  const int group = usr->GetFldByField("USRGRP_ID")->Id();
  struct Case {
    QString breakIt;
    QString message;
  };
  // The three breakages: USR_LOGIN's DEP_ID_AGR is pointed at a DEP row of another object; the DEP
  // row of USRGRP_ID is deleted; USR_ID's type is changed to Integ.
  const Case cases[] = {
      {QStringLiteral(
           "update FLD set DEP_ID_AGR = (select min(DEP_ID) from DEP where OBJ_ID <> %1) "
           "where FLD_ID = %2")
           .arg(usr->Id())
           .arg(login),
       "TObj.LoadDepAgr: Поле"},
      {QStringLiteral("delete from DEP where FLD_ID = %1").arg(group),
       "TObj.SetFldFKData: У ссылочного"},
      {QStringLiteral("update FLD set FLDTYPE_ID = %1 where OBJ_ID = %2 and FLD_FIELD = 'USR_ID'")
           .arg(Code("FLDTYPE", "Integ"))
           .arg(usr->Id()),
       "TObjList.Load: У объекта"},
  };
  for (const Case& c : cases) {
    // Each case connects a separate TDB to a new TestDatabase file.
    TestDatabase file;
    TDB db;
    db.SetDatabaseName(file.Path());
    db.Connect();
    ExecWrite(c.breakIt);
    const QString error = ErrorOf([&] { db.Load(); });
    EXPECT_TRUE(error.startsWith(c.message)) << error.toStdString();
    EXPECT_FALSE(db.Loaded());
    // Clear and Disconnect run after every case, whether or not the load failed.
    db.Clear();
    db.Disconnect();
  }
}

// ---- formulas

class Formulas : public Meta {
 protected:
  // A formula field on USR with stored nodes (Lft, Rgt, function SId or null, value).
  int AddFormula(const std::vector<std::tuple<int, int, const char*, QString>>& ANodes) {
    // Adds a virtual formula field USR_F on USR plus one FRMLTREE row per node. A null function
    // SId or an empty value is written as SQL null; other values are quoted. The field reaches
    // memory only after a reload.
    TObj* usr = DB->ObjList->GetObjByTable("USR");
    const int fld = DB->GetGenId("FLD_ID");
    ExecWrite(QStringLiteral("insert into FLD (FLD_ID, OBJ_ID, FLD_FIELD, FLDTYPE_ID, FLD_CAPT, "
                             "FLD_VIRT, FLD_HASFRML) values (%1, %2, 'USR_F', %3, 'Ф', 1, 1)")
                  .arg(fld)
                  .arg(usr->Id())
                  .arg(Code("FLDTYPE", "Formula")));
    for (const auto& [lft, rgt, func, value] : ANodes)
      ExecWrite(QStringLiteral(
                    "insert into FRMLTREE (FRMLTREE_ID, FLD_ID, FRMLTREE_LFT, "
                    "FRMLTREE_RGT, FRMLFUNC_ID, FRMLTREE_VALUE) values (%1, %2, %3, %4, %5, %6)")
                    .arg(DB->GetGenId("FRMLTREE_ID"))
                    .arg(fld)
                    .arg(lft)
                    .arg(rgt)
                    .arg(func ? QString::number(Code("FRMLFUNC", func)) : QStringLiteral("null"))
                    .arg(value.isEmpty() ? QStringLiteral("null") : "'" + value + "'"));
    return fld;
  }
  // Writes "Lft-Rgt", then the children in parentheses separated by spaces. A root 1-6 with leaves
  // 2-3 and 4-5 gives "1-6(2-3 4-5)"; chop drops the last space.
  static QString Shape(const TFormulaTree* ANode) {
    QString s = QStringLiteral("%1-%2").arg(ANode->Lft()).arg(ANode->Rgt());
    if (!ANode->FormulaTreeList.Empty()) {
      s += "(";
      for (const TFormulaTree* c : ANode->FormulaTreeList) s += Shape(c) + " ";
      s.chop(1);
      s += ")";
    }
    return s;
  }
};

// Rows are nested by their bounds. 2-3 and 4-5 lie inside 1-6 as siblings, while 3-4 inside 2-5
// inside 1-6 forms a chain.
TEST_F(Formulas, StoredRowsArePlacedByTheirBounds) {
  const int siblings = AddFormula({{1, 6, "Add", ""}, {2, 3, nullptr, "1"}, {4, 5, nullptr, "2"}});
  Reload();
  TFld* f = DB->ObjList->GetFldById(siblings);
  ASSERT_TRUE(f->Formula().FormulaTreeRoot);
  EXPECT_EQ(Shape(f->Formula().FormulaTreeRoot.get()), "1-6(2-3 4-5)");
  EXPECT_EQ(f->Formula().Text(), "1 + 2");

  ExecWrite(QStringLiteral("delete from FLD where FLD_ID = %1").arg(siblings));
  const int chain = AddFormula({{1, 6, "Add", ""}, {2, 5, "Mul", ""}, {3, 4, nullptr, "7"}});
  Reload();
  EXPECT_EQ(Shape(DB->ObjList->GetFldById(chain)->Formula().FormulaTreeRoot.get()),
            "1-6(2-5(3-4))");
}

TEST_F(Formulas, AMisplacedRowStopsTheLoad) {
  // The only child starts at 3, leaving 2 unused inside the root's 1–6 bounds. The load stops with
  // the field's caption in the message.
  AddFormula({{1, 6, "Add", ""}, {3, 4, nullptr, "1"}});
  DB->Clear();
  EXPECT_EQ(
      ErrorOf([] { DB->Load(); }),
      QString::fromUtf8("TObj.LoadFormuls: Нарушение структуры дерева формулы для поля \"Ф\"."));
}

TEST_F(Formulas, TextAndDeepCopy) {
  // The leaf helper makes a node that reads a field; the func helper below makes a function node
  // whose operands are added afterwards.
  auto leaf = [](TFld* AFld) {
    auto n = std::make_unique<TFormulaTree>();
    n->SetFldValue(AFld);
    return n;
  };
  auto func = [](TFormulaFunc AFunc) {
    auto n = std::make_unique<TFormulaTree>();
    n->SetFunc(AFunc);
    return n;
  };
  // Four standalone rows with captions A–D and ids 1–4; formula text shows the captions.
  std::vector<std::unique_ptr<TFld>> flds;
  for (const char* capt : {"A", "B", "C", "D"}) {
    flds.push_back(std::make_unique<TFld>());
    flds.back()->Set("FLD_CAPT", capt);
    flds.back()->Set("FLD_ID", int(flds.size()));
  }
  // Add(A, Mul(B, Add(C, D)))
  TFormula formula;
  formula.FormulaTreeRoot = func(ffAdd);
  formula.FormulaTreeRoot->FormulaTreeList.Add(leaf(flds[0].get()));
  TFormulaTree* mul = formula.FormulaTreeRoot->FormulaTreeList.Add(func(ffMul));
  mul->FormulaTreeList.Add(leaf(flds[1].get()));
  TFormulaTree* sum = mul->FormulaTreeList.Add(func(ffAdd));
  sum->FormulaTreeList.Add(leaf(flds[2].get()));
  sum->FormulaTreeList.Add(leaf(flds[3].get()));
  // Mul binds tighter than Add, so parentheses appear only around the inner sum.
  EXPECT_EQ(formula.Text(), "A + B * (C + D)");
  // Text(false) gives the function's caption alone, without its operands.
  EXPECT_EQ(mul->Text(false), DB->FormulaFuncToCapt(ffMul));

  TFormula copy;
  copy.Assign(formula);
  // Assign made a deep copy: clearing the original leaves the copy's text intact, and an empty
  // formula gives "".
  formula.Clear();
  EXPECT_EQ(copy.Text(), "A + B * (C + D)");
  EXPECT_EQ(formula.Text(), "");

  // Ded(A, Add(B, C)) is written without parentheses.
  TFormula ded;
  ded.FormulaTreeRoot = func(ffDed);
  ded.FormulaTreeRoot->FormulaTreeList.Add(leaf(flds[0].get()));
  TFormulaTree* inner = ded.FormulaTreeRoot->FormulaTreeList.Add(func(ffAdd));
  inner->FormulaTreeList.Add(leaf(flds[1].get()));
  inner->FormulaTreeList.Add(leaf(flds[2].get()));
  EXPECT_EQ(ded.Text(), "A - B + C");

  // A field read through a path, and the rate function.
  TFormula rate;
  rate.FormulaTreeRoot = func(ffRate);
  TFormulaTree* x = rate.FormulaTreeRoot->FormulaTreeList.Add(leaf(flds[3].get()));
  x->Path.Add(flds[0].get());
  x->Path.Add(flds[1].get());
  rate.FormulaTreeRoot->FormulaTreeList.Add(leaf(flds[2].get()));
  // A path prints its fields' captions, each followed by '>', before the leaf. Function arguments
  // are separated by ';'. A leaf D read via A then B shows as "A>B>D".
  EXPECT_EQ(rate.Text(), DB->FormulaFuncToCapt(ffRate) + "(A>B>D;C)");

  TFormula constant;
  constant.FormulaTreeRoot = std::make_unique<TFormulaTree>();
  constant.FormulaTreeRoot->SetValue("5");
  EXPECT_EQ(constant.Text(), "5");

  TFormula today;
  today.FormulaTreeRoot = func(ffCurD);
  EXPECT_EQ(today.Text(), DB->FormulaFuncToCapt(ffCurD));
  // ffCurD prints bare with no operands; given one, Text raises an error naming the function.
  today.FormulaTreeRoot->FormulaTreeList.Add(leaf(flds[0].get()));
  EXPECT_EQ(ErrorOf([&] { today.Text(); }),
            QString::fromUtf8("TFormulaTree.Text: Неизвестная функция \"%1\".")
                .arg(DB->FormulaFuncToCapt(ffCurD)));
}

// ---- access

TEST_F(Meta, CanAccFollowsTheApplicableLevel) {
  TObj* obj = DB->ObjList->GetObjByTable("USRGRP");
  // The first field of USRGRP stands in as the owner field; its FLD_ACC flag is switched per case.
  TFld* owner = obj->FldList.First();
  const Variant rc = DB->AccToCode(aReadCard), full = DB->AccToCode(aFull),
                edit = DB->AccToCode(aEdit);
  struct Case {
    bool accField;
    TAcc noOwn, own;
    Variant owner, grp, usr;
    TAcc asked;
    bool granted;
  };
  // Traced examples. With no FLD_ACC field, NoOwn=aEdit grants ReadCard and Edit but not Full.
  // With owner 5 and no group or user rows, Own=aFull grants Full. When both group and user codes
  // are set, the user code rc limits Edit to false.
  const Case cases[] = {
      {false, aEdit, aNoAcc, Variant::Null(), Variant::Null(), Variant::Null(), aReadCard, true},
      {false, aEdit, aNoAcc, Variant::Null(), Variant::Null(), Variant::Null(), aEdit, true},
      {false, aEdit, aNoAcc, Variant::Null(), Variant::Null(), Variant::Null(), aFull, false},
      {true, aNoAcc, aFull, 5, Variant::Null(), Variant::Null(), aFull, true},
      {true, aReadCard, aFull, Variant::Null(), Variant::Null(), Variant::Null(), aEdit, false},
      {true, aReadCard, aDetail, Variant::Null(), full, full, aReadCard,
       true},                                              // empty owner: NoOwn
      {true, aNoAcc, aDetail, 5, full, rc, aEdit, false},  // the user row wins
      {true, aNoAcc, aDetail, 5, full, rc, aReadCard, true},
      {true, aNoAcc, aDetail, 5, edit, Variant::Null(), aEdit, true},
      {true, aNoAcc, aDetail, 5, edit, Variant::Null(), aFull, false},
      {true, aFull, aDetail, 5, Variant::Null(), Variant::Null(), aReadTable, false},
  };
  for (const Case& c : cases) {
    // Settings are rewritten before each check so no case sees the previous case's levels.
    owner->Set("FLD_ACC", c.accField);
    obj->UOA()->SetNoOwn(c.noOwn);
    obj->UOA()->SetOwn(c.own);
    EXPECT_EQ(obj->CanAcc(c.owner, c.grp, c.usr, c.asked), c.granted)
        << c.accField << " " << c.noOwn << " " << c.own << " asked " << c.asked;
  }
  // FLD_ACC is reset so the catalogue state does not leak into later checks.
  owner->Set("FLD_ACC", false);
}

TEST_F(Meta, AccessSettingsLoadAndCheckAdd) {
  TObj* usr = DB->ObjList->GetObjByTable("USR");
  TObj* grp = DB->ObjList->GetObjByTable("USRGRP");
  // No settings row: nothing is allowed, adding is refused.
  const int stranger = 999;
  // User 999 has no UOA row: the id stays null, both levels read aNoAcc, AddNew is false, and
  // UsrId still holds the requested user.
  usr->UOA()->Load(stranger, grp->Id());
  EXPECT_TRUE(usr->UOA()->Id().isNull());
  EXPECT_EQ(usr->UOA()->NoOwn(), aNoAcc);
  EXPECT_EQ(usr->UOA()->Own(), aNoAcc);
  EXPECT_FALSE(usr->UOA()->AddNew());
  EXPECT_EQ(usr->UOA()->UsrId(), Variant(stranger));
  // A stored row with null codes reads them as no access.
  ExecWrite(
      QStringLiteral("insert into UOA (UOA_ID, USR_ID, OBJ_ID, NOOWNACC_ID, OWNACC_ID, UOA_ADD, "
                     "UOA_TREE) values (%1, 1, %2, null, null, 1, 1)")
          .arg(DB->GetGenId("UOA_ID"))
          .arg(grp->Id()));
  // Null access codes in a stored row load as aNoAcc, while UOA_ADD=1 makes AddNew true.
  grp->UOA()->Load(1, grp->Id());
  EXPECT_FALSE(grp->UOA()->Id().isNull());
  EXPECT_EQ(grp->UOA()->NoOwn(), aNoAcc);
  EXPECT_EQ(grp->UOA()->Own(), aNoAcc);
  EXPECT_TRUE(grp->UOA()->AddNew());
  // Catalogue objects are never refused to an administrator; others follow AddNew.
  ASSERT_TRUE(grp->Meta());
  // With user 1 current and OBJ_META set, CheckAdd passes even though AddNew is false. Clearing
  // OBJ_META makes it refuse, naming the object's caption.
  DB->CurrentUserId = 1;
  grp->UOA()->SetAddNew(false);
  EXPECT_NO_THROW(grp->CheckAdd());
  grp->Set("OBJ_META", false);
  EXPECT_EQ(
      ErrorOf([&] { grp->CheckAdd(); }),
      QString::fromUtf8("У вас нет доступа добавлять записи в объект \"%1\".").arg(grp->Capt()));
}

}  // namespace
