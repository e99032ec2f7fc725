// Data windows on the demo database: the grid with the group tree of the products, the group
// commands, positioning, drops from the grid and the MDI child that holds a data window.
#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QToolBar>
#include <QTreeWidgetItemIterator>

#include "app/mdilist.h"
#include "db/uihooks.h"
#include "db/utils.h"
#include "guitest.h"
#include "layouts/tbl.h"
#include "meta/obj.h"
#include "ui/application.h"
#include "ui/tblmodel.h"
#include "ui/winbtns.h"
#include "ui/windata.h"

namespace {

// Fixture for a 900 by 600 data window on the demo database: OpenData builds and opens the window,
// model testers watch its grid and tree models, and the static helpers read PROD and PRODGRP
// directly so the tree and grid can be compared with what is stored.
class WinDataTest : public DemoWindowTest {
 protected:
  WinDataTest() : DemoWindowTest(900, 600) {}
  // The testers watch models owned by the window, so they are dropped before the window is
  // deleted; Data is a QPointer, so it reads null if the window is already gone and the delete
  // then does nothing.
  void TearDown() override {
    Tester.reset();
    TreeTester.reset();
    delete Data.data();
    DemoWindowTest::TearDown();
  }

  static int GroupOf(int AProdId) {
    const Variant group = Scalar("select PRODGRP_ID from PROD where PROD_ID = :0", {AProdId});
    // A product with a null PRODGRP_ID maps to 0.
    return group.isNull() ? 0 : VarAsInt(group);
  }
  static int ProductsIn(int AGroupId) {
    return Int("select count(*) from PROD where PRODGRP_ID = :0", {AGroupId});
  }
  // The stored groups as "name(lft,rgt)" in Lft order.
  static QString StoredGroups() {
    QStringList rows;
    // Each step fetches the first group whose Lft is greater than the last one read, starting from
    // 0, and stops when no group is left, e.g. "Все товары(1,14) Периферия(2,7) ...".
    for (int lft = 0;;) {
      const Variant id = Scalar(
          "select first 1 PRODGRP_ID from PRODGRP where PRODGRP_LFT > :0 order by PRODGRP_LFT",
          {lft});
      if (id.isNull()) break;
      // The group's own Lft becomes the cursor for the next step.
      lft = Int("select PRODGRP_LFT from PRODGRP where PRODGRP_ID = :0", {id});
      rows << QString("%1(%2,%3)")
                  .arg(Scalar("select PRODGRP_NAME from PRODGRP where PRODGRP_ID = :0", {id})
                           .toString())
                  .arg(lft)
                  .arg(Int("select PRODGRP_RGT from PRODGRP where PRODGRP_ID = :0", {id}));
    }
    return rows.join(' ');
  }

