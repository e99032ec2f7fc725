// Table layouts: choosing the layout for a user, loading its column tree, long captions.
#include <gtest/gtest.h>

#include "support/expect.h"

#include <array>
#include <functional>

#include "db/tdb.h"
#include "db/uihooks.h"
#include "layouts/tbl.h"
#include "meta/obj.h"
#include "support/shopcatalogue.h"

namespace {

using shop::Ids;

constexpr int kCustLink = 70403;  // XORDER.XCUST_ID -> XCUST

class TableLayouts : public ShopTest {
 protected:
  // A layout belongs to an object (AObj) or, when AObj is null, to the link ADep. For a link, the
  // key root is the primary key of the link's child object. The two flags are stored as 0 or 1.
  static void AddTbl(int AId, const Variant& AObj, const Variant& ADep, const char* ASId,
                     const char* ACapt, bool ADefault, bool ADev) {
    shop::InTransaction([&] {
      shop::Write(
          "insert into TBL (TBL_ID, OBJ_ID, DEP_ID, TBL_SID, TBL_CAPT, TBL_DEFAULT, "
          "TBL_DEV) values (:0, :1, :2, :3, :4, :5, :6)",
          {AId, AObj, ADep, ASId, ACapt, int(ADefault), int(ADev)});
      // Every layout gets at least its key root.
      const TObj* obj = AObj.isNull()
                            ? DB->ObjList->GetObjLinkById(VarAsInt(ADep))->ChildFld()->Obj()
                            : DB->ObjList->GetObjById(VarAsInt(AObj));
      // Lft 1 and Rgt 2 make a single root with no children.
      AddNode(AId, obj->PKFld->Id(), 1, 2);
    });
  }
  // Adds a node in the caller's write bracket.
  static void AddNode(int ATbl, int AFld, int ALft, int ARgt) {
    shop::Write(
        "insert into TBLTREE (TBLTREE_ID, TBL_ID, FLD_ID, TBLTREE_LFT, TBLTREE_RGT) "
        "values (:0, :1, :2, :3, :4)",
        {DB->GetGenId("TBLTREE_ID"), ATbl, AFld, ALft, ARgt});
  }
  // Replaces a layout's whole column tree in one transaction. Each triple is field id, Lft and
  // Rgt.
  static void Nodes(int ATbl, std::initializer_list<std::array<int, 3>> ANodes) {
    shop::InTransaction([&] {
      shop::Write("delete from TBLTREE where TBL_ID = :0", {ATbl});
      for (const auto& n : ANodes) AddNode(ATbl, n[0], n[1], n[2]);
    });
  }
  static void Assign(int AUsr, int ATbl) {
    shop::InTransaction([&] {
      shop::Write("insert into USRTBL (USRTBL_ID, USR_ID, TBL_ID) values (:0, :1, :2)",
                  {DB->GetGenId("USRTBL_ID"), AUsr, ATbl});
    });
  }
  static TObjLink* Link() { return DB->ObjList->GetObjLinkById(kCustLink); }
};

// The admin has no assigned layout, so a default is chosen. Of the two defaults, the one whose
// developer flag matches the mode wins. The seller's assigned layout wins in both modes, even
// though it is not a default. 70804 is neither, and no case picks it.
TEST_F(TableLayouts, TheUsersLayoutWinsThenTheDefaultByDeveloperFlag) {
  const Variant none = Variant::Null();
  AddTbl(70801, Ids::Order, none, "Plain", "Обычная", true, false);
  AddTbl(70802, Ids::Order, none, "Dev", "Разработчика", true, true);
  AddTbl(70803, Ids::Order, none, "Mine", "Моя", false, false);
  AddTbl(70804, Ids::Order, none, "Other", "Не по умолчанию", false, false);
  Assign(Ids::Seller, 70803);
  struct Case {
    int user;
    bool devMode;
    const char* sid;
  } cases[] = {
      {Ids::Admin, false, "Plain"},
      {Ids::Admin, true, "Dev"},
      {Ids::Seller, false, "Mine"},
      {Ids::Seller, true, "Mine"},
  };
  for (const Case& c : cases) {
    DevModeScope dev(c.devMode);
    TTbl tbl;
    ASSERT_TRUE(tbl.LoadByUser(O(Ids::Order), nullptr, c.user, true));
    EXPECT_EQ(tbl.SId(), c.sid) << c.user << (c.devMode ? " in developer mode" : "");
    // For an object layout, Obj and GetObj give the same object and ObjLink is null.
    EXPECT_EQ(tbl.Obj(), O(Ids::Order));
    EXPECT_EQ(tbl.GetObj(), O(Ids::Order));
    EXPECT_EQ(tbl.ObjLink(), nullptr);
    ASSERT_NE(tbl.TblTree, nullptr);
  }
}

// Two order layouts share the SId List, and the developer one is chosen only in developer mode.
// The customer layout with that SId must not answer for the town object, which has none.
TEST_F(TableLayouts, LookupBySIdPrefersTheDeveloperLayoutOnlyInDeveloperMode) {
  const Variant none = Variant::Null();
  AddTbl(70811, Ids::Order, none, "List", "Обычный список", false, false);
  AddTbl(70812, Ids::Order, none, "List", "Список разработчика", false, true);
  AddTbl(70813, Ids::Cust, none, "List", "Список клиентов", false, false);
  for (bool devMode : {false, true}) {
    DevModeScope dev(devMode);
    TTbl tbl;
    ASSERT_TRUE(tbl.LoadBySId(O(Ids::Order), nullptr, "List", true));
    EXPECT_EQ(tbl.Id(), devMode ? 70812 : 70811);
  }
  TTbl tbl;
  EXPECT_FALSE(tbl.LoadBySId(O(Ids::Town), nullptr, "List", false)) << "another object's SId";
}

// For a link layout, Obj is null, ObjLink is the link, and GetObj gives the link's child object,
// whose primary key is the tree root. Asking with both the customer object and the link finds
// 70822, not the order object's 70821.
TEST_F(TableLayouts, ALinkLayoutListsTheChildObject) {
  AddTbl(70821, Ids::Order, Variant::Null(), "Orders", "Заказы", true, false);
  AddTbl(70822, Variant::Null(), kCustLink, "CustOrders", "Заказы клиента", true, false);
  TTbl tbl;
  ASSERT_TRUE(tbl.LoadByUser(O(Ids::Cust), Link(), Ids::Admin, true));
  EXPECT_EQ(tbl.Id(), 70822);
  EXPECT_EQ(tbl.Obj(), nullptr);
  EXPECT_EQ(tbl.ObjLink(), Link());
  EXPECT_EQ(tbl.GetObj(), O(Ids::Order));
  EXPECT_EQ(tbl.TblTree->Fld(), O(Ids::Order)->PKFld);

  TTbl bySId;
  ASSERT_TRUE(bySId.LoadBySId(nullptr, Link(), "CustOrders", true));
  EXPECT_EQ(bySId.Id(), 70822);
}

// With the last argument false, a missing layout answers false and leaves no tree; with true it
// raises. The message names the object when one is given and is generic otherwise. 70831 exists,
// but it is neither a default nor assigned, so a lookup by user for the order still fails.
TEST_F(TableLayouts, NotFoundAnswersFalseOrRaises) {
  AddTbl(70831, Ids::Order, Variant::Null(), "Orders", "Заказы", false, false);
  TTbl tbl;
  EXPECT_FALSE(tbl.LoadByUser(O(Ids::Town), nullptr, Ids::Admin, false));
  EXPECT_FALSE(tbl.LoadById(-1, false));
  EXPECT_EQ(tbl.TblTree, nullptr);
  struct Case {
    const char* name;
    std::function<void()> load;
    QString error;
  } cases[] = {
      {"by user, object", [&] { tbl.LoadByUser(O(Ids::Order), nullptr, Ids::Admin, true); },
       "Для объекта \"Заказ\" не создана таблица."},
      {"by user, link", [&] { tbl.LoadByUser(nullptr, Link(), Ids::Admin, true); },
       "Таблица не найдена."},
      {"by user, link with object", [&] { tbl.LoadByUser(O(Ids::Cust), Link(), Ids::Admin, true); },
       "Для объекта \"Клиент\" не создана таблица."},
      {"by id", [&] { tbl.LoadById(-1, true); }, "Таблица не найдена."},
      {"by SId", [&] { tbl.LoadBySId(O(Ids::Order), nullptr, "Missing", true); },
       "Для объекта \"Заказ\" не создана таблица."},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.load), c.error) << c.name;
}

