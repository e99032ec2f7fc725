/*
 * Builds the access-rights window from three panes in one horizontal splitter (the group and user
 * tree, the object list and the rights editor) and keeps the editor following the two lists. A
 * selection in either list calls UsrChosen or ObjChosen. Each saves the pending rights first and
 * only then hands the new user or object to the editor. When that save throws, the list is put
 * back to what FShownNode or FShownObj still holds, and the error travels on. Saves also run when
 * the window stops being active, in closeEvent and in the destructor.
 */
#include "access/mdiacc.h"

#include <QCloseEvent>
#include <QSplitter>

#include "access/winacc.h"
#include "db/tdb.h"
#include "ui/application.h"

TMDIAcc::TMDIAcc(QMdiArea* AOwner) : TMDI(AOwner) {
  setWindowTitle(QStringLiteral("Права доступа"));
  SP = new QSplitter(Qt::Horizontal, this);
  SP->setObjectName(QStringLiteral("SP"));
  SP->setChildrenCollapsible(false);
  setWidget(SP);
  WinTreeGrpUsr = new TWinTreeGrpUsr(this, SP);
  WinTreeGrpUsr->OnChange = [this] { UsrChosen(); };
  WinTreeGrpUsr->Init();
  WinObjAcc = new TWinObjAcc(this, SP);
  WinObjAcc->OnChange = [this] { ObjChosen(); };
  WinObjAcc->Init();
  WinUsrObjAcc = new TWinUsrObjAcc(this, SP);
  // The editor takes the root loaded by WinTreeGrpUsr->Init, so that Init must come first; the
  // root is null when no tree was loaded.
  WinUsrObjAcc->Init(WinTreeGrpUsr->RootGrpUsrItem.get());
  SP->addWidget(WinTreeGrpUsr);
  SP->addWidget(WinObjAcc);
  SP->addWidget(WinUsrObjAcc);
  // Only the rights pane (index 2) takes extra width when the window grows.
  SP->setStretchFactor(2, 1);
  SP->setSizes({300, 230, 420});
  resize(980, 540);
  // Leaving the window for another one writes what was changed.
  connect(this, &QMdiSubWindow::windowStateChanged, this,
          [this](Qt::WindowStates AOld, Qt::WindowStates ANew) {
            if ((AOld & Qt::WindowActive) && !(ANew & Qt::WindowActive))
              Guarded([this] { WinUsrObjAcc->Save(); })();
          });
}

TMDIAcc::~TMDIAcc() {
  // Cut first, so no state change during teardown reaches the saving handler after the panes are
  // freed.
  disconnect(this, &QMdiSubWindow::windowStateChanged, this, nullptr);
  // Freeing a tree clears its selection, which is no choice of the user.
  WinTreeGrpUsr->OnChange = nullptr;
  WinObjAcc->OnChange = nullptr;
  delete WinTreeGrpUsr;
  delete WinObjAcc;
  // Logging out frees the windows without closing them.
  Guarded([this] { WinUsrObjAcc->Save(); })();
  delete WinUsrObjAcc;
}

void TMDIAcc::closeEvent(QCloseEvent* AEvent) {
  try {
    WinUsrObjAcc->Save();
  } catch (...) {
    AEvent->ignore();
    // Reported here rather than rethrown out of Qt's event handling.
    HandleException(std::current_exception());
    return;
  }
  TMDI::closeEvent(AEvent);
}

void TMDIAcc::UsrChosen() {
  TGrpUsrNode* node = WinTreeGrpUsr->GrpUsrNode();
  try {
    WinUsrObjAcc->Save();
  } catch (...) {
    // The changes belong to the user still shown.
    WinTreeGrpUsr->RestoreNode(FShownNode);
    throw;
  }
  FShownNode = node;
  // Only a user node sets an id; a group or an empty selection gives Null.
  WinUsrObjAcc->SetUsrId(node && node->NodeType == guntUsr ? node->Id : Variant::Null());
}

void TMDIAcc::ObjChosen() {
  TObj* obj = WinObjAcc->Obj();
  try {
    WinUsrObjAcc->Save();
  } catch (...) {
    WinObjAcc->RestoreObj(FShownObj);
    throw;
  }
  FShownObj = obj;
  WinUsrObjAcc->SetObj(obj);
}
