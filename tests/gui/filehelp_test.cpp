// The comforts of "Файл" and "Справка": one's own password, "О программе", and Qt's own
// texts in Russian.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "app/mainform.h"
#include "db/password.h"
#include "db/tdb.h"
#include "guitest.h"
#include "support/testdb.h"
#include "ui/application.h"

namespace {

// The text after a tab, such as a shortcut, is cut off and mnemonic ampersands removed, so items
// compare as a user reads them.
QStringList MenuTexts(const QMenu& AMenu) {
  QStringList texts;
  for (const QAction* a : AMenu.actions())
    if (!a->isSeparator()) texts << a->text().section('\t', 0, 0).remove('&');
  return texts;
}

// A missing action records a failure and is returned as null.
QAction* Item(const TMainForm& AForm, const char* AName) {
  auto* item = AForm.findChild<QAction*>(QString::fromLatin1(AName));
  EXPECT_NE(item, nullptr) << AName;
  return item;
}

// The row of a user as it is stored, the password left out.
QString UserRowWithoutPassword(const QString& ALogin) {
  // Each nullable field is wrapped in coalesce because concatenating a null in SQL makes the whole
  // string null.
  return Scalar(
             "select USR_ID || '|' || USR_LOGIN || '|' || coalesce(USR_NAME, '') || '|' || "
             "coalesce(USRGRP_ID, 0) || '|' || USR_ADMIN from USR where USR_LOGIN = :0",
             {ALogin})
      .toString();
}

QString StoredPassword(const QString& ALogin) {
  return Scalar("select USR_PAS from USR where USR_LOGIN = :0", {ALogin}).toString();
}

// The login dialog that startup opens is answered with the user's test password, and the form must
// be initialised afterwards.
void StartAs(TMainForm& AForm, const QString& ALogin) {
  ModalScript script;
  script.Then(LogIn(ALogin, TestPassword(ALogin)));
  RunStartup(AForm);
  ASSERT_TRUE(AForm.Inited());
}

class FileHelpTest : public GuiTest {
 protected:
  // Its path is given to each form, so each test runs on its own database file.
  TestDatabase File;
};

}  // namespace

TEST(QtTexts, AnEditsContextMenuAndStandardButtonsSpeakRussian) {
  QLineEdit edit;
  edit.setText(QStringLiteral("текст"));
  const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
  // Qt's own Russian texts, "Отменить действие" among them.
  EXPECT_EQ(MenuTexts(*menu), QStringList({"Отменить действие", "Повторить действие", "Вырезать",
                                           "Копировать", "Вставить", "Удалить", "Выделить всё"}))
      << MenuTexts(*menu).join(", ").toStdString();

  QMessageBox box;
  box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
  // The mnemonic marker is removed before comparing the caption.
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove('&'), "Отмена");
}

