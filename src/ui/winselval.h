#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include "db/variant.h"

class TObj;
class TWinBotBtns;
class TWinData;

// The modal dialog in which the user picks one record of an object: the object's data window
// (group tree and grid) positioned on the current value, with "ОК" and "Отмена". Used as:
// create, Init, optionally preset the grid's filters, set Value, Execute, read Value.
class TWinSelVal : public QDialog {
  Q_OBJECT
 public:
  // AOwner is the window the dialog belongs to; it is placed over AParentPosition.
  TWinSelVal(QWidget* AOwner, QWidget* AParentPosition);
  ~TWinSelVal() override;

  // Builds the content: the layout with SId ATblSId, or the user's when it is empty (a missing
  // layout raises); caption AFormCapt, or the object's caption when it is empty.
  void Init(TObj* AObj, const QString& ATblSId, const QString& AFormCapt);
  // Opens the grid on Value and shows the dialog; true when it was closed with "ОК", and Value
  // is then the focused record's key (null when no row was focused).
  bool Execute();

  TObj* Obj() const { return FObj; }

  QPointer<QWidget> ParentPosition;
  TWinData* WinData = nullptr;
  TWinBotBtns* WinBotBtns = nullptr;
  Variant Value = Variant::Null();

 protected:
  void showEvent(QShowEvent* AEvent) override;

 private:
  void btOkClick();

  TObj* FObj = nullptr;
};
