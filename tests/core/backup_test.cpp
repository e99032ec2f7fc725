// Backup and restore through the engine's services in this process, and the restored file
// taking the database's place at the next start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "db/backup.h"
#include "db/fbclient.h"
#include "db/tdb.h"
#include "support/demodb.h"
#include "support/expect.h"

namespace {

class BackupRestore : public DemoDbTest {
 protected:
  QString Folder() const { return File.Dir().path(); }
  QString At(const QString& AName) const { return File.Dir().filePath(AName); }
  // Attaches separately to the file at APath, so a restored file is counted without touching the
  // open database.
  static std::map<QString, qint64> CountsOf(const QString& APath) {
    fb::Attachment att;
    att.Attach(APath, ConnectionParams());
    return TableRowCounts(att);
  }
  static QString NameOf(const QString& ALogin) {
    return Scalar("select USR_NAME from USR where USR_LOGIN = :0", {ALogin}).toString();
  }
  // Only the permission bits, so 0600 means read and write for the owner alone.
  static unsigned ModeOf(const QString& APath) {
    struct stat info {};
    stat(QFile::encodeName(APath).constData(), &info);
    return info.st_mode & 0777;
  }
};

TEST_F(BackupRestore, EveryTableKeepsItsRowsAndTheRestoredFileWaitsBesideTheDatabase) {
  const std::map<QString, qint64> before = TableRowCounts(DB->Connection());
  // Guards against comparing two empty maps.
  ASSERT_GT(before.size(), 20u);
  ASSERT_GT(before.at("USR"), 1);

  // The open database is backed up by the engine of this process.
  const QString backup = At("base 2026-12-13.fbk");
  QStringList lines;
  // Progress lines come through the callback.
  BackupDatabase(File.Path(), backup, [&](const QString& ALine) { lines << ALine; });
  EXPECT_TRUE(QFileInfo(backup).size() > 0);
  EXPECT_FALSE(lines.isEmpty());
  // Once the backup is done, no ".part" file is left beside it.
  EXPECT_FALSE(QFile::exists(backup + ".part"));
  EXPECT_EQ(ModeOf(backup), 0600u);

  lines.clear();
  const QString restored =
      RestoreDatabase(File.Path(), backup, [&](const QString& ALine) { lines << ALine; });
  // The restored file is named after the database, "base" plus ".restored.fdb", in the same
  // folder; the intermediate ".restoring" file is gone.
  EXPECT_EQ(restored, At("base.restored.fdb"));
  EXPECT_FALSE(lines.isEmpty());
  EXPECT_EQ(ModeOf(restored), 0600u);
  EXPECT_FALSE(QFile::exists(At("base.restoring.fdb")));
  EXPECT_EQ(CountsOf(restored), before);
  // The open database was not touched.
  EXPECT_EQ(TableRowCounts(DB->Connection()), before);
}

TEST_F(BackupRestore, AFailedRestoreLeavesNothingToTakeAndSaysTheDatabaseStaysInUse) {
  const QString notABackup = At("not a backup.fbk");
  {
    QFile f(notABackup);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 20000 bytes of 'x': a file that exists but is no backup; a missing path is the second case.
    f.write(QByteArray(20000, 'x'));
  }
  for (const QString& source : {notABackup, At("missing.fbk")}) {
    const QString text = ErrorTextOf([&] { RestoreDatabase(File.Path(), source); });
    EXPECT_TRUE(text.startsWith(QString("Базу данных из копии %1 восстановить не удалось; "
                                        "программа продолжает работать с текущей базой данных.\r\n")
                                    .arg(source)))
        << text.toStdString();
    EXPECT_FALSE(QFile::exists(At("base.restored.fdb")));
    EXPECT_FALSE(QFile::exists(At("base.restoring.fdb")));
  }
  // Empty text means nothing was waiting to be taken.
  EXPECT_EQ(TakeRestoredDatabase(File.Path()).Text, QString());
}

TEST_F(BackupRestore, TheNextStartTakesTheRestoredFileAndKeepsTheCurrentOneUnderItsDate) {
  const QString backup = At("copy.fbk");
  BackupDatabase(File.Path(), backup);
  // Written after the backup: the restored database does not have it, the kept file does.
  ExecWrite("update USR set USR_NAME = 'После копии' where USR_LOGIN = 'orlova'");
  RestoreDatabase(File.Path(), backup);

  // While another program holds the database nothing is renamed.
  Db->Disconnect();
  {
    HeldDatabase held(File.Path());
    const TRestoredTake take = TakeRestoredDatabase(File.Path());
    EXPECT_FALSE(take.Taken);
    EXPECT_TRUE(take.Text.startsWith(
        QString("Восстановленную из копии базу данных %1 поставить на место не удалось; "
                "программа работает с прежним файлом %2.\r\n%3")
            .arg(At("base.restored.fdb"), File.Path(), kSecondCopyMessage)))
        << take.Text.toStdString();
    EXPECT_TRUE(QFile::exists(At("base.restored.fdb")));
  }

  // The current file is kept as "base.", today's ISO date, ".fdb".
  const QString kept = At("base." + QDate::currentDate().toString(Qt::ISODate) + ".fdb");
  const TRestoredTake take = TakeRestoredDatabase(File.Path());
  EXPECT_TRUE(take.Taken);
  EXPECT_EQ(take.Text,
            "База данных восстановлена из копии; прежний файл сохранен под именем " + kept + ".");
  EXPECT_FALSE(QFile::exists(At("base.restored.fdb")));
  // The database now has the restored content, without the change written after the backup.
  Db->Connect();
  EXPECT_NE(NameOf("orlova"), "После копии");
  Db->Disconnect();
  // The kept file still has that change.
  Db->SetDatabaseName(kept);
  Db->Connect();
  EXPECT_EQ(NameOf("orlova"), "После копии");
  Db->Disconnect();

  // Nothing waits any more; a second restore of the day keeps the file under a name of its own.
  EXPECT_EQ(TakeRestoredDatabase(File.Path()).Text, QString());
  RestoreDatabase(File.Path(), backup);
  EXPECT_TRUE(TakeRestoredDatabase(File.Path()).Taken);
  // A second restore on the same day is kept with a "-2" suffix after the date.
  EXPECT_TRUE(QFile::exists(At("base." + QDate::currentDate().toString(Qt::ISODate) + "-2.fdb")));
}

}  // namespace
