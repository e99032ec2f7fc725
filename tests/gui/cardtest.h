#pragma once
// Card windows on a copy of the demo database, logged in as a demo user.

#include <QWidget>
#include <memory>

#include "db/tdb.h"
#include "guitest.h"
#include "support/demodb.h"

class TCard;
class TCtrlTree;
class TObj;

class CardTest : public DemoGuiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The smallest key of ATable's rows that satisfy AWhere.
  static int FirstId(const char* ATable, const char* AWhere = "1 = 1");

  QWidget Main;
};

// Adds a node of AType under AParent (the root when none) of an in-memory card.
TCtrlTree* AddNode(TCard& ACard, TCtrlTree* AParent, TCtrlType AType, const char* AField, int ATop,
                   const char* ACapt = nullptr);
