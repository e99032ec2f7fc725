/*
 * Checks and carries out changes to an object's definition, writing both the catalogue rows and
 * the database schema, then brings the loaded catalogue in DB->ObjList into line. Name checks
 * refuse, through an exception tied to the editor item, any table or column name the engine could
 * not take or that would clash, including the names the engine will derive from it. Before a
 * schema change, ReleaseTables asks every registered statement holder and every object's cached
 * statements to let go. PostObj and DeleteObj refuse first, then write inside a TWriteBracket and
 * commit, and only afterwards update the loaded objects. A new hierarchy's root row needs a second
 * transaction.
 */
#include "records/objconfig.h"

#include <QSet>
#include <algorithm>
#include <map>
#include <memory>

#include "db/fbclient.h"
#include "db/format.h"
#include "db/history.h"
#include "db/tdb.h"
#include "db/uihooks.h"
#include "db/utils.h"
#include "meta/obj.h"
#include "meta/objlist.h"
#include "meta/templ.h"
#include "meta/uoa.h"
#include "records/atrspecial.h"
#include "records/writebracket.h"

namespace {

// The engine's limit for the name of a table, column, constraint, trigger or sequence.
constexpr int kMaxNameLength = 31;

// Firebird 3's reserved words: none of them can name a table or a column unquoted.
const char* const kReservedWords[] = {"ADD",
                                      "ADMIN",
                                      "ALL",
                                      "ALTER",
                                      "AND",
                                      "ANY",
                                      "AS",
                                      "AT",
                                      "AVG",
                                      "BEGIN",
                                      "BETWEEN",
                                      "BIGINT",
                                      "BIT_LENGTH",
                                      "BLOB",
                                      "BOOLEAN",
                                      "BOTH",
                                      "BY",
                                      "CASE",
                                      "CAST",
                                      "CHAR",
                                      "CHAR_LENGTH",
                                      "CHARACTER",
                                      "CHARACTER_LENGTH",
                                      "CHECK",
                                      "CLOSE",
                                      "COLLATE",
                                      "COLUMN",
                                      "COMMIT",
                                      "CONNECT",
                                      "CONSTRAINT",
                                      "CORR",
                                      "COUNT",
                                      "COVAR_POP",
                                      "COVAR_SAMP",
                                      "CREATE",
                                      "CROSS",
                                      "CURRENT",
                                      "CURRENT_CONNECTION",
                                      "CURRENT_DATE",
                                      "CURRENT_ROLE",
                                      "CURRENT_TIME",
                                      "CURRENT_TIMESTAMP",
                                      "CURRENT_TRANSACTION",
                                      "CURRENT_USER",
                                      "CURSOR",
                                      "DATE",
                                      "DAY",
                                      "DEC",
                                      "DECIMAL",
                                      "DECLARE",
                                      "DEFAULT",
                                      "DELETE",
                                      "DELETING",
                                      "DETERMINISTIC",
                                      "DISCONNECT",
                                      "DISTINCT",
                                      "DOUBLE",
                                      "DROP",
                                      "ELSE",
                                      "END",
                                      "ESCAPE",
                                      "EXECUTE",
                                      "EXISTS",
                                      "EXTERNAL",
                                      "EXTRACT",
                                      "FALSE",
                                      "FETCH",
                                      "FILTER",
                                      "FLOAT",
                                      "FOR",
                                      "FOREIGN",
                                      "FROM",
                                      "FULL",
                                      "FUNCTION",
                                      "GDSCODE",
                                      "GLOBAL",
                                      "GRANT",
                                      "GROUP",
                                      "HAVING",
                                      "HOUR",
                                      "IN",
                                      "INDEX",
                                      "INNER",
                                      "INSENSITIVE",
                                      "INSERT",
                                      "INSERTING",
                                      "INT",
                                      "INTEGER",
                                      "INTO",
                                      "IS",
                                      "JOIN",
                                      "LEADING",
                                      "LEFT",
                                      "LIKE",
                                      "LONG",
                                      "LOWER",
                                      "MAX",
                                      "MERGE",
                                      "MIN",
                                      "MINUTE",
                                      "MONTH",
                                      "NATIONAL",
                                      "NATURAL",
                                      "NCHAR",
                                      "NO",
                                      "NOT",
                                      "NULL",
                                      "NUMERIC",
                                      "OCTET_LENGTH",
                                      "OF",
                                      "OFFSET",
                                      "ON",
                                      "ONLY",
                                      "OPEN",
                                      "OR",
                                      "ORDER",
                                      "OUTER",
                                      "OVER",
                                      "PARAMETER",
                                      "PLAN",
                                      "POSITION",
                                      "POST_EVENT",
                                      "PRECISION",
                                      "PRIMARY",
                                      "PROCEDURE",
                                      "RDB$DB_KEY",
                                      "RDB$RECORD_VERSION",
                                      "REAL",
                                      "RECORD_VERSION",
                                      "RECREATE",
                                      "RECURSIVE",
                                      "REFERENCES",
                                      "REGR_AVGX",
                                      "REGR_AVGY",
                                      "REGR_COUNT",
                                      "REGR_INTERCEPT",
                                      "REGR_R2",
                                      "REGR_SLOPE",
                                      "REGR_SXX",
                                      "REGR_SXY",
                                      "REGR_SYY",
                                      "RELEASE",
                                      "RETURN",
                                      "RETURNING_VALUES",
                                      "RETURNS",
                                      "REVOKE",
                                      "RIGHT",
                                      "ROLLBACK",
                                      "ROW",
                                      "ROW_COUNT",
                                      "ROWS",
                                      "SAVEPOINT",
                                      "SCROLL",
                                      "SECOND",
                                      "SELECT",
                                      "SENSITIVE",
                                      "SET",
                                      "SIMILAR",
                                      "SMALLINT",
                                      "SOME",
                                      "SQLCODE",
                                      "SQLSTATE",
                                      "START",
                                      "STDDEV_POP",
                                      "STDDEV_SAMP",
                                      "SUM",
                                      "TABLE",
                                      "THEN",
                                      "TIME",
                                      "TIMESTAMP",
                                      "TO",
                                      "TRAILING",
                                      "TRIGGER",
                                      "TRIM",
                                      "TRUE",
                                      "UNION",
                                      "UNIQUE",
                                      "UNKNOWN",
                                      "UPDATE",
                                      "UPDATING",
                                      "UPPER",
                                      "USER",
                                      "USING",
                                      "VALUE",
                                      "VALUES",
                                      "VAR_POP",
                                      "VAR_SAMP",
                                      "VARCHAR",
                                      "VARIABLE",
                                      "VARYING",
                                      "VIEW",
                                      "WHEN",
                                      "WHERE",
                                      "WHILE",
                                      "WITH",
                                      "YEAR"};

// Prefixes of the engine's own tables.
const char* const kSystemPrefixes[] = {"RDB$", "MON$", "SEC$"};

// An unassigned value counts as false rather than being passed to VarAsBool.
bool AsBool(const Variant& AValue) {
  return AValue.isAssigned() && VarAsBool(AValue);
}

// Only the 26 ASCII letters in each case; QChar::isLetter would also accept Cyrillic and other
// letters.
bool IsLatin(QChar AChar) {
  return (AChar >= QLatin1Char('A') && AChar <= QLatin1Char('Z')) ||
         (AChar >= QLatin1Char('a') && AChar <= QLatin1Char('z'));
}

// The first column of the first row of ASql with numbered parameters; on the write
// transaction when one is running, so that rows written in it count.
Variant Ask(const QString& ASql, std::initializer_list<Variant> AValues) {
  // Values bind to :0, :1 and so on, in the order given.
  std::unique_ptr<fb::Statement> s = DB->InTransaction() ? DB->CreateIBSQLC() : DB->CreateIBSQLS();
  s->SetSql(ASql);
  int i = 0;
  for (const Variant& v : AValues) s->SetParam(i++, v);
  fb::CloseOnExit closer(*s);
  s->ExecQuery();
  // No row gives Null; the count queries below always return one row.
  return s->Eof() ? Variant::Null() : s->Field(0);
}

// The name is compared as given, so callers pass the upper-cased form in which the engine stores
// unquoted names.
bool TableExists(const QString& ATable) {
  return VarAsInt(Ask(QStringLiteral("select count(*) from RDB$RELATIONS where "
                                     "RDB$RELATION_NAME = :0"),
                      {ATable})) > 0;
}

// Looks for the column within that one table; the same upper-case rule holds.
bool ColumnExists(const QString& ATable, const QString& AColumn) {
  return VarAsInt(Ask(QStringLiteral("select count(*) from RDB$RELATION_FIELDS where "
                                     "RDB$RELATION_NAME = :0 and RDB$FIELD_NAME = :1"),
                      {ATable, AColumn})) > 0;
}

// A catalogue statement with named parameters on the write transaction.
void Exec(const QString& ASql, std::initializer_list<std::pair<const char*, Variant>> AParams) {
  // Always on the write transaction, so the statement is part of the caller's bracket; the names
  // are Latin-1 text.
  auto s = DB->CreateIBSQLC();
  s->SetSql(ASql);
  for (const auto& [name, value] : AParams) s->SetParam(QString::fromLatin1(name), value);
  s->ExecQuery();
}

// A column the record editors will name: "FLD" and a key a little above the keys given so far.
QString GeneratedColumnEstimate() {
  // gen_id with step 0 reads the sequence's current value without moving it. If it holds 120, the
  // estimate is "FLD130". It is used only to check the lengths and clashes of derived names.
  const int last = VarAsInt(Ask(QStringLiteral("select gen_id(FLD_ID, 0) from RDB$DATABASE"), {}));
  return QStringLiteral("FLD") + QString::number(last + 10);
}

[[noreturn]] void Refuse(TAtrItem* AAtrItem, const QString& AFormat,
                         std::initializer_list<Variant> AArgs) {
  // Tying the exception to AAtrItem lets the editor point at the item that failed; AArgs fill the
  // %s and %d of AFormat.
  throw ECheckFldException::CreateFmtAtrItem(AFormat, AAtrItem, AArgs);
}

void CheckDerived(TAtrItem* AAtrItem, const QString& AName, const QStringList& ADerived,
                  const QStringList& ADerivedTables) {
  // Lengths are checked first, then tables; the first failure throws, so later names go unchecked.
  for (const QString& derived : ADerived)
    if (derived.size() > kMaxNameLength)
      Refuse(AAtrItem,
             QStringLiteral("Имя \"%s\", которое база данных получит из имени \"%s\", длиннее "
                            "%d символов. Выберите имя короче."),
             {derived, AName, kMaxNameLength});
  for (const QString& table : ADerivedTables)
    if (TableExists(table))
      Refuse(AAtrItem,
             QStringLiteral("Таблица \"%s\", которую база данных получит из имени \"%s\", уже "
                            "есть. Выберите другое имя."),
             {table, AName});
}

// A record editor for a new row of catalogue table ATable.
template <class T = TAtr>
std::unique_ptr<T> NewRow(const char* ATable) {
  // The editor is bound to the loaded object whose table is ATable and starts from its defaults;
  // nothing is written until Post.
  auto atr = std::make_unique<T>();
  atr->SetObj(DB->ObjList->GetObjByTable(QString::fromLatin1(ATable)));
  atr->SetDefaultValues();
  return atr;
}

void Put(TAtr& AAtr, const char* AField, const Variant& AValue) {
  // Sets the editor item for column AField of the row's object.
  AAtr.GetByField(QString::fromLatin1(AField))->SetValue(AValue);
}

Variant Get(const TAtr& AAtr, const char* AField) {
  return AAtr.GetByField(QString::fromLatin1(AField))->Value();
}

// A new field row of object AObjId; its type first, since the type resets the flags.
std::unique_ptr<TAtrFld> NewFldRow(int AObjId, TFldType AType, const QString& ACapt,
                                   const QString& AField) {
  auto fld = NewRow<TAtrFld>("FLD");
  // The type first, since it resets the name and the flags; the object last, since the type
  // would ask the catalogue for the table of an object not loaded yet. Outside developer mode
  // the editor names the column after its key.
  Put(*fld, "FLDTYPE_ID", DB->FldTypeToCode(AType));
  Put(*fld, "FLD_FIELD", DevMode ? Variant(AField) : Variant::Null());
  Put(*fld, "OBJ_ID", AObjId);
  Put(*fld, "FLD_CAPT", ACapt);
  Put(*fld, "FLD_SYS", true);
  return fld;
}

QString FieldOf(const TAtr& AFld) {
  // Read after Post, this is the name the row really got, including one the editor generated.
  return Get(AFld, "FLD_FIELD").toString();
}

// The rows a hierarchy is made of, kept for the loaded catalogue after the commit.
struct THierarchyRows {
  // Obj and Group outlive the commit: PostObj copies them into loaded TObj and TFld objects
  // afterwards.
  std::unique_ptr<TAtrObj> Obj;
  std::unique_ptr<TAtrFld> Key, Lft, Rgt, Name, Group;
};

// Switches the hierarchy of object AObjId (table AMain) on: the rows and the schema, in the
// caller's bracket.
THierarchyRows CreateHierarchy(int AObjId, const QString& AMain) {
  THierarchyRows rows;
  // Posting the object first gives it the id and table name that every field row below needs.
  rows.Obj = NewRow<TAtrObj>("OBJ");
  TAtrObj& obj = *rows.Obj;
  Put(obj, "OBJ_TREE", true);
  Put(obj, "OBJ_CAPT", QStringLiteral("Иерархия"));
  Put(obj, "OBJ_CAPT2", QStringLiteral("Иерархия"));
  Put(obj, "OBJ_TEMPL", QStringLiteral("%s"));
  Put(obj, "OBJ_SYS", true);
  Put(obj, "OBJ_META", true);
  // In developer mode the table is the main table plus "GRP"; otherwise the editor names it, and
  // the name is read back after Post.
  if (DevMode) Put(obj, "OBJ_TABLE", AMain + QStringLiteral("GRP"));
  obj.Post();
  const int hierId = VarAsInt(Get(obj, "OBJ_ID"));
  const QString hier = Get(obj, "OBJ_TABLE").toString();

  // The key row is posted before the table exists; the table is then created with the column name
  // the row got.
  rows.Key = NewFldRow(hierId, ftPK, QStringLiteral("Код"), hier + QStringLiteral("_ID"));
  for (const char* f : {"FLD_NOTNULL", "FLD_ROADDACC", "FLD_ROEDTACC"}) Put(*rows.Key, f, true);
  Put(*rows.Key, "FLD_SIZE", 0);
  rows.Key->Post();
  const QString hierKey = FieldOf(*rows.Key);
  DB->CreateTable(hier, hierKey);

  // Lft and Rgt are integer, not null and flagged meta, and carry the SIds by which the root row
  // later finds them. Each schema column takes its not-null and default-zero settings from the
  // posted row, so catalogue and schema agree.
  auto bound = [&](const QString& ACapt, const char* ASId, const char* AEnding) {
    auto fld = NewFldRow(hierId, ftInt, ACapt, hier + QString::fromLatin1(AEnding));
    Put(*fld, "FLD_SIZE", 0);
    Put(*fld, "FLD_NOTNULL", true);
    Put(*fld, "FLD_META", true);
    Put(*fld, "FLD_SID", QString::fromLatin1(ASId));
    fld->Post();
    DB->CreateField(hier, FieldOf(*fld), AsBool(Get(*fld, "FLD_NOTNULL")),
                    AsBool(Get(*fld, "FLD_DEF0")), ftInt, 0);
    return fld;
  };
  rows.Lft = bound(QStringLiteral("Левый код"), "Lft", "_LFT");
  rows.Rgt = bound(QStringLiteral("Правый код"), "Rgt", "_RGT");

  // The name column (50 characters, SId "Name") is the one the template row below shows.
  rows.Name =
      NewFldRow(hierId, ftString, QStringLiteral("Название"), hier + QStringLiteral("_NAME"));
  Put(*rows.Name, "FLD_SIZE", 50);
  Put(*rows.Name, "FLD_SID", QStringLiteral("Name"));
  rows.Name->Post();
  DB->CreateField(hier, FieldOf(*rows.Name), AsBool(Get(*rows.Name, "FLD_NOTNULL")),
                  AsBool(Get(*rows.Name, "FLD_DEF0")), ftString, 50);

  // The group column lives on the main object, not the hierarchy, and is named after the hierarchy
  // key, which is how DerivedTableNames foresees FK_<main>_<hier>_ID.
  rows.Group = NewFldRow(AObjId, ftFK, QStringLiteral("Группа"), hier + QStringLiteral("_ID"));
  Put(*rows.Group, "FLD_SIZE", 0);
  Put(*rows.Group, "FLD_ROADDACC", true);
  Put(*rows.Group, "FLD_ROEDTACC", true);
  rows.Group->Post();
  const QString group = FieldOf(*rows.Group);
  DB->CreateField(AMain, group, AsBool(Get(*rows.Group, "FLD_NOTNULL")),
                  AsBool(Get(*rows.Group, "FLD_DEF0")), ftFK, 0);

  // The DEP row records the link in the catalogue with the no-action rule; CreateFK then makes the
  // same link in the schema, after the group column exists.
  auto link = NewRow<TAtrDep>("DEP");
  Put(*link, "OBJ_ID", hierId);
  Put(*link, "FLD_ID", Get(*rows.Group, "FLD_ID"));
  Put(*link, "FKRULE_ID", DB->FKRuleToCode(fkNoAction));
  Put(*link, "DEP_SYS", true);
  link->Post();
  DB->CreateFK(AMain, hier, group, hierKey, fkNoAction);

  // One template row, so hierarchy records show as their name.
  auto templ = NewRow("OBJVALUE");
  Put(*templ, "OBJ_ID", hierId);
  Put(*templ, "FLD_ID", Get(*rows.Name, "FLD_ID"));
  templ->Post();
  return rows;
}

// Replaces the template rows of object AObjId by AList.
void WriteTempl(int AObjId, const TTemplFldList& AList) {
  // All old rows go first, so an empty list leaves the object with no template rows.
  Exec(QStringLiteral("delete from OBJVALUE where OBJ_ID = :OBJ_ID"), {{"OBJ_ID", AObjId}});
  for (const TObjValue* entry : AList) {
    auto value = NewRow("OBJVALUE");
    Put(*value, "OBJ_ID", AObjId);
    // An entry whose field is not loaded still carries its FldId, which is written instead.
    Put(*value, "FLD_ID", entry->Fld() ? Variant(entry->Fld()->Id()) : Variant(entry->FldId()));
    Put(*value, "OBJVALUE_HASPATH", entry->HasPath());
    value->Post();
    for (const TFld* step : entry->Path) {
      // Path rows are written after their value row is posted, since they need its OBJVALUE_ID.
      auto part = NewRow("OBJVALPT");
      Put(*part, "OBJVALUE_ID", Get(*value, "OBJVALUE_ID"));
      Put(*part, "FLD_ID", step->Id());
      part->Post();
    }
  }
}

// Every administrator gets full rights on a new object: administrators have no implicit
// rights on data objects, and without a row nobody could add its first record.
void GrantAdministrators(int AObjId) {
  // Read on the write transaction, so an administrator added in the same bracket counts. The ids
  // are gathered and the cursor closed before any rights row is saved.
  auto admins = DB->CreateIBSQLC();
  admins->SetSql(QStringLiteral("select USR_ID from USR where USR_ADMIN = 1 order by USR_ID"));
  std::vector<int> ids;
  {
    fb::CloseOnExit closer(*admins);
    for (admins->ExecQuery(); !admins->Eof(); admins->Next())
      ids.push_back(VarAsInt(admins->Field(0)));
  }
  for (const int id : ids) {
    TUOA uoa;
    uoa.InitData();
    uoa.Set(QStringLiteral("USR_ID"), id);
    uoa.Set(QStringLiteral("OBJ_ID"), AObjId);
    // Full rights on others' records and on own records, plus adding and the tree.
    uoa.SetNoOwn(aFull);
    uoa.SetOwn(aFull);
    uoa.SetAddNew(true);
    uoa.SetTree(true);
    uoa.Save();
  }
}

std::map<int, TStatementRelease>& Holders() {
  // Created on first use and ordered by key, so holders are released in the order they registered.
  static std::map<int, TStatementRelease> holders;
  return holders;
}

}  // namespace

