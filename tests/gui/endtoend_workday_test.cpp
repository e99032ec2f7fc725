// A working day through the real main window, as users go through it: the administrator logs
// in, opens the deals from "Данные", adds a deal whose client and currency come from the
// selection dialog and whose two product lines are added in its tab, moves a product to another
// group by dragging it in the products window and logs out; a sales manager logs in, sees only
// his own deals and changes one of them.
#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "app/mainform.h"
#include "app/registrations.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "guitest.h"
#include "layouts/tbl.h"
#include "meta/obj.h"
#include "support/testdb.h"
#include "ui/mdi.h"
#include "ui/tblmodel.h"
#include "ui/winatr.h"
#include "ui/winbtns.h"
#include "ui/wincard.h"
#include "ui/winctrltree.h"
#include "ui/windata.h"
#include "ui/windet.h"
#include "ui/winselval.h"
#include "ui/wintbl.h"

namespace {

int Int(const QString& ASql, std::initializer_list<Variant> AValues = {}) {
  return VarAsInt(Scalar(ASql, AValues));
}

double Money(const QString& ASql, std::initializer_list<Variant> AValues = {}) {
  return Scalar(ASql, AValues).toDouble();
}

// A number as a card or grid shows it (decimal comma, maybe group spaces).
double Shown(QString AText) {
  AText.remove(QLatin1Char(' ')).remove(QChar(0xA0)).replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double value = AText.toDouble(&ok);
  EXPECT_TRUE(ok) << AText.toStdString();
  return value;
}

// A click on the widget that shows AAction (a tool button, the "…" of a lookup edit).
void ClickAction(QAction* AAction) {
  ASSERT_NE(AAction, nullptr);
  ASSERT_TRUE(AAction->isEnabled()) << AAction->objectName().toStdString();
  for (QObject* o : AAction->associatedObjects()) {
    auto* button = qobject_cast<QAbstractButton*>(o);
    if (button && button->isVisible()) {
      QTest::mouseClick(button, Qt::LeftButton);
      return;
    }
  }
  FAIL() << "no visible button shows " << AAction->objectName().toStdString();
}

QAction* Command(const TWinToolBar& AToolBar, TBtnType AType) {
  TWinToolBtn* btn = AToolBar.GetByBtnType(AType);
  return btn ? btn->Btn : nullptr;
}

int Column(const TWinTbl& AGrid, const QString& AField) {
  for (int c = 0; c < AGrid.Model->columnCount(); ++c)
    if (AGrid.Model->Columns()[c]->Fld()->Field() == AField) return c;
  ADD_FAILURE() << "no column " << AField.toStdString();
  return -1;
}

QString Cell(const TWinTbl& AGrid, int ARow, const QString& AField) {
  return AGrid.Model->index(ARow, Column(AGrid, AField)).data().toString();
}

// The row of record AId among the rows fetched, after fetching all of them.
int RowOf(TWinTbl& AGrid, const Variant& AId) {
  AGrid.GotoEnd();
  for (int r = 0; r < AGrid.Count(); ++r)
    if (AGrid.Model->RecIdAt(r) == AId) return r;
  return -1;
}

QRect RowRect(TWinTbl& AGrid, int ARow) {
  const QModelIndex index = AGrid.Model->index(ARow, 0);
  AGrid.vt->scrollTo(index);
  return AGrid.vt->visualRect(index);
}

// The user clicks the row of record AId.
void ClickRow(TWinTbl& AGrid, const Variant& AId) {
  const int row = RowOf(AGrid, AId);
  ASSERT_GE(row, 0) << "record " << AId.toString().toStdString() << " is not listed";
  QTest::mouseClick(AGrid.vt->viewport(), Qt::LeftButton, {}, RowRect(AGrid, row).center());
  ASSERT_EQ(AGrid.RecId(), AId);
}

void DoubleClickRow(TWinTbl& AGrid, const Variant& AId) {
  const int row = RowOf(AGrid, AId);
  ASSERT_GE(row, 0) << "record " << AId.toString().toStdString() << " is not listed";
  const QPoint at = RowRect(AGrid, row).center();
  QTest::mouseClick(AGrid.vt->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(AGrid.vt->viewport(), Qt::LeftButton, {}, at);
}

// The user clicks the group captioned ACapt in a group tree.
void ClickGroup(TWinTreeGrp& ATree, const QString& ACapt) {
  const QList<QTreeWidgetItem*> found =
      ATree.vt->findItems(ACapt, Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(found.size(), 1) << ACapt.toStdString();
  ATree.vt->scrollToItem(found[0]);
  QTest::mouseClick(ATree.vt->viewport(), Qt::LeftButton, {},
                    ATree.vt->visualItemRect(found[0]).center());
  ASSERT_EQ(ATree.vt->currentItem(), found[0]);
}

// The user drags the grid's focused row onto the group captioned ACapt.
void DragToGroup(TWinTreeGrp& ATree, TWinTbl& AGrid, const QString& ACapt) {
  const QList<QTreeWidgetItem*> found =
      ATree.vt->findItems(ACapt, Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(found.size(), 1) << ACapt.toStdString();
  ATree.vt->scrollToItem(found[0]);
  const QPoint at = ATree.vt->visualItemRect(found[0]).center();
  // Only the grid's drags are taken, and only over a group.
  EXPECT_FALSE(ATree.AcceptDrop(ATree.vt, at));
  EXPECT_FALSE(ATree.AcceptDrop(AGrid.vt, QPoint(at.x(), ATree.vt->viewport()->height() - 2)));
  ASSERT_TRUE(ATree.AcceptDrop(AGrid.vt, at));
  ATree.DropAt(AGrid.vt, at);
}

// The window becomes the active one, as a modal dialog is when it is shown: keys go to its
// controls.
void Activate(QWidget& AWindow) {
  AWindow.activateWindow();
  // Waits for the window itself: a dialog counts as active while its parent window is.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return QGuiApplication::focusWindow() == AWindow.windowHandle();
  })) << AWindow.windowTitle().toStdString();
}

TWinCard& Card(QDialog& ADialog) {
  auto* card = qobject_cast<TWinCard*>(&ADialog);
  if (!card) throw std::runtime_error("a card was expected");
  return *card;
}

TWinCtrlTree* Control(QDialog& ACard, const char* AField) {
  TWinCtrlTree* item = Card(ACard).WinAtr->GetWinCtrlTreeByField(AField);
  EXPECT_NE(item, nullptr) << AField;
  return item;
}

QLineEdit* EditOf(QDialog& ACard, const char* AField) {
  auto* edit = ACard.findChild<QLineEdit*>(QString::fromLatin1(AField));
  EXPECT_NE(edit, nullptr) << AField;
  return edit;
}

// The user types AText into the edit of AField, replacing what it held.
void Type(QDialog& ACard, const char* AField, const QString& AText) {
  QLineEdit* edit = EditOf(ACard, AField);
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  // Key by key with its text: QTest's own typing knows only Latin letters.
  for (const QChar c : AText)
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void PressOk(QDialog& ADialog) {
  auto* ok = ADialog.findChild<QPushButton*>(QStringLiteral("btOk"));
  ASSERT_NE(ok, nullptr) << ADialog.windowTitle().toStdString();
  QTest::mouseClick(ok, Qt::LeftButton);
}

TWinSelVal& Picker(QDialog& ADialog) {
  auto* picker = qobject_cast<TWinSelVal*>(&ADialog);
  if (!picker) throw std::runtime_error("the selection dialog was expected");
  return *picker;
}

// Answers the selection dialog captioned ACaption, which opened on ACurrent: the user opens
// AGroup (when given), clicks the row of record AId and confirms with "ОК" or, with
// ADoubleClick, double-clicks the row.
TAnswer Pick(const QString& ACaption, const Variant& ACurrent, const QString& AGroup,
             const Variant& AId, bool ADoubleClick) {
  return [=](QDialog& ADialog) {
    EXPECT_EQ(ADialog.windowTitle(), ACaption);
    TWinSelVal& picker = Picker(ADialog);
    EXPECT_EQ(picker.WinData->RecId(), ACurrent);
    if (!AGroup.isEmpty()) {
      ASSERT_NE(picker.WinData->WinTreeGrp, nullptr);
      ClickGroup(*picker.WinData->WinTreeGrp, AGroup);
    }
    if (ADoubleClick) {
      DoubleClickRow(*picker.WinData->WinTbl, AId);
    } else {
      ClickRow(*picker.WinData->WinTbl, AId);
      PressOk(ADialog);
    }
  };
}

class EndToEndWorkday : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterWindowClasses();
    Form = std::make_unique<TMainForm>(File.Path());
    Form->resize(1100, 760);
  }
  void TearDown() override {
    Form.reset();
    ResetProgramFlags();
  }

