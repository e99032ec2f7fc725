// Cards: choosing the card for a user or by SId, loading the control tree, editing it in memory.
#include <gtest/gtest.h>

#include "support/expect.h"

#include <QStringList>
#include <array>
#include <climits>
#include <functional>
#include <vector>

#include "db/fbclient.h"
#include "db/tdb.h"
#include "db/uihooks.h"
#include "layouts/card.h"
#include "meta/obj.h"
#include "records/writebracket.h"
#include "support/shopcatalogue.h"

namespace {

using shop::Ids;

// One control row to insert. Lft and Rgt are its nested-set bounds, and a parent's bounds enclose
// those of all its children. A zero fld and a null sid are written as SQL null.
struct Node {
  int lft, rgt;
  TCtrlType type;
  int fld = 0;  // none
  const char* sid = nullptr;
};

// The helpers write CARD, CTRLTREE and USRCARD rows straight into the database, so each test
// builds exactly the cards it reads. AddCard, Nodes and Assign each open their own transaction.
// AddNode needs the caller's transaction. Stored reads rows back for whole-row comparison, Save
// repeats the designer's save, and Append grows the in-memory tree.
class Cards : public ShopTest {
 protected:
  // A card with its root control.
  static void AddCard(int AId, const Variant& AObj, const char* ASId, const char* ACapt,
                      bool ADefault, bool ADev) {
    // The card row and its root node are written in one transaction, so a card is never stored by
    // this helper without a root.
    shop::InTransaction([&] {
      shop::Write(
          "insert into CARD (CARD_ID, OBJ_ID, CARD_SID, CARD_CAPT, CARD_DEFAULT, CARD_DEV, "
          "CARD_WIDTH, CARD_HEIGHTATR, CARD_HEIGHTDET) values (:0, :1, :2, :3, :4, :5, 400, 300, "
          "0)",
          {AId, AObj, ASId, ACapt, int(ADefault), int(ADev)});
      // Bounds 1..2 describe a tree of one node. Nodes replaces this root when a test needs a
      // larger tree.
      AddNode(AId, {1, 2, ctRoot});
    });
  }
  // Adds a control in the caller's write bracket.
  static void AddNode(int ACard, const Node& ANode) {
    // The key is drawn from the CTRLTREE_ID generator. CTRLTREE_CLEFT is derived as 10 * Lft, so a
    // node at Lft 8 reads back with CLeft 80. CTRLTREE_CTOP is always null here.
    shop::Write(
        "insert into CTRLTREE (CTRLTREE_ID, CARD_ID, CTRLTREE_LFT, CTRLTREE_RGT, CTRLTRTP_ID, "
        "FLD_ID, CTRLTREE_SID, CTRLTREE_CLEFT, CTRLTREE_CTOP) values (:0, :1, :2, :3, :4, :5, "
        ":6, :7, :8)",
        {DB->GetGenId("CTRLTREE_ID"), ACard, ANode.lft, ANode.rgt,
         DB->CtrlTreeTypeToCode(ANode.type), ANode.fld ? Variant(ANode.fld) : Variant::Null(),
         ANode.sid ? Variant(ANode.sid) : Variant::Null(), 10 * ANode.lft, Variant::Null()});
  }
  // The delete also removes the root written by AddCard, so the list passed in must contain its
  // own root at Lft 1.
  static void Nodes(int ACard, std::initializer_list<Node> ANodes) {
    shop::InTransaction([&] {
      shop::Write("delete from CTRLTREE where CARD_ID = :0", {ACard});
      for (const Node& n : ANodes) AddNode(ACard, n);
    });
  }
  // A USRCARD row links a user to one card. The lookup test shows LoadByUser preferring this card
  // over the object's default outside developer mode.
  static void Assign(int AUsr, int ACard) {
    shop::InTransaction([&] {
      shop::Write("insert into USRCARD (USRCARD_ID, USR_ID, CARD_ID) values (:0, :1, :2)",
                  {DB->GetGenId("USRCARD_ID"), AUsr, ACard});
    });
  }

