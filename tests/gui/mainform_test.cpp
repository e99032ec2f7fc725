/*
 * Tests for the main form's login cycle, menus and access rules, run against a test database file.
 * Each test builds a TMainForm on File.Path() and queues the expected dialogs in a ModalScript. It
 * then runs start-up or triggers menu actions found by object name. State is checked through the
 * form, the global MDIList and the global DB. Each ModalScript sits in its own block, so leftover
 * answers are reported and the runner is restored before the next step.
 */
#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QTest>

#include "app/mainform.h"
#include "db/tdb.h"
#include "guitest.h"
#include "meta/obj.h"
#include "support/testdb.h"
#include "ui/shell.h"

namespace {

// These menu title lists are compared in order against VisibleMenus.
const QStringList kLoggedOutMenus = {"Файл", "Справка"};
const QStringList kLoggedInMenus = {"Файл", "Данные", "Отчеты", "Настройки", "Окно", "Справка"};
const QString kWrongLogin = QStringLiteral("Неправильный логин или пароль.");

// File is declared before Password, and members initialise in declaration order.
class MainFormTest : public GuiTest {
 protected:
  // Item and Menu report a missing name with the name itself and return null.
  static QAction* Item(const TMainForm& AForm, const char* AName) {
    auto* item = AForm.findChild<QAction*>(QString::fromLatin1(AName));
    EXPECT_NE(item, nullptr) << AName;
    return item;
  }
  static QMenu* Menu(const TMainForm& AForm, const char* AName) {
    auto* menu = AForm.findChild<QMenu*>(QString::fromLatin1(AName));
    EXPECT_NE(menu, nullptr) << AName;
    return menu;
  }
  // The logged-out state is checked in the form, the window list and the connection together.
  // Logging out must clear all three.
  static void ExpectLoggedOut(const TMainForm& AForm) {
    EXPECT_FALSE(AForm.Inited());
    EXPECT_EQ(VisibleMenus(AForm), kLoggedOutMenus);
    EXPECT_EQ(AForm.StatusText(), "");
    EXPECT_EQ(MDIList, nullptr);
    EXPECT_FALSE(DB->Connected());
  }
  static void ExpectLoggedIn(const TMainForm& AForm) {
    EXPECT_TRUE(AForm.Inited());
    EXPECT_EQ(VisibleMenus(AForm), kLoggedInMenus);
    EXPECT_EQ(AForm.StatusText(), "Пользователь: Администратор");
    EXPECT_NE(MDIList, nullptr);
    EXPECT_TRUE(DB->Connected());
    EXPECT_TRUE(DB->Loaded());
  }

  TestDatabase File;
  const QString Password = TestPassword(QStringLiteral("zuvard"));
};

}  // namespace

TEST_F(MainFormTest, LogsInWithThePresetLogin) {
  TMainForm form(File.Path());
  EXPECT_EQ(form.windowTitle(), "Платформа Korvalen");
  EXPECT_EQ(VisibleMenus(form), kLoggedOutMenus);
  ModalScript script;
  // The answer inspects the login card while it is open. The status line is still empty then, and
  // the card is centred over the form.
  script.Then([&](QDialog& ADialog) {
    auto* login = ADialog.findChild<QLineEdit*>("USR_LOGIN");
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->text(), "zuvard");
    EXPECT_EQ(form.StatusText(), "");
    ExpectCentredOver(ADialog, form);
    LogIn("zuvard", Password)(ADialog);
  });
  // The catalogue load reports its progress in the status line.
  auto* pb = form.findChild<QProgressBar*>();
  ASSERT_NE(pb, nullptr);
  int steps = 0;
  // The slot is connected before start-up, so each progress value set during the catalogue load is
  // counted. It also checks the bar is visible inside the status line.
  QObject::connect(pb, &QProgressBar::valueChanged, [&] {
    ++steps;
    EXPECT_EQ(form.StatusText(), "Загрузка:");
    EXPECT_TRUE(pb->isVisible());
    EXPECT_GT(pb->x(), 0);
  });
  RunStartup(form);
  ExpectLoggedIn(form);
  EXPECT_GT(steps, 0);
  EXPECT_FALSE(pb->isVisible());
}

