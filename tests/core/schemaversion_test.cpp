// Databases made by earlier versions: recorded version, upgrade at connect, refusals.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QFile>

#include "db/fbclient.h"
#include "db/password.h"
#include "db/schemaversion.h"
#include "db/tdb.h"
#include "meta/objlist.h"
#include "support/expect.h"
#include "support/testdb.h"

namespace {

// A database made by korvalen-newdb before the schema recorded its version (version 1), with
// the passwords pw-zuvard, pw-sokolova, pw-ivanov and, for orlova, kOrlova.
const char* const kVersion1 = KORVALEN_TEST_DATA "/schema1.fdb.gz";
// The test for the old password form needs this password as text, besides the value named in the
// comment above.
const QString kOrlova = QStringLiteral("Пароль-Орловой-7");

// Unpacks the gzip file in 64 KiB chunks. gzread returns 0 at the end and a negative number on a
// read error, so the check after the loop tells a clean end from a broken archive.
void Gunzip(const QString& AFrom, const QString& ATo) {
  gzFile in = gzopen(QFile::encodeName(AFrom).constData(), "rb");
  ASSERT_NE(in, nullptr) << AFrom.toStdString();
  QFile out(ATo);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  char buffer[65536];
  int n = 0;
  while ((n = gzread(in, buffer, sizeof buffer)) > 0) out.write(buffer, n);
  gzclose(in);
  ASSERT_EQ(n, 0);
  out.close();
  // The copy is left readable and writable by its owner, since the tests upgrade it in place.
  QFile::setPermissions(ATo, QFile::ReadOwner | QFile::WriteOwner);
}

// What the schema consists of, in a form two databases can be compared by: the columns with
// their types, sizes and nullability, the domains' checks, triggers and check constraints by
// their source, the procedures, the catalogue's record of field sizes, and the version.
QStringList Shape(const QString& APath) {
  // Attaches on its own with a read-committed read transaction, so the shape can be taken of a
  // file no TDB holds.
  fb::Attachment att;
  att.Attach(APath, ConnectionParams());
  fb::Transaction tr(att, fb::TransactionKind::ReadCommittedRead);
  tr.Start();
  fb::Statement s(att, tr);
  // Each query's rows are sorted by their full text and appended in query order. A tie in the
  // first column cannot leave the order to the engine, and the sections never mix.
  QStringList shape;
  const char* const queries[] = {
      "select trim(RF.RDB$RELATION_NAME) || '.' || trim(RF.RDB$FIELD_NAME) || ' ' || "
      "F.RDB$FIELD_TYPE || '/' || coalesce(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH) || '/' || "
      "coalesce(F.RDB$FIELD_SCALE, 0) || '/' || coalesce(F.RDB$CHARACTER_SET_ID, -1) || '/' || "
      "coalesce(RF.RDB$NULL_FLAG, 0) || '/' || coalesce(RF.RDB$COLLATION_ID, -1), "
      "F.RDB$VALIDATION_SOURCE, RF.RDB$DEFAULT_SOURCE "
      "from RDB$RELATION_FIELDS RF join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
      "where coalesce(RF.RDB$SYSTEM_FLAG, 0) = 0 order by 1",
      "select 'trigger ' || trim(RDB$RELATION_NAME) || ' ' || RDB$TRIGGER_TYPE || ' ' || "
      "coalesce(RDB$TRIGGER_INACTIVE, 0), RDB$TRIGGER_SOURCE from RDB$TRIGGERS "
      "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 order by 1",
      "select 'procedure ' || trim(RDB$PROCEDURE_NAME), RDB$PROCEDURE_SOURCE from RDB$PROCEDURES "
      "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 order by 1",
      "select 'index ' || trim(RDB$RELATION_NAME) || ' ' || coalesce(RDB$UNIQUE_FLAG, 0) || ' ' || "
      "(select list(trim(RDB$FIELD_NAME), ',') from RDB$INDEX_SEGMENTS S "
      "where S.RDB$INDEX_NAME = I.RDB$INDEX_NAME) from RDB$INDICES I "
      "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 order by 1",
      "select 'FLD ' || O.OBJ_TABLE || '.' || F.FLD_FIELD || ' ' || coalesce(F.FLD_SIZE, -1) || "
      "' ' || F.FLD_NOTNULL from FLD F join OBJ O on O.OBJ_ID = F.OBJ_ID order by 1",
  };
  QStringList sqls;
  for (const char* sql : queries) sqls << QString::fromUtf8(sql);
  // SCHEMAVER is queried only where it exists, so a version-1 file simply has no "version" line
  // instead of failing.
  s.SetSql("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'SCHEMAVER'");
  s.ExecQuery();
  if (s.Field(0) == Variant(1)) sqls << "select 'version ' || SCHEMAVER_NUM from SCHEMAVER";
  s.Close();
  for (const QString& sql : sqls) {
    s.SetSql(sql);
    QStringList part;
    for (s.ExecQuery(); !s.Eof(); s.Next()) {
      QStringList row;
      // Fields are trimmed, so values padded with blanks compare equal across files.
      for (int i = 0; i < s.FieldCount(); ++i) row << s.Field(i).toString().trimmed();
      part << row.join(" | ");
    }
    s.Close();
    part.sort();
    shape << part;
  }
  tr.Commit();
  att.Detach();
  return shape;
}

// Each test gets its own temporary directory and a fresh unpacked version-1 copy at Old, so one
// test's upgrade never reaches another test.
class SchemaVersion : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    Gunzip(QString::fromUtf8(kVersion1), Old);
  }
  // The text of the error connecting to APath gives, or "<no error>"; stays disconnected.
  static QString ConnectError(const QString& APath) {
    // A disconnected result has " (not connected)" appended, so a single string comparison checks
    // both the message and the state.
    TDB db;
    db.SetDatabaseName(APath);
    const QString text = ErrorTextOf([&] { db.Connect(); });
    const bool connected = db.Connected();
    if (connected) db.Disconnect();
    return connected ? text : text + " (not connected)";
  }
  // Closes the statement after reading, so the caller can set the next SQL on it.
  static QString UsrPas(fb::Statement& AStatement, const char* ALogin) {
    AStatement.SetSql("select USR_PAS from USR where USR_LOGIN = :0");
    AStatement.SetParam(0, ALogin);
    AStatement.ExecQuery();
    const QString value = AStatement.Field(0).toString();
    AStatement.Close();
    return value;
  }

  QTemporaryDir FDir;
  // FDir is declared before Old, so the directory exists when the path is built.
  const QString Old = FDir.filePath("old.fdb");
};

