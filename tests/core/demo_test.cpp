// The demo application of the initial database: its totals agree with its rows and stay so
// through changes, its users log in, the catalogue graph holds what the deal cards look up,
// the managers' rights show in what they can read, and new records get their formula values.
#include <gtest/gtest.h>

#include <QDate>

#include "db/ddltext.h"
#include "db/demoupgrade.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "meta/formula.h"
#include "meta/obj.h"
#include "meta/uoa.h"
#include "records/atr.h"
#include "records/writebracket.h"
#include "sql/sqlbuilder.h"
#include "support/demodb.h"

namespace {

// Helpers over the current database connection; the session and the DB object come from
// DemoDbTest.
class Demo : public DemoDbTest {
 protected:
  // Values bind by position to :0, :1, … in list order, and only the first column of the first row
  // is read.
  Variant Scalar(const QString& ASql, std::initializer_list<Variant> AValues = {}) {
    auto s = DB->CreateIBSQLS();
    s->SetSql(ASql);
    int i = 0;
    for (const Variant& v : AValues) s->SetParam(i++, v);
    s->ExecQuery();
    // No row gives Null, so a lookup that matches nothing does not stop the test here.
    const Variant result = s->Eof() ? Variant::Null() : s->Field(0);
    s->Close();
    return result;
  }
  int Int(const QString& ASql, std::initializer_list<Variant> AValues = {}) {
    return VarAsInt(Scalar(ASql, AValues));
  }
  int UserId(const char* ALogin) {
    return Int("select USR_ID from USR where USR_LOGIN = :0", {ALogin});
  }
  TObj* Obj(const char* ATable) { return DB->ObjList->GetObjByTable(ATable); }
  // Dereferences the object found by table without checking it, so the table must exist.
  TFld* Fld(const char* ATable, const char* AField) { return Obj(ATable)->GetFldByField(AField); }
  // The rate a formula finds: the latest on or before the date, 1 for the base currency.
  double Rate(const Variant& ACurr, const QDate& ADate) {
    // Rates dated 1st and 10th with a date of 5th give the rate of the 1st; a base currency gives
    // 1 without reading CURRATE.
    return Scalar(
               "select iif(C.CURR_BASE = 1, 1, (select first 1 R.CURRATE_VALUE from CURRATE R "
               "where R.CURR_ID = C.CURR_ID and R.CURRATE_DATE <= :1 "
               "order by R.CURRATE_DATE desc)) from CURR C where C.CURR_ID = :0",
               {ACurr, ADate})
        .toDouble();
  }

