#pragma once
// Team rules (read before changing anything): DEVELOPERS.md at the repository root.

#include <QString>
#include <memory>
#include <vector>

#include "db/codetypes.h"
#include "db/errors.h"
#include "db/fbclient.h"
#include "db/variant.h"

class TObjList;

// The database session and the root of the loaded catalogue. Exactly one instance, DB.
class TDB {
 public:
  // Creates the session objects and registers the code tables; does not connect.
  TDB();
  ~TDB();
  TDB(const TDB&) = delete;
  TDB& operator=(const TDB&) = delete;

  std::unique_ptr<fb::Attachment> CreateIBDB();
  std::unique_ptr<fb::Transaction> CreateIBTRS();
  std::unique_ptr<fb::Transaction> CreateIBTRC();
  // Statements on the read (S) and write (C) transaction; the caller owns them.
  std::unique_ptr<fb::Statement> CreateIBSQLS();
  std::unique_ptr<fb::Statement> CreateIBSQLC();

  // The database file; by default the setting Connection/Database (db/paths.h).
  QString DatabaseName() const;
  void SetDatabaseName(const QString& APath) { FDatabaseName = APath; }

  void Connect();
  void Disconnect();
  void StartTransaction();
  void CommitTransaction();
  void RollbackTransaction();
  bool InTransaction() const { return FTransC && FTransC->Active(); }
  // Ends the read transaction and starts it again, dropping the session's own prepared read:
  // the engine keeps a table that the read transaction has read in use for DDL.
  void RestartReadTransaction();
  int GetGenId(const QString& AGenName);
  // Loads the catalogue; a database without one says so.
  void Load();
  void Clear();
  // Logs in with the typed password APas, checked against the user's stored digest; a digest
  // of the earlier MD5 forms is replaced by the current one in the same step.
  bool Login(const Variant& ALog, const Variant& APas);
  // Sets the user the history triggers record for this attachment (null: nobody).
  void SetHistUser(const Variant& AUsrId);
  // The current user is an administrator (USR_ADMIN): the configurator, the access window,
  // developer mode and changes to catalogue rows are theirs alone. False while nobody is
  // logged in or the session is disconnected.
  bool IsAdmin();

  // The handler of every error that reaches the event loop: shows its text (with inner
  // errors) in the "Ошибка" box; the silent abort shows nothing.
  static void ErrorHook(const std::exception_ptr& AError);
  // The text the hook shows: an engine refusal is told in the user's words first.
  static QString ErrorMessage(const std::exception_ptr& AError);
  // The user's sentence for an engine refusal (a constraint, a conflict with another
  // transaction, a limit of the engine) naming the objects involved; empty for other errors.
  // Needs the catalogue: defined in meta/refusals.cpp.
  QString RefusalText(const fb::Error& AError);

  // Code tables and value conversion.
  TFldType CodeToFldType(const Variant& ACode);
  TFKRule CodeToFKRule(const Variant& ACode);
  TFormulaFunc CodeToFormulaFunc(const Variant& ACode);
  TFilterTreeType CodeToFilterTreeType(const Variant& ACode);
  TCtrlType CodeToCtrlTreeType(const Variant& ACode);
  TAcc CodeToAcc(const Variant& ACode);
  TDateGrp CodeToDateGrp(const Variant& ACode);
  Variant FldTypeToCode(TFldType AFldType);
  Variant FKRuleToCode(TFKRule AFKRule);
  Variant FormulaFuncToCode(TFormulaFunc AFormulaFunc);
  Variant FilterTreeTypeToCode(TFilterTreeType AFilterTreeType);
  Variant CtrlTreeTypeToCode(TCtrlType ACtrlType);
  Variant AccToCode(TAcc AAcc);
  Variant DateGrpToCode(TDateGrp ADateGrp);
  QString FldTypeToCapt(TFldType AFldType);
  QString FormulaFuncToCapt(TFormulaFunc AFormulaFunc);
  QString FilterTreeTypeToCapt(TFilterTreeType AFilterTreeType);
  QString CtrlTreeTypeToCapt(TCtrlType ACtrlType);
  QString AccToName(TAcc AAcc);
  QString DateGrpToName(TDateGrp ADateGrp);
  QString DateGrpToShort(TDateGrp ADateGrp);
  QString FKRuleToSQL(TFKRule AFKRule);
  Variant StrToVarByFldType(const QString& AValue, TFldType AFldType);
  QString VarToStrByFldType(const Variant& AValue, TFldType AFldType);

