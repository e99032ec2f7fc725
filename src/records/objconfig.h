#pragma once
// Saving and deleting objects: the catalogue rows, the tables they describe and the loaded
// catalogue change together.

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class TAtrItem;
class TAtrObj;
class TFld;
class TObj;

// Saves the object row being edited (new or existing) with everything its change implies: the
// key field and table of a new object, its template rows, a hierarchy switched on or off, and
// full rights on a new object for every administrator. APostRow writes the OBJ row (a card
// passes its panel's Post so that a failed check focuses the control); by default AAtr.Post().
// The rows and the schema go in one write bracket; DB->ObjList changes only after the commit.
// A new hierarchy's root record follows in a second transaction.
void PostObj(TAtrObj& AAtr, const std::function<void()>& APostRow = {});

// Deletes object AObj: its table and its hierarchy's table, the OBJ rows (the catalogue's
// cascades take the rest) in one write bracket, then DB->ObjList. The caller has asked
// "Удалить запись?" and checked OBJ_SYS against developer mode.
void DeleteObj(TObj* AObj);

// Objects whose loaded template reads one of AFlds (gone from the catalogue): their templates
// are read again.
void ReloadTemplatesUsing(const QSet<const TFld*>& AFlds);

// What a typed name becomes in the schema.
enum class TDDLNameKind { Table, Column };

// Refuses AName typed for a table (AKind Table) or for a column of table ATable (AKind Column)
// when it cannot reach DDL unquoted: not a Latin letter first and Latin letters, digits, "_"
// and "$" after, longer than 31 characters, a reserved word of the engine, a table or a
// column of ATable that exists already; or when one of ADerived (the names the DDL makes from
// it: keys, constraints, triggers, hierarchy tables and columns) is longer than 31 characters
// or, for ADerivedTables, names a table that exists. Throws ECheckFldException on AAtrItem.
// An empty name is left to the generated one and passes.
void CheckDDLName(TAtrItem* AAtrItem, const QString& AName, TDDLNameKind AKind,
                  const QString& ATable = QString(), const QStringList& ADerived = {},
                  const QStringList& ADerivedTables = {});

// The names the schema gets from a table ATable (already upper case): its key column, key
// constraint and sequence in developer mode; with AHierarchy, the hierarchy table, its
// columns and constraints and the foreign key of the group column. AGeneratedColumn stands for
// a column the record editors will name ("FLD" and a key). Tables come in ATables.
QStringList DerivedTableNames(const QString& ATable, bool AHierarchy,
                              const QString& AGeneratedColumn, QStringList* ATables = nullptr);

// The names the schema gets from column AColumn of table ATable (both upper case): the foreign
// key of a reference, the three summing triggers of an aggregate, and the child-deleting
// trigger a link with ADelTrigger puts on its parent table AParentTable.
QStringList DerivedColumnNames(const QString& ATable, const QString& AColumn, bool AReference,
                               bool AAggregate, const QString& AParentTable = QString(),
                               bool ADelTrigger = false);

// Reserved words of the engine (Firebird 3), upper case.
bool IsReservedWord(const QString& AName);
const QStringList& ReservedWords();

// The history triggers of AObj when it keeps history: dropped before its columns change (the
// engine refuses to drop a column a trigger reads) and made again over the columns after, in
// the caller's bracket.
void DropHistoryOf(const TObj* AObj);
void CreateHistoryOf(const TObj* AObj);

// Something holding prepared statements or open cursors on tables (a grid, a record editor):
// asked to let them go before a change of the structure of one of ATables. It prepares them
// again when it next needs them.
using TStatementRelease = std::function<void(const QStringList& ATables)>;
// Registers a holder; the returned key removes it again.
int AddStatementHolder(TStatementRelease ARelease);
void RemoveStatementHolder(int AKey);
// Lets go of everything this session holds on ATables before their DDL: the registered
// holders, the objects' cached statements, and the read transaction (restarted), which keeps
// tables it has read in use.
void ReleaseTables(const QStringList& ATables);
