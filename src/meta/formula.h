#pragma once

#include <QString>
#include <memory>

#include "db/codetypes.h"
#include "meta/obj.h"
#include "meta/ptrlist.h"
#include "meta/sobj.h"

namespace fb {
class Statement;
}

// One node of a formula (a row of FRMLTREE): a field reference, a constant or a function.
class TFormulaTree : public TSObj {
 public:
  // A new node with the FRMLTREE object's columns.
  TFormulaTree();
  ~TFormulaTree() override;

  int Id() const { return Int(QStringLiteral("FRMLTREE_ID")); }
  int Lft() const { return Int(QStringLiteral("FRMLTREE_LFT")); }
  int Rgt() const { return Int(QStringLiteral("FRMLTREE_RGT")); }
  Variant FuncId() const { return Val(QStringLiteral("FRMLFUNC_ID")); }
  TFormulaFunc Func() const;
  void SetFunc(TFormulaFunc AFunc);
  Variant FldValueId() const { return Val(QStringLiteral("FLD_ID_VALUE")); }
  TFld* FldValue() const { return FFldValue; }
  void SetFldValue(TFld* AFld);
  Variant Value() const { return Val(QStringLiteral("FRMLTREE_VALUE")); }
  void SetValue(const Variant& AValue) { Set(QStringLiteral("FRMLTREE_VALUE"), AValue); }
  bool HasPath() const { return Bool(QStringLiteral("FRMLTREE_HASPATH")); }

  QString Text(bool AFull) const;

  TFldList Path{false};
  TPtrList<TFormulaTree> FormulaTreeList{true};

  using TSObj::Set;

 private:
  TFld* FFldValue = nullptr;
};

// The formula of one field; none when the field has no formula.
class TFormula {
 public:
  void Clear() { FormulaTreeRoot.reset(); }
  // Deep copy of AFormula's tree.
  void Assign(const TFormula& AFormula);
  QString Text() const;

  std::unique_ptr<TFormulaTree> FormulaTreeRoot;
};
