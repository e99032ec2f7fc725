/*
 * Keeps the working windows of a session, one per pair of window kind and object, and opens them
 * or brings them forward on request. Show checks the administrator's rights, then either reuses a
 * matching window or creates the class for that kind. Each created window removes itself from the
 * list when it is destroyed, and the destructor deletes whatever is left.
 */
#include "app/mdilist.h"

#include <QMdiArea>
#include <algorithm>
#include <memory>

#include "access/mdiacc.h"
#include "config/mdiconfig.h"
#include "db/errors.h"
#include "db/tdb.h"
#include "meta/obj.h"
#include "reports/mdist.h"

TMDIList* MDIList = nullptr;

TMDIList::TMDIList(QMdiArea* AOwner) : FOwner(AOwner) {}

TMDIList::~TMDIList() {
  // The vector is moved out first, so the destroyed handlers of the windows being deleted erase
  // from an empty list, not from the one being walked.
  const std::vector<TMDI*> items = std::move(FItems);
  FItems.clear();
  for (TMDI* w : items) delete w;
}

TMDI* TMDIList::Show(TMDIType AMDIType, TObj* AObj) {
  // Hidden menus are not the only guard: settings and catalogue objects are the
  // administrator's whatever asks for them.
  const bool adminOnly =
      AMDIType == mtConfig || AMDIType == mtAcc || (AMDIType == mtData && AObj && AObj->Meta());
  if (adminOnly && !(DB && DB->IsAdmin()))
    RaiseExceptionPos(QStringLiteral("Это окно доступно только администратору."));
  for (TMDI* w : FItems) {
    // A null AObj matches only windows opened with null, as the configurator, access and summary
    // windows are.
    if (w->MDIType == AMDIType && w->Obj == AObj) {
      // A minimized window would stay an icon at the bottom of the area.
      if (w->isMinimized()) w->showNormal();
      FOwner->setActiveSubWindow(w);
      w->raise();
      return w;
    }
  }
  std::unique_ptr<TMDI> w;
  switch (AMDIType) {
    case mtNone:
      w = std::make_unique<TMDI>(FOwner);
      break;
    case mtData:
      w = std::make_unique<TMDIData>(FOwner, AObj);
      break;
    case mtConfig:
      w = std::make_unique<TMDIConfig>(FOwner);
      break;
    case mtAcc:
      w = std::make_unique<TMDIAcc>(FOwner);
      break;
    case mtST:
      w = std::make_unique<TMDIST>(FOwner);
      break;
    default:
      RaiseExceptionPos(QStringLiteral("Неизвестный тип MDI-окна."));
  }
  w->MDIType = AMDIType;
  w->Obj = AObj;
  TMDI* window = w.release();
  connect(window, &QObject::destroyed, this, [this, window] {
    FItems.erase(std::remove(FItems.begin(), FItems.end(), window), FItems.end());
  });
  FItems.push_back(window);
  window->show();
  return window;
}