  // The user's data window of an object, open, shown, and the tree (or grid) holding the focus.
  TWinData& OpenData(const char* ATable) {
    // The previous window and its testers are disposed of in the same order as in TearDown.
    Tester.reset();
    TreeTester.reset();
    delete Data.data();
    Data = new TWinData(&Main, &Main);
    Data->setGeometry(0, 0, 900, 600);
    Data->InitByUser(Obj(ATable), nullptr, DB->CurrentUserId, true);
    // In Fatal mode any breach of the model's rules found while the test runs stops it at once.
    Tester = std::make_unique<QAbstractItemModelTester>(
        Data->WinTbl->Model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Only an object with a group tree gets a tree, so its tester is made only then.
    if (Data->WinTreeGrp)
      TreeTester = std::make_unique<QAbstractItemModelTester>(
          Data->WinTreeGrp->vt->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    Data->show();
    Data->Open();
    // Main is activated and the test waits for it, so the focus set below and the later key clicks
    // reach the views.
    Main.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Main));
    if (Data->WinTreeGrp)
      Data->WinTreeGrp->vt->setFocus();
    else
      Data->WinTbl->vt->setFocus();
    return *Data;
  }
  TWinTreeGrp& Tree() { return *Data->WinTreeGrp; }
  QTreeWidgetItem* Node(const QString& ACapt) {
    // Items are walked in tree order and the first one with the caption wins; a missing caption is
    // recorded as a test failure and yields null.
    for (QTreeWidgetItemIterator it(Tree().vt); *it; ++it)
      if ((*it)->text(0) == ACapt) return *it;
    ADD_FAILURE() << "no group " << ACapt.toStdString();
    return nullptr;
  }
  QString Focused() {
    QTreeWidgetItem* node = Tree().vt->currentItem();
    return node ? node->text(0) : QString();
  }
  void Focus(const QString& ACapt) {
    Tree().vt->setCurrentItem(Node(ACapt));
    Tree().vt->setFocus();
  }
  void Key(Qt::Key AKey) { QTest::keyClick(Tree().vt, AKey); }
  // Which group commands are enabled: add, rename, delete.
  QString GroupCommands() {
    QString result;
    // One character each for add, rename and delete, e.g. "+++" when all three are enabled and
    // "---" when none is.
    for (TBtnType type : {btAdd, btEdit, btDel})
      result += Tree().WinToolBar->GetByBtnType(type)->Enabled() ? '+' : '-';
    return result;
  }
  // The grid lists the focused group, as stored.
  void ExpectGridOnFocusedGroup() {
    ASSERT_FALSE(Tree().RecId().isNull());
    EXPECT_TRUE(Data->WinTbl->Model->Active());
    // The grid is moved to its last row before counting, and the count must equal the products
    // filed directly under the focused group's id; products of its subgroups are not included.
    Data->WinTbl->GotoEnd();
    EXPECT_EQ(Data->WinTbl->Count(), ProductsIn(VarAsInt(Tree().RecId())))
        << "group " << Focused().toStdString();
  }
  // Answers the one-line input card: checks its caption and text, types ANew and presses OK.
  static TAnswer Input(const QString& ACaption, const QString& AOld, const QString& ANew) {
    // The answer captures by value because it runs later, when the card appears, after this helper
    // has returned.
    return [=](QDialog& ADialog) {
      EXPECT_EQ(ADialog.windowTitle(), ACaption);
      auto* edit = ADialog.findChild<QLineEdit*>("Name");
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(edit->text(), AOld);
      edit->setText(ANew);
      ADialog.findChild<QPushButton*>("btOk")->click();
    };
  }
  // The delete question; a group with subgroups names itself and what goes with it.
  static TAnswer Confirm(QMessageBox::StandardButton AButton, const QString& AGroup = {},
                         int ASubgroups = 0) {
    // Without subgroups the short question is expected; with them the text names the group and
    // their number, e.g. "Компьютеры" with 2.
    return Box("Подтверждение",
               ASubgroups == 0 ? QStringLiteral("Удалить группу?")
                               : QStringLiteral("Удалить группу \"%1\"? Вместе с ней будут "
                                                "удалены подгруппы: %2; их записи перейдут в "
                                                "корневую группу.")
                                     .arg(AGroup)
                                     .arg(ASubgroups),
               AButton);
  }
  // The centre of the node's rectangle in the view serves as the drag and drop point.
  QPoint At(const QString& ACapt) { return Tree().vt->visualItemRect(Node(ACapt)).center(); }
  // Focuses the grid's row of product AProdId in the focused group.
  void FocusProduct(int AProdId) {
    Data->WinTbl->SetRecId(AProdId);
    // The data window's RecId must follow the grid's current row.
    ASSERT_EQ(Data->RecId(), Variant(AProdId));
  }

  // A QPointer, so the window reads null once it has been destroyed.
  QPointer<TWinData> Data;
  std::unique_ptr<QAbstractItemModelTester> Tester;
  std::unique_ptr<QAbstractItemModelTester> TreeTester;
};

TEST_F(WinDataTest, TheGroupTreeSitsLeftOfTheGridAndTheGridFollowsTheFocusedGroup) {
  LoginAs("zuvard");
  OpenData("PROD");
  ASSERT_NE(Data->WinTreeGrp, nullptr);
  ASSERT_NE(Data->Splitter, nullptr);
  EXPECT_EQ(Data->Splitter->widget(0), Data->WinTreeGrp);
  EXPECT_EQ(Data->Splitter->widget(1), Data->WinTbl);
  // 200 pixels unless the group commands need more: all three stay on the tool bar.
  EXPECT_EQ(Tree().width(), std::max(200, Tree().WinToolBar->ToolBar->sizeHint().width()));
  for (TBtnType type : {btAdd, btEdit, btDel}) {
    QAction* command = Tree().WinToolBar->GetByBtnType(type)->Btn;
    QWidget* button = Tree().WinToolBar->ToolBar->widgetForAction(command);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible()) << command->text().toStdString();
  }
  // One node per group, the root expanded and focused.
  EXPECT_EQ(Tree().vt->topLevelItemCount(), 1);
  QTreeWidgetItem* root = Tree().vt->topLevelItem(0);
  EXPECT_EQ(root->text(0), "Все товары");
  EXPECT_TRUE(root->isExpanded());
  EXPECT_EQ(root->childCount(), 5);
  EXPECT_EQ(Node("Периферия")->child(1)->text(0), "Принтеры и МФУ");
  EXPECT_EQ(Focused(), "Все товары");
  EXPECT_EQ(Tree().RecId(), Variant(1));
  ExpectGridOnFocusedGroup();
  EXPECT_EQ(GroupCommands(), "+++");

  for (const char* group : {"Мониторы", "Услуги", "Компьютеры"}) {
    Focus(group);
    EXPECT_EQ(Tree().RecId(),
              Scalar("select PRODGRP_ID from PRODGRP where PRODGRP_NAME = :0", {QString(group)}));
    ExpectGridOnFocusedGroup();
  }
  // A record added in the grid files into the focused group.
  Focus("Услуги");
  // The focused group's id, 10 for "Услуги", becomes the grid's parent id; the drop test below
  // files product 20 into the same group 10.
  EXPECT_EQ(Data->WinTbl->ParentId(), Variant(10));

