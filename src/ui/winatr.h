#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "db/variant.h"

class QObject;
class QWidget;
class TAtr;
class TCard;
class TCtrlTree;
class TFld;
class TObjLink;
class TWinCtrlTree;

// The attribute panel: builds a card's controls inside a container, binds them to the
// attributes of a record editor, loads or defaults the record, applies the read-only rules
// and saves, focusing the control of a field that fails its check.
class TWinAtr {
 public:
  TWinAtr(QObject* AOwner, QWidget* AParent);
  virtual ~TWinAtr();
  TWinAtr(const TWinAtr&) = delete;
  TWinAtr& operator=(const TWinAtr&) = delete;

  // Builds the controls of ACard (not owned).
  void Init(TCard* ACard);
  TWinCtrlTree* CreateControls(TWinCtrlTree* AParentWinCtrlTree, TCtrlTree* ACtrlTree);
  void DeleteWinCtrlTree(TWinCtrlTree* AWinCtrlTree);

  TWinCtrlTree* GetWinCtrlTreeByCtrlTree(const TCtrlTree* ACtrlTree) const;
  TWinCtrlTree* GetWinCtrlTreeByFld(const TFld* AFld) const;
  TWinCtrlTree* GetWinCtrlTreeByField(const QString& AField) const;
  TWinCtrlTree* GetWinCtrlTreeByCtrlTreeSId(const QString& ASId) const;

  int RecId() const;
  // Loads record AValue and applies the read-only rules.
  virtual void SetRecId(int AValue);
  virtual std::unique_ptr<TWinCtrlTree> CreateWinCtrlTree(QObject* AOwner, QWidget* AParent,
                                                          TCtrlTree* ACtrlTree);
  virtual std::unique_ptr<TAtr> CreateAtr();
  // Saves the record on the write transaction, which the caller brackets.
  virtual void Post();
  // Every edit hands over what was typed into it (see TWinCtrlTree::CommitEdit).
  void CommitEdits();
  virtual void InitDefaultValues(TObjLink* AObjLink, const Variant& AParentId);

  bool Modified() const;
  void ClearValues();
  void DisableNotFilterFields();
  void RefreshArgFlieds();
  void SetAllowGrayed(bool AValue);
  // Read-only rules of the loaded or new record (none in developer mode).
  void ApplyReadOnly();

  QPointer<QObject> Owner;
  QPointer<QWidget> Parent;
  TCard* Card = nullptr;
  std::unique_ptr<TAtr> Atr;
  std::unique_ptr<TWinCtrlTree> RootWinCtrlTree;

 private:
  TWinCtrlTree* Find(const std::function<bool(const TWinCtrlTree&)>& AMatch) const;
};

// The user card's panel: the password control, the user record editor.
class TWinAtrUsr : public TWinAtr {
 public:
  using TWinAtr::TWinAtr;
  std::unique_ptr<TWinCtrlTree> CreateWinCtrlTree(QObject* AOwner, QWidget* AParent,
                                                  TCtrlTree* ACtrlTree) override;
  std::unique_ptr<TAtr> CreateAtr() override;
};

// The panels of the card, table layout and detail book rows: their record editors.
class TWinAtrCard : public TWinAtr {
 public:
  using TWinAtr::TWinAtr;
  std::unique_ptr<TAtr> CreateAtr() override;
};
class TWinAtrTbl : public TWinAtr {
 public:
  using TWinAtr::TWinAtr;
  std::unique_ptr<TAtr> CreateAtr() override;
};
class TWinAtrDetBook : public TWinAtr {
 public:
  using TWinAtr::TWinAtr;
  std::unique_ptr<TAtr> CreateAtr() override;
};
