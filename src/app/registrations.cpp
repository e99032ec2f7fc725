#include "app/registrations.h"

#include "config/wincardfld.h"
#include "config/wincardobj.h"
#include "ui/wincard.h"

namespace {

template <class TCard>
void RegisterCard(const char* ATable) {
  WinCardRegistry().Register(
      QString::fromLatin1(ATable),
      [](QWidget* AOwner, QWidget* AParentPosition, TObj* AObj, QWidget* AParent) {
        return std::unique_ptr<TWinCard>(
            std::make_unique<TCard>(AOwner, AParentPosition, AObj, AParent));
      });
}

}  // namespace

void RegisterWindowClasses() {
  // The detail-grid factory's registry (deal grids by link SId) is filled here as those
  // windows land.
  RegisterCard<TWinCardObj>("OBJ");
  RegisterCard<TWinCardFld>("FLD");
  RegisterCard<TWinCardDepChild>("DEP");
}
