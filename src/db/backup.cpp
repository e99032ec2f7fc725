/*
 * Runs the engine's backup, restore and validation services and swaps a restored file into the
 * database's place. Each new file is written under a temporary name (".part",
 * "<name>.restoring.fdb") and renamed only when complete. On failure the temporary file is removed
 * and one general message is raised. A restored file is checked twice: by the engine's page
 * validation, and by attaching it and counting the rows of each table.
 */
#include "db/backup.h"

#include <cstdio>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "db/errors.h"
#include "db/schemaversion.h"
#include "db/services.h"
#include "db/tdb.h"

namespace {

// Example: "/data/acc.fdb" with tag "restored" gives "/data/acc.restored.fdb". completeBaseName
// keeps inner dots, so "a.b.fdb" gives "a.b.restored.fdb".
QString besideDatabase(const QString& ADatabase, const QString& ATag) {
  const QFileInfo info(ADatabase);
  return info.dir().filePath(info.completeBaseName() + QLatin1Char('.') + ATag +
                             QStringLiteral(".fdb"));
}

// A missing file is fine; a file that is there but cannot be removed stops the run.
void removeIfThere(const QString& APath) {
  if (QFileInfo::exists(APath) && !QFile::remove(APath))
    RaiseExceptionPos(QStringLiteral("Файл %1 не удалось удалить.").arg(APath));
}

// The engine's validation reports damage only in its text: every finding is counted in a line
// "... N ERRORS found".
void validatePages(const QString& APath, const TServiceProgress& AProgress) {
  QStringList findings;
  fb::RunService(fb::ServiceAction::Validate, APath, QString(), ConnectionParams(),
                 [&](const QString& ALine) {
                   // Each line containing "ERROR" is kept whatever else it says, and all of them
                   // are reported together once the service has ended.
                   if (ALine.contains(QLatin1String("ERROR"))) findings << ALine;
                   if (AProgress) AProgress(ALine);
                 });
  if (!findings.isEmpty())
    RaiseExceptionPos(QStringLiteral("Проверка восстановленной базы данных нашла ошибки:\r\n") +
                      findings.join(QStringLiteral("\r\n")));
}

// A database of this program that every table of can be read to its end.
void validateContents(const QString& APath) {
  fb::Attachment att;
  att.Attach(APath, ConnectionParams());
  const int version = SchemaVersionOf(att);
  // A version below 1, or newer than this program knows, is refused before any table is read.
  if (version < 1 || version > CurrentSchemaVersion())
    RaiseExceptionPos(QString::fromUtf8(kOtherVersionMessage));
  // The counts are not used: reading each table through is the check, and a damaged table throws.
  TableRowCounts(att);
  att.Detach();
}

}  // namespace

void BackupDatabase(const QString& ADatabase, const QString& ABackupFile,
                    const TServiceProgress& AProgress) {
  // An earlier backup of the same name is good until the new one is complete.
  const QString part = ABackupFile + QStringLiteral(".part");
  try {
    removeIfThere(part);
    fb::RunService(fb::ServiceAction::Backup, ADatabase, part, ConnectionParams(), AProgress);
    // The backup holds all the data: the owner's alone, like the database.
    QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner);
    // ABackupFile is not removed beforehand; it stays until this rename puts the complete backup
    // in its place.
    if (std::rename(QFile::encodeName(part).constData(),
                    QFile::encodeName(ABackupFile).constData()) != 0)
      RaiseExceptionPos(
          QStringLiteral("Файл %1 не удалось переименовать в %2.").arg(part, ABackupFile));
  } catch (...) {
    // The partial file goes, and whatever error came up is replaced by one general message.
    QFile::remove(part);
    RaiseExceptionPos(QStringLiteral("Резервную копию базы данных сделать не удалось."));
  }
}

QString RestoredDatabasePath(const QString& ADatabase) {
  return besideDatabase(ADatabase, QStringLiteral("restored"));
}

