/*
 * This is a client layer over the Firebird OO API. An Attachment owns the connection, and each
 * Transaction and Statement registers itself in its sets (a Statement also in its Transaction's),
 * so that detaching or ending a transaction can close cursors and free statement handles first.
 * Every API call runs through guarded, which supplies a fresh status and turns an engine failure
 * into fb::Error with the status codes and their arguments. A Statement rewrites ":name"
 * parameters as positional "?" marks, prepares lazily, builds an input message from its Variant
 * values on each execution and decodes fetched rows into Variants. RunService drives backup,
 * restore and validation through the service manager.
 */
#include "db/fbclient.h"

#include "db/services.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QDate>
#include <cstring>
#include <limits>

#include "db/fixed.h"

using namespace Firebird;

namespace fb {

namespace {

// There is one master interface per process, taken on first use; C++ guarantees thread-safe
// initialization of the local static.
IMaster* master() {
  static IMaster* m = fb_get_master_interface();
  return m;
}

// Status objects are cheap; one per call keeps the layer re-entrant.
class Status {
 public:
  Status() : FStatus(master()->getStatus()), FWrapper(FStatus) {}
  ~Status() { FStatus->dispose(); }
  // operator& is overloaded so that "&st" yields the throwing wrapper the API methods take, not
  // the Status object itself.
  ThrowStatusWrapper* operator&() { return &FWrapper; }

