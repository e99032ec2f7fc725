#pragma once

// Thin RAII layer over the Firebird OO API: attachment, transaction, statement.
// Named parameters (":NAME", ":0") are mapped to positions by our own parser; values are
// always bound and an unknown name raises at once.

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <set>
#include <vector>

#include "db/errors.h"
#include "db/variant.h"

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
class IStatus;
}  // namespace Firebird

namespace fb {

// An error of the client library or engine; the message is the engine's text.
class Error : public Exception {
 public:
  Error(const QString& AMessage, std::vector<long> AStatusVector,
        std::vector<QStringList> AArgs = {});
  // First error code of the status vector (the gdscode).
  long Code() const { return FStatus.empty() ? 0 : FStatus.front(); }
  bool Has(long ACode) const;
  const std::vector<long>& Codes() const { return FStatus; }
  // The arguments the engine gave with the first ACode of the status vector (names of
  // constraints, tables, columns), in order; empty when the code is absent.
  QStringList Args(long ACode) const;
  // The kind of the statement that failed (isc_info_sql_stmt_insert, ...); 0 when the error
  // did not come from running a statement.
  unsigned StatementType() const { return FStatementType; }
  bool FromInsert() const;
  void SetStatementType(unsigned AType) { FStatementType = AType; }

 private:
  std::vector<long> FStatus;       // the error codes of the status vector, in order
  std::vector<QStringList> FArgs;  // per code, its arguments
  unsigned FStatementType = 0;
};

struct ConnectParams {
  QString UserName;
  QString Password;
  QString CharSet = QStringLiteral("UTF8");
};

class Transaction;
class Statement;

class Attachment {
 public:
  Attachment();
  ~Attachment();
  Attachment(const Attachment&) = delete;
  Attachment& operator=(const Attachment&) = delete;

  void Attach(const QString& APath, const ConnectParams& AParams);
  // Creates a new database file (dialect 3, default character set UTF8) and attaches to it.
  void Create(const QString& APath, const ConnectParams& AParams, int APageSize = 8192);
  // Ends every transaction (rolling back), releases every statement handle and detaches.
  void Detach();
  bool Attached() const { return FHandle != nullptr; }
  // The user names of all attachments to the database, one entry per attachment.
  QStringList AttachedUsers();

  Firebird::IAttachment* Handle() const;

 private:
  friend class Transaction;
  friend class Statement;
  void attachOrCreate(const QString& APath, const ConnectParams& AParams, bool ACreate,
                      int APageSize);

  Firebird::IAttachment* FHandle = nullptr;
  std::set<Transaction*> FTransactions;
  std::set<Statement*> FStatements;
};

enum class TransactionKind {
  ReadCommittedRead,    // "read", "read_committed", "rec_version"
  ReadCommittedNoWait,  // "nowait", "read_committed", "rec_version"
  Snapshot              // "concurrency", "wait" (used only by tools)
};

class Transaction {
 public:
  Transaction(Attachment& AAttachment, TransactionKind AKind);
  // An unfinished transaction rolls back.
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void Start();
  void Commit();
  void Rollback();
  bool Active() const { return FHandle != nullptr; }
  Attachment& Owner() const { return FAttachment; }
  Firebird::ITransaction* Handle() const;

 private:
  friend class Attachment;
  friend class Statement;
  void end(bool ACommit);
  void closeCursors();

  Attachment& FAttachment;
  TransactionKind FKind;
  Firebird::ITransaction* FHandle = nullptr;
  std::set<Statement*> FStatements;
};

// Column description of a result set.
struct FieldInfo {
  QString Name;  // alias as the select names it
  unsigned SqlType = 0;
  int Scale = 0;
  int SubType = 0;
  unsigned Length = 0;
  unsigned CharSet = 0;
};

class Statement {
 public:
  Statement(Attachment& AAttachment, Transaction& ATransaction);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Setting a new text closes the cursor and drops the prepared statement. Without
  // AParseParams the text goes to the engine as it is (scripts with PSQL variables).
  void SetSql(const QString& ASql, bool AParseParams = true);
  const QString& Sql() const { return FSql; }
  Transaction& Trans() const { return FTransaction; }

