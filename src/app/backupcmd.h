#pragma once

class QWidget;

// "Резервная копия…": asks for the backup file (beside the database, named after it and the
// day) and writes the backup with progress and a clear result. Administrators only.
void BackupCommand(QWidget* AParent);

// "Восстановить из копии…": asks for a backup file and restores it beside the database for the
// next start, validated. Administrators only.
void RestoreCommand(QWidget* AParent);

// At start, before the first connection: puts a waiting restored database in place and tells
// the user what happened (nothing when none waits).
void TakeRestoredAtStart(QWidget* AParent);
