// What the program keeps for its users between runs, and what the keyboard reaches: windows as
// each user left them, the "Окно" menu, Enter on a row, Ctrl+F4, keys named in tooltips.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSplitter>
#include <QTest>

#include "app/mainform.h"
#include "app/mdilist.h"
#include "app/registrations.h"
#include "db/tdb.h"
#include "guitest.h"
#include "meta/obj.h"
#include "support/testdb.h"
#include "ui/mdi.h"
#include "ui/tblmodel.h"
#include "ui/winbtns.h"
#include "ui/wincard.h"
#include "ui/windata.h"
#include "ui/wintbl.h"

namespace {

class ComfortsTest : public GuiTest {
 protected:
  void SetUp() override { RegisterWindowClasses(); }

  // The program starts; the login card shows APreset as the login (and sits centred over the
  // main window), and ALogin logs in.
  std::unique_ptr<TMainForm> Start(const QString& APreset, const QString& ALogin) {
    auto form = std::make_unique<TMainForm>(File.Path());
    ModalScript script;
    script.Then([&](QDialog& ACard) {
      auto* login = ACard.findChild<QLineEdit*>(QStringLiteral("USR_LOGIN"));
      ASSERT_NE(login, nullptr);
      EXPECT_EQ(login->text(), APreset);
      ExpectCentredOver(ACard, *form);
      LogIn(ALogin, TestPassword(ALogin))(ACard);
    });
    RunStartup(*form);
    EXPECT_TRUE(form->Inited());
    return form;
  }

  static TMDIData& Open(const char* ATable) {
    auto* window = qobject_cast<TMDIData*>(
        MDIList->Show(mtData, DB->ObjList->GetObjByTable(QString::fromLatin1(ATable))));
    if (!window) throw std::runtime_error("no data window");
    return *window;
  }

  static std::vector<int> Widths(const TWinTbl& AGrid) {
    std::vector<int> widths;
    for (int c = 0; c < AGrid.Model->columnCount(); ++c) widths.push_back(AGrid.vt->columnWidth(c));
    return widths;
  }

