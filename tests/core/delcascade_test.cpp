// What a delete takes with it on the demo database: the rows the engine's cascading foreign
// keys and the links' child-deleting triggers remove, counted before the delete, and the
// subgroups of a group.
#include <gtest/gtest.h>

#include <map>

#include "layouts/tree.h"
#include "meta/obj.h"
#include "records/delcascade.h"
#include "support/demodb.h"

namespace {

// The tables RowsNow counts before and after each real delete; rows removed from a table missing
// here would go unchecked against the counts.
const char* const kDealTables[] = {"DEAL",     "DEALPROD", "DEALPAYM",
                                   "DEALSHIP", "PRODPAYM", "PRODSHIP"};

// Tests count the cascade first and then, in one test, run the delete, so the two can be compared
// table by table.
class DeleteCascade : public DemoDbTest {
 protected:
  void SetUp() override {
    DemoDbTest::SetUp();
    // Every test here runs logged in as "sokolova", so the counts come from that user's session.
    LoginAs("sokolova");
  }

  // Counts per table, as "TABLE" → rows.
  static std::map<QString, int> ByTable(const std::vector<TDeleteCascadeCount>& ACounts) {
    // Counts keyed by the counted object's table; if two counts name the same table the later one
    // wins.
    std::map<QString, int> tables;
    for (const auto& count : ACounts) {
      // A count without an object fails the test under its caption and is then skipped, so the map
      // lookup never dereferences null.
      EXPECT_NE(count.Obj, nullptr) << count.Capt.toStdString();
      if (count.Obj) tables[count.Obj->Table()] = count.Count;
    }
    return tables;
  }
  // Total rows of each deal table at the moment of the call, taken once before and once after the
  // delete.
  static std::map<QString, int> RowsNow() {
    std::map<QString, int> rows;
    for (const char* table : kDealTables)
      rows[table] = Int(QStringLiteral("select count(*) from %1").arg(table));
    return rows;
  }
};

// A deal line with both payment and shipment shares.
const char kLineWithShares[] =
    "select min(L.DEALPROD_ID) from DEALPROD L "
    "where exists (select * from PRODPAYM P where P.DEALPROD_ID = L.DEALPROD_ID) "
    "and exists (select * from PRODSHIP S where S.DEALPROD_ID = L.DEALPROD_ID)";

// Nothing is deleted here: the counts and the question are checked against rows counted directly
// for the same line.
TEST_F(DeleteCascade, ADealLineTakesItsPaymentAndShipmentShares) {
  const int line = Int(kLineWithShares);
  const int paid = Int("select count(*) from PRODPAYM where DEALPROD_ID = :0", {line});
  const int shipped = Int("select count(*) from PRODSHIP where DEALPROD_ID = :0", {line});
  // Both shares must exist, or the two expected entries and their order would mean nothing.
  ASSERT_GT(paid, 0);
  ASSERT_GT(shipped, 0);
  const auto counts = CountDeleteCascade(Obj("DEALPROD"), line);
  // Exactly two entries, payments first and shipments second; the question lists them in that
  // order.
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[0].Capt, "Оплаты товаров");
  EXPECT_EQ(counts[0].Count, paid);
  EXPECT_EQ(counts[1].Capt, "Отгрузки товаров");
  EXPECT_EQ(counts[1].Count, shipped);
  // With 3 payment shares and 2 shipped quantities the expected text ends "— 3, \"Отгрузки
  // товаров\" — 2.".
  EXPECT_EQ(DeleteRecordQuestion(counts),
            QStringLiteral("Удалить запись? Вместе с ней будут удалены: \"Оплаты товаров\" — %1, "
                           "\"Отгрузки товаров\" — %2.")
                .arg(paid)
                .arg(shipped));
}

