#include "config/openwindows.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <set>

#include "db/errors.h"
#include "meta/obj.h"
#include "ui/mdi.h"

namespace {

// AObj and every object its reference fields lead to, at any depth.
void AddWithParents(const TObj* AObj, std::set<const TObj*>& AReached) {
  if (!AObj || !AReached.insert(AObj).second) return;
  for (const TObjLink* link : AObj->ParentList) AddWithParents(link->ParentObj(), AReached);
}

// The objects a data window of AObj reads: its own, its hierarchy's, those its columns join,
// and its detail objects with theirs.
std::set<const TObj*> ReadBy(const TObj* AObj) {
  std::set<const TObj*> reached;
  AddWithParents(AObj, reached);
  for (const TObjLink* link : AObj->ChildList)
    if (link->ChildFld()) AddWithParents(link->ChildFld()->Obj(), reached);
  return reached;
}

}  // namespace

void CheckNoDataWindowHolds(const std::vector<const TObj*>& AObjs, QWidget* AFocus) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    for (const TMDIData* window : top->findChildren<TMDIData*>()) {
      if (!window->Obj) continue;
      const std::set<const TObj*> read = ReadBy(window->Obj);
      const auto held = std::find_if(AObjs.begin(), AObjs.end(),
                                     [&](const TObj* AObj) { return AObj && read.count(AObj); });
      if (held == AObjs.end()) continue;
      RaiseExceptionPosFmt(
          QStringLiteral("Таблица объекта \"%s\" используется открытым окном \"%s\". Закройте "
                         "окно и повторите."),
          {(*held)->Capt(), window->windowTitle()}, AFocus);
    }
  }
}
