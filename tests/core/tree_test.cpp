// User hierarchies kept as nested sets: loading, adding, renaming and deleting groups against
// the engine, each change in its own write transaction.
#include <gtest/gtest.h>

#include <QStringList>
#include <climits>

#include "db/fbclient.h"
#include "layouts/tree.h"
#include "support/recordscatalogue.h"

namespace {

using rec::Ids;

// Fixture over the records catalogue with a log table and trigger added, loaded as the
// administrator; the helpers render stored rows, the loaded tree and the log as comparable text.
class Hierarchies : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    rec::Catalogue catalogue;
    // Every row statement on the hierarchy leaves a trace, so tests can count them.
    rec::Catalogue::Ddl("create table RGRPLOG (RGRPLOG_OP varchar(1), RGRP_ID integer)");
    // One log row per inserted, updated or deleted RGRP row: 'I', 'U' or 'D' with the key taken
    // from new or, on delete, old.
    rec::Catalogue::Ddl(
        "create trigger RGRP_LOG for RGRP after insert or update or delete as begin "
        "insert into RGRPLOG values (case when inserting then 'I' when updating then 'U' "
        "else 'D' end, coalesce(new.RGRP_ID, old.RGRP_ID)); end");
    DB->Load();
    // The administrator passes the rights checks; AddingNeedsTheRightToAdd switches to another
    // user.
    DB->CurrentUserId = Ids::Admin;
  }

  static TObj* Grp() { return DB->ObjList->GetObjById(Ids::Grp); }

  // The stored rows as "id:name(lft,rgt)" in Lft order.
  static QString Stored() {
    auto s = DB->CreateIBSQLS();
    // Ordering by Lft lists a nested-set tree in pre-order, the order InMemory walks, so the two
    // strings match exactly when stored and loaded bounds agree.
    s->SetSql("select RGRP_ID, RGRP_NAME, RGRP_LFT, RGRP_RGT from RGRP order by RGRP_LFT");
    QStringList rows;
    for (s->ExecQuery(); !s->Eof(); s->Next())
      rows << QString("%1:%2(%3,%4)")
                  .arg(s->Field(0).toString(), s->Field(1).toString(), s->Field(2).toString(),
                       s->Field(3).toString());
    return rows.join(' ');
  }
  // The in-memory tree in pre-order, same form.
  static QString InMemory(const TTreeItem& AItem) {
    QString text =
        QString("%1:%2(%3,%4)").arg(AItem.Id()).arg(AItem.Capt()).arg(AItem.Lft()).arg(AItem.Rgt());
    for (const TTreeItem* child : AItem.TreeItemList) text += ' ' + InMemory(*child);
    return text;
  }
  // Вторая gets two subgroups and a last group follows it.
  static void TwoSubgroupsAndALastGroup() {
    // The root grows from (1,6) to (1,12) and Вторая from (4,5) to (4,9); Раз (5,6) and Два (7,8)
    // sit inside Вторая, and Последняя (10,11) follows it.
    rec::InTransaction([] {
      rec::Write("update RGRP set RGRP_RGT = 12 where RGRP_ID = 1");
      rec::Write("update RGRP set RGRP_RGT = 9 where RGRP_ID = 3");
      rec::Write("insert into RGRP values (4, 5, 6, 'Раз')");
      rec::Write("insert into RGRP values (5, 7, 8, 'Два')");
      rec::Write("insert into RGRP values (6, 10, 11, 'Последняя')");
    });
  }
  // The row statements run since the last call, as their kinds in order.
  static QString Log() {
    auto s = DB->CreateIBSQLS();
    s->SetSql("select list(RGRPLOG_OP, '') from RGRPLOG");
    s->ExecQuery();
    const QString ops = s->Field(0).toString();
    // Emptying the log after reading it makes each call report only what ran since the previous
    // call.
    rec::InTransaction([] { rec::Write("delete from RGRPLOG"); });
    return ops;
  }
};