QString RestoreDatabase(const QString& ADatabase, const QString& ABackupFile,
                        const TServiceProgress& AProgress) {
  const QString restored = RestoredDatabasePath(ADatabase);
  // Made under another name and renamed once validated: a restore cut short is never taken.
  const QString restoring = besideDatabase(ADatabase, QStringLiteral("restoring"));
  try {
    removeIfThere(restoring);
    fb::RunService(fb::ServiceAction::Restore, restoring, ABackupFile, ConnectionParams(),
                   AProgress);
    QFile::setPermissions(restoring, QFile::ReadOwner | QFile::WriteOwner);
    validatePages(restoring, AProgress);
    validateContents(restoring);
    // An earlier restored file that was never taken is removed only now, after the new one has
    // passed both checks; QFile::rename fails onto an existing name.
    removeIfThere(restored);
    if (!QFile::rename(restoring, restored))
      RaiseExceptionPos(
          QStringLiteral("Файл %1 не удалось переименовать в %2.").arg(restoring, restored));
  } catch (...) {
    QFile::remove(restoring);
    RaiseExceptionPos(QStringLiteral("Базу данных из копии %1 восстановить не удалось; "
                                     "программа продолжает работать с текущей базой данных.")
                          .arg(ABackupFile));
  }
  return restored;
}

std::map<QString, qint64> TableRowCounts(fb::Attachment& AAttachment) {
  // One snapshot transaction covers the list and every count, so all counts are of the same
  // moment.
  fb::Transaction trans(AAttachment, fb::TransactionKind::Snapshot);
  trans.Start();
  fb::Statement tables(AAttachment, trans);
  // Only tables with a zero or null system flag and no view BLR are listed, so system relations
  // and views are left out.
  tables.SetSql(
      QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$RELATIONS "
                     "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null order by 1"));
  QStringList names;
  for (tables.ExecQuery(); !tables.Eof(); tables.Next()) names << tables.Field(0).toString();
  tables.Close();
  std::map<QString, qint64> counts;
  fb::Statement count(AAttachment, trans);
  for (const QString& name : names) {
    // Names of the engine's own catalogue, quoted as identifiers.
    QString quoted = name;
    // Quotes inside the name are doubled, e.g. AB"C becomes "AB""C", so any name makes a valid
    // quoted identifier.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    count.SetSql(QStringLiteral("select count(*) from \"%1\"").arg(quoted));
    count.ExecQuery();
    counts[name] = count.Field(0).toInt();
    count.Close();
  }
  trans.Commit();
  return counts;
}

TRestoredTake TakeRestoredDatabase(const QString& ADatabase) {
  const QString restored = RestoredDatabasePath(ADatabase);
  if (!QFileInfo::exists(restored)) return {};
  QString kept;
  try {
    if (QFileInfo::exists(ADatabase)) {
      // Renaming a file another program holds would leave it writing into the old one.
      {
        // Attaching is only a probe. A file held by another process stops the swap, and the
        // attachment lives only in this block, which ends before any rename.
        fb::Attachment att;
        try {
          att.Attach(ADatabase, ConnectionParams());
        } catch (const fb::Error& e) {
          if (fb::IsFileHeldByOtherProcess(e))
            RaiseExceptionPos(QString::fromUtf8(kSecondCopyMessage));
          // Any other refusal: the damaged file is what the restore is for.
        }
      }
      const QString date = QDate::currentDate().toString(Qt::ISODate);
      kept = besideDatabase(ADatabase, date);
      // While "<name>.<date>.fdb" exists, "-2", "-3" and so on are appended until a free name is
      // found.
      for (int n = 2; QFileInfo::exists(kept); ++n)
        kept = besideDatabase(ADatabase, date + QLatin1Char('-') + QString::number(n));
      if (!QFile::rename(ADatabase, kept))
        RaiseExceptionPos(
            QStringLiteral("Файл %1 не удалось переименовать в %2.").arg(ADatabase, kept));
    }
    if (!QFile::rename(restored, ADatabase)) {
      // The old file is put back under its own name, so the database is not left missing.
      if (!kept.isEmpty()) QFile::rename(kept, ADatabase);
      RaiseExceptionPos(
          QStringLiteral("Файл %1 не удалось переименовать в %2.").arg(restored, ADatabase));
    }
  } catch (...) {
    // Every failure comes back as text rather than an exception, with the error's own text
    // appended; start-up goes on with the file it has.
    return {false, QStringLiteral("Восстановленную из копии базу данных %1 поставить на место не "
                                  "удалось; программа работает с прежним файлом %2.\r\n")
                           .arg(restored, ADatabase) +
                       ErrorText(std::current_exception())};
  }
  return {true, kept.isEmpty()
                    ? QStringLiteral("База данных восстановлена из копии.")
                    : QStringLiteral("База данных восстановлена из копии; прежний файл сохранен "
                                     "под именем %1.")
                          .arg(kept)};
}