  void Prepare();
  bool Prepared() const { return FHandle != nullptr; }
  // The engine's plan of the prepared text (preparing it first); ADetailed gives the
  // explained form.
  QString Plan(bool ADetailed = false);

  // Parameter names in order of first appearance (":0" gives the name "0").
  const QStringList& ParamNames() const { return FParamNames; }
  bool HasParam(const QString& AName) const;
  // Binds every occurrence of the named parameter; an unknown name raises.
  void SetParam(const QString& AName, const Variant& AValue);
  void SetParam(int AIndex, const Variant& AValue) { SetParam(QString::number(AIndex), AValue); }

  // Runs the statement; for a select the cursor is opened and the first row fetched.
  void ExecQuery();
  bool Eof() const { return FEof; }
  void Next();
  void Close();
  bool Open() const { return FCursor != nullptr; }
  // Rows changed by the last insert, update or delete.
  qint64 RowsAffected() const { return FRowsAffected; }

  int FieldCount() const { return static_cast<int>(FFields.size()); }
  const FieldInfo& FieldDesc(int AIndex) const;
  // Position of a result column by name (case-sensitive, then case-insensitive); raises if absent.
  int FieldIndex(const QString& AName) const;
  bool HasField(const QString& AName) const;
  const Variant& Field(int AIndex) const;
  const Variant& Field(const QString& AName) const { return Field(FieldIndex(AName)); }
  const QList<Variant>& Row() const { return FRow; }

 private:
  friend class Attachment;
  friend class Transaction;
  void releaseHandles();
  void fetch();
  void buildInput(std::vector<unsigned char>& ABuffer, Firebird::IMessageMetadata*& AMeta);
  Variant readColumn(int AIndex, const unsigned char* ABuffer);
  [[noreturn]] void raise(const QString& AMessage) const;

  Attachment& FAttachment;
  Transaction& FTransaction;
  QString FSql;
  std::string FPositional;       // the text with every parameter replaced by '?'
  QStringList FParamNames;       // distinct names
  std::vector<int> FParamSlots;  // for each '?' the index into FParamNames
  QList<Variant> FParamValues;   // per distinct name; Empty means never bound

  Firebird::IStatement* FHandle = nullptr;
  Firebird::IMessageMetadata* FInMeta = nullptr;
  Firebird::IMessageMetadata* FOutMeta = nullptr;
  Firebird::IResultSet* FCursor = nullptr;
  unsigned FStatementType = 0;
  std::vector<FieldInfo> FFields;
  std::vector<unsigned> FOffsets, FNullOffsets;
  std::vector<unsigned char> FOutBuffer;
  QList<Variant> FRow;
  bool FEof = true;
  qint64 FRowsAffected = 0;
};

// The client library takes over SIGINT and SIGTERM at its first attachment (for its own
// shutdown, without ending the program). Calling this first lets a program install its own
// handlers afterwards and keep them.
void InitClientSignals();

// Closes a statement's cursor when the scope ends, whatever happened inside it.
class CloseOnExit {
 public:
  explicit CloseOnExit(Statement& AStatement) : FStatement(AStatement) {}
  ~CloseOnExit() {
    try {
      FStatement.Close();
    } catch (...) {
      // The error that ended the scope is the one to report.
    }
  }
  CloseOnExit(const CloseOnExit&) = delete;
  CloseOnExit& operator=(const CloseOnExit&) = delete;

 private:
  Statement& FStatement;
};

// Splits a text with named parameters into the positional form and the name of each place.
// Texts inside quotes and comments are left alone.
struct ParsedSql {
  std::string Positional;
  QStringList Names;       // distinct, in order of first appearance
  std::vector<int> Slots;  // per '?', index into Names
};
ParsedSql ParseParams(const QString& ASql);

}  // namespace fb
