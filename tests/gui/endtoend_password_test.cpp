// A password as the administrator sets it: typed in Cyrillic on the user card, it opens the
// login card, and a password that differs in its Cyrillic letters alone does not.
#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "app/mainform.h"
#include "app/registrations.h"
#include "db/password.h"
#include "db/tdb.h"
#include "guitest.h"
#include "meta/obj.h"
#include "support/testdb.h"
#include "ui/mdi.h"
#include "ui/tblmodel.h"
#include "ui/winbtns.h"
#include "ui/windata.h"
#include "ui/wintbl.h"

namespace {

void Activate(QWidget& AWindow) {
  AWindow.activateWindow();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == AWindow.windowHandle(); }));
}

QAction* MenuItem(QMenu* AMenu, const QString& AText) {
  if (!AMenu) return nullptr;
  for (QAction* a : AMenu->actions())
    if (a->text() == AText) return a;
  return nullptr;
}

// The user types AText key by key into the edit of AField on ACard, replacing what it held.
void Type(QDialog& ACard, const char* AField, const QString& AText) {
  auto* edit = ACard.findChild<QLineEdit*>(QString::fromLatin1(AField));
  ASSERT_NE(edit, nullptr) << AField;
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  // QTest's own typing knows only Latin letters.
  for (const QChar c : AText)
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
  EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
}

TEST(EndToEndPassword, ACyrillicPasswordSetOnTheUserCardLogsInAndASameLengthVariantDoesNot) {
  const QString password = QStringLiteral("Склад-Пароль-42");
  const QString variant = QStringLiteral("Склад-ЯЯЯЯЯЯ-42");
  const QString wrong = QStringLiteral("Неправильный логин или пароль.");
  TestDatabase file;
  RegisterWindowClasses();
  TMainForm form(file.Path());
  form.resize(1000, 700);
  {
    ModalScript script;
    script.Then(LogIn("zuvard", TestPassword("zuvard")));
    RunStartup(form);
  }
  ASSERT_TRUE(form.Inited());
  Activate(form);

  // Developer mode shows the catalogue objects, the users among them, in "Данные".
  QTest::keyClick(&form, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
  auto* devMode = form.findChild<QAction*>(QStringLiteral("miDevMode"));
  ASSERT_NE(devMode, nullptr);
  ASSERT_TRUE(form.findChild<QMenu*>(QStringLiteral("miDev"))->menuAction()->isVisible());
  devMode->trigger();
  ASSERT_TRUE(DevMode);
  TObj* users = DB->ObjList->GetObjByTable("USR");
  QString caption = users->Capt2();
  if (users->Ref()) caption += QStringLiteral(" (Спр.)");
  QAction* item = MenuItem(form.findChild<QMenu*>(QStringLiteral("miData")), caption);
  ASSERT_NE(item, nullptr) << caption.toStdString();
  item->trigger();
  auto* window = qobject_cast<TMDIData*>(form.Area()->currentSubWindow());
  ASSERT_NE(window, nullptr);
  TWinTbl& grid = *window->WinData->WinTbl;
  grid.GotoEnd();
  const Variant zuvard = Scalar("select USR_ID from USR where USR_LOGIN = 'zuvard'");
  int row = -1;
  for (int r = 0; r < grid.Count(); ++r)
    if (grid.Model->RecIdAt(r) == zuvard) row = r;
  ASSERT_GE(row, 0);
  const QModelIndex index = grid.Model->index(row, 0);
  grid.vt->scrollTo(index);
  QTest::mouseClick(grid.vt->viewport(), Qt::LeftButton, {}, grid.vt->visualRect(index).center());
  ASSERT_EQ(grid.RecId(), zuvard);

  // The user card: the new password typed in the password edit and saved with "ОК".
  {
    ModalScript script;
    script.Then([&](QDialog& ACard) {
      EXPECT_EQ(ACard.windowTitle(), users->Capt());
      Type(ACard, "USR_PAS", password);
      auto* ok = ACard.findChild<QPushButton*>(QStringLiteral("btOk"));
      ASSERT_NE(ok, nullptr);
      QTest::mouseClick(ok, Qt::LeftButton);
    });
    TWinToolBtn* edit = window->WinData->WinTbl->WinToolBar->GetByBtnType(btEdit);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->Btn->isEnabled());
    edit->Btn->trigger();
  }
  const QString stored = Scalar("select USR_PAS from USR where USR_ID = :0", {zuvard}).toString();
  EXPECT_TRUE(stored.startsWith("$argon2id$")) << stored.toStdString();
  EXPECT_FALSE(stored.contains(password));

  // "Авторизация": the old password and the variant are refused, the password opens.
  {
    ModalScript script;
    script.Then(LogIn("zuvard", TestPassword("zuvard")))
        .Then(ErrorBox(wrong))
        .Then(LogIn("zuvard", variant))
        .Then(ErrorBox(wrong))
        .Then(LogIn("zuvard", password));
    auto* login = form.findChild<QAction*>(QStringLiteral("miLogin"));
    ASSERT_NE(login, nullptr);
    login->trigger();
  }
  ASSERT_TRUE(form.Inited());
  EXPECT_EQ(DB->CurrentUserId, zuvard.toInt());
  EXPECT_EQ(form.StatusText(), "Пользователь: " + DB->CurrentUserName);
  // The digest stays what the card stored: it was current already.
  EXPECT_EQ(Scalar("select USR_PAS from USR where USR_ID = :0", {zuvard}).toString(), stored);
  form.close();
  ResetProgramFlags();
}

}  // namespace