// ---------------------------------------------------------------- names

void ReloadTemplatesUsing(const QSet<const TFld*>& AFlds) {
  // An object whose template names one of AFlds, as the shown field or as a step of a path, has
  // its template cleared and loaded again from the catalogue. Its template then holds no pointer
  // to a removed field.
  for (const auto& obj : *DB->ObjList) {
    bool uses = false;
    for (const TObjValue* value : obj->TemplFldList()) {
      uses = uses || AFlds.contains(value->Fld());
      for (const TFld* step : value->Path) uses = uses || AFlds.contains(step);
    }
    if (!uses) continue;
    obj->TemplFldList().Clear();
    obj->LoadTempl();
  }
}

const QStringList& ReservedWords() {
  // Built once, on the first call, from the table above.
  static const QStringList words = [] {
    QStringList list;
    for (const char* word : kReservedWords) list << QString::fromLatin1(word);
    return list;
  }();
  return words;
}

bool IsReservedWord(const QString& AName) {
  // Case does not matter: "select" is refused like "SELECT".
  return ReservedWords().contains(AName.toUpper());
}

QStringList DerivedTableNames(const QString& ATable, bool AHierarchy,
                              const QString& AGeneratedColumn, QStringList* ATables) {
  QStringList names;
  // ATables is cleared even when nothing is added, so callers never see a previous call's tables.
  if (ATables) ATables->clear();
  // The key column is <table>_ID in developer mode and the generated estimate otherwise; each key
  // also brings a constraint named PK_ plus the key.
  const QString key = DevMode ? ATable + QStringLiteral("_ID") : AGeneratedColumn;
  names << key << QStringLiteral("PK_") + key;
  if (!AHierarchy) return names;
  if (DevMode) {
    const QString hier = ATable + QStringLiteral("GRP");
    const QString hierKey = hier + QStringLiteral("_ID");
    // For table DEAL in developer mode with a hierarchy this yields DEAL_ID, PK_DEAL_ID, DEALGRP,
    // DEALGRP_ID, PK_DEALGRP_ID, DEALGRP_LFT, DEALGRP_RGT, DEALGRP_NAME and FK_DEAL_DEALGRP_ID.
    // DEALGRP goes in ATables, since that table must not already exist.
    names << hier << hierKey << QStringLiteral("PK_") + hierKey << hier + QStringLiteral("_LFT")
          << hier + QStringLiteral("_RGT") << hier + QStringLiteral("_NAME");
    names << QStringLiteral("FK_%1_%2").arg(ATable, hierKey);
    if (ATables) *ATables << hier;
  } else {
    // Outside developer mode only the foreign key's name is foreseen, built with the same
    // estimate.
    names << QStringLiteral("FK_%1_%2").arg(ATable, AGeneratedColumn);
  }
  return names;
}