TEST_F(MainFormTest, ThreeWrongPasswordsLeaveTheProgramLoggedOut) {
  TMainForm form(File.Path());
  ModalScript script;
  // Six answers are queued. A fourth login card would be an unexpected dialog, and fewer prompts
  // would leave answers over; either fails the test.
  for (int i = 0; i < 3; ++i) {
    script.Then(LogIn("zuvard", "не тот"));
    script.Then(ErrorBox(kWrongLogin, [&](QMessageBox& ABox) { ExpectCentredOver(ABox, form); }));
  }
  RunStartup(form);
  ExpectLoggedOut(form);
}

TEST_F(MainFormTest, AWrongPasswordCanBeCorrected) {
  TMainForm form(File.Path());
  ModalScript script;
  // An unknown login with a valid password gets the same message as a wrong password.
  script.Then(LogIn("zuvard", "не тот"))
      .Then(ErrorBox(kWrongLogin))
      .Then(LogIn("nobody", Password))
      .Then(ErrorBox(kWrongLogin))
      .Then(LogIn("zuvard", Password));
  RunStartup(form);
  ExpectLoggedIn(form);
}

TEST_F(MainFormTest, CancellingTheLoginSaysNothing) {
  TMainForm form(File.Path());
  ModalScript script;
  // Only the cancel is queued, so any error box after it would fail as unexpected.
  script.Then(CancelLogin());
  RunStartup(form);
  ExpectLoggedOut(form);
}

TEST_F(MainFormTest, ASecondProgramOnTheDatabaseStopsTheLogin) {
  // held keeps the file occupied for the whole test, so the form's connection attempt is refused.
  HeldDatabase held(File.Path());
  TMainForm form(File.Path());
  ModalScript script;
  script.Then(ErrorBox(kSecondCopyMessage));
  RunStartup(form);
  ExpectLoggedOut(form);
}

TEST_F(MainFormTest, AMissingDatabaseFileIsReportedByTheEngine) {
  const QString path = File.Dir().filePath(QStringLiteral("absent.fdb"));
  TMainForm form(path);
  ModalScript script;
  script.Then([](QDialog& ADialog) {
    auto* box = qobject_cast<QMessageBox*>(&ADialog);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Ошибка");
    // The engine's own message names the file.
    EXPECT_TRUE(box->text().contains("absent.fdb")) << box->text().toStdString();
    box->button(QMessageBox::Ok)->click();
  });
  RunStartup(form);
  ExpectLoggedOut(form);
  // The failed connection must not create the file.
  EXPECT_FALSE(QFile::exists(path));
}

TEST_F(MainFormTest, LoggingInAgainClosesTheWindowsFirst) {
  TMainForm form(File.Path());
  {
    ModalScript script;
    script.Then(LogIn("zuvard", Password));
    RunStartup(form);
  }
  // The QPointer becomes null once the window is destroyed, so it shows whether logging in again
  // closed the window.
  QPointer<TMDI> window = MDIList->Show(mtNone, nullptr);
  ASSERT_FALSE(window.isNull());
  {
    ModalScript script;
    script.Then([&](QDialog& ADialog) {
      // Logged out and reconnected by the time the login is asked again.
      EXPECT_TRUE(window.isNull());
      EXPECT_TRUE(form.Area()->subWindowList().isEmpty());
      EXPECT_EQ(VisibleMenus(form), kLoggedOutMenus);
      EXPECT_TRUE(DB->Connected());
      CancelLogin()(ADialog);
    });
    // The checks inside the answer run while the new login card is open. By then the old session
    // has ended and the database is connected again.
    Item(form, "miLogin")->trigger();
  }
  ExpectLoggedOut(form);
  {
    ModalScript script;
    script.Then(LogIn("zuvard", Password));
    Item(form, "miLogin")->trigger();
  }
  ExpectLoggedIn(form);
}

