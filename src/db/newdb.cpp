/*
 * Builds a new database file from the SQL scripts compiled into the program's resources.
 * CreateInitialDatabase creates the file owner-only, then runs the scripts, generates the history
 * triggers, records the schema version and stores password digests, each step on the same
 * attachment. SplitSqlScript turns each script into statements, and isDdl picks the transaction
 * each one runs in. If any step throws, the half-built file is removed and the error passes on.
 */
#include "db/newdb.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include "db/fbclient.h"
#include "db/history.h"
#include "db/password.h"
#include "db/schemaversion.h"
#include "db/tdb.h"
#include "db/utils.h"

// Kept outside any namespace, as Q_INIT_RESOURCE requires; it makes the compiled-in schema
// resource visible under ":/schema".
static void initSchemaResource() {
  Q_INIT_RESOURCE(schema);
}

QStringList SplitSqlScript(const QString& AScript) {
  QStringList result;
  QString term = QStringLiteral(";");
  QString current;
  const qsizetype n = AScript.size();
  // A SET TERM statement ends with the old terminator and is consumed, not returned. After it, the
  // captured text ends statements: "set term ^ ;" makes "^" the terminator.
  static const QRegularExpression setTerm(QStringLiteral("^\\s*set\\s+term\\s+(\\S+)\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
  auto flush = [&] {
    const QString stmt = current.trimmed();
    current.clear();
    if (stmt.isEmpty()) return;
    const auto m = setTerm.match(stmt);
    if (m.hasMatch())
      term = m.captured(1);
    else
      result << stmt;
  };
  for (qsizetype i = 0; i < n;) {
    const QChar c = AScript[i];
    if (c == u'\'' || c == u'"') {
      qsizetype j = i + 1;
      // A doubled quote is an escaped quote and is skipped as a pair. The scan stops at a quote
      // not followed by another, so 'it''s;' stays one literal and its ; never splits.
      while (j < n && !(AScript[j] == c && (j + 1 >= n || AScript[j + 1] != c)))
        j += (AScript[j] == c) ? 2 : 1;
      current += AScript.mid(i, j + 1 - i);
      i = j + 1;
    } else if (c == u'-' && i + 1 < n && AScript[i + 1] == u'-') {
      while (i < n && AScript[i] != u'\n') ++i;
    } else if (c == u'/' && i + 1 < n && AScript[i + 1] == u'*') {
      // Block comments stay in the statement text, while line comments are dropped. An unclosed
      // block comment runs to the end of the script.
      const qsizetype j = AScript.indexOf(QLatin1String("*/"), i + 2);
      const qsizetype end = j < 0 ? n : j + 2;
      current += AScript.mid(i, end - i);
      i = end;
    } else if (AScript.mid(i, term.size()) == term) {
      // Terminators are recognised only outside quotes and comments, because those branches are
      // tested first.
      flush();
      i += term.size();
    } else {
      current += c;
      ++i;
    }
  }
  // Text after the last terminator still becomes a statement.
  flush();
  return result;
}

namespace {

bool isDdl(const QString& AStatement) {
  static const QRegularExpression ddl(
      QStringLiteral("^(create|alter|drop|recreate|comment|grant|declare)\\b"),
      QRegularExpression::CaseInsensitiveOption);
  return ddl.match(AStatement).hasMatch();
}

// Runs the scripts in resource order: every DDL statement commits on its own (the engine
// does not let later statements of the same transaction use new objects), consecutive data
// statements share one transaction. Script text goes to the engine unparsed, so PSQL
// variables (":name") stay what they are.
void runScripts(fb::Attachment& AAttachment) {
  initSchemaResource();
  // The files run in the order of their names.
  QStringList files = QDir(QStringLiteral(":/schema"))
                          .entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
  fb::Transaction ddl(AAttachment, fb::TransactionKind::Snapshot);
  fb::Transaction dml(AAttachment, fb::TransactionKind::Snapshot);
  fb::Statement ddlStmt(AAttachment, ddl);
  fb::Statement dmlStmt(AAttachment, dml);
  for (const QString& name : files) {
    QFile f(QStringLiteral(":/schema/") + name);
    if (!f.open(QIODevice::ReadOnly))
      throw Exception(QStringLiteral("Не найден файл описания базы %1.").arg(name));
    const QStringList statements = SplitSqlScript(QString::fromUtf8(f.readAll()));
    for (const QString& sql : statements) {
      try {
        if (isDdl(sql)) {
          // Pending data statements are committed before the DDL runs.
          if (dml.Active()) dml.Commit();
          ddl.Start();
          ddlStmt.SetSql(sql, false);
          ddlStmt.ExecQuery();
          ddl.Commit();
        } else {
          if (!dml.Active()) dml.Start();
          dmlStmt.SetSql(sql, false);
          dmlStmt.ExecQuery();
          dmlStmt.Close();
        }
      } catch (const Exception& e) {
        // The error is prefixed with the file name and carries the first 400 characters of the
        // failing statement.
        throw Exception(QStringLiteral("%1: %2\r\n%3").arg(name, e.Message(), sql.left(400)));
      }
    }
  }
  if (dml.Active()) dml.Commit();
}

void recordVersion(fb::Attachment& AAttachment) {
  fb::Transaction tr(AAttachment, fb::TransactionKind::Snapshot);
  tr.Start();
  fb::Statement s(AAttachment, tr);
  RecordSchemaVersion(s, CurrentSchemaVersion());
  tr.Commit();
}

// The history triggers are generated, not written in the scripts, so that the program's own
// text is the only one; made after the demo data, which has no history.
void createHistTriggers(fb::Attachment& AAttachment) {
  fb::Transaction tr(AAttachment, fb::TransactionKind::Snapshot);
  tr.Start();
  fb::Statement s(AAttachment, tr);
  CreateFlaggedHistTriggers(s);
  tr.Commit();
}

void setPasswords(fb::Attachment& AAttachment, const TPasswordSource& APasswords) {
  fb::Transaction tr(AAttachment, fb::TransactionKind::Snapshot);
  tr.Start();
  fb::Statement users(AAttachment, tr);
  // All logins are read and the cursor closed before any update, so the query and the updates
  // never overlap.
  users.SetSql(QStringLiteral("select USR_LOGIN from USR order by USR_ID"));
  QStringList logins;
  for (users.ExecQuery(); !users.Eof(); users.Next()) logins << users.Field(0).toString();
  users.Close();
  fb::Statement update(AAttachment, tr);
  update.SetSql(QStringLiteral("update USR set USR_PAS = :USR_PAS where USR_LOGIN = :USR_LOGIN"));
  for (const QString& login : logins) {
    // APasswords gives the password for each login, and only its digest is stored.
    update.SetParam(QStringLiteral("USR_PAS"), PasswordDigest(APasswords(login)));
    update.SetParam(QStringLiteral("USR_LOGIN"), login);
    update.ExecQuery();
  }
  tr.Commit();
}

}  // namespace

void CreateInitialDatabase(const QString& APath, const TPasswordSource& APasswords) {
  if (QFileInfo::exists(APath))
    throw Exception(QStringLiteral("Файл %1 уже существует; он не будет перезаписан.").arg(APath));
  try {
    fb::Attachment att;
    {
      // The embedded engine checks no password: the file's permissions are what keeps other
      // accounts of the machine out of the data, from the first byte written.
      const mode_t previous = umask(077);
      // The guard restores the process mask even if Create throws, since the mask affects every
      // file the process makes afterwards.
      const auto restore = qScopeGuard([previous] { umask(previous); });
      att.Create(APath, ConnectionParams());
    }
    // Setting the permissions explicitly makes the file owner-only, whatever mode it was created
    // with.
    if (!QFile::setPermissions(APath, QFile::ReadOwner | QFile::WriteOwner))
      throw Exception(
          QStringLiteral("Не удалось закрыть файл %1 от других пользователей.").arg(APath));
    runScripts(att);
    createHistTriggers(att);
    recordVersion(att);
    setPasswords(att, APasswords);
    att.Detach();
  } catch (...) {
    // att lives inside the try block, so it is destroyed before this handler runs. Any failure,
    // including a refused permission change, removes the file before the exception is rethrown.
    QFile::remove(APath);
    throw;
  }
}
