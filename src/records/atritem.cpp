/*
 * Implements the attribute of one field: it normalises each value it is given by field type,
 * records changes and notifies its listeners, and runs the reference lookup that feeds formula
 * operands. AddFormulaTree registers operand nodes against a select on the referenced object,
 * filtered by its key equal to this attribute's value. Each later SetValue reruns that select, so
 * GetFldValue answers with the fields of the record the reference names now. InitValue marks the
 * write as an initialisation, so SetValue neither counts it as a change nor fires OnChange.
 */
#include "records/atritem.h"

#include <algorithm>

#include "db/fbclient.h"
#include "db/format.h"
#include "db/tdb.h"
#include "db/uihooks.h"
#include "db/utils.h"
#include "meta/formula.h"
#include "meta/obj.h"
#include "sql/filter.h"
#include "sql/sqlbuilder.h"

double RoundFixed(double AValue, int ADigits) {
  // Once, on the decimal the double prints as, as text input is rounded: 1.005 is 1.01
  // whichever way the double happens to fall.
  return RoundHalfAway(AValue, ADigits);
}

namespace {

// 0 or false gives false, 1 or true gives true, compared in that order the way variants
// compare: a text is read as a number first, then as a boolean word.
bool BooleanOf(const Variant& AValue, bool& AResult) {
  switch (AValue.type()) {
    case Variant::Type::Bool:
      AResult = AValue.toBool();
      return true;
    case Variant::Type::Int:
    case Variant::Type::Double:
    case Variant::Type::Fixed: {
      const double d = AValue.toDouble();
      // Any other number, such as 2 or 0.5, is refused rather than read as true.
      if (d != 0.0 && d != 1.0) return false;
      AResult = d == 1.0;
      return true;
    }
    case Variant::Type::String: {
      const QString s = AValue.toString().trimmed();
      bool ok = false;
      // A text such as " 1 " reads as the number 1; "yes" is neither a number nor a boolean word,
      // so it is refused.
      const double d = s.toDouble(&ok);
      if (ok) {
        if (d != 0.0 && d != 1.0) return false;
        AResult = d == 1.0;
        return true;
      }
      if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        AResult = false;
        return true;
      }
      if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        AResult = true;
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

}  // namespace

ECheckFldException ECheckFldException::CreateFmtAtrItem(const QString& AMsg, TAtrItem* AAtrItem,
                                                        std::initializer_list<Variant> AArgs) {
  return ECheckFldException(Format(AMsg, AArgs), AAtrItem);
}

TAtrItem::TAtrItem()
    : Formula(std::make_unique<TFormula>()),
      SQL(std::make_unique<TSQL>()),
      PKFilter(std::make_unique<TFilter>()) {
  PKFilter->RootFilterTree = TFilterTree::CreateByType(fttEqual);
}

TAtrItem::~TAtrItem() = default;

int TAtrItem::AsInteger() const {
  return VarAsInt(FValue);
}

bool TAtrItem::AsBoolean() const {
  return VarAsBool(FValue);
}

// An attribute is read when the card shows it or a formula uses it; virtual fields have no column
// to select.
bool TAtrItem::ForSelect() const {
  return (ForCard || ForFormula) && !Fld->Virt();
}

// Only changed attributes are written; virtual and aggregate fields never are.
bool TAtrItem::ForUpdate() const {
  return Modified && !Fld->Virt() && !Fld->AgrObjLink();
}

void TAtrItem::SetValue(const Variant& AValue) {
  // A pair never assigned reaches here from row objects; it means no value.
  Variant v = AValue.isAssigned() ? AValue : Variant::Null();
  if (!v.isNull()) {
    // A null value skips normalisation and is stored as null for every type.
    const TFldType type = Fld->FldType();
    if (type == ftBoolean) {
      bool b = false;
      if (!BooleanOf(v, b))
        RaiseExceptionPosFmt(
            QStringLiteral(
                "TAtrItem.SetValue: Недопустимое значение \"%s\" для логического поля \"%s\"."),
            {v.toString(), Fld->Capt()});
      v = Variant(b);
    } else if (const int digits = FldTypeDecimals(type); digits >= 0) {
      v = Variant(v.toFixed(digits));
    }
  }
  FValue = std::move(v);
  // The lookup query runs only for a reference that formula operands read through, so plain
  // attributes cost no query.
  if (!FFldValueList.empty()) RefreshFldValues();
  // Under InitValue the write is an initialisation: Modified stays as it was, ForInsert keeps what
  // InitValue set, and no OnChange fires, so loading a record triggers no recalculation.
  if (ChangeType != TChangeType::ctInit) {
    Modified = true;
    // A changed stored field joins the insert even if it was defaulted without ForInsert.
    if (!Fld->Virt() && !Fld->AgrObjLink()) ForInsert = true;
    if (OnChange) OnChange(this);
  }
  // The bound control is told of every write, initialisations included, except the one it pushed
  // itself.
  if (OnChangeForWinCtrlTree && ChangeType != TChangeType::ctWinCtrlTree)
    OnChangeForWinCtrlTree(this);
}

void TAtrItem::InitValue(const Variant& AValue, bool AForInsert) {
  // Resets the change type even when SetValue throws (a bad boolean), or later edits would be
  // taken as initialisations.
  struct Restore {
    TAtrItem* Item;
    ~Restore() { Item->ChangeType = TChangeType::ctNone; }
  } restore{this};
  ChangeType = TChangeType::ctInit;
  ForInsert = AForInsert;
  SetValue(AValue);
  // The initial value is taken after normalisation, so an unchanged Value compares equal to it.
  FOldValue = FValue;
}

void TAtrItem::AddFormulaTree(TFormulaTree* AFormulaTree) {
  TFld* valueFld = AFormulaTree->FldValue();
  TFldList& path = AFormulaTree->Path;
  // The first operand fixes the lookup's object from the path's first field, with a filter of its
  // key whose value RefreshFldValues sets.
  if (!SQL->Obj()) {
    TObj* target = path[0]->PathObj("TAtrItem.AddFormulaTree");
    SQL->SetObj(target);
    PKFilter->RootFilterTree->SetFld(target->PKFld);
    SQL->AddFilter(PKFilter.get());
  }
  TJoin* join = SQL->AddJoin(valueFld, path, true);
  const int column = SQL->AddSelFld(valueFld, join);
  for (std::size_t i = 0; i < FFldValueList.size(); ++i) {
    TFldValue& fv = *FFldValueList[i];
    // Operands reading the same field through the same join share one TFldValue and one column.
    if (fv.Fld == valueFld && fv.JoinIndex == Variant(join->Index)) {
      // Registering a node again changes nothing; the list is not let grow on every load.
      if (std::find(fv.FormulaTreeList.begin(), fv.FormulaTreeList.end(), AFormulaTree) ==
          fv.FormulaTreeList.end())
        fv.FormulaTreeList.push_back(AFormulaTree);
      return;
    }
  }
  auto fv = std::make_unique<TFldValue>();
  fv->Fld = valueFld;
  fv->JoinIndex = join->Index;
  fv->FormulaTreeList.push_back(AFormulaTree);
  FFldValueList.push_back(std::move(fv));
  // FColumns stays parallel to FFldValueList: entry i is the column of value i.
  FColumns.push_back(column);
}

Variant TAtrItem::GetFldValue(const TFormulaTree* AFormulaTree) const {
  for (const auto& fv : FFldValueList)
    for (const TFormulaTree* node : fv->FormulaTreeList)
      if (node == AFormulaTree) return fv->Value;
  RaiseExceptionPos(
      QStringLiteral("Ошибка при получении значения поля-ссылки - не найден элемент формулы."));
}

void TAtrItem::RefreshFldValues() {
  // Created on the first lookup and kept for later ones.
  if (!FIBSQLS) FIBSQLS = DB->CreateIBSQLS();
  fb::Statement& sql = *FIBSQLS;
  fb::CloseOnExit closer(sql);
  PKFilter->RootFilterTree->SetValue(FValue);
  const QString text = SQL->GetSelectSQL();
  DebMsgFmt(QStringLiteral("Запрос получения значений поля-ссылки \"%s\"\r\r%s"),
            {Fld->Capt(), text});
  // The text is replaced only when it differs, so the prepared statement is reused.
  if (sql.Sql() != text) sql.SetSql(text);
  SQL->SetParams(sql);
  sql.ExecQuery();
  // No row (a null reference or a missing record) gives null to every value.
  for (std::size_t i = 0; i < FFldValueList.size(); ++i)
    FFldValueList[i]->Value = sql.Eof() ? Variant::Null() : sql.Field(FColumns[i]);
}