TEST_F(Hierarchies, BoundsAloneGiveTheShape) {
  TTree tree;
  tree.Load(Grp());
  ASSERT_NE(tree.RootTreeItem, nullptr);
  EXPECT_EQ(InMemory(*tree.RootTreeItem), "1:Все(1,6) 2:Первая(2,3) 3:Вторая(4,5)");
  EXPECT_EQ(tree.RootTreeItem->TreeItemList[1]->Parent, tree.RootTreeItem.get());

  // Deeper: a chain and a sibling after it.
  rec::InTransaction([] {
    rec::Write("update RGRP set RGRP_RGT = 10 where RGRP_ID = 1");
    rec::Write("update RGRP set RGRP_RGT = 7 where RGRP_ID = 3");
    rec::Write("insert into RGRP values (4, 5, 6, 'Внутри')");
    rec::Write("insert into RGRP values (5, 8, 9, 'Последняя')");
  });
  // Loading again replaces the tree's contents with the rows now stored.
  tree.Load(Grp());
  EXPECT_EQ(InMemory(*tree.RootTreeItem),
            "1:Все(1,10) 2:Первая(2,3) 3:Вторая(4,7) 4:Внутри(5,6) 5:Последняя(8,9)");
  EXPECT_EQ(tree.RootTreeItem->TreeItemList[1]->TreeItemList[0]->Capt(), "Внутри");
}

TEST_F(Hierarchies, ARowThatFitsNowhereStopsTheLoad) {
  // Row 9 at (10,11) lies outside the root's (1,6), so no item can hold it.
  rec::InTransaction([] { rec::Write("insert into RGRP values (9, 10, 11, 'Чужая')"); });
  TTree tree;
  EXPECT_EQ(ErrorOf([&] { tree.Load(Grp()); }),
            "Обнаружено нарушение структуры дерева для объекта \"Группа\".");
}

TEST_F(Hierarchies, AddingRenumbersAndRewritesEveryOtherRow) {
  TTree tree;
  tree.Load(Grp());
  Log();
  // A new item has no key yet; Add takes ownership and returns the item as placed in the tree.
  auto item = tree.CreateTreeItem();
  EXPECT_TRUE(item->FldByField("RGRP_ID").Value.isNull());
  item->SetCapt("Третья");
  TTreeItem* added = tree.Add(tree.RootTreeItem.get(), std::move(item));
  EXPECT_EQ(added->Id(), 100) << "the key comes from the sequence into the item";
  EXPECT_EQ(added->Parent, tree.RootTreeItem.get());
  EXPECT_EQ(Stored(), "1:Все(1,8) 2:Первая(2,3) 3:Вторая(4,5) 100:Третья(6,7)");
  EXPECT_EQ(InMemory(*tree.RootTreeItem), "1:Все(1,8) 2:Первая(2,3) 3:Вторая(4,5) 100:Третья(6,7)");
  // Only the root's right bound changed, 6 to 8, yet Первая and Вторая are written too.
  EXPECT_EQ(Log(), "IUUU") << "the new row with its bounds, then the three others";
  EXPECT_FALSE(DB->InTransaction());

  // Under a child: everything after it shifts.
  auto inner = tree.CreateTreeItem();
  inner->SetCapt("Вложенная");
  // Under Первая (2,3) the new item takes (3,4), Первая widens to (2,5), rows to its right move by
  // 2 and the root ends at 10.
  tree.Add(tree.RootTreeItem->TreeItemList[0], std::move(inner));
  EXPECT_EQ(Stored(), "1:Все(1,10) 2:Первая(2,5) 101:Вложенная(3,4) 3:Вторая(6,7) 100:Третья(8,9)");
  EXPECT_EQ(Log(), "IUUUU");
}

// Empty or blank-only captions are stored as null; other text keeps its spaces.
TEST_F(Hierarchies, RenamingStoresTheCaptionOrNullForBlanks) {
  TTree tree;
  tree.Load(Grp());
  TTreeItem* first = tree.RootTreeItem->TreeItemList[0];
  struct Case {
    QString typed;
    Variant stored;
  } cases[] = {
      {"Главная ", "Главная "}, {"", Variant::Null()}, {"   ", Variant::Null()}, {" а ", " а "}};
  for (const Case& c : cases) {
    first->SetCapt(c.typed);
    tree.Update(first);
    EXPECT_EQ(rec::Scalar("select RGRP_NAME from RGRP where RGRP_ID = 2"), c.stored)
        << c.typed.toStdString();
  }
  EXPECT_FALSE(DB->InTransaction());
}

