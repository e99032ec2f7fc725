#include "db/tdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

#include "db/format.h"
#include "db/uihooks.h"
#include "db/utils.h"

TDB* DB = nullptr;

namespace {

// The embedded engine of a second process refuses the file with an I/O error about its lock
// before any attachment count can be read.
bool isFileLockedByOtherProcess(const fb::Error& AError) {
  constexpr long kIoError = 335544344;    // isc_io_error
  constexpr long kLockError = 335544345;  // isc_lock_conflict
  return (AError.Has(kIoError) || AError.Has(kLockError)) &&
         AError.Message().contains(QLatin1String("lock"), Qt::CaseInsensitive);
}

}  // namespace

fb::ConnectParams ConnectionParams() {
  QSettings settings(QStringLiteral("Korvalen"), QStringLiteral("Korvalen"));
  fb::ConnectParams p;
  p.UserName =
      settings.value(QStringLiteral("Connection/UserName"), QStringLiteral("SYSDBA")).toString();
  p.Password =
      settings.value(QStringLiteral("Connection/Password"), QStringLiteral("pinewheel")).toString();
  p.CharSet = QStringLiteral("UTF8");
  return p;
}

void DebMsgFmt(const QString& AFormat, std::initializer_list<Variant> AArgs) {
  if (!ShowDebMsg) return;
  DebMsg(Format(AFormat, AArgs));
}

std::unique_ptr<fb::Attachment> TDB::CreateIBDB() {
  return std::make_unique<fb::Attachment>();
}

std::unique_ptr<fb::Transaction> TDB::CreateIBTRS() {
  return std::make_unique<fb::Transaction>(*FConnection, fb::TransactionKind::ReadCommittedRead);
}

std::unique_ptr<fb::Transaction> TDB::CreateIBTRC() {
  return std::make_unique<fb::Transaction>(*FConnection, fb::TransactionKind::ReadCommittedNoWait);
}

std::unique_ptr<fb::Statement> TDB::CreateIBSQLS() {
  return std::make_unique<fb::Statement>(*FConnection, *FTransS);
}

std::unique_ptr<fb::Statement> TDB::CreateIBSQLC() {
  return std::make_unique<fb::Statement>(*FConnection, *FTransC);
}

QString TDB::DatabaseName() const {
  if (!FDatabaseName.isEmpty()) return FDatabaseName;
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("base.fdb"));
}

void TDB::Connect() {
  try {
    FConnection->Attach(DatabaseName(), ConnectionParams());
  } catch (const fb::Error& e) {
    if (isFileLockedByOtherProcess(e))
      throw ExceptionPos(QString::fromUtf8(kSecondCopyMessage), nullptr);
    throw;
  }
  if (FConnection->AttachedUsers().size() > 1) {
    FConnection->Detach();
    throw ExceptionPos(QString::fromUtf8(kSecondCopyMessage), nullptr);
  }
  FTransS->Start();
  FConnected = true;
}

void TDB::Disconnect() {
  FConnection->Detach();
  FConnected = false;
  FAdminOf = 0;
}

void TDB::StartTransaction() {
  FTransC->Start();
}
void TDB::CommitTransaction() {
  FTransC->Commit();
}
void TDB::RollbackTransaction() {
  FTransC->Rollback();
}

int TDB::GetGenId(const QString& AGenName) {
  fb::CloseOnExit closer(*IBSQLS);
  IBSQLS->SetSql(Format(QStringLiteral("select gen_id(%s, 1) from RDB$DATABASE"), {AGenName}));
  IBSQLS->ExecQuery();
  return VarAsInt(IBSQLS->Field(0));
}

bool TDB::Login(const Variant& ALog, const Variant& APas) {
  IBSQLS->SetSql(QStringLiteral(
      "select USR_ID, USR_NAME from USR where USR_LOGIN = :USR_LOGIN and USR_PAS = :USR_PAS"));
  fb::CloseOnExit closer(*IBSQLS);
  IBSQLS->SetParam(QStringLiteral("USR_LOGIN"), ALog);
  IBSQLS->SetParam(QStringLiteral("USR_PAS"), APas);
  IBSQLS->ExecQuery();
  const bool found = !IBSQLS->Eof();
  if (found) {
    CurrentUserId = VarAsInt(IBSQLS->Field(QStringLiteral("USR_ID")));
    CurrentUserName = IBSQLS->Field(QStringLiteral("USR_NAME")).toString();
  } else {
    CurrentUserId = 0;
    CurrentUserName.clear();
  }
  FAdminOf = 0;
  // Asked at once, so that a database without the flag fails the login, not a later menu.
  if (found) IsAdmin();
  return found;
}

bool TDB::IsAdmin() {
  if (!FConnected || CurrentUserId == 0) return false;
  if (FAdminOf != CurrentUserId) {
    auto s = CreateIBSQLS();
    s->SetSql(QStringLiteral("select USR_ADMIN from USR where USR_ID = :USR_ID"));
    s->SetParam(QStringLiteral("USR_ID"), CurrentUserId);
    s->ExecQuery();
    FAdmin = !s->Eof() && VarAsBool(s->Field(0));
    FAdminOf = CurrentUserId;
  }
  return FAdmin;
}

void TDB::ErrorHook(const std::exception_ptr& AError) {
  QObject* control = nullptr;
  try {
    std::rethrow_exception(AError);
  } catch (const EAbort&) {
    return;
  } catch (const ExceptionPos& e) {
    control = e.Parent();
  } catch (...) {
  }
  const QString text = ErrorText(AError);
  if (TUserInterface* ui = UserInterface())
    ui->ShowError(text, control);
  else
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}
