// Value templates: loading with the catalogue and the display text of a record.
#include <gtest/gtest.h>

#include "support/expect.h"
#include "support/fixededges.h"

#include <QStringList>
#include <functional>

#include "db/errors.h"
#include "db/tdb.h"
#include "db/uihooks.h"
#include "meta/obj.h"
#include "meta/templ.h"
#include "support/debugmessages.h"
#include "support/shopcatalogue.h"

namespace {

using shop::Ids;

// Fixture over the shop catalogue; its helper builds template entries in memory, so a test can
// clear an object's loaded template fields and put in its own.
class ValueTemplates : public ShopTest {
 protected:
  // A template field of AObj reading AFld through APath.
  static void AddTemplFld(TObj* AObj, int AFld, std::initializer_list<int> APath = {}) {
    auto value = std::make_unique<TObjValue>();
    value->SetObj(AObj);
    value->SetFld(F(AFld));
    for (int id : APath) value->Path.Add(F(id));
    // HasPath follows whether any reference ids were given, so a call without a path gives the
    // same shape as the loaded plain entry: HasPath false and an empty Path.
    value->SetHasPath(APath.size() > 0);
    AObj->TemplFldList().Add(std::move(value));
  }
};

TEST_F(ValueTemplates, TemplateFieldsLoadWithTheirPaths) {
  const TTemplFldList& order = O(Ids::Order)->TemplFldList();
  // ASSERT stops the test before entries 0 and 1 are indexed on a shorter list.
  ASSERT_EQ(order.Count(), 2);
  EXPECT_EQ(order[0]->Id(), 70504);
  EXPECT_EQ(order[0]->Obj(), O(Ids::Order));
  EXPECT_EQ(order[0]->Fld(), F(Ids::OrderNum));
  EXPECT_FALSE(order[0]->HasPath());
  EXPECT_TRUE(order[0]->Path.Empty());
  // Order -> customer -> town: two references in key order, the town's name at the end.
  EXPECT_TRUE(order[1]->HasPath());
  // Path lists the reference fields from the object outwards; Fld is the field read at the far
  // end, not the last reference.
  ASSERT_EQ(order[1]->Path.Count(), 2);
  EXPECT_EQ(order[1]->Path[0], F(Ids::OrderCust));
  EXPECT_EQ(order[1]->Path[1], F(Ids::CustTown));
  EXPECT_EQ(order[1]->Fld(), F(Ids::TownName));
  EXPECT_EQ(order[1]->FldId(), Ids::TownName);
  EXPECT_EQ(O(Ids::Cust)->TemplFldList().Count(), 2);
  EXPECT_FALSE(O(Ids::Cust)->TemplFldList().Modified);
}

TEST_F(ValueTemplates, DisplayTextsOfRecords) {
  struct Case {
    int obj, id;
    const char* text;
  } cases[] = {
      {Ids::Town, 2, "Тула"},          {Ids::Cust, 2, "Петров, Тула"},
      {Ids::Order, 3, "№103, Омск"},    // a field two references away
      {Ids::Order, 4, "№104, Москва"},  // the order's customer, not its payer
      {Ids::Cust, 99, ", "},            // no such record: the places stay empty
  };
  for (const Case& c : cases) EXPECT_EQ(O(c.obj)->GetValueById(c.id), c.text) << c.text;
}

// DebugMessages collects messages while it lives; one display call must give exactly one message,
// the query, and no errors.
TEST_F(ValueTemplates, TheSelectJoinsAlongThePathAndIsShownAsDebugMessage) {
  DebugMessages messages;
  EXPECT_EQ(O(Ids::Order)->GetValueById(1), "№101, Москва");
  EXPECT_TRUE(messages.Errors.isEmpty());
  ASSERT_EQ(messages.Messages.size(), 1);
  // One alias per step of the path: T0 is the order, T1 the customer joined by XCUST_ID, T2 the
  // town joined by the customer's XTOWN_ID. The header ends in "\r\r" and each query line ends in
  // "\r\n".
  EXPECT_EQ(messages.Messages[0].toStdString(),
            QString("Запрос получения значений шаблона для объекта \"Заказ\"\r\r"
                    "select\r\n"
                    "  T0.XORDER_NUM /* Номер */,\r\n"
                    "  T2.XTOWN_NAME /* Название города */\r\n"
                    "from\r\n"
                    "  XORDER T0\r\n"
                    "  join XCUST T1 on T1.XCUST_ID = T0.XCUST_ID\r\n"
                    "  join XTOWN T2 on T2.XTOWN_ID = T1.XTOWN_ID\r\n"
                    "where\r\n"
                    "  T0.XORDER_ID = :0\r\n")
                .toStdString());
}

// Each value goes into the first "%s" left in the text, searched from the start each time. With
// "%s, %s" the name "Пет%sров" first gives "Пет%sров, %s"; the town then fills the "%s" inside the
// name, giving "ПетТуларов, %s".
TEST_F(ValueTemplates, PlacesAreFilledInOrderFromTheStart) {
  TObj* cust = O(Ids::Cust);
  struct Case {
    const char* templ;
    const char* name;  // surname of customer 2
    const char* text;
  } cases[] = {
      {"%s%s", "Петров", "ПетровТула"},  // adjacent places are two places
      {"[%s] %s.", "Петров", "[Петров] Тула."},
      // A value with "%s" in it takes the next value in that place.
      {"%s, %s", "Пет%sров", "ПетТуларов, %s"},
  };
  for (const Case& c : cases) {
    // Only the loaded object's template changes; the name is written in its own transaction so the
    // next read sees it.
    cust->Set("OBJ_TEMPL", c.templ);
    shop::InTransaction(
        [&] { shop::Write("update XCUST set XCUST_NAME = :0 where XCUST_ID = 2", {c.name}); });
    EXPECT_EQ(cust->GetValueById(2), c.text) << c.templ;
  }
}

// Three entries and three places pass the count check, but the second CustName through the same
// empty path shares the first one's column, so only two values reach three places.
TEST_F(ValueTemplates, TheSameFieldThroughTheSamePathIsOneColumn) {
  TObj* cust = O(Ids::Cust);
  cust->TemplFldList().Clear();
  AddTemplFld(cust, Ids::CustName);
  AddTemplFld(cust, Ids::TownName, {Ids::CustTown});
  AddTemplFld(cust, Ids::CustName);
  cust->Set("OBJ_TEMPL", "%s из %s (%s)");
  // Two columns for three places: the last place keeps its "%s".
  EXPECT_EQ(cust->GetValueById(1), "Иванов из Москва (%s)");
}

// Both the order's sum and a rate get one template field on "%s", so the display text is the bare
// column value at two and at four decimal places.
TEST_F(ValueTemplates, FixedPointValuesShowExactly) {
  TObj* order = O(Ids::Order);
  order->TemplFldList().Clear();
  AddTemplFld(order, Ids::OrderSum);
  order->Set("OBJ_TEMPL", "%s");
  TObj* rate = DB->ObjList->GetObjByTable("CURRATE");
  rate->TemplFldList().Clear();
  auto value = std::make_unique<TObjValue>();
  value->SetObj(rate);
  value->SetFld(rate->GetFldByField("CURRATE_VALUE"));
  rate->TemplFldList().Add(std::move(value));
  rate->Set("OBJ_TEMPL", "%s");
  // The smallest currency key, so each inserted rate refers to a currency that exists.
  const Variant curr = Scalar("select min(CURR_ID) from CURR");
  // The edges include zero and negative values, which no rate may be: only the column's type
  // matters here.
  ExecWrite("alter table CURRATE drop constraint CHK_CURRATE_VALUE");
  // id is the order's key, the day of the rate's date and, plus 990000, the rate's key; QDate
  // needs id up to 31, so kFixedEdges can hold at most 31 entries.
  int id = 0;
  for (const FixedEdge& c : kFixedEdges) {
    ++id;
    InTransaction([&] {
      Write("update XORDER set XORDER_SUM = :0 where XORDER_ID = :1",
            {DB->StrToVarByFldType(c.Text, ftNum182), id});
      Write(
          "insert into CURRATE (CURRATE_ID, CURR_ID, CURRATE_DATE, CURRATE_VALUE) "
          "values (:0, :1, :2, :3)",
          {990000 + id, curr, QDate(1990, 1, id), DB->StrToVarByFldType(c.Text, ftNum184)});
    });
    // The two-place column shows c.Num182; the four-place rate shows the edge's text unchanged.
    EXPECT_EQ(order->GetValueById(id), c.Num182) << c.Text;
    EXPECT_EQ(rate->GetValueById(990000 + id), c.Text);
  }
}

// Prepared changes are never undone. The fourth case clears the town's fields while its template
// is still empty from the third, yet expects the missing-fields message: fields are checked before
// the template text.
TEST_F(ValueTemplates, ChecksComeBeforeTheQuery) {
  TObj* town = O(Ids::Town);
  TObj* cust = O(Ids::Cust);
  struct Case {
    std::function<void()> prepare;
    TObj* obj;
    QString error;
  } cases[] = {
      {[&] { cust->Set("OBJ_TEMPL", "%s %s %s"); }, cust,
       "У объекта \"Клиент\" количество значений \"%s\" в шаблоне не соответствует количеству "
       "полей шаблона."},
      {[&] { cust->Set("OBJ_TEMPL", "%s"); }, cust,
       "У объекта \"Клиент\" количество значений \"%s\" в шаблоне не соответствует количеству "
       "полей шаблона."},
      {[&] { town->Set("OBJ_TEMPL", ""); }, town, "У объекта \"Город\" не указан шаблон значения."},
      {[&] { town->TemplFldList().Clear(); }, town,
       "У объекта \"Город\" не указаны поля для шаблона значения."},
  };
  DebugMessages messages;
  for (const Case& c : cases) {
    c.prepare();
    EXPECT_EQ(ErrorTextOf([&] { c.obj->GetValueById(1); }), c.error);
  }
  // No message means every check fired before a select was built.
  EXPECT_TRUE(messages.Messages.isEmpty() && messages.Errors.isEmpty()) << "no select was made";
}

// Assign builds new entries equal to the source's, and the copy's Modified stays false although
// the source's is set.
TEST_F(ValueTemplates, AssignCopiesEntriesButNotTheModifiedFlag) {
  TTemplFldList& source = O(Ids::Order)->TemplFldList();
  source.Modified = true;
  TTemplFldList copy;
  copy.Assign(source);
  EXPECT_FALSE(copy.Modified);
  ASSERT_EQ(copy.Count(), source.Count());
  for (int i = 0; i < copy.Count(); ++i) {
    EXPECT_NE(copy[i], source[i]);
    EXPECT_EQ(copy[i]->Id(), source[i]->Id());
    EXPECT_EQ(copy[i]->Obj(), source[i]->Obj());
    EXPECT_EQ(copy[i]->Fld(), source[i]->Fld());
    EXPECT_EQ(copy[i]->HasPath(), source[i]->HasPath());
    ASSERT_EQ(copy[i]->Path.Count(), source[i]->Path.Count());
    for (int k = 0; k < copy[i]->Path.Count(); ++k) EXPECT_EQ(copy[i]->Path[k], source[i]->Path[k]);
  }
  // A second Assign replaces rather than appends: the town's single entry leaves a count of 1.
  copy.Assign(O(Ids::Town)->TemplFldList());
  EXPECT_EQ(copy.Count(), 1) << "assigning replaces the entries";
}

// The stored entry names an order field for customers with OBJVALUE_HASPATH 0, a field the
// customer object does not own.
TEST_F(ValueTemplates, AFieldOutsideThePathStopsTheLoad) {
  // A template field of customers naming the order number without a path.
  shop::InTransaction([&] {
    shop::Write(
        "insert into OBJVALUE (OBJVALUE_ID, OBJ_ID, FLD_ID, OBJVALUE_HASPATH) "
        "values (70590, :0, :1, 0)",
        {Ids::Cust, Ids::OrderNum});
  });
  DB->Clear();
  // Three messages joined by "\r\n", outermost first: the load step, then the two failed field
  // lookups.
  EXPECT_EQ(ErrorTextOf([&] { DB->Load(); }),
            QString("Объект \"Клиент\": Загрузка шаблона.\r\n"
                    "TObj.GetFldById: В объекте \"Клиент\" поле с кодом \"%1\" не найдено.\r\n"
                    "TFldList.GetFldById: В списке полей поле с кодом \"%1\" не найдено.")
                .arg(Ids::OrderNum));
}

}  // namespace

