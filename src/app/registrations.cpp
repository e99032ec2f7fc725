#include "app/registrations.h"

#include "config/wincardobj.h"
#include "ui/wincard.h"

void RegisterWindowClasses() {
  // The detail-grid factory's registry (deal grids by link SId) is filled here as those
  // windows land.
  WinCardRegistry().Register(QStringLiteral("OBJ"), [](QWidget* AOwner, QWidget* AParentPosition,
                                                       TObj* AObj, QWidget* AParent) {
    return std::unique_ptr<TWinCard>(
        std::make_unique<TWinCardObj>(AOwner, AParentPosition, AObj, AParent));
  });
}
