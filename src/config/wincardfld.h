#pragma once

#include "ui/winatr.h"
#include "ui/wincard.h"
#include "ui/winctrltree.h"

class TObj;
class TWinCtrlTreeFormula;

// The picker of the link whose rows an aggregate field sums: the links under the field's
// object ("AgrLink").
class TWinCtrlTreeDepChild : public TWinCtrlTreeObj {
 public:
  using TWinCtrlTreeObj::TWinCtrlTreeObj;

  QString SelTblSId() const override { return QStringLiteral("AgrLink"); }
  void PrepareSelVal() override;

  // The object whose child links are offered; empty until the panel names it.
  Variant ObjId;
};

// The picker of the summed field: the fields of the summed link's child object that have the
// aggregate's type ("AgrFld").
class TWinCtrlTreeFldSum : public TWinCtrlTreeObj {
 public:
  using TWinCtrlTreeObj::TWinCtrlTreeObj;

  QString SelTblSId() const override { return QStringLiteral("AgrFld"); }
  void PrepareSelVal() override;

  Variant ObjId;
  Variant FldTypeId;
};

// The panel of the field card: what is editable follows the field's type, its aggregate link
// and its reference target; an existing field's structure is shown, not changed.
class TWinAtrFld : public TWinAtr {
 public:
  using TWinAtr::TWinAtr;

  void SetRecId(int AValue) override;
  std::unique_ptr<TWinCtrlTree> CreateWinCtrlTree(QObject* AOwner, QWidget* AParent,
                                                  TCtrlTree* ACtrlTree) override;
  std::unique_ptr<TAtr> CreateAtr() override;
  void InitDefaultValues(TObjLink* AObjLink, const Variant& AParentId) override;

  // The object the field belongs to: the formula's fields and the summed links are its.
  void SetCurrentObj(TObj* AObj);
  TObj* CurrentObj() const { return FCurrentObj; }

  // The owner flag only for a reference to the users.
  void RefreshAcc();
  void FldTypeChange();
  void AgrLinkChange();

  // The remembered controls; none when the card has no control of that column.
  TWinCtrlTreeObj* WinCtrlTreeObj = nullptr;
  TWinCtrlTree* WinCtrlTreeFldType = nullptr;
  TWinCtrlTreeObj* WinCtrlTreeFKRule = nullptr;
  TWinCtrlTree* WinCtrlTreeFldSize = nullptr;
  TWinCtrlTreeDepChild* WinCtrlTreeAgrLink = nullptr;
  TWinCtrlTreeFldSum* WinCtrlTreeAgrField = nullptr;
  TWinCtrlTreeFormula* WinCtrlTreeFormula = nullptr;

 private:
  // A new field takes AReadOnly as it is; an existing one only gets stricter, so that the
  // card's own read-only rules stay.
  void SetReadOnly(TWinCtrlTree* AControl, bool AReadOnly);
  TWinCtrlTree* Control(const char* AField) const;
  TFldType ChosenType() const;

  TObj* FCurrentObj = nullptr;
};

// The field card: "ОК" saves the field with its column, link, triggers and formula
// (PostFld).
class TWinCardFld : public TWinCard {
  Q_OBJECT
 public:
  using TWinCard::TWinCard;

 protected:
  void btOkClick() override;
  void CreateWinAtr() override;
};

// The panel of the link card: the child object of a new link is picked from the objects; an
// existing link's objects and reference field are shown, not changed.
class TWinAtrDep : public TWinAtr {
 public:
  using TWinAtr::TWinAtr;

  void SetRecId(int AValue) override;
  std::unique_ptr<TWinCtrlTree> CreateWinCtrlTree(QObject* AOwner, QWidget* AParent,
                                                  TCtrlTree* ACtrlTree) override;
  std::unique_ptr<TAtr> CreateAtr() override;
};

// The link card: "ОК" saves the link with the child's reference field, its column, foreign
// key and delete trigger (PostDep).
class TWinCardDepChild : public TWinCard {
  Q_OBJECT
 public:
  using TWinCard::TWinCard;

 protected:
  void btOkClick() override;
  void CreateWinAtr() override;
};