TEST_F(MainFormTest, ExitLogsOutAndDisconnects) {
  TMainForm form(File.Path());
  {
    ModalScript script;
    script.Then(LogIn("zuvard", Password));
    RunStartup(form);
  }
  QPointer<TMDI> window = MDIList->Show(mtNone, nullptr);
  // Exit must hide the form, destroy the windows and unload the catalogue in one step.
  Item(form, "miExit")->trigger();
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(window.isNull());
  EXPECT_FALSE(DB->Loaded());
  ExpectLoggedOut(form);
}

TEST_F(MainFormTest, DataMenuListsTheObjectsAndOpensEachOnce) {
  TMainForm form(File.Path());
  {
    ModalScript script;
    script.Then(LogIn("zuvard", Password));
    RunStartup(form);
  }
  QMenu* data = Menu(form, "miData");
  // Developer mode lists the catalogue's own objects too.
  for (bool dev : {false, true}) {
    SCOPED_TRACE(dev ? "developer mode" : "user mode");
    if (dev) Item(form, "miDevMode")->trigger();
    EXPECT_EQ(DevMode, dev);
    QStringList expected;
    for (int i = 0; i < DB->ObjList->Count(); ++i) {
      const TObj* obj = DB->ObjList->Items(i);
      // In user mode, objects whose Meta() is set are skipped. Reference objects get the " (Спр.)"
      // suffix.
      if (obj->Meta() && !dev) continue;
      expected << obj->Capt2() + (obj->Ref() ? " (Спр.)" : "");
    }
    QStringList captions;
    for (QAction* a : data->actions()) captions << a->text();
    EXPECT_EQ(captions, expected);
  }
  ASSERT_GE(data->actions().size(), 2);

  // The loop ends in developer mode, where every object is listed. Menu entry 0 therefore matches
  // ObjList item 0.
  QAction* first = data->actions().at(0);
  QAction* second = data->actions().at(1);
  first->trigger();
  TMDI* window = MDIList->Items(0);
  EXPECT_EQ(window->MDIType, mtData);
  EXPECT_EQ(window->windowTitle(), DB->ObjList->Items(0)->Capt2());
  second->trigger();
  EXPECT_EQ(MDIList->Count(), 2);
  // Triggering the first object again keeps the count at 2 and activates its existing window.
  first->trigger();
  EXPECT_EQ(MDIList->Count(), 2);
  EXPECT_EQ(form.Area()->activeSubWindow(), window);
}

TEST_F(MainFormTest, HomePageOpensInTheBrowser) {
  TMainForm form(File.Path());
  {
    ModalScript script;
    script.Then(CancelLogin());
    RunStartup(form);
  }
  QList<QUrl> opened;
  // The shell opener is replaced so the URL is recorded instead of launched. It is restored before
  // the check.
  const TOpenUrl previous = SetShellOpen([&](const QUrl& AUrl) { opened << AUrl; });
  Item(form, "miHomePage")->trigger();
  SetShellOpen(previous);
  EXPECT_EQ(opened, QList<QUrl>({QUrl("https://korvalen.ru/")}));
}

