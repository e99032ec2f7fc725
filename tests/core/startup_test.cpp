// What the programs say when they cannot start: a sentence for the user first (what is wrong,
// what to do), the engine's own text after it; and the files they make are their owner's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include "db/fbclient.h"
#include "db/tdb.h"
#include "support/expect.h"
#include "support/testdb.h"

namespace {

// Result of one child run: its exit code, its standard error decoded as UTF-8, and whether it
// ended by a crash. The crash flag lets a test tell a clean exit 1 from an abort that happens to
// leave a code.
struct ProgramRun {
  int Code = -1;
  QString Err;
  bool Crashed = false;
};

// Runs AProgram with the environment of the tests changed by ASet (name, value; an empty
// name removes the variable that follows) and no terminal.
ProgramRun RunProgram(const QString& AProgram, const QStringList& AArgs,
                      const QList<QPair<QString, QString>>& ASet, const QStringList& ARemove = {}) {
  // The child starts from the tests' own environment. Names in ARemove are dropped first and ASet
  // entries are inserted after, so a name that appears in both lists ends up set.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const QString& name : ARemove) env.remove(name);
  for (const auto& [name, value] : ASet) env.insert(name, value);
  QProcess process;
  process.setProcessEnvironment(env);
  // Standard input is the null device, so a program that reads input sees end of file instead of
  // waiting for the test.
  process.setStandardInputFile(QProcess::nullDevice());
  process.start(AProgram, AArgs);
  // A child still running after 60 seconds fails this expectation, but its code and text are read
  // anyway and the test goes on.
  EXPECT_TRUE(process.waitForFinished(60000)) << AProgram.toStdString();
  // Only standard error is captured; standard output is never read.
  return {process.exitCode(), QString::fromUtf8(process.readAllStandardError()),
          process.exitStatus() == QProcess::CrashExit};
}

// The file at the template database path must have permission bits 0600, which means read and
// write for the owner and nothing for group or others. Masking st_mode with 0777 drops its
// file-type bits before the comparison.
TEST(NewDatabase, TheFileIsItsOwnersOnly) {
  struct stat info {};
  ASSERT_EQ(stat(TestDatabase::TemplatePath().toLocal8Bit().constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Each pass leaves exactly one of the four password variables empty and gives the other three a
// non-empty value. The expected message must therefore name the one that is empty. No file may
// appear at the temporary path, so the refusal has to come before the database is created.
TEST(NewDatabase, AnEmptyPasswordIsRefused) {
  QTemporaryDir dir;
  const QString path = dir.filePath("base.fdb");
  const QStringList passwords = {"KORVALEN_ADMIN_PASSWORD", "KORVALEN_PASSWORD_SOKOLOVA",
                                 "KORVALEN_PASSWORD_IVANOV", "KORVALEN_PASSWORD_ORLOVA"};
  for (const QString& empty : passwords) {
    QList<QPair<QString, QString>> set;
    for (const QString& name : passwords) set << qMakePair(name, name == empty ? "" : "пароль-1");
    const ProgramRun run = RunProgram(KORVALEN_NEWDB_PROGRAM, {path}, set);
    EXPECT_EQ(run.Code, 1) << empty.toStdString();
    EXPECT_EQ(run.Err.trimmed(),
              QString("Пустой пароль в переменной окружения %1 не принимается: задайте пароль.")
                  .arg(empty));
    EXPECT_FALSE(QFile::exists(path));
  }
}

// The three display variables are removed for every case, so the machine running the tests cannot
// lend the program a display. The second case then selects xcb with a display number nobody
// serves. Both cases must exit with code 1 rather than crash. Only the end of standard error is
// compared, because the toolkit may print its own text before the user's sentence.
TEST(Program, WithoutAGraphicalSessionItSaysSoAndEnds) {
  const QString message =
      "Программе нужен графический сеанс: запустите ее на рабочем столе (экран недоступен).";
  struct Case {
    const char* Name;
    QList<QPair<QString, QString>> Set;
  };
  const Case cases[] = {
      {"no display at all", {}},
      // The toolkit tries a display that is not there.
      {"a display nobody serves", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":97"}}},
  };
  for (const Case& c : cases) {
    const ProgramRun run =
        RunProgram(KORVALEN_PROGRAM, {}, c.Set, {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"});
    EXPECT_FALSE(run.Crashed) << c.Name;
    EXPECT_EQ(run.Code, 1) << c.Name;
    EXPECT_TRUE(run.Err.trimmed().endsWith(message)) << c.Name << ": " << run.Err.toStdString();
  }
}

// ---------------------------------------------------------------- opening the database

class Opening : public ::testing::Test {
 protected:
  // The error text the user sees when the program opens APath, or "connected".
  static QString Open(const QString& APath) {
    // Open connects and then loads on a fresh TDB, and ErrorTextOf turns whatever they raise into
    // the user's text. For a database that opens, the last check in EachProblemLeadsWithWhatToDo
    // expects "<no error>".
    TDB db;
    db.SetDatabaseName(APath);
    return ErrorTextOf([&] {
      db.Connect();
      db.Load();
    });
  }
  // ASSERT_TRUE in a void helper only returns from the helper. A failed open marks the test
  // failed, but the caller still goes on to Open the path.
  static void Write(const QString& APath, const QByteArray& AData) {
    QFile f(APath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(AData);
  }

  // The per-test database: its directory holds the files the tests write, and its own path must
  // still open.
  TestDatabase File;
};

TEST_F(Opening, EachProblemLeadsWithWhatToDo) {
  // The name has a space and non-ASCII letters. The advice quotes it inside the command it
  // suggests, so the command can be pasted as it is.
  const QString missing = File.Dir().filePath("нет такого.fdb");
  EXPECT_TRUE(Open(missing).startsWith(
      QString("Файл базы данных %1 не найден. Создайте базу программой korvalen-newdb: "
              "korvalen-newdb \"%1\".\r\n")
          .arg(missing)))
      << Open(missing).toStdString();
  // Open ran twice on the missing path, and neither call may have created the file.
  EXPECT_FALSE(QFile::exists(missing));

  struct NotADatabase {
    const char* Name;
    QByteArray Data;
  };
  // Three kinds of non-database are tried: one short text line, 20000 bytes of 'a', and 64 KiB of
  // zero bytes. All three must give the same first line.
  const NotADatabase files[] = {
      {"short.fdb", "a text, not a database\n"},
      {"text.fdb", QByteArray(20000, 'a')},
      {"zeros.fdb", QByteArray(65536, '\0')},
  };
  for (const NotADatabase& f : files) {
    const QString path = File.Dir().filePath(f.Name);
    Write(path, f.Data);
    const QString text = Open(path);
    // Every message here has the user's sentence first, ending in \r\n; section("\r\n", 1) below
    // takes everything after that first separator.
    EXPECT_TRUE(text.startsWith(QString("Файл %1 не является базой данных программы. Укажите файл "
                                        "базы или создайте новую программой korvalen-newdb.\r\n")
                                    .arg(path)))
        << text.toStdString();
    // The engine's text follows, naming the file.
    EXPECT_TRUE(text.section("\r\n", 1).contains(f.Name)) << text.toStdString();
  }

  // A database of the engine that the catalogue was never put into.
  const QString empty = File.Dir().filePath("empty.fdb");
  {
    // A database is made directly through the engine's client and detached at once, so it never
    // receives the program's catalogue. The engine's text after the advice must then mention OBJ.
    fb::Attachment att;
    att.Create(empty, ConnectionParams());
    att.Detach();
  }
  const QString text = Open(empty);
  EXPECT_TRUE(text.startsWith(QString("В базе данных %1 нет каталога программы. Создайте базу "
                                      "программой korvalen-newdb.\r\n")
                                  .arg(empty)))
      << text.toStdString();
  EXPECT_TRUE(text.contains("OBJ")) << text.toStdString();

  // The test database itself still opens.
  EXPECT_EQ(Open(File.Path()), "<no error>");
}

// The first connection proves the untouched file opens, so the failures that follow come from the
// permission changes alone.
TEST_F(Opening, NoRightToWriteTheFileOrTheLockFolder) {
  const QStringList env = QProcessEnvironment::systemEnvironment().toStringList();
  ASSERT_EQ(ConnectInOtherProcess(File.Path(), env), "connected");

  QFile::setPermissions(File.Path(), QFile::ReadOwner);
  QString text = ConnectInOtherProcess(File.Path(), env);
  EXPECT_TRUE(text.startsWith(QString("Нет прав на чтение и запись файла базы данных %1. Дайте их "
                                      "пользователю, который запускает программу.\r\n")
                                  .arg(File.Path())))
      << text.toStdString();
  // With no permission bits at all the user's sentence must be the same one. Only the text up to
  // the first \r\n is compared, since the engine's part may differ.
  QFile::setPermissions(File.Path(), QFileDevice::Permissions());
  EXPECT_EQ(ConnectInOtherProcess(File.Path(), env).section("\r\n", 0, 0),
            text.section("\r\n", 0, 0));
  // Owner read and write come back, so the lock-folder case below fails only because of the
  // folder.
  QFile::setPermissions(File.Path(), QFile::ReadOwner | QFile::WriteOwner);

  // The engine's lock folder, where it keeps what every attachment shares.
  const QString locks = File.Dir().filePath("locks");
  ASSERT_TRUE(QDir().mkdir(locks));
  // The folder stays readable and searchable but not writable, and FIREBIRD_LOCK is appended to
  // the copied environment. The user's sentence does not quote the folder, so the engine's text
  // after it must contain the folder's path.
  QFile::setPermissions(locks, QFile::ReadOwner | QFile::ExeOwner);
  text = ConnectInOtherProcess(File.Path(), QStringList(env) << "FIREBIRD_LOCK=" + locks);
  EXPECT_TRUE(text.startsWith(
      "Нет доступа к папке блокировок движка базы данных (она названа ниже). Дайте "
      "пользователю, который запускает программу, право записи в нее или укажите другую папку "
      "в переменной окружения FIREBIRD_LOCK.\r\n"))
      << text.toStdString();
  EXPECT_TRUE(text.contains(locks)) << text.toStdString();
  // Write rights on the folder are restored before the test ends.
  QFile::setPermissions(locks, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace
