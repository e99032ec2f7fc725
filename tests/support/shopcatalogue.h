#pragma once
// A small shop built into a test database and described in its catalogue: towns, customers
// owned by users (their access field) and orders with a required and an optional reference to
// a customer. Shared by the SQL builder, card, detail book, table layout and value template
// tests.

#include <QDate>
#include <QString>
#include <initializer_list>

#include "db/tdb.h"
#include "db/utils.h"
#include "meta/obj.h"
#include "support/catalogue.h"
#include "support/testdb.h"

namespace shop {

using ::InTransaction;
using ::Scalar;
using ::Write;

// Keys of the shop's catalogue rows and users. Keys are far above those of the initial
// database so that the demo application never collides with them.
struct Ids {
  static constexpr int Town = 70001, Cust = 70002, Order = 70003;
  // XTOWN
  static constexpr int TownId = 70101, TownName = 70102;
  // XCUST
  static constexpr int CustId = 70201, CustName = 70202, CustTown = 70203, CustOwner = 70204;
  // XORDER
  static constexpr int OrderId = 70301, OrderNum = 70302, OrderDate = 70303, OrderSum = 70304,
                       OrderCust = 70305, OrderPayer = 70306, OrderNote = 70307, OrderView = 70308,
                       OrderOdd = 70309;
  // Users: the administrator (1, root group 1) and two sellers in their own group.
  static constexpr int Admin = 1, Seller = 7002, Seller2 = 7003, Sellers = 7002;
};

class Catalogue {
 public:
  // Creates the tables, describes them in the catalogue and fills them. Load the catalogue
  // (DB->Load) afterwards.
  Catalogue();

  // The user's settings on an object, replacing any earlier ones; answers the UOA key.
  static int SetAcc(int AUsr, int AObj, TAcc ANoOwn, TAcc AOwn);
  static void AddUUA(int AUOA, int AOwner, TAcc AAcc);
  static void AddUGA(int AUOA, int AGroup, TAcc AAcc);
};

}  // namespace shop

// The shop built into a fresh database and loaded, the administrator acting.
class ShopTest : public CatalogueTest {
 protected:
  void Build() override;
};
