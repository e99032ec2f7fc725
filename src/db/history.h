#pragma once
// Record history: the database keeps it itself. Three triggers per object append to HIST
// (after insert, update and delete) one row per column whose value changed, with the user the
// program set on the attachment at login. The triggers are the only writers of HIST.

#include <QString>
#include <QStringList>

#include "db/fbclient.h"

// What happened to the record (HIST_KIND).
enum class THistKind { Insert = 1, Update = 2, Delete = 3 };

// The context variable of the attachment (namespace USER_SESSION) that holds the user's key.
inline const char* const kHistUserVariable = "KORVALEN_USR_ID";

// Names of the three triggers of object AObjId: named after the key, never too long.
QStringList HistTriggerNames(int AObjId);

// The three trigger statements for table ATable (key column AKey) of object AObjId recording
// AColumns: only columns whose value changed, compared null-safe; on insert and delete every
// non-null value.
QStringList HistTriggerTexts(int AObjId, const QString& ATable, const QString& AKey,
                             const QStringList& AColumns);

// Columns whose values must never be copied anywhere (the password digest).
bool IsSecretColumn(const QString& ATable, const QString& AColumn);

// Drops the history triggers of object AObjId that exist, on AWrite's transaction.
void DropHistTriggers(fb::Statement& AWrite, int AObjId);

// (Re)creates the history triggers of object AObjId on table ATable over the columns the table
// has in AWrite's transaction (its key found by its primary key, secret columns left out).
void CreateHistTriggers(fb::Statement& AWrite, int AObjId, const QString& ATable);

// Creates the triggers of every object whose OBJ_HIST is set (a new or upgraded database).
void CreateFlaggedHistTriggers(fb::Statement& AWrite);

// The history table, its key, sequence and index, and the flag on OBJ with its field row:
// the upgrade of a database made before.
QStringList HistSchemaUpgradeStatements();

// The demo objects that keep their history: deals, deal lines and payments.
QString DemoHistFlagStatement();