// Each case is deleted for real afterwards: what was counted is what went.
TEST_F(DeleteCascade, TheCountsAreTheRowsTheDeleteRemoves) {
  struct Case {
    const char* Table;
    const char* Record;  // a select of the record's key
  };
  // The DEAL record has payments with shares and a shipment, so its shares are reachable both
  // through its lines and through its payments.
  const Case cases[] = {
      {"DEALPROD", kLineWithShares},
      // A payment's shares are also those of the deal's lines: each share counts once.
      {"DEAL",
       "select min(D.DEAL_ID) from DEAL D where exists (select * from PRODPAYM P join DEALPAYM M "
       "on M.DEALPAYM_ID = P.DEALPAYM_ID where M.DEAL_ID = D.DEAL_ID) and exists (select * from "
       "DEALSHIP S where S.DEAL_ID = D.DEAL_ID)"},
      {"DEALPAYM", "select min(DEALPAYM_ID) from DEALPAYM"},
      {"DEALSHIP", "select max(DEALSHIP_ID) from DEALSHIP"},
      {"PRODSHIP", "select min(PRODSHIP_ID) from PRODSHIP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Table);
    const int id = Int(c.Record);
    // The counts are taken before the rows, and both before the delete, so the counts cannot see
    // the delete's effect.
    const auto counts = ByTable(CountDeleteCascade(Obj(c.Table), id));
    const auto before = RowsNow();
    // The key column is the table name plus "_ID", e.g. "delete from DEALPROD where DEALPROD_ID =
    // :0".
    InTransaction(
        [&] { Write(QStringLiteral("delete from %1 where %1_ID = :0").arg(c.Table), {id}); });
    const auto after = RowsNow();
    for (const char* table : kDealTables) {
      // Rows lost minus the deleted record itself in its own table; e.g. for a line with 3 shares,
      // PRODPAYM 120 → 117 gives 3, while DEALPROD 200 → 199 gives 0.
      const int gone = before.at(table) - after.at(table) - (QString(table) == c.Table ? 1 : 0);
      // A table the counts leave out must lose no rows at all.
      EXPECT_EQ(counts.count(table) ? counts.at(table) : 0, gone) << table;
    }
  }
}

TEST_F(DeleteCascade, ARecordThatTakesNothingKeepsThePlainQuestion) {
  // For the lowest key of each of these tables the counts are empty, and an empty list gives the
  // question with nothing appended.
  for (const char* table : {"PRODSHIP", "CLIENT", "PROD"}) {
    const auto counts =
        CountDeleteCascade(Obj(table), Int(QStringLiteral("select min(%1_ID) from %1").arg(table)));
    EXPECT_TRUE(counts.empty()) << table;
    EXPECT_EQ(DeleteRecordQuestion(counts), "Удалить запись?");
  }
}

// A link whose parent deletes the child rows by its trigger counts like a cascading key, and
// what those rows take goes with them.
TEST_F(DeleteCascade, AChildDeletingTriggerOfALinkIsFollowed) {
  // The link from CLIENT to its deals, whose flag is switched on and off below.
  TObjLink* deals = Obj("CLIENT")->ChildList.GetByChiObjTable("DEAL");
  ASSERT_NE(deals, nullptr);
  // A client with at least one deal, so following the link must find rows.
  const int client =
      Int("select min(CLIENT_ID) from CLIENT C where exists (select * from DEAL D "
          "where D.CLIENT_ID = C.CLIENT_ID)");
  // With the flag as loaded, the link is not followed and nothing is counted.
  EXPECT_TRUE(CountDeleteCascade(Obj("CLIENT"), client).empty());
  // The flag is set only around the count and reset right after it, before any expectation can
  // stop the test and leave it on.
  deals->Set(QStringLiteral("DEP_DELTR"), 1);
  const auto counts = ByTable(CountDeleteCascade(Obj("CLIENT"), client));
  deals->Set(QStringLiteral("DEP_DELTR"), 0);
  const QString ofClient = QStringLiteral(" where D.CLIENT_ID = :0");
  // Each expected count is reached from the client's deals; at() throws, failing the test, if a
  // table was not counted.
  EXPECT_EQ(counts.at("DEAL"), Int("select count(*) from DEAL D" + ofClient, {client}));
  EXPECT_EQ(counts.at("DEALPROD"),
            Int("select count(*) from DEALPROD L join DEAL D on D.DEAL_ID = L.DEAL_ID" + ofClient,
                {client}));
  // Payment shares are expected through the deals' payments, as in the DEAL delete case above.
  EXPECT_EQ(counts.at("PRODPAYM"),
            Int("select count(*) from PRODPAYM P join DEALPAYM M on M.DEALPAYM_ID = P.DEALPAYM_ID "
                "join DEAL D on D.DEAL_ID = M.DEAL_ID" +
                    ofClient,
                {client}));
}

TEST_F(DeleteCascade, AGroupCountsTheSubgroupsItTakes) {
  TTree tree;
  tree.Load(Obj("PRODGRP"));
  struct Case {
    const char* Name;
    int Subgroups;
  };
  for (const Case& c :
       {Case{"Все товары", 9}, Case{"Компьютеры", 2}, Case{"Периферия", 2}, Case{"Услуги", 0}}) {
    // Only the root and its direct children are searched; a deeper name fails the assertion below.
    const TTreeItem* item = tree.RootTreeItem.get();
    if (item->Capt() != c.Name)
      for (const TTreeItem* child : item->TreeItemList)
        if (child->Capt() == c.Name) item = child;
    ASSERT_EQ(item->Capt(), c.Name);
    EXPECT_EQ(tree.CountSubItems(item), c.Subgroups) << c.Name;
  }
}

}  // namespace
