/*
 * Registers card and detail-grid classes in the ui registries: cards under a table name, grids
 * under a link SId. Each helper stores a factory lambda that builds the class and returns it as
 * its base type, so ui can create it without knowing the class.
 */
#include "app/registrations.h"

#include "config/wincardfld.h"
#include "config/wincardobj.h"
#include "deals/wintblprod.h"
#include "ui/wincard.h"
#include "ui/windet.h"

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

template <class TGrid>
void RegisterDetGrid(const char* ALinkSId) {
  DetWinTblRegistry().Register(
      QString::fromLatin1(ALinkSId), [](QWidget* AOwner, QWidget* AParent, TObjLink*) {
        return std::unique_ptr<TWinTbl>(std::make_unique<TGrid>(AOwner, AParent));
      });
}

}  // namespace

void RegisterWindowClasses() {
  // Deal grids by link SId.
  RegisterDetGrid<TWinTblProd>("DealProd");
  RegisterDetGrid<TWinTblPay>("DealPaym");
  RegisterDetGrid<TWinTblShip>("DealShip");
  RegisterCard<TWinCardObj>("OBJ");
  RegisterCard<TWinCardFld>("FLD");
  RegisterCard<TWinCardDepChild>("DEP");
}
