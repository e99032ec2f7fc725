#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "meta/templ.h"
#include "ui/winctrltree.h"

class QTreeWidget;
class QTreeWidgetItem;
class TWinBotBtns;
class TWinToolBar;

// The editor of an object's value template: the ordered fields, each with the reference
// fields leading to it, whose values make up the text a record is shown by. Works on its own
// list; the caller takes it over on "ОК".
class TWinObjTempl : public QDialog {
  Q_OBJECT
 public:
  // AOwner is the window the dialog belongs to; it is placed over AParentPosition.
  TWinObjTempl(QWidget* AOwner, QWidget* AParentPosition, const QString& ACaption);
  ~TWinObjTempl() override;

  // Shows the list; true for "ОК".
  bool Execute();

  // "Добавить": a field chosen in "Выбор поля" becomes the last entry.
  void btAddClick();
  // "Удалить": the focused entry goes after "Удалить поле?" is answered Yes.
  void btDelClick();

  // The text of an entry: the captions of its path, each followed by ">", then its field's.
  static QString NodeText(const TObjValue& AValue);
  // The entry a node shows.
  static TObjValue* NodeValue(const QTreeWidgetItem* ANode);

  // The object whose fields may be used (none: nothing can be added).
  TObj* Obj = nullptr;
  TTemplFldList TemplFldList;

  QWidget* ParentPosition;
  std::unique_ptr<TWinToolBar> WinToolBar;
  QTreeWidget* vt;
  TWinBotBtns* WinBotBtns;

 private:
  QTreeWidgetItem* AddNode(TObjValue* AValue);
};

// The object card's control of the value template (a ctObjTempl node): the template text,
// typed in place, and its button (or F2) opening the template editor on the bound attribute's
// template fields.
class TWinCtrlTreeObjTempl : public TWinCtrlTreeObj {
 public:
  TWinCtrlTreeObjTempl(QObject* AOwner, QWidget* AParent, TCtrlTree* ACtrlTree);

  Variant GetValue() const override;
  void SetValue(const Variant& AValue) override;
  void SelectValue() override;

  // The editor while it is open, none otherwise.
  TWinObjTempl* WinObjTempl = nullptr;
};
