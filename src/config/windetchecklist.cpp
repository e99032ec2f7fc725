/*
 * Shows an object's detail child links as a flat check list and lets the user tick the ones that
 * one detail book uses. SetObj rebuilds the rows from the object's ChildList. SetDetBookId shows
 * the check boxes and ticks the rows whose link id appears as DEP_ID in DETDEP for that book.
 * SaveClick replaces that book's DETDEP rows with one row per ticked node. FQuiet is a counter
 * that keeps changes made by the code from setting FModified, so only the user's ticks make
 * AskSave ask. Each node holds a raw pointer to a TCheckItem owned by Items.
 */
#include "config/windetchecklist.h"

#include <QHeaderView>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "db/fbclient.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "meta/obj.h"
#include "meta/objlist.h"
#include "records/atr.h"
#include "records/atritem.h"
#include "records/writebracket.h"
#include "ui/dialogs.h"
#include "ui/winbtns.h"

namespace {

// The role under which each node stores the raw pointer to its TCheckItem.
constexpr int kItemRole = Qt::UserRole;

// Turns the stored void pointer back into the item. The pointer stays valid only while Items still
// owns that item, which is until the next SetObj.
TCheckItem* NodeItem(const QTreeWidgetItem* ANode) {
  return static_cast<TCheckItem*>(ANode->data(0, kItemRole).value<void*>());
}

}  // namespace

