#pragma once

#include "ui/winatr.h"
#include "ui/wincard.h"

// The panel of the object card: the hierarchy flag is offered only for reference books, the
// template control edits the object's value template.
class TWinAtrObj : public TWinAtr {
 public:
  using TWinAtr::TWinAtr;

  void SetRecId(int AValue) override;
  std::unique_ptr<TWinCtrlTree> CreateWinCtrlTree(QObject* AOwner, QWidget* AParent,
                                                  TCtrlTree* ACtrlTree) override;
  std::unique_ptr<TAtr> CreateAtr() override;
  void InitDefaultValues(TObjLink* AObjLink, const Variant& AParentId) override;

  // The hierarchy flag is editable only for a reference book, and never for the users.
  void RefreshHasTree();

  // The history flag is for administrators, and never for a catalogue object.
  void RefreshHist();

  // The controls of OBJ_REF, OBJ_HASTREE, OBJ_META and OBJ_HIST; none when the card has no
  // such control.
  TWinCtrlTree* WCTRef = nullptr;
  TWinCtrlTree* WCTHasTree = nullptr;
  TWinCtrlTree* WCTMeta = nullptr;
  TWinCtrlTree* WCTHist = nullptr;
};

// The object card: saving an object creates or changes its table, its hierarchy and its
// template, and the catalogue in memory after the commit.
class TWinCardObj : public TWinCard {
  Q_OBJECT
 public:
  using TWinCard::TWinCard;

 protected:
  void btOkClick() override;
  void CreateWinAtr() override;
};
