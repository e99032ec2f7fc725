// The administrator backs the database up and restores it through "Файл"; the next start opens
// the restored file. Other users see neither command.
#include <QAction>
#include <QDate>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QTest>

#include "app/mainform.h"
#include "app/registrations.h"
#include "db/tdb.h"
#include "guitest.h"
#include "support/testdb.h"

namespace {

QAction* Item(const TMainForm& AForm, const char* AName) {
  // Looks the action up by object name and returns nullptr when none matches.
  return AForm.findChild<QAction*>(QString::fromLatin1(AName));
}

QStringList FileMenu(const TMainForm& AForm) {
  QStringList texts;
  for (QAction* a : AForm.findChild<QMenu*>(QStringLiteral("miFile"))->actions())
    if (a->isVisible()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return texts;
}

// The file dialog ACaption: checks the name it proposes, picks APath and accepts.
TAnswer PickFile(const QString& ACaption, const QString& AProposed, const QString& APath) {
  // Captures by value because the answer runs later, once the dialog opens, after PickFile has
  // returned.
  return [=](QDialog& ADialog) {
    auto* dialog = qobject_cast<QFileDialog*>(&ADialog);
    ASSERT_NE(dialog, nullptr) << ADialog.windowTitle().toStdString();
    EXPECT_EQ(dialog->windowTitle(), ACaption);
    // An empty proposed name skips the check, as the restore dialog proposes none.
    if (!AProposed.isEmpty()) {
      EXPECT_EQ(dialog->selectedFiles().value(0), AProposed);
    }
    dialog->selectFile(APath);
    // As the user's "Сохранить" or "Открыть" does.
    static_cast<QDialog*>(dialog)->accept();
  };
}

QString NameOf(const char* ALogin) {
  // Reads the name directly from the database, independent of any window.
  return Scalar("select USR_NAME from USR where USR_LOGIN = :0", {ALogin}).toString();
}

TEST(EndToEndBackup, TheAdministratorBacksUpAndRestoresAndTheNextStartOpensTheRestoredFile) {
  TestDatabase file;
  // Today's ISO date appears both in the proposed backup name and in the name kept for the
  // replaced file.
  const QString today = QDate::currentDate().toString(Qt::ISODate);
  const QString backup = file.Dir().filePath("копия.fbk");
  const QString restored = file.Dir().filePath("base.restored.fdb");
  // Window classes are registered before any main form is built.
  RegisterWindowClasses();
  {
    // The first session lives in its own scope, so its form is destroyed before the second start
    // opens the file.
    TMainForm form(file.Path());
    {
      ModalScript script;
      script.Then(LogIn("zuvard", TestPassword("zuvard")));
      RunStartup(form);
    }
    ASSERT_TRUE(form.Inited());
    EXPECT_EQ(FileMenu(form), QStringList({"Авторизация", "-", "Сменить пароль…",
                                           "Резервная копия…", "Восстановить из копии…", "Выход"}));
    {
      ModalScript script;
      script
          .Then(PickFile("Резервная копия", file.Dir().filePath("base " + today + ".fbk"), backup))
          .Then(Box("Информация", "Резервная копия базы данных сохранена в файл " + backup + ".",
                    QMessageBox::Ok));
      Item(form, "miBackup")->trigger();
    }
    ASSERT_TRUE(QFileInfo::exists(backup));
    // Changed after the backup, so the value shows which file a later session is reading.
    ExecWrite("update USR set USR_NAME = 'После копии' where USR_LOGIN = 'orlova'");
    {
      ModalScript script;
      script.Then(PickFile("Восстановить из копии", QString(), backup))
          .Then(Box("Информация",
                    "База данных восстановлена из копии " + backup + " в файл " + restored +
                        " и проверена. Программа перейдет на нее при следующем запуске, а текущий "
                        "файл сохранит под именем с датой.",
                    QMessageBox::Ok));
      Item(form, "miRestore")->trigger();
    }
    // Written beside the database, which stays open as it was.
    EXPECT_TRUE(QFileInfo::exists(restored));
    // The restore writes a new file, while the open database keeps the change.
    EXPECT_EQ(NameOf("orlova"), "После копии");
    form.close();
  }

  // On the second start, a notice that the restored file was taken appears before the login.
  TMainForm form(file.Path());
  const QString kept = file.Dir().filePath("base." + today + ".fdb");
  {
    ModalScript script;
    script
        .Then(Box(
            "Информация",
            "База данных восстановлена из копии; прежний файл сохранен под именем " + kept + ".",
            QMessageBox::Ok))
        .Then(LogIn("zuvard", TestPassword("zuvard")));
    RunStartup(form);
  }
  ASSERT_TRUE(form.Inited());
  // Same path as before: the restored file now sits under the original name, and the replaced one
  // sits under the dated name.
  EXPECT_EQ(DB->DatabaseName(), file.Path());
  EXPECT_NE(NameOf("orlova"), "После копии");
  EXPECT_FALSE(QFileInfo::exists(restored));
  EXPECT_TRUE(QFileInfo::exists(kept));

  // A manager sees neither command, and triggered all the same they refuse.
  {
    ModalScript script;
    script.Then(LogIn("ivanov", TestPassword("ivanov")));
    // Logs in again as a manager through the authorisation item, without restarting.
    Item(form, "miLogin")->trigger();
  }
  ASSERT_TRUE(form.Inited());
  EXPECT_EQ(FileMenu(form), QStringList({"Авторизация", "-", "Сменить пароль…", "Выход"}));
  {
    const QString onlyAdmin =
        "Резервное копирование и восстановление доступны только администратору.";
    ModalScript script;
    // One error box is queued for each command, in the order they are triggered.
    script.Then(ErrorBox(onlyAdmin)).Then(ErrorBox(onlyAdmin));
    Item(form, "miBackup")->trigger();
    Item(form, "miRestore")->trigger();
  }
  form.close();
}

}  // namespace
