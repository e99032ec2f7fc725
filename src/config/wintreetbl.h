#pragma once

#include <QWidget>
#include <memory>

#include "db/variant.h"

class QTreeWidgetItem;
class QTreeWidget;
class TObj;
class TTbl;
class TTblTree;
class TWinToolBar;
class TWinTreeObj;

// The table layout designer: the fields a grid of an object could show, the columns of one
// stored layout ticked.
class TWinTreeTbl : public QWidget {
  Q_OBJECT
 public:
  TWinTreeTbl(QWidget* AOwner, QWidget* AParent);
  ~TWinTreeTbl() override;

  // Builds the field tree of AObj (none empties it); the layout's ticks are not touched.
  void Init(TObj* AObj);
  Variant TblId() const { return FTblId; }
  // Ticks the columns of layout AValue; null shows no check boxes.
  void SetTblId(const Variant& AValue);
  // Replaces the layout's columns by the ticked ones in one transaction.
  void SaveClick();

  // Ticks changed since the layout was shown or saved.
  bool Modified() const { return FModified; }
  void Discard() { FModified = false; }
  // Asks about unsaved ticks before the designer is rebound.
  void AskSave();

  QWidget* Owner;
  QWidget* Panel;
  QTreeWidget* vt;
  TWinTreeObj* WinTreeObj;
  std::unique_ptr<TTbl> Tbl;
  std::unique_ptr<TWinToolBar> WinToolBar;

 private:
  void ShowCheckBoxes(bool AShow);
  // Gives the fields built under ANode the check boxes the tree shows now.
  void NodesBuilt(QTreeWidgetItem* ANode);
  void Mark(const TTblTree& ALayoutNode, QTreeWidgetItem* AParentNode);
  bool Collect(QTreeWidgetItem* ANode, TTblTree& AAbove);
  static bool Checkable(const QTreeWidgetItem* ANode);

  Variant FTblId = Variant::Null();
  bool FCheckBoxes = false;
  bool FModified = false;
  // Set while the program itself changes the tree: only the user's ticks are unsaved work.
  int FQuiet = 0;
};
