#pragma once

#include <QMdiSubWindow>

class QMdiArea;
class TObj;

enum TMDIType { mtNone, mtData, mtConfig, mtAcc, mtST };

// A working window of the main window's MDI area; released when the user closes it.
class TMDI : public QMdiSubWindow {
  Q_OBJECT
 public:
  explicit TMDI(QMdiArea* AOwner);

  TMDIType MDIType = mtNone;
  TObj* Obj = nullptr;
};

// The data window of one object.
class TMDIData : public TMDI {
  Q_OBJECT
 public:
  TMDIData(QMdiArea* AOwner, TObj* AObj);
};
