/*
 * Keeps the ordered list of schema steps and brings an attached database up to the last one.
 * SchemaVersionOf reads the recorded number from SCHEMAVER, or infers 0, 1 or -1 from which
 * catalogue tables exist. UpgradeSchema then applies every step above that number on one write
 * transaction, records the new number in the same transaction and commits. Afterwards it runs each
 * applied step's Then in a transaction of its own.
 */
#include "db/schemaversion.h"

#include "db/demoupgrade.h"

#include "db/errors.h"
#include "db/history.h"
#include "db/utils.h"

// The list is moved into the closure; each statement is set, run and closed in order, so the first
// failure skips the rest and reaches UpgradeSchema's catch.
std::function<void(fb::Statement&)> RunStatements(QStringList AStatements) {
  return [statements = std::move(AStatements)](fb::Statement& AWrite) {
    for (const QString& sql : statements) {
      AWrite.SetSql(sql, false);
      AWrite.ExecQuery();
      AWrite.Close();
    }
  };
}

// Built once on first call; versions must ascend by one, since UpgradeSchema compares each step's
// Version with the recorded one and takes back() as the target.
const std::vector<TSchemaStep>& SchemaSteps() {
  static const std::vector<TSchemaStep> steps = {
      {2, QStringLiteral("Argon2id digests of passwords need more than MD5's 32 digits"),
       RunStatements({
           QStringLiteral("alter table USR alter column USR_PAS type varchar(255) "
                          "character set UTF8"),
           // The catalogue's own record of the size, as new databases read it off the column.
           QStringLiteral("update FLD set FLD_SIZE = 255 where FLD_FIELD = 'USR_PAS' and "
                          "OBJ_ID = (select OBJ_ID from OBJ where OBJ_TABLE = 'USR')"),
       })},
      {3,
       QStringLiteral("The demo tables keep their rules: sums count an empty amount as zero, "
                      "groups are named, payments have an amount, rates are above zero and one "
                      "per currency and date"),
       RunStatements(DemoTrustUpgradeStatements())},
      {4, QStringLiteral("Records keep their history: the history table and the objects' flag"),
       RunStatements(HistSchemaUpgradeStatements()),
       [](fb::Statement& AWrite) {
         // Runs after the upgrade committed, so it may use the history table and flag that step
         // 4's Apply created.
         AWrite.SetSql(DemoHistFlagStatement(), false);
         AWrite.ExecQuery();
         AWrite.Close();
         CreateFlaggedHistTriggers(AWrite);
       }},
  };
  return steps;
}

int CurrentSchemaVersion() {
  // With no steps a database is at version 1, the schema of databases made before versions were
  // recorded.
  return SchemaSteps().empty() ? 1 : SchemaSteps().back().Version;
}

int SchemaVersionOf(fb::Attachment& AAttachment) {
  fb::Transaction read(AAttachment, fb::TransactionKind::ReadCommittedRead);
  read.Start();
  fb::Statement s(AAttachment, read);
  // trim removes the padding of the fixed-width name column, so the names compare with the
  // literals below.
  s.SetSql(
      QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$RELATIONS where RDB$RELATION_NAME in "
                     "('SCHEMAVER', 'OBJ', 'FLD', 'DEP', 'USR', 'UOA')"));
  QStringList names;
  for (s.ExecQuery(); !s.Eof(); s.Next()) names << s.Field(0).toString();
  s.Close();
  // With SCHEMAVER its row gives the version (-1 if empty or null); no name found gives 0; all
  // five catalogue tables give 1; any partial set, e.g. only OBJ and FLD, gives -1.
  int version = -1;
  if (names.contains(QLatin1String("SCHEMAVER"))) {
    s.SetSql(QStringLiteral("select SCHEMAVER_NUM from SCHEMAVER"));
    s.ExecQuery();
    if (!s.Eof() && !s.Field(0).isNull()) version = VarAsInt(s.Field(0));
    s.Close();
  } else if (names.isEmpty()) {
    version = 0;
  } else if (names.size() == 5) {
    version = 1;
  }
  read.Commit();
  return version;
}

void RecordSchemaVersion(fb::Statement& AWrite, int AVersion) {
  // DDL takes no parameters; the number is the program's own.
  AWrite.SetSql(QStringLiteral("create or alter view SCHEMAVER (SCHEMAVER_NUM) as "
                               "select cast(%1 as integer) from RDB$DATABASE")
                    .arg(AVersion),
                false);
  AWrite.ExecQuery();
  AWrite.Close();
}

void UpgradeSchema(fb::Attachment& AAttachment, const std::vector<TSchemaStep>& ASteps) {
  const int version = SchemaVersionOf(AAttachment);
  // A database without a catalogue is left untouched so that the catalogue load reports it.
  if (version == 0) return;
  const int last = ASteps.empty() ? 1 : ASteps.back().Version;
  // For example, with last 4, a database recorded at 5 by a newer program, or one at -1, is
  // refused.
  if (version < 1 || version > last)
    throw ExceptionPos(QString::fromUtf8(kOtherVersionMessage), nullptr);
  if (version == last) return;
  fb::Transaction write(AAttachment, fb::TransactionKind::ReadCommittedNoWait);
  write.Start();
  fb::Statement s(AAttachment, write);
  // Names the step being applied for the error message; reset before recording so that a failure
  // there is reported as the recording of the number.
  const TSchemaStep* current = nullptr;
  try {
    for (const TSchemaStep& step : ASteps) {
      if (step.Version <= version) continue;
      current = &step;
      step.Apply(s);
    }
    current = nullptr;
    RecordSchemaVersion(s, last);
    write.Commit();
  } catch (...) {
    s.Close();
    if (write.Active()) write.Rollback();
    // The engine's text follows as the inner error.
    RaiseExceptionPos(
        QStringLiteral("Не удалось обновить базу данных с версии %1 до версии %2 (%3); база "
                       "данных осталась прежней.")
            .arg(version)
            .arg(last)
            .arg(current ? current->What : QStringLiteral("запись номера версии")));
  }
  // Only steps above the old version, e.g. 4 alone when upgrading from 3; the first failing Then
  // raises, so later ones do not run.
  for (const TSchemaStep& step : ASteps) {
    if (step.Version <= version || !step.Then) continue;
    fb::Transaction then(AAttachment, fb::TransactionKind::ReadCommittedNoWait);
    then.Start();
    fb::Statement t(AAttachment, then);
    try {
      step.Then(t);
      t.Close();
      then.Commit();
    } catch (...) {
      t.Close();
      if (then.Active()) then.Rollback();
      RaiseExceptionPos(QStringLiteral("База данных обновлена до версии %1, но не завершён "
                                       "шаг \"%2\"; повторите его в конфигураторе.")
                            .arg(last)
                            .arg(step.What));
    }
  }
}
