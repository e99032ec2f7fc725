// Detail books: choosing the book of an object for a user or by SId, resolving its links.
#include <gtest/gtest.h>

#include "support/expect.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "db/tdb.h"
#include "db/uihooks.h"
#include "db/utils.h"
#include "layouts/detbook.h"
#include "meta/obj.h"
#include "support/shopcatalogue.h"

namespace {

using shop::Ids;

// Links of the shop: orders of a customer, orders a customer pays, customers of a town.
constexpr int kOrderCust = 70403, kOrderPayer = 70404, kCustTown = 70401;

// Collects the ids of the book's loaded links and sorts them, so a comparison does not depend on
// the order the links were appended. Duplicates are kept.
std::vector<int> linkIds(const TDetBook& ABook) {
  std::vector<int> ids;
  for (const TObjLink* link : ABook.ObjLinkList) ids.push_back(link->Id());
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Each helper writes its rows in its own transaction through shop::InTransaction, so the rows are
// in place before any TDetBook load in the test body.
class DetBooks : public ShopTest {
 protected:
  // Writes one DETBOOK row with its flags stored as 0 or 1. It then writes one DETDEP row, with a
  // generated id, for each link id in ALinks. An empty ALinks gives a book without links.
  static void AddBook(int AId, int AObj, const char* ASId, const char* ACapt, bool ADefault,
                      bool ADev, std::initializer_list<int> ALinks = {}) {
    shop::InTransaction([&] {
      shop::Write(
          "insert into DETBOOK (DETBOOK_ID, OBJ_ID, DETBOOK_SID, DETBOOK_CAPT, DETBOOK_DEFAULT, "
          "DETBOOK_DEV) values (:0, :1, :2, :3, :4, :5)",
          {AId, AObj, ASId, ACapt, int(ADefault), int(ADev)});
      for (int link : ALinks)
        shop::Write("insert into DETDEP (DETDEP_ID, DETBOOK_ID, DEP_ID) values (:0, :1, :2)",
                    {DB->GetGenId("DETDEP_ID"), AId, link});
    });
  }
  // Ties a user to a book through a USRDET row. A user's own book is chosen before any default
  // book.
  static void Assign(int AUsr, int ABook) {
    shop::InTransaction([&] {
      shop::Write("insert into USRDET (USRDET_ID, USR_ID, DETBOOK_ID) values (:0, :1, :2)",
                  {DB->GetGenId("USRDET_ID"), AUsr, ABook});
    });
  }
};

// Traced cases. Admin has no USRDET row, so a default book of the customer is used: 72002
// (developer flag set) in developer mode, 72001 otherwise. Seller's assigned book 72003 wins in
// both modes, even though it is not a default book. Seller2 is assigned only a town book, so the
// customer default 72001 applies. Book 72004 is neither default nor assigned and is never chosen.
TEST_F(DetBooks, TheUsersBookWinsThenTheDefaultByDeveloperFlag) {
  AddBook(72001, Ids::Cust, "Plain", "Обычный", true, false, {kOrderCust});
  AddBook(72002, Ids::Cust, "Dev", "Разработчика", true, true, {kOrderCust, kOrderPayer});
  AddBook(72003, Ids::Cust, "Mine", "Мой", false, false, {kOrderPayer});
  AddBook(72004, Ids::Cust, "Other", "Не по умолчанию", false, false);
  AddBook(72005, Ids::Town, "Town", "Города", true, false, {kCustTown});
  Assign(Ids::Seller, 72003);
  // A book of another object never counts.
  Assign(Ids::Seller2, 72005);
  struct Case {
    int user;
    bool devMode;
    int book;
    std::vector<int> links;
  } cases[] = {
      {Ids::Admin, false, 72001, {kOrderCust}},
      {Ids::Admin, true, 72002, {kOrderCust, kOrderPayer}},
      {Ids::Seller, false, 72003, {kOrderPayer}},
      {Ids::Seller, true, 72003, {kOrderPayer}},
      {Ids::Seller2, false, 72001, {kOrderCust}},
  };
  for (const Case& c : cases) {
    DevModeScope dev(c.devMode);
    TDetBook book;
    // With RaiseLoad set, a book that cannot be found raises instead of returning false, as
    // NotFoundAnswersFalseOrRaises shows. The ASSERT then fails only on a false result.
    book.RaiseLoad = true;
    ASSERT_TRUE(book.LoadByUser(O(Ids::Cust), c.user));
    EXPECT_EQ(book.Id(), c.book) << c.user << (c.devMode ? " in developer mode" : "");
    EXPECT_EQ(book.Obj, O(Ids::Cust));
    EXPECT_EQ(linkIds(book), c.links) << c.book;
    // Every link that was loaded must hang under the book's object.
    for (const TObjLink* link : book.ObjLinkList) EXPECT_EQ(link->ParentObj(), O(Ids::Cust));
  }
}

// Both customer books share the SId "Orders". The developer-flagged 72012 is taken only in
// developer mode. The town book with the same SId is never considered for the customer.
TEST_F(DetBooks, LookupBySIdPrefersTheDeveloperBookOnlyInDeveloperMode) {
  AddBook(72011, Ids::Cust, "Orders", "Обычный", false, false);
  AddBook(72012, Ids::Cust, "Orders", "Разработчика", false, true);
  AddBook(72013, Ids::Town, "Orders", "Города", false, false);
  for (bool devMode : {false, true}) {
    DevModeScope dev(devMode);
    TDetBook book;
    ASSERT_TRUE(book.LoadBySId(O(Ids::Cust), "Orders"));
    EXPECT_EQ(book.Id(), devMode ? 72012 : 72011);
    EXPECT_EQ(book.Dev(), devMode);
  }
  TDetBook book;
  // Without RaiseLoad, an SId that exists only for other objects makes the load return false.
  EXPECT_FALSE(book.LoadBySId(O(Ids::Order), "Orders")) << "another object's SId";
}

// LoadById is given no object. Obj and ObjId come from the row's OBJ_ID.
TEST_F(DetBooks, LoadByIdTakesTheObjectFromTheRowAndAppendsTheLinks) {
  AddBook(72021, Ids::Cust, "Orders", "Заказы клиента", false, false, {kOrderCust, kOrderPayer});
  AddBook(72022, Ids::Town, "Empty", "Пустой", false, false);
  TDetBook book;
  ASSERT_TRUE(book.LoadById(72021));
  EXPECT_EQ(book.Obj, O(Ids::Cust));
  EXPECT_EQ(book.ObjId(), Ids::Cust);
  EXPECT_EQ(book.Capt(), "Заказы клиента");
  EXPECT_FALSE(book.Default());
  EXPECT_EQ(book.SId(), "Orders");
  EXPECT_EQ(linkIds(book), (std::vector<int>{kOrderCust, kOrderPayer}));
  // A book is loaded once per window: a further load adds to the list.
  ASSERT_TRUE(book.LoadById(72021));
  // The two links loaded twice make four entries, because LoadById appends to ObjLinkList without
  // clearing it.
  EXPECT_EQ(book.ObjLinkList.Count(), 4);

  // A book with no DETDEP rows still loads, with an empty link list.
  TDetBook empty;
  ASSERT_TRUE(empty.LoadById(72022));
  EXPECT_EQ(empty.Obj, O(Ids::Town));
  EXPECT_TRUE(empty.ObjLinkList.Empty());
}

// kCustTown's parent is the town, not the customer. Book 72031 is the default, so Admin's
// LoadByUser picks it. The load then raises with the book id and the link id in the message, even
// without RaiseLoad.
TEST_F(DetBooks, ALinkOfAnotherObjectIsRefused) {
  AddBook(72031, Ids::Cust, "Wrong", "Чужая связь", true, false, {kOrderCust, kCustTown});
  AddBook(72032, Ids::Cust, "Right", "Свои связи", false, false, {kOrderPayer});
  TDetBook book;
  EXPECT_EQ(ErrorOf([&] { book.LoadByUser(O(Ids::Cust), Ids::Admin); }),
            QStringLiteral("TDetBook.Load: Для объекта \"Клиент\" в наборе деталей (72031) не "
                           "найдена деталь с кодом %1.")
                .arg(kCustTown));
  // The statement was closed by the failure: the same book loads another one.
  book.ObjLinkList.Clear();
  // ObjLinkList was cleared beforehand, so only the link of 72032 is left to check.
  ASSERT_TRUE(book.LoadById(72032));
  EXPECT_EQ(linkIds(book), (std::vector<int>{kOrderPayer}));
}

// Book 72041 is not a default book, so Admin gets nothing by user. The town has no book at all, id
// -1 matches no row, and "Missing" matches no SId. Each of these returns false and leaves Obj
// null, in both modes.
TEST_F(DetBooks, NotFoundAnswersFalseOrRaises) {
  AddBook(72041, Ids::Cust, "Orders", "Заказы", false, false);
  for (bool devMode : {false, true}) {
    DevModeScope dev(devMode);
    TDetBook book;
    EXPECT_FALSE(book.LoadByUser(O(Ids::Cust), Ids::Admin)) << "no default book";
    EXPECT_FALSE(book.LoadByUser(O(Ids::Town), Ids::Admin)) << "no book at all";
    EXPECT_FALSE(book.LoadById(-1));
    EXPECT_FALSE(book.LoadBySId(O(Ids::Cust), "Missing"));
    EXPECT_EQ(book.Obj, nullptr);
  }
  struct Case {
    const char* name;
    std::function<void(TDetBook&)> load;
    QString error;
  } cases[] = {
      {"by user", [](TDetBook& b) { b.LoadByUser(O(Ids::Cust), Ids::Admin); },
       "Для объекта \"Клиент\" набор деталей не создан."},
      {"by id", [](TDetBook& b) { b.LoadById(-1); }, "Набор деталей не найден."},
      {"by SId", [](TDetBook& b) { b.LoadBySId(O(Ids::Town), "Orders"); },
       "Для объекта \"Город\" набор деталей не создан."},
      {"by user, no object", [](TDetBook& b) { b.LoadByUser(nullptr, Ids::Admin); },
       "TDetBook.LoadByUser: Не указан объект набора деталей."},
      {"by SId, no object", [](TDetBook& b) { b.LoadBySId(nullptr, "Orders"); },
       "TDetBook.LoadBySId: Не указан объект набора деталей."},
  };
  // Each case uses a fresh book with RaiseLoad set and compares the raised text. A null object is
  // reported with the method's name in the message.
  for (const Case& c : cases) {
    TDetBook book;
    book.RaiseLoad = true;
    EXPECT_EQ(ErrorOf([&] { c.load(book); }), c.error) << c.name;
  }
}

// The detail books of the demo application in the initial database.
class InitialDetBooks : public CatalogueTest {
 protected:
  // Substitutes AId for %1 in ASql and returns the single scalar result as an int.
  static int Count(const char* ASql, int AId) {
    return VarAsInt(shop::Scalar(QString::fromLatin1(ASql).arg(AId)));
  }
};

// For every object in the catalogue, in both modes, LoadByUser for Admin must succeed exactly when
// a default DETBOOK row exists. The loaded link count must equal the book's DETDEP rows. books
// counts across both modes, so the final check needs at least one default book.
TEST_F(InitialDetBooks, EveryObjectsDefaultBookLoadsWithItsLinks) {
  int books = 0;
  for (bool devMode : {false, true}) {
    DevModeScope dev(devMode);
    for (const auto& obj : *DB->ObjList) {
      const std::string table = obj->Table().toStdString();
      const bool hasBook =
          Count("select count(*) from DETBOOK where OBJ_ID = %1 and DETBOOK_DEFAULT = 1",
                obj->Id()) > 0;
      TDetBook book;
      ASSERT_EQ(book.LoadByUser(obj.get(), Ids::Admin), hasBook) << table;
      if (!hasBook) continue;
      ++books;
      EXPECT_EQ(book.Obj, obj.get()) << table;
      EXPECT_EQ(book.ObjLinkList.Count(),
                Count("select count(*) from DETDEP where DETBOOK_ID = %1", book.Id()))
          << table;
      for (const TObjLink* link : book.ObjLinkList) EXPECT_EQ(link->ParentObj(), obj.get());
    }
  }
  EXPECT_GT(books, 0);
}

TEST_F(InitialDetBooks, TheDealShowsItsLinesPaymentsAndShipments) {
  struct Case {
    const char* table;
    QStringList details;  // child tables of the book's links
  } cases[] = {
      {"DEAL", {"DEALPAYM", "DEALPROD", "DEALSHIP"}},
      {"DEALPROD", {"PRODPAYM", "PRODSHIP"}},
      {"CLIENT", {"DEAL"}},
  };
  for (const Case& c : cases) {
    TDetBook book;
    book.RaiseLoad = true;
    ASSERT_TRUE(book.LoadByUser(DB->ObjList->GetObjByTable(c.table), Ids::Admin));
    QStringList details;
    // A link's child field belongs to the detail object, so this collects the detail tables the
    // book shows.
    for (const TObjLink* link : book.ObjLinkList) details << link->ChildFld()->Obj()->Table();
    details.sort();
    EXPECT_EQ(details, c.details) << c.table;
  }
}

}  // namespace
