#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "db/fbclient.h"

// Databases made by earlier versions of the program are brought up to date at connect.
// Version 1 is the schema of the databases made before the version was recorded; every later
// version is one step of SchemaSteps(). A database records its version in the view SCHEMAVER
// (a view, not a table: it is replaced by DDL alone, so a step's DDL and the new number
// commit together).

// One step: what it brings and what it runs on the upgrade's write transaction. All steps of
// one upgrade share that transaction, and the engine lets no statement of it use what its DDL
// created or changed: a step that must write data into a new shape needs its own version.
struct TSchemaStep {
  int Version;  // the version the step brings the database to
  QString What;
  std::function<void(fb::Statement& AWrite)> Apply;
  // Data for the new shape, which the upgrade's own transaction cannot write: run in a
  // transaction of its own after the upgrade committed. When it fails, the database stays
  // upgraded without it and the error is raised.
  std::function<void(fb::Statement& AWrite)> Then = {};
};

// A step that runs AStatements in order (DDL or data, without parameters).
std::function<void(fb::Statement&)> RunStatements(QStringList AStatements);

// The steps in order of version, the only place a schema change is added: append a step
// whose Version is one more than the last, and make the initial-database definition
// (src/db/schema) give new databases the same result.
const std::vector<TSchemaStep>& SchemaSteps();

// The version databases made now have: the last step's.
int CurrentSchemaVersion();

// The version the database records; 1 for a database of ours made before the version was
// recorded; 0 for a database without any of the catalogue tables (the catalogue load says
// so); -1 for a database that is not ours.
int SchemaVersionOf(fb::Attachment& AAttachment);

// Records AVersion on AWrite's transaction (DDL: visible once committed).
void RecordSchemaVersion(fb::Statement& AWrite, int AVersion);

// Brings the database up to the last of ASteps in one transaction; refuses a database it
// cannot upgrade (newer, unknown or not ours) with kOtherVersionMessage. On any error nothing
// of the upgrade stays.
void UpgradeSchema(fb::Attachment& AAttachment,
                   const std::vector<TSchemaStep>& ASteps = SchemaSteps());

inline const char* const kOtherVersionMessage =
    "База данных создана другой версией программы; создайте новую программой korvalen-newdb.";
