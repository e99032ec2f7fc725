#pragma once
// Record editors of catalogue objects whose rows carry extra rules when edited on a card.

#include <memory>

#include "meta/templ.h"
#include "records/atr.h"

// A user (USR): the password is stored as its digest.
class TAtrUsr : public TAtr {
 public:
  void SetParam(TAtrItem* AAtrItem) override;
};

// The attribute of an object's value template: the template fields edited with it.
class TAtrItemObjTempl : public TAtrItem {
 public:
  TTemplFldList TemplFldList;
};

// An object (OBJ): a table name for a new object, the template fields, hierarchy only for
// reference books.
class TAtrObj : public TAtr {
 public:
  void SetNewId() override;
  void RecalcDependants(TAtrItem* AAtrItem) override;
  void SetRecId(int AId) override;
  std::unique_ptr<TAtrItem> NewAtrItem(TFld* AFld) override;
  bool Modified() const override;
  TAtrItemObjTempl& TemplItem() const;
};

// A field (FLD): a column name for a new field, the settings that follow the field's type,
// its reference target, its aggregate and its formula.
class TAtrFld : public TAtr {
 public:
  void SetNewId() override;
  void RecalcDependants(TAtrItem* AAtrItem) override;
  void CheckInsert() override;
  void SetRecId(int AId) override;
};

// A link (DEP): the child's reference field shown on the link card.
class TAtrDep : public TAtr {
 public:
  using TAtr::SetDefaultValues;
  void SetRecId(int AId) override;
  void SetDefaultValues(TObjLink* AObjLink, const Variant& AParentId) override;
};

// A card (CARD): a new card gets a size and its root control.
class TAtrCard : public TAtr {
 public:
  using TAtr::SetDefaultValues;
  void Post() override;
  void SetDefaultValues(TObjLink* AObjLink, const Variant& AParentId) override;
};

// A table layout (TBL): a new layout gets its key column as root.
class TAtrTbl : public TAtr {
 public:
  void Post() override;
};

// A detail book (DETBOOK): a class of its own for the detail-book card.
class TAtrDetBook : public TAtr {};