  // Opening again starts from the root.
  Data->Open();
  EXPECT_EQ(Focused(), "Все товары");
  ExpectGridOnFocusedGroup();
}

TEST_F(WinDataTest, AnObjectWithoutATreeShowsOnlyTheGridFillingTheWindow) {
  LoginAs("zuvard");
  OpenData("CURR");
  EXPECT_EQ(Data->WinTreeGrp, nullptr);
  EXPECT_EQ(Data->Splitter, nullptr);
  EXPECT_EQ(Data->findChild<QTreeWidget*>(), nullptr);
  // Without a splitter the grid alone takes the whole rectangle of the window.
  EXPECT_EQ(Data->WinTbl->geometry(), Data->rect());
  EXPECT_TRUE(Data->WinTbl->Model->Active());
  Data->WinTbl->GotoEnd();
  EXPECT_EQ(Data->WinTbl->Count(), Int("select count(*) from CURR"));
}

TEST_F(WinDataTest, DeletingAGroupMovesTheRecordsOfItsWholeSubtreeToTheRootGroup) {
  LoginAs("zuvard");
  OpenData("PROD");
  const int inRoot = ProductsIn(1);
  // Ids 2, 3 and 4 are "Компьютеры" and its two subgroups, whose products all move to the root
  // group 1.
  const int moved = Int("select count(*) from PROD where PRODGRP_ID in (2, 3, 4)");
  ASSERT_GT(moved, 0);
  Focus("Компьютеры");
  {
    ModalScript script;
    script.Then(Confirm(QMessageBox::No, "Компьютеры", 2));
    Key(Qt::Key_Delete);
  }
  // Answering No leaves group 3 with its 4 products.
  EXPECT_EQ(ProductsIn(3), 4) << "No keeps everything";
  {
    ModalScript script;
    script.Then(Confirm(QMessageBox::Yes, "Компьютеры", 2));
    Key(Qt::Key_Delete);
  }
  // The delete leaves no transaction open.
  EXPECT_FALSE(DB->InTransaction());
  EXPECT_EQ(ProductsIn(1), inRoot + moved);
  EXPECT_EQ(Int("select count(*) from PRODGRP where PRODGRP_ID in (2, 3, 4)"), 0);
  // The removed span is 6 wide (Lft 2 to 7), so the root's Rgt drops from 20 to 14 and every later
  // group shifts down by 6, e.g. "Периферия" from 8 to 2.
  EXPECT_EQ(StoredGroups(),
            "Все товары(1,14) Периферия(2,7) Мониторы(3,4) Принтеры и МФУ(5,6) "
            "Сетевое оборудование(8,9) Расходные материалы(10,11) Услуги(12,13)");
  // The deleted group's next sibling takes the focus.
  EXPECT_EQ(Focused(), "Периферия") << "the next sibling";
  ExpectGridOnFocusedGroup();
  // The grid lists them under the root.
  Focus("Все товары");
  ExpectGridOnFocusedGroup();
  EXPECT_EQ(Data->WinTbl->Count(), inRoot + moved);
}

TEST_F(WinDataTest, AfterADeleteTheNextSiblingThePreviousOrTheParentIsFocused) {
  LoginAs("zuvard");
  OpenData("PROD");
  struct Case {
    const char* deleted;
    const char* focused;
  } cases[] = {
      {"Мониторы", "Принтеры и МФУ"},     // the first of two siblings
      {"Принтеры и МФУ", "Периферия"},    // an only child
      {"Услуги", "Расходные материалы"},  // the last of several
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deleted);
    Focus(c.deleted);
    ModalScript script;
    script.Then(Confirm(QMessageBox::Yes));
    Key(Qt::Key_Delete);
    EXPECT_EQ(Focused(), c.focused);
    EXPECT_TRUE(Tree().vt->currentItem()->isSelected());
    EXPECT_EQ(Int("select count(*) from PRODGRP where PRODGRP_NAME = :0", {QString(c.deleted)}), 0);
    ExpectGridOnFocusedGroup();
  }
  // Both subgroups of "Периферия" are gone, so it stays as a leaf with bounds (8,9).
  EXPECT_EQ(Node("Периферия")->childCount(), 0);
  EXPECT_EQ(StoredGroups(),
            "Все товары(1,14) Компьютеры(2,7) Ноутбуки(3,4) Настольные компьютеры(5,6) "
            "Периферия(8,9) Сетевое оборудование(10,11) Расходные материалы(12,13)");
}

