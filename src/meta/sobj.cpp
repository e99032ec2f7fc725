/*
 * Row objects built as ordered (column, value) pairs. AddAllFld creates the columns once, from a
 * statement's result or from a catalogue object's fields. CopyDataFrom then fills values, and
 * FldByField reads or writes them by exact column name, raising an error for a name the row lacks.
 */
#include "meta/sobj.h"

#include "db/errors.h"
#include "db/fbclient.h"
#include "db/utils.h"
#include "meta/obj.h"

int TObjFld::AsInteger() const { return VarAsInt(Value); }
bool TObjFld::AsBoolean() const { return VarAsBool(Value); }

// AddAllFld must run on a row that has no pairs yet; a second call would append duplicate columns,
// so it raises instead.
void TSObj::CheckNoPairs() const {
  if (!FPairs.empty())
    RaiseExceptionPos(
        QStringLiteral("TSObj.AddAllFld: Ошибка программиста - в объекте не должно быть полей."));
}

void TSObj::AddAllFld(const fb::Statement& AIBSQL) {
  CheckNoPairs();
  FPairs.reserve(AIBSQL.FieldCount() + 4);
  for (int i = 0; i < AIBSQL.FieldCount(); ++i) FPairs.emplace_back(AIBSQL.FieldDesc(i).Name, Variant());
}

void TSObj::AddAllFld(const TObj& AObj) {
  CheckNoPairs();
  FPairs.reserve(AObj.FldList.Count());
  for (const TFld* f : AObj.FldList)
    FPairs.emplace_back(f->Field(), f->FldType() == ftBoolean ? Variant(false) : Variant::Null());
}

void TSObj::AddPair(const QString& AField, const Variant& AValue) { FPairs.emplace_back(AField, AValue); }

// Linear search in pair order; with duplicate names the first pair wins.
const TObjFld* TSObj::FindFld(const QString& AField) const {
  for (const TObjFld& p : FPairs)
    if (p.Field == AField) return &p;
  return nullptr;
}

// The non-const overload reuses this lookup, so both raise the same error for an unknown column.
const TObjFld& TSObj::FldByField(const QString& AField) const {
  if (const TObjFld* p = FindFld(AField)) return *p;
  RaiseExceptionPosFmt(QStringLiteral("TSObj.FldByField: Поле \"%s\" у объекта не найдено."), {AField});
}

TObjFld& TSObj::FldByField(const QString& AField) {
  return const_cast<TObjFld&>(static_cast<const TSObj*>(this)->FldByField(AField));
}

// Every column of ASObj must exist in this row, or FldByField raises partway through; columns
// absent from ASObj keep their values.
void TSObj::CopyDataFrom(const TSObj& ASObj) {
  for (const TObjFld& p : ASObj.FPairs) FldByField(p.Field).Value = p.Value;
}

// Column i is first compared with pair i. For example, result column 2 named "X" matching pair 2
// is set directly; otherwise the name is searched, and an unknown name raises.
void TSObj::CopyDataFrom(const fb::Statement& AIBSQL) {
  const int n = AIBSQL.FieldCount();
  for (int i = 0; i < n; ++i) {
    const QString& name = AIBSQL.FieldDesc(i).Name;
    // Rows built from the same select have their pairs in column order.
    if (i < Count() && FPairs[i].Field == name)
      FPairs[i].Value = AIBSQL.Field(i);
    else
      FldByField(name).Value = AIBSQL.Field(i);
  }
}