QStringList DerivedColumnNames(const QString& ATable, const QString& AColumn, bool AReference,
                               bool AAggregate, const QString& AParentTable, bool ADelTrigger) {
  QStringList names;
  // For table LINE and column DEAL_ID this gives FK_LINE_DEAL_ID, and with the delete trigger and
  // parent DEAL also FK_DEAL_LINE_BD0. An aggregate adds DEAL_ID_AI, DEAL_ID_AU and DEAL_ID_AD.
  if (AReference) names << QStringLiteral("FK_%1_%2").arg(ATable, AColumn);
  if (AReference && ADelTrigger) names << QStringLiteral("FK_%1_%2_BD0").arg(AParentTable, ATable);
  if (AAggregate)
    for (const char* ending : {"_AI", "_AU", "_AD"}) names << AColumn + QString::fromLatin1(ending);
  return names;
}

void CheckDDLName(TAtrItem* AAtrItem, const QString& AName, TDDLNameKind AKind,
                  const QString& ATable, const QStringList& ADerived,
                  const QStringList& ADerivedTables) {
  // An empty name passes without any check.
  if (AName.isEmpty()) return;
  // Checked before upper-casing: a few non-Latin letters become Latin ones in upper case.
  const bool identifier =
      IsLatin(AName.front()) && std::all_of(AName.begin(), AName.end(), [](QChar c) {
        return IsLatin(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               c == QLatin1Char('_') || c == QLatin1Char('$');
      });
  if (!identifier)
    Refuse(
        AAtrItem,
        QStringLiteral("Имя \"%s\" нельзя дать %s базы данных: имя должно начинаться с "
                       "латинской буквы и состоять из латинских букв, цифр и знаков \"_\" и "
                       "\"$\"."),
        {AName, AKind == TDDLNameKind::Table ? QStringLiteral("таблице") : QStringLiteral("полю")});
  // From here on the upper-case form is checked, the form in which the engine stores unquoted
  // names.
  const QString name = AName.toUpper();
  if (name.size() > kMaxNameLength)
    Refuse(AAtrItem, QStringLiteral("Имя \"%s\" длиннее %d символов. Выберите имя короче."),
           {name, kMaxNameLength});
  if (IsReservedWord(name))
    Refuse(AAtrItem,
           QStringLiteral("Имя \"%s\" — зарезервированное слово сервера базы данных. Выберите "
                          "другое имя."),
           {name});
  // Runs after the reserved-word check, so RDB$DB_KEY is reported as reserved rather than as a
  // system prefix.
  for (const char* prefix : kSystemPrefixes)
    if (name.startsWith(QLatin1String(prefix)))
      Refuse(AAtrItem,
             QStringLiteral("Имена, начинающиеся с \"%s\", принадлежат серверу базы данных. "
                            "Выберите другое имя."),
             {QString::fromLatin1(prefix)});
  // Only the kind being named is looked up: a table among tables, a column within ATable.
  if (AKind == TDDLNameKind::Table && TableExists(name))
    Refuse(AAtrItem, QStringLiteral("Таблица \"%s\" уже есть в базе данных. Выберите другое имя."),
           {name});
  if (AKind == TDDLNameKind::Column && ColumnExists(ATable, name))
    Refuse(AAtrItem, QStringLiteral("Поле \"%s\" уже есть в таблице \"%s\". Выберите другое имя."),
           {name, ATable});
  // Derived names come last, once the name itself has passed.
  CheckDerived(AAtrItem, name, ADerived, ADerivedTables);
}

// ---------------------------------------------------------------- statement holders

int AddStatementHolder(TStatementRelease ARelease) {
  // Keys start at 1 and are never reused, so a stale key removes nothing.
  static int next = 0;
  Holders().emplace(++next, std::move(ARelease));
  return next;
}

void RemoveStatementHolder(int AKey) {
  // Erasing a key that is not there does nothing.
  Holders().erase(AKey);
}

void ReleaseTables(const QStringList& ATables) {
  // A holder may unregister another while it lets go.
  std::vector<TStatementRelease> holders;
  // The releases are copied out first, so a holder that calls RemoveStatementHolder does not
  // disturb a loop over the map.
  for (const auto& [key, release] : Holders()) holders.push_back(release);
  for (const auto& release : holders) release(ATables);
  // A cached template select may join any table; they are prepared again on their next use.
  for (const auto& obj : *DB->ObjList) obj->FreeStatements();
  DB->RestartReadTransaction();
}

// ---------------------------------------------------------------- history

void DropHistoryOf(const TObj* AObj) {
  // Objects without history have no triggers to drop; the triggers are dropped on the write
  // transaction.
  if (!AObj->Hist()) return;
  auto s = DB->CreateIBSQLC();
  DropHistTriggers(*s, AObj->Id());
}

void CreateHistoryOf(const TObj* AObj) {
  // Only objects with history get triggers, made on the write transaction for the object's table.
  if (!AObj->Hist()) return;
  auto s = DB->CreateIBSQLC();
  CreateHistTriggers(*s, AObj->Id(), AObj->Table());
}

// ---------------------------------------------------------------- saving

void PostObj(TAtrObj& AAtr, const std::function<void()>& APostRow) {
  // The items, and for an existing row the loaded object, are read before posting; the flags below
  // compare the editor with what is loaded.
  TAtrItem& tableItem = *AAtr.GetByField(QStringLiteral("OBJ_TABLE"));
  TAtrItem& treeItem = *AAtr.GetByField(QStringLiteral("OBJ_HASTREE"));
  const TTemplFldList& templ = AAtr.TemplItem().TemplFldList;
  const bool isNew = AAtr.New;
  TObj* obj = isNew ? nullptr : DB->ObjList->GetObjById(AAtr.RecId());
  // A tree change counts only if the item was edited, its old and new values differ and, for an
  // existing object, the loaded state differs too. Turning the tree off and on again in one edit
  // therefore does nothing.
  const bool treeChanged = treeItem.Modified &&
                           AsBool(treeItem.OldValue()) != AsBool(treeItem.Value()) &&
                           (isNew || obj->HasTree() != AsBool(treeItem.Value()));
  const bool treeOn = treeChanged && AsBool(treeItem.Value());
  const bool treeOff = treeChanged && !treeOn;
  const bool templModified = templ.Modified;
  TAtrItem& histItem = *AAtr.GetByField(QStringLiteral("OBJ_HIST"));
  const bool histOn = AsBool(histItem.Value());
  // A new object counts as having had history off, so switching history on for it is a change that
  // needs an administrator.
  const bool histChanged = histItem.Modified && histOn != (isNew ? false : obj->Hist());

  // Everything that can be refused is refused before anything is written.
  if (isNew) {
    // Empty text is made null, so the editor generates the table name and no name check runs.
    if (tableItem.Value().isAssigned() && tableItem.AsString().isEmpty())
      tableItem.SetValue(Variant::Null());
    if (tableItem.Value().isAssigned()) {
      const QString typed = tableItem.AsString();
      QStringList tables;
      // The typed name is checked upper-cased against its derived names, including the hierarchy's
      // only when the tree is being switched on.
      const QStringList derived =
          DerivedTableNames(typed.toUpper(), treeOn, GeneratedColumnEstimate(), &tables);
      CheckDDLName(&tableItem, typed, TDDLNameKind::Table, QString(), derived, tables);
    }
  } else {
    if (tableItem.Modified && tableItem.Value() != tableItem.OldValue())
      throw ECheckFldException::CreateFmtAtrItem(
          QStringLiteral("Таблицу объекта \"%s\" переименовать нельзя."), &tableItem,
          {obj->Capt()});
    // Switching a tree on for an existing object checks only the names that the hierarchy adds to
    // its table.
    if (treeOn) {
      QStringList tables;
      const QStringList derived =
          DerivedTableNames(obj->Table(), true, GeneratedColumnEstimate(), &tables);
      CheckDerived(&treeItem, obj->Table(), derived, tables);
    }
  }
  if (histChanged && !DB->IsAdmin())
    throw ECheckFldException::CreateFmtAtrItem(
        QStringLiteral("Вести историю изменений объекта включает и выключает только "
                       "администратор."),
        &histItem, {});
  // Refused whenever history would be on for a catalogue object, whether it is flagged in the
  // editor or already in the loaded object.
  if (histOn && (AsBool(AAtr.GetByField(QStringLiteral("OBJ_META"))->Value()) ||
                 (isNew ? false : obj->Meta())))
    throw ECheckFldException::CreateFmtAtrItem(
        QStringLiteral("Историю изменений объекта каталога вести нельзя."), &histItem, {});
  // The old link and hierarchy are taken from the loaded catalogue before it changes; both are
  // needed again after the commit.
  TObjLink* oldLink = treeOff ? obj->GetObjTreeLink() : nullptr;
  TObj* oldHier = oldLink ? oldLink->ParentObj() : nullptr;
  // A new object has no table yet; an existing one's tables are released only when its schema or
  // triggers are about to change.
  if (obj && (treeOn || treeOff || histChanged)) {
    QStringList tables{obj->Table()};
    if (oldHier) tables << oldHier->Table();
    ReleaseTables(tables);
  }

  THierarchyRows hierarchy;
  {
    TWriteBracket bracket;
    // A caller's APostRow replaces the plain Post, inside the same bracket.
    if (APostRow)
      APostRow();
    else
      AAtr.Post();
    // Read after posting, since a new object's id comes from the post.
    const int objId = VarAsInt(AAtr.GetByField(QStringLiteral("OBJ_ID"))->Value());
    const QString main = isNew ? tableItem.AsString() : obj->Table();
    if (isNew) {
      // A new object gets its key field row, then its table, then full rights for every
      // administrator; the table is created with the column name that the key row got.
      auto key = NewFldRow(objId, ftPK, QStringLiteral("Код"), main + QStringLiteral("_ID"));
      for (const char* f : {"FLD_NOTNULL", "FLD_ROADDACC", "FLD_ROEDTACC"}) Put(*key, f, true);
      Put(*key, "FLD_SIZE", 0);
      key->Post();
      DB->CreateTable(main, FieldOf(*key));
      GrantAdministrators(objId);
    }
    // The template is rewritten before triggers or the hierarchy are touched.
    if (templModified) WriteTempl(objId, templ);
    // Triggers read the columns: gone before the group column goes, made after it came.
    const bool histWas = !isNew && obj->Hist();
    auto history = DB->CreateIBSQLC();
    // Triggers are dropped when history changes or the tree changes, and made again below once the
    // columns are final.
    if (histWas && (histChanged || treeOn || treeOff)) DropHistTriggers(*history, objId);
    if (treeOn) hierarchy = CreateHierarchy(objId, main);
    if (treeOff) {
      // The group column leaves the main table before the hierarchy table it references is
      // dropped.
      const TFld* group = oldLink->ChildFld();
      DB->DropField(obj->Table(), group->Field());
      DB->DropTable(oldHier->Table(), oldHier->PKFld->Field());
      // Then the catalogue rows of the group field and of the hierarchy object are deleted.
      Exec(QStringLiteral("delete from FLD where FLD_ID = :FLD_ID"), {{"FLD_ID", group->Id()}});
      Exec(QStringLiteral("delete from OBJ where OBJ_ID = :OBJ_ID"), {{"OBJ_ID", oldHier->Id()}});
    }
    // Made again only when history stays on or is being switched on, so they read the columns as
    // they now are.
    if (histOn && (histChanged || treeOn || treeOff)) CreateHistTriggers(*history, objId, main);
    bracket.Commit();
  }

  // The loaded catalogue follows what was committed.
  if (treeOff) {
    // After the commit the link, the hierarchy object and the group field leave the loaded
    // catalogue, and any template naming one of their fields is reloaded.
    TFld* group = oldLink->ChildFld();
    QSet<const TFld*> gone{group};
    for (const TFld* f : oldHier->FldList) gone.insert(f);
    obj->ParentList.Remove(oldLink);
    DB->ObjList->Remove(oldHier);
    obj->FldList.Remove(group);
    ReloadTemplatesUsing(gone);
  }
  if (isNew) {
    // A new object is built from the editor's data and added; LoadFields then picks up the key row
    // written in the bracket.
    auto created = std::make_unique<TObj>();
    AAtr.CopyDataTo(*created, true);
    created->CreateUOA();
    obj = DB->ObjList->Add(std::move(created));
    obj->LoadFields();
    if (templModified) obj->LoadTempl();
  } else {
    AAtr.CopyDataTo(*obj, false);
    // The loaded object gains the group field from the row kept in hierarchy instead of reloading
    // all its fields.
    if (treeOn) {
      auto group = std::make_unique<TFld>();
      hierarchy.Group->CopyDataTo(*group, true);
      obj->AddLoadedFld(std::move(group));
    }
    if (templModified) {
      obj->TemplFldList().Clear();
      obj->LoadTempl();
    }
  }
  // Everything below runs only when a tree was switched on.
  if (!treeOn) return;
  auto loaded = std::make_unique<TObj>();
  hierarchy.Obj->CopyDataTo(*loaded, true);
  loaded->CreateUOA();
  TObj* hier = DB->ObjList->Add(std::move(loaded));
  hier->LoadFields();
  hier->LoadTempl();
  hier->LoadDepAgr();
  // Runs once the hierarchy object is in the list and loaded.
  obj->SetFldFKData();

  // The engine does not let a transaction write rows into a table it created: the root
  // record and the records' group go in a transaction of their own.
  TWriteBracket second;
  TAtr root;
  root.SetObj(hier);
  root.SetDefaultValues();
  // The root gets Lft 1, Rgt 2 and a name; the fields are found by the SIds that CreateHierarchy
  // set.
  root.GetByFld(hier->GetFldBySId(QStringLiteral("Lft")))->SetValue(1);
  root.GetByFld(hier->GetFldBySId(QStringLiteral("Rgt")))->SetValue(2);
  root.GetByFld(hier->GetFldBySId(QStringLiteral("Name")))->SetValue(QStringLiteral("Корень"));
  root.Post();
  // Every record of the main table gets the value 1 in its group column, whose name is read from
  // the kept group row.
  const QString update =
      Format(QStringLiteral("update %s set %s = 1"),
             {obj->Table(), hierarchy.Group->GetByField(QStringLiteral("FLD_FIELD"))->Value()});
  DebMsgFmt(QStringLiteral("Запрос установки корневой группы для объекта \"%s\"\r\r%s"),
            {obj->Capt(), update});
  auto all = DB->CreateIBSQLC();
  all->SetSql(update);
  all->ExecQuery();
  // Commits the root row and the update together.
  second.Commit();
}

// ---------------------------------------------------------------- deleting

void DeleteObj(TObj* AObj) {
  // Whatever the engine would refuse for the catalogue's own links is told in its words first.
  for (const TObjLink* link : AObj->ChildList) {
    // Any link from another object's field refuses the deletion; a link from the object to itself
    // does not.
    const TObj* child = link->ChildFld() ? link->ChildFld()->Obj() : nullptr;
    if (child && child != AObj)
      RaiseExceptionPosFmt(QStringLiteral("Объект \"%s\" удалить нельзя: на него ссылается поле "
                                          "\"%s\" объекта \"%s\"."),
                           {AObj->Capt(), link->ChildFld()->Capt(), child->Capt()});
  }
  // An aggregate field of a parent that sums this object's records also refuses it.
  for (const TObjLink* link : AObj->ParentList)
    for (const TFld* fld : link->ParentObj()->FldList)
      if (fld->AgrObjLink() == link)
        RaiseExceptionPosFmt(QStringLiteral("Объект \"%s\" удалить нельзя: его записи суммирует "
                                            "поле \"%s\" объекта \"%s\"."),
                             {AObj->Capt(), fld->Capt(), link->ParentObj()->Capt()});

  // The hierarchy goes with the object, so the tables of both are released.
  TObj* hier = AObj->HasTree() ? AObj->GetObjTreeLink()->ParentObj() : nullptr;
  QStringList tables{AObj->Table()};
  if (hier) tables << hier->Table();
  ReleaseTables(tables);
  {
    TWriteBracket bracket;
    // The main table is dropped before the hierarchy table, because its group column references
    // that table.
    DB->DropTable(AObj->Table(), AObj->PKFld->Field());
    if (hier) {
      DB->DropTable(hier->Table(), hier->PKFld->Field());
      Exec(QStringLiteral("delete from OBJ where OBJ_ID = :OBJ_ID"), {{"OBJ_ID", hier->Id()}});
    }
    Exec(QStringLiteral("delete from OBJ where OBJ_ID = :OBJ_ID"), {{"OBJ_ID", AObj->Id()}});
    bracket.Commit();
  }

  // The links to its parents go with their parents' lists, which own them.
  std::vector<TObjLink*> links(AObj->ParentList.begin(), AObj->ParentList.end());
  AObj->ParentList.Clear();
  for (auto it = links.rbegin(); it != links.rend(); ++it)
    (*it)->ParentObj()->ChildList.Remove(*it);
  QSet<const TFld*> gone;
  // The fields of the object and of its hierarchy are gathered before the objects leave the list;
  // templates naming any of them are reloaded last.
  for (const TFld* f : AObj->FldList) gone.insert(f);
  if (hier) {
    for (const TFld* f : hier->FldList) gone.insert(f);
    DB->ObjList->Remove(hier);
  }
  DB->ObjList->Remove(AObj);
  ReloadTemplatesUsing(gone);
}