// Вторая (4,9) and its subgroups go in one delete; the rest move left by the span's width, 9 - 4 +
// 1 = 6, so Последняя goes from (10,11) to (4,5) and the root from 12 to 6.
TEST_F(Hierarchies, DeletingRemovesTheSubtreeInOneStatementAndRewritesTheRest) {
  TwoSubgroupsAndALastGroup();
  TTree tree;
  tree.Load(Grp());
  Log();
  TTreeItem* second = tree.RootTreeItem->TreeItemList[1];
  ASSERT_EQ(second->TreeItemList.Count(), 2);
  QStringList before;
  // The hook runs inside the delete's transaction, once, for the named item only.
  tree.OnBeforeDelete = [&](TTreeItem* AItem) {
    EXPECT_TRUE(DB->InTransaction());
    before << AItem->Capt();
  };
  tree.Delete(second);
  EXPECT_EQ(before, QStringList{"Вторая"});
  EXPECT_EQ(Stored(), "1:Все(1,6) 2:Первая(2,3) 6:Последняя(4,5)");
  EXPECT_EQ(InMemory(*tree.RootTreeItem), "1:Все(1,6) 2:Первая(2,3) 6:Последняя(4,5)");
  EXPECT_EQ(Log(), "DDDUUU") << "three rows by one delete, then every remaining row";
  EXPECT_EQ(ErrorOf([&] { tree.Delete(tree.RootTreeItem.get()); }),
            "TTree.Delete: Корень дерева удалить нельзя.");
}

// The check allows the new row at (3,4) but not the root's new right bound of 8.
TEST_F(Hierarchies, AFailedAddLeavesTheTableAndTheLoadedTreeAsTheyWere) {
  // The new row fits the check; rewriting the root's bounds does not.
  rec::Catalogue::Ddl("alter table RGRP add constraint RGRP_SMALL check (RGRP_RGT <= 7)");
  TTree tree;
  tree.Load(Grp());
  const QString stored = Stored();
  TTreeItem* first = tree.RootTreeItem->TreeItemList[0];
  auto item = tree.CreateTreeItem();
  item->SetCapt("Лишняя");
  // The engine's error reaches the caller and the transaction is rolled back.
  EXPECT_THROW(tree.Add(first, std::move(item)), fb::Error);
  EXPECT_FALSE(DB->InTransaction());
  EXPECT_EQ(Stored(), stored);
  // The loaded tree drops the unsaved item and takes back its earlier bounds.
  EXPECT_EQ(InMemory(*tree.RootTreeItem), stored) << "the unsaved item left the loaded tree";

  // The next change works from the stored bounds: with the unsaved row still in, Вторая would
  // be deleted by bounds two past its own and the rewrite would make Первая overlap it.
  rec::Catalogue::Ddl("alter table RGRP drop constraint RGRP_SMALL");
  tree.Delete(tree.RootTreeItem->TreeItemList[1]);
  EXPECT_EQ(Stored(), "1:Все(1,4) 2:Первая(2,3)");
  EXPECT_EQ(InMemory(*tree.RootTreeItem), Stored());
}

// With the access row given here, the second user's add is refused before anything is written.
TEST_F(Hierarchies, AddingNeedsTheRightToAdd) {
  rec::InTransaction([] { rec::Catalogue::Acc(Ids::Second, Ids::Grp, aFull, aFull, false); });
  DB->CurrentUserId = Ids::Second;
  TTree tree;
  tree.Load(Grp());
  const QString stored = Stored();
  auto item = tree.CreateTreeItem();
  item->SetCapt("Чужая");
  EXPECT_EQ(ErrorOf([&] { tree.Add(tree.RootTreeItem.get(), std::move(item)); }),
            "У вас нет доступа добавлять записи в объект \"Группа\".");
  EXPECT_FALSE(DB->InTransaction());
  EXPECT_EQ(Stored(), stored);
}

