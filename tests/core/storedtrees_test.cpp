// Every tree the initial database stores (card controls, layout columns, filters, user
// hierarchies) passes the loaders' structure checks whole.
#include <gtest/gtest.h>

#include <QList>

#include "db/fbclient.h"
#include "db/tdb.h"
#include "layouts/card.h"
#include "layouts/tbl.h"
#include "layouts/tree.h"
#include "meta/nestedset.h"
#include "meta/obj.h"
#include "sql/filter.h"
#include "support/demodb.h"

namespace {

// Owners returns every row of AOwners in key order, each with the number of ATable rows carrying
// its key. The count comes from a correlated subquery, so an owner with no rows appears with 0.
class StoredTrees : public DemoDbTest {
 protected:
  // Each owner key with the number of its rows in ATable.
  static QList<std::pair<int, int>> Owners(const QString& AOwners, const QString& ATable,
                                           const QString& AKey) {
    auto s = DB->CreateIBSQLS();
    s->SetSql(QStringLiteral("select O.%2, (select count(*) from %1 T where T.%2 = O.%2) "
                             "from %3 O order by O.%2")
                  .arg(ATable, AKey, AOwners));
    QList<std::pair<int, int>> owners;
    for (s->ExecQuery(); !s->Eof(); s->Next())
      owners << std::pair{int(s->Field(0).toInt()), int(s->Field(1).toInt())};
    return owners;
  }
  template <class T>
  static int Nodes(T* ARoot, TPtrList<T> T::*AChildren) {
    // Counts the nodes reachable from ARoot through AChildren by numbering them as a nested set.
    // An absent root counts 0, which matches an owner with no stored rows.
    return ARoot ? int(NumberNestedSet(*ARoot, AChildren).size()) : 0;
  }
};

// Each loaded tree must have exactly as many nodes as its owner has rows, so a row the loader
// drops or repeats shows up as a mismatch. Cards and layouts must exist; the filter loop accepts
// an empty list.
TEST_F(StoredTrees, EveryStoredTreeLoadsWhole) {
  LoginAs(QStringLiteral("zuvard"));
  const auto cards = Owners("CARD", "CTRLTREE", "CARD_ID");
  ASSERT_FALSE(cards.isEmpty());
  for (const auto& [id, rows] : cards) {
    TCard card;
    ASSERT_TRUE(card.LoadById(id)) << id;
    EXPECT_EQ(Nodes(card.RootCtrlTree.get(), &TCtrlTree::CtrlTreeList), rows) << "card " << id;
  }
  const auto layouts = Owners("TBL", "TBLTREE", "TBL_ID");
  ASSERT_FALSE(layouts.isEmpty());
  for (const auto& [id, rows] : layouts) {
    TTbl tbl;
    ASSERT_TRUE(tbl.LoadById(id, true)) << id;
    EXPECT_EQ(Nodes(tbl.TblTree.get(), &TTblTree::TblTreeList), rows) << "layout " << id;
  }
  for (const auto& [id, rows] : Owners("FLTR", "FLTRTREE", "FLTR_ID")) {
    TFilter filter;
    ASSERT_TRUE(filter.LoadById(id)) << id;
    EXPECT_EQ(Nodes(filter.RootFilterTree.get(), &TFilterTree::FilterTreeList), rows)
        << "filter " << id;
  }
  int hierarchies = 0;
  // Objects with a field whose SId is Lft are treated as stored hierarchies. Each must load one
  // tree node per table row, and more than one such object must exist.
  for (int i = 0; i < DB->ObjList->Count(); ++i) {
    TObj* obj = DB->ObjList->Items(i);
    bool hasLft = false;
    for (const TFld* fld : obj->FldList) hasLft = hasLft || fld->SId() == QStringLiteral("Lft");
    if (!hasLft) continue;
    ++hierarchies;
    TTree tree;
    tree.Load(obj);
    auto s = DB->CreateIBSQLS();
    s->SetSql(QStringLiteral("select count(*) from ") + obj->Table());
    s->ExecQuery();
    EXPECT_EQ(Nodes(tree.RootTreeItem.get(), &TTreeItem::TreeItemList), int(s->Field(0).toInt()))
        << obj->Table().toStdString();
  }
  EXPECT_GT(hierarchies, 1);
}

}  // namespace
