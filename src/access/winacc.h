#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "db/codetypes.h"
#include "db/variant.h"
#include "layouts/accrights.h"

class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TObj;

// The user groups with their subgroups and users.
class TWinTreeGrpUsr : public QWidget {
  Q_OBJECT
 public:
  TWinTreeGrpUsr(QWidget* AOwner, QWidget* AParent);
  ~TWinTreeGrpUsr() override;

  void Init();
  // The selected group or user; none when nothing is selected.
  TGrpUsrNode* GrpUsrNode() const { return FGrpUsrNode; }
  // Selects ANode (none clears the selection) without firing OnChange.
  void RestoreNode(TGrpUsrNode* ANode);
  QTreeWidgetItem* ItemOf(const TGrpUsrNode* ANode) const;

  QTreeWidget* vt;
  std::unique_ptr<TGrpUsrNode> RootGrpUsrItem;
  std::function<void()> OnChange;

 private:
  void AddNode(TGrpUsrNode& ANode, QTreeWidgetItem* AParent);
  TGrpUsrNode* FGrpUsrNode = nullptr;
  bool FRestoring = false;
};

// The data objects (catalogue objects carry no rights).
class TWinObjAcc : public QWidget {
  Q_OBJECT
 public:
  TWinObjAcc(QWidget* AOwner, QWidget* AParent);

  void Init();
  TObj* Obj() const { return FObj; }
  // Selects AObj (none clears the selection) without firing OnChange.
  void RestoreObj(TObj* AObj);

  QTreeWidget* vt;
  std::function<void()> OnChange;

 private:
  TObj* FObj = nullptr;
  bool FRestoring = false;
};

// The rights of one user on one object as a tree of check boxes, radio buttons and buttons
// that pop up level menus. Changes are written when the user or the object changes and by Save.
class TWinUsrObjAcc : public QWidget {
  Q_OBJECT
 public:
  // What a node of the rights tree edits (item data role KindRole).
  enum TNodeKind {
    nkNone,
    nkAdd,
    nkNoOwn,
    nkNoOwnAcc,
    nkOwn,
    nkOwnAcc,
    nkGrpUsr,
    nkTree,
    nkAccParent
  };
  // The check element a node shows when check elements are on (role CheckKindRole).
  enum TCheckKind { ckNone, ckCheckBox, ckRadio, ckButton };
  static constexpr int KindRole = Qt::UserRole + 1;
  static constexpr int CheckKindRole = Qt::UserRole + 2;
  static constexpr int AccRole = Qt::UserRole + 3;
  static constexpr int OwnerRole = Qt::UserRole + 4;

  TWinUsrObjAcc(QWidget* AOwner, QWidget* AParent);
  ~TWinUsrObjAcc() override;

  void Init(TGrpUsrNode* ARootGrpUsrNode);

  const Variant& UsrId() const { return FUsrId; }
  TObj* Obj() const { return FObj; }
  // Each saves the pending changes first; when that fails nothing is switched and the error
  // travels on.
  void SetUsrId(const Variant& AValue);
  void SetObj(TObj* AValue);
  bool Modified() const;
  void SetModified(bool AValue);
  void Save();

  const TUsrObjAccRights& Rights() const { return *FRights; }
  // The node of a group or user of the owners' tree.
  QTreeWidgetItem* OwnerItem(const TGrpUsrNode* ANode) const;
  // The button node whose menu is popped up.
  QTreeWidgetItem* CheckedButtonNode() const { return FCheckedButtonNode; }

  QTreeWidget* vt;
  QMenu* pmGrp;
  QMenu* pmUsr;
  // How changes take effect, shown under the tree.
  QLabel* lbHint;

  QTreeWidgetItem *AccParentNode = nullptr, *AddNode = nullptr, *NoOwnNode = nullptr,
                  *OwnNode = nullptr, *OwnDetailNode = nullptr, *TreeNode = nullptr;

 private:
  QTreeWidgetItem* AddItem(QTreeWidgetItem* AParent, TNodeKind AKind, TCheckKind ACheckKind,
                           const QString& AText, TAcc AAcc = aNone);
  void AddOwnerItems(const TGrpUsrNode& ANode, QTreeWidgetItem* AParent, int& AIndex);
  void Load();
  void Show();
  // Check elements on (with the node's kind) or off.
  void ShowCheck(QTreeWidgetItem* AItem, bool AOn, Qt::CheckState AState = Qt::Unchecked);
  void ShowOwnerText(QTreeWidgetItem* AItem);
  void Checked(QTreeWidgetItem* AItem);
  void LevelChosen(const Variant& ACode);

  std::unique_ptr<TUsrObjAccRights> FRights;
  std::vector<QTreeWidgetItem*> FOwnerItems;
  TGrpUsrNode* FRootGrpUsrNode = nullptr;
  Variant FUsrId = Variant::Null();
  TObj* FObj = nullptr;
  QTreeWidgetItem* FCheckedButtonNode = nullptr;
  // Set while the window itself sets texts and states: that is no change.
  bool FShowing = false;
};