// Stored bounds that do not form a tree are refused; trees with gaps between their bounds, up to
// the integer limit, still load.
TEST_F(Hierarchies, BoundsThatDoNotFormATreeAreRefused) {
  struct Row {
    int id, lft, rgt;
  };
  struct Case {
    const char* what;
    std::vector<Row> rows;
    bool loads;
  } cases[] = {
      {"a root with Rgt 0", {{1, 1, 0}}, false},
      {"a root with equal bounds", {{1, 1, 1}}, false},
      {"two rows with the same Lft", {{1, 1, 6}, {2, 2, 3}, {3, 2, 5}}, false},
      {"a Lft equal to a sibling's Rgt", {{1, 1, 6}, {2, 2, 3}, {3, 3, 4}}, false},
      {"a child ending at its parent's Rgt", {{1, 1, 6}, {2, 2, 6}}, false},
      {"a child outside its parent", {{1, 1, 4}, {2, 2, 5}}, false},
      {"a child crossing into its sibling", {{1, 1, 10}, {2, 2, 5}, {3, 3, 8}}, false},
      {"a row after the root", {{1, 1, 4}, {2, 2, 3}, {3, 5, 6}}, false},
      {"a child ending at the integer limit", {{1, 1, 6}, {2, 2, INT_MAX}}, false},
      {"two bounds at the integer limit", {{1, 1, INT_MAX}, {2, 2, INT_MAX}}, false},
      {"a row starting at the integer limit", {{1, 1, INT_MAX}, {2, INT_MAX, INT_MAX}}, false},
      {"a root up to the integer limit", {{1, 1, INT_MAX}, {2, 2, 3}, {3, 4, 5}}, true},
      {"a gap before the last child", {{1, 1, 20}, {2, 2, 9}, {3, 3, 4}, {4, 10, 11}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptying and refilling in one transaction makes each case load only its own rows.
    rec::InTransaction([&] {
      rec::Write("delete from RGRP");
      for (const Row& r : c.rows)
        rec::Write("insert into RGRP values (:0, :1, :2, 'Г')", {r.id, r.lft, r.rgt});
    });
    TTree tree;
    if (c.loads) {
      // Both loading cases have exactly two children under the root, despite gaps between bounds.
      tree.Load(Grp());
      EXPECT_EQ(tree.RootTreeItem->TreeItemList.Count(), 2);
    } else {
      // The integer-limit cases show bounds do not wrap: a row ending or starting at INT_MAX
      // outside or on a parent's bound is refused, while a root ending there loads.
      EXPECT_EQ(ErrorOf([&] { tree.Load(Grp()); }),
                "Обнаружено нарушение структуры дерева для объекта \"Группа\".");
    }
  }
}

TEST_F(Hierarchies, AFailedDeleteLeavesTheTableAndTheLoadedTreeAsTheyWere) {
  TwoSubgroupsAndALastGroup();
  // Rewriting the bounds of a row named in RGRPFAIL fails inside the engine.
  rec::Catalogue::Ddl("create table RGRPFAIL (RGRP_ID integer)");
  rec::Catalogue::Ddl("create exception RGRP_BOUNDS 'bounds rewrite refused'");
  // The trigger raises RGRP_BOUNDS before any update of a row listed in RGRPFAIL.
  rec::Catalogue::Ddl(
      "create trigger RGRP_FAIL for RGRP before update as begin "
      "if (exists (select * from RGRPFAIL F where F.RGRP_ID = new.RGRP_ID)) then "
      "exception RGRP_BOUNDS; end");
  TTree tree;
  tree.Load(Grp());
  const QString stored = Stored(), loaded = InMemory(*tree.RootTreeItem);
  TTreeItem* second = tree.RootTreeItem->TreeItemList[1];
  // The last row of the rewrite: every other row has been rewritten when it fails.
  rec::InTransaction([] { rec::Write("insert into RGRPFAIL values (6)"); });
  // Listing Последняя (6) lets the delete and the rewrites of rows 1 and 2 run first; the failure
  // then rolls all of it back.
  EXPECT_THROW(tree.Delete(second), fb::Error);
  EXPECT_FALSE(DB->InTransaction());
  EXPECT_EQ(Stored(), stored);
  EXPECT_EQ(InMemory(*tree.RootTreeItem), loaded);
  // The same item object stays in place; the tree restores it rather than building new items.
  EXPECT_EQ(tree.RootTreeItem->TreeItemList[1], second);
  EXPECT_EQ(second->TreeItemList[1]->Capt(), "Два");

  // The next change works from the tree as it is stored.
  rec::InTransaction([] { rec::Write("delete from RGRPFAIL"); });
  auto item = tree.CreateTreeItem();
  item->SetCapt("Новая");
  // The root (1,12) widens to 14 and Новая takes (12,13) after Последняя.
  tree.Add(tree.RootTreeItem.get(), std::move(item));
  EXPECT_EQ(Stored(),
            "1:Все(1,14) 2:Первая(2,3) 3:Вторая(4,9) 4:Раз(5,6) 5:Два(7,8) 6:Последняя(10,11) "
            "100:Новая(12,13)");
  EXPECT_EQ(InMemory(*tree.RootTreeItem), Stored());
  // Вторая's span (4,9) is 6 wide, so the root goes from 14 to 8, Последняя to (4,5) and Новая to
  // (6,7).
  tree.Delete(second);
  EXPECT_EQ(Stored(), "1:Все(1,8) 2:Первая(2,3) 6:Последняя(4,5) 100:Новая(6,7)");
  EXPECT_EQ(InMemory(*tree.RootTreeItem), Stored());
}

}  // namespace
