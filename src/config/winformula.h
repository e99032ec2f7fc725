#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "meta/formula.h"
#include "ui/winctrltree.h"

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TWinBotBtns;

// The editor of a field's formula: functions with their arguments, field references with their
// paths and constants. Works on its own tree; "ОК" checks it and numbers it as a nested set, and
// the caller takes it over.
class TWinFormula : public QDialog {
  Q_OBJECT
 public:
  // AOwner is the window the dialog belongs to; it is placed over AParentPosition.
  TWinFormula(QWidget* AOwner, QWidget* AParentPosition, const QString& ACaption);
  ~TWinFormula() override;

  // Shows the formula with every node expanded; true for "ОК".
  bool Execute();

  // Fills PM for the focused node, as it is about to open.
  void BuildPopupMenu();
  // "Добавить": a function, a field or a constant under the focused node (the root when the
  // formula is empty).
  void AddFunc();
  void AddFld();
  void AddValue();
  // "Удалить": the focused node with its subtree.
  void DeleteNode();

  TFormulaTree* FocusedFormulaTree() const;
  // The formula node a tree node shows.
  static TFormulaTree* NodeFormulaTree(const QTreeWidgetItem* ANode);
  // The tree node that shows AFormulaTree, searched depth first; none when not shown.
  QTreeWidgetItem* FindNode(const TFormulaTree* AFormulaTree) const;

  // The object whose fields may be referenced.
  TObj* Obj = nullptr;
  TFormula Formula;
  bool Modified = false;

  QWidget* ParentPosition;
  QWidget* Panel;
  QTreeWidget* vt;
  TWinBotBtns* WinBotBtns;
  QMenu* PM;

 protected:
  // The title-bar close box and Escape ask what "Отмена" asks.
  void reject() override;

 private:
  void AddFormulaTree(std::unique_ptr<TFormulaTree> AFormulaTree);
  QTreeWidgetItem* AddNodes(TFormulaTree* AFormulaTree, QTreeWidgetItem* AParentNode);
  void RefreshText(QTreeWidgetItem* ANode);
  void RefreshTexts();
  void btOkClick();
  void btCancelClick();
  // Checks ANode and then its subtree; the first node that breaks a rule is focused and refused.
  void Check(TFormulaTree* ANode, bool ARoot);
  [[noreturn]] void Refuse(TFormulaTree* ANode, const QString& AFormat, const QString& AArg);
};

// The field card's control of a formula (a ctFormula node): the formula's text, read-only, and
// its button (or F2) opening the formula editor on a copy of the bound attribute's formula.
class TWinCtrlTreeFormula : public TWinCtrlTreeObj {
 public:
  TWinCtrlTreeFormula(QObject* AOwner, QWidget* AParent, TCtrlTree* ACtrlTree);

  Variant GetValue() const override;
  void SetValue(const Variant& AValue) override;
  void SelectValue() override;

  // The editor while it is open, none otherwise.
  TWinFormula* WinFormula = nullptr;
};
