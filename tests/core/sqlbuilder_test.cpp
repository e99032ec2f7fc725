// The SQL builder: the literal text it renders and the rows the engine returns for it.
#include <gtest/gtest.h>

#include "support/expect.h"

#include <QDate>
#include <QStringList>
#include <functional>
#include <vector>

#include "db/tdb.h"
#include "db/utils.h"
#include "layouts/tbl.h"
#include "meta/obj.h"
#include "sql/filter.h"
#include "sql/sqlbuilder.h"
#include "support/demodb.h"
#include "support/shopcatalogue.h"

namespace {

using shop::Ids;

// A statement text: every line followed by CR LF.
QString Text(std::initializer_list<QString> ALines) {
  QString text;
  // Each line, the last one too, gets CR LF, so a non-empty result always ends with CR LF, as the
  // rendered statements are expected to; an empty list gives an empty text.
  for (const QString& line : ALines) text += line + QStringLiteral("\r\n");
  return text;
}

// Appends the fields in the given order to whatever APath already holds, without clearing it; the
// first field is the one read from the statement's object.
void Path(TFldList& APath, std::initializer_list<int> AFlds) {
  for (int id : AFlds) APath.Add(F(id));
}

// Rows and Column run a finished TSQL through the engine. They let each test compare the rendered
// text and the rows the engine returns for that same text.
class SqlBuilder : public ShopTest {
 protected:
  // Prepares the select, binds the filters and answers the rows, each as its columns' texts
  // joined by "|", sorted (the select has no order).
  static QStringList Rows(const TSQL& ASQL) {
    auto s = DB->CreateIBSQLS();
    s->SetSql(ASQL.GetSelectSQL());
    // Binding follows SetSql: SetParams gives each filter node's value to the numbered :N
    // parameter that GetSelectSQL wrote for it.
    ASQL.SetParams(*s);
    QStringList rows;
    for (s->ExecQuery(); !s->Eof(); s->Next()) {
      QStringList cells;
      // A null cell gives an empty piece, so a row with a null join column reads like
      // "102|Тула||Petrov" with nothing between two bars.
      for (const Variant& v : s->Row()) cells << v.toString();
      rows << cells.join(QLatin1Char('|'));
    }
    // Sorting makes the comparison independent of the order the engine returns rows in, since the
    // select has no order by.
    rows.sort();
    return rows;
  }