TEST_F(TableLayouts, TreeLoadsInStoredOrderWithLongCaptions) {
  AddTbl(70841, Ids::Order, Variant::Null(), "Orders", "Заказы", true, false);
  // Root 1-14 has Number 2-3, Customer 4-11 and Sum 12-13 as children. Customer holds Name 5-6 and
  // Town 7-10, and Town holds Town name 8-9. Children come in Lft order, so Customer is at index 1
  // and Town at index 1 under it.
  Nodes(70841, {{Ids::OrderId, 1, 14},
                {Ids::OrderNum, 2, 3},
                {Ids::OrderCust, 4, 11},
                {Ids::CustName, 5, 6},
                {Ids::CustTown, 7, 10},
                {Ids::TownName, 8, 9},
                {Ids::OrderSum, 12, 13}});
  TTbl tbl;
  ASSERT_TRUE(tbl.LoadById(70841, true));
  const TTblTree& root = *tbl.TblTree;
  ASSERT_EQ(root.TblTreeList.Count(), 3);
  const TTblTree& cust = *root.TblTreeList[1];
  ASSERT_EQ(cust.TblTreeList.Count(), 2);
  const TTblTree& town = *cust.TblTreeList[1];
  ASSERT_EQ(town.TblTreeList.Count(), 1);
  EXPECT_EQ(root.Parent, nullptr);
  EXPECT_EQ(cust.Parent, &root);
  EXPECT_EQ(town.TblTreeList[0]->Parent, &town);
  EXPECT_EQ(town.TblTreeList[0]->Fld()->Id(), Ids::TownName);

  // Below the root's children, a long caption is the parent's long caption, then '>', then the
  // node's own caption. The root and its children keep their own captions.
  EXPECT_EQ(root.LongCapt, "Код заказа");
  EXPECT_EQ(root.TblTreeList[0]->LongCapt, "Номер");
  EXPECT_EQ(cust.LongCapt, "Клиент");
  EXPECT_EQ(cust.TblTreeList[0]->LongCapt, "Клиент>Фамилия");
  EXPECT_EQ(town.LongCapt, "Клиент>Город клиента");
  EXPECT_EQ(town.TblTreeList[0]->LongCapt, "Клиент>Город клиента>Название города");
  EXPECT_EQ(root.TblTreeList[2]->LongCapt, "Сумма");

  // Loading again replaces the tree.
  tbl.LoadTree();
  // The count stays 3 rather than 6, so the old children were not kept.
  EXPECT_EQ(tbl.TblTree->TblTreeList.Count(), 3);
}