  // Rows whose stored total differs from the rows it sums, per total.
  void ExpectTotalsAgree(const std::string& AAfter) {
    struct Total {
      const char* Name;
      const char* Disagreeing;
    };
    const Total totals[] = {
        {"DEAL_SUM",
         "select count(*) from DEAL D where D.DEAL_SUM <> coalesce("
         "(select sum(L.DEALPROD_PAY) from DEALPROD L where L.DEAL_ID = D.DEAL_ID), 0)"},
        {"DEAL_PAID",
         "select count(*) from DEAL D where D.DEAL_PAID <> coalesce("
         "(select sum(P.DEALPAYM_SUM) from DEALPAYM P where P.DEAL_ID = D.DEAL_ID), 0)"},
        {"DEALPROD_PAID",
         "select count(*) from DEALPROD L where L.DEALPROD_PAID <> coalesce("
         "(select sum(S.PRODPAYM_SUM) from PRODPAYM S where S.DEALPROD_ID = L.DEALPROD_ID), 0)"},
        {"DEALPROD_SHPD",
         "select count(*) from DEALPROD L where L.DEALPROD_SHPD <> coalesce("
         "(select sum(S.PRODSHIP_CNT) from PRODSHIP S where S.DEALPROD_ID = L.DEALPROD_ID), 0)"},
    };
    // Each query counts parents whose stored total differs from the sum of their child rows;
    // coalesce makes a parent without children owe 0. AAfter names the stage in a failure.
    for (const Total& t : totals) EXPECT_EQ(Int(t.Disagreeing), 0) << t.Name << " " << AAfter;
  }
};

TEST_F(Demo, TotalsAgreeWithTheirRowsAndFollowEveryChange) {
  // Enough of everything for every feature to act on.
  EXPECT_GE(Int("select count(*) from DEAL"), 50);
  EXPECT_GE(Int("select count(*) from DEALPROD"), 150);
  EXPECT_GE(Int("select count(*) from PRODPAYM"), 100);
  EXPECT_GE(Int("select count(*) from PRODSHIP"), 100);
  EXPECT_GE(Int("select count(*) from CLIENT"), 20);
  EXPECT_GE(Int("select count(*) from PROD where PRODGRP_ID > 1"), 20);
  EXPECT_GE(Int("select count(distinct CURR_ID) from CURRATE"), 3);
  EXPECT_GE(Int("select count(distinct CURRATE_DATE) from CURRATE"), 3);
  // Closed, half-done and new deals.
  EXPECT_GT(Int("select count(*) from DEAL where DEAL_PAID = DEAL_SUM and DEAL_SUM > 0"), 0);
  EXPECT_GT(Int("select count(*) from DEAL where DEAL_PAID > 0 and DEAL_PAID < DEAL_SUM"), 0);
  EXPECT_GT(Int("select count(*) from DEAL where DEAL_PAID = 0"), 0);
  EXPECT_GT(Int("select count(*) from DEALPROD where DEALPROD_SHPD > 0 "
                "and DEALPROD_SHPD < DEALPROD_SHIP"),
            0);

  ExpectTotalsAgree("as created");
  // The stored values are the ones the cards compute and split.
  const char* const consistent[] = {
      "select count(*) from DEALPROD where DEALPROD_PAY <> round(DEALPROD_SHIP * DEALPROD_PRICE, "
      "2)",
      "select count(*) from DEALPROD L join DEAL D on D.DEAL_ID = L.DEAL_ID "
      "join PROD P on P.PROD_ID = L.PROD_ID "
      "where L.DEALPROD_PRICE <> round(P.PROD_PRICE / D.DEAL_RATE, 2)",
      "select count(*) from DEALPAYM P where P.DEALPAYM_SUM <> "
      "(select sum(S.PRODPAYM_SUM) from PRODPAYM S where S.DEALPAYM_ID = P.DEALPAYM_ID)",
      "select count(*) from DEALSHIP H where not exists "
      "(select * from PRODSHIP S where S.DEALSHIP_ID = H.DEALSHIP_ID)",
      "select count(*) from DEALPROD where DEALPROD_PAID > DEALPROD_PAY "
      "or DEALPROD_SHPD > DEALPROD_SHIP",
      "select count(*) from DEALPAYM P join DEAL D on D.DEAL_ID = P.DEAL_ID "
      "join CURR C on C.CURR_ID = D.CURR_ID "
      "where P.DEALPAYM_SUMRUB <> round(P.DEALPAYM_SUM * iif(C.CURR_BASE = 1, 1, "
      "(select first 1 R.CURRATE_VALUE from CURRATE R where R.CURR_ID = C.CURR_ID "
      "and R.CURRATE_DATE <= P.DEALPAYM_DATE order by R.CURRATE_DATE desc)), 2)",
      "select count(*) from DEAL D join CLIENT C on C.CLIENT_ID = D.CLIENT_ID "
      "where D.CURR_ID <> C.CURR_ID or D.USR_ID is null",
  };
  // Each query counts rows breaking a rule: amount is quantity × price rounded to cents, price is
  // product price over deal rate, a payment equals its shares, a shipment has quantities, paid and
  // shipped stay within due, the rouble amount uses the latest rate on or before the payment date,
  // and a deal takes its client's currency and has a manager.
  for (const char* sql : consistent) EXPECT_EQ(Int(sql), 0) << sql;

  // Every kind of change the triggers handle, the cascades included.
  struct Change {
    const char* What;
    const char* Sql;
  };
  // Changes run in order, each on the result of the one before; moves change two parents, so both
  // the old and the new total are tested.
  const Change changes[] = {
      {"a share changes its amount",
       "update PRODPAYM set PRODPAYM_SUM = PRODPAYM_SUM + 10 "
       "where PRODPAYM_ID = (select min(PRODPAYM_ID) from PRODPAYM)"},
      {"a share moves to another line",
       "update PRODPAYM set DEALPROD_ID = (select max(DEALPROD_ID) from DEALPROD) "
       "where PRODPAYM_ID = (select max(PRODPAYM_ID) from PRODPAYM)"},
      {"a shipped quantity changes",
       "update PRODSHIP set PRODSHIP_CNT = PRODSHIP_CNT + 2 "
       "where PRODSHIP_ID = (select max(PRODSHIP_ID) from PRODSHIP)"},
      {"a shipped quantity moves to another line and changes",
       "update PRODSHIP set DEALPROD_ID = (select max(DEALPROD_ID) from DEALPROD), "
       "PRODSHIP_CNT = PRODSHIP_CNT + 1 where PRODSHIP_ID = (select min(PRODSHIP_ID) from "
       "PRODSHIP)"},
      {"a payment changes its amount",
       "update DEALPAYM set DEALPAYM_SUM = DEALPAYM_SUM - 5 "
       "where DEALPAYM_ID = (select min(DEALPAYM_ID) from DEALPAYM)"},
      {"a payment moves to another deal",
       "update DEALPAYM set DEAL_ID = (select max(DEAL_ID) from DEAL) "
       "where DEALPAYM_ID = (select max(DEALPAYM_ID) from DEALPAYM)"},
      {"a line changes its amount",
       "update DEALPROD set DEALPROD_PAY = DEALPROD_PAY + 1 "
       "where DEALPROD_ID = (select max(DEALPROD_ID) from DEALPROD)"},
      {"a line moves to another deal",
       "update DEALPROD set DEAL_ID = (select max(DEAL_ID) from DEAL) "
       "where DEALPROD_ID = (select min(DEALPROD_ID) from DEALPROD)"},
      {"a payment goes with its shares",
       "delete from DEALPAYM where DEALPAYM_ID = (select max(DEALPAYM_ID) from DEALPAYM)"},
      {"a shipment goes with its quantities",
       "delete from DEALSHIP where DEALSHIP_ID = (select max(DEALSHIP_ID) from DEALSHIP)"},
      {"a line goes with its shares and shipped quantities",
       "delete from DEALPROD where DEALPROD_ID = (select max(DEALPROD_ID) from PRODSHIP)"},
      {"a deal goes with everything under it",
       "delete from DEAL where DEAL_ID = (select min(DEAL_ID) from DEALSHIP)"},
  };
  for (const Change& c : changes) {
    // After each change all four totals are rechecked, so a trigger that fails on insert, update
    // or delete shows at the change that broke it.
    ExecWrite(c.Sql);
    ExpectTotalsAgree(std::string("after ") + c.What);
  }
}

TEST_F(Demo, TotalsCountAnEmptyAmountAsZeroThroughEveryMove) {
  // The reported case through the record editor: a line saved without a price, given one later.
  LoginAs("zuvard");
  // Works on the lowest deal, whose total is recorded first.
  const int deal = Int("select min(DEAL_ID) from DEAL");
  auto cents = [&](int ADeal) {
    // Cents as an integer give exact comparisons: a total of 100.50 reads 10050.
    return Int("select cast(DEAL_SUM * 100 as integer) from DEAL where DEAL_ID = :0", {ADeal});
  };
  const int before = cents(deal);
  auto line = Editor("DEALPROD");
  // Defaults from the deal's "DealProd" link fill the line's parent deal.
  line->SetDefaultValues(Obj("DEAL")->ChildList.GetBySId("DealProd"), deal);
  line->GetByField("PROD_ID")->SetValue(8);
  line->GetByField("DEALPROD_SHIP")->SetValue(2);
  line->GetByField("DEALPROD_PRICE")->SetValue(Variant::Null());
  // With no price the amount formula gives no value, and the test stops if it does.
  ASSERT_TRUE(V(*line, "DEALPROD_PAY").isNull());
  Commit(*line);
  // A line without an amount leaves the deal's total as it was.
  EXPECT_EQ(cents(deal), before);
  // Opened again, as the card does.
  auto again = Editor("DEALPROD");
  again->SetRecId(line->RecId());
  // Price 5 times the quantity 2 set above is 10, hence 1000 cents more.
  again->GetByField("DEALPROD_PRICE")->SetValue(5);
  Commit(*again);
  EXPECT_EQ(cents(deal), before + 1000);

  // Every move of a line between two new deals, each total against the sum worked out by hand.
  auto newDeal = [&](const char* ANum) {
    // The deal copies client, manager and currency from the first client by key; the first step
    // expects 0 cents, so a deal without lines totals 0.
    const int id = DB->GetGenId("DEAL_ID");
    ExecWrite(QStringLiteral("insert into DEAL (DEAL_ID, DEAL_NUM, DEAL_DATE, CLIENT_ID, USR_ID, "
                             "CURR_ID) select first 1 %1, '%2', current_date, CLIENT_ID, USR_ID, "
                             "CURR_ID from CLIENT order by CLIENT_ID")
                  .arg(id)
                  .arg(ANum));
    return id;
  };
  const int d1 = newDeal("T-NULL-1"), d2 = newDeal("T-NULL-2");
  // Both line keys are taken before the steps so each statement can name them.
  const int a = DB->GetGenId("DEALPROD_ID"), b = DB->GetGenId("DEALPROD_ID");
  // :0, :1 the deals, :2, :3 the lines A and B.
  const QString insert = QStringLiteral(
      "insert into DEALPROD (DEALPROD_ID, DEAL_ID, PROD_ID, DEALPROD_SHIP, DEALPROD_PAY) "
      "values (:%1, :%2, 8, 1, %3)");
  struct Step {
    const char* What;
    QString Sql;
    int Deal1, Deal2;  // cents
  };
  // Expected cents after each step, worked by hand: A 100.50 gives 10050; B 20 adds 2000 to 12050;
  // B empty drops it back; B back with 7.25 gives 10775; A leaving empty gives 725; A moving with
  // 3 gives 300 on the other deal.
  const Step steps[] = {
      {"A added without amount", insert.arg(2).arg(0).arg("null"), 0, 0},
      {"A given an amount", "update DEALPROD set DEALPROD_PAY = 100.50 where DEALPROD_ID = :2",
       10050, 0},
      {"B added with an amount", insert.arg(3).arg(0).arg("20"), 12050, 0},
      {"B loses its amount", "update DEALPROD set DEALPROD_PAY = null where DEALPROD_ID = :3",
       10050, 0},
      {"B moves empty to the other deal", "update DEALPROD set DEAL_ID = :1 where DEALPROD_ID = :3",
       10050, 0},
      {"B moves back and is given an amount",
       "update DEALPROD set DEAL_ID = :0, DEALPROD_PAY = 7.25 where DEALPROD_ID = :3", 10775, 0},
      {"A moves to the other deal and loses its amount",
       "update DEALPROD set DEAL_ID = :1, DEALPROD_PAY = null where DEALPROD_ID = :2", 725, 0},
      {"A moves back empty", "update DEALPROD set DEAL_ID = :0 where DEALPROD_ID = :2", 725, 0},
      {"A, empty, moves and is given an amount",
       "update DEALPROD set DEAL_ID = :1, DEALPROD_PAY = 3 where DEALPROD_ID = :2", 725, 300},
      {"A changes only its quantity",
       "update DEALPROD set DEALPROD_SHIP = 2 where DEALPROD_ID = :2", 725, 300},
      {"B goes with its amount", "delete from DEALPROD where DEALPROD_ID = :3", 0, 300},
      {"A loses its amount", "update DEALPROD set DEALPROD_PAY = null where DEALPROD_ID = :2", 0,
       0},
      {"A goes empty", "delete from DEALPROD where DEALPROD_ID = :2", 0, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.What);
    InTransaction([&] {
      // Each statement names only the places it uses.
      auto st = DB->CreateIBSQLC();
      st->SetSql(s.Sql);
      // Values in placeholder order: :0 and :1 the deals, :2 and :3 the lines.
      const int values[] = {d1, d2, a, b};
      for (int i = 0; i < 4; ++i)
        if (s.Sql.contains(QStringLiteral(":%1").arg(i))) st->SetParam(i, values[i]);
      st->ExecQuery();
    });
    // Both deals are checked after each step, so a move that forgets the old or the new deal fails
    // there.
    EXPECT_EQ(cents(d1), s.Deal1);
    EXPECT_EQ(cents(d2), s.Deal2);
  }
  // Over and above the two deals, all four totals must still agree over the whole database.
  ExpectTotalsAgree("after the moves with empty amounts");
}

TEST_F(Demo, SummingTriggersAreTheGeneratedTextAndTheUpgradeLeavesACurrentDatabaseAsItIs) {
  struct Sum {
    const char *Table, *Field, *Child, *Summed, *Key, *Ref;
  };
  // Per total: the parent table and total field, the child table and summed field, and the key on
  // each side.
  const Sum sums[] = {
      {"DEAL", "DEAL_SUM", "DEALPROD", "DEALPROD_PAY", "DEAL_ID", "DEAL_ID"},
      {"DEAL", "DEAL_PAID", "DEALPAYM", "DEALPAYM_SUM", "DEAL_ID", "DEAL_ID"},
      {"DEALPROD", "DEALPROD_PAID", "PRODPAYM", "PRODPAYM_SUM", "DEALPROD_ID", "DEALPROD_ID"},
      {"DEALPROD", "DEALPROD_SHPD", "PRODSHIP", "PRODSHIP_CNT", "DEALPROD_ID", "DEALPROD_ID"},
  };
  // The engine keeps a trigger's text from its "AS" on.
  auto expectStored = [&](const std::string& AWhen) {
    for (const Sum& s : sums) {
      // Three texts per total, in the order of the names below: after insert, after delete, after
      // update.
      const QStringList texts = AgrTriggerTexts(s.Table, s.Field, s.Child, s.Summed, s.Key, s.Ref);
      ASSERT_EQ(texts.size(), 3);
      const QString names[] = {QString(s.Field) + "_AI", QString(s.Field) + "_AD",
                               QString(s.Field) + "_AU"};
      for (int i = 0; i < 3; ++i) {
        const QString stored =
            Scalar("select RDB$TRIGGER_SOURCE from RDB$TRIGGERS where RDB$TRIGGER_NAME = :0",
                   {names[i]})
                .toString();
        // The stored source is compared from "AS" on, since mid starts one past the newline found;
        // without "\nAS\n", indexOf gives -1 and the whole text is compared.
        EXPECT_EQ(stored, texts[i].mid(texts[i].indexOf("\nAS\n") + 1))
            << names[i].toStdString() << " " << AWhen;
      }
    }
  };
  expectStored("as created");
  // The three named constraints must exist before the upgrade, so keeping the count after it means
  // none was dropped or added.
  const int constraints =
      Int("select count(*) from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME in "
          "('CHK_PRODGRP_NAME', 'CHK_CURRATE_VALUE', 'UNQ_CURRATE_DATE')");
  EXPECT_EQ(constraints, 3);

  // Run twice over a database that already has everything: nothing fails, nothing changes.
  const int notNull = Int("select count(*) from FLD where FLD_NOTNULL = 1");
  // Two rounds, each in its own transaction, so the second runs over the result of the first.
  for (int round = 0; round < 2; ++round)
    InTransaction([] {
      for (const QString& sql : DemoTrustUpgradeStatements()) {
        auto s = DB->CreateIBSQLC();
        s->SetSql(sql);
        s->ExecQuery();
      }
    });
  expectStored("after the upgrade");
  EXPECT_EQ(Int("select count(*) from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME in "
                "('CHK_PRODGRP_NAME', 'CHK_CURRATE_VALUE', 'UNQ_CURRATE_DATE')"),
            constraints);
  // Not-null markings in FLD must be the same count after the upgrade.
  EXPECT_EQ(Int("select count(*) from FLD where FLD_NOTNULL = 1"), notNull);
  ExpectTotalsAgree("after the upgrade");
}

TEST_F(Demo, EveryUserLogsInWithThePasswordGivenAtCreation) {
  QList<std::pair<QString, int>> users;
  {
    auto s = DB->CreateIBSQLS();
    // Ordered by key, which fixes the order of the logins compared below.
    s->SetSql("select USR_LOGIN, USR_ID from USR order by USR_ID");
    for (s->ExecQuery(); !s->Eof(); s->Next())
      users.append({s->Field(0).toString(), VarAsInt(s->Field(1))});
  }
  QStringList logins;
  for (const auto& [login, id] : users) {
    logins << login;
    EXPECT_TRUE(DB->Login(login, TestPassword(login))) << login.toStdString();
    // A successful login sets the current user to that login's row.
    EXPECT_EQ(DB->CurrentUserId, id);
    // The password made for the login with "x" appended must be refused.
    EXPECT_FALSE(DB->Login(login, TestPassword(login + "x"))) << login.toStdString();
  }
  // Exactly these four users, in key order.
  EXPECT_EQ(logins, (QStringList{"zuvard", "sokolova", "ivanov", "orlova"}));

  // The administrator may do everything with every object access applies to.
  EXPECT_EQ(Int("select count(*) from OBJ O where O.OBJ_META = 0 and not exists ("
                "select * from UOA U where U.OBJ_ID = O.OBJ_ID and U.USR_ID = 1 "
                "and U.NOOWNACC_ID = :0 and U.OWNACC_ID = :0 and U.UOA_ADD = 1 and U.UOA_TREE = 1)",
                {DB->AccToCode(aFull)}),
            0);
  // Every user has one settings row per object at most.
  EXPECT_EQ(Int("select count(*) from (select USR_ID, OBJ_ID from UOA "
                "group by USR_ID, OBJ_ID having count(*) > 1)"),
            0);
}

TEST_F(Demo, TheCatalogueGraphHoldsWhatTheDealCardsLookUp) {
  // Metadata is loaded again before the links, fields and formulas are read.
  DB->Load();
  TObj* deal = Obj("DEAL");
  struct Link {
    TObj* Parent;
    const char* SId;
    const char* Child;
    const char* Field;
  };
  const Link links[] = {
      {deal, "DealProd", "DEALPROD", "DEAL_ID"},
      {deal, "DealPaym", "DEALPAYM", "DEAL_ID"},
      {deal, "DealShip", "DEALSHIP", "DEAL_ID"},
      {Obj("DEALPAYM"), "Paym-ProdPaym", "PRODPAYM", "DEALPAYM_ID"},
      {Obj("DEALSHIP"), "Ship-ProdShip", "PRODSHIP", "DEALSHIP_ID"},
  };
  for (const Link& l : links) {
    SCOPED_TRACE(l.SId);
    // Each deal part is found under its parent by link id, keyed by the child field, cascading on
    // delete.
    const TObjLink* link = l.Parent->ChildList.GetBySId(l.SId);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->ChildFld(), Fld(l.Child, l.Field));
    EXPECT_TRUE(link->Det());
    EXPECT_TRUE(link->MainDep());
    EXPECT_EQ(link->FKRule(), fkCascade);
  }
  // The product lines of a deal carry what payments and shipments work on.
  const TObj* line = deal->ChildList.GetBySId("DealProd")->ChildFld()->Obj();
  // Fields the payment shares and shipped quantities read from and total into.
  for (const char* f :
       {"DEALPROD_ID", "DEALPROD_PAY", "DEALPROD_PAID", "DEALPROD_SHIP", "DEALPROD_SHPD"})
    EXPECT_NE(line->GetFldByField(f), nullptr) << f;

