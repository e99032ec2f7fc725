#include "ui/winselval.h"

#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "db/tdb.h"
#include "db/uihooks.h"
#include "meta/obj.h"
#include "ui/dialogs.h"
#include "ui/winbtns.h"
#include "ui/windata.h"

namespace {

constexpr int kClientSize = 300;

}  // namespace

TWinSelVal::TWinSelVal(QWidget* AOwner, QWidget* AParentPosition)
    : QDialog(AOwner), ParentPosition(AParentPosition) {
  setObjectName(QStringLiteral("WinSelVal"));
}

TWinSelVal::~TWinSelVal() = default;

void TWinSelVal::Init(TObj* AObj, const QString& ATblSId, const QString& AFormCapt) {
  FObj = AObj;
  setWindowTitle(AFormCapt.isEmpty() ? AObj->Capt() : AFormCapt);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  WinData = new TWinData(this, this);
  WinData->setObjectName(QStringLiteral("WinData"));
  if (ATblSId.isEmpty())
    WinData->InitByUser(AObj, nullptr, DB->CurrentUserId, true);
  else
    WinData->InitBySId(AObj, nullptr, ATblSId);
  // Catalogue rows are changed in the configurator, never from a picker. The grid is still
  // closed here, so the commands are frozen in their disabled state.
  if (AObj->Meta() && !DevMode)
    for (TBtnType type : {btAdd, btEdit, btDel}) {
      TWinToolBtn* btn = WinData->WinTbl->WinToolBar->GetByBtnType(type);
      btn->SetEnabled(false);
      btn->AlwaysDisable = true;
    }
  WinData->SetOnTblDblClick([this] { WinBotBtns->GetButton(btOk)->click(); });
  layout->addWidget(WinData, 1);

  WinBotBtns = new TWinBotBtns(this, this);
  WinBotBtns->AddOkCancel([this] { btOkClick(); }, {});
  layout->addWidget(WinBotBtns);

  // At least as wide as the commands above the grid and the tree need, so none of them hides
  // behind the tool bar's overflow button.
  int width = std::max(kClientSize, WinData->WinTbl->WinToolBar->ToolBar->sizeHint().width());
  if (WinData->WinTreeGrp)
    width += WinData->WinTreeGrp->NeededWidth() + WinData->Splitter->handleWidth();
  resize(width, kClientSize);
}

void TWinSelVal::btOkClick() {
  Value = WinData->RecId();
}

bool TWinSelVal::Execute() {
  WinData->SetRecId(Value);
  CenterFormOnControl(ParentPosition, this);
  return ExecModal(*this) == mrOk;
}

void TWinSelVal::showEvent(QShowEvent* AEvent) {
  QDialog::showEvent(AEvent);
  if (!WinData) return;
  // The keyboard goes to the records: arrows move, Enter confirms. A view that gets the focus
  // without a current row makes its first row current; when the starting value put the focus
  // on no row, confirming must still answer null.
  TTblView* vt = WinData->WinTbl->vt;
  if (!vt->currentIndex().isValid()) vt->setCurrentIndex(QModelIndex());
  WinData->WinTbl->SetFocus();
}
