#pragma once

#include <QWidget>
#include <memory>

#include "db/variant.h"
#include "meta/ptrlist.h"

namespace fb {
class Statement;
}
class QTreeWidget;
class TObj;
class TObjLink;
class TWinToolBar;

// One detail link offered by the checklist.
class TCheckItem {
 public:
  explicit TCheckItem(TObjLink* AObjLink) : ObjLink(AObjLink) {}
  TObjLink* ObjLink;
};

// The detail checklist: the links in which an object is the parent and that may serve as
// detail tables, ticked for the links one detail book shows.
class TWinDetCheckList : public QWidget {
  Q_OBJECT
 public:
  TWinDetCheckList(QWidget* AOwner, QWidget* AParent);
  ~TWinDetCheckList() override;

  TObj* Obj() const { return FObj; }
  void SetObj(TObj* AValue);
  Variant DetBookId() const { return FDetBookId; }
  // Ticks the links of detail book AValue; null shows no check boxes.
  void SetDetBookId(const Variant& AValue);
  // Replaces the book's links by the ticked ones in one transaction.
  void SaveClick();

  bool Modified() const { return FModified; }
  void Discard() { FModified = false; }
  // Asks about unsaved ticks before the checklist is rebound.
  void AskSave();

  QWidget* Owner;
  QWidget* Panel;
  QTreeWidget* vt;
  std::unique_ptr<TWinToolBar> WinToolBar;
  TPtrList<TCheckItem> Items{true};

 private:
  void ShowCheckBoxes(bool AShow);

  TObj* FObj = nullptr;
  Variant FDetBookId = Variant::Null();
  bool FModified = false;
  int FQuiet = 0;
  std::unique_ptr<fb::Statement> IBSQLS;
  std::unique_ptr<fb::Statement> IBSQLC;
};
