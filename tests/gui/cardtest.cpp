/*
 * Provides the shared card-test setup: SetUp logs in to the demo database, shows an 800 by 600
 * main window and registers it as the program's main window, and TearDown unregisters it before
 * the base tear-down. FirstId returns the smallest key of matching rows, and AddNode builds
 * in-memory control trees. It creates the root lazily and gives each node fixed geometry by type.
 */
#include "cardtest.h"

#include "db/uihooks.h"
#include "layouts/card.h"
#include "meta/obj.h"
#include "ui/dialogs.h"

void CardTest::SetUp() {
  DemoGuiTest::SetUp();
  LoginAs(QStringLiteral("zuvard"));
  Main.setGeometry(40, 40, 800, 600);
  Main.show();
  SetMainWindow(&Main);
}

void CardTest::TearDown() {
  SetMainWindow(nullptr);
  DemoGuiTest::TearDown();
}

int CardTest::FirstId(const char* ATable, const char* AWhere) {
  const QString table = QString::fromLatin1(ATable);
  return static_cast<int>(Scalar(QStringLiteral("select min(%1_ID) from %1 where %2")
                                     .arg(table, QString::fromLatin1(AWhere)))
                              .toInt());
}

TCtrlTree* AddNode(TCard& ACard, TCtrlTree* AParent, TCtrlType AType, const char* AField, int ATop,
                   const char* ACapt) {
  if (!ACard.RootCtrlTree) {
    ACard.RootCtrlTree = std::make_unique<TCtrlTree>();
    ACard.RootCtrlTree->SetCtrlTreeType(ctRoot);
  }
  TCtrlTree* parent = AParent ? AParent : ACard.RootCtrlTree.get();
  auto node = std::make_unique<TCtrlTree>();
  node->SetCtrlTreeType(AType);
  if (AField) node->SetFld(ACard.Obj()->GetFldByField(QString::fromLatin1(AField)));
  if (ACapt) node->SetCapt(QString::fromUtf8(ACapt));
  // Tab sheets and labels get no control coordinates. Page controls sit at left 8 and measure 392
  // by 154; every other type sits at left 152 and is 21 high, 104 wide for dates and 240 wide
  // otherwise.
  if (AType != ctTabSheet && AType != ctLabel) {
    node->SetCLeft(AType == ctPageControl ? 8 : 152);
    node->SetCTop(ATop);
    node->SetCWidth(AType == ctPageControl ? 392 : AType == ctDateEdit ? 104 : 240);
    node->SetCHeight(AType == ctPageControl ? 154 : 21);
  }
  node->SetROAdd(false);
  node->SetROEdt(false);
  node->SetLLeft(8);
  node->SetLTop(ATop + 3);
  node->Parent = parent;
  TCtrlTree* raw = node.get();
  parent->CtrlTreeList.Add(std::move(node));
  return raw;
}
