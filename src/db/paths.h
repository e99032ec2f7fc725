#pragma once

#include <QString>

// Where the program finds its database and where the engine keeps its locks.

// The folder of the running executable.
QString ProgramFolder();

// The default database: "base.fdb" in AProgramFolder when a file can be made there (a build
// folder, a copy unpacked anywhere), else "base.fdb" in the user's data folder
// (~/.local/share/Korvalen): an installed program cannot write beside its executable.
QString DefaultDatabasePath(const QString& AProgramFolder);

// The setting Connection/Database; without it DefaultDatabasePath of the program's folder.
QString ConfiguredDatabasePath();

// Points the embedded engine at a lock folder of the user who runs the program (kept when
// FIREBIRD_LOCK names one already). Must run before the first attachment; raises when the
// folder cannot be made safely.
void UseUserLockFolder();