  // Schema changes: each statement runs at once on the write transaction, which the caller
  // has started and alone commits or rolls back, so the catalogue rows and the schema go
  // together.
  void CreateTable(const QString& ATable, const QString& APKField);
  void DropTable(const QString& ATable, const QString& APKField);
  // With AAgrTable given, AField of ATable (key APKField) becomes the sum of AAgrField over the
  // rows of AAgrTable whose AAgrChildField holds the parent's key, kept by three triggers.
  void CreateField(const QString& ATable, const QString& AField, bool ANotNull, bool ADef0,
                   TFldType AFldType, int ASize, const QString& AAgrTable = QString(),
                   const QString& AAgrField = QString(), const QString& APKField = QString(),
                   const QString& AAgrChildField = QString());
  void DropField(const QString& ATable, const QString& AField);
  void CreateFK(const QString& AChildObjTable, const QString& AParentObjTable,
                const QString& AChildField, const QString& AParentObjPKField, TFKRule AFKRule);
  void CreateFKTrigger(const QString& AParentTable, const QString& AChildTable,
                       const QString& APKField, const QString& AFKField);
  void DropFKTrigger(const QString& AParentTable, const QString& AChildTable);

  std::vector<TFldTypeRec> FldTypeTable;
  std::vector<TFKRuleRec> FKRuleTable;
  std::vector<TFormulaFuncRec> FormulaFuncTable;
  std::vector<TFilterTreeTypeRec> FilterTreeTypeTable;
  std::vector<TCtrlTypeRec> CtrlTypeTable;
  std::vector<TAccRec> AccTable;
  std::vector<TDateGrpRec> DateGrpTable;

  std::unique_ptr<TObjList> ObjList;
  int CurrentUserId = 0;
  QString CurrentUserName;
  bool Loaded() const { return FLoaded; }
  bool Connected() const { return FConnected; }

  fb::Attachment& Connection() { return *FConnection; }

 private:
  void RegisterCodeTables();
  // The catalogue's own tables exist.
  bool HasCatalogue();
  void FldTypeTableLoad();
  void FKRuleTableLoad();
  void FormulaFuncTableLoad();
  void FilterTreeTypeTableLoad();
  void CtrlTypeTableLoad();
  void AccTableLoad();
  void DateGrpLoad();
  // Runs ASql on the write transaction.
  void ExecDDL(const QString& ASql);

  QString FDatabaseName;
  std::unique_ptr<fb::Attachment> FConnection;
  std::unique_ptr<fb::Transaction> FTransS;
  std::unique_ptr<fb::Transaction> FTransC;
  std::unique_ptr<fb::Statement> IBSQLS;
  std::unique_ptr<fb::Statement> IBSQLC;
  bool FFldTypeLoaded = false, FFKRuleLoaded = false, FFormulaFuncLoaded = false,
       FFilterTreeTypeLoaded = false, FCtrlTypeLoaded = false, FAccLoaded = false,
       FDateGrpLoaded = false;
  bool FLoaded = false;
  bool FConnected = false;
  // IsAdmin's answer for the user FAdminOf (0: not asked yet).
  int FAdminOf = 0;
  bool FAdmin = false;
};

// The one session; set by the TDB constructor, cleared by its destructor.
extern TDB* DB;

// The connection account; the password is a setting whose default is the engine's
// classic one. Neither is ever shown or logged.
fb::ConnectParams ConnectionParams();

// Text shown when a second program holds the database.
inline const char* const kSecondCopyMessage = "Нельзя запускать еще одну копию программы.";

// Formats and shows a debug message when ShowDebMsg is on (the text is not even formatted
// otherwise).
void DebMsgFmt(const QString& AFormat, std::initializer_list<Variant> AArgs);