TEST_F(WinDataTest, AFailedDeleteMovesNoRecordAndKeepsTheGroup) {
  LoginAs("zuvard");
  // The trigger refuses the delete of group 7, a subgroup of "Периферия", partway through deleting
  // "Периферия" with its subtree.
  ExecWrite("create exception PRODGRP_KEEP 'Группу удалить нельзя'");
  ExecWrite(
      "create trigger PRODGRP_KEEP for PRODGRP before delete as begin "
      "if (old.PRODGRP_ID = 7) then exception PRODGRP_KEEP; end");
  OpenData("PROD");
  const QString stored = StoredGroups();
  const int printers = ProductsIn(7);
  Focus("Периферия");
  ModalScript script;
  script.Then(Confirm(QMessageBox::Yes, "Периферия", 2)).Then([](QDialog& ADialog) {
    auto* box = qobject_cast<QMessageBox*>(&ADialog);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Ошибка");
    EXPECT_TRUE(box->text().contains("Группу удалить нельзя")) << box->text().toStdString();
    box->button(QMessageBox::Ok)->click();
  });
  Key(Qt::Key_Delete);
  EXPECT_FALSE(DB->InTransaction());
  EXPECT_EQ(StoredGroups(), stored);
  // Group 7 still holds its products, so the move of records to the root was undone together with
  // the refused delete.
  EXPECT_EQ(ProductsIn(7), printers) << "the records moved in the same transaction";
  EXPECT_EQ(Focused(), "Периферия");
  EXPECT_EQ(Node("Периферия")->childCount(), 2);
}