TEST_F(MainFormTest, DeveloperMenuIsReachedByItsShortcut) {
  TMainForm form(File.Path());
  {
    ModalScript script;
    script.Then(LogIn("zuvard", Password));
    RunStartup(form);
  }
  QAction* dev = Menu(form, "miDev")->menuAction();
  EXPECT_FALSE(dev->isVisible());
  // The key click is sent only after the form is active, as the shortcut needs an active window.
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QTest::keyClick(&form, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(dev->isVisible());
  EXPECT_EQ(VisibleMenus(form), QStringList({"Файл", "Данные", "Отчеты", "Настройки", "Разработка",
                                             "Окно", "Справка"}));

  Item(form, "miShowDebMsg")->trigger();
  EXPECT_TRUE(ShowDebMsg);
  {
    ModalScript script;
    script.Then(Box("Платформа Korvalen", "Запрос", QMessageBox::Ok));
    // With ShowDebMsg on, DebMsg shows a box titled with the application title, answered here.
    DebMsg("Запрос");
  }
  Item(form, "miShowDebMsg")->trigger();
  EXPECT_FALSE(ShowDebMsg);

  // The same shortcut pressed a second time hides the developer menu again.
  QTest::keyClick(&form, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(dev->isVisible());
}

// The administrator's menus, keys and windows stay out of a manager's reach, and an
// administrator's developer settings do not outlive his session.
TEST_F(MainFormTest, AManagerReachesNeitherSettingsNorDeveloperModeNorTheCatalogue) {
  // The administrator switches on developer mode and debug messages, then logs in as the manager
  // account. The new login must clear both flags.
  TMainForm form(File.Path());
  {
    ModalScript script;
    script.Then(LogIn("zuvard", Password));
    RunStartup(form);
  }
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QTest::keyClick(&form, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
  Item(form, "miDevMode")->trigger();
  Item(form, "miShowDebMsg")->trigger();
  ASSERT_TRUE(DevMode);
  {
    ModalScript script;
    script.Then(LogIn("ivanov", TestPassword("ivanov")));
    Item(form, "miLogin")->trigger();
  }
  ASSERT_TRUE(form.Inited());
  EXPECT_EQ(form.StatusText(), "Пользователь: Иванов Сергей Петрович");
  EXPECT_EQ(VisibleMenus(form), QStringList({"Файл", "Данные", "Отчеты", "Окно", "Справка"}));
  EXPECT_FALSE(DevMode);
  EXPECT_FALSE(ShowDebMsg);
  EXPECT_FALSE(Item(form, "miDevMode")->isChecked());

  // "Данные" lists the data objects only.
  QStringList expected;
  for (int i = 0; i < DB->ObjList->Count(); ++i)
    if (!DB->ObjList->Items(i)->Meta()) expected << DB->ObjList->Items(i)->Capt2();
  // The suffix is removed because expected is built from plain captions.
  auto captions = [&] {
    QStringList result;
    for (QAction* a : Menu(form, "miData")->actions()) result << a->text().remove(" (Спр.)");
    return result;
  };
  EXPECT_EQ(captions(), expected);

  // The key does not reveal the developer menu.
  QTest::keyClick(&form, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(Menu(form, "miDev")->menuAction()->isVisible());
  EXPECT_EQ(VisibleMenus(form), QStringList({"Файл", "Данные", "Отчеты", "Окно", "Справка"}));

  // Hidden commands refuse when triggered all the same; so does the window list itself.
  const QString onlyAdmin = QStringLiteral("Это окно доступно только администратору.");
  {
    ModalScript script;
    // Answers are queued in the order the four items are triggered below.
    script.Then(ErrorBox(onlyAdmin))
        .Then(ErrorBox(onlyAdmin))
        .Then(ErrorBox("Режим разработчика доступен только администратору."))
        .Then(ErrorBox("Режим разработчика доступен только администратору."));
    Item(form, "miConf")->trigger();
    Item(form, "miAcc")->trigger();
    Item(form, "miDevMode")->trigger();
    Item(form, "miShowDebMsg")->trigger();
  }
  EXPECT_FALSE(DevMode);
  EXPECT_FALSE(ShowDebMsg);
  EXPECT_FALSE(Item(form, "miDevMode")->isChecked());
  EXPECT_EQ(captions(), expected);
  // Each object with Meta() set is opened directly. The call must throw ExceptionPos with the
  // administrator-only message, so no window stays open.
  for (int i = 0; i < DB->ObjList->Count(); ++i) {
    TObj* obj = DB->ObjList->Items(i);
    if (!obj->Meta()) continue;
    try {
      MDIList->Show(mtData, obj);
      ADD_FAILURE() << "opened " << obj->Table().toStdString();
    } catch (const ExceptionPos& e) {
      EXPECT_EQ(e.Message(), onlyAdmin);
    }
  }
  EXPECT_EQ(MDIList->Count(), 0);
}
