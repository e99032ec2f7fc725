#pragma once
// Team rules for tests, commits and shared files: DEVELOPERS.md at the repository root.

#include <gtest/gtest.h>
#include <QString>
#include <QTemporaryDir>
#include <initializer_list>
#include <memory>

#include "db/tdb.h"

// Passwords the test databases give their users.
QString TestPassword(const QString& ALogin);

// A private database file in its own temporary folder: a copy of the database that the
// initial-database routine makes once per test run.
class TestDatabase {
 public:
  TestDatabase();
  QString Path() const { return FDir.filePath(QStringLiteral("base.fdb")); }
  const QTemporaryDir& Dir() const { return FDir; }
  // The database made by the routine for this run.
  static QString TemplatePath();

 private:
  QTemporaryDir FDir;
};

// A fixture with its own database and a connected session.
class DbTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  TestDatabase File;
  std::unique_ptr<TDB> Db;
};

// Runs a statement on the write transaction inside its own bracket (for test set-up).
void ExecWrite(const QString& ASql);

// Runs one statement with numbered parameters (":0", ":1", ...) on the write transaction,
// which the caller has started.
void Write(const QString& ASql, std::initializer_list<Variant> AValues = {});

// The first column of the first row of a select on the read transaction (null for no row).
Variant Scalar(const QString& ASql, std::initializer_list<Variant> AValues = {});

// Runs AWrites inside one write bracket.
template <class F>
void InTransaction(F AWrites) {
  DB->StartTransaction();
  try {
    AWrites();
    DB->CommitTransaction();
  } catch (...) {
    DB->RollbackTransaction();
    throw;
  }
}

// Starts a second process that attaches to APath and holds it until the returned guard is
// destroyed. Returns only once the attachment exists.
class HeldDatabase {
 public:
  explicit HeldDatabase(const QString& APath);
  ~HeldDatabase();

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
};

// Entry point of the holding process (called from the test main when asked).
int HoldDatabaseMain(int argc, char** argv);

// Opens APath as the program does (connect, load the catalogue) in a second process with
// AEnvironment, as an ordinary user even when the tests run as root; answers the error text
// the user would see, or "connected".
QString ConnectInOtherProcess(const QString& APath, const QStringList& AEnvironment);
// Entry point of that process.
int ConnectMain(int argc, char** argv);