  // Totals: the summed link and field.
  struct Sum {
    const char* Table;
    const char* Field;
    const char* Child;
    const char* ChildLinkField;
    const char* Summed;
  };
  const Sum sums[] = {
      {"DEAL", "DEAL_SUM", "DEALPROD", "DEAL_ID", "DEALPROD_PAY"},
      {"DEAL", "DEAL_PAID", "DEALPAYM", "DEAL_ID", "DEALPAYM_SUM"},
      {"DEALPROD", "DEALPROD_PAID", "PRODPAYM", "DEALPROD_ID", "PRODPAYM_SUM"},
      {"DEALPROD", "DEALPROD_SHPD", "PRODSHIP", "DEALPROD_ID", "PRODSHIP_CNT"},
  };
  // Each total sums over its link, whose child field is the key, a field of the same type as the
  // total.
  for (const Sum& s : sums) {
    const TFld* f = Fld(s.Table, s.Field);
    ASSERT_NE(f->AgrObjLink(), nullptr) << s.Field;
    EXPECT_EQ(f->AgrObjLink()->ChildFld(), Fld(s.Child, s.ChildLinkField)) << s.Field;
    EXPECT_EQ(f->AgrFld(), Fld(s.Child, s.Summed)) << s.Field;
    EXPECT_EQ(f->AgrFld()->FldType(), f->FldType()) << s.Field;
  }