TEST_F(WinDataTest, GroupsChangedInAnotherWindowAreNotOverwrittenFromAnOldTree) {
  LoginAs("zuvard");
  OpenData("PROD");
  // The same hierarchy in a second window (a picker, say) gets a group under "Компьютеры" and
  // loses "Ноутбуки".
  TWinData other(&Main, &Main);
  other.InitByUser(Obj("PROD"), nullptr, DB->CurrentUserId, true);
  other.Open();
  auto focusOther = [&](const QString& ACapt) {
    for (QTreeWidgetItemIterator it(other.WinTreeGrp->vt); *it; ++it)
      if ((*it)->text(0) == ACapt) other.WinTreeGrp->vt->setCurrentItem(*it);
  };
  {
    ModalScript script;
    script.Then(Input("Добавление группы", "", "Кабели")).Then(Confirm(QMessageBox::Yes));
    focusOther("Компьютеры");
    other.WinTreeGrp->btAddClick();
    focusOther("Ноутбуки");
    other.WinTreeGrp->btDelClick();
  }
  const QString stored = StoredGroups();
  ASSERT_TRUE(stored.contains("Кабели(5,6)"));
  const int monitors = ProductsIn(6);
  const QString error = "Группы объекта \"" + Obj("PRODGRP")->Capt() +
                        "\" изменены после загрузки. Откройте окно заново.";
  // This window's bounds are old: a delete by them would take the wrong groups, an add would
  // renumber the other window's group out of the tree, a rename may hit a group gone meanwhile.
  struct Case {
    const char* group;
    Qt::Key key;
  } cases[] = {{"Периферия", Qt::Key_Delete}, {"Услуги", Qt::Key_Insert}, {"Ноутбуки", Qt::Key_F2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    Focus(c.group);
    ModalScript script;
    if (c.key == Qt::Key_Delete)
      script.Then(Confirm(QMessageBox::Yes, c.group, 2));
    else if (c.key == Qt::Key_Insert)
      script.Then(Input("Добавление группы", "", "Доставка"));
    else
      script.Then(Input("Изменение группы", c.group, "Доставка"));
    script.Then(ErrorBox(error));
    Key(c.key);
    // Both scripted answers were used: the question or card first, then the error about groups
    // changed after loading.
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_FALSE(DB->InTransaction());
    EXPECT_EQ(StoredGroups(), stored);
    EXPECT_EQ(ProductsIn(6), monitors);
    // The old tree still shows "Ноутбуки", deleted in the other window; after a refused delete
    // "Периферия" keeps its 2 subgroups, and the other two groups have none in this tree.
    EXPECT_EQ(Node(c.group)->childCount(), c.key == Qt::Key_Delete ? 2 : 0);
  }
}

TEST_F(WinDataTest, GroupsAreAddedAndRenamedThroughTheInputCard) {
  // Not an administrator: the right on the hierarchy is what counts.
  LoginAs("sokolova");
  OpenData("PROD");
  Focus("Сетевое оборудование");
  {
    ModalScript script;
    script.Then(Input("Добавление группы", "", "Кабели"));
    Key(Qt::Key_Insert);
  }
  EXPECT_FALSE(DB->InTransaction());
  QTreeWidgetItem* parent = Node("Сетевое оборудование");
  // The new group goes under the focused one, which is expanded while the focus stays on it.
  ASSERT_EQ(parent->childCount(), 1);
  EXPECT_TRUE(parent->isExpanded());
  EXPECT_EQ(parent->child(0)->text(0), "Кабели");
  EXPECT_EQ(Focused(), "Сетевое оборудование");
  // Adding "Кабели" as a leaf under "Сетевое оборудование" (14,15) widens it to (14,17) with the
  // child at (15,16), and every later bound moves up by 2: the root's Rgt goes from 20 to 22.
  EXPECT_EQ(StoredGroups(),
            "Все товары(1,22) Компьютеры(2,7) Ноутбуки(3,4) Настольные компьютеры(5,6) "
            "Периферия(8,13) Мониторы(9,10) Принтеры и МФУ(11,12) Сетевое оборудование(14,17) "
            "Кабели(15,16) Расходные материалы(18,19) Услуги(20,21)");

  Focus("Кабели");
  ExpectGridOnFocusedGroup();
  {
    ModalScript script;
    script.Then(Input("Изменение группы", "Кабели", "Кабели и шнуры"));
    Key(Qt::Key_F2);
  }
  EXPECT_EQ(Focused(), "Кабели и шнуры");
  EXPECT_EQ(Scalar("select PRODGRP_NAME from PRODGRP where PRODGRP_ID = :0", {Tree().RecId()}),
            Variant("Кабели и шнуры"));
  // Left with Cancel: nothing changes.
  {
    ModalScript script;
    script.Then(PressCardButton("btCancel"));
    Key(Qt::Key_F2);
  }
  EXPECT_EQ(Focused(), "Кабели и шнуры");

  // The grid's rows show the group's new name at once, on the record they had.
  Focus("Мониторы");
  // The group's second row is chosen so the check below shows the current record survives the
  // rename.
  const Variant product = Data->WinTbl->Model->RecIdAt(1);
  FocusProduct(VarAsInt(product));
  {
    ModalScript script;
    script.Then(Input("Изменение группы", "Мониторы", "Мониторы и проекторы"));
    Key(Qt::Key_F2);
  }
  // The last column shows the product's group name, which must change in every row without
  // reopening the grid.
  const int groupColumn = Data->WinTbl->Model->columnCount() - 1;
  ASSERT_GT(Data->WinTbl->Count(), 1);
  for (int row = 0; row < Data->WinTbl->Count(); ++row)
    EXPECT_EQ(Data->WinTbl->Model->index(row, groupColumn).data().toString(),
              "Мониторы и проекторы");
  EXPECT_EQ(Data->RecId(), product);
}

TEST_F(WinDataTest, AGroupNeedsANameAndTheInputCardAsksForIt) {
  LoginAs("sokolova");
  OpenData("PROD");
  const QString stored = StoredGroups();
  // Types ANew, presses OK and meets the refusal with the card still open; leaves with Cancel.
  auto refused = [](const QString& ACaption, const QString& ANew) -> TAnswer {
    // The card must stay open with result 0 after OK, then it is left with Cancel.
    return [=](QDialog& ADialog) {
      EXPECT_EQ(ADialog.windowTitle(), ACaption);
      auto* edit = ADialog.findChild<QLineEdit*>("Name");
      ASSERT_NE(edit, nullptr);
      QString label;
      for (const QLabel* l : ADialog.findChildren<QLabel*>())
        if (l->buddy() == edit) label = l->text();
      EXPECT_EQ(label, "Название");
      edit->setText(ANew);
      ADialog.findChild<QPushButton*>("btOk")->click();
      EXPECT_TRUE(ADialog.isVisible());
      EXPECT_EQ(ADialog.result(), 0);
      ADialog.findChild<QPushButton*>("btCancel")->click();
    };
  };
  struct Case {
    const char* Group;
    Qt::Key Key;
    const char* Caption;
    const char* Typed;
    const char* Message;
  };
  const Case cases[] = {
      {"Компьютеры", Qt::Key_Insert, "Добавление группы", "",
       "Невозможно добавить запись для объекта \"Группа товаров\", т.к. для поля \"Название\" "
       "не указано значение."},
      {"Компьютеры", Qt::Key_Insert, "Добавление группы", "   ",
       "Невозможно добавить запись для объекта \"Группа товаров\", т.к. для поля \"Название\" "
       "не указано значение."},
      {"Мониторы", Qt::Key_F2, "Изменение группы", " ",
       "Невозможно изменить запись для объекта \"Группа товаров\", т.к. для поля \"Название\" "
       "не указано значение."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Caption + std::string(" '") + c.Typed + "'");
    Focus(c.Group);
    ModalScript script;
    script.Then(refused(c.Caption, c.Typed)).Then(ErrorBox(c.Message));
    // Leaving a changed name asks first.
    if (c.Key == Qt::Key_F2 || *c.Typed)
      script.Then(Box("Подтверждение", "Отменить изменения?", QMessageBox::Yes));
    Key(c.Key);
  }
  EXPECT_EQ(StoredGroups(), stored);
  EXPECT_EQ(Node("Мониторы")->text(0), "Мониторы");
  EXPECT_EQ(Node("Компьютеры")->childCount(), 2);
  EXPECT_FALSE(DB->InTransaction());
}

TEST_F(WinDataTest, TheRootGroupCannotBeRenamedOrDeleted) {
  LoginAs("zuvard");
  OpenData("PROD");
  const QString stored = StoredGroups();
  Focus("Все товары");
  ModalScript script;
  // The F2 refusal comes first and the Delete refusal second, matching the order of the key
  // clicks.
  script.Then(ErrorBox("Корневой элемент изменить нельзя."))
      .Then(ErrorBox("Корневой элемент удалить нельзя."));
  Key(Qt::Key_F2);
  Key(Qt::Key_Delete);
  EXPECT_EQ(StoredGroups(), stored);
  EXPECT_EQ(Focused(), "Все товары");
}

TEST_F(WinDataTest, ARefusedNewGroupLeavesTheTreeAndLaterChangesKeepTheHierarchyWhole) {
  LoginAs("zuvard");
  // The check constraint makes the database refuse any group named "Плохая".
  ExecWrite("alter table PRODGRP add constraint PRODGRP_NOT_BAD check (PRODGRP_NAME <> 'Плохая')");
  OpenData("PROD");
  const QString stored = StoredGroups();
  Focus("Компьютеры");
  {
    ModalScript script;
    script.Then(Input("Добавление группы", "", "Плохая")).Then([](QDialog& ADialog) {
      EXPECT_EQ(ADialog.windowTitle(), "Ошибка");
      qobject_cast<QMessageBox*>(&ADialog)->button(QMessageBox::Ok)->click();
    });
    Key(Qt::Key_Insert);
  }
  EXPECT_FALSE(DB->InTransaction());
  // The refused add leaves the stored bounds and the tree's children as they were.
  EXPECT_EQ(StoredGroups(), stored);
  EXPECT_EQ(Node("Компьютеры")->childCount(), 2);
  // A refused new name leaves the old one, shown and loaded.
  {
    ModalScript script;
    script.Then(Input("Изменение группы", "Компьютеры", "Плохая")).Then([](QDialog& ADialog) {
      EXPECT_EQ(ADialog.windowTitle(), "Ошибка");
    });
    Focus("Компьютеры");
    Key(Qt::Key_F2);
  }
  EXPECT_EQ(StoredGroups(), stored);
  EXPECT_EQ(Focused(), "Компьютеры");
  // The item behind the node still holds the old caption, not only the text shown.
  EXPECT_EQ(TWinTreeGrp::NodeItem(Node("Компьютеры"))->Capt(), "Компьютеры");
  // Deleting the group after it works from the bounds as stored.
  Focus("Периферия");
  {
    ModalScript script;
    script.Then(Confirm(QMessageBox::Yes, "Периферия", 2));
    Key(Qt::Key_Delete);
  }
  // "Периферия" (8,13) is removed with its two subgroups, so later bounds shift down by 6 and the
  // root ends at 14.
  EXPECT_EQ(StoredGroups(),
            "Все товары(1,14) Компьютеры(2,7) Ноутбуки(3,4) Настольные компьютеры(5,6) "
            "Сетевое оборудование(8,9) Расходные материалы(10,11) Услуги(12,13)");
  // A tree loaded afresh from the database finds four groups under the root: "Компьютеры",
  // "Сетевое оборудование", "Расходные материалы" and "Услуги".
  TTree again;
  again.Load(Obj("PRODGRP"));
  EXPECT_EQ(again.RootTreeItem->TreeItemList.Count(), 4);
}

TEST_F(WinDataTest, WithoutTheHierarchyRightGroupsAreBrowsedButNotChanged) {
  struct Case {
    const char* login;
    const char* commands;
  } cases[] = {{"ivanov", "---"}, {"orlova", "---"}, {"sokolova", "+++"}, {"zuvard", "+++"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.login);
    LoginAs(c.login);
    OpenData("PROD");
    EXPECT_EQ(GroupCommands(), c.commands);
  }
  LoginAs("ivanov");
  OpenData("PROD");
  const QString stored = StoredGroups();
  for (const char* group : {"Ноутбуки", "Принтеры и МФУ", "Все товары"}) {
    Focus(group);
    ExpectGridOnFocusedGroup();
    // No dialog comes: the keys of disabled commands do nothing.
    ModalScript script;
    Key(Qt::Key_Insert);
    Key(Qt::Key_F2);
    Key(Qt::Key_Delete);
    Tree().btAddClick();
    Tree().btDelClick();
  }
  EXPECT_EQ(StoredGroups(), stored);
}

TEST_F(WinDataTest, PositioningOpensTheGridOnTheRecordsGroup) {
  LoginAs("zuvard");
  // Product 30 is left without a group.
  ExecWrite("update PROD set PRODGRP_ID = null where PROD_ID = 30");
  OpenData("PROD");
  // A record in a collapsed group, then one in the group already focused.
  for (int prod : {10, 24, 26}) {
    SCOPED_TRACE(prod);
    Data->SetRecId(prod);
    // Positioning focuses the product's group, also when it sits in a collapsed branch or is
    // already focused.
    EXPECT_EQ(Tree().RecId(), Variant(GroupOf(prod)));
    ExpectGridOnFocusedGroup();
    EXPECT_EQ(Data->RecId(), Variant(prod));
  }
  // Without a group: the grid opens again on the group focused, which does not hold it.
  Focus("Услуги");
  Data->WinTbl->SetRecId(29);
  // Product 30 has no group, so the grid reopens on "Услуги" and no record is current, although 29
  // was.
  Data->SetRecId(30);
  EXPECT_EQ(Focused(), "Услуги");
  ExpectGridOnFocusedGroup();
  EXPECT_TRUE(Data->RecId().isNull());
  // Null: the root group.
  Data->SetRecId(Variant::Null());
  EXPECT_EQ(Focused(), "Все товары");
  ExpectGridOnFocusedGroup();

  // Without a tree: the whole table.
  OpenData("CURR");
  const Variant last = Scalar("select max(CURR_ID) from CURR");
  Data->SetRecId(last);
  EXPECT_EQ(Data->RecId(), last);
  // Without a tree a null id keeps the grid active with no current record.
  Data->SetRecId(Variant::Null());
  EXPECT_TRUE(Data->WinTbl->Model->Active());
  EXPECT_TRUE(Data->RecId().isNull());
}

TEST_F(WinDataTest, ADoubleClickOnTheGridCanBeTakenOver) {
  LoginAs("zuvard");
  OpenData("CURR");
  int clicks = 0;
  Data->SetOnTblDblClick([&] { ++clicks; });
  const QRect cell = Data->WinTbl->vt->visualRect(Data->WinTbl->Model->index(0, 0));
  // No card opens: a dialog would fail the script.
  ModalScript script;
  QTest::mouseClick(Data->WinTbl->vt->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(Data->WinTbl->vt->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(clicks, 1);
}

TEST_F(WinDataTest, ARowDroppedOnAGroupMovesThere) {
  LoginAs("zuvard");
  OpenData("PROD");
  QObject* grid = Data->WinTbl->vt;
  Data->SetRecId(20);
  ASSERT_EQ(Focused(), "Сетевое оборудование");
  const int count = Data->WinTbl->Count();

  // Only the grid's drags, and only over a node.
  const QPoint below(5, Tree().vt->viewport()->height() - 2);
  ASSERT_EQ(Tree().vt->itemAt(below), nullptr);
  EXPECT_TRUE(Tree().AcceptDrop(grid, At("Услуги")));
  EXPECT_FALSE(Tree().AcceptDrop(grid, below));
  // Drags coming from the tree itself or with no source are refused, even over a node.
  EXPECT_FALSE(Tree().AcceptDrop(Tree().vt, At("Услуги")));
  EXPECT_FALSE(Tree().AcceptDrop(nullptr, At("Услуги")));
  // A drag whose source is not the grid (another program's has none) is refused by the view.
  QMimeData mime;
  // The record id alone in the mime data is not enough: the view refuses a drag that has no grid
  // as its source.
  mime.setData(TTblModel::kRecIdMime, "20");
  QDragMoveEvent move(At("Услуги"), Qt::MoveAction, &mime, Qt::LeftButton, {});
  QCoreApplication::sendEvent(Tree().vt->viewport(), &move);
  EXPECT_FALSE(move.isAccepted());
  QDropEvent drop(QPointF(At("Услуги")), Qt::MoveAction, &mime, Qt::LeftButton, {});
  QCoreApplication::sendEvent(Tree().vt->viewport(), &drop);
  // Drops from the tree or onto empty space change nothing, so product 20 stays in group 8.
  Tree().DropAt(Tree().vt, At("Услуги"));
  Tree().DropAt(grid, below);
  EXPECT_EQ(GroupOf(20), 8);
  EXPECT_EQ(Data->WinTbl->Count(), count);

  // Onto its own group: nothing happens.
  Tree().DropAt(grid, At("Сетевое оборудование"));
  EXPECT_EQ(GroupOf(20), 8);
  EXPECT_EQ(Data->WinTbl->Count(), count);
  EXPECT_EQ(Data->RecId(), Variant(20));

  // Moved to group 10, the row leaves the listed group, so the grid holds one row less and another
  // record becomes current.
  Tree().DropAt(grid, At("Услуги"));
  EXPECT_FALSE(DB->InTransaction());
  EXPECT_EQ(GroupOf(20), 10);
  EXPECT_EQ(Data->WinTbl->Count(), count - 1);
  EXPECT_NE(Data->RecId(), Variant(20));
  EXPECT_EQ(Focused(), "Сетевое оборудование") << "the tree keeps its focus";
}

TEST_F(WinDataTest, ADropWhosePostFailsShowsTheErrorAndKeepsTheRow) {
  LoginAs("zuvard");
  OpenData("PROD");
  Data->SetRecId(21);
  const int count = Data->WinTbl->Count();
  // The target group went away meanwhile (it holds no products itself).
  ExecWrite("delete from PRODGRP where PRODGRP_ID = 2");
  ModalScript script;
  script.Then([](QDialog& ADialog) { EXPECT_EQ(ADialog.windowTitle(), "Ошибка"); });
  // As the view's drop handler runs it, with the error hook at its boundary.
  Guarded([&] { Tree().DropAt(Data->WinTbl->vt, At("Компьютеры")); })();
  EXPECT_EQ(script.Pending(), 0);
  EXPECT_FALSE(DB->InTransaction());
  EXPECT_EQ(GroupOf(21), 8);
  EXPECT_EQ(Data->WinTbl->Count(), count);
  // The failed drop keeps product 21 in group 8, still listed and current.
  EXPECT_EQ(Data->RecId(), Variant(21));
}

// ---------------------------------------------------------------- the MDI child

class MDIDataTest : public DemoGuiTest {
 protected:
  // The area is shown and made the main window before each test, and the test waits until it is
  // exposed.
  void SetUp() override {
    DemoGuiTest::SetUp();
    Area.resize(1000, 700);
    Area.show();
    SetMainWindow(&Area);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Area));
  }
  void TearDown() override {
    // The list goes first, while the area it was built on still exists.
    List.reset();
    SetMainWindow(nullptr);
    DemoGuiTest::TearDown();
  }

  QMdiArea Area;
  // Area is declared before List, so it is constructed first and destroyed after List.
  std::unique_ptr<TMDIList> List = std::make_unique<TMDIList>(&Area);
};

TEST_F(MDIDataTest, TheDataWindowOfAnObjectHoldsItsDataWindowInTheUsersLayout) {
  LoginAs("sokolova");
  // Her own layout of the products: the names alone.
  const int own = VarAsInt(Scalar("select next value for TBL_ID from RDB$DATABASE"));
  // The layout has a root node for the key field with bounds (1,4) that encloses the name's node
  // (2,3), and USRTBL gives it to the current user; the grid then shows one column.
  InTransaction([&] {
    Write("insert into TBL (TBL_ID, OBJ_ID, TBL_CAPT) values (:0, :1, 'Коды')",
          {own, Obj("PROD")->Id()});
    Write("insert into TBLTREE values (next value for TBLTREE_ID, :0, 1, 4, :1)",
          {own, Obj("PROD")->PKFld->Id()});
    Write("insert into TBLTREE values (next value for TBLTREE_ID, :0, 2, 3, :1)",
          {own, Obj("PROD")->GetFldByField("PROD_NAME")->Id()});
    Write("insert into USRTBL values (next value for USRTBL_ID, :0, :1)", {DB->CurrentUserId, own});
  });
  auto* products = qobject_cast<TMDIData*>(List->Show(mtData, Obj("PROD")));
  ASSERT_NE(products, nullptr);
  EXPECT_EQ(products->windowTitle(), "Товары");
  ASSERT_NE(products->WinData, nullptr);
  EXPECT_EQ(products->widget(), products->WinData);
  EXPECT_EQ(products->WinData->WinTbl->Tbl->Id(), own);
  EXPECT_EQ(products->WinData->WinTbl->Model->columnCount(), 1);
  ASSERT_NE(products->WinData->WinTreeGrp, nullptr);
  EXPECT_EQ(products->WinData->WinTreeGrp->RecId(), Variant(1));
  EXPECT_TRUE(products->WinData->WinTbl->Model->Active());
  EXPECT_GE(products->width(), 800);

  // Without one: the default layout.
  auto* deals = qobject_cast<TMDIData*>(List->Show(mtData, Obj("DEAL")));
  ASSERT_NE(deals, nullptr);
  EXPECT_EQ(deals->windowTitle(), "Сделки");
  // Without a layout of her own the window takes the object's layout marked TBL_DEFAULT = 1.
  EXPECT_EQ(deals->WinData->WinTbl->Tbl->Id(),
            VarAsInt(Scalar("select TBL_ID from TBL where OBJ_ID = :0 and TBL_DEFAULT = 1",
                            {Obj("DEAL")->Id()})));
  EXPECT_EQ(deals->WinData->WinTreeGrp, nullptr);
  EXPECT_TRUE(deals->WinData->WinTbl->Model->Active());
  // Asked again: the same window, in front.
  EXPECT_EQ(List->Show(mtData, Obj("PROD")), products);
  EXPECT_EQ(Area.activeSubWindow(), products);
  EXPECT_EQ(List->Count(), 2);
}

TEST_F(MDIDataTest, WithoutALayoutNoWindowIsLeftBehind) {
  LoginAs("sokolova");
  // Currencies lose their default layout; nobody has one of their own.
  ExecWrite("update TBL set TBL_DEFAULT = 0 where OBJ_ID = " + QString::number(Obj("CURR")->Id()));
  List->Show(mtData, Obj("PROD"));
  ModalScript script;
  script.Then(ErrorBox("Для объекта \"" + Obj("CURR")->Capt() + "\" не создана таблица."));
  // Guarded shows the raised error as a box, the way a menu command's handler does.
  Guarded([&] { List->Show(mtData, Obj("CURR")); })();
  // After the failure only the products window is left, with one TWinData in the area.
  EXPECT_EQ(List->Count(), 1);
  EXPECT_EQ(Area.subWindowList().size(), 1);
  EXPECT_EQ(Area.findChildren<TWinData*>().size(), 1);
}

}  // namespace