  // One column of the select's rows, sorted.
  static QStringList Column(const TSQL& ASQL, int AColumn) {
    QStringList values;
    // AColumn is a select position as AddFld or AddSelFld answered it, so access columns in front
    // of the data columns shift it.
    for (const QString& row : Rows(ASQL)) values << row.split(QLatin1Char('|')).at(AColumn);
    values.sort();
    return values;
  }
};

// ---------------------------------------------------------------- joins, filters, parameters

TEST_F(SqlBuilder, JoinsFollowReferencePathsAndFiltersAreNumberedAcrossFilters) {
  TSQL sql;
  // With access off there are no access joins or columns, so data joins take T1 onward and the
  // first data column is 0.
  sql.NoAcc = true;
  sql.SetObj(O(Ids::Order));
  TFldList viaCust, viaPayer, cust;
  Path(viaCust, {Ids::OrderCust, Ids::CustTown});
  Path(viaPayer, {Ids::OrderPayer, Ids::CustTown});
  Path(cust, {Ids::OrderCust});

  // AddFld answers the column's position in the select list; here it is 0 because nothing precedes
  // it.
  EXPECT_EQ(sql.AddFld(F(Ids::OrderNum)), 0);
  // The two-step path makes a join for the customer and one for the town, and answers the last
  // one, T2. The false flag roots the path at the order itself.
  TJoin* town = sql.AddJoin(F(Ids::TownName), viaCust, false);
  EXPECT_EQ(sql.AddSelFld(F(Ids::TownName), town), 1);
  // The same reference field followed from another parent is another join.
  TJoin* payerTown = sql.AddJoin(F(Ids::TownName), viaPayer, false);
  // Reaching the town through the payer gives new joins T3 and T4, because joins are keyed by
  // their whole path and not by the target table.
  EXPECT_NE(payerTown, town);
  EXPECT_EQ(sql.AddSelFld(F(Ids::TownName), payerTown), 2);
  // A prefix of a known path reuses its join; a known column keeps its position.
  EXPECT_EQ(sql.AddSelFld(F(Ids::CustName), sql.AddJoin(F(Ids::CustName), cust, false)), 3);
  // Asking again for a field over a join it already reads answers the old position 1 and adds no
  // column.
  EXPECT_EQ(sql.AddSelFld(F(Ids::TownName), town), 1);

  TFilter first;
  first.RootFilterTree = TFilterTree::CreateByType(fttAnd);
  // The true argument negates the node, so this equality renders as "<>" (compare the expected
  // text below).
  TFilterTree* byTown =
      first.RootFilterTree->AddSomeFilterTree(Variant(), F(Ids::TownName), true, fttEqual, "Омск");
  // With the path set, AddFilter resolves the node onto the join the select column already uses
  // instead of making its own.
  byTown->Path.Assign(viaCust);
  TFilterTree* byNote = first.RootFilterTree->AddSomeFilterTree(Variant(), F(Ids::OrderNote), true,
                                                                fttContaining, "срочно");
  TFilter second;
  second.RootFilterTree = TFilterTree::CreateByType(fttOr);
  second.RootFilterTree->AddSomeFilterTree(Variant(), F(Ids::OrderNum), false, fttLess, 104);
  // An empty-test node takes a null value and renders "is null" with no parameter, so it gets no
  // parameter number.
  second.RootFilterTree->AddSomeFilterTree(Variant(), F(Ids::OrderPayer), false, fttEmpty,
                                           Variant::Null());
  sql.AddFilter(&first);
  sql.AddFilter(&second);
  // T0 plus the four column joins: the filter paths added nothing new.
  EXPECT_EQ(sql.JoinList().Count(), 5) << "the filter's path shares the column's joins";
  EXPECT_EQ(byTown->JoinIndex, Variant(2));
  // Numbering runs over every node, inner ones too, and across filters: first root 0, byTown 1,
  // byNote 2, second root 3, the less node 4, and the empty node none. That makes LastParamIndex
  // 4, matching :1, :2 and :4 below.
  EXPECT_EQ(first.RootFilterTree->ParamIndex, Variant(0));
  EXPECT_EQ(sql.LastParamIndex(), 4);

  // Joins render in alias order. The required customer chain is inner, the optional payer chain
  // left. Each filter becomes its own bracketed block, and the blocks are joined by "and".
  EXPECT_EQ(sql.GetSelectSQL().toStdString(),
            Text({
                     "select",
                     "  T0.XORDER_NUM /* Номер */,",
                     "  T2.XTOWN_NAME /* Название города */,",
                     "  T4.XTOWN_NAME /* Название города */,",
                     "  T1.XCUST_NAME /* Фамилия */",
                     "from",
                     "  XORDER T0",
                     "  join XCUST T1 on T1.XCUST_ID = T0.XCUST_ID",
                     "  join XTOWN T2 on T2.XTOWN_ID = T1.XTOWN_ID",
                     "  left join XCUST T3 on T3.XCUST_ID = T0.XORDER_PAYER",
                     "  left join XTOWN T4 on T4.XTOWN_ID = T3.XTOWN_ID",
                     "where",
                     "  (",
                     "    T2.XTOWN_NAME <> :1",
                     "  and",
                     "    T0.XORDER_NOTE not containing :2",
                     "  )",
                     "and",
                     "  (",
                     "    T0.XORDER_NUM < :4",
                     "  or",
                     "    T0.XORDER_PAYER is null",
                     "  )",
                 })
                .toStdString());

  // One row passes: order 102, its customer's town, a null payer town because the payer is empty
  // and its join is left, and the customer's name.
  EXPECT_EQ(Rows(sql), QStringList{"102|Тула||Петров"});
  // New values are bound to the same text.
  byTown->SetValue("Москва");
  byNote->SetValue("zzz");
  // With the new values the test expects orders 102 and 103, still under the second block's
  // "number below 104 or no payer".
  EXPECT_EQ(Column(sql, 0), (QStringList{"102", "103"}));
}

TEST_F(SqlBuilder, RequiredReferencesAreInnerJoinsOnlyWhileTheChainIsInner) {
  TSQL sql;
  sql.NoAcc = true;
  sql.SetObj(O(Ids::Order));
  struct Case {
    std::initializer_list<int> path;
    bool left;
  } cases[] = {
      {{Ids::OrderCust}, false},                  // required, from the main table
      {{Ids::OrderCust, Ids::CustTown}, false},   // required, below an inner join
      {{Ids::OrderPayer}, true},                  // optional
      {{Ids::OrderPayer, Ids::CustTown}, true},   // required, below a left join
      {{Ids::OrderPayer, Ids::CustOwner}, true},  // optional, below a left join
  };
  // Each case adds its path to the same statement, so later paths reuse earlier joins. Left must
  // become true once any join up the chain is left, even below a required reference.
  for (const Case& c : cases) {
    TFldList path;
    Path(path, c.path);
    // The path's last field doubles as the field read, which is enough to create the join chain.
    EXPECT_EQ(sql.AddJoin(path.Last(), path, false)->Left, c.left) << path.TextPath().toStdString();
  }
}

TEST_F(SqlBuilder, AnOrderedSelectEndsWithItsColumnsThenTheKey) {
  TSQL sql;
  sql.NoAcc = true;
  sql.SetObj(O(Ids::Order));
  // The key is column 0 and the sum column 1, since access is off. The name column over T1 comes
  // after them.
  const int key = sql.AddFld(F(Ids::OrderId));
  const int sum = sql.AddFld(F(Ids::OrderSum));
  TFldList path;
  Path(path, {Ids::OrderCust});
  const int name = sql.AddSelFld(F(Ids::CustName), sql.AddJoin(F(Ids::CustName), path, false));
  const QString table = O(Ids::Order)->Table(), pk = F(Ids::OrderId)->Field();
  const QString sumField = F(Ids::OrderSum)->Field(), nameField = F(Ids::CustName)->Field();
  struct Case {
    std::vector<TSQL::TSQLOrder> orders;
    QStringList tail;
  } cases[] = {
      {{}, {"order by", "  T0." + pk}},
      {{{sum, true}}, {"order by", "  T0." + sumField + " desc,", "  T0." + pk}},
      {{{name, false}, {sum, false}},
       {"order by", "  T1." + nameField + ",", "  T0." + sumField + ",", "  T0." + pk}},
      // The key makes the order total: nothing follows it.
      {{{key, true}, {sum, false}}, {"order by", "  T0." + pk + " desc"}},
  };
  // Ordered starts false, so no order by is rendered until a test sets it.
  EXPECT_FALSE(sql.GetSelectSQL().contains("order by"));
  for (const Case& c : cases) {
    sql.Ordered = true;
    // Each TSQLOrder pairs a select column position with a descending flag, and entries render in
    // list order. The key is appended unless it already appears.
    sql.OrderList = c.orders;
    const QString text = sql.GetSelectSQL();
    // Only the tail is checked, so columns and joins before the order by may vary; the
    // join.("\r\n") plus the final CR LF mirrors Text.
    EXPECT_TRUE(text.endsWith(c.tail.join("\r\n") + "\r\n")) << text.toStdString();
    // The engine accepts it and returns every row.
    auto s = DB->CreateIBSQLS();
    s->SetSql(text);
    int rows = 0;
    for (s->ExecQuery(); !s->Eof(); s->Next()) ++rows;
    // Ordering by a joined column must not drop or repeat rows: the count must equal the table's
    // full row count.
    EXPECT_EQ(rows, VarAsInt(Scalar("select count(*) from " + table)));
  }
  // A new statement starts without an order.
  sql.SetObj(O(Ids::Order));
  EXPECT_FALSE(sql.Ordered);
  EXPECT_TRUE(sql.OrderList.empty());
}

TEST_F(SqlBuilder, SkippingTheFirstReferenceRootsThePathAtItsTarget) {
  // A lookup of an order's customer town runs on the customers themselves.
  TSQL sql;
  sql.NoAcc = true;
  sql.SetObj(O(Ids::Cust));
  TFldList custOnly, custTown;
  Path(custOnly, {Ids::OrderCust});
  Path(custTown, {Ids::OrderCust, Ids::CustTown});
  // With the true flag the first reference, OrderCust, is skipped. The path then ends at the
  // statement's object, XCUST, and answers the main join T0.
  EXPECT_EQ(sql.AddJoin(F(Ids::CustName), custOnly, true), sql.JoinList()[0]);
  // What remains of the path, CustTown, is followed from T0, so the town join hangs directly under
  // the main join.
  TJoin* town = sql.AddJoin(F(Ids::TownName), custTown, true);
  EXPECT_EQ(town->Join, sql.JoinList()[0]);
  EXPECT_EQ(town->JoinFld, F(Ids::CustTown));
  EXPECT_EQ(town->Obj, O(Ids::Town));
}

TEST_F(SqlBuilder, NodeTypesRenderTheirConditions) {
  struct Case {
    TFilterTreeType type;
    bool no;
    int fld;
    Variant value;
    const char* line;
    QStringList numbers;
  } cases[] = {
      {fttEqual, false, Ids::OrderSum, 20, "  T0.XORDER_SUM = :0", {"102"}},
      {fttEqual, true, Ids::OrderSum, 20, "  T0.XORDER_SUM <> :0", {"101", "103"}},
      {fttGreater, false, Ids::OrderSum, 50, "  T0.XORDER_SUM > :0", {"101", "103"}},
      {fttGreater, true, Ids::OrderSum, 50, "  T0.XORDER_SUM <= :0", {"102"}},
      {fttLess, false, Ids::OrderSum, 50, "  T0.XORDER_SUM < :0", {"102"}},
      {fttLess, true, Ids::OrderSum, 50, "  T0.XORDER_SUM >= :0", {"101", "103"}},
      {fttGreater, false, Ids::OrderDate, QDate(2026, 2, 1), "  T0.XORDER_DATE > :0", {"103"}},
      {fttEqual, false, Ids::OrderDate, "2026-02-01", "  T0.XORDER_DATE = :0", {"102"}},
      {fttEmpty, false, Ids::OrderSum, Variant::Null(), "  T0.XORDER_SUM is null", {"104"}},
      {fttEmpty,
       true,
       Ids::OrderSum,
       Variant::Null(),
       "  T0.XORDER_SUM is not null",
       {"101", "102", "103"}},
      {fttContaining,
       false,
       Ids::OrderNote,
       "СРОЧ",
       "  T0.XORDER_NOTE containing :0",
       {"101", "103"}},
      {fttContaining, true, Ids::OrderNote, "сроч", "  T0.XORDER_NOTE not containing :0", {"102"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TSQL sql;
    sql.NoAcc = true;
    sql.SetObj(O(Ids::Order));
    sql.AddFld(F(Ids::OrderNum));
    TFilter filter;
    // A single-node tree is its own root, so it takes number 0 and the where holds just its one
    // line.
    filter.RootFilterTree = TFilterTree::CreateByParam(Variant(), F(c.fld), c.no, c.type, c.value);
    sql.AddFilter(&filter);
    EXPECT_TRUE(sql.GetSelectSQL().endsWith(QStringLiteral("where\r\n") + c.line + "\r\n"));
    EXPECT_EQ(Column(sql, 0), c.numbers);
  }
}

TEST_F(SqlBuilder, FilterNodesThatCannotUseTheirSingleValueAreRefused) {
  // The types tried are between, in and exist, which the refusal message below ties to the node
  // holding only one value.
  for (TFilterTreeType type : {fttBetween, fttIn, fttExist}) {
    TSQL sql;
    sql.NoAcc = true;
    sql.SetObj(O(Ids::Order));
    sql.AddFld(F(Ids::OrderNum));
    const QString before = sql.GetSelectSQL();
    TFilter filter;
    filter.RootFilterTree = TFilterTree::CreateByType(fttAnd);
    // A valid sibling comes first, to show the whole filter is refused and not just the one node.
    filter.RootFilterTree->AddSomeFilterTree(Variant(), F(Ids::OrderNum), false, fttEqual, 1);
    TFilterTree* refused =
        filter.RootFilterTree->AddSomeFilterTree(Variant(), F(Ids::TownName), false, type, 1);
    // The refused node also carries a path, so the check below can prove its joins were never
    // made.
    Path(refused->Path, {Ids::OrderCust, Ids::CustTown});
    QString sid;
    // The type's text id goes into the expected message, looked up in the same type table the
    // builder reports from.
    for (const TFilterTreeTypeRec& rec : DB->FilterTreeTypeTable)
      if (rec.FilterTreeType == type) sid = rec.SId;
    EXPECT_EQ(ErrorOf([&] { sql.AddFilter(&filter); }),
              "TSQL.AddFilter: Тип узла дерева условий \"" + sid +
                  "\" не поддерживается: у узла одно значение.");
    // Refused before anything was numbered or joined.
    EXPECT_EQ(sql.LastParamIndex(), -1);
    EXPECT_EQ(sql.JoinList().Count(), 1);
    // The filter is not kept, and the caller's tree keeps an empty ParamIndex.
    EXPECT_TRUE(sql.FilterList().Empty());
    EXPECT_TRUE(filter.RootFilterTree->ParamIndex.isEmpty());
    EXPECT_EQ(sql.GetSelectSQL(), before);
  }
}

// ---------------------------------------------------------------- access joins and condition

TEST_F(SqlBuilder, AccessColumnsComeFirstAndJoinsTakeTheFirstAliases) {
  // FLD is a catalogue table; its object serves as the case where access does not apply.
  const int fldObj = DB->ObjList->GetObjByTable("FLD")->Id();
  struct Case {
    const char* name;
    int obj;
    TAcc noOwn, own;
    bool noAcc;
    int firstColumn, accJoins;
    bool ownCol, levelCols;
  } cases[] = {
      {"owner field, levels per owner", Ids::Cust, aReadTable, aDetail, false, 3, 4, true, true},
      {"owner field, one level", Ids::Cust, aReadTable, aEdit, false, 1, 1, true, false},
      {"no owner field", Ids::Town, aReadTable, aDetail, false, 0, 1, false, false},
      {"access switched off", Ids::Cust, aReadTable, aDetail, true, 0, 0, false, false},
      {"catalogue object", fldObj, aReadTable, aDetail, false, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The access row is written for the administrator before each case, so earlier cases leave
    // nothing behind.
    shop::Catalogue::SetAcc(Ids::Admin, c.obj, c.noOwn, c.own);
    TSQL sql;
    sql.NoAcc = c.noAcc;
    sql.SetObj(O(c.obj));
    // The key's position counts the access columns in front of it. With per-owner levels that is 3
    // (owner, group level, user level), with one level only the owner column gives 1, and
    // otherwise 0.
    EXPECT_EQ(sql.AddFld(O(c.obj)->PKFld), c.firstColumn);
    EXPECT_EQ(sql.JoinAccList().Count(), c.accJoins);
    // Access joins are made at SetObj, before any data join, so they hold T1 through Tn and
    // LastJoinIndex equals their count.
    EXPECT_EQ(sql.LastJoinIndex(), c.accJoins) << "access joins are numbered right after T0";
    EXPECT_EQ(sql.AccFilter().RootFilterTree != nullptr, c.accJoins > 0);
    EXPECT_EQ(sql.OwnSQLFldIndex, c.ownCol ? 0 : -1);
    EXPECT_EQ(sql.GrpAccSQLFldIndex, c.levelCols ? 1 : -1);
    EXPECT_EQ(sql.UsrAccSQLFldIndex, c.levelCols ? 2 : -1);
    // The leading and trailing spaces match only the UOA join's alias, never a column reference.
    EXPECT_EQ(sql.GetSelectSQL().contains(QLatin1String(" UOA T1 ")), c.accJoins > 0);
  }
}

TEST_F(SqlBuilder, AccessByOwnerRendersUserAndGroupJoinsAfterTheDataJoins) {
  shop::Catalogue::SetAcc(Ids::Admin, Ids::Cust, aReadTable, aDetail);
  TSQL sql;
  sql.SetObj(O(Ids::Cust));
  TFldList town;
  Path(town, {Ids::CustTown});
  sql.AddFld(F(Ids::CustName));
  // The town join is created after SetObj made the four access joins, so it gets alias T5.
  sql.AddSelFld(F(Ids::TownName), sql.AddJoin(F(Ids::TownName), town, false));
  TFilter filter;
  filter.RootFilterTree =
      TFilterTree::CreateByParam(Variant(), F(Ids::TownName), false, fttEqual, "Москва");
  // The filter's path matches the column's, so it reads T5 instead of adding a join.
  filter.RootFilterTree->Path.Assign(town);
  sql.AddFilter(&filter);
  // The access columns' captions are read from the catalogue rather than written into the
  // expectation.
  const QString ugaAcc = DB->ObjList->GetObjByTable("UGA")->GetFldByField("ACC_ID")->Capt();
  const QString uuaAcc = DB->ObjList->GetObjByTable("UUA")->GetFldByField("ACC_ID")->Capt();
  // Access columns lead: owner, group level from T4, user level from T2. The data join renders
  // before the access joins although numbered after them. The data filter comes first in the
  // where, and the access condition follows as an or of user row, group row, or no owner.
  const QString text = Text({
      "select",
      "  T0.USR_ID /* Менеджер */,",
      "  T4.ACC_ID /* " + ugaAcc + " */,",
      "  T2.ACC_ID /* " + uuaAcc + " */,",
      "  T0.XCUST_NAME /* Фамилия */,",
      "  T5.XTOWN_NAME /* Название города */",
      "from",
      "  XCUST T0",
      "  join XTOWN T5 on T5.XTOWN_ID = T0.XTOWN_ID",
      "  join UOA T1 on T1.USR_ID = 1 and T1.OBJ_ID = 70002",
      "  left join UUA T2 on T2.UOA_ID = T1.UOA_ID and T2.USR_ID = T0.USR_ID",
      "  left join USR T3 on T3.USR_ID = T0.USR_ID",
      "  left join UGA T4 on T4.UOA_ID = T1.UOA_ID and T4.USRGRP_ID = T3.USRGRP_ID",
      "where",
      "  T5.XTOWN_NAME = :0",
      "and",
      "  (",
      "    T2.UUA_ID is not null",
      "  or",
      "    T4.UGA_ID is not null",
      "  or",
      "    T0.USR_ID is null",
      "  )",
  });
  EXPECT_EQ(sql.GetSelectSQL().toStdString(), text.toStdString());
  // The administrator has no user or group rows here, and the ownerless leaf alone leaves no
  // customer in that town.
  EXPECT_EQ(Rows(sql), QStringList()) << "no user or group rows: only ownerless rows, none here";

  // Records without owner excluded: the user join turns inner and the third leaf goes.
  shop::Catalogue::SetAcc(Ids::Admin, Ids::Cust, aNoAcc, aDetail);
  // SetObj rebuilds the access joins from the new setting and drops the old columns and filter, so
  // a column is added again.
  sql.SetObj(O(Ids::Cust));
  sql.AddFld(F(Ids::CustName));
  const QString strict = sql.GetSelectSQL();
  EXPECT_TRUE(strict.contains("\r\n  join USR T3 on T3.USR_ID = T0.USR_ID\r\n"));
  EXPECT_TRUE(strict.endsWith(Text({"    T4.UGA_ID is not null", "  )"})));
}

TEST_F(SqlBuilder, AccessWithOneLevelForOwnedRecordsOrWithoutOwnerField) {
  shop::Catalogue::SetAcc(Ids::Admin, Ids::Cust, aReadTable, aEdit);
  TSQL sql;
  sql.SetObj(O(Ids::Cust));
  sql.AddFld(F(Ids::CustName));
  // With one level there is only the owner column. The condition pairs each level on the UOA row
  // with whether the record has an owner.
  EXPECT_EQ(sql.GetSelectSQL().toStdString(),
            Text({
                     "select",
                     "  T0.USR_ID /* Менеджер */,",
                     "  T0.XCUST_NAME /* Фамилия */",
                     "from",
                     "  XCUST T0",
                     "  join UOA T1 on T1.USR_ID = 1 and T1.OBJ_ID = 70002",
                     "where",
                     "  (",
                     "    (",
                     "      T1.NOOWNACC_ID is not null",
                     "    and",
                     "      T0.USR_ID is null",
                     "    )",
                     "  or",
                     "    (",
                     "      T1.OWNACC_ID is not null",
                     "    and",
                     "      T0.USR_ID is not null",
                     "    )",
                     "  )",
                 })
                .toStdString());
  // Column 1 because the owner column is 0; with both levels granted, every customer is expected.
  EXPECT_EQ(Column(sql, 1), (QStringList{"Иванов", "Орлов", "Петров", "Сидоров"}));

  // Towns have no owner field, so no owner column is added and only the no-own level on UOA is
  // tested.
  shop::Catalogue::SetAcc(Ids::Admin, Ids::Town, aReadTable, aNoAcc);
  sql.SetObj(O(Ids::Town));
  sql.AddFld(F(Ids::TownName));
  EXPECT_EQ(sql.GetSelectSQL().toStdString(),
            Text({
                     "select",
                     "  T0.XTOWN_NAME /* Название города */",
                     "from",
                     "  XTOWN T0",
                     "  join UOA T1 on T1.USR_ID = 1 and T1.OBJ_ID = 70001",
                     "where",
                     "  T1.NOOWNACC_ID is not null",
                 })
                .toStdString());
  EXPECT_EQ(Column(sql, 0), (QStringList{"Москва", "Омск", "Тула"}));
}

TEST_F(SqlBuilder, AccessJoinsHideWhatTheUserMayNotSee) {
  // Customers: Иванов (owner: administrator, root group), Петров (owner: seller), Сидоров
  // (no owner), Орлов (owner: second seller); both sellers are in the group "Продавцы".
  DB->CurrentUserId = Ids::Seller;
  struct Case {
    const char* name;
    bool settings;
    TAcc noOwn, own;
    std::vector<std::pair<int, TAcc>> users, groups;
    QStringList visible;
  } cases[] = {
      {"no settings", false, aNoAcc, aNoAcc, {}, {}, {}},
      {"ownerless only", true, aReadTable, aNoAcc, {}, {}, {"Сидоров"}},
      {"owned only", true, aNoAcc, aEdit, {}, {}, {"Иванов", "Орлов", "Петров"}},
      {"everything", true, aReadTable, aFull, {}, {}, {"Иванов", "Орлов", "Петров", "Сидоров"}},
      {"by owner", true, aNoAcc, aDetail, {{Ids::Admin, aReadCard}}, {}, {"Иванов"}},
      {"by owner's group",
       true,
       aReadTable,
       aDetail,
       {},
       {{Ids::Sellers, aFull}},
       {"Орлов", "Петров", "Сидоров"}},
      {"owner and group",
       true,
       aNoAcc,
       aDetail,
       {{Ids::Admin, aEdit}},
       {{1, aReadTable}},
       {"Иванов"}},
      {"nothing granted per owner", true, aNoAcc, aDetail, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The seller's UOA row for customers is deleted before each case, and its user and group rows
    // with it, so cases start from nothing. With no row the inner UOA join matches nothing, hence
    // the empty result of "no settings".
    shop::InTransaction([&] {
      shop::Write("delete from UOA where USR_ID = :0 and OBJ_ID = :1", {Ids::Seller, Ids::Cust});
    });
    if (c.settings) {
      // SetAcc answers the UOA key that the user and group rows attach to.
      const int uoa = shop::Catalogue::SetAcc(Ids::Seller, Ids::Cust, c.noOwn, c.own);
      for (const auto& [usr, acc] : c.users) shop::Catalogue::AddUUA(uoa, usr, acc);
      for (const auto& [grp, acc] : c.groups) shop::Catalogue::AddUGA(uoa, grp, acc);
    }
    TSQL sql;
    sql.SetObj(O(Ids::Cust));
    const int name = sql.AddFld(F(Ids::CustName));
    // name is the position AddFld answered, which is after the access columns here.
    EXPECT_EQ(Column(sql, name), c.visible);
  }
}

TEST_F(SqlBuilder, AccessColumnsCarryTheLevelsTheRecordIsJudgedBy) {
  DB->CurrentUserId = Ids::Seller;
  // Per-owner levels with nothing for ownerless records: only owned customers can qualify, through
  // a user or group row.
  const int uoa = shop::Catalogue::SetAcc(Ids::Seller, Ids::Cust, aNoAcc, aDetail);
  shop::Catalogue::AddUUA(uoa, Ids::Seller2, aReadCard);
  shop::Catalogue::AddUGA(uoa, Ids::Sellers, aFull);
  TSQL sql;
  sql.SetObj(O(Ids::Cust));
  const int name = sql.AddFld(F(Ids::CustName));
  auto s = DB->CreateIBSQLS();
  s->SetSql(sql.GetSelectSQL());
  sql.SetParams(*s);
  QStringList editable;
  int rows = 0;
  // ++rows sits in the loop's step, so every row is counted whether or not it is editable.
  for (s->ExecQuery(); !s->Eof(); s->Next(), ++rows) {
    const TObj& cust = *O(Ids::Cust);
    // CanAcc judges each row from its three access columns, owner and the group and user levels,
    // against aEdit, as a grid would before allowing an edit.
    if (cust.CanAcc(s->Field(sql.OwnSQLFldIndex), s->Field(sql.GrpAccSQLFldIndex),
                    s->Field(sql.UsrAccSQLFldIndex), aEdit))
      editable << s->Field(name).toString();
  }
  // Only the customers of the two sellers pass the access condition: the administrator's has no
  // user or group row, and the ownerless one is excluded by aNoAcc.
  EXPECT_EQ(rows, 2);
  // Орлов's owner has a user row (read only) that wins over the group's full access.
  EXPECT_EQ(editable, QStringList{"Петров"});
}

// ---------------------------------------------------------------- insert, update, delete

TEST_F(SqlBuilder, InsertUpdateAndDeleteTextsRunInTheEngine) {
  // The access row is written before the update and delete below switch access on, so those
  // statements have an access condition to leave out.
  shop::Catalogue::SetAcc(Ids::Admin, Ids::Town, aFull, aNoAcc);
  TSQL sql;
  sql.NoAcc = true;
  sql.SetObj(O(Ids::Town));
  sql.AddFld(F(Ids::TownId));
  sql.AddFld(F(Ids::TownName));
  // The insert names each parameter after its field, uses the caption as comment and has no alias,
  // so values are set by name, as below.
  const QString insert = sql.GetInsertSQL();
  EXPECT_EQ(insert.toStdString(), Text({
                                           "insert into",
                                           "  XTOWN",
                                           "(",
                                           "  XTOWN_ID /* Код города */,",
                                           "  XTOWN_NAME /* Название города */",
                                           ") values (",
                                           "  :XTOWN_ID /* Код города */,",
                                           "  :XTOWN_NAME /* Название города */",
                                           ")",
                                       })
                                      .toStdString());
  shop::InTransaction([&] {
    auto s = DB->CreateIBSQLC();
    s->SetSql(insert);
    s->SetParam("XTOWN_ID", 10);
    s->SetParam("XTOWN_NAME", "Казань");
    s->ExecQuery();
  });

  // Update and delete leave the access condition out even when the select would have it.
  TFilter byKey;
  byKey.RootFilterTree = TFilterTree::CreateByParam(0, F(Ids::TownId), false, fttEqual, 10);
  // Access is switched on for the same object. SetObj must follow, since it builds the access
  // joins and the access filter.
  sql.NoAcc = false;
  sql.SetObj(O(Ids::Town));
  // The access filter exists, so its absence from the update text below is a real omission and not
  // a lack of settings.
  ASSERT_NE(sql.AccFilter().RootFilterTree, nullptr);
  sql.AddFld(F(Ids::TownName));
  sql.AddFilter(&byKey);
  // The set list comes from the AddFld columns as named parameters. The where holds only the
  // caller's filter with its number :0.
  const QString update = sql.GetUpdateSQL();
  EXPECT_EQ(update.toStdString(), Text({
                                           "update",
                                           "  XTOWN T0",
                                           "set",
                                           "  T0.XTOWN_NAME = :XTOWN_NAME /* Название города */",
                                           "where",
                                           "  T0.XTOWN_ID = :0",
                                       })
                                      .toStdString());
  shop::InTransaction([&] {
    auto s = DB->CreateIBSQLC();
    s->SetSql(update);
    s->SetParam("XTOWN_NAME", "Казань-на-Волге");
    // SetParams binds only the numbered filter parameters; the named set parameter was given by
    // hand before it.
    sql.SetParams(*s);
    s->ExecQuery();
    EXPECT_EQ(s->RowsAffected(), 1);
  });
  EXPECT_EQ(shop::Scalar("select XTOWN_NAME from XTOWN where XTOWN_ID = 10"),
            Variant("Казань-на-Волге"));

  // The delete reuses the same filter and number, so the same SetParams call binds it.
  const QString del = sql.GetDeleteSQL();
  EXPECT_EQ(del.toStdString(),
            Text({"delete", "from", "  XTOWN T0", "where", "  T0.XTOWN_ID = :0"}).toStdString());
  shop::InTransaction([&] {
    auto s = DB->CreateIBSQLC();
    s->SetSql(del);
    sql.SetParams(*s);
    s->ExecQuery();
    EXPECT_EQ(s->RowsAffected(), 1);
  });
  // A null scalar means the row is gone.
  EXPECT_TRUE(shop::Scalar("select XTOWN_NAME from XTOWN where XTOWN_ID = 10").isNull());
}

TEST_F(SqlBuilder, EveryRenderingEndsWithCrLfAndHasNoWhereWithoutFilters) {
  TSQL sql;
  sql.NoAcc = true;
  sql.SetObj(O(Ids::Order));
  sql.AddFld(F(Ids::OrderNum));
  // A filter with no tree must add no condition and no "where".
  TFilter empty;  // a stored filter without nodes adds no condition
  sql.AddFilter(&empty);
  const QString texts[] = {sql.GetSelectSQL(), sql.GetInsertSQL(), sql.GetUpdateSQL(),
                           sql.GetDeleteSQL()};
  for (const QString& text : texts) {
    EXPECT_TRUE(text.endsWith("\r\n")) << text.toStdString();
    // Equal counts mean no bare LF anywhere; each line break is CR LF.
    EXPECT_EQ(text.count("\r\n"), text.count('\n')) << "every line ends with CR LF";
    EXPECT_FALSE(text.contains("where")) << text.toStdString();
  }
  // With no condition the delete still renders its table and alias.
  EXPECT_EQ(texts[3], Text({"delete", "from", "  XORDER T0"}));
}

TEST_F(SqlBuilder, CaptionsCannotEndTheirCommentEarly) {
  // The caption holds a comment terminator, a column reference and a colon name, to check that
  // none of them leaks out of its comment.
  F(Ids::OrderNote)->Set("FLD_CAPT", "Примечание */ , T0.XORDER_ID /* :X");
  TSQL sql;
  sql.NoAcc = true;
  sql.SetObj(O(Ids::Order));
  sql.AddFld(F(Ids::OrderNum));
  sql.AddFld(F(Ids::OrderNote));
  const QString select = sql.GetSelectSQL();
  EXPECT_TRUE(select.contains("  T0.XORDER_NOTE /* Примечание * / , T0.XORDER_ID /* :X */\r\n"));
  auto s = DB->CreateIBSQLS();
  s->SetSql(select);
  s->ExecQuery();
  // Two columns mean the engine read the injected column reference as comment text.
  EXPECT_EQ(s->FieldCount(), 2);

  auto ins = DB->CreateIBSQLC();
  ins->SetSql(sql.GetInsertSQL());
  // Only the two field parameters are found: ":X" stays inside a comment in the insert too.
  EXPECT_EQ(ins->ParamNames(), (QStringList{"XORDER_NUM", "XORDER_NOTE"}));
}

// ---------------------------------------------------------------- table layouts

TEST_F(SqlBuilder, LayoutColumnsBecomeSelectColumnsWithTheirJoins) {
  // XORDER_ID (1-14): XORDER_NUM (2-3), XCUST_ID (4-11): [XCUST_NAME (5-6), XTOWN_ID (7-10):
  // [XTOWN_NAME (8-9)]], XORDER_SUM (12-13).
  shop::InTransaction([&] {
    shop::Write(
        "insert into TBL (TBL_ID, OBJ_ID, TBL_SID, TBL_CAPT, TBL_DEFAULT) "
        "values (70701, :0, 'Orders', 'Заказы', 1)",
        {Ids::Order});
    // Each node gives field, left and right bound of a nested set: a child's bounds lie strictly
    // inside its parent's, and a leaf's right bound is its left plus one.
    const int nodes[][3] = {{Ids::OrderId, 1, 14},  {Ids::OrderNum, 2, 3},  {Ids::OrderCust, 4, 11},
                            {Ids::CustName, 5, 6},  {Ids::CustTown, 7, 10}, {Ids::TownName, 8, 9},
                            {Ids::OrderSum, 12, 13}};
    int id = 70710;
    // ++id is a pre-increment, so the nodes get keys 70711 to 70717.
    for (const auto& n : nodes)
      shop::Write(
          "insert into TBLTREE (TBLTREE_ID, TBL_ID, FLD_ID, TBLTREE_LFT, TBLTREE_RGT) "
          "values (:0, 70701, :1, :2, :3)",
          {++id, n[0], n[1], n[2]});
  });
  TTbl tbl;
  ASSERT_TRUE(tbl.LoadById(70701, true));
  // Orders have no owner field, so this single no-own level yields one access join and no access
  // column.
  shop::Catalogue::SetAcc(Ids::Admin, Ids::Order, aReadTable, aNoAcc);
  TSQL sql;
  sql.SetObj(O(Ids::Order));
  // AddTbl adds the key first, then a column for each leaf and a join for each reference node
  // along the way.
  sql.AddTbl(tbl);
  // The key is column 0 because no access column precedes it.
  EXPECT_EQ(sql.PKSQLFldIndex, 0);
  const TTblTree& root = *tbl.TblTree;
  const TTblTree& cust = *root.TblTreeList[1];
  EXPECT_EQ(root.TblTreeList[0]->ColNum, 1);
  // ColNum -1 marks a node that became a join; leaves are numbered 1 to 4 in tree order after the
  // key.
  EXPECT_EQ(cust.ColNum, -1) << "a reference node is a join, not a column";
  EXPECT_EQ(cust.TblTreeList[0]->ColNum, 2);
  EXPECT_EQ(cust.TblTreeList[1]->TblTreeList[0]->ColNum, 3);
  EXPECT_EQ(root.TblTreeList[2]->ColNum, 4);
  // UOA got T1 at SetObj, before the layout's joins, but it renders after them; the customer and
  // town joins are inner because their references are required.
  EXPECT_EQ(sql.GetSelectSQL().toStdString(),
            Text({
                     "select",
                     "  T0.XORDER_ID /* Код заказа */,",
                     "  T0.XORDER_NUM /* Номер */,",
                     "  T2.XCUST_NAME /* Фамилия */,",
                     "  T3.XTOWN_NAME /* Название города */,",
                     "  T0.XORDER_SUM /* Сумма */",
                     "from",
                     "  XORDER T0",
                     "  join XCUST T2 on T2.XCUST_ID = T0.XCUST_ID",
                     "  join XTOWN T3 on T3.XTOWN_ID = T2.XTOWN_ID",
                     "  join UOA T1 on T1.USR_ID = 1 and T1.OBJ_ID = 70003",
                     "where",
                     "  T1.NOOWNACC_ID is not null",
                 })
                .toStdString());
  // The fourth order's sum is null, so its row ends with an empty piece.
  EXPECT_EQ(Rows(sql), (QStringList{"1|101|Иванов|Москва|100.5", "2|102|Петров|Тула|20",
                                    "3|103|Сидоров|Омск|300", "4|104|Орлов|Москва|"}));
}

// ---------------------------------------------------------------- errors

TEST_F(SqlBuilder, OperationsNeedingTheObjectRefuseWithoutIt) {
  TSQL sql;
  TTbl tbl;
  TFilter filter;
  TFldList path;
  // Every operation that needs the statement's object is expected to throw this same text while
  // none is set.
  const QString noObj = "TSQL: Объект не указан.";
  EXPECT_EQ(ErrorOf([&] { sql.AddJoin(F(Ids::OrderNum), path, false); }), noObj);
  EXPECT_EQ(ErrorOf([&] { sql.AddFld(F(Ids::OrderNum)); }), noObj);
  EXPECT_EQ(ErrorOf([&] { sql.AddFilter(&filter); }), noObj);
  EXPECT_EQ(ErrorOf([&] { sql.AddTbl(tbl); }), noObj);
  EXPECT_EQ(ErrorOf([&] { sql.GetSelectSQL(); }), noObj);
  EXPECT_EQ(ErrorOf([&] { sql.GetInsertSQL(); }), noObj);
  EXPECT_EQ(ErrorOf([&] { sql.GetUpdateSQL(); }), noObj);
  EXPECT_EQ(ErrorOf([&] { sql.GetDeleteSQL(); }), noObj);
  auto s = DB->CreateIBSQLS();
  // Binding with nothing added is expected to raise nothing, even without an object.
  EXPECT_EQ(ErrorOf([&] { sql.SetParams(*s); }), "<no error>");
}

TEST_F(SqlBuilder, ConditionsItCannotRenderOrBindAreErrors) {
  struct Case {
    TFilterTreeType type;
    int fld;
    QString error;
  } cases[] = {
      {fttEqual, Ids::OrderView,
       "TSQL.AddSQLFilterTree: Нет обработки типа поля \"" + DB->FldTypeToCapt(ftObjTempl) + "\"."},
      {fttLess, Ids::OrderOdd, "TSQL.AddSQLFilterTree: Нет обработки типа поля \"не указано\"."},
      {fttNone, Ids::OrderNum,
       "TSQL.AddSQLFilterTree: Неизвестный тип узла дерева условий \"не указано\"."},
  };
  for (const Case& c : cases) {
    TSQL sql;
    sql.NoAcc = true;
    sql.SetObj(O(Ids::Order));
    sql.AddFld(F(Ids::OrderNum));
    TFilter filter;
    filter.RootFilterTree = TFilterTree::CreateByParam(Variant(), F(c.fld), false, c.type, 1);
    sql.AddFilter(&filter);
    EXPECT_EQ(ErrorOf([&] { sql.GetSelectSQL(); }), c.error);
  }

  // A fresh statement with no columns: SetParams checks the field type itself, without
  // GetSelectSQL being called first.
  TSQL sql;
  sql.NoAcc = true;
  sql.SetObj(O(Ids::Order));
  TFilter filter;
  filter.RootFilterTree =
      TFilterTree::CreateByParam(Variant(), F(Ids::OrderOdd), false, fttEqual, 1);
  sql.AddFilter(&filter);
  auto s = DB->CreateIBSQLS();
  EXPECT_EQ(ErrorOf([&] { sql.SetParams(*s); }), "TSQL.SetParams: Неизвестный тип поля.");
}

TEST_F(SqlBuilder, PathsThroughFieldsThatAreNoStoredReferencesAreRefused) {
  // A reference the catalogue computes instead of storing, and a layout reading through it.
  constexpr int kComputed = 70310, kLayout = 70702;
  shop::InTransaction([] {
    // FLD_VIRT 1 marks the reference as computed: it has a reference type but no stored column to
    // join on.
    shop::Write(
        "insert into FLD (FLD_ID, OBJ_ID, FLD_FIELD, FLDTYPE_ID, FLD_CAPT, FLD_VIRT) "
        "values (:0, :1, 'XORDER_VCUST', :2, 'Расчетный клиент', 1)",
        {kComputed, Ids::Order, DB->FldTypeToCode(ftFK)});
    shop::Write(
        "insert into TBL (TBL_ID, OBJ_ID, TBL_SID, TBL_CAPT, TBL_DEFAULT) "
        "values (:0, :1, 'Computed', 'Через расчет', 0)",
        {kLayout, Ids::Order});
    // The layout reads the customer name through the computed reference, with bounds 1-6, 2-5 and
    // 3-4.
    const int nodes[][3] = {{Ids::OrderId, 1, 6}, {kComputed, 2, 5}, {Ids::CustName, 3, 4}};
    int id = 70720;
    for (const auto& n : nodes)
      shop::Write(
          "insert into TBLTREE (TBLTREE_ID, TBL_ID, FLD_ID, TBLTREE_LFT, TBLTREE_RGT) "
          "values (:0, :1, :2, :3, :4)",
          {++id, kLayout, n[0], n[1], n[2]});
  });
  // The catalogue is reloaded so the new field and layout exist as objects before use.
  DB->Clear();
  DB->Load();
  // Builds the expected refusal, which names the method and the offending field with its caption,
  // column and object.
  const auto refused = [](const char* AMethod, const QString& AFld) {
    return QString::fromLatin1(AMethod) + ": Поле " + AFld +
           " в пути не является хранимой ссылкой.";
  };
  struct Case {
    std::vector<int> path;
    QString error;
  } cases[] = {
      {{Ids::OrderNum}, refused("TSQL.AddFilter", "\"Номер\" (XORDER_NUM) объекта \"Заказ\"")},
      {{Ids::OrderCust, Ids::CustName},
       refused("TSQL.AddFilter", "\"Фамилия\" (XCUST_NAME) объекта \"Клиент\"")},
      {{kComputed},
       refused("TSQL.AddFilter", "\"Расчетный клиент\" (XORDER_VCUST) объекта \"Заказ\"")},
  };
  for (const Case& c : cases) {
    TSQL sql;
    sql.NoAcc = true;
    sql.SetObj(O(Ids::Order));
    TFilter filter;
    filter.RootFilterTree =
        TFilterTree::CreateByParam(Variant(), F(Ids::TownName), false, fttEqual, "Тула");
    for (int id : c.path) filter.RootFilterTree->Path.Add(F(id));
    EXPECT_EQ(ErrorOf([&] { sql.AddFilter(&filter); }), c.error);
    // Only T0 remains, so the whole path was checked before any step was joined.
    EXPECT_EQ(sql.JoinList().Count(), 1) << "refused before anything was joined";
  }

  TTbl tbl;
  ASSERT_TRUE(tbl.LoadById(kLayout, true));
  TSQL sql;
  sql.NoAcc = true;
  sql.SetObj(O(Ids::Order));
  // AddTbl reports the same refusal from GetJoin, the step that follows a layout's reference
  // nodes.
  EXPECT_EQ(ErrorOf([&] { sql.AddTbl(tbl); }),
            refused("TSQL.GetJoin", "\"Расчетный клиент\" (XORDER_VCUST) объекта \"Заказ\""));
}

TEST_F(SqlBuilder, NewObjectStartsACleanStatement) {
  shop::Catalogue::SetAcc(Ids::Admin, Ids::Cust, aReadTable, aDetail);
  TSQL sql;
  sql.SetObj(O(Ids::Cust));
  TFilter filter;
  filter.RootFilterTree =
      TFilterTree::CreateByParam(Variant(), F(Ids::CustName), false, fttEqual, "Иванов");
  sql.AddFilter(&filter);
  // T0 plus four access joins from the per-owner levels.
  ASSERT_EQ(sql.LastJoinIndex(), 4);

  const int fldObj = DB->ObjList->GetObjByTable("FLD")->Id();
  // The catalogue object has no access, so after SetObj nothing from the customer statement may
  // remain.
  sql.SetObj(O(fldObj));  // a catalogue object: no access
  EXPECT_EQ(sql.LastJoinIndex(), 0);
  EXPECT_EQ(sql.LastParamIndex(), -1);
  EXPECT_TRUE(sql.SQLFldList.empty());
  EXPECT_TRUE(sql.FilterList().Empty());
  EXPECT_TRUE(sql.JoinAccList().Empty());
  EXPECT_EQ(sql.AccFilter().RootFilterTree, nullptr);
  EXPECT_EQ(sql.OwnSQLFldIndex, -1);
  EXPECT_EQ(sql.GrpAccSQLFldIndex, -1);
  EXPECT_EQ(sql.UsrAccSQLFldIndex, -1);
  // SetObj drops the filter from the statement but leaves the numbers it gave the caller's tree
  // untouched.
  EXPECT_EQ(filter.RootFilterTree->ParamIndex, Variant(0)) << "the filter stays the caller's";
}

}  // namespace

namespace {

// Leaves of a layout tree: the columns a grid shows.
void Leaves(const TTblTree& ANode, std::vector<const TTblTree*>& ALeaves) {
  // A node without children is a leaf. Children are visited in list order, so leaves come out in
  // the order a grid shows them.
  if (ANode.TblTreeList.Empty()) ALeaves.push_back(&ANode);
  for (const TTblTree* child : ANode.TblTreeList) Leaves(*child, ALeaves);
}

using CatalogueSelects = CatalogueTest;

// Every layout of the initial database opened as a grid opens it: its columns, its always-on
// filters and, for a link's layout, the parent record's key.
TEST_F(CatalogueSelects, EveryLayoutOfTheInitialDatabaseRunsInTheEngine) {
  QList<int> ids;
  {
    auto s = DB->CreateIBSQLS();
    s->SetSql("select TBL_ID from TBL order by TBL_ID");
    // All layout keys are read first, in key order, and each layout is then loaded and opened in
    // turn.
    for (s->ExecQuery(); !s->Eof(); s->Next()) ids << VarAsInt(s->Field(0));
  }
  // Guards against an empty or nearly empty layout table passing the loop trivially.
  ASSERT_GE(ids.size(), 10);
  for (int id : ids) {
    TTbl tbl;
    ASSERT_TRUE(tbl.LoadById(id, true));
    const TObj& obj = *tbl.GetObj();
    SCOPED_TRACE((tbl.SId() + " of " + obj.Table()).toStdString());
    TSQL sql;
    sql.SetObj(tbl.GetObj());
    sql.AddTbl(tbl);
    TFilterList always;
    // The layout's always-on filters are loaded and added as a grid would add them.
    always.Load(tbl);
    for (TFilter* filter : always) sql.AddFilter(filter);
    QString count = "select count(*) from " + obj.Table();
    TFilter parent;
    // A link's layout shows a parent's children, so a child row's parent key is used as the filter
    // value.
    if (const TObjLink* link = tbl.ObjLink()) {
      // A parent record that has child rows.
      const QString field = link->ChildFld()->Field();
      const Variant parentId = shop::Scalar("select min(" + field + ") from " + obj.Table());
      parent.RootFilterTree =
          TFilterTree::CreateByParam(0, link->ChildFld(), false, fttEqual, parentId);
      sql.AddFilter(&parent);
      // Without child rows the key is null and nothing matches.
      count += " where " + field +
               (parentId.isNull() ? " is null and 1 = 0" : " = " + parentId.toString());
    }
    auto s = DB->CreateIBSQLS();
    s->SetSql(sql.GetSelectSQL());
    sql.SetParams(*s);
    int rows = 0;
    for (s->ExecQuery(); !s->Eof(); s->Next()) ++rows;
    std::vector<const TTblTree*> columns;
    Leaves(*tbl.TblTree, columns);
    // Each leaf's ColNum must point at the column named like its field, and the key index at the
    // key field.
    for (const TTblTree* column : columns)
      EXPECT_EQ(s->FieldDesc(column->ColNum).Name, column->Fld()->Field());
    EXPECT_EQ(s->FieldDesc(sql.PKSQLFldIndex).Name, obj.PKFld->Field());
    // The full count is compared only without always-on filters and for objects where Meta() is
    // true; otherwise the rows are only checked to run.
    if (always.Empty() && obj.Meta()) {
      EXPECT_EQ(rows, VarAsInt(shop::Scalar(count)));
    }
  }
}

}  // namespace

namespace {

// The demo application as its users see it.
class DemoSelects : public DemoDbTest {
 protected:
  void SetUp() override {
    DemoDbTest::SetUp();
    DB->Load();
    // The whole fixture skips when the initial database has no DEAL object.
    if (shop::Scalar("select count(*) from OBJ where OBJ_TABLE = 'DEAL'") == Variant(0))
      GTEST_SKIP() << "no demo application in the initial database";
  }
  // Keys of the rows a user may see, from the demo's rights: ivanov (3) sees the clients he or
  // a head of sales (group 3) manages, only his own deals and only the lines, payments and
  // shipments of those; everything else is visible to every demo user.
  static QString Visible(int AUser, const QString& ATable) {
    // Customers: his own and those managed by members of group 3.
    if (AUser == 3 && ATable == "CLIENT")
      return "USR_ID = 3 or USR_ID in (select USR_ID from USR where USRGRP_ID = 3)";
    if (AUser == 3 && ATable == "DEAL") return "USR_ID = 3";
    const QString hisDeals = "(select DEAL_ID from DEAL where USR_ID = 3)";
    // Deal details follow the deals, so they are limited to his deals' keys.
    if (AUser == 3 && (ATable == "DEALPROD" || ATable == "DEALPAYM" || ATable == "DEALSHIP"))
      return "DEAL_ID in " + hisDeals;
    if (AUser == 3 && ATable == "PRODPAYM")
      return "DEALPAYM_ID in (select DEALPAYM_ID from DEALPAYM where DEAL_ID in " + hisDeals + ")";
    if (AUser == 3 && ATable == "PRODSHIP")
      return "DEALSHIP_ID in (select DEALSHIP_ID from DEALSHIP where DEAL_ID in " + hisDeals + ")";
    // Every other user and table: no limit.
    return "1 = 1";
  }
  // Answers the first column of a plain query, sorted, to compare with the builder's keys.
  static QStringList Keys(const QString& ASql) {
    QStringList keys;
    auto s = DB->CreateIBSQLS();
    s->SetSql(ASql);
    for (s->ExecQuery(); !s->Eof(); s->Next()) keys << s->Field(0).toString();
    keys.sort();
    return keys;
  }
  // Runs the select and answers the keys of its rows.
  static QStringList Keys(const TSQL& ASQL, int AKeyColumn) {
    QStringList keys;
    auto s = DB->CreateIBSQLS();
    s->SetSql(ASQL.GetSelectSQL());
    ASQL.SetParams(*s);
    for (s->ExecQuery(); !s->Eof(); s->Next()) keys << s->Field(AKeyColumn).toString();
    keys.sort();
    return keys;
  }
};

TEST_F(DemoSelects, EveryLayoutShowsEachUserTheRowsTheRightsAllow) {
  QList<int> layouts;
  {
    auto s = DB->CreateIBSQLS();
    s->SetSql("select TBL_ID from TBL order by TBL_ID");
    for (s->ExecQuery(); !s->Eof(); s->Next()) layouts << VarAsInt(s->Field(0));
  }
  int checked = 0;
  for (const char* login : {"zuvard", "sokolova", "ivanov", "orlova"}) {
    // LoginAs changes the current user, which both the access joins and Visible read.
    LoginAs(login);
    for (int id : layouts) {
      TTbl tbl;
      tbl.LoadById(id, true);
      TObj& obj = *tbl.GetObj();
      // Meta objects are skipped: the rights-based expectation applies only to the others.
      if (obj.Meta()) continue;
      SCOPED_TRACE((QString(login) + ": " + tbl.Capt() + " of " + obj.Table()).toStdString());
      TSQL sql;
      sql.SetObj(&obj);
      sql.AddTbl(tbl);
      TFilterList always;
      always.Load(tbl);
      for (TFilter* filter : always) sql.AddFilter(filter);
      // The expected key query combines the object's table and key with the rights rule for the
      // logged-in user.
      QString expected = "select " + obj.PKFld->Field() + " from " + obj.Table() + " where (" +
                         Visible(DB->CurrentUserId, obj.Table()) + ")";
      TFilter parent;
      if (const TObjLink* link = tbl.ObjLink()) {
        const QString field = link->ChildFld()->Field();
        // The largest parent key is used; the assertion requires every detail link to have child
        // rows.
        const Variant parentId = shop::Scalar("select max(" + field + ") from " + obj.Table());
        ASSERT_FALSE(parentId.isNull()) << "the demo fills every detail link";
        parent.RootFilterTree =
            TFilterTree::CreateByParam(0, link->ChildFld(), false, fttEqual, parentId);
        sql.AddFilter(&parent);
        expected += " and " + field + " = " + parentId.toString();
      }
      const QStringList keys = Keys(sql, sql.PKSQLFldIndex);
      EXPECT_EQ(keys, Keys(expected));
      // Only top-level layouts must show rows for every user; a child layout may be empty for a
      // user who cannot see those children.
      if (!tbl.ObjLink()) {
        EXPECT_FALSE(keys.isEmpty());
      }
      ++checked;
    }
  }
  // Four logins each check many layouts, so fewer checks would mean layouts were skipped.
  EXPECT_GT(checked, 4 * 10);
}

TEST_F(DemoSelects, TheManagerDoesNotSeeOtherManagersClientsAndDeals) {
  for (const char* table : {"CLIENT", "DEAL"}) {
    const int all = VarAsInt(shop::Scalar(QString("select count(*) from ") + table));
    TObj* obj = DB->ObjList->GetObjByTable(table);
    QList<int> seen;
    for (const char* login : {"zuvard", "ivanov"}) {
      LoginAs(login);
      TSQL sql;
      sql.SetObj(obj);
      // AddFld answers the key's position, which is after the access columns, and Keys reads from
      // it.
      seen << int(Keys(sql, sql.AddFld(obj->PKFld)).size());
    }
    // The first login sees every row; the second sees some but not all, proving the access
    // condition narrows.
    EXPECT_EQ(seen[0], all) << table;
    EXPECT_GT(seen[1], 0) << table;
    EXPECT_LT(seen[1], all) << table;
  }
}

TEST_F(DemoSelects, UserFiltersNarrowWhatTheRightsAllow) {
  TObj* deal = DB->ObjList->GetObjByTable("DEAL");
  TObj* client = DB->ObjList->GetObjByTable("CLIENT");
  TObj* line = DB->ObjList->GetObjByTable("DEALPROD");
  struct Case {
    const char* login;
    TObj* obj;
    // The callback fills an and-node the way a grid's search filter would, before it is added next
    // to the layout and its access condition.
    std::function<void(TFilterTree&)> build;  // conditions under an and-node, as a grid's
    const char* expected;                     // search filter
  } cases[] = {
      {"ivanov", deal,
       [&](TFilterTree& AAnd) {
         TFilterTree* name = AAnd.AddSomeFilterTree(0, client->GetFldByField("CLIENT_NAME"), false,
                                                    fttContaining, "ооо");
         // The client's name is read through the deal's client reference, so the select gains a
         // join to CLIENT.
         name->Path.Add(deal->GetFldByField("CLIENT_ID"));
         AAnd.AddSomeFilterTree(0, deal->GetFldByField("DEAL_DATE"), false, fttGreater,
                                QDate(2026, 5, 1));
       },
       "select D.DEAL_ID from DEAL D join CLIENT C on C.CLIENT_ID = D.CLIENT_ID "
       "where D.USR_ID = 3 and C.CLIENT_NAME containing 'ооо' and D.DEAL_DATE > '2026-05-01'"},
      {"ivanov", client,
       [&](TFilterTree& AAnd) {
         // The negated equality renders as "<>", matching the expected "CLIENT_CITY <> 'Москва'".
         AAnd.AddSomeFilterTree(0, client->GetFldByField("CLIENT_CITY"), true, fttEqual, "Москва");
       },
       "select CLIENT_ID from CLIENT where CLIENT_CITY <> 'Москва' and (USR_ID = 3 or USR_ID in "
       "(select USR_ID from USR where USRGRP_ID = 3))"},
      {"zuvard", line,
       [&](TFilterTree& AAnd) {
         AAnd.AddSomeFilterTree(0, line->GetFldByField("DEALPROD_PAY"), false, fttLess, 50000);
         // The negated less-than renders as ">=", so this picks lines with DEALPROD_SHPD of at
         // least 1.
         AAnd.AddSomeFilterTree(0, line->GetFldByField("DEALPROD_SHPD"), true, fttLess, 1);
       },
       "select DEALPROD_ID from DEALPROD where DEALPROD_PAY < 50000 and DEALPROD_SHPD >= 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    LoginAs(c.login);
    TTbl tbl;
    // The layout the user would get for the object; nullptr asks for one with no link.
    ASSERT_TRUE(tbl.LoadByUser(c.obj, nullptr, DB->CurrentUserId, true));
    TSQL sql;
    sql.SetObj(c.obj);
    sql.AddTbl(tbl);
    TFilter search;
    search.RootFilterTree = TFilterTree::CreateByType(fttAnd);
    c.build(*search.RootFilterTree);
    sql.AddFilter(&search);
    const QStringList keys = Keys(sql, sql.PKSQLFldIndex);
    // Non-empty keys keep a filter that matches nothing from passing trivially.
    EXPECT_FALSE(keys.isEmpty());
    EXPECT_EQ(keys, Keys(c.expected));
  }
}

}  // namespace
