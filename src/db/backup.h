#pragma once

#include <QString>
#include <functional>
#include <map>

#include "db/fbclient.h"

// Backup and restore in the engine's own format, through the services of the engine in this
// process. A restore never touches the open database: it makes "<name>.restored.fdb" beside it,
// which the next start puts in the database's place (TakeRestoredDatabase).

// Each line of the engine's report as the work goes on (for a progress display).
using TServiceProgress = std::function<void(const QString& ALine)>;

// Writes a backup of the database ADatabase (which may be open) to ABackupFile. An existing
// file is replaced only once the new backup is complete.
void BackupDatabase(const QString& ADatabase, const QString& ABackupFile,
                    const TServiceProgress& AProgress = {});

// The file a restore of ADatabase makes: "<name>.restored.fdb" in the database's folder.
QString RestoredDatabasePath(const QString& ADatabase);

// Restores ABackupFile to RestoredDatabasePath(ADatabase), replacing an earlier restored file
// that was never taken, and validates it (the engine's page check, a database of this program,
// every table read to its end). Returns the restored file's path. On any failure no restored
// file is left and the error says that the current database stays in use.
QString RestoreDatabase(const QString& ADatabase, const QString& ABackupFile,
                        const TServiceProgress& AProgress = {});

// Row counts of every table of the user's data and the catalogue, by table name.
std::map<QString, qint64> TableRowCounts(fb::Attachment& AAttachment);

struct TRestoredTake {
  bool Taken = false;  // the restored file is now the database
  QString Text;        // what the user is told; empty when no restored file waited
};
// At start, before connecting: when a restored file waits beside ADatabase, the current file
// is renamed "<name>.<date>.fdb" and the restored one takes its name. On any failure the
// current file stays in use (the restored one waits for the next start) and the text says so.
TRestoredTake TakeRestoredDatabase(const QString& ADatabase);