namespace {

class CatalogueTemplates : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    DB->Load();
  }
};

TEST_F(CatalogueTemplates, ALinkShowsItsChildObjectAndField) {
  // A link reads the child object's caption two references away: link -> field -> object.
  TObj* dep = DB->ObjList->GetObjByTable("DEP");
  int checked = 0;
  for (const TObjLink* link : DB->ObjList->GetObjByTable("OBJ")->ChildList) {
    const TFld& child = *link->ChildFld();
    EXPECT_EQ(dep->GetValueById(link->Id()), child.Obj()->Capt2() + ": " + child.Capt());
    ++checked;
  }
  // More than three links keeps the loop from passing with nothing checked.
  EXPECT_GT(checked, 3);
}

}  // namespace

namespace {

// A database without a DEAL object skips every test here.
class DemoTemplates : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    DB->Load();
    if (shop::Scalar("select count(*) from OBJ where OBJ_TABLE = 'DEAL'") == Variant(0))
      GTEST_SKIP() << "no demo application in the initial database";
  }
};

TEST_F(DemoTemplates, RecordsShowAsTheirTemplatesSay) {
  struct Case {
    const char* table;
    const char* parts;  // the values of the places, read by hand
    const char* templ;
  } cases[] = {
      {"CLIENT", "select CLIENT_ID, CLIENT_NAME from CLIENT", "%1"},
      {"DEAL",
       "select D.DEAL_ID, D.DEAL_NUM, D.DEAL_DATE, C.CLIENT_NAME from DEAL D "
       "join CLIENT C on C.CLIENT_ID = D.CLIENT_ID",
       "№%1 от %2, %3"},
      // The product's name is two references away from a payment's share.
      {"PRODPAYM",
       "select PP.PRODPAYM_ID, P.PROD_NAME, PP.PRODPAYM_SUM from PRODPAYM PP "
       "join DEALPROD DP on DP.DEALPROD_ID = PP.DEALPROD_ID join PROD P on P.PROD_ID = DP.PROD_ID",
       "%1: %2"},
      {"CURRATE",
       "select R.CURRATE_ID, C.CURR_CODE, R.CURRATE_DATE from CURRATE R "
       "join CURR C on C.CURR_ID = R.CURR_ID",
       "%1 на %2"},
  };
  for (const Case& c : cases) {
    TObj* obj = DB->ObjList->GetObjByTable(c.table);
    auto s = DB->CreateIBSQLS();
    s->SetSql(c.parts);
    int rows = 0;
    // At most five rows per table are compared, and the count check after the loop needs at least
    // five.
    for (s->ExecQuery(); !s->Eof() && rows < 5; s->Next(), ++rows) {
      QString expected = c.templ;
      // Each arg call fills the lowest-numbered marker left, so query columns 1, 2, 3 go to %1,
      // %2, %3; column 0 is the key.
      for (int i = 1; i < s->FieldCount(); ++i) expected = expected.arg(s->Field(i).toString());
      EXPECT_EQ(obj->GetValueById(VarAsInt(s->Field(0))), expected) << c.table;
    }
    EXPECT_EQ(rows, 5) << c.table;
  }
}

}  // namespace