  // The program starts and ALogin logs in on the login card.
  void Start(const QString& ALogin) {
    ModalScript script;
    script.Then(LogIn(ALogin, TestPassword(ALogin)));
    RunStartup(*Form);
    ASSERT_TRUE(Form->Inited());
    Activate(*Form);
  }

  // Chooses AItem in "Данные"; the data window it opened, captioned ACaption and maximized.
  TWinData& OpenData(const QString& AItem, const QString& ACaption) {
    auto* data = Form->findChild<QMenu*>(QStringLiteral("miData"));
    if (!data) throw std::runtime_error("no \"Данные\" menu");
    QAction* item = nullptr;
    for (QAction* a : data->actions())
      if (a->text() == AItem) item = a;
    if (!item) throw std::runtime_error("\"Данные\" has no " + AItem.toStdString());
    item->trigger();
    auto* window = qobject_cast<TMDIData*>(Form->Area()->currentSubWindow());
    if (!window) throw std::runtime_error("no data window is in front");
    EXPECT_EQ(window->windowTitle(), ACaption);
    EXPECT_EQ(window->Obj->Capt2(), ACaption);
    window->showMaximized();
    Activate(*Form);
    return *window->WinData;
  }

  TestDatabase File;
  std::unique_ptr<TMainForm> Form;
};

