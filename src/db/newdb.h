#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Supplies the password of a user of the initial database (by login); raising refuses.
using TPasswordSource = std::function<QString(const QString& ALogin)>;

// Splits a script into statements: ";" ends a statement outside quotes and comments;
// "set term X ;" changes the terminator (for triggers and blocks) as in isql.
QStringList SplitSqlScript(const QString& AScript);

// Creates a new database file from the initial-database definition: domains, catalogue,
// code tables, the content looked up by name and the demo application. Every user of the
// definition gets its password from APasswords. Refuses to overwrite an existing file. The
// file is readable and writable by its owner only.
// On any error the half-made file is removed.
void CreateInitialDatabase(const QString& APath, const TPasswordSource& APasswords);
