#include <gtest/gtest.h>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cstring>

#include "support/testdb.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/settings.h"

namespace {

// Every test starts as on a desktop where the program never ran: no remembered windows, no
// last login.
class ForgetRememberedWindows : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    std::unique_ptr<QSettings> settings = ProgramSettings();
    for (const char* group : {"Users", "MainWindow", "Login"})
      settings->remove(QString::fromLatin1(group));
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--hold-database") == 0)
    return HoldDatabaseMain(argc, argv);
  // The engine's locks in a folder of the run: the shared default is closed to ordinary users
  // where Debian's server package owns it, and the program would pick a folder of its own.
  QTemporaryDir locks;
  if (!locks.isValid()) return 1;
  qputenv("FIREBIRD_LOCK", QFile::encodeName(locks.path()));
  TApplication app(argc, argv);
  // Tests close main windows one after another; none of them ends the run.
  app.setQuitOnLastWindowClosed(false);
  SetApplicationTitle(QStringLiteral("Платформа Korvalen"));

  // The windows the tests close remember themselves in a folder of the run, never in the
  // user's settings; the connection settings are read from the user's.
  QTemporaryDir settingsDir;
  if (!settingsDir.isValid()) return 1;
  QHash<QString, QVariant> connection;
  {
    std::unique_ptr<QSettings> user = ProgramSettings();
    for (const QString& group : {QStringLiteral("Connection"), QStringLiteral("Interface")}) {
      user->beginGroup(group);
      for (const QString& key : user->childKeys())
        connection.insert(group + QLatin1Char('/') + key, user->value(key));
      user->endGroup();
    }
  }
  for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, settingsDir.path());
  {
    std::unique_ptr<QSettings> run = ProgramSettings();
    for (auto it = connection.cbegin(); it != connection.cend(); ++it)
      run->setValue(it.key(), it.value());
  }

  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetRememberedWindows);
  return RUN_ALL_TESTS();
}
