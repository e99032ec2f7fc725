// Where the programs look for the database and keep the engine's locks.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "db/paths.h"

namespace {

// Root passes every permission check of the file system; this thread gives that power up
// for the scope, to meet the checks an ordinary user meets.
class AsOrdinaryUser {
 public:
  AsOrdinaryUser() {
    // Reads this thread's capability sets (pid 0 in the header). If capget fails, nothing is
    // dropped.
    if (syscall(SYS_capget, &FHeader, FSaved) != 0) return;
    __user_cap_data_struct reduced[2] = {FSaved[0], FSaved[1]};
    // Version 3 splits the sets over two 32-bit words: cap / 32 picks the word and cap % 32 the
    // bit. CAP_DAC_OVERRIDE (1) is word 0, bit 1. Only the effective set is cleared and the
    // permitted set stays, so the destructor can raise them again.
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
      reduced[cap / 32].effective &= ~(1u << (cap % 32));
    syscall(SYS_capset, &FHeader, reduced);
  }
  ~AsOrdinaryUser() { syscall(SYS_capset, &FHeader, FSaved); }

 private:
  __user_cap_header_struct FHeader{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct FSaved[2] = {};
};

TEST(DatabasePath, AnUnwritableProgramFolderPutsTheDatabaseInTheUsersDataFolder) {
  // XDG_DATA_HOME is unset so that the fallback is ~/.local/share. At the end it is restored only
  // if it had existed; isNull tells unset from empty.
  const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
  qunsetenv("XDG_DATA_HOME");
  QTemporaryDir program;
  // While the program folder is writable, the database goes inside it.
  EXPECT_EQ(DefaultDatabasePath(program.path()), program.filePath("base.fdb"));
  QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
  {
    AsOrdinaryUser user;
    EXPECT_EQ(DefaultDatabasePath(program.path()),
              QDir::homePath() + "/.local/share/Korvalen/base.fdb");
  }
  // Write permission is given back so that QTemporaryDir can remove the folder.
  QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The check leaves nothing behind.
  EXPECT_TRUE(QDir(program.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
  if (!dataHome.isNull()) qputenv("XDG_DATA_HOME", dataHome);
}

// korvalen-newdb and the program choose the lock folder alike (without FIREBIRD_LOCK): the
// user's own, closed to others, and never one somebody else made.
TEST(LockFolder, TheProgramsUseAFolderOfTheUserClosedToOthers) {
  // Premade says the lock folder exists before the run, Mode gives its permissions, and Works
  // whether korvalen-newdb should succeed.
  struct Case {
    const char* Name;
    bool Premade;
    QFileDevice::Permissions Mode;
    bool Works;
  };
  const QFileDevice::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                       QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
  const Case cases[] = {
      {"made by the program", false, {}, true},
      {"made before, private", true, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner, true},
      {"made before, open to others", true, all, false},
  };
  for (const Case& c : cases) {
    QTemporaryDir run;
    // XDG_RUNTIME_DIR points at this run's folder, so the program should put its lock folder here
    // under this name.
    const QString locks = run.filePath("korvalen-firebird");
    if (c.Premade) {
      ASSERT_TRUE(QDir().mkdir(locks));
      QFile::setPermissions(locks, c.Mode);
    }
    const QString database = run.filePath("data/base.fdb");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("FIREBIRD_LOCK");
    env.insert("XDG_RUNTIME_DIR", run.path());
    // Every password comes from the environment and stdin is the null device, so the program never
    // waits for input.
    for (const char* login : {"SOKOLOVA", "IVANOV", "ORLOVA"})
      env.insert(QString("KORVALEN_PASSWORD_") + login, "пароль-1");
    env.insert("KORVALEN_ADMIN_PASSWORD", "пароль-1");
    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(KORVALEN_NEWDB_PROGRAM, {database});
    // Allows up to 60 seconds for the engine to create the database.
    ASSERT_TRUE(process.waitForFinished(60000)) << c.Name;
    const QString err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    EXPECT_EQ(process.exitCode() == 0, c.Works) << c.Name << ": " << err.toStdString();
    // When the lock folder is refused, no database file is made.
    EXPECT_EQ(QFile::exists(database), c.Works) << c.Name;
    if (c.Works) {
      struct stat info {};
      ASSERT_EQ(stat(QFile::encodeName(locks).constData(), &info), 0) << c.Name;
      // A folder the program made and a private premade one both end with mode 0700.
      EXPECT_EQ(info.st_mode & 0777, 0700u) << c.Name;
      EXPECT_FALSE(QDir(locks).isEmpty()) << c.Name << ": the engine kept no locks there";
    } else {
      // The refusal is this exact message on stderr, naming the lock folder's path.
      EXPECT_EQ(err, QString("Папку блокировок движка базы данных %1 нельзя использовать: она "
                             "должна быть папкой пользователя, который запускает программу, "
                             "закрытой для других. Удалите ее или укажите другую папку в "
                             "переменной окружения FIREBIRD_LOCK.")
                         .arg(locks))
          << c.Name;
    }
  }
}

}  // namespace