 private:
  IStatus* FStatus;
  ThrowStatusWrapper FWrapper;
};

[[noreturn]] void rethrow(const FbException& e) {
  char buf[2048];
  master()->getUtilInterface()->formatStatus(buf, sizeof(buf), e.getStatus());
  std::vector<long> codes;
  std::vector<QStringList> args;
  const intptr_t* v = e.getStatus()->getErrors();
  // The status vector is a run of (kind, value) entries ended by isc_arg_end. Each isc_arg_gds
  // starts a new code, and the string and number arguments after it belong to that code until the
  // next one. Arguments that come before any code are dropped.
  while (v && *v != isc_arg_end) {
    const intptr_t kind = v[0];
    if (kind == isc_arg_gds) {
      codes.push_back(static_cast<long>(v[1]));
      args.emplace_back();
    } else if (!args.empty()) {
      if (kind == isc_arg_string || kind == isc_arg_interpreted)
        args.back() << QString::fromUtf8(reinterpret_cast<const char*>(v[1]));
      else if (kind == isc_arg_cstring)
        args.back() << QString::fromUtf8(reinterpret_cast<const char*>(v[2]),
                                         static_cast<qsizetype>(v[1]));
      else if (kind == isc_arg_number)
        args.back() << QString::number(static_cast<long>(v[1]));
    }
    // An isc_arg_cstring entry holds a length and a pointer and so takes three slots; every other
    // kind takes two.
    v += (kind == isc_arg_cstring) ? 3 : 2;
  }
  // codes and args are built in step, so args[i] belongs to codes[i], which Error::Args relies on.
  throw Error(QString::fromUtf8(buf), std::move(codes), std::move(args));
}

// Runs a call of the OO API and turns its status error into fb::Error.
template <class F>
auto guarded(F&& AFunc) {
  try {
    // The Status is declared inside the try, so its IStatus is disposed while the exception
    // unwinds, after the wrapper has thrown.
    Status st;
    return AFunc(&st);
  } catch (const FbException& e) {
    rethrow(e);
  }
}

constexpr int kJulianDayOfIscEpoch = 2400001;  // 1858-11-17, day 0 of ISC_DATE

// Only these types carry a scale that buildInput copies into its retyped INT64 parameters.
bool isExactNumeric(unsigned AType) {
  return AType == SQL_SHORT || AType == SQL_LONG || AType == SQL_INT64;
}

bool isDate(unsigned AType) {
  return AType == SQL_TYPE_DATE || AType == SQL_TIMESTAMP;
}

// The longest text a VARCHAR parameter carries, in bytes.
constexpr int kMaxVarying = 32765;

// AValue, a count of 10^-AFromDigits, as a count of 10^AScale (AScale <= 0), halves away from
// zero; false when it leaves 64 bits.
bool rescale(qint64 AValue, int AFromDigits, int AScale, qint64& AResult) {
  using Wide = __int128;
  // shift is the number of decimal places to add; a negative shift divides and rounds. Example:
  // AValue 12345 with 4 digits (1.2345) to scale -2 gives shift -2 and step 100, so the quotient
  // is 123 with remainder 45, and 45 is under half of 100, leaving 123 (1.23). 12350 has remainder
  // 50 and rounds to 124, and -12350 rounds to -124. The 128-bit value lets the range check run
  // after the multiply or the rounding.
  const int shift = -AScale - AFromDigits;
  Wide r = AValue;
  if (shift >= 0) {
    r *= kPow10[shift];
  } else {
    const qint64 step = kPow10[-shift];
    const qint64 rest = AValue % step;
    r = AValue / step;
    if (2 * Wide(rest < 0 ? -rest : rest) >= step) r += AValue < 0 ? -1 : 1;
  }
  if (r > std::numeric_limits<qint64>::max() || r < std::numeric_limits<qint64>::min())
    return false;
  AResult = static_cast<qint64>(r);
  return true;
}

// Writes AData as a new blob of the transaction and returns its id.
ISC_QUAD writeBlob(ThrowStatusWrapper* AStatus, IAttachment* AAttachment,
                   ITransaction* ATransaction, const QByteArray& AData) {
  ISC_QUAD id;
  IBlob* blob = AAttachment->createBlob(AStatus, ATransaction, &id, 0, nullptr);
  struct Release {
    IBlob* b;
    ~Release() {
      if (b) b->release();
    }
  } guard{blob};
  // The data is written in segments of at most 32768 bytes. Example: 70000 bytes go as 32768,
  // 32768 and 4464. Empty data writes no segment and still yields a closed, empty blob.
  constexpr qsizetype kSegment = 32768;
  for (qsizetype at = 0; at < AData.size(); at += kSegment)
    blob->putSegment(AStatus, static_cast<unsigned>(std::min(kSegment, AData.size() - at)),
                     AData.constData() + at);
  blob->close(AStatus);
  // If putSegment or close throws before this line, the guard releases the blob.
  guard.b = nullptr;  // a closed blob has released itself
  return id;
}

}  // namespace

// ---------------------------------------------------------------- Error

Error::Error(const QString& AMessage, std::vector<long> AStatusVector,
             std::vector<QStringList> AArgs)
    : Exception(AMessage), FStatus(std::move(AStatusVector)), FArgs(std::move(AArgs)) {}

// The code is looked for anywhere in the status chain, not only as the first code.
bool Error::Has(long ACode) const {
  return std::find(FStatus.begin(), FStatus.end(), ACode) != FStatus.end();
}

// This compares the statement type that ExecQuery stores on the error when execution fails.
bool Error::FromInsert() const {
  return FStatementType == isc_info_sql_stmt_insert;
}

// Only the first occurrence of the code is used, and its arguments come from the parallel list. An
// absent code, or one without a matching entry, gives an empty list.
QStringList Error::Args(long ACode) const {
  const auto it = std::find(FStatus.begin(), FStatus.end(), ACode);
  if (it == FStatus.end()) return {};
  const auto at = static_cast<std::size_t>(it - FStatus.begin());
  return at < FArgs.size() ? FArgs[at] : QStringList();
}

void InitClientSignals() {
  // Any attachment attempt sets the handlers up; one to an empty name fails at once.
  IStatus* status = master()->getStatus();
  // A checking wrapper, not the throwing one, is used because the attach to an empty name is
  // expected to fail and must not raise.
  CheckStatusWrapper wrapper(status);
  IProvider* provider = master()->getDispatcher();
  if (IAttachment* att = provider->attachDatabase(&wrapper, "", 0, nullptr)) att->release();
  provider->release();
  status->dispose();
}

// ---------------------------------------------------------------- services

void RunService(ServiceAction AAction, const QString& ADatabase, const QString& AFile,
                const ConnectParams& AParams, const std::function<void(const QString&)>& AOnLine) {
  guarded([&](ThrowStatusWrapper* st) {
    IUtil* util = master()->getUtilInterface();
    struct Dispose {
      IXpbBuilder* b;
      ~Dispose() {
        if (b) b->dispose();
      }
    };
    // The login block carries the user, the password and a tag marking the names as UTF-8.
    Dispose login{util->getXpbBuilder(st, IXpbBuilder::SPB_ATTACH, nullptr, 0)};
    login.b->insertString(st, isc_spb_user_name, AParams.UserName.toUtf8().constData());
    login.b->insertString(st, isc_spb_password, AParams.Password.toUtf8().constData());
    login.b->insertTag(st, isc_spb_utf8_filename);
    Dispose start{util->getXpbBuilder(st, IXpbBuilder::SPB_START, nullptr, 0)};
    const QByteArray database = ADatabase.toUtf8();
    const QByteArray file = AFile.toUtf8();
    switch (AAction) {
      case ServiceAction::Backup:
        start.b->insertTag(st, isc_action_svc_backup);
        start.b->insertString(st, isc_spb_dbname, database.constData());
        start.b->insertString(st, isc_spb_bkp_file, file.constData());
        start.b->insertTag(st, isc_spb_verbose);
        break;
      case ServiceAction::Restore:
        start.b->insertTag(st, isc_action_svc_restore);
        start.b->insertString(st, isc_spb_bkp_file, file.constData());
        start.b->insertString(st, isc_spb_dbname, database.constData());
        // isc_spb_res_create makes the restore create a new database rather than replace an
        // existing one.
        start.b->insertInt(st, isc_spb_options, isc_spb_res_create);
        start.b->insertTag(st, isc_spb_verbose);
        break;
      case ServiceAction::Validate:
        start.b->insertTag(st, isc_action_svc_validate);
        start.b->insertString(st, isc_spb_dbname, database.constData());
        break;
    }
    IProvider* provider = master()->getDispatcher();
    struct Release {
      IProvider* p;
      ~Release() { p->release(); }
    } pguard{provider};
    IService* service = provider->attachServiceManager(
        st, "service_mgr", login.b->getBufferLength(st), login.b->getBuffer(st));
    // Detach runs with its own non-throwing status, so a failing detach during unwinding cannot
    // throw out of a destructor.
    struct Detach {
      IService* s;
      ~Detach() {
        if (!s) return;
        CheckStatusWrapper quiet(master()->getStatus());
        s->detach(&quiet);
        quiet.dispose();
      }
    } sguard{service};
    // Both backup and restore are started with isc_spb_verbose, so the loop below receives their
    // progress lines; validation is started without it.
    service->start(st, start.b->getBufferLength(st), start.b->getBuffer(st));
    // The report comes a line at a time; an empty line ends it, a failure raises from query.
    const unsigned char request[] = {isc_info_svc_line};
    // The engine takes the answer's size as 16 bits.
    std::vector<unsigned char> answer(16 * 1024);
    for (;;) {
      service->query(st, 0, nullptr, sizeof(request), request, static_cast<unsigned>(answer.size()),
                     answer.data());
      const unsigned char* p = answer.data();
      if (*p == isc_info_end) break;
      // Anything else (a truncated answer) would end the report unread and look like success.
      if (*p != isc_info_svc_line)
        throw Exception(
            QStringLiteral("Ответ службы движка базы данных не прочитан (код %1).").arg(*p));
      // An answer is a tag byte, a 16-bit little-endian length and then the text. Example: tag,
      // 0x05, 0x00 announces a 5-byte line starting at p + 3.
      const unsigned length = p[1] | (unsigned(p[2]) << 8);
      if (length == 0) break;
      if (AOnLine)
        AOnLine(
            QString::fromUtf8(reinterpret_cast<const char*>(p + 3), static_cast<qsizetype>(length))
                .trimmed());
    }
  });
}

// ---------------------------------------------------------------- Attachment

Attachment::Attachment() = default;

// The destructor swallows every error because a throwing destructor would end the program.
Attachment::~Attachment() {
  try {
    Detach();
  } catch (...) {
    // Detaching from a broken connection: nothing more can be done here.
  }
}

IAttachment* Attachment::Handle() const {
  if (!FHandle) throw Exception(QStringLiteral("Нет подключения к базе данных."));
  return FHandle;
}

void Attachment::Attach(const QString& APath, const ConnectParams& AParams) {
  attachOrCreate(APath, AParams, false, 0);
}

void Attachment::Create(const QString& APath, const ConnectParams& AParams, int APageSize) {
  attachOrCreate(APath, AParams, true, APageSize);
}

void Attachment::attachOrCreate(const QString& APath, const ConnectParams& AParams, bool ACreate,
                                int APageSize) {
  // Attaching again first detaches the current connection, together with its statements and
  // transactions.
  if (FHandle) Detach();
  FHandle = guarded([&](ThrowStatusWrapper* st) {
    IXpbBuilder* dpb =
        master()->getUtilInterface()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
    struct Dispose {
      IXpbBuilder* b;
      ~Dispose() { b->dispose(); }
    } guard{dpb};
    dpb->insertString(st, isc_dpb_user_name, AParams.UserName.toUtf8().constData());
    dpb->insertString(st, isc_dpb_password, AParams.Password.toUtf8().constData());
    dpb->insertString(st, isc_dpb_lc_ctype, AParams.CharSet.toUtf8().constData());
    // A new database is created with the given page size, SQL dialect 3 and UTF8 as its default
    // character set; attaching sends only login and connection charset.
    if (ACreate) {
      dpb->insertInt(st, isc_dpb_page_size, APageSize);
      dpb->insertInt(st, isc_dpb_sql_dialect, 3);
      dpb->insertString(st, isc_dpb_set_db_charset, "UTF8");
    }
    IProvider* provider = master()->getDispatcher();
    struct Release {
      IProvider* p;
      ~Release() { p->release(); }
    } pguard{provider};
    const QByteArray path = APath.toUtf8();
    if (ACreate)
      return provider->createDatabase(st, path.constData(), dpb->getBufferLength(st),
                                      dpb->getBuffer(st));
    return provider->attachDatabase(st, path.constData(), dpb->getBufferLength(st),
                                    dpb->getBuffer(st));
  });
}

void Attachment::Detach() {
  if (!FHandle) return;
  // All statement handles are freed first, so no cursor is open when the transactions end. Each
  // active transaction is then rolled back, and its handle is dropped if the rollback fails.
  for (Statement* s : std::set<Statement*>(FStatements)) s->releaseHandles();
  for (Transaction* t : std::set<Transaction*>(FTransactions)) {
    if (t->Active()) {
      try {
        t->end(false);
      } catch (const Error&) {
        // The connection is going away; the engine rolls back what is left.
        if (t->FHandle) t->FHandle->release();
        t->FHandle = nullptr;
      }
    }
  }
  // FHandle is cleared before the detach call, so a failed detach still leaves this object
  // detached. The handle is then released and the error propagates.
  IAttachment* handle = FHandle;
  FHandle = nullptr;
  try {
    guarded([&](ThrowStatusWrapper* st) { handle->detach(st); });
  } catch (const Error&) {
    handle->release();
    throw;
  }
}

QStringList Attachment::AttachedUsers() {
  unsigned char buffer[32768];
  const unsigned char items[] = {isc_info_user_names, isc_info_end};
  guarded([&](ThrowStatusWrapper* st) {
    Handle()->getInfo(st, sizeof(items), items, sizeof(buffer), buffer);
  });
  QStringList users;
  const unsigned char* p = buffer;
  const unsigned char* end = buffer + sizeof(buffer);
  // Each item is a tag byte and a 16-bit length, then the data. For isc_info_user_names the data
  // is a counted name. Example: length 6 holds a count byte of 5 followed by five name bytes.
  while (p < end && *p != isc_info_end) {
    const unsigned char item = *p++;
    if (p + 2 > end) break;
    const int len = p[0] | (p[1] << 8);
    p += 2;
    if (item == isc_info_user_names && len > 0 && p + len <= end) {
      const int nameLen = p[0];
      // qMin keeps the name within its item even if the count byte claims more.
      users << QString::fromUtf8(reinterpret_cast<const char*>(p + 1), qMin(nameLen, len - 1));
    }
    // A truncated answer stops the walk and returns the names read so far.
    if (item == isc_info_truncated) break;
    p += len;
  }
  return users;
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Attachment& AAttachment, TransactionKind AKind)
    : FAttachment(AAttachment), FKind(AKind) {
  // Registration lets Attachment::Detach roll this transaction back and lets the destructor below
  // find its statements.
  FAttachment.FTransactions.insert(this);
}

Transaction::~Transaction() {
  if (Active()) {
    try {
      end(false);
    } catch (...) {
      // A failed rollback in a destructor: the engine rolls back on detach.
    }
  }
  // Statements prepared on this transaction lose their handles, though the Statement objects stay
  // alive.
  for (Statement* s : FStatements) s->releaseHandles();
  FAttachment.FTransactions.erase(this);
}

ITransaction* Transaction::Handle() const {
  if (!FHandle) throw Exception(QStringLiteral("Транзакция не активна."));
  return FHandle;
}

void Transaction::Start() {
  if (FHandle) throw Exception(QStringLiteral("Транзакция уже активна."));
  // The TPB is a version byte followed by flags. Read committed read is read-only with record
  // versions. Read committed no-wait is read-write with record versions and fails at once on a
  // lock conflict. Snapshot waits on conflicts.
  std::vector<unsigned char> tpb{isc_tpb_version3};
  switch (FKind) {
    case TransactionKind::ReadCommittedRead:
      tpb.insert(tpb.end(), {isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version});
      break;
    case TransactionKind::ReadCommittedNoWait:
      tpb.insert(tpb.end(), {isc_tpb_nowait, isc_tpb_read_committed, isc_tpb_rec_version});
      break;
    case TransactionKind::Snapshot:
      tpb.insert(tpb.end(), {isc_tpb_concurrency, isc_tpb_wait});
      break;
  }
  // Attachment::Handle raises when there is no connection, before any engine call is made.
  IAttachment* att = FAttachment.Handle();
  FHandle = guarded([&](ThrowStatusWrapper* st) {
    return att->startTransaction(st, static_cast<unsigned>(tpb.size()), tpb.data());
  });
}

void Transaction::Commit() {
  end(true);
}
void Transaction::Rollback() {
  end(false);
}

void Transaction::closeCursors() {
  for (Statement* s : FStatements) {
    try {
      s->Close();
    } catch (const Error&) {
      // The transaction end below reports the real problem.
    }
  }
}

void Transaction::end(bool ACommit) {
  // Handle raises when the transaction is not active, so committing or rolling back an inactive
  // transaction is an error.
  ITransaction* handle = Handle();
  closeCursors();
  guarded([&](ThrowStatusWrapper* st) {
    if (ACommit)
      handle->commit(st);
    else
      handle->rollback(st);
  });
  // The handle is cleared only after a successful commit or rollback, so a failed commit leaves
  // the transaction active and it can still be rolled back.
  FHandle = nullptr;
}

// ---------------------------------------------------------------- parameter parser

ParsedSql ParseParams(const QString& ASql) {
  // The parser works on UTF-8 bytes. Quoted text and both comment forms are copied unchanged, and
  // each ":name" becomes "?". Names keeps the distinct names in order of first appearance, and
  // Slots holds one entry per "?". Example: "A = :x or B = :y or C = :x" gives "A = ? or B = ? or
  // C = ?", Names [x, y] and Slots [0, 1, 0].
  ParsedSql r;
  const QByteArray text = ASql.toUtf8();
  const int n = text.size();
  r.Positional.reserve(n);
  for (int i = 0; i < n;) {
    const char c = text[i];
    if (c == '\'' || c == '"') {
      // Literal or quoted identifier; doubled quotes stay inside.
      int j = i + 1;
      while (j < n) {
        if (text[j] == c) {
          if (j + 1 < n && text[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // An unterminated quote runs to the end of the text; the min keeps the copy inside the
      // buffer.
      r.Positional.append(text.constData() + i, std::min(j + 1, n) - i);
      i = j + 1;
    } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
      int j = i;
      while (j < n && text[j] != '\n') ++j;
      r.Positional.append(text.constData() + i, j - i);
      i = j;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      int j = text.indexOf("*/", i + 2);
      // An unclosed block comment takes the rest of the text.
      j = (j < 0) ? n : j + 2;
      r.Positional.append(text.constData() + i, j - i);
      i = j;
    } else if (c == ':' && i + 1 < n &&
               (std::isalnum(static_cast<unsigned char>(text[i + 1])) || text[i + 1] == '_' ||
                text[i + 1] == '$')) {
      // Only a colon followed by a letter, digit, "_" or "$" starts a name; a colon inside quotes
      // or comments was copied above and never reaches this branch.
      int j = i + 1;
      while (j < n && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_' ||
                       text[j] == '$'))
        ++j;
      const QString name = QString::fromUtf8(text.constData() + i + 1, j - i - 1);
      int idx = r.Names.indexOf(name);
      if (idx < 0) {
        idx = r.Names.size();
        r.Names << name;
      }
      r.Slots.push_back(idx);
      r.Positional.push_back('?');
      i = j;
    } else {
      r.Positional.push_back(c);
      ++i;
    }
  }
  return r;
}

// ---------------------------------------------------------------- Statement

Statement::Statement(Attachment& AAttachment, Transaction& ATransaction)
    : FAttachment(AAttachment), FTransaction(ATransaction) {
  // Registration in both owners lets Detach and the transaction's end close this statement's
  // cursor first.
  FAttachment.FStatements.insert(this);
  FTransaction.FStatements.insert(this);
}

Statement::~Statement() {
  releaseHandles();
  FAttachment.FStatements.erase(this);
  FTransaction.FStatements.erase(this);
}

void Statement::raise(const QString& AMessage) const {
  throw Exception(AMessage);
}

void Statement::releaseHandles() {
  if (FCursor) {
    try {
      guarded([&](ThrowStatusWrapper* st) { FCursor->close(st); });
    } catch (const Error&) {
      FCursor->release();
    }
    FCursor = nullptr;
  }
  if (FInMeta) FInMeta->release();
  if (FOutMeta) FOutMeta->release();
  FInMeta = FOutMeta = nullptr;
  if (FHandle) {
    try {
      guarded([&](ThrowStatusWrapper* st) { FHandle->free(st); });
    } catch (const Error&) {
      FHandle->release();
    }
    FHandle = nullptr;
  }
  FEof = true;
}

void Statement::SetSql(const QString& ASql, bool AParseParams) {
  // A new text drops the prepared handle and any open cursor. Every parameter value is reset to
  // empty, so each one must be set again before the next execution.
  releaseHandles();
  FSql = ASql;
  ParsedSql p;
  if (AParseParams)
    p = ParseParams(ASql);
  else
    p.Positional = ASql.toUtf8().toStdString();
  FPositional = std::move(p.Positional);
  FParamNames = std::move(p.Names);
  FParamSlots = std::move(p.Slots);
  FParamValues = QList<Variant>(FParamNames.size());
  FFields.clear();
  FRow.clear();
}

bool Statement::HasParam(const QString& AName) const {
  return FParamNames.contains(AName);
}

void Statement::SetParam(const QString& AName, const Variant& AValue) {
  const int idx = FParamNames.indexOf(AName);
  if (idx < 0) raise(QStringLiteral("Параметр \"%1\" не найден в запросе:\r\n%2").arg(AName, FSql));
  // An empty value is stored as Null, so once SetParam has been called the parameter always counts
  // as given.
  FParamValues[idx] = AValue.isEmpty() ? Variant::Null() : AValue;
}

QString Statement::Plan(bool ADetailed) {
  Prepare();
  return guarded([&](ThrowStatusWrapper* st) {
    const char* plan = FHandle->getPlan(st, ADetailed);
    return plan ? QString::fromUtf8(plan).trimmed() : QString();
  });
}

void Statement::Prepare() {
  // A statement is prepared once per text; only SetSql or releaseHandles clears FHandle.
  if (FHandle) return;
  IAttachment* att = FAttachment.Handle();
  ITransaction* tra = FTransaction.Handle();
  guarded([&](ThrowStatusWrapper* st) {
    // SQL_DIALECT_V6 is dialect 3; the engine sees the positional text, not the original names.
    FHandle = att->prepare(st, tra, 0, FPositional.c_str(), SQL_DIALECT_V6,
                           IStatement::PREPARE_PREFETCH_METADATA);
    FStatementType = FHandle->getType(st);
    FInMeta = FHandle->getInputMetadata(st);
    FOutMeta = FHandle->getOutputMetadata(st);
    const unsigned count = FOutMeta->getCount(st);
    FFields.assign(count, {});
    FOffsets.assign(count, 0);
    FNullOffsets.assign(count, 0);
    for (unsigned i = 0; i < count; ++i) {
      FieldInfo& f = FFields[i];
      f.Name = QString::fromUtf8(FOutMeta->getAlias(st, i));
      f.SqlType = FOutMeta->getType(st, i);
      f.Scale = FOutMeta->getScale(st, i);
      f.SubType = FOutMeta->getSubType(st, i);
      f.Length = FOutMeta->getLength(st, i);
      f.CharSet = FOutMeta->getCharSet(st, i);
      FOffsets[i] = FOutMeta->getOffset(st, i);
      FNullOffsets[i] = FOutMeta->getNullOffset(st, i);
    }
    FOutBuffer.assign(FOutMeta->getMessageLength(st) + 8, 0);
  });
  const unsigned described = guarded([&](ThrowStatusWrapper* st) { return FInMeta->getCount(st); });
  // Each slot binds the "?" at the same position, so the engine's parameter count must match the
  // parser's. Otherwise the handles are dropped and an error is raised before anything is bound.
  if (described != FParamSlots.size()) {
    releaseHandles();
    raise(QStringLiteral("Число параметров запроса не совпадает с его текстом:\r\n%1").arg(FSql));
  }
}

// The method works in two passes. First, the metadata builder retypes each input slot to the type
// the value will be written in, and the engine converts it to the column type. Second, the values
// are written at the offsets of the new metadata. A name used several times is written at each of
// its slots.
void Statement::buildInput(std::vector<unsigned char>& ABuffer, IMessageMetadata*& AMeta) {
  const unsigned count = static_cast<unsigned>(FParamSlots.size());
  if (count == 0) {
    AMeta = nullptr;
    return;
  }
  // Every named value must have been set, checked here before any engine call.
  for (int i = 0; i < FParamValues.size(); ++i)
    if (FParamValues[i].isEmpty())
      raise(QStringLiteral("Параметру \"%1\" не задано значение в запросе:\r\n%2")
                .arg(FParamNames[i], FSql));

  guarded([&](ThrowStatusWrapper* st) {
    IMetadataBuilder* builder = FInMeta->getBuilder(st);
    struct Release {
      IMetadataBuilder* b;
      ~Release() { b->release(); }
    } guard{builder};
    auto setType = [&](unsigned AIndex, unsigned AType, unsigned ALength, int AScale) {
      builder->setType(st, AIndex, AType);
      builder->setLength(st, AIndex, ALength);
      builder->setScale(st, AIndex, AScale);
    };
    std::vector<QByteArray> texts(count);
    for (unsigned i = 0; i < count; ++i) {
      const Variant& v = FParamValues[FParamSlots[i]];
      const unsigned described = FInMeta->getType(st, i);
      const int scale = FInMeta->getScale(st, i);
      // A number bound to a date or timestamp column is sent as a date, taken from Variant's
      // toDate in the second pass.
      if (isDate(described) && v.isNumeric()) {
        setType(i, SQL_TYPE_DATE, sizeof(ISC_DATE), 0);
        continue;
      }
      switch (v.type()) {
        case Variant::Type::Null:
          // A null keeps the described type; only its null indicator is written below.
          break;
        case Variant::Type::Int:
        case Variant::Type::Bool:
          // A bool bound to a boolean column keeps SQL_BOOLEAN. Any other int or bool goes as
          // INT64 at the column's scale, so rescale multiplies it. Example: 5 into a column of
          // scale -2 is written as 500.
          if (described == SQL_BOOLEAN && v.type() == Variant::Type::Bool) break;
          setType(i, SQL_INT64, sizeof(qint64), isExactNumeric(described) ? scale : 0);
          break;
        case Variant::Type::Double:
          // A double bound to a scaled exact column goes as INT64 at that scale and passes through
          // decimal text below; anything else goes as a double.
          if (isExactNumeric(described) && scale < 0)
            setType(i, SQL_INT64, sizeof(qint64), scale);
          else
            setType(i, SQL_DOUBLE, sizeof(double), 0);
          break;
        case Variant::Type::Fixed:
          // The engine converts an exact number to any other type itself.
          setType(i, SQL_INT64, sizeof(qint64), isExactNumeric(described) ? scale : -4);
          break;
        case Variant::Type::String:
          texts[i] = v.toString().toUtf8();
          // A blob column keeps its type, and the text is written as a new blob in the second
          // pass.
          if (described == SQL_BLOB) break;  // written as a blob below, whatever its length
          if (texts[i].size() > kMaxVarying)
            raise(QStringLiteral("Текст параметра \"%1\" длиннее %2 байт, больших строк параметр "
                                 "не принимает.")
                      .arg(FParamNames[FParamSlots[i]])
                      .arg(kMaxVarying));
          // The length is at least one byte, so an empty string still describes a valid VARYING
          // slot; the actual length of 0 is written with the data.
          setType(i, SQL_VARYING, std::max<unsigned>(1, texts[i].size()), 0);
          builder->setCharSet(st, i, 4 /* UTF8 */);
          break;
        case Variant::Type::Date:
          setType(i, SQL_TYPE_DATE, sizeof(ISC_DATE), 0);
          break;
        case Variant::Type::Empty:
          break;
      }
    }
    AMeta = builder->getMetadata(st);
    ABuffer.assign(AMeta->getMessageLength(st) + 8, 0);
    unsigned char* buf = ABuffer.data();
    for (unsigned i = 0; i < count; ++i) {
      const Variant& v = FParamValues[FParamSlots[i]];
      const unsigned off = AMeta->getOffset(st, i);
      // The indicator is -1 for null and 0 otherwise, and it is written before the value.
      auto* nullInd = reinterpret_cast<short*>(buf + AMeta->getNullOffset(st, i));
      *nullInd = v.isNull() ? -1 : 0;
      if (v.isNull()) continue;
      const unsigned type = AMeta->getType(st, i);
      const int scale = AMeta->getScale(st, i);
      auto outOfRange = [&] {
        raise(QStringLiteral("Значение параметра \"%1\" вне допустимого диапазона.")
                  .arg(FParamNames[FParamSlots[i]]));
      };
      switch (type) {
        case SQL_INT64: {
          qint64 value = 0;
          // A double is converted through the shortest decimal it prints as, parsed at the
          // column's scale. Example: 0.1 at scale -2 is parsed from "0.1" and becomes 10.
          if (v.type() == Variant::Type::Double) {
            // Once, on the decimal the double prints as, like typed text.
            if (ParseDecimal(ShortestDecimal(v.toDouble()), QStringView(), -scale, value) !=
                TDecimalParse::Ok)
              outOfRange();
          } else if (v.type() == Variant::Type::Fixed) {
            // Fixed holds units of 10^-4. Example: 1.2345 (12345 units) at scale -2 becomes 123,
            // and 1.2350 becomes 124.
            if (!rescale(v.toFixed().Units(), 4, scale, value)) outOfRange();
          } else {
            const qint64 whole =
                (v.type() == Variant::Type::Bool) ? (v.toBool() ? 1 : 0) : v.toInt();
            if (!rescale(whole, 0, scale, value)) outOfRange();
          }
          std::memcpy(buf + off, &value, sizeof(value));
          break;
        }
        case SQL_DOUBLE: {
          const double x = v.toDouble();
          std::memcpy(buf + off, &x, sizeof(x));
          break;
        }
        case SQL_BOOLEAN: {
          const FB_BOOLEAN b = v.toBool() ? FB_TRUE : FB_FALSE;
          std::memcpy(buf + off, &b, sizeof(b));
          break;
        }
        case SQL_VARYING: {
          const QByteArray& t = texts[i];
          // The length fits in 16 bits because texts longer than kMaxVarying were refused in the
          // first pass.
          const unsigned short len = static_cast<unsigned short>(t.size());
          std::memcpy(buf + off, &len, sizeof(len));
          std::memcpy(buf + off + sizeof(len), t.constData(), t.size());
          break;
        }
        case SQL_BLOB: {
          // The blob is created in the statement's transaction, and its id goes into the
          // parameter's slot.
          const ISC_QUAD id = writeBlob(st, FAttachment.Handle(), FTransaction.Handle(), texts[i]);
          std::memcpy(buf + off, &id, sizeof(id));
          break;
        }
        case SQL_TYPE_DATE: {
          const QDate date = v.toDate();
          // Beyond the engine's calendar a date would be stored as another day.
          if (!date.isValid() || date.year() < 1 || date.year() > 9999) outOfRange();
          // The day count is the Julian day minus the ISC epoch. Example: 1858-11-17 becomes 0 and
          // the next day becomes 1.
          const ISC_DATE d = static_cast<ISC_DATE>(date.toJulianDay() - kJulianDayOfIscEpoch);
          std::memcpy(buf + off, &d, sizeof(d));
          break;
        }
        default:
          break;
      }
    }
  });
}

void Statement::ExecQuery() {
  // Any earlier cursor is closed first. The input metadata built below is released by the guard on
  // every path out.
  Close();
  Prepare();
  std::vector<unsigned char> inBuffer;
  IMessageMetadata* inMeta = nullptr;
  buildInput(inBuffer, inMeta);
  struct Release {
    IMessageMetadata* m;
    ~Release() {
      if (m) m->release();
    }
  } guard{inMeta};
  ITransaction* tra = FTransaction.Handle();
  FRowsAffected = 0;
  const bool select = FStatementType == isc_info_sql_stmt_select ||
                      FStatementType == isc_info_sql_stmt_select_for_upd;
  try {
    guarded([&](ThrowStatusWrapper* st) {
      if (select) {
        FCursor =
            FHandle->openCursor(st, tra, inMeta, inMeta ? inBuffer.data() : nullptr, FOutMeta, 0);
      } else {
        const bool hasOutput = !FFields.empty();
        FHandle->execute(st, tra, inMeta, inMeta ? inBuffer.data() : nullptr,
                         hasOutput ? FOutMeta : nullptr, hasOutput ? FOutBuffer.data() : nullptr);
        // The affected-row count is read only for statements that are not selects; after a select
        // it stays 0.
        FRowsAffected = static_cast<qint64>(FHandle->getAffectedRecords(st));
      }
    });
  } catch (Error& e) {
    // What the statement was doing decides how a refusal is told (adding or changing).
    e.SetStatementType(FStatementType);
    throw;
  }
  if (select) {
    // The first row is fetched at once, so Field reads it right after ExecQuery, and an empty
    // result is already at Eof.
    fetch();
  } else if (!FFields.empty()) {
    // execute procedure / returning: one row of output
    FRow.clear();
    // Execute procedure and returning statements give their single output row from the execute
    // buffer, with no cursor involved.
    for (int i = 0; i < FieldCount(); ++i) FRow << readColumn(i, FOutBuffer.data());
    FEof = false;
  } else {
    // A statement with no output is at Eof at once, so Field raises on it.
    FEof = true;
  }
}

void Statement::fetch() {
  if (!FCursor) {
    FEof = true;
    return;
  }
  const int result =
      guarded([&](ThrowStatusWrapper* st) { return FCursor->fetchNext(st, FOutBuffer.data()); });
  // Any result other than a row (end of data) sets Eof and clears the row, so Field then raises.
  if (result != IStatus::RESULT_OK) {
    FEof = true;
    FRow.clear();
    return;
  }
  FEof = false;
  FRow.clear();
  FRow.reserve(FieldCount());
  for (int i = 0; i < FieldCount(); ++i) FRow << readColumn(i, FOutBuffer.data());
}

void Statement::Next() {
  // Once at Eof, Next does nothing, so repeated calls are harmless.
  if (FEof) return;
  fetch();
}

void Statement::Close() {
  if (FCursor) {
    IResultSet* cursor = FCursor;
    // The pointer is cleared before the close call, so a failed close cannot leave the cursor to
    // be closed a second time; it is released instead and the error propagates.
    FCursor = nullptr;
    try {
      guarded([&](ThrowStatusWrapper* st) { cursor->close(st); });
    } catch (const Error&) {
      cursor->release();
      throw;
    }
  }
  FEof = true;
}

const FieldInfo& Statement::FieldDesc(int AIndex) const {
  if (AIndex < 0 || AIndex >= FieldCount())
    raise(QStringLiteral("Поле с номером %1 не найдено в запросе:\r\n%2").arg(AIndex).arg(FSql));
  return FFields[AIndex];
}

int Statement::FieldIndex(const QString& AName) const {
  // An exact name match wins first, then a case-insensitive one. HasField checks only the
  // case-insensitive form.
  for (int i = 0; i < FieldCount(); ++i)
    if (FFields[i].Name == AName) return i;
  for (int i = 0; i < FieldCount(); ++i)
    if (FFields[i].Name.compare(AName, Qt::CaseInsensitive) == 0) return i;
  raise(QStringLiteral("Поле \"%1\" не найдено в запросе:\r\n%2").arg(AName, FSql));
}

bool Statement::HasField(const QString& AName) const {
  for (const FieldInfo& f : FFields)
    if (f.Name.compare(AName, Qt::CaseInsensitive) == 0) return true;
  return false;
}

const Variant& Statement::Field(int AIndex) const {
  // Called first so that a bad index raises its own message before the current-row check.
  FieldDesc(AIndex);
  if (FEof || AIndex >= FRow.size())
    raise(QStringLiteral("Нет текущей записи в запросе:\r\n%1").arg(FSql));
  return FRow[AIndex];
}

Variant Statement::readColumn(int AIndex, const unsigned char* ABuffer) {
  const FieldInfo& f = FFields[AIndex];
  // A non-zero null indicator makes the value Null whatever the column type.
  if (*reinterpret_cast<const short*>(ABuffer + FNullOffsets[AIndex])) return Variant::Null();
  const unsigned char* p = ABuffer + FOffsets[AIndex];
  // Up to four fraction digits stay exact; finer scales (products of columns) are floats.
  auto scaled = [&](qint64 AValue) -> Variant {
    // Scale 0 or above gives an integer. Scales -1 to -4 give Fixed4 units: raw 12345 at scale -2
    // (123.45) becomes 1234500 units. Finer scales give a double: raw 123456 at scale -6 gives
    // 0.123456.
    if (f.Scale >= 0) return Variant(AValue);
    if (f.Scale >= -4) {
      qint64 units = 0;
      if (!rescale(AValue, -f.Scale, -4, units)) {
        QString text = QString::number(AValue);
        // The error text shows the raw value with the decimal point put back. Example: 12345 at
        // scale -2 reads "123.45".
        RaiseFixedRange(text.insert(text.size() + f.Scale, u'.'));
      }
      return Variant(Fixed4::FromUnits(units));
    }
    return Variant(static_cast<double>(AValue) / static_cast<double>(kPow10[-f.Scale]));
  };
  switch (f.SqlType) {
    case SQL_VARYING: {
      unsigned short len;
      std::memcpy(&len, p, sizeof(len));
      return QString::fromUtf8(reinterpret_cast<const char*>(p + 2), len);
    }
    case SQL_TEXT: {
      int len = static_cast<int>(f.Length);
      // CHAR values come padded with spaces to the column length, and the trailing spaces are
      // stripped except for OCTETS.
      if (f.CharSet != 1)  // OCTETS keep their padding
        while (len > 0 && p[len - 1] == ' ') --len;
      return QString::fromUtf8(reinterpret_cast<const char*>(p), len);
    }
    case SQL_SHORT: {
      qint16 v;
      std::memcpy(&v, p, sizeof(v));
      return scaled(v);
    }
    case SQL_LONG: {
      qint32 v;
      std::memcpy(&v, p, sizeof(v));
      return scaled(v);
    }
    case SQL_INT64: {
      qint64 v;
      std::memcpy(&v, p, sizeof(v));
      return scaled(v);
    }
    case SQL_FLOAT: {
      float v;
      std::memcpy(&v, p, sizeof(v));
      return static_cast<double>(v);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
      double v;
      std::memcpy(&v, p, sizeof(v));
      return v;
    }
    case SQL_TYPE_DATE: {
      ISC_DATE d;
      std::memcpy(&d, p, sizeof(d));
      return QDate::fromJulianDay(d + kJulianDayOfIscEpoch);
    }
    case SQL_TIMESTAMP: {
      ISC_TIMESTAMP ts;
      std::memcpy(&ts, p, sizeof(ts));
      // A timestamp yields only its date; the time of day is dropped.
      return QDate::fromJulianDay(ts.timestamp_date + kJulianDayOfIscEpoch);
    }
    case SQL_TYPE_TIME: {
      ISC_TIME t;
      std::memcpy(&t, p, sizeof(t));
      // ISC_TIME counts ten-thousandths of a second since midnight, and the fraction is dropped.
      // Example: 453000000 gives "12:35:00".
      return QString::asprintf("%02u:%02u:%02u", t / 36000000, (t / 600000) % 60, (t / 10000) % 60);
    }
    case SQL_BOOLEAN:
      return *p != 0;
    case SQL_NULL:
      return Variant::Null();
    case SQL_BLOB: {
      ISC_QUAD id;
      std::memcpy(&id, p, sizeof(id));
      QByteArray data;
      guarded([&](ThrowStatusWrapper* st) {
        IBlob* blob = FAttachment.Handle()->openBlob(st, FTransaction.Handle(), &id, 0, nullptr);
        char chunk[16384];
        for (;;) {
          unsigned got = 0;
          const int r = blob->getSegment(st, sizeof(chunk), chunk, &got);
          // Both a full segment and a partial one (RESULT_SEGMENT) are appended; any other result
          // ends the read.
          if (r != IStatus::RESULT_OK && r != IStatus::RESULT_SEGMENT) break;
          data.append(chunk, got);
        }
        blob->close(st);
      });
      // Blob content is always returned decoded as UTF-8 text.
      return QString::fromUtf8(data);
    }
    default:
      raise(
          QStringLiteral("Тип столбца \"%1\" (%2) не поддерживается.").arg(f.Name).arg(f.SqlType));
  }
}

}  // namespace fb