  // Formulas: the root's function, or the field it reads.
  struct Formula {
    const char* Table;
    const char* Field;
    TFormulaFunc Func;
    // Each operand is the path of link fields then the field read, e.g. "PROD_ID.PROD_PRICE"; an
    // empty string stands for an argument that reads no field.
    QStringList Operands;  // fields of the root's arguments (or of the root), paths joined by "."
  };
  const Formula formulas[] = {
      {"DEAL", "DEAL_DATE", ffCurD, {}},
      {"DEAL", "USR_ID", ffCurU, {}},
      {"CLIENT", "USR_ID", ffCurU, {}},
      {"DEAL", "CURR_ID", ffNone, {"CLIENT_ID.CURR_ID"}},
      {"DEAL", "DEAL_RATE", ffRate, {"CURR_ID", "DEAL_DATE"}},
      {"DEALPROD", "DEALPROD_PRICE", ffDiv, {"PROD_ID.PROD_PRICE", "DEAL_ID.DEAL_RATE"}},
      {"DEALPROD", "DEALPROD_PAY", ffMul, {"DEALPROD_SHIP", "DEALPROD_PRICE"}},
      {"DEALPAYM", "DEALPAYM_SUMRUB", ffMul, {"DEALPAYM_SUM", ""}},
      {"DEALPAYM", "CLIENT_ID", ffParId, {}},
      {"DEALSHIP", "CLIENT_ID", ffParId, {}},
  };
  // A node reading no field gives an empty string; otherwise path [CLIENT_ID] reading CURR_ID
  // gives "CLIENT_ID.CURR_ID".
  auto operand = [](const TFormulaTree& ANode) {
    if (!ANode.FldValue()) return QString();
    QStringList path;
    for (const TFld* f : ANode.Path) path << f->Field();
    return (path << ANode.FldValue()->Field()).join('.');
  };
  for (const Formula& f : formulas) {
    SCOPED_TRACE(std::string(f.Table) + "." + f.Field);
    const TFld* fld = Fld(f.Table, f.Field);
    ASSERT_TRUE(fld->HasFormula());
    const TFormulaTree* root = fld->Formula().FormulaTreeRoot.get();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Func(), f.Func);
    QStringList operands;
    // A root without a function reads a field itself, so it is its own operand; otherwise its
    // arguments are.
    if (f.Func == ffNone)
      operands << operand(*root);
    else
      for (const TFormulaTree* arg : root->FormulaTreeList) operands << operand(*arg);
    EXPECT_EQ(operands, f.Operands);
  }
  // A payment in roubles: its amount times the rate of the deal's currency on its date.
  const TFormulaTree* rate =
      Fld("DEALPAYM", "DEALPAYM_SUMRUB")->Formula().FormulaTreeRoot->FormulaTreeList[1];
  // The second factor of the rouble amount is a rate node: the deal's currency on the payment
  // date.
  EXPECT_EQ(rate->Func(), ffRate);
  ASSERT_EQ(rate->FormulaTreeList.Count(), 2);
  EXPECT_EQ(operand(*rate->FormulaTreeList[0]), "DEAL_ID.CURR_ID");
  EXPECT_EQ(operand(*rate->FormulaTreeList[1]), "DEALPAYM_DATE");

  // The products are grouped by their hierarchy; clients and deals belong to managers.
  const TObjLink* tree = Obj("PROD")->GetObjTreeLink();
  // Products hang on product groups through PRODGRP_ID.
  EXPECT_EQ(tree->ParentObj(), Obj("PRODGRP"));
  EXPECT_EQ(tree->ChildFld(), Fld("PROD", "PRODGRP_ID"));
  EXPECT_TRUE(Obj("PROD")->HasTree() && Obj("PROD")->Ref());
  // The group's tree fields all belong to PRODGRP itself.
  for (const char* sid : {"Lft", "Rgt", "Name"})
    EXPECT_EQ(Obj("PRODGRP")->GetFldBySId(sid)->Obj(), Obj("PRODGRP")) << sid;
  for (const char* table : {"CLIENT", "DEAL"}) {
    ASSERT_NE(Obj(table)->GetAccFld(), nullptr) << table;
    // Clients and deals are owned through a field that points at USR.
    EXPECT_EQ(Obj(table)->GetAccFld()->FKObj(), Obj("USR")) << table;
  }
  // Currencies are a reference book the users see.
  EXPECT_FALSE(Obj("CURR")->Meta());
  EXPECT_TRUE(Obj("CURR")->Ref());
  EXPECT_FALSE(Obj("CURRATE")->Meta());
}

