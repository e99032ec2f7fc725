#pragma once

#include "ui/mdi.h"

class QSplitter;
class TGrpUsrNode;
class TWinTreeGrpUsr;
class TWinObjAcc;
class TWinUsrObjAcc;

// "Права доступа": the groups with their users, the data objects and the rights of the chosen
// user on the chosen object. There is no save button: changes are written when another user or
// object is chosen, when the window is left and when it closes.
class TMDIAcc : public TMDI {
  Q_OBJECT
 public:
  explicit TMDIAcc(QMdiArea* AOwner);
  ~TMDIAcc() override;

  TWinTreeGrpUsr* WinTreeGrpUsr = nullptr;
  TWinObjAcc* WinObjAcc = nullptr;
  TWinUsrObjAcc* WinUsrObjAcc = nullptr;
  QSplitter* SP = nullptr;

 protected:
  // A failed save keeps the window open with its changes.
  void closeEvent(QCloseEvent* AEvent) override;

 private:
  void UsrChosen();
  void ObjChosen();
  // The group-tree node and the object whose rights are shown.
  TGrpUsrNode* FShownNode = nullptr;
  TObj* FShownObj = nullptr;
};
