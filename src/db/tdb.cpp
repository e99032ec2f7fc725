#include "db/tdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "db/format.h"
#include "db/history.h"
#include "db/password.h"
#include "db/paths.h"
#include "db/schemaversion.h"
#include "db/services.h"
#include "db/uihooks.h"
#include "db/utils.h"

TDB* DB = nullptr;

namespace {

constexpr long kBadDbFormat = 335544323;    // isc_bad_db_format
constexpr long kIoError = 335544344;        // isc_io_error
constexpr long kLockError = 335544345;      // isc_lock_conflict
constexpr long kNoPriv = 335544352;         // isc_no_priv
constexpr long kSysRequest = 335544373;     // isc_sys_request
constexpr long kWrongOds = 335544379;       // isc_wrong_ods
constexpr long kIoOpenError = 335544734;    // isc_io_open_err
constexpr long kAlreadyOpened = 335545107;  // isc_already_opened

// What is wrong when the file would not open and what to do, in the user's words; empty when
// only the engine's text can tell.
QString openProblem(const fb::Error& AError, const QString& APath) {
  if (!QFileInfo::exists(APath))
    return QStringLiteral(
               "Файл базы данных %1 не найден. Создайте базу программой "
               "korvalen-newdb: korvalen-newdb \"%1\".")
        .arg(APath);
  // The engine names the lock folder or a file in it, not the database, when it cannot use
  // its lock folder.
  if (AError.Has(kSysRequest) ||
      (AError.Has(kIoError) && !AError.Message().contains(QFileInfo(APath).fileName())))
    return QStringLiteral(
        "Нет доступа к папке блокировок движка базы данных (она названа ниже). Дайте "
        "пользователю, который запускает программу, право записи в нее или укажите другую "
        "папку в переменной окружения FIREBIRD_LOCK.");
  if (AError.Has(kNoPriv) || AError.Has(kIoOpenError))
    return QStringLiteral(
               "Нет прав на чтение и запись файла базы данных %1. Дайте их "
               "пользователю, который запускает программу.")
        .arg(APath);
  if (AError.Has(kBadDbFormat) || AError.Has(kWrongOds) || AError.Has(kIoError))
    return QStringLiteral(
               "Файл %1 не является базой данных программы. Укажите файл базы "
               "или создайте новую программой korvalen-newdb.")
        .arg(APath);
  return QString();
}

}  // namespace

// The embedded engine of a second process refuses the file with an I/O error about its lock
// before any attachment count can be read.
bool fb::IsFileHeldByOtherProcess(const fb::Error& AError) {
  if (AError.Has(kAlreadyOpened)) return true;
  return (AError.Has(kIoError) || AError.Has(kLockError)) &&
         AError.Message().contains(QLatin1String("\"lock\""), Qt::CaseInsensitive);
}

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
  return ConfiguredDatabasePath();
}

void TDB::Connect() {
  const QString path = DatabaseName();
  try {
    FConnection->Attach(path, ConnectionParams());
  } catch (const fb::Error& e) {
    // A missing file is never held by another program, whatever its path says.
    if (QFileInfo::exists(path) && fb::IsFileHeldByOtherProcess(e))
      throw ExceptionPos(QString::fromUtf8(kSecondCopyMessage), nullptr);
    const QString problem = openProblem(e, path);
    // The engine's text stays as the inner error: it names the file or folder exactly.
    if (!problem.isEmpty()) RaiseExceptionPos(problem);
    throw;
  }
  if (FConnection->AttachedUsers().size() > 1) {
    FConnection->Detach();
    throw ExceptionPos(QString::fromUtf8(kSecondCopyMessage), nullptr);
  }
  try {
    UpgradeSchema(*FConnection);
  } catch (...) {
    FConnection->Detach();
    throw;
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

void TDB::RestartReadTransaction() {
  IBSQLS->SetSql(QString(), false);
  FTransS->Commit();
  FTransS->Start();
}

int TDB::GetGenId(const QString& AGenName) {
  fb::CloseOnExit closer(*IBSQLS);
  IBSQLS->SetSql(Format(QStringLiteral("select gen_id(%s, 1) from RDB$DATABASE"), {AGenName}));
  IBSQLS->ExecQuery();
  return VarAsInt(IBSQLS->Field(0));
}

// All users share one account of the engine: the history triggers read the user from the
// attachment's context.
void TDB::SetHistUser(const Variant& AUsrId) {
  auto context = CreateIBSQLS();
  context->SetSql(QStringLiteral("select rdb$set_context('USER_SESSION', '%1', "
                                 "cast(:USR_ID as integer)) from RDB$DATABASE")
                      .arg(QLatin1String(kHistUserVariable)));
  context->SetParam(QStringLiteral("USR_ID"), AUsrId);
  fb::CloseOnExit closer(*context);
  context->ExecQuery();
}

bool TDB::Login(const Variant& ALog, const Variant& APas) {
  SetHistUser(Variant::Null());
  IBSQLS->SetSql(
      QStringLiteral("select USR_ID, USR_NAME, USR_PAS from USR where USR_LOGIN = :USR_LOGIN"));
  fb::CloseOnExit closer(*IBSQLS);
  IBSQLS->SetParam(QStringLiteral("USR_LOGIN"), ALog);
  IBSQLS->ExecQuery();
  const QString password = APas.toString();
  CurrentUserId = 0;
  CurrentUserName.clear();
  FAdminOf = 0;
  if (IBSQLS->Eof()) {
    SpendPasswordCheck(password);
    return false;
  }
  const int id = VarAsInt(IBSQLS->Field(QStringLiteral("USR_ID")));
  const QString name = IBSQLS->Field(QStringLiteral("USR_NAME")).toString();
  const QString stored = IBSQLS->Field(QStringLiteral("USR_PAS")).toString();
  IBSQLS->Close();
  const TPasswordMatch match = CheckPassword(password, stored);
  if (match == TPasswordMatch::No) return false;
  // A digest of the earlier MD5 forms is good for this one login: it is replaced now, and a
  // failed replacement fails the login.
  if (match == TPasswordMatch::OldDigest) {
    StartTransaction();
    try {
      auto update = CreateIBSQLC();
      update->SetSql(QStringLiteral(
          "update USR set USR_PAS = :USR_PAS where USR_ID = :USR_ID and USR_PAS = :OLD_PAS"));
      update->SetParam(QStringLiteral("USR_PAS"), PasswordDigest(password));
      update->SetParam(QStringLiteral("USR_ID"), id);
      update->SetParam(QStringLiteral("OLD_PAS"), stored);
      update->ExecQuery();
      update->Close();
      CommitTransaction();
    } catch (...) {
      RollbackTransaction();
      throw;
    }
  }
  SetHistUser(id);
  CurrentUserId = id;
  CurrentUserName = name;
  // Asked at once, so that a database without the flag fails the login, not a later menu.
  IsAdmin();
  return true;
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
  const QString text = ErrorMessage(AError);
  if (TUserInterface* ui = UserInterface())
    ui->ShowError(text, control);
  else
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

QString TDB::ErrorMessage(const std::exception_ptr& AError) {
  return ErrorText(AError, [](const Exception& AException) {
    const auto* engine = dynamic_cast<const fb::Error*>(&AException);
    if (!engine || !DB) return QString();
    try {
      return DB->RefusalText(*engine);
    } catch (...) {
      // Naming the objects failed (the connection is gone): the engine's own text is shown.
      return QString();
    }
  });
}
