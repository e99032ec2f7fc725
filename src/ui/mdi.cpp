#include "ui/mdi.h"

#include <QMdiArea>

#include "meta/obj.h"

TMDI::TMDI(QMdiArea* AOwner) {
  setAttribute(Qt::WA_DeleteOnClose);
  resize(480, 320);
  AOwner->addSubWindow(this);
}

TMDIData::TMDIData(QMdiArea* AOwner, TObj* AObj) : TMDI(AOwner) {
  setWindowTitle(AObj->Capt2());
}
