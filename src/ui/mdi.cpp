#include "ui/mdi.h"

#include <QMdiArea>

#include "db/tdb.h"
#include "meta/obj.h"
#include "ui/windata.h"
#include "ui/wintbl.h"

TMDI::TMDI(QMdiArea* AOwner) {
  setAttribute(Qt::WA_DeleteOnClose);
  resize(480, 320);
  AOwner->addSubWindow(this);
}

TMDIData::TMDIData(QMdiArea* AOwner, TObj* AObj) : TMDI(AOwner) {
  setWindowTitle(AObj->Capt2());
  WinData = new TWinData(this, this);
  setWidget(WinData);
  WinData->InitByUser(AObj, nullptr, DB->CurrentUserId, true);
  WinData->WinTbl->SetStatusBarVisible(true);
  // Room for the group tree beside a grid of a few columns.
  resize(WinData->WinTreeGrp ? QSize(820, 480) : QSize(620, 420));
  WinData->Open();
}

TMDIData::~TMDIData() {
  delete WinData;
  WinData = nullptr;
}
