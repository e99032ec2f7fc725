/*
 * Builds the initial database once per run as a template and copies it into a private folder for
 * each fixture, which then connects its own session. Write and Scalar bind their values to
 * positional parameters on the global DB, and ExecWrite wraps a single Write in a
 * commit-or-rollback bracket.
 */
#include "support/testdb.h"

#include <QDir>
#include <QFile>

#include "db/newdb.h"

QString TestPassword(const QString& ALogin) {
  return QStringLiteral("pw-") + ALogin;
}

QString TestDatabase::TemplatePath() {
  static QTemporaryDir dir;
  // Function-local statics make the template once, on the first call, and keep its folder until
  // the process exits.
  static const QString path = [] {
    const QString p = dir.filePath(QStringLiteral("template.fdb"));
    CreateInitialDatabase(p, TestPassword);
    return p;
  }();
  return path;
}

TestDatabase::TestDatabase() {
  if (!FDir.isValid()) throw std::runtime_error("no temporary folder");
  if (!QFile::copy(TemplatePath(), Path()))
    throw std::runtime_error("cannot copy the test database");
  // The owner can read and write the copy, whatever the template's permissions.
  QFile::setPermissions(Path(), QFile::ReadOwner | QFile::WriteOwner);
}

void DbTest::SetUp() {
  Db = std::make_unique<TDB>();
  Db->SetDatabaseName(File.Path());
  Db->Connect();
}

void DbTest::TearDown() {
  // Rolls back first so a failed test's open transaction is not left pending at disconnect.
  if (Db && Db->InTransaction()) Db->RollbackTransaction();
  if (Db && Db->Connected()) Db->Disconnect();
  Db.reset();
}

void ExecWrite(const QString& ASql) {
  InTransaction([&] { Write(ASql); });
}

void Write(const QString& ASql, std::initializer_list<Variant> AValues) {
  auto s = DB->CreateIBSQLC();
  s->SetSql(ASql);
  int i = 0;
  // Values bind in list order: {a, b} sets parameter 0 to a and 1 to b.
  for (const Variant& v : AValues) s->SetParam(i++, v);
  s->ExecQuery();
}

Variant Scalar(const QString& ASql, std::initializer_list<Variant> AValues) {
  auto s = DB->CreateIBSQLS();
  s->SetSql(ASql);
  int i = 0;
  for (const Variant& v : AValues) s->SetParam(i++, v);
  s->ExecQuery();
  return s->Eof() ? Variant::Null() : s->Field(0);
}