// How many records of an object a user's grid lists, may open and may change.
struct Visible {
  // Grid rows listed, and of those, how many the user may open and change; PrintTo makes failures
  // show all three.
  int Listed = 0, Opened = 0, Changed = 0;
  bool operator==(const Visible&) const = default;
  friend void PrintTo(const Visible& AVisible, std::ostream* AOut) {
    *AOut << AVisible.Listed << " listed, " << AVisible.Opened << " opened, " << AVisible.Changed
          << " changed";
  }
};

TEST_F(Demo, AManagerSeesAndChangesOnlyTheClientsAndDealsHeManages) {
  const int ivanov = UserId("ivanov");
  // Clients and deals each user can list, open and change, as the grids judge them.
  auto visible = [&](const char* ATable) {
    // The grid's own select for the object, with its key and its parameters, so rows are filtered
    // as the grid filters them.
    TObj* obj = Obj(ATable);
    TSQL sql;
    sql.SetObj(obj);
    sql.AddFld(obj->PKFld);
    auto s = DB->CreateIBSQLS();
    s->SetSql(sql.GetSelectSQL());
    sql.SetParams(*s);
    Visible v;
    for (s->ExecQuery(); !s->Eof(); s->Next()) {
      auto can = [&](TAcc AAcc) {
        const auto field = [&](int AIndex) {
          // A negative index gives Null instead of reading a column the select does not have.
          return AIndex < 0 ? Variant::Null() : s->Field(AIndex);
        };
        // Rights are judged per row from its owner, group access and user access values.
        return obj->CanAcc(field(sql.OwnSQLFldIndex), field(sql.GrpAccSQLFldIndex),
                           field(sql.UsrAccSQLFldIndex), AAcc);
      };
      ++v.Listed;
      // Each right adds 1 when granted and 0 when not.
      v.Opened += can(aReadCard);
      v.Changed += can(aEdit);
    }
    return v;
  };
  const int clients = Int("select count(*) from CLIENT");
  // Expectations come from direct counts, not from the access code under test.
  const int ownClients = Int("select count(*) from CLIENT where USR_ID = :0", {ivanov});
  const int headsClients =
      Int("select count(*) from CLIENT C join USR U on U.USR_ID = C.USR_ID "
          "join USRGRP G on G.USRGRP_ID = U.USRGRP_ID where G.USRGRP_NAME = 'Руководители продаж'");
  const int deals = Int("select count(*) from DEAL");
  const int ownDeals = Int("select count(*) from DEAL where USR_ID = :0", {ivanov});
  // The limited manager's case means something: some of each kind.
  ASSERT_GT(ownClients, 0);
  ASSERT_GT(headsClients, 0);
  ASSERT_LT(ownClients + headsClients, clients);
  ASSERT_GT(ownDeals, 0);
  ASSERT_LT(ownDeals, deals);

  struct Case {
    const char* Login;
    Visible Clients, Deals;
  };
  // The first two see and change everything; the accountant lists and opens all but changes none.
  const Case cases[] = {
      {"zuvard", {clients, clients, clients}, {deals, deals, deals}},
      {"sokolova", {clients, clients, clients}, {deals, deals, deals}},
      // His own clients fully, the heads' clients listed only, the others not at all.
      {"ivanov",
       {ownClients + headsClients, ownClients, ownClients},
       {ownDeals, ownDeals, ownDeals}},
      {"orlova", {clients, clients, 0}, {deals, deals, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Login);
    // Logging in first makes both the select and the rights those of this user.
    LoginAs(c.Login);
    EXPECT_EQ(visible("CLIENT"), c.Clients);
    EXPECT_EQ(visible("DEAL"), c.Deals);
  }

  // The manager's settings as the access model reads them.
  LoginAs("ivanov");
  for (const char* table : {"CLIENT", "DEAL"}) {
    SCOPED_TRACE(table);
    TObj* obj = Obj(table);
    // Access settings are read for the logged-in user before being checked.
    obj->ReadAcc();
    EXPECT_EQ(obj->UOA()->NoOwn(), aNoAcc);
    EXPECT_EQ(obj->UOA()->Own(), aDetail);
    EXPECT_TRUE(obj->UOA()->AddNew());
    EXPECT_FALSE(obj->UOA()->Tree());
    EXPECT_NO_THROW(obj->CheckAdd());
    // Judged per owner: his own record by his user row, nobody else's record without a row.
    const Variant full = DB->AccToCode(aFull);
    // Argument order is owner, group, user access, right wanted: his own record with full user
    // access passes, another's record with no user access fails even for table reading.
    EXPECT_TRUE(obj->CanAcc(ivanov, Variant::Null(), full, aFull));
    EXPECT_FALSE(obj->CanAcc(UserId("sokolova"), Variant::Null(), Variant::Null(), aReadTable));
  }
  // Products that are not his may be opened but not added to.
  Obj("PROD")->ReadAcc();
  EXPECT_EQ(Obj("PROD")->UOA()->NoOwn(), aReadCard);
  EXPECT_THROW(Obj("PROD")->CheckAdd(), ExceptionPos);
  // Only the head of sales edits the product groups.
  for (const auto& [login, tree] : {std::pair("sokolova", true), std::pair("ivanov", false)}) {
    LoginAs(login);
    // Rights are read again after each login, since they belong to the user.
    Obj("PROD")->ReadAcc();
    EXPECT_EQ(Obj("PROD")->UOA()->Tree(), tree) << login;
  }
  // The accountant keeps payments but adds no deals.
  LoginAs("orlova");
  Obj("DEAL")->ReadAcc();
  // No deals may be added by the accountant, yet payments may.
  EXPECT_THROW(Obj("DEAL")->CheckAdd(), ExceptionPos);
  Obj("DEALPAYM")->ReadAcc();
  EXPECT_NO_THROW(Obj("DEALPAYM")->CheckAdd());
}

TEST_F(Demo, NewRecordsTakeTheirValuesFromTheFormulas) {
  LoginAs("sokolova");
  const QDate today = QDate::currentDate();
  // The lowest deal in USD; the test stops if there is none.
  const Variant usdDeal = Scalar(
      "select min(D.DEAL_ID) from DEAL D join CURR C on C.CURR_ID = D.CURR_ID "
      "where C.CURR_CODE = 'USD'");
  ASSERT_FALSE(usdDeal.isNull());
  const double dealRate =
      Scalar("select DEAL_RATE from DEAL where DEAL_ID = :0", {usdDeal}).toDouble();
  const Variant usd = Scalar("select CURR_ID from DEAL where DEAL_ID = :0", {usdDeal});
  const Variant client = Scalar("select CLIENT_ID from DEAL where DEAL_ID = :0", {usdDeal});
  const double total = Scalar("select DEAL_SUM from DEAL where DEAL_ID = :0", {usdDeal}).toDouble();
  auto value = [](const TAtr& AAtr, const char* AField) {
    return AAtr.GetByField(AField)->Value();
  };

  // A product line of the deal: the rouble price converted at the deal's rate, times the
  // quantity; saving it adds its amount to the deal's total.
  TAtr line;
  line.SetObj(Obj("DEALPROD"));
  // Defaults from the deal's link fill the parent deal, which the price formula reads the rate
  // from.
  line.SetDefaultValues(Obj("DEAL")->ChildList.GetBySId("DealProd"), usdDeal);
  line.GetByField("PROD_ID")->SetValue(1);
  line.GetByField("DEALPROD_SHIP")->SetValue(3);
  const double price = Scalar(
                           "select round(P.PROD_PRICE / D.DEAL_RATE, 2) from PROD P, DEAL D "
                           "where P.PROD_ID = 1 and D.DEAL_ID = :0",
                           {usdDeal})
                           .toDouble();
  // The database price must be a fixed value divided by the deal's rate, within rounding to cents.
  EXPECT_NEAR(price, 78900 / dealRate, 0.005);
  EXPECT_DOUBLE_EQ(value(line, "DEALPROD_PRICE").toDouble(), price);
  // The amount is three times the price, rounded to cents.
  EXPECT_DOUBLE_EQ(value(line, "DEALPROD_PAY").toDouble(), RoundFixed(3 * price, 2));
  {
    // The line is posted inside a write bracket and committed, after which the triggers have added
    // its amount to the deal.
    TWriteBracket bracket;
    line.Post();
    bracket.Commit();
  }
  // Old total plus the rounded amount, rounded again: 1000.00 and 30.27 give 1030.27.
  EXPECT_DOUBLE_EQ(Scalar("select DEAL_SUM from DEAL where DEAL_ID = :0", {usdDeal}).toDouble(),
                   RoundFixed(total + RoundFixed(3 * price, 2), 2));
  ExpectTotalsAgree("after a line was saved from its card");

  // A payment and a shipment added under the deal: today, from the deal's client; the payment
  // in roubles at today's rate.
  TAtr payment;
  payment.SetObj(Obj("DEALPAYM"));
  // Defaults from the deal give the payment the deal's client and today's date.
  payment.SetDefaultValues(Obj("DEAL")->ChildList.GetBySId("DealPaym"), usdDeal);
  EXPECT_EQ(value(payment, "CLIENT_ID"), client);
  EXPECT_EQ(value(payment, "DEALPAYM_DATE").toDate(), today);
  payment.GetByField("DEALPAYM_SUM")->SetValue(100.0);
  // The rouble amount is 100 times today's rate of the deal's currency, rounded to cents.
  EXPECT_DOUBLE_EQ(value(payment, "DEALPAYM_SUMRUB").toDouble(),
                   RoundFixed(100 * Rate(usd, today), 2));
  TAtr shipment;
  shipment.SetObj(Obj("DEALSHIP"));
  shipment.SetDefaultValues(Obj("DEAL")->ChildList.GetBySId("DealShip"), usdDeal);
  EXPECT_EQ(value(shipment, "CLIENT_ID"), client);
  EXPECT_EQ(value(shipment, "DEALSHIP_DATE").toDate(), today);

  // A new deal: today, led by whoever creates it, in the currency of the client chosen.
  TAtr deal;
  deal.SetObj(Obj("DEAL"));
  // Without a link, the defaults give today's date and the user who creates the deal.
  deal.SetDefaultValues();
  EXPECT_EQ(value(deal, "DEAL_DATE").toDate(), today);
  EXPECT_EQ(value(deal, "USR_ID"), Variant(UserId("sokolova")));
  const Variant eurClient = Scalar(
      "select min(L.CLIENT_ID) from CLIENT L join CURR C on C.CURR_ID = L.CURR_ID "
      "where C.CURR_CODE = 'EUR'");
  const Variant eur = Scalar("select CURR_ID from CURR where CURR_CODE = 'EUR'");
  // Choosing the client sets the currency, and currency and date set the rate.
  deal.GetByField("CLIENT_ID")->SetValue(eurClient);
  EXPECT_EQ(value(deal, "CURR_ID"), eur);
  EXPECT_DOUBLE_EQ(value(deal, "DEAL_RATE").toDouble(), Rate(eur, today));
}

}  // namespace
