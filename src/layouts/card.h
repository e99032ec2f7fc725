#pragma once

#include <QString>
#include <memory>

#include "db/codetypes.h"
#include "meta/ptrlist.h"
#include "meta/sobj.h"

namespace fb {
class Statement;
}
class TObj;
class TFld;

// One control of a card (a row of CTRLTREE): its kind, bound field, caption and the positions
// of the control and its label inside the parent control.
// An edit of a value (text, number, reference, formula, template): it has a label and a width.
bool IsEditCtrlType(TCtrlType AType);

class TCtrlTree : public TSObj {
 public:
  // A new node with the CTRLTREE object's columns.
  TCtrlTree();
  // An empty node to be filled from the executed select on CTRLTREE.
  explicit TCtrlTree(const fb::Statement& AIBSQL);
  ~TCtrlTree() override;
  TCtrlTree(const TCtrlTree&) = delete;
  TCtrlTree& operator=(const TCtrlTree&) = delete;

  int Id() const { return Int(QStringLiteral("CTRLTREE_ID")); }
  int Lft() const { return Int(QStringLiteral("CTRLTREE_LFT")); }
  void SetLft(int AValue) { Set(QStringLiteral("CTRLTREE_LFT"), AValue); }
  int Rgt() const { return Int(QStringLiteral("CTRLTREE_RGT")); }
  void SetRgt(int AValue) { Set(QStringLiteral("CTRLTREE_RGT"), AValue); }

  Variant CLeft() const { return Val(QStringLiteral("CTRLTREE_CLEFT")); }
  void SetCLeft(const Variant& AValue) { Set(QStringLiteral("CTRLTREE_CLEFT"), AValue); }
  Variant CTop() const { return Val(QStringLiteral("CTRLTREE_CTOP")); }
  void SetCTop(const Variant& AValue) { Set(QStringLiteral("CTRLTREE_CTOP"), AValue); }
  Variant CWidth() const { return Val(QStringLiteral("CTRLTREE_CWIDTH")); }
  void SetCWidth(const Variant& AValue) { Set(QStringLiteral("CTRLTREE_CWIDTH"), AValue); }
  Variant CHeight() const { return Val(QStringLiteral("CTRLTREE_CHEIGHT")); }
  void SetCHeight(const Variant& AValue) { Set(QStringLiteral("CTRLTREE_CHEIGHT"), AValue); }
  Variant LLeft() const { return Val(QStringLiteral("CTRLTREE_LLEFT")); }
  void SetLLeft(const Variant& AValue) { Set(QStringLiteral("CTRLTREE_LLEFT"), AValue); }
  Variant LTop() const { return Val(QStringLiteral("CTRLTREE_LTOP")); }
  void SetLTop(const Variant& AValue) { Set(QStringLiteral("CTRLTREE_LTOP"), AValue); }
  Variant LWidth() const { return Val(QStringLiteral("CTRLTREE_LWIDTH")); }
  void SetLWidth(const Variant& AValue) { Set(QStringLiteral("CTRLTREE_LWIDTH"), AValue); }
  Variant LHeight() const { return Val(QStringLiteral("CTRLTREE_LHEIGHT")); }
  void SetLHeight(const Variant& AValue) { Set(QStringLiteral("CTRLTREE_LHEIGHT"), AValue); }

  TCtrlType CtrlTreeType() const;
  void SetCtrlTreeType(TCtrlType AValue);
  QString Capt() const { return Str(QStringLiteral("CTRLTREE_CAPT")); }
  void SetCapt(const QString& AValue) { Set(QStringLiteral("CTRLTREE_CAPT"), AValue); }
  bool ROAdd() const { return Bool(QStringLiteral("CTRLTREE_ROADD")); }
  void SetROAdd(bool AValue) { Set(QStringLiteral("CTRLTREE_ROADD"), AValue); }
  bool ROEdt() const { return Bool(QStringLiteral("CTRLTREE_ROEDT")); }
  void SetROEdt(bool AValue) { Set(QStringLiteral("CTRLTREE_ROEDT"), AValue); }
  Variant FldId() const { return Val(QStringLiteral("FLD_ID")); }
  TFld* Fld() const { return FFld; }
  void SetFld(TFld* AFld);
  QString SId() const { return Str(QStringLiteral("CTRLTREE_SID")); }
  void SetSId(const QString& AValue) { Set(QStringLiteral("CTRLTREE_SID"), AValue); }

  // Whether the control is shown with a caption label beside it.
  bool HasLabel() const;

  TCtrlTree* Parent = nullptr;
  TPtrList<TCtrlTree> CtrlTreeList{true};

  using TSObj::Set;

 private:
  TFld* FFld = nullptr;
};

// A card (a row of CARD): the input form of an object, or a free-standing form without one,
// with its control tree.
class TCard : public TSObj {
 public:
  // An empty card of AObj (none for a card without object) with the CARD object's columns.
  explicit TCard(TObj* AObj = nullptr);
  ~TCard() override;

  int Id() const { return Int(QStringLiteral("CARD_ID")); }
  QString Capt() const { return Str(QStringLiteral("CARD_CAPT")); }
  bool Default() const { return Bool(QStringLiteral("CARD_DEFAULT")); }
  int Width() const { return Int(QStringLiteral("CARD_WIDTH")); }
  void SetWidth(int AValue) { Set(QStringLiteral("CARD_WIDTH"), AValue); }
  int HeightAtr() const { return Int(QStringLiteral("CARD_HEIGHTATR")); }
  void SetHeightAtr(int AValue) { Set(QStringLiteral("CARD_HEIGHTATR"), AValue); }
  int HeightDet() const { return Int(QStringLiteral("CARD_HEIGHTDET")); }
  void SetHeightDet(int AValue) { Set(QStringLiteral("CARD_HEIGHTDET"), AValue); }
  Variant ObjId() const { return Val(QStringLiteral("OBJ_ID")); }
  QString SId() const { return Str(QStringLiteral("CARD_SID")); }
  bool Dev() const { return Bool(QStringLiteral("CARD_DEV")); }
  TObj* Obj() const { return FObj; }
  void SetObj(TObj* AObj);

  // The developer card in developer mode, else the card assigned to the user, else the
  // object's default card.
  bool LoadByUser(int AUserId);
  bool LoadById(int AId);
  // Among the cards of the card's object (or the cards without object) with that SId, the
  // developer one first in developer mode and last otherwise.
  bool LoadBySId(const QString& ASId);
  // (Re)loads the control tree of the loaded card.
  void LoadTree();

  // Writes the card's sizes to its row. Both saves run on the write transaction, which the
  // caller brackets.
  void SaveCard();
  // Replaces the stored control tree by the in-memory one: every node gets a new key.
  void SaveTree();

  // Removes a node and its subtree from the in-memory tree; the root cannot go.
  void DeleteCtrlTree(TCtrlTree* ADelCtrlTree);
  // Nested-set bounds of the in-memory tree in pre-order from 1.
  void Renumber();

  std::unique_ptr<TCtrlTree> RootCtrlTree;
  // A failed load raises instead of only answering false.
  bool RaiseLoad = false;

  using TSObj::Set;

 private:
  bool LoadFound();
  bool CheckLoad(bool AFound, bool AByObj) const;
  QString DevOrder() const;

  std::unique_ptr<fb::Statement> IBSQLS;
  std::unique_ptr<fb::Statement> IBSQLC;
  TObj* FObj = nullptr;
};