  // Every stored column of a card's row and of its control rows, in Lft order.
  static QList<QList<Variant>> Stored(int ACard) {
    // The card's own row comes first, then one row per control in Lft order. The lists compare
    // with ==, so any changed column in any row shows up.
    QList<QList<Variant>> rows;
    // One statement object serves both queries. The parameter is bound again after each SetSql
    // because the new text has its own parameters.
    auto s = DB->CreateIBSQLS();
    s->SetSql("select * from CARD where CARD_ID = :0");
    s->SetParam(0, ACard);
    for (s->ExecQuery(); !s->Eof(); s->Next()) rows << s->Row();
    s->SetSql("select * from CTRLTREE where CARD_ID = :0 order by CTRLTREE_LFT");
    s->SetParam(0, ACard);
    for (s->ExecQuery(); !s->Eof(); s->Next()) rows << s->Row();
    return rows;
  }
  // The designer's save: sizes and tree in one write bracket.
  static void Save(TCard& ACard) {
    // SaveCard and SaveTree share one write bracket, and Commit is reached only if both return.
    // The failing-save tests check that a throw leaves no transaction open and the stored rows
    // unchanged.
    TWriteBracket bracket;
    ACard.SaveCard();
    ACard.SaveTree();
    bracket.Commit();
  }
  // The new node has a type and a parent, but no key and no bounds until a save or Renumber
  // assigns them. A new node raises on Lft(). The list takes ownership, and the returned pointer
  // stays valid only while the node is in the tree.
  static TCtrlTree* Append(TCtrlTree& AParent, TCtrlType AType) {
    auto node = std::make_unique<TCtrlTree>();
    node->SetCtrlTreeType(AType);
    node->Parent = &AParent;
    return AParent.CtrlTreeList.Add(std::move(node));
  }
};

TEST_F(Cards, TheDeveloperCardThenTheUsersThenTheDefault) {
  AddCard(71001, Ids::Order, "Plain", "Обычная", true, false);
  AddCard(71002, Ids::Order, "Dev", "Разработчика", false, true);
  AddCard(71003, Ids::Order, "Mine", "Моя", false, false);
  AddCard(71004, Ids::Order, "Other", "Не по умолчанию", false, false);
  Assign(Ids::Seller, 71003);
  // Without a developer card developer mode changes nothing.
  AddCard(71011, Ids::Cust, "Plain", "Обычная", true, false);
  AddCard(71012, Ids::Cust, "Mine", "Моя", false, false);
  Assign(Ids::Seller, 71012);
  // Another object's cards never count.
  Assign(Ids::Admin, 71012);
  // Trace for Order: Admin has no USRCARD row, so Admin gets default 71001, or developer card
  // 71002 in developer mode. Seller gets own card 71003, but 71002 in developer mode. Seller2 has
  // nothing assigned and falls back to 71001. Cust has no developer card, so in developer mode
  // Seller still gets 71012 and Seller2 gets default 71011.
  struct Case {
    int obj;
    int user;
    bool devMode;
    int card;
  } cases[] = {
      {Ids::Order, Ids::Admin, false, 71001},   {Ids::Order, Ids::Admin, true, 71002},
      {Ids::Order, Ids::Seller, false, 71003},  {Ids::Order, Ids::Seller, true, 71002},
      {Ids::Order, Ids::Seller2, false, 71001}, {Ids::Cust, Ids::Seller, true, 71012},
      {Ids::Cust, Ids::Seller2, true, 71011},
  };
  for (const Case& c : cases) {
    // Developer mode is set only for the lifetime of dev, which is one loop iteration.
    DevModeScope dev(c.devMode);
    TCard card(O(c.obj));
    // With RaiseLoad set, a missing card raises instead of answering false. A failed lookup
    // therefore reports its message rather than just a false ASSERT.
    card.RaiseLoad = true;
    ASSERT_TRUE(card.LoadByUser(c.user));
    EXPECT_EQ(card.Id(), c.card) << c.obj << " " << c.user
                                 << (c.devMode ? " in developer mode" : "");
    EXPECT_EQ(card.Obj(), O(c.obj));
    ASSERT_NE(card.RootCtrlTree, nullptr);
    EXPECT_EQ(card.RootCtrlTree->CtrlTreeType(), ctRoot);
  }
}

// Four cards share the SId "Edit". A given object restricts the search to that object's cards, and
// no object restricts it to cards whose OBJ_ID is null. Within those, the developer card is taken
// only in developer mode.
TEST_F(Cards, LookupBySIdKeepsToTheObjectAndPrefersTheDeveloperCardOnlyInDeveloperMode) {
  AddCard(71021, Ids::Order, "Edit", "Обычная", false, false);
  AddCard(71022, Ids::Order, "Edit", "Разработчика", false, true);
  AddCard(71023, Variant::Null(), "Edit", "Без объекта", false, false);
  AddCard(71024, Variant::Null(), "Edit", "Без объекта, разработчика", false, true);
  struct Case {
    int obj;  // 0: none
    bool devMode;
    int card;
  } cases[] = {
      {Ids::Order, false, 71021},
      {Ids::Order, true, 71022},
      {0, false, 71023},
      {0, true, 71024},
  };
  for (const Case& c : cases) {
    DevModeScope dev(c.devMode);
    // A null object selects the object-less cards 71023 and 71024, and the card's ObjId then stays
    // null.
    TCard card(c.obj ? O(c.obj) : nullptr);
    ASSERT_TRUE(card.LoadBySId("Edit"));
    EXPECT_EQ(card.Id(), c.card) << c.obj << (c.devMode ? " in developer mode" : "");
    EXPECT_EQ(card.Obj(), c.obj ? O(c.obj) : nullptr);
    EXPECT_EQ(card.ObjId(), c.obj ? Variant(c.obj) : Variant::Null());
  }
  // Cust has no "Edit" card of its own. Order's cards are not found for it, and the answer is
  // false because RaiseLoad is off.
  TCard cust(O(Ids::Cust));
  EXPECT_FALSE(cust.LoadBySId("Edit")) << "another object's SId";
}

// The card is built without an object. LoadById fills Obj from the row's OBJ_ID together with
// caption, width, height and flags. The values 400 and 300 come from the insert in AddCard.
TEST_F(Cards, LoadByIdTakesTheObjectFromTheRow) {
  AddCard(71031, Ids::Order, "Order", "Заказ", true, false);
  AddCard(71032, Variant::Null(), "Free", "Без объекта", false, false);
  TCard card;
  ASSERT_TRUE(card.LoadById(71031));
  EXPECT_EQ(card.Obj(), O(Ids::Order));
  EXPECT_EQ(card.Capt(), "Заказ");
  EXPECT_EQ(card.Width(), 400);
  EXPECT_EQ(card.HeightAtr(), 300);
  EXPECT_TRUE(card.Default());
  EXPECT_FALSE(card.Dev());
  // A row without object leaves the object as it was.
  ASSERT_TRUE(card.LoadById(71032));
  EXPECT_EQ(card.SId(), "Free");
  EXPECT_EQ(card.Obj(), O(Ids::Order));
}

// A failed lookup answers false without RaiseLoad and raises with it. In both cases the card keeps
// its previous state.
TEST_F(Cards, NotFoundAnswersFalseOrRaises) {
  AddCard(71041, Ids::Order, "Order", "Заказ", false, false);
  {
    // Without RaiseLoad the card keeps what it held.
    TCard card(O(Ids::Order));
    ASSERT_TRUE(card.LoadById(71041));
    // The root pointer is kept to prove that the failed loads below leave the loaded tree in place
    // rather than clearing or replacing it.
    const TCtrlTree* root = card.RootCtrlTree.get();
    // Admin has no USRCARD row and 71041 is not marked default, so LoadByUser finds nothing for
    // Order.
    EXPECT_FALSE(card.LoadByUser(Ids::Admin)) << "no default card";
    EXPECT_FALSE(card.LoadById(-1));
    EXPECT_FALSE(card.LoadBySId("Missing"));
    EXPECT_EQ(card.Id(), 71041);
    EXPECT_EQ(card.SId(), "Order");
    EXPECT_EQ(card.RootCtrlTree.get(), root);
    // Town has no card at all, in either mode, so a fresh card's root stays null.
    TCard none(O(Ids::Town));
    for (bool devMode : {false, true}) {
      DevModeScope dev(devMode);
      EXPECT_FALSE(none.LoadByUser(Ids::Admin));
    }
    EXPECT_EQ(none.RootCtrlTree, nullptr);
  }
  // With an object, lookups by user or SId name the object's caption in the message. Lookups by
  // id, and SId lookups without an object, give the plain not-found message. LoadByUser without an
  // object is refused up front with a message naming the method.
  struct Case {
    const char* name;
    int obj;  // 0: none
    std::function<void(TCard&)> load;
    QString error;
  } cases[] = {
      {"by user", Ids::Order, [](TCard& c) { c.LoadByUser(Ids::Admin); },
       "Для объекта \"Заказ\" не создана карточка."},
      {"by user, developer mode", Ids::Town,
       [](TCard& c) {
         DevModeScope dev(true);
         c.LoadByUser(Ids::Admin);
       },
       "Для объекта \"Город\" не создана карточка."},
      {"by id", Ids::Order, [](TCard& c) { c.LoadById(-1); }, "Карточка не найдена."},
      {"by id, no object", 0, [](TCard& c) { c.LoadById(-1); }, "Карточка не найдена."},
      {"by SId", Ids::Order, [](TCard& c) { c.LoadBySId("Missing"); },
       "Для объекта \"Заказ\" не создана карточка."},
      {"by SId, no object", 0, [](TCard& c) { c.LoadBySId("Order"); }, "Карточка не найдена."},
      {"by user, no object", 0, [](TCard& c) { c.LoadByUser(Ids::Admin); },
       "TCard.LoadByUser: Не указан объект карточки."},
  };
  for (const Case& c : cases) {
    TCard card(c.obj ? O(c.obj) : nullptr);
    card.RaiseLoad = true;
    // ErrorOf gives the text of the error the load raises. It is compared as a whole string, so
    // any change of wording fails here.
    EXPECT_EQ(ErrorOf([&] { c.load(card); }), c.error) << c.name;
  }
}

TEST_F(Cards, TreeLoadsInStoredOrderWithFieldsAndProperties) {
  AddCard(71051, Ids::Order, "Order", "Заказ", true, false);
  // Trace of the bounds: root 1-10 holds pages 2-7, which holds the sheet 3-6, which holds the
  // number 4-5. Cust at 8-9 starts after 7, so it is the root's second child.
  Nodes(71051, {{1, 10, ctRoot},
                {2, 7, ctPageControl},
                {3, 6, ctTabSheet, 0, "Main"},
                {4, 5, ctEditInt, Ids::OrderNum},
                {8, 9, ctEditObj, Ids::OrderCust, "Cust"}});
  TCard card(O(Ids::Order));
  ASSERT_TRUE(card.LoadByUser(Ids::Admin));
  const TCtrlTree& root = *card.RootCtrlTree;
  EXPECT_EQ(root.Parent, nullptr);
  ASSERT_EQ(root.CtrlTreeList.Count(), 2);
  const TCtrlTree& pages = *root.CtrlTreeList[0];
  ASSERT_EQ(pages.CtrlTreeList.Count(), 1);
  const TCtrlTree& sheet = *pages.CtrlTreeList[0];
  ASSERT_EQ(sheet.CtrlTreeList.Count(), 1);
  const TCtrlTree& num = *sheet.CtrlTreeList[0];
  const TCtrlTree& cust = *root.CtrlTreeList[1];
  EXPECT_EQ(pages.Parent, &root);
  EXPECT_EQ(sheet.Parent, &pages);
  EXPECT_EQ(num.Parent, &sheet);
  EXPECT_EQ(cust.Parent, &root);

  EXPECT_EQ(pages.CtrlTreeType(), ctPageControl);
  EXPECT_EQ(sheet.CtrlTreeType(), ctTabSheet);
  EXPECT_EQ(sheet.SId(), "Main");
  EXPECT_EQ(sheet.Fld(), nullptr);
  EXPECT_TRUE(sheet.FldId().isNull());
  EXPECT_EQ(num.Fld(), F(Ids::OrderNum));
  EXPECT_EQ(num.FldId(), Variant(Ids::OrderNum));
  EXPECT_EQ(cust.Fld(), F(Ids::OrderCust));
  EXPECT_EQ(cust.SId(), "Cust");
  // CLeft 80 comes from AddNode's 10 * Lft with Lft 8, which shows the stored column is loaded as
  // it was written.
  EXPECT_EQ(cust.CLeft(), Variant(80));
  EXPECT_TRUE(cust.CTop().isNull());
  EXPECT_FALSE(cust.ROAdd());

  // Loading again replaces the tree.
  card.LoadTree();
  EXPECT_EQ(card.RootCtrlTree->CtrlTreeList.Count(), 2);
}

TEST_F(Cards, ARowThatFitsNowhereIsAStructureError) {
  AddCard(71061, Ids::Order, "Order", "Заказ", true, false);
  AddCard(71062, Variant::Null(), "Free", "Без объекта", false, false);
  // A valid tree: root 1-8 holds the sheet 2-5 with its label 3-4, and a button 6-7. The extra
  // label 10-11 added after it lies outside the root's Rgt 8.
  const Node valid[] = {{1, 8, ctRoot}, {2, 5, ctTabSheet}, {3, 4, ctLabel}, {6, 7, ctButtn}};
  for (int id : {71061, 71062})
    shop::InTransaction([&] {
      shop::Write("delete from CTRLTREE where CARD_ID = :0", {id});
      for (const Node& n : valid) AddNode(id, n);
      AddNode(id, {10, 11, ctLabel});
    });
  struct Case {
    int card;
    int obj;  // 0: none
    QString error;
  } cases[] = {
      {71061, Ids::Order,
       "Обнаружено нарушение структуры дерева для карточки \"Заказ\" (объект: \"Заказ\")."},
      {71062, 0,
       "Обнаружено нарушение структуры дерева для карточки \"Без объекта\" (объект: \"\")."},
  };
  for (const Case& c : cases) {
    TCard card(c.obj ? O(c.obj) : nullptr);
    card.RaiseLoad = true;
    // The message names the card's caption and the object's caption. For a card without an object
    // the object's caption is empty.
    EXPECT_EQ(ErrorOf([&] { card.LoadById(c.card); }), c.error);
    // The nodes read before the faulty one stay.
    ASSERT_NE(card.RootCtrlTree, nullptr);
    // The sheet and the button were attached before the faulty row was met. The sheet still holds
    // its label, so loading stops at the faulty row without undoing earlier nodes.
    ASSERT_EQ(card.RootCtrlTree->CtrlTreeList.Count(), 2);
    EXPECT_EQ(card.RootCtrlTree->CtrlTreeList[0]->CtrlTreeList.Count(), 1);
  }
  // A second root after the first one fits nowhere either.
  Nodes(71061, {{1, 2, ctRoot}, {3, 4, ctLabel}});
  // RaiseLoad is left unset here and in the next test, yet the structure error is still raised. A
  // broken tree is not answered with false the way a missing card is.
  TCard card(O(Ids::Order));
  EXPECT_EQ(ErrorOf([&] { card.LoadById(71061); }),
            "Обнаружено нарушение структуры дерева для карточки \"Заказ\" (объект: \"Заказ\").");
}

TEST_F(Cards, RightBoundsThatDoNotFitAreAStructureError) {
  AddCard(71063, Ids::Order, "Order", "Заказ", true, false);
  // Trace of the cases: Rgt 0 lies below Lft 1; child 2-5 ends past its parent's 4; 3-6 starts
  // inside its sibling 2-5 but ends after it; a Rgt of INT_MAX ends far past the root's 6. That
  // last case checks the bound at the integer limit is still refused.
  struct Case {
    const char* what;
    std::vector<Node> nodes;
  } cases[] = {
      {"a root with Rgt 0", {{1, 0, ctRoot}}},
      {"a child outside its parent", {{1, 4, ctRoot}, {2, 5, ctLabel}}},
      {"a child overlapping its sibling", {{1, 8, ctRoot}, {2, 5, ctTabSheet}, {3, 6, ctLabel}}},
      {"a child at the integer limit", {{1, 6, ctRoot}, {2, INT_MAX, ctLabel}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shop::InTransaction([&] {
      // The delete and the inserts run in one transaction, so each case loads only its own rows.
      shop::Write("delete from CTRLTREE where CARD_ID = 71063");
      for (const Node& n : c.nodes) AddNode(71063, n);
    });
    TCard card(O(Ids::Order));
    EXPECT_EQ(ErrorOf([&] { card.LoadById(71063); }),
              "Обнаружено нарушение структуры дерева для карточки \"Заказ\" (объект: \"Заказ\").");
  }
}

TEST_F(Cards, AFieldOnACardWithoutObjectIsRefused) {
  AddCard(71071, Variant::Null(), "Free", "Без объекта", false, false);
  // The Name node has only an SId and loads without a field. The node bound to OrderNum cannot be
  // resolved without an object, and the error gives the field's code.
  Nodes(71071, {{1, 6, ctRoot}, {2, 3, ctEditStr, 0, "Name"}, {4, 5, ctEditInt, Ids::OrderNum}});
  TCard card;
  EXPECT_EQ(ErrorOf([&] { card.LoadBySId("Free"); }),
            QStringLiteral("TCard.LoadTree: Контрол карточки \"Без объекта\" без объекта связан с "
                           "полем с кодом %1.")
                .arg(Ids::OrderNum));
  // A field of another object on an object's card fails in the object's lookup.
  AddCard(71072, Ids::Cust, "Cust", "Клиент", true, false);
  // An Order field on a Cust card fails in the Cust object's field lookup, not with the card's own
  // message.
  Nodes(71072, {{1, 4, ctRoot}, {2, 3, ctEditInt, Ids::OrderNum}});
  TCard cust(O(Ids::Cust));
  EXPECT_EQ(ErrorOf([&] { cust.LoadByUser(Ids::Admin); }),
            QStringLiteral("TObj.GetFldById: В объекте \"Клиент\" поле с кодом \"%1\" не найдено.")
                .arg(Ids::OrderNum));
}

TEST_F(Cards, HasLabel) {
  // In these cases, a check box never gets a label. A button or a date edit gets one only when
  // bound to a field. A tab sheet, page control or root never gets one, and every other listed
  // type always does.
  struct Case {
    TCtrlType type;
    bool withFld;
    bool hasLabel;
  } cases[] = {
      {ctCheckBx, true, false},    {ctCheckBx, false, false},     {ctButtn, false, false},
      {ctTabSheet, false, false},  {ctPageControl, false, false}, {ctRoot, false, false},
      {ctDateEdit, false, false},  {ctDateEdit, true, true},      {ctButtn, true, true},
      {ctLabel, false, true},      {ctEditStr, false, true},      {ctEditInt, false, true},
      {ctEditNum182, false, true}, {ctEditNum183, false, true},   {ctEditNum184, false, true},
      {ctEditObj, false, true},    {ctFormula, false, true},      {ctObjTempl, false, true},
  };
  for (const Case& c : cases) {
    // A standalone node outside any card is enough, since HasLabel depends only on the type and
    // the field.
    TCtrlTree node;
    node.SetCtrlTreeType(c.type);
    if (c.withFld) node.SetFld(F(Ids::OrderNote));
    EXPECT_EQ(node.HasLabel(), c.hasLabel)
        << DB->CtrlTreeTypeToCapt(c.type).toStdString() << (c.withFld ? " with a field" : "");
  }
}

TEST_F(Cards, ANewNodeHasTheCatalogueColumns) {
  // A new node starts with no field, ROEdt false and type ctNone. SetFld(nullptr) clears FldId
  // again. Lft() raises on a new node because no bounds exist before a load, save or Renumber.
  TCtrlTree node;
  EXPECT_TRUE(node.FldId().isNull());
  EXPECT_FALSE(node.ROEdt());
  EXPECT_EQ(node.CtrlTreeType(), ctNone);
  node.SetFld(F(Ids::OrderSum));
  EXPECT_EQ(node.FldId(), Variant(Ids::OrderSum));
  node.SetFld(nullptr);
  EXPECT_TRUE(node.FldId().isNull());
  EXPECT_EQ(ErrorOf([&] { node.Lft(); }), "Variant is null");
}

TEST_F(Cards, DeleteCtrlTreeTakesTheSubtreeAlong) {
  AddCard(71081, Ids::Order, "Order", "Заказ", true, false);
  // Trace: the root 1-10 holds A 2-7 with A1 3-4 and A2 5-6, then B 8-9.
  Nodes(71081, {{1, 10, ctRoot},
                {2, 7, ctTabSheet, 0, "A"},
                {3, 4, ctLabel, 0, "A1"},
                {5, 6, ctLabel, 0, "A2"},
                {8, 9, ctLabel, 0, "B"}});
  TCard card(O(Ids::Order));
  ASSERT_TRUE(card.LoadByUser(Ids::Admin));
  TCtrlTree& root = *card.RootCtrlTree;
  card.DeleteCtrlTree(root.CtrlTreeList[0]->CtrlTreeList[1]);
  ASSERT_EQ(root.CtrlTreeList[0]->CtrlTreeList.Count(), 1);
  EXPECT_EQ(root.CtrlTreeList[0]->CtrlTreeList[0]->SId(), "A1");
  // Deleting A takes A1 with it, and B moves to index 0 of the root's list.
  card.DeleteCtrlTree(root.CtrlTreeList[0]);
  ASSERT_EQ(root.CtrlTreeList.Count(), 1);
  EXPECT_EQ(root.CtrlTreeList[0]->SId(), "B");

  // After the deletions the stored bounds 1-10 and 8-9 leave gaps. Renumber closes them into
  // 1..2n: the root gets 1-4 and B gets 2-3 for two nodes.
  card.Renumber();
  EXPECT_EQ(root.Lft(), 1);
  EXPECT_EQ(root.Rgt(), 4);
  EXPECT_EQ(root.CtrlTreeList[0]->Lft(), 2);
  EXPECT_EQ(root.CtrlTreeList[0]->Rgt(), 3);

  // The root can never be deleted, and a node that is not in this card's tree is refused by name
  // of the card's caption.
  EXPECT_EQ(ErrorOf([&] { card.DeleteCtrlTree(&root); }),
            "TCard.DeleteCtrlTree: Корень дерева контролов удалить нельзя.");
  TCtrlTree stray;
  EXPECT_EQ(ErrorOf([&] { card.DeleteCtrlTree(&stray); }),
            "TCard.DeleteCtrlTree: Контрол не найден в дереве карточки \"Заказ\".");
}

TEST_F(Cards, SavingReplacesTheTreeWithConsecutiveBoundsAndNewKeys) {
  AddCard(71091, Ids::Order, "Order", "Заказ", true, false);
  Nodes(71091, {{1, 10, ctRoot},
                {2, 7, ctTabSheet, 0, "A"},
                {3, 4, ctEditInt, Ids::OrderNum},
                {5, 6, ctLabel, 0, "L"},
                {8, 9, ctEditObj, Ids::OrderCust, "Cust"}});
  AddCard(71092, Ids::Cust, "Cust", "Клиент", true, false);
  // The other card's rows are taken before the save to prove the save touches only its own card's
  // rows.
  const QList<QList<Variant>> otherCard = Stored(71092);
  const QList<Variant> oldKeys = [] {
    QList<Variant> keys;
    auto s = DB->CreateIBSQLS();
    s->SetSql("select CTRLTREE_ID from CTRLTREE where CARD_ID = 71091");
    for (s->ExecQuery(); !s->Eof(); s->Next()) keys << s->Field(0);
    return keys;
  }();
  ASSERT_EQ(oldKeys.size(), 5);

  {
    TCard card(O(Ids::Order));
    ASSERT_TRUE(card.LoadByUser(Ids::Admin));
    TCtrlTree& sheet = *card.RootCtrlTree->CtrlTreeList[0];
    // Index 1 of the sheet is the label L. After the delete the number is the sheet's only child,
    // and the note is appended after it.
    card.DeleteCtrlTree(sheet.CtrlTreeList[1]);
    sheet.SetCapt("Главная");
    TCtrlTree* note = Append(sheet, ctEditStr);
    note->SetFld(F(Ids::OrderNote));
    note->SetCLeft(5);
    note->SetCTop(30);
    note->SetROEdt(true);
    Append(*card.RootCtrlTree, ctButtn)->SetCapt("Кнопка");
    card.SetWidth(500);
    card.SetHeightAtr(320);
    card.SetHeightDet(150);
    Save(card);

    // The in-memory nodes name their new rows.
    EXPECT_FALSE(oldKeys.contains(Variant(note->Id())));
    EXPECT_EQ(note->Lft(), 5);
  }

  auto s = DB->CreateIBSQLS();
  s->SetSql(
      "select CTRLTREE_ID, CTRLTREE_LFT, CTRLTREE_RGT from CTRLTREE where CARD_ID = 71091 "
      "order by CTRLTREE_LFT");
  QList<std::array<int, 2>> bounds;
  QList<int> keys;
  for (s->ExecQuery(); !s->Eof(); s->Next()) {
    keys << VarAsInt(s->Field(0));
    bounds << std::array<int, 2>{VarAsInt(s->Field(1)), VarAsInt(s->Field(2))};
  }
  s->Close();
  // Pre-order: root, sheet, number, note, customer, button.
  EXPECT_EQ(bounds, (QList<std::array<int, 2>>{{1, 12}, {2, 7}, {3, 4}, {5, 6}, {8, 9}, {10, 11}}));
  // None of the old keys is reused, so the save deletes the tree's rows and inserts new ones
  // rather than updating them in place.
  for (int key : keys) EXPECT_FALSE(oldKeys.contains(Variant(key))) << key;
  // Keys come from the sequence in insertion order, which is pre-order.
  for (int i = 1; i < keys.size(); ++i) EXPECT_LT(keys[i - 1], keys[i]);

  TCard card(O(Ids::Order));
  ASSERT_TRUE(card.LoadById(71091));
  EXPECT_EQ(card.Width(), 500);
  EXPECT_EQ(card.HeightAtr(), 320);
  EXPECT_EQ(card.HeightDet(), 150);
  const TCtrlTree& root = *card.RootCtrlTree;
  ASSERT_EQ(root.CtrlTreeList.Count(), 3);
  const TCtrlTree& sheet = *root.CtrlTreeList[0];
  EXPECT_EQ(sheet.Capt(), "Главная");
  ASSERT_EQ(sheet.CtrlTreeList.Count(), 2);
  EXPECT_EQ(sheet.CtrlTreeList[0]->Fld(), F(Ids::OrderNum));
  const TCtrlTree& note = *sheet.CtrlTreeList[1];
  EXPECT_EQ(note.Fld(), F(Ids::OrderNote));
  EXPECT_EQ(note.CtrlTreeType(), ctEditStr);
  EXPECT_EQ(note.CLeft(), Variant(5));
  EXPECT_EQ(note.CTop(), Variant(30));
  EXPECT_TRUE(note.ROEdt());
  EXPECT_FALSE(note.ROAdd());
  const TCtrlTree& cust = *root.CtrlTreeList[1];
  EXPECT_EQ(cust.SId(), "Cust");
  EXPECT_EQ(cust.CLeft(), Variant(80)) << "unchanged columns are written again";
  EXPECT_EQ(root.CtrlTreeList[2]->Capt(), "Кнопка");
  EXPECT_EQ(root.CtrlTreeList[2]->CtrlTreeType(), ctButtn);

  // The other card's rows, card and controls alike, are identical to the snapshot taken before the
  // save.
  EXPECT_EQ(Stored(71092), otherCard);
}

TEST_F(Cards, ASaveThatFailsMidwayLeavesTheStoredCardUnchanged) {
  AddCard(71101, Ids::Order, "Order", "Заказ", true, false);
  Nodes(71101, {{1, 6, ctRoot}, {2, 3, ctEditInt, Ids::OrderNum}, {4, 5, ctLabel, 0, "L"}});
  const QList<QList<Variant>> before = Stored(71101);
  // Four rows: the card and its three controls.
  ASSERT_EQ(before.size(), 4);

  TCard card(O(Ids::Order));
  ASSERT_TRUE(card.LoadByUser(Ids::Admin));
  card.SetWidth(999);
  Append(*card.RootCtrlTree, ctLabel)->SetCapt("Новая");
  // The last node in pre-order names a control type that does not exist: the old rows are
  // deleted and the others inserted before the engine refuses it.
  Append(*card.RootCtrlTree, ctLabel)->Set("CTRLTRTP_ID", 999999);
  QString error;
  try {
    Save(card);
  } catch (const fb::Error& e) {
    error = e.Message();
  }
  // The error must come from the engine's foreign-key check, not from the program, so its message
  // names the constraint.
  EXPECT_TRUE(error.contains("FK_CTRLTREE_CTRLTRTP_ID")) << error.toStdString();
  // No transaction may be left open after the failure, and the stored card must equal the snapshot
  // taken before.
  EXPECT_FALSE(DB->InTransaction());
  EXPECT_EQ(Stored(71101), before);
}

TEST_F(Cards, AFailedSaveLeavesTheInMemoryTreeAsItWasAndCanBeRepeated) {
  AddCard(71111, Ids::Order, "Order", "Заказ", true, false);
  Nodes(71111, {{1, 6, ctRoot}, {2, 3, ctEditInt, Ids::OrderNum}, {4, 5, ctLabel, 0, "L"}});
  TCard card(O(Ids::Order));
  ASSERT_TRUE(card.LoadByUser(Ids::Admin));
  card.DeleteCtrlTree(card.RootCtrlTree->CtrlTreeList[0]);
  TCtrlTree* bad = Append(*card.RootCtrlTree, ctLabel);
  bad->Set("CTRLTRTP_ID", 999999);
  // Keys and bounds in pre-order, as the designer holds them.
  auto inMemory = [&] {
    QStringList nodes;
    std::function<void(const TCtrlTree&)> walk = [&](const TCtrlTree& ANode) {
      nodes << QStringLiteral("%1(%2,%3)")
                   .arg(ANode.FldByField("CTRLTREE_ID").AsString(),
                        ANode.FldByField("CTRLTREE_LFT").AsString(),
                        ANode.FldByField("CTRLTREE_RGT").AsString());
      for (const TCtrlTree* child : ANode.CtrlTreeList) walk(*child);
    };
    walk(*card.RootCtrlTree);
    return nodes.join(' ');
  };
  const QString before = inMemory();
  const QList<QList<Variant>> stored = Stored(71111);
  // The failed save must also leave the in-memory keys and bounds exactly as they were, so the
  // save can be retried.
  EXPECT_THROW(Save(card), fb::Error);
  EXPECT_EQ(inMemory(), before);
  EXPECT_EQ(Stored(71111), stored);

  // Once the type is fixed the same card saves. The root, L and the button are three nodes, giving
  // 1-6, and the button, second at index 1, starts at 4.
  bad->SetCtrlTreeType(ctButtn);
  Save(card);
  const TCtrlTree& root = *card.RootCtrlTree;
  EXPECT_EQ(root.Lft(), 1);
  EXPECT_EQ(root.Rgt(), 6);
  EXPECT_EQ(root.CtrlTreeList[1]->Lft(), 4);
  // The button's in-memory key is the key of the stored row at Lft 4.
  EXPECT_EQ(Variant(root.CtrlTreeList[1]->Id()),
            Scalar("select CTRLTREE_ID from CTRLTREE where CARD_ID = 71111 and CTRLTREE_LFT = 4"));
}

// Neither loading, numbering, searching nor freeing a control tree recurses over its depth.
TEST_F(Cards, AVeryDeepTreeLoadsRenumbersAndFrees) {
  constexpr int depth = 30000;
  AddCard(71121, Ids::Order, "Deep", "Глубокая", false, false);
  // One row per number 1..depth from five derived tables of the ten digits; each row is the
  // first child of the one before: Lft n, Rgt 2 * depth + 1 - n.
  QStringList digits;
  // Each digit table selects one constant from rdb$database, and the ten are joined with union all
  // into a derived table of 0..9.
  for (int d = 0; d < 10; ++d) digits << QStringLiteral("select %1 x from rdb$database").arg(d);
  const QString digit = '(' + digits.join(QStringLiteral(" union all ")) + ')';
  shop::InTransaction([&] {
    shop::Write("delete from CTRLTREE where CARD_ID = 71121");
    // The five digit tables cross-join into 0..99999, plus 1 gives 1..100000, cut to n <= depth.
    // Rgt is 2 * depth + 1 - n: n = 1 gives the root 1-60000, and n = 30000 gives the innermost
    // node 30000-30001.
    shop::Write(QStringLiteral("insert into CTRLTREE (CTRLTREE_ID, CARD_ID, CTRLTREE_LFT, "
                               "CTRLTREE_RGT, CTRLTRTP_ID) select 900000 + n, 71121, n, %1 - n, "
                               "%2 from (select a.x + 10 * b.x + 100 * c.x + 1000 * d.x + "
                               "10000 * e.x + 1 n from %3 a, %3 b, %3 c, %3 d, %3 e) "
                               "where n <= %4")
                    .arg(2 * depth + 1)
                    .arg(DB->CtrlTreeTypeToCode(ctTabSheet).toInt())
                    .arg(digit)
                    .arg(depth));
  });
  auto card = std::make_unique<TCard>(O(Ids::Order));
  ASSERT_TRUE(card->LoadById(71121));
  // The depth is counted by following each node's first child in a loop, not by recursion.
  TCtrlTree* deepest = card->RootCtrlTree.get();
  int levels = 1;
  while (!deepest->CtrlTreeList.Empty()) {
    deepest = deepest->CtrlTreeList[0];
    ++levels;
  }
  EXPECT_EQ(levels, depth);
  // The deepest node's parent is deleted together with the deepest node and the appended label.
  // Two of the 30000 levels remain removed, so Renumber gives the root a Rgt of 2 * 29998 = 59996.
  Append(*deepest, ctLabel);
  card->DeleteCtrlTree(deepest->Parent);
  card->Renumber();
  EXPECT_EQ(card->RootCtrlTree->Rgt(), 2 * (depth - 2));
  // The card is destroyed here, inside the test, so freeing the remaining 29998 levels is part of
  // what the test runs.
  card.reset();
}

// The cards of the initial database, without the shop.
using InitialCards = CatalogueTest;

// These cards come from the initial catalogue, not from the fixture's shop data.
TEST_F(InitialCards, TheCardsFoundBySIdLoad) {
  TObj* usr = DB->ObjList->GetObjByTable("USR");
  TObj* frml = DB->ObjList->GetObjByTable("FRMLTREE");
  struct Case {
    TObj* obj;
    const char* sid;
    QStringList fields;  // of the root's children
  } cases[] = {
      {usr, "Auth", {"USR_LOGIN", "USR_PAS"}},
      {frml, "Value", {"FRMLTREE_VALUE"}},
  };
  for (const Case& c : cases) {
    TCard card(c.obj);
    card.RaiseLoad = true;
    ASSERT_TRUE(card.LoadBySId(c.sid));
    EXPECT_EQ(card.Obj(), c.obj);
    QStringList fields;
    // The fields bound to the root's children are listed in tree order and compared with the
    // expected list in that order.
    for (const TCtrlTree* n : card.RootCtrlTree->CtrlTreeList) fields << n->Fld()->Field();
    EXPECT_EQ(fields, c.fields) << c.sid;
  }

  // EditStr is loaded without an object and finds the object-less card. Its Name control has no
  // field but still has a label, as ctEditStr does.
  TCard editStr;
  editStr.RaiseLoad = true;
  ASSERT_TRUE(editStr.LoadBySId("EditStr"));
  EXPECT_EQ(editStr.Obj(), nullptr);
  ASSERT_EQ(editStr.RootCtrlTree->CtrlTreeList.Count(), 1);
  const TCtrlTree& name = *editStr.RootCtrlTree->CtrlTreeList[0];
  EXPECT_EQ(name.SId(), "Name");
  EXPECT_EQ(name.CtrlTreeType(), ctEditStr);
  EXPECT_EQ(name.Capt(), "Значение");
  EXPECT_EQ(name.Fld(), nullptr);
  EXPECT_TRUE(name.HasLabel());
  // The input card is not the card of any object.
  TCard usrEditStr(usr);
  // With the USR object given, the lookup searches only USR's cards, so the object-less EditStr
  // card is not found.
  EXPECT_FALSE(usrEditStr.LoadBySId("EditStr"));
}

// Fields bound anywhere below ANode, each checked to belong to AObj.
int boundFields(const TCtrlTree& ANode, const TObj* AObj) {
  int count = 0;
  // Only nodes bound to a field are counted, and each such field must belong to the card's object.
  if (ANode.Fld()) {
    EXPECT_EQ(ANode.Fld()->Obj(), AObj) << ANode.Fld()->Field().toStdString();
    ++count;
  }
  // The count is added up over every child's subtree, so fields at any depth are counted.
  for (const TCtrlTree* child : ANode.CtrlTreeList) count += boundFields(*child, AObj);
  return count;
}

// Catalogue objects and the demo application's objects alike.
TEST_F(InitialCards, EveryObjectHasADefaultCardBoundToItsFields) {
  int demoObjects = 0;
  // Every object is loaded in both modes. In developer mode a developer card would be chosen
  // first, and it must still be marked default.
  for (bool devMode : {false, true}) {
    DevModeScope dev(devMode);
    for (const auto& obj : *DB->ObjList) {
      const std::string table = obj->Table().toStdString();
      TCard card(obj.get());
      card.RaiseLoad = true;
      ASSERT_TRUE(card.LoadByUser(Ids::Admin)) << table;
      EXPECT_TRUE(card.Default()) << table;
      ASSERT_NE(card.RootCtrlTree, nullptr) << table;
      EXPECT_EQ(card.RootCtrlTree->CtrlTreeType(), ctRoot) << table;
      EXPECT_GT(boundFields(*card.RootCtrlTree, obj.get()), 0) << table;
      // Objects with a null Meta() are counted, once per mode, and only a count above zero is
      // checked.
      if (!obj->Meta()) ++demoObjects;
    }
  }
  EXPECT_GT(demoObjects, 0) << "the demo application is part of the initial database";
}

}  // namespace
