#pragma once

#include <QPointer>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <memory>

#include "db/variant.h"
#include "layouts/tree.h"
#include "ui/wintbl.h"

class QSplitter;
class QTreeWidgetItem;
class TObj;
class TObjLink;
class TWinToolBar;
class TWinTreeGrp;

// Something was dropped on the group AGrpId.
using TGrpDragDropEvent = std::function<void(int AGrpId)>;

// The tree control of a group tree: drags and drops go to its group tree, which decides.
class TTreeGrpView : public QTreeWidget {
  Q_OBJECT
 public:
  TTreeGrpView(TWinTreeGrp* AWinTreeGrp, QWidget* AParent);

 protected:
  bool viewportEvent(QEvent* AEvent) override;
  void dragEnterEvent(QDragEnterEvent* AEvent) override;
  void dragMoveEvent(QDragMoveEvent* AEvent) override;
  void dropEvent(QDropEvent* AEvent) override;

 private:
  TWinTreeGrp* FWinTreeGrp;
};

// The groups of a hierarchy as a tree with the group commands (add, rename, delete). It accepts
// rows dragged from one grid (DragSource) and reports the group they were dropped on.
class TWinTreeGrp : public QWidget {
  Q_OBJECT
 public:
  TWinTreeGrp(QWidget* AOwner, QWidget* AParent);
  ~TWinTreeGrp() override;

  // Loads the hierarchy of the group object AObj and shows it with the root expanded.
  void Init(TObj* AObj);
  // Focuses the first group with id AGrpId (depth first from the root); false when there is
  // none or AGrpId is null, and the focus stays where it was.
  bool SetFocusRecId(const Variant& AGrpId);
  // Id of the focused group, null when none.
  Variant RecId() const { return FRecId; }
  // True disables every group command; the groups can still be browsed.
  void SetReadOnly(bool AValue);
  // The width the tree starts with beside a grid.
  int NeededWidth() const;

  // The group commands.
  void btAddClick();
  void btEditClick();
  void btDelClick();

  // A drag from ASource over APos (viewport coordinates of vt) may drop there: APos is on a
  // node and ASource is DragSource.
  bool AcceptDrop(const QObject* ASource, const QPoint& APos) const;
  // A drop from ASource at APos: fires OnDragDrop with the group under the pointer when the
  // drop is accepted.
  void DropAt(const QObject* ASource, const QPoint& APos);

  // The group of a node.
  static TTreeItem* NodeItem(const QTreeWidgetItem* ANode);

  QWidget* Owner;
  std::unique_ptr<TWinToolBar> WinToolBar;
  TTreeGrpView* vt = nullptr;
  std::unique_ptr<TTree> Tree;
  bool Deleting = false;
  // The only widget whose drags the tree accepts.
  QPointer<QWidget> DragSource;
  std::function<void()> OnChangeFocus;
  TGrpDragDropEvent OnDragDrop;
  // A group is about to be deleted, inside the deleting transaction.
  TTreeItemEvent OnBeforeDelete;
  // A group's new caption was stored.
  TTreeItemEvent OnAfterRename;

 private:
  QTreeWidgetItem* AddNode(QTreeWidgetItem* AParentNode, TTreeItem* AItem);
  void FocusChanged(QTreeWidgetItem* ANode);
  void FocusNode(QTreeWidgetItem* ANode);

  Variant FRecId = Variant::Null();
};

// What a user sees of one object: its grid and, when its records are filed in a hierarchy,
// the group tree on the left that limits the grid to the focused group.
class TWinData : public QWidget {
  Q_OBJECT
 public:
  TWinData(QWidget* AOwner, QWidget* AParent);
  ~TWinData() override;

  void InitById(int AId);
  void InitBySId(TObj* AObj, TObjLink* AObjLink, const QString& ATblSId);
  bool InitByUser(TObj* AObj, TObjLink* AObjLink, int AUserId, bool ARaise);

  // With a group tree: focuses the root group, which opens the grid for it. Without: opens the
  // grid.
  void Open();
  // Key of the focused record, null when none.
  Variant RecId() const;
  // Opens the grid on AValue's group (the root group, or the whole table, for null) and focuses
  // the record when it is among the first rows.
  void SetRecId(const Variant& AValue);
  // Replaces the grid's double click (editing the record) by AHandler.
  void SetOnTblDblClick(TTblNotify AHandler);

  QWidget* Owner;
  TWinTbl* WinTbl = nullptr;
  // None for an object without a hierarchy.
  TWinTreeGrp* WinTreeGrp = nullptr;
  QSplitter* Splitter = nullptr;

 private:
  // The group commands follow the user's right on the hierarchy, read anew.
  void ApplyTreeRight();
  void AddGroupTree();
  // The grid follows the focused group: open on it, closed when none is focused.
  void GroupFocusChanged();
  void ReopenGrid();
  // Focuses group AGrpId and opens the grid on it, also when it was focused already; false
  // when the tree has no such group.
  bool FocusGroup(const Variant& AGrpId);
  // Moves the records of AItem's group and of all its subgroups to the root group.
  void MoveGroupRecords(TTreeItem* AItem);

  // Where the tree's width beside the grid is remembered for the user; empty for nobody.
  QString FTreeWidthKey;
};
