// Loads and saves two large nested-set trees: a hierarchy of 5,000 user groups (100 groups of
// 49 subgroups under the root; saving is adding a group, which rewrites every row's bounds, and
// deleting it again) and a card of 20,000 controls (200 tab sheets of 99 labels under the root;
// saving replaces every stored control, measured also as hand-written statements doing the same
// delete and inserts, the floor the engine sets). Prints the median wall and processor time of
// each (goal: well under a second each).
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include "benchutil.h"
#include "db/fbclient.h"
#include "db/tdb.h"
#include "layouts/card.h"
#include "layouts/tree.h"
#include "meta/nestedset.h"
#include "meta/obj.h"
#include "records/writebracket.h"

namespace {

constexpr int kGroups = 100, kSubgroups = 49;
constexpr int kSheets = 200, kLabels = 99;
constexpr int kCardId = 100000;
constexpr int kRuns = 5;

// Bounds of a root with ATop children of ASub children each, in pre-order.
struct TRow {
  int Lft, Rgt;
};
std::vector<TRow> twoLevels(int ATop, int ASub) {
  std::vector<TRow> rows{{1, 2 * (1 + ATop * (1 + ASub))}};
  int counter = 1;
  for (int t = 0; t < ATop; ++t) {
    const int lft = ++counter;
    rows.push_back({lft, lft + 2 * ASub + 1});
    for (int s = 0; s < ASub; ++s) {
      const int leaf = ++counter;
      rows.push_back({leaf, ++counter});
    }
    ++counter;
  }
  return rows;
}

void fillGroups() {
  TWriteBracket bracket;
  auto s = DB->CreateIBSQLC();
  s->SetSql("delete from USRGRP where USRGRP_ID <> 1");
  s->ExecQuery();
  s->SetSql(
      "insert into USRGRP (USRGRP_ID, USRGRP_LFT, USRGRP_RGT, USRGRP_NAME) "
      "values (:ID, :L, :R, :N)");
  const auto rows = twoLevels(kGroups, kSubgroups);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    s->SetParam("ID", int(i) + 1);
    s->SetParam("L", rows[i].Lft);
    s->SetParam("R", rows[i].Rgt);
    s->SetParam("N", QStringLiteral("Группа %1").arg(i));
    s->ExecQuery();
  }
  s->SetSql("update USRGRP set USRGRP_RGT = :R where USRGRP_ID = 1");
  s->SetParam("R", rows[0].Rgt);
  s->ExecQuery();
  s->SetSql(QStringLiteral("alter sequence USRGRP_ID restart with %1").arg(rows.size() + 1));
  s->ExecQuery();
  bracket.Commit();
}

void fillCard() {
  TWriteBracket bracket;
  auto s = DB->CreateIBSQLC();
  s->SetSql(QStringLiteral("insert into CARD (CARD_ID, CARD_CAPT, CARD_WIDTH, CARD_HEIGHTATR, "
                           "CARD_HEIGHTDET) values (%1, 'Большая', 600, 400, 0)")
                .arg(kCardId));
  s->ExecQuery();
  s->SetSql(
      "insert into CTRLTREE (CTRLTREE_ID, CARD_ID, CTRLTREE_LFT, CTRLTREE_RGT, CTRLTRTP_ID, "
      "CTRLTREE_CAPT, CTRLTREE_CLEFT, CTRLTREE_CTOP) values (:ID, :CARD, :L, :R, :T, :C, 8, :TOP)");
  const auto rows = twoLevels(kSheets, kLabels);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const bool root = i == 0, sheet = !root && rows[i].Rgt > rows[i].Lft + 1;
    s->SetParam("ID", DB->GetGenId("CTRLTREE_ID"));
    s->SetParam("CARD", kCardId);
    s->SetParam("L", rows[i].Lft);
    s->SetParam("R", rows[i].Rgt);
    s->SetParam("T", DB->CtrlTreeTypeToCode(root ? ctRoot : sheet ? ctTabSheet : ctLabel));
    s->SetParam("C", QStringLiteral("Контрол %1").arg(i));
    s->SetParam("TOP", int(i % 100) * 22);
    s->ExecQuery();
  }
  bracket.Commit();
}