TEST_F(SchemaVersion, StepsAreNumberedInOrderAndNewDatabasesHaveTheLast) {
  // Numbering starts at 2, because 1 is the version of databases made before the version was
  // recorded; every step must carry a description and an apply function.
  int expected = 2;
  for (const TSchemaStep& step : SchemaSteps()) {
    EXPECT_EQ(step.Version, expected++) << step.What.toStdString();
    EXPECT_FALSE(step.What.isEmpty());
    EXPECT_TRUE(step.Apply);
  }
  fb::Attachment att;
  att.Attach(TestDatabase::TemplatePath(), ConnectionParams());
  EXPECT_EQ(SchemaVersionOf(att), CurrentSchemaVersion());
  att.Detach();
  fb::Attachment old;
  old.Attach(Old, ConnectionParams());
  // The unpacked file has no SCHEMAVER table and still reports version 1.
  EXPECT_EQ(SchemaVersionOf(old), 1);
  old.Detach();
}

TEST_F(SchemaVersion, AnOldDatabaseIsUpgradedAtConnectAndItsUsersLogIn) {
  // Before the connect, the old file differs from the template.
  const QStringList before = Shape(Old + "");
  EXPECT_NE(before, Shape(TestDatabase::TemplatePath()));
  {
    TDB db;
    db.SetDatabaseName(Old);
    db.Connect();
    db.Load();
    // Upgraded, the database has the shape of one made now.
    EXPECT_EQ(Shape(Old), Shape(TestDatabase::TemplatePath()));

    auto s = db.CreateIBSQLS();
    const QString oldOrlova = UsrPas(*s, "orlova");
    // The old digest is 32 characters long, unlike the argon2id form it is rewritten to.
    EXPECT_EQ(oldOrlova.size(), 32);
    // Her Cyrillic password was stored in the ASCII-"?" form: it logs in once, and from then
    // on only the password itself does.
    EXPECT_TRUE(db.Login("orlova", kOrlova));
    EXPECT_EQ(db.CurrentUserName, "Орлова Елена Николаевна");
    const QString newOrlova = UsrPas(*s, "orlova");
    EXPECT_TRUE(newOrlova.startsWith("$argon2id$")) << newOrlova.toStdString();
    // This password has the same length and the same non-Cyrillic characters as kOrlova, so it
    // would match the "?" form; after the rewrite it must fail.
    EXPECT_FALSE(db.Login("orlova", QStringLiteral("Ыыыыыы-Ыыыыыыы-7")));
    EXPECT_TRUE(db.Login("orlova", kOrlova));
    // For the other users, a wrong password must fail, the right one must log in, and the stored
    // digest must be one CheckPassword accepts.
    for (const char* login : {"zuvard", "sokolova", "ivanov"}) {
      EXPECT_FALSE(db.Login(login, TestPassword(login) + "x")) << login;
      EXPECT_TRUE(db.Login(login, TestPassword(login))) << login;
      EXPECT_EQ(CheckPassword(TestPassword(login), UsrPas(*s, login)), TPasswordMatch::Yes)
          << login;
    }
    // The data came through.
    s->SetSql("select count(*) from DEAL");
    s->ExecQuery();
    EXPECT_EQ(s->Field(0), Variant(60));
    s->Close();
    // The session is cleared and disconnected before ConnectError attaches again; a second
    // attachment in the same process is refused.
    db.Clear();
    db.Disconnect();
  }
  // The next connect finds nothing to do.
  EXPECT_EQ(ConnectError(Old), "<no error>");
}