TWinDetCheckList::TWinDetCheckList(QWidget* AOwner, QWidget* AParent)
    : QWidget(AParent), Owner(AOwner), IBSQLS(DB->CreateIBSQLS()), IBSQLC(DB->CreateIBSQLC()) {
  setObjectName(QStringLiteral("WinDetCheckList"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Panel = this;
  WinToolBar = std::make_unique<TWinToolBar>(this, this);
  WinToolBar->AddBtn(btSave, QStringLiteral("Сохранить"), [this] { SaveClick(); });
  // Save starts disabled. SetDetBookId enables it only while a detail book is bound.
  WinToolBar->GetByBtnType(btSave)->SetEnabled(false);
  layout->addWidget(WinToolBar->ToolBar.data());
  vt = new QTreeWidget(this);
  vt->setObjectName(QStringLiteral("vt"));
  vt->setColumnCount(1);
  vt->setHeaderHidden(true);
  vt->setRootIsDecorated(false);
  vt->setSelectionMode(QAbstractItemView::SingleSelection);
  vt->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(vt, 1);
  setFocusProxy(vt);
  // Any item change, a check toggle included, marks the list modified. This holds only outside
  // FQuiet sections and while a book is bound, because with no book there are no boxes to change.
  connect(vt, &QTreeWidget::itemChanged, this, [this] {
    if (!FQuiet && FDetBookId.isAssigned()) FModified = true;
  });
}

TWinDetCheckList::~TWinDetCheckList() = default;

void TWinDetCheckList::SetObj(TObj* AValue) {
  // Raised so that clearing and refilling the tree records no modification.
  ++FQuiet;
  vt->setUpdatesEnabled(false);
  // The tree is cleared before Items, so no node outlives the item its pointer refers to.
  vt->clear();
  Items.Clear();
  FObj = AValue;
  FModified = false;
  if (FObj)
    for (TObjLink* link : FObj->ChildList) {
      // Only links whose Det() is true are offered.
      if (!link->Det()) continue;
      TCheckItem* item = Items.Add(std::make_unique<TCheckItem>(link));
      auto* node = new QTreeWidgetItem(vt);
      node->setData(0, kItemRole, QVariant::fromValue(static_cast<void*>(item)));
      node->setText(0, link->ChildFld()->Obj()->Capt2());
    }
  vt->setUpdatesEnabled(true);
  // FQuiet drops before ShowCheckBoxes, which raises it again itself. The boxes come back
  // unticked, so the book's ticks are shown again only by a later SetDetBookId.
  --FQuiet;
  ShowCheckBoxes(FDetBookId.isAssigned());
}

void TWinDetCheckList::ShowCheckBoxes(bool AShow) {
  ++FQuiet;
  for (int i = 0; i < vt->topLevelItemCount(); ++i)
    vt->topLevelItem(i)->setData(0, Qt::CheckStateRole,
                                 AShow ? QVariant(Qt::Unchecked) : QVariant());
  --FQuiet;
}

void TWinDetCheckList::SetDetBookId(const Variant& AValue) {
  FDetBookId = AValue;
  // Rebinding drops the unsaved flag without asking; AskSave is the step that asks.
  FModified = false;
  ShowCheckBoxes(FDetBookId.isAssigned());
  WinToolBar->GetByBtnType(btSave)->SetEnabled(FDetBookId.isAssigned());
  if (!FDetBookId.isAssigned()) return;
  ++FQuiet;
  // TLeave lowers FQuiet on every exit, an exception from the query included, so a failed read
  // cannot leave the list quiet for good.
  struct TLeave {
    int& Counter;
    ~TLeave() { --Counter; }
  } leave{FQuiet};
  fb::CloseOnExit closer(*IBSQLS);
  IBSQLS->SetSql(QStringLiteral("select DEP_ID from DETDEP where DETBOOK_ID = :DETBOOK_ID"));
  IBSQLS->SetParam(QStringLiteral("DETBOOK_ID"), FDetBookId);
  for (IBSQLS->ExecQuery(); !IBSQLS->Eof(); IBSQLS->Next()) {
    const int depId = VarAsInt(IBSQLS->Field(QStringLiteral("DEP_ID")));
    // Each DEP_ID ticks the first node with the same link id. DEP_IDs that match no shown node are
    // ignored.
    for (int i = 0; i < vt->topLevelItemCount(); ++i) {
      QTreeWidgetItem* node = vt->topLevelItem(i);
      if (NodeItem(node)->ObjLink->Id() != depId) continue;
      node->setCheckState(0, Qt::Checked);
      break;
    }
  }
}

void TWinDetCheckList::SaveClick() {
  // With no book bound there is nothing to save to.
  if (!FDetBookId.isAssigned()) return;
  TWriteBracket bracket;
  // The code replaces rows rather than comparing them. If links 5 and 9 are ticked, the book ends
  // with exactly two DETDEP rows, whatever rows it had before.
  IBSQLC->SetSql(QStringLiteral("delete from DETDEP where DETBOOK_ID = :DETBOOK_ID"));
  IBSQLC->SetParam(QStringLiteral("DETBOOK_ID"), FDetBookId);
  IBSQLC->ExecQuery();
  TObj* detDep = DB->ObjList->GetObjByTable(QStringLiteral("DETDEP"));
  for (int i = 0; i < vt->topLevelItemCount(); ++i) {
    QTreeWidgetItem* node = vt->topLevelItem(i);
    if (node->checkState(0) != Qt::Checked) continue;
    TAtr atr;
    atr.SetObj(detDep);
    // Defaults are set first, so the two key fields set next take the place of any default.
    atr.SetDefaultValues();
    atr.GetByField(QStringLiteral("DETBOOK_ID"))->SetValue(FDetBookId);
    atr.GetByField(QStringLiteral("DEP_ID"))->SetValue(NodeItem(node)->ObjLink->Id());
    atr.Post();
  }
  // The commit comes only after every ticked row has been posted.
  bracket.Commit();
  // The flag is cleared only after Commit returns, so an exception leaves the list marked
  // modified.
  FModified = false;
}

void TWinDetCheckList::AskSave() {
  // Yes saves. Any other answer clears the flag: the ticks stay on screen but are no longer
  // reported as modified.
  if (!FModified) return;
  if (MsgDlgPos(QStringLiteral("Сохранить изменения?"), TMsgDlgType::Confirmation,
                TMsgDlgBtn::Yes | TMsgDlgBtn::No, vt) == mrYes)
    SaveClick();
  else
    FModified = false;
}
