#pragma once

#include <QMdiSubWindow>

class QMdiArea;
class TObj;
class TWinData;

enum TMDIType { mtNone, mtData, mtConfig, mtAcc, mtST };

// A working window of the main window's MDI area; released when the user closes it.
class TMDI : public QMdiSubWindow {
  Q_OBJECT
 public:
  explicit TMDI(QMdiArea* AOwner);

  TMDIType MDIType = mtNone;
  TObj* Obj = nullptr;
};

// The data window of one object, in the user's layout; raises when the user has none.
class TMDIData : public TMDI {
  Q_OBJECT
 public:
  TMDIData(QMdiArea* AOwner, TObj* AObj);
  ~TMDIData() override;

  // Owned; fills the window.
  TWinData* WinData = nullptr;

 private:
  // Where the window's size is remembered for the user who opened it; empty for nobody.
  QString FSizeKey;
};