TEST_F(FileHelpTest, OwnPasswordRefusesAWrongCurrentOneAndAMismatchedRepetitionAndTheNewOneLogsIn) {
  const QString login = QStringLiteral("ivanov");
  const QString old = TestPassword(login);
  const QString fresh = QStringLiteral("Новый-Пароль-7");
  TMainForm form(File.Path());
  StartAs(form, login);
  // Between "Авторизация" and "Выход", after a separator.
  auto* file = form.findChild<QMenu*>(QStringLiteral("miFile"));
  ASSERT_NE(file, nullptr);
  const QList<QAction*> items = file->actions();
  ASSERT_EQ(items.size(), 4);
  EXPECT_EQ(items[0]->text(), "Авторизация");
  EXPECT_TRUE(items[1]->isSeparator());
  EXPECT_EQ(items[2]->text(), "Сменить пароль…");
  EXPECT_EQ(items[3]->text(), "Выход");

  const QString row = UserRowWithoutPassword(login);
  // Taken before any attempt, so each refusal can be checked to leave the stored password
  // unchanged.
  const QString stored = StoredPassword(login);
  struct Refusal {
    QString Current, New, Repeat, Message;
  };
  // Each refusal has its own error box. The boxes are queued after the dialog step in the same
  // order, since each click on OK opens the next one while the step is running.
  const Refusal refusals[] = {
      {"не-тот", fresh, fresh, "Текущий пароль указан неверно."},
      {QString(), fresh, fresh, "Текущий пароль указан неверно."},
      {old, fresh, fresh + "8", "Новый пароль и его повтор не совпадают."},
      {old, QString(), QString(), "Пароль не может быть пустым."},
  };
  {
    ModalScript script;
    script.Then([&](QDialog& ADialog) {
      EXPECT_EQ(ADialog.windowTitle(), "Смена пароля");
      auto* current = ADialog.findChild<QLineEdit*>(QStringLiteral("edCurrent"));
      auto* typed = ADialog.findChild<QLineEdit*>(QStringLiteral("edNew"));
      auto* repeat = ADialog.findChild<QLineEdit*>(QStringLiteral("edRepeat"));
      auto* ok = ADialog.findChild<QPushButton*>(QStringLiteral("btOk"));
      ASSERT_TRUE(current && typed && repeat && ok);
      for (const QLineEdit* edit : {current, typed, repeat})
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
      for (const Refusal& r : refusals) {
        current->setText(r.Current);
        typed->setText(r.New);
        repeat->setText(r.Repeat);
        QTest::mouseClick(ok, Qt::LeftButton);
        // Refused: the dialog stays with what was typed, the row as it was.
        EXPECT_TRUE(ADialog.isVisible()) << r.Message.toStdString();
        EXPECT_EQ(StoredPassword(login), stored) << r.Message.toStdString();
      }
      current->setText(old);
      typed->setText(fresh);
      repeat->setText(fresh);
      // The right current password and a matching new one close the dialog as accepted.
      QTest::mouseClick(ok, Qt::LeftButton);
      EXPECT_FALSE(ADialog.isVisible());
      EXPECT_EQ(ADialog.result(), QDialog::Accepted);
    });
    for (const Refusal& r : refusals) script.Then(ErrorBox(r.Message));
    Item(form, "miPassword")->trigger();
  }
  // Only the password changed, stored as the digest the login compares.
  EXPECT_EQ(UserRowWithoutPassword(login), row);
  const QString changed = StoredPassword(login);
  // The new password is stored as an argon2id digest that CheckPassword accepts.
  EXPECT_TRUE(changed.startsWith("$argon2id$")) << changed.toStdString();
  EXPECT_EQ(CheckPassword(fresh, changed), TPasswordMatch::Yes);

  // Logging in again: the old password is refused, the new one opens.
  {
    ModalScript script;
    // One login sequence: the old password is refused with an error box and the dialog is answered
    // again with the new one.
    script.Then(LogIn(login, old))
        .Then(ErrorBox("Неправильный логин или пароль."))
        .Then(LogIn(login, fresh));
    Item(form, "miLogin")->trigger();
  }
  EXPECT_TRUE(form.Inited());
  EXPECT_EQ(DB->CurrentUserName, "Иванов Сергей Петрович");
  form.close();
}

TEST_F(FileHelpTest, OwnPasswordNeedsALogin) {
  TMainForm form(File.Path());
  {
    ModalScript script;
    // Cancelling the startup login leaves the form uninitialised with the password command
    // disabled.
    script.Then(CancelLogin());
    RunStartup(form);
  }
  ASSERT_FALSE(form.Inited());
  EXPECT_FALSE(Item(form, "miPassword")->isEnabled());
  {
    ModalScript script;
    script.Then(LogIn("sokolova", TestPassword("sokolova")));
    Item(form, "miLogin")->trigger();
  }
  ASSERT_TRUE(form.Inited());
  EXPECT_TRUE(Item(form, "miPassword")->isEnabled());
  form.close();
  // Closing the form disables the command again.
  EXPECT_FALSE(Item(form, "miPassword")->isEnabled());
}

TEST_F(FileHelpTest, AboutNamesTheProgramItsVersionTheEngineTheFileAndTheUser) {
  TMainForm form(File.Path());
  StartAs(form, QStringLiteral("sokolova"));
  // The engine version is read from the server's SYSTEM context, so the expected text follows
  // whichever server runs the test.
  const QString engine = Scalar(
                             "select rdb$get_context('SYSTEM', 'ENGINE_VERSION') from "
                             "rdb$database")
                             .toString();
  ASSERT_FALSE(engine.isEmpty());
  ModalScript script;
  script.Then(
      Box("О программе",
          QStringLiteral("Платформа Korvalen\nВерсия %1\n\nСервер базы данных: Firebird %2\n"
                         "Файл базы данных: %3\nПользователь: Соколова Анна Викторовна "
                         "(sokolova)")
              .arg(QStringLiteral(KORVALEN_VERSION), engine, File.Path()),
          QMessageBox::Ok));
  auto* help = form.findChild<QMenu*>(QStringLiteral("miHelp"));
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(MenuTexts(*help), QStringList({"Домашняя страница", "О программе"}));
  Item(form, "miAbout")->trigger();
  form.close();
}