// A valid tree loads first: 1-8 holds 2-5, which holds 3-4, and then 6-7. An added row at 10-11
// lies outside 1-8. It must raise the structure error naming the layout and object instead of
// being skipped, and a second root 3-4 after 1-2 must raise the same error.
TEST_F(TableLayouts, ARowThatFitsNowhereIsAStructureError) {
  AddTbl(70851, Ids::Order, Variant::Null(), "Orders", "Заказы", true, false);
  // 1-8 root, 2-5 with 3-4 below, 6-7: a valid tree.
  Nodes(
      70851,
      {{Ids::OrderId, 1, 8}, {Ids::OrderCust, 2, 5}, {Ids::CustName, 3, 4}, {Ids::OrderNum, 6, 7}});
  TTbl tbl;
  ASSERT_TRUE(tbl.LoadById(70851, true));
  EXPECT_EQ(tbl.TblTree->TblTreeList.Count(), 2);
  EXPECT_EQ(tbl.TblTree->TblTreeList[0]->TblTreeList.Count(), 1);

  // A row with Lft 10 has no place under that root.
  shop::InTransaction([&] { AddNode(70851, Ids::OrderSum, 10, 11); });
  EXPECT_EQ(ErrorOf([&] { tbl.LoadTree(); }),
            "Обнаружено нарушение структуры дерева для таблицы \"Заказы\" (объект: \"Заказ\").");
  // A second root after the first one fits nowhere either.
  Nodes(70851, {{Ids::OrderId, 1, 2}, {Ids::OrderNum, 3, 4}});
  EXPECT_EQ(ErrorOf([&] { tbl.LoadTree(); }),
            "Обнаружено нарушение структуры дерева для таблицы \"Заказы\" (объект: \"Заказ\").");
}

}  // namespace
