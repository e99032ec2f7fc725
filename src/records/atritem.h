#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "db/errors.h"
#include "db/variant.h"

namespace fb {
class Statement;
}
class TFld;
class TFormula;
class TFormulaTree;
class TFilter;
class TSQL;
class TAtrItem;

// Why a value is being written: an ordinary change, an initialisation (loading or defaulting,
// not a modification) or the bound card control pushing the user's edit (the control is not
// told back). Scoped because the control types use the same short names.
enum class TChangeType { ctNone, ctInit, ctWinCtrlTree };

using TAtrItemNotify = std::function<void(TAtrItem*)>;

// One value read through a reference path for formula operands.
class TFldValue {
 public:
  TFld* Fld = nullptr;  // the remote field
  Variant Value = Variant::Null();
  Variant JoinIndex;                           // alias of the lookup join the field is read through
  std::vector<TFormulaTree*> FormulaTreeList;  // the operand nodes served by this value
};

// The current and initial value of one field of a record being viewed or edited.
class TAtrItem {
 public:
  TAtrItem();
  virtual ~TAtrItem();
  TAtrItem(const TAtrItem&) = delete;
  TAtrItem& operator=(const TAtrItem&) = delete;

  const Variant& Value() const { return FValue; }
  const Variant& OldValue() const { return FOldValue; }
  // Normalises by field type (booleans, fixed-point rounding), refreshes the reference lookups
  // and notifies the record editor and the bound control.
  void SetValue(const Variant& AValue);
  // Sets the value without counting it as a change.
  void InitValue(const Variant& AValue, bool AForInsert);

  QString AsString() const { return FValue.toString(); }
  int AsInteger() const;
  bool AsBoolean() const;

  bool ForSelect() const;
  bool ForUpdate() const;

  // Registers a formula operand whose path starts with this attribute's reference field.
  void AddFormulaTree(TFormulaTree* AFormulaTree);
  // The current remote value for a registered operand node.
  Variant GetFldValue(const TFormulaTree* AFormulaTree) const;
  const std::vector<std::unique_ptr<TFldValue>>& FldValueList() const { return FFldValueList; }
  const TSQL& LookupSQL() const { return *SQL; }

  TFld* Fld = nullptr;
  TAtrItemNotify OnChange;
  TAtrItemNotify OnChangeForWinCtrlTree;
  std::vector<TAtrItem*> FormulaAtrItemList;  // attributes whose formulas read this one
  bool Modified = false;
  TChangeType ChangeType = TChangeType::ctNone;
  bool ForInsert = false;
  bool NeedCalc = false;
  bool ForCard = false;
  bool ForFormula = false;
  std::unique_ptr<TFormula> Formula;

 private:
  void RefreshFldValues();

  Variant FValue = Variant::Null();
  Variant FOldValue = Variant::Null();
  std::vector<std::unique_ptr<TFldValue>> FFldValueList;
  std::unique_ptr<TSQL> SQL;
  std::unique_ptr<TFilter> PKFilter;
  // The lookup runs on every change of the reference; kept so that it is prepared once.
  std::unique_ptr<fb::Statement> FIBSQLS;
  std::vector<int> FColumns;  // per TFldValue, its position in the lookup's select list
};

// A failed check of one attribute; the card focuses the attribute's control.
class ECheckFldException : public ExceptionPos {
 public:
  ECheckFldException(const QString& AMsg, TAtrItem* AAtrItem)
      : ExceptionPos(AMsg, nullptr), AtrItem(AAtrItem) {}
  static ECheckFldException CreateAtrItem(const QString& AMsg, TAtrItem* AAtrItem) {
    return ECheckFldException(AMsg, AAtrItem);
  }
  static ECheckFldException CreateFmtAtrItem(const QString& AMsg, TAtrItem* AAtrItem,
                                             std::initializer_list<Variant> AArgs);

  TAtrItem* AtrItem;
};

// Half away from zero to ADigits decimals, as fixed-point fields store their values
// (RoundHalfAway of the data-access layer).
double RoundFixed(double AValue, int ADigits);
