/*
 * Builds the summary table window: the saved tables of the ST object in a grid on the left and a
 * TWinST settings pane on the right, linked only through callbacks. When the grid's focus moves,
 * the record id goes to the pane and its rights decide whether the pane is read-only. When an
 * unsaved table is saved, the pane asks the grid to add a row, and it refreshes that row after
 * saving. NoChangeId keeps the focus handler quiet while the grid adds the row.
 */
#include "reports/mdist.h"

#include <QScopeGuard>
#include <QSplitter>
#include <QVBoxLayout>

#include "db/errors.h"
#include "db/tdb.h"
#include "meta/obj.h"
#include "meta/objlist.h"
#include "meta/uoa.h"
#include "reports/winst.h"
#include "ui/wintbl.h"

TMDIST::TMDIST(QMdiArea* AOwner) : TMDI(AOwner) {
  setWindowTitle(QStringLiteral("Сводная таблица"));
  STObj = DB->ObjList->GetObjByTable(QStringLiteral("ST"));
  // The rest of the window relies on STObj being non-null.
  if (!STObj) RaiseExceptionPos(QStringLiteral("TMDIST.Create: Не найден объект таблицы \"ST\"."));

  auto* client = new QWidget(this);
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  Splitter = new QSplitter(Qt::Horizontal, client);
  Splitter->setObjectName(QStringLiteral("Splitter"));
  Splitter->setChildrenCollapsible(false);
  layout->addWidget(Splitter);
  setWidget(client);

  WinTbl = new TWinTbl(this, Splitter);
  WinTbl->setObjectName(QStringLiteral("WinTbl"));
  Splitter->addWidget(WinTbl);
  WinTbl->InitByUser(STObj, nullptr, DB->CurrentUserId, true);
  WinST = new TWinST(this, Splitter);
  Splitter->addWidget(WinST);
  Splitter->setStretchFactor(1, 1);
  Splitter->setSizes({300, 760});
  WinST->OnNeedId = [this](Variant& AId) { StNeedId(AId); };
  WinST->OnNewClick = [this] { StNewClick(); };
  WinST->OnSaved = [this] {
    // The grid row is refreshed only while the grid still points at the record that was saved.
    if (WinTbl->RecId() == WinST->Id()) WinTbl->CardChange(int(WinST->Id().toInt()), false);
  };
  WinTbl->OnChangeFocus = [this] { StFocusChange(); };
  resize(900, 560);
  WinTbl->Open();
  // Called once here so that the pane shows the grid's first current record, with its rights,
  // right after opening.
  StFocusChange();
}

TMDIST::~TMDIST() {
  // The grid's last focus change must not reach the settings pane while the two go.
  WinTbl->OnChangeFocus = nullptr;
  WinTbl->Close();
  delete WinTbl;
  delete WinST;
}

void TMDIST::StFocusChange() {
  if (NoChangeId) return;
  const Variant id = WinTbl->RecId();
  WinST->SetId(id);
  // Catalogue rows carry no rights of their own; the grid reads them for plain objects.
  const bool mayAdd = STObj->Meta() ? STObj->CanAccMeta(aFull) : STObj->UOA()->AddNew();
  const bool mayEdit =
      id.isAssigned() && (STObj->Meta() ? STObj->CanAccMeta(aEdit) : WinTbl->CanAcc(aEdit));
  // A record with no edit right is read-only. With no record and no add right the pane is also
  // read-only. With no record but an add right it stays editable, so a new table can be set up.
  WinST->SetReadOnly(!mayEdit && (id.isAssigned() || !mayAdd));
  WinST->ShowFirstPage();
}

void TMDIST::StNeedId(Variant& AId) {
  NoChangeId = true;
  // The guard clears NoChangeId even when Add raises.
  const auto restore = qScopeGuard([this] { NoChangeId = false; });
  // While NoChangeId is set, a focus change caused by Add cannot call SetId and wipe the settings
  // about to be saved.
  if (WinTbl->Add()) AId = WinTbl->RecId();
}

void TMDIST::StNewClick() {
  WinTbl->SetRecId(Variant::Null());
}
