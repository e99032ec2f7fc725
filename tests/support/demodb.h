#pragma once

#include <QString>

#include "support/testdb.h"

// The demo database of a fresh test file, used as a given demo user would use it.
class DemoDbTest : public DbTest {
 protected:
  // Loads the catalogue (once) and logs in as ALogin with the test password; a refused login
  // ends the test.
  void LoginAs(const QString& ALogin);
};