  TestDatabase File;
};

TEST_F(ComfortsTest, WindowsComeBackAsEachUserLeftThem) {
  std::vector<int> dealWidths;
  std::vector<int> defaultWidths;
  QSize defaultSize;
  const QRect placed(60, 50, 640, 480);
  {
    std::unique_ptr<TMainForm> form = Start("zuvard", "sokolova");
    // The first start fills the screen.
    EXPECT_TRUE(form->isMaximized());
    TMDIData& deals = Open("DEAL");
    TWinTbl& grid = *deals.WinData->WinTbl;
    defaultWidths = Widths(grid);
    defaultSize = deals.size();
    ASSERT_GE(grid.Model->columnCount(), 2);
    deals.resize(defaultSize + QSize(83, -61));
    grid.vt->setColumnWidth(1, defaultWidths[1] + 37);
    dealWidths = Widths(grid);
    TMDIData& products = Open("PROD");
    ASSERT_NE(products.WinData->Splitter, nullptr);
    products.WinData->Splitter->setSizes({263, 400});
    ASSERT_EQ(products.WinData->Splitter->sizes().value(0), 263);
    form->showNormal();
    form->setGeometry(placed);
    form->close();
  }
  {
    // The place of the main window is the system user's, the login the last one given.
    std::unique_ptr<TMainForm> form = Start("sokolova", "sokolova");
    EXPECT_FALSE(form->isMaximized());
    EXPECT_EQ(form->normalGeometry(), placed);
    TMDIData& deals = Open("DEAL");
    EXPECT_EQ(deals.size(), defaultSize + QSize(83, -61));
    EXPECT_EQ(Widths(*deals.WinData->WinTbl), dealWidths);
    TMDIData& products = Open("PROD");
    EXPECT_EQ(products.WinData->Splitter->sizes().value(0), 263);
    form->showMaximized();
    form->close();
  }
  {
    // Another login finds the windows as they come without him; the main window is
    // maximised again, as it was left.
    std::unique_ptr<TMainForm> form = Start("sokolova", "ivanov");
    EXPECT_TRUE(form->isMaximized());
    TMDIData& deals = Open("DEAL");
    EXPECT_EQ(deals.size(), defaultSize);
    EXPECT_EQ(Widths(*deals.WinData->WinTbl), defaultWidths);
    form->close();
  }
}

TEST_F(ComfortsTest, MenusWindowsAndRecordsAnswerTheKeyboard) {
  std::unique_ptr<TMainForm> form = Start("zuvard", "sokolova");
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

  // Every menu title has a key of its own: Alt+Д opens "Данные".
  QList<QKeySequence> keys;
  for (QAction* a : form->menuBar()->actions()) {
    const QKeySequence key = QKeySequence::mnemonic(a->text());
    EXPECT_FALSE(key.isEmpty()) << a->text().toStdString();
    EXPECT_FALSE(keys.contains(key)) << a->text().toStdString();
    keys << key;
  }
  auto* data = form->findChild<QMenu*>(QStringLiteral("miData"));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(QKeySequence::mnemonic(data->title()), QKeySequence(Qt::ALT | Qt::Key(0x0414)));
  // QTest's own key names know only Latin letters.
  QTest::sendKeyEvent(QTest::Click, form.get(), Qt::Key(0x0414), QStringLiteral("д"),
                      Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([data] { return data->isVisible(); }));
  data->hide();

  TMDIData& deals = Open("DEAL");
  TMDIData& clients = Open("CLIENT");
  QPointer<TMDIData> dealsAlive(&deals);

  // "Окно": the three commands, then the open windows, the active one checked.
  auto* windowMenu = form->findChild<QMenu*>(QStringLiteral("miWindow"));
  ASSERT_NE(windowMenu, nullptr);
  EXPECT_EQ(windowMenu->title(), "О&кно");
  emit windowMenu->aboutToShow();
  QStringList texts;
  for (QAction* a : windowMenu->actions())
    if (!a->isSeparator()) texts << a->text();
  EXPECT_EQ(texts, (QStringList{"Каскадом", "Мозаикой", "Закрыть все", "&1 " + deals.windowTitle(),
                                "&2 " + clients.windowTitle()}));
  QAction* first = windowMenu->actions().at(4);
  EXPECT_FALSE(first->isChecked());
  EXPECT_TRUE(windowMenu->actions().at(5)->isChecked());
  first->trigger();
  EXPECT_EQ(form->Area()->activeSubWindow(), &deals);

  form->findChild<QAction*>(QStringLiteral("miTile"))->trigger();
  EXPECT_FALSE(deals.geometry().intersects(clients.geometry()));
  form->findChild<QAction*>(QStringLiteral("miCascade"))->trigger();
  EXPECT_NE(deals.pos(), clients.pos());

  // The commands' tooltips name their keys.
  TWinTbl& grid = *deals.WinData->WinTbl;
  const auto tip = [&](TBtnType AType) {
    return grid.WinToolBar->GetByBtnType(AType)->Btn->toolTip();
  };
  EXPECT_EQ(tip(btAdd), "Добавить (Ins)");
  EXPECT_EQ(tip(btEdit), "Изменить (F2)");
  EXPECT_EQ(tip(btDel), "Удалить (Del)");
  EXPECT_EQ(tip(btReopen), "Обновить (F5)");
  EXPECT_EQ(tip(btFilter), "Фильтр (F3)");

  // Enter on a row opens its card, as a double click does.
  form->Area()->setActiveSubWindow(&deals);
  grid.vt->setFocus();
  grid.vt->setCurrentIndex(grid.Model->index(0, 0));
  const Variant focused = grid.RecId();
  ASSERT_FALSE(focused.isNull());
  {
    ModalScript script;
    script.Then([&](QDialog& ACard) {
      auto* card = qobject_cast<TWinCard*>(&ACard);
      ASSERT_NE(card, nullptr);
      EXPECT_EQ(Variant(card->RecId()), focused);
      PressCardButton("btCancel")(ACard);
    });
    QTest::keyClick(grid.vt, Qt::Key_Return);
    EXPECT_EQ(script.Pending(), 0);
  }

  // Ctrl+F4 closes the active window; "Закрыть все" the others.
  // The main window is active again once the card has gone.
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  ASSERT_EQ(form->Area()->activeSubWindow(), &deals);
  QTest::keyClick(grid.vt, Qt::Key_F4, Qt::ControlModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return dealsAlive.isNull(); }));
  EXPECT_EQ(form->Area()->subWindowList().size(), 1);
  form->findChild<QAction*>(QStringLiteral("miCloseAll"))->trigger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return MDIList->Count() == 0; }));
  form->close();
}

}  // namespace
