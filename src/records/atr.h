#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "db/codetypes.h"
#include "db/variant.h"
#include "meta/obj.h"
#include "records/atritem.h"

namespace fb {
class Statement;
}
class TObj;
class TFld;
class TObjLink;
class TSObj;
class TSQL;
class TFilter;
class TFormulaTree;
class TCurrRateTable;

// The editor of one record of one object: one attribute per field, loading by key, defaults,
// live formulas, required-value and access checks, and a generated insert or update.
// Post runs on the write transaction, which the caller brackets.
class TAtr {
 public:
  TAtr();
  virtual ~TAtr();
  TAtr(const TAtr&) = delete;
  TAtr& operator=(const TAtr&) = delete;

  // The attribute list, one per field of Obj in field order.
  int Count() const { return static_cast<int>(FItems.size()); }
  TAtrItem* Items(int AIndex) const { return FItems.at(AIndex).get(); }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

  TObj* Obj() const { return FObj; }
  // Rebuilds the attribute list for AObj (none for null).
  void SetObj(TObj* AObj);
  int RecId() const { return FRecId; }

  // Before insert: a new key when the key attribute is null.
  virtual void SetNewId();
  // The OnChange handler of every attribute: recalculates the formulas that read it.
  virtual void RecalcDependants(TAtrItem* AAtrItem);
  virtual void CheckInsert();
  virtual void CheckUpdate();
  // Loads record AId.
  virtual void SetRecId(int AId);
  virtual std::unique_ptr<TAtrItem> NewAtrItem(TFld* AFld);
  // Binds one attribute's value to its insert or update parameter.
  virtual void SetParam(TAtrItem* AAtrItem);
  // Inserts a new record, updates a loaded one.
  virtual void Post();
  // Starts a new record; with a link, as a child of the parent record AParentId.
  virtual void SetDefaultValues(TObjLink* AObjLink, const Variant& AParentId);
  void SetDefaultValues() { SetDefaultValues(nullptr, Variant::Null()); }
  virtual bool Modified() const;
  void SetModifiedFalse();

  TAtrItem* GetByFld(const TFld* AFld) const;
  TAtrItem* GetByField(const QString& AField) const;
  void CopyDataTo(TSObj& ASObj, bool AllFields) const;
  void CopyDataFrom(const TSObj& ASObj);
  // Reloads the aggregate (sum) fields of the current record.
  void RefreshArgFlieds();
  // Reads the access values of the current record once its insert is committed: until then
  // it has none and edits of it would be judged as of a record without owner. A record the
  // user may not see keeps none.
  void ReadAccValues();
  bool CanAcc(TAcc AAcc) const;
  void CheckAcc(TAcc AAcc) const;
  [[noreturn]] void RaiseCheckInsertAtrItem(TAtrItem* AAtrItem) const;

  // Formulas.
  void InitFormulas(TObjLink* AObjLink);
  void CalcAtrItem(TAtrItem* AAtrItem);

  const TSQL& Sql() const { return *SQL; }
  TCurrRateTable& CurrRateTable() const { return *FCurrRateTable; }

  bool New = false;

 protected:
  // The attribute of a field that must exist on this editor's object.
  TAtrItem& Item(const QString& AField) const { return *GetByField(AField); }
  fb::Statement& WriteStatement() const { return *IBSQLC; }

  int FRecId = 0;

 private:
  bool PrepareSelect(bool AAggregatesOnly);
  void PrepareInsert();
  bool PrepareUpdate();
  void LoadRow(bool AAggregatesOnly, const char* AMethod);
  // The access columns of the row the read statement stands on.
  void TakeAccValues();
  void SetStatementText(fb::Statement& AStatement, const QString& AText);
  bool FormulaAttribute(const TAtrItem& AAtrItem) const;
  // Refuses a NUL character in the text a catalogue row is given; AAction is the word of the
  // message ("добавить", "изменить").
  void CheckCatalogueText(const QString& AAction) const;
  // A changed reference may only name a record the user may see.
  void CheckRefs() const;
  // A detail row is added or moved only under a record the user may open (a line under a
  // deal): the record its rights follow through its main detail link.
  void CheckAccParent() const;
  // Text longer than its field is refused, never cut.
  void CheckTextSize() const;
  void CheckFormulaCycles() const;
  // ADigits: the places the node's product or quotient is rounded to, once; a formula's root
  // rounds to its field's scale, every other node to four places.
  Variant Eval(TAtrItem& ATarget, const TFormulaTree& ANode, int ADigits = 4);

  TObj* FObj = nullptr;
  std::vector<std::unique_ptr<TAtrItem>> FItems;
  std::unique_ptr<TSQL> SQL;
  std::unique_ptr<TCurrRateTable> FCurrRateTable;
  std::unique_ptr<TFilter> PKFilter;
  std::unique_ptr<fb::Statement> IBSQLS;
  std::unique_ptr<fb::Statement> IBSQLC;
  std::vector<int> FColumns;  // per attribute, its select-list position (-1 when not selected)
  // The access values of the row loaded last.
  TAccValues FAcc;
};
