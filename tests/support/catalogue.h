#pragma once
// What the tests on a loaded catalogue share: the fixture that builds and loads it, and its
// rows by key.

#include "db/tdb.h"
#include "meta/obj.h"
#include "support/testdb.h"

// Rows of the loaded catalogue graph by key.
TObj* O(int AId);
TFld* F(int AId);

// A fresh database, its catalogue loaded, the administrator (user 1) acting. A fixture with a
// test catalogue of its own builds it into the database in Build(), before the load.
class CatalogueTest : public DbTest {
 protected:
  void SetUp() override;
  virtual void Build() {}
};