TEST_F(EndToEndWorkday, AdministratorAddsADealAndRegroupsAProductThenAManagerKeepsHisDeals) {
  // --- The administrator's morning.
  Start("zuvard");
  EXPECT_EQ(Form->StatusText(), "Пользователь: " + DB->CurrentUserName);
  EXPECT_EQ(VisibleMenus(*Form),
            (QStringList{"Файл", "Данные", "Отчеты", "Настройки", "Окно", "Справка"}));

  const int zuvard = Int("select USR_ID from USR where USR_LOGIN = 'zuvard'");
  const int ivanov = Int("select USR_ID from USR where USR_LOGIN = 'ivanov'");
  // A client of the head of sales who pays in euros; the deal is made in dollars.
  const Variant client = Scalar(
      "select min(L.CLIENT_ID) from CLIENT L join CURR C on C.CURR_ID = L.CURR_ID "
      "where C.CURR_CODE = 'EUR'");
  const QString clientName =
      Scalar("select CLIENT_NAME from CLIENT where CLIENT_ID = :0", {client}).toString();
  const Variant euro = Scalar("select CURR_ID from CURR where CURR_CODE = 'EUR'");
  const Variant dollar = Scalar("select CURR_ID from CURR where CURR_CODE = 'USD'");
  const double dollarRate = Money(
      "select first 1 R.CURRATE_VALUE from CURRATE R where R.CURR_ID = :0 "
      "and R.CURRATE_DATE <= current_date order by R.CURRATE_DATE desc",
      {dollar});
  // A notebook and a monitor, each picked from its group.
  const Variant notebook = Scalar(
      "select min(P.PROD_ID) from PROD P join PRODGRP G on G.PRODGRP_ID = P.PRODGRP_ID "
      "where G.PRODGRP_NAME = 'Ноутбуки'");
  const Variant monitor = Scalar(
      "select min(P.PROD_ID) from PROD P join PRODGRP G on G.PRODGRP_ID = P.PRODGRP_ID "
      "where G.PRODGRP_NAME = 'Мониторы'");

  TWinData& deals = OpenData("Сделки", "Сделки");
  EXPECT_EQ(deals.WinTreeGrp, nullptr);
  TWinTbl& dealGrid = *deals.WinTbl;
  // The testers go before logging out closes the windows.
  auto dealTester = std::make_unique<QAbstractItemModelTester>(
      dealGrid.Model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  dealGrid.GotoEnd();
  EXPECT_EQ(dealGrid.Count(), Int("select count(*) from DEAL"));
  const int dealsBefore = dealGrid.Count();

  // A new deal: number typed, client and currency picked, two lines added in its tab.
  QString sumAfterFirstLine, sumAfterSecondLine;
  {
    ModalScript script;
    script
        .Then([&](QDialog& ADeal) {
          EXPECT_EQ(ADeal.windowTitle(), "Сделка");
          Activate(ADeal);
          Type(ADeal, "DEAL_NUM", "26/100");
          // The client through F2 in its lookup edit: the payment currency comes with it.
          QLineEdit* clientEdit = EditOf(ADeal, "CLIENT_ID");
          ASSERT_NE(clientEdit, nullptr);
          clientEdit->setFocus();
          QTest::keyClick(clientEdit, Qt::Key_F2);
          EXPECT_EQ(clientEdit->text(), clientName);
          EXPECT_EQ(Control(ADeal, "CLIENT_ID")->Value(), client);
          EXPECT_EQ(Control(ADeal, "CURR_ID")->Value(), euro);
          EXPECT_EQ(EditOf(ADeal, "CURR_ID")->text(), "EUR");
          // The currency through the "…" button; the rate follows it.
          ClickAction(EditOf(ADeal, "CURR_ID")->findChild<QAction*>(QStringLiteral("Button")));
          EXPECT_EQ(Control(ADeal, "CURR_ID")->Value(), dollar);
          EXPECT_EQ(EditOf(ADeal, "CURR_ID")->text(), "USD");
          EXPECT_DOUBLE_EQ(Control(ADeal, "DEAL_RATE")->Value().toDouble(), dollarRate);
          EXPECT_EQ(Control(ADeal, "USR_ID")->Value(), Variant(zuvard));

          // The products tab: a line added there saves the new deal first.
          auto* book = ADeal.findChild<TWinDetBook*>();
          ASSERT_NE(book, nullptr);
          ASSERT_NE(book->pc, nullptr);
          EXPECT_EQ(book->pc->tabText(0), "Товары сделок");
          book->pc->setCurrentIndex(0);
          TWinTbl* lines = static_cast<TWinDetTbl*>(book->Items(0))->WinTbl.get();
          ASSERT_NE(lines, nullptr);
          QAbstractItemModelTester linesTester(
              lines->Model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
          ClickAction(Command(*lines->WinToolBar, btAdd));
          EXPECT_EQ(lines->Count(), 1);
          sumAfterFirstLine = EditOf(ADeal, "DEAL_SUM")->text();
          ClickAction(Command(*lines->WinToolBar, btAdd));
          EXPECT_EQ(lines->Count(), 2);
          sumAfterSecondLine = EditOf(ADeal, "DEAL_SUM")->text();
          PressOk(ADeal);
        })
        .Then(Pick("Клиент", Variant::Null(), QString(), client, false))
        .Then(Pick("Валюта", euro, QString(), dollar, true))
        .Then([&](QDialog& ALine) {
          EXPECT_EQ(ALine.windowTitle(), "Товар сделки");
          Activate(ALine);
          QTest::keyClick(EditOf(ALine, "PROD_ID"), Qt::Key_F2);
          Type(ALine, "DEALPROD_SHIP", "2");
          PressOk(ALine);
        })
        .Then(Pick("Товар", Variant::Null(), "Ноутбуки", notebook, true))
        .Then([&](QDialog& ALine) {
          Activate(ALine);
          ClickAction(EditOf(ALine, "PROD_ID")->findChild<QAction*>(QStringLiteral("Button")));
          Type(ALine, "DEALPROD_SHIP", "3");
          PressOk(ALine);
        })
        .Then(Pick("Товар", Variant::Null(), "Мониторы", monitor, false));
    ClickAction(Command(*dealGrid.WinToolBar, btAdd));
  }

  // Stored as the card showed it.
  const Variant deal = Scalar("select max(DEAL_ID) from DEAL");
  ASSERT_EQ(Int("select count(*) from DEAL"), dealsBefore + 1);
  EXPECT_EQ(Scalar("select DEAL_NUM from DEAL where DEAL_ID = :0", {deal}), Variant("26/100"));
  EXPECT_EQ(Scalar("select CLIENT_ID from DEAL where DEAL_ID = :0", {deal}), client);
  EXPECT_EQ(Scalar("select CURR_ID from DEAL where DEAL_ID = :0", {deal}), dollar);
  EXPECT_EQ(Scalar("select USR_ID from DEAL where DEAL_ID = :0", {deal}), Variant(zuvard));
  EXPECT_EQ(Int("select count(*) from DEALPROD where DEAL_ID = :0", {deal}), 2);
  const double firstPay = Money(
      "select DEALPROD_PAY from DEALPROD where DEAL_ID = :0 and PROD_ID = :1", {deal, notebook});
  const double secondPay = Money(
      "select DEALPROD_PAY from DEALPROD where DEAL_ID = :0 and PROD_ID = :1", {deal, monitor});
  EXPECT_DOUBLE_EQ(firstPay, 2 * Money("select DEALPROD_PRICE from DEALPROD where DEAL_ID = :0 and "
                                       "PROD_ID = :1",
                                       {deal, notebook}));
  const double sum = Money("select DEAL_SUM from DEAL where DEAL_ID = :0", {deal});
  EXPECT_DOUBLE_EQ(sum, firstPay + secondPay);
  // The sum on the card followed each line; the grid shows the saved deal with it.
  EXPECT_DOUBLE_EQ(Shown(sumAfterFirstLine), firstPay);
  EXPECT_DOUBLE_EQ(Shown(sumAfterSecondLine), sum);
  EXPECT_EQ(dealGrid.RecId(), deal);
  const int dealRow = RowOf(dealGrid, deal);
  ASSERT_GE(dealRow, 0);
  EXPECT_EQ(dealGrid.Count(), dealsBefore + 1);
  EXPECT_DOUBLE_EQ(Shown(Cell(dealGrid, dealRow, "DEAL_SUM")), sum);
  EXPECT_EQ(Cell(dealGrid, dealRow, "CLIENT_NAME"), clientName);
  EXPECT_EQ(Cell(dealGrid, dealRow, "CURR_CODE"), "USD");
  EXPECT_FALSE(DB->InTransaction());

  // --- A product moves to another group: dragged from the grid onto the group in the tree.
  TWinData& products = OpenData("Товары (Спр.)", "Товары");
  EXPECT_EQ(Form->Area()->subWindowList().size(), 2);
  ASSERT_NE(products.WinTreeGrp, nullptr);
  TWinTreeGrp& groups = *products.WinTreeGrp;
  TWinTbl& productGrid = *products.WinTbl;
  auto productTester = std::make_unique<QAbstractItemModelTester>(
      productGrid.Model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(groups.vt->topLevelItem(0)->text(0), "Все товары");
  ClickGroup(groups, "Мониторы");
  const Variant monitors = Scalar("select PRODGRP_ID from PRODGRP where PRODGRP_NAME = 'Мониторы'");
  const Variant periphery =
      Scalar("select PRODGRP_ID from PRODGRP where PRODGRP_NAME = 'Периферия'");
  productGrid.GotoEnd();
  EXPECT_EQ(productGrid.Count(),
            Int("select count(*) from PROD where PRODGRP_ID = :0", {monitors}));
  ClickRow(productGrid, monitor);
  // The grid lets the drag start: the row is draggable and the user may edit it.
  EXPECT_TRUE(productGrid.vt->dragEnabled());
  EXPECT_TRUE(productGrid.Model->flags(productGrid.vt->currentIndex()) & Qt::ItemIsDragEnabled);
  EXPECT_TRUE(productGrid.CanDrag());
  const int monitorsBefore = productGrid.Count();
  DragToGroup(groups, productGrid, "Периферия");
  EXPECT_EQ(Scalar("select PRODGRP_ID from PROD where PROD_ID = :0", {monitor}), periphery);
  EXPECT_EQ(productGrid.Count(), monitorsBefore - 1);
  EXPECT_LT(RowOf(productGrid, monitor), 0);
  ClickGroup(groups, "Периферия");
  EXPECT_GE(RowOf(productGrid, monitor), 0);
  EXPECT_FALSE(DB->InTransaction());

  // --- Logging out closes every window; the sales manager logs in.
  dealTester.reset();
  productTester.reset();
  QAction* login = Form->findChild<QAction*>(QStringLiteral("miLogin"));
  {
    ModalScript script;
    script.Then([&](QDialog& ACard) {
      EXPECT_FALSE(Form->Inited());
      EXPECT_TRUE(Form->Area()->subWindowList().isEmpty());
      LogIn("ivanov", TestPassword("ivanov"))(ACard);
    });
    login->trigger();
  }
  ASSERT_TRUE(Form->Inited());
  EXPECT_EQ(VisibleMenus(*Form), (QStringList{"Файл", "Данные", "Отчеты", "Окно", "Справка"}));

  TWinData& hisDeals = OpenData("Сделки", "Сделки");
  TWinTbl& hisGrid = *hisDeals.WinTbl;
  QAbstractItemModelTester hisTester(hisGrid.Model.get(),
                                     QAbstractItemModelTester::FailureReportingMode::Fatal);
  hisGrid.GotoEnd();
  // Only his own deals are listed: neither the head of sales' nor the one added this morning.
  ASSERT_EQ(hisGrid.Count(), Int("select count(*) from DEAL where USR_ID = :0", {ivanov}));
  ASSERT_GT(hisGrid.Count(), 0);
  const QString hisName = DB->CurrentUserName;
  for (int r = 0; r < hisGrid.Count(); ++r) {
    EXPECT_EQ(Cell(hisGrid, r, "USR_NAME"), hisName) << "row " << r;
    EXPECT_EQ(Scalar("select USR_ID from DEAL where DEAL_ID = :0", {hisGrid.Model->RecIdAt(r)}),
              Variant(ivanov));
  }
  EXPECT_LT(RowOf(hisGrid, deal), 0);

  // One of his deals opened with a double click, its note changed and saved.
  const Variant his = hisGrid.Model->RecIdAt(0);
  {
    ModalScript script;
    script.Then([&](QDialog& ADeal) {
      EXPECT_EQ(ADeal.windowTitle(), "Сделка");
      Activate(ADeal);
      EXPECT_EQ(EditOf(ADeal, "DEAL_NUM")->text(),
                Scalar("select DEAL_NUM from DEAL where DEAL_ID = :0", {his}).toString());
      Type(ADeal, "DEAL_NOTE", "Клиент просит счет на предоплату");
      PressOk(ADeal);
    });
    DoubleClickRow(hisGrid, his);
  }
  EXPECT_EQ(Scalar("select DEAL_NOTE from DEAL where DEAL_ID = :0", {his}),
            Variant("Клиент просит счет на предоплату"));
  EXPECT_EQ(hisGrid.RecId(), his);
  EXPECT_EQ(Cell(hisGrid, RowOf(hisGrid, his), "DEAL_NOTE"), "Клиент просит счет на предоплату");
  EXPECT_FALSE(DB->InTransaction());

  Form->close();
  EXPECT_FALSE(DB->Connected());
}

}  // namespace
