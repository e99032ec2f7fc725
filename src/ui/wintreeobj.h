#pragma once

#include <QDialog>
#include <QWidget>

#include "meta/obj.h"

class QTreeWidget;
class QTreeWidgetItem;
class TWinBotBtns;

// The fields an object can reach: its own fields and, under each reference field, the fields
// of the referenced object, recursively. A reference that already occurs in a node's path is
// shown with BreakSuffix and not followed again, so the tree stays finite. A reference's fields are
// built when the reference is first expanded.
class TWinTreeObj : public QWidget {
  Q_OBJECT
 public:
  TWinTreeObj(QWidget* AOwner, QWidget* AParent);

  // Builds the tree of AObj's fields; none clears it.
  void Init(TObj* AObj);
  bool SelfVT(const QObject* AObject) const;

  // The field of the focused node and the reference fields above it, topmost first; none and
  // empty when no node is focused.
  TFld* Fld() const { return FFld; }
  const TFldList& Path() const { return FPath; }

  // Whether fields may be dragged out of the tree.
  bool DragMode() const;
  void SetDragMode(bool AValue);

  // Builds the fields under a reference node not opened before (expanding it does this).
  void BuildChildren(QTreeWidgetItem* ANode);

  // The field of a node, and whether that field already occurs in the node's path.
  static TFld* NodeFld(const QTreeWidgetItem* ANode);
  static bool NodeInPath(const QTreeWidgetItem* ANode);

  QWidget* Owner;
  QTreeWidget* vt;
  // Follows the caption of a reference that already occurs in the node's path.
  QString BreakSuffix = QStringLiteral("*");

 private:
  void AddFields(TObj* AObj, QTreeWidgetItem* AParentNode, TFldList& APath);
  void FocusChanged(QTreeWidgetItem* ANode);

  TFld* FFld = nullptr;
  TFldList FPath{false};
};

// "Выбор поля": one field of an object, with the reference fields leading to it.
class TWinSelFld : public QDialog {
  Q_OBJECT
 public:
  // AOwner is the window the dialog belongs to; it is placed over AParentPosition.
  TWinSelFld(QWidget* AOwner, QWidget* AParentPosition);

  void Init(TObj* AObj);
  // True when a field was chosen with "ОК"; Fld and Path then hold it.
  bool Execute();

  TFld* Fld() const { return FFld; }
  const TFldList& Path() const { return FPath; }

  QWidget* ParentPosition;
  TWinTreeObj* WinTreeObj;
  TWinBotBtns* WinBotBtns;

 private:
  void btOkClick();

  TFld* FFld = nullptr;
  TFldList FPath{false};
};