// Median wall and processor time of ARuns calls, in milliseconds: the difference is mostly the
// engine waiting for the disk (forced writes).
struct TTimes {
  double Wall, Cpu;
};
TTimes measure(const std::function<void()>& AFunc) {
  std::vector<double> cpu;
  const double wall = MedianSeconds(
      [&] {
        const std::clock_t start = std::clock();
        AFunc();
        cpu.push_back(double(std::clock() - start) / CLOCKS_PER_SEC);
      },
      kRuns);
  std::sort(cpu.begin(), cpu.end());
  return {wall * 1e3, cpu[cpu.size() / 2] * 1e3};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TBenchDatabase bench;
  TDB& db = bench.LoadAsFirstUser();
  fillGroups();
  fillCard();

  TObj* groups = db.ObjList->GetObjByTable("USRGRP");
  TTree tree;
  const TTimes treeLoad = measure([&] { tree.Load(groups); });
  const TTimes treeAdd = measure([&] {
    auto item = tree.CreateTreeItem();
    item->SetCapt(QStringLiteral("Новая"));
    TTreeItem* parent = tree.RootTreeItem->TreeItemList[kGroups / 2];
    tree.Add(parent, std::move(item));
  });
  const TTimes treeDelete = measure([&] {
    TTreeItem* middle = tree.RootTreeItem->TreeItemList[kGroups / 2];
    tree.Delete(middle->TreeItemList.Last());
  });

  TCard card;
  const TTimes cardLoad = measure([&] { card.LoadById(kCardId); });
  const TTimes cardSave = measure([&] {
    TWriteBracket bracket;
    card.SaveTree();
    bracket.Commit();
  });
  card.LoadById(kCardId);
  // The floor: the same delete and inserts as hand-written statements, keys in one step.
  const TTimes cardByHand = measure([&] {
    TWriteBracket bracket;
    auto s = DB->CreateIBSQLC();
    s->SetSql(QStringLiteral("delete from CTRLTREE where CARD_ID = %1").arg(kCardId));
    s->ExecQuery();
    const auto numbers = NumberNestedSet(*card.RootCtrlTree, &TCtrlTree::CtrlTreeList);
    s->SetSql(
        QStringLiteral("select gen_id(CTRLTREE_ID, %1) from RDB$DATABASE").arg(numbers.size()));
    s->ExecQuery();
    int key = s->Field(0).toInt() - int(numbers.size());
    s->Close();
    s->SetSql(
        "insert into CTRLTREE (CTRLTREE_ID, CARD_ID, CTRLTREE_LFT, CTRLTREE_RGT, CTRLTRTP_ID, "
        "CTRLTREE_CAPT, CTRLTREE_CLEFT, CTRLTREE_CTOP, CTRLTREE_ROADD, CTRLTREE_ROEDT) "
        "values (:ID, :CARD, :L, :R, :T, :C, :LEFT, :TOP, 0, 0)");
    for (const auto& number : numbers) {
      const TCtrlTree& node = *number.Node;
      s->SetParam("ID", ++key);
      s->SetParam("CARD", kCardId);
      s->SetParam("L", number.Lft);
      s->SetParam("R", number.Rgt);
      s->SetParam("T", node.FldByField("CTRLTRTP_ID").Value);
      s->SetParam("C", node.Capt());
      s->SetParam("LEFT", node.CLeft());
      s->SetParam("TOP", node.CTop());
      s->ExecQuery();
    }
    bracket.Commit();
  });

  auto row = [](const char* AWhat, const TTimes& ATimes) {
    std::printf("  %-7s %8.1f ms wall %8.1f ms processor\n", AWhat, ATimes.Wall, ATimes.Cpu);
  };
  std::printf("hierarchy of %d groups (add and delete rewrite every row's bounds):\n",
              int(NumberNestedSet(*tree.RootTreeItem, &TTreeItem::TreeItemList).size()));
  row("load", treeLoad);
  row("add", treeAdd);
  row("delete", treeDelete);
  std::printf("card of %d controls (save replaces every row):\n",
              int(NumberNestedSet(*card.RootCtrlTree, &TCtrlTree::CtrlTreeList).size()));
  row("load", cardLoad);
  row("save", cardSave);
  row("by hand", cardByHand);
  std::printf("(median of %d runs)\n", kRuns);
  return 0;
}