TEST_F(SchemaVersion, AFailedUpgradeLeavesTheDatabaseAsItWas) {
  const QStringList before = Shape(Old);
  std::vector<TSchemaStep> steps = SchemaSteps();
  // The extra step adds a column and then sets USR_LOGIN to null, so it fails after a change has
  // already been made.
  steps.push_back({CurrentSchemaVersion() + 1, "a step that fails half-way",
                   RunStatements({"alter table USR add USR_NOTE varchar(10)",
                                  "update USR set USR_LOGIN = null"})});
  fb::Attachment att;
  att.Attach(Old, ConnectionParams());
  const QString text = ErrorTextOf([&] { UpgradeSchema(att, steps); });
  // The text names the start version, the target version and the failing step's description,
  // followed by a line break and the engine's text.
  EXPECT_TRUE(text.startsWith(QString("Не удалось обновить базу данных с версии 1 до версии %1 "
                                      "(a step that fails half-way); база данных осталась "
                                      "прежней.\r\n")
                                  .arg(CurrentSchemaVersion() + 1)))
      << text.toStdString();
  // The engine's text follows.
  EXPECT_TRUE(text.contains("USR_LOGIN")) << text.toStdString();
  // The version and the shape both stay at 1, so the steps that had succeeded before the failing
  // one were undone too.
  EXPECT_EQ(SchemaVersionOf(att), 1);
  att.Detach();
  EXPECT_EQ(Shape(Old), before);
}

TEST_F(SchemaVersion, ADatabaseThatCannotBeUpgradedIsRefused) {
  const QString message = QString::fromUtf8(kOtherVersionMessage);
  // One file reports a version past the current one, and another has a USR table but no catalogue;
  // both must be refused with kOtherVersionMessage and left disconnected.
  TestDatabase newer;
  const QString foreign = newer.Dir().filePath("foreign.fdb");
  {
    fb::Attachment att;
    att.Attach(newer.Path(), ConnectionParams());
    fb::Transaction tr(att, fb::TransactionKind::Snapshot);
    tr.Start();
    fb::Statement s(att, tr);
    // The version is written in its own committed transaction and the file is detached, so the
    // connect below sees it.
    RecordSchemaVersion(s, CurrentSchemaVersion() + 1);
    tr.Commit();
    att.Detach();
  }
  {
    // A table of a catalogue's name, but not the catalogue.
    fb::Attachment att;
    att.Create(foreign, ConnectionParams());
    fb::Transaction tr(att, fb::TransactionKind::Snapshot);
    tr.Start();
    fb::Statement s(att, tr);
    s.SetSql("create table USR (USR_ID integer, USR_PAS varchar(32))");
    s.ExecQuery();
    tr.Commit();
    att.Detach();
  }
  struct Case {
    const char* Name;
    QString Path;
  };
  for (const Case& c : {Case{"a newer version", newer.Path()}, Case{"not ours", foreign}})
    EXPECT_EQ(ConnectError(c.Path), message + " (not connected)") << c.Name;
  // The refused file is not held: it opens again.
  EXPECT_EQ(ConnectError(newer.Path()), message + " (not connected)");
}

}  // namespace
