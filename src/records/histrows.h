#pragma once
// Reading the history the triggers keep (db/history.h), as the history windows show it.

#include <QDateTime>
#include <QString>
#include <vector>

#include "db/codetypes.h"
#include "db/variant.h"

class TObj;
class TFld;

// One change of one column (or, without a field, the record's coming or going).
struct THistRow {
  int HistId = 0;  // the order of writing
  int RecId = 0;
  QDateTime Time;
  QString User;  // the user's name; empty for a change made outside the program
  int Kind = 0;  // THistKind
  QString KindText;
  const TFld* Fld = nullptr;  // null when the row names no field or the field is gone
  QString FieldCapt;          // the field's caption, or the column of a field gone
  TFldType FldType = ftNone;  // the type to show the values with; ftString for references
  Variant Old, New;           // typed as the field's values; references as their text
};

// "Добавление", "Изменение", "Удаление".
QString HistKindText(int AKind);

// The history of record ARecId of AObj and of its detail rows (named in the field's column),
// newest first. Refused unless the current user may
// read the record (open its card). References show the referenced record's value template
// where it exists and the user may read it, otherwise the key.
std::vector<THistRow> ReadRecordHistory(TObj& AObj, int ARecId);

// The deletions of AObj's records, newest first: for each deleted record its going and the
// values it had. Administrators only.
std::vector<THistRow> ReadDeletions(TObj& AObj);
