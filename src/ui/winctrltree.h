#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "db/codetypes.h"
#include "db/variant.h"

class QLabel;
class QObject;
class QWidget;
class TAtrItem;
class TCtrlTree;
class TObj;
class TWinCtrlTree;
class TWinSelVal;

using TWinCtrlTreeNotify = std::function<void(TWinCtrlTree*)>;

// One control of a card at run time: the window control its node's type asks for, placed by
// the node's coordinates with its caption label, showing and reading a value in the format of
// its type, kept in step with the bound record attribute. Owns the nodes below it; the window
// controls belong to the card's form.
class TWinCtrlTree {
 public:
  // AParent is the parent container (the parent node's WinControl).
  TWinCtrlTree(QObject* AOwner, QWidget* AParent, TCtrlTree* ACtrlTree);
  virtual ~TWinCtrlTree();
  TWinCtrlTree(const TWinCtrlTree&) = delete;
  TWinCtrlTree& operator=(const TWinCtrlTree&) = delete;

  // The children, in the node's child order.
  int Count() const { return static_cast<int>(FItems.size()); }
  TWinCtrlTree* Items(int AIndex) const { return FItems.at(AIndex).get(); }
  TWinCtrlTree* Add(std::unique_ptr<TWinCtrlTree> AItem);
  // Removes (and frees) one child with its subtree.
  void Remove(TWinCtrlTree* AItem);

  // The table layout the selection dialog shows; empty for the object's default layout.
  virtual QString SelTblSId() const { return QString(); }
  virtual Variant GetValue() const;
  virtual void SetValue(const Variant& AValue);
  Variant Value() const { return GetValue(); }

  QString Caption() const;
  void SetCaption(const QString& AValue);
  void SetShowButton(bool AValue);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool AValue);
  bool Modified() const;
  void SetModified(bool AValue);
  void SetAllowGrayed(bool AValue);

  // The bound attribute changed: show its value.
  void AtrItemChange(TAtrItem* AAtrItem);
  // The control changed: hand its value to the bound attribute. A number edit hands over only
  // text that converts; partial input ("-", "1,5e") waits for CommitEdit.
  void OnWinControlChange();
  // The edit is left or the card saved: a number edit whose text does not convert shows the
  // attribute's value again and its text is refused; one that converts shows the value as the
  // attribute holds it.
  void CommitEdit();
  // Brings the control into view (activating the tab sheets above it) and focuses it.
  void SetFocus();

  TCtrlTree* CtrlTree;
  QPointer<QWidget> WinControl;
  QPointer<QLabel> LabelControl;
  TWinCtrlTree* ParentWinCtrlTree = nullptr;
  TAtrItem* AtrItem = nullptr;
  TWinCtrlTreeNotify OnChange;

 protected:
  TCtrlType Type() const { return FType; }
  // The line edit of an edit control (also of the edits with a button); none for others.
  class QLineEdit* Edit() const;
  // Puts a value's text into the edit.
  void ShowText(const QString& AText);
  [[noreturn]] void RaiseUnknownType(const char* AMethod) const;
  // Keeps a connection to a control for as long as this node lives.
  void Keep(QMetaObject::Connection AConnection) { FConnections.push_back(AConnection); }
  // Runs AHandler when the edit's button is clicked or F2 is pressed in the edit.
  void OnSelectKey(std::function<void()> AHandler);

 private:
  void CreateControl(QWidget* AParent);
  void Place();
  void CreateLabel(QWidget* AParent);
  // Puts the attribute's own text into the edit without handing it back.
  void ShowAtrText();

  TCtrlType FType;
  bool FShowingAtr = false;
  // The size of the text field an edit is bound to; 0 for no limit.
  int FMaxLength = 0;
  // Lets a check queued for later find out whether this node still lives.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  std::vector<std::unique_ptr<TWinCtrlTree>> FItems;
  std::vector<QMetaObject::Connection> FConnections;
  class QAction* FButton = nullptr;
  bool FReadOnly = false;
  bool FModified = false;
};

// The lookup control of a reference field: shows the referenced record's text built from its
// object's value template and holds its id.
class TWinCtrlTreeObj : public TWinCtrlTree {
 public:
  TWinCtrlTreeObj(QObject* AOwner, QWidget* AParent, TCtrlTree* ACtrlTree);

  Variant GetValue() const override;
  void SetValue(const Variant& AValue) override;
  // Opens the selection dialog.
  virtual void SelectValue();
  // Called after the selection dialog is set up and before it is shown.
  virtual void PrepareSelVal() {}

  Variant ObjRecId = Variant::Null();
  TObj* Obj = nullptr;
  // The selection dialog while it is open (for PrepareSelVal), none otherwise.
  TWinSelVal* WinSelVal = nullptr;
};

// The password control of the user card: masked, and never shows the stored digest.
class TWinCtrlTreePas : public TWinCtrlTree {
 public:
  TWinCtrlTreePas(QObject* AOwner, QWidget* AParent, TCtrlTree* ACtrlTree);
  void SetValue(const Variant& AValue) override;
};

// Integer coordinate of a card control; null or not a number raises the variant error.
int CtrlCoord(const Variant& AValue);
