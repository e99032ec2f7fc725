/*
 * Binds the field tree of one object to one stored table layout. SetTblId loads the layout and
 * ticks each column's field, opening reference nodes on the way. SaveClick rebuilds the layout's
 * columns from the ticked leaves and saves them in one write bracket. The TQuiet guard raises
 * FQuiet around the program's own changes, so the itemChanged handler marks FModified only for the
 * user's ticks. AskSave offers to save those ticks.
 */
#include "config/wintreetbl.h"

#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "db/codetypes.h"
#include "db/utils.h"
#include "layouts/tbl.h"
#include "meta/obj.h"
#include "records/writebracket.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/winbtns.h"
#include "ui/wintreeobj.h"

namespace {

// Counts the program's own changes of the tree while it lives.
class TQuiet {
 public:
  // Guards nest: each one adds one and takes it away when it is destroyed. FQuiet therefore stays
  // positive while any guarded method runs, even when one calls another (SetTblId calls
  // ShowCheckBoxes).
  explicit TQuiet(int& ACounter) : FCounter(ACounter) { ++FCounter; }
  ~TQuiet() { --FCounter; }
  TQuiet(const TQuiet&) = delete;
  TQuiet& operator=(const TQuiet&) = delete;

 private:
  int& FCounter;
};

}  // namespace

TWinTreeTbl::TWinTreeTbl(QWidget* AOwner, QWidget* AParent)
    : QWidget(AParent), Owner(AOwner), Tbl(std::make_unique<TTbl>()) {
  setObjectName(QStringLiteral("WinTreeTbl"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Panel = this;
  WinToolBar = std::make_unique<TWinToolBar>(this, this);
  WinToolBar->AddBtn(btSave, QStringLiteral("Сохранить"), [this] { SaveClick(); });
  layout->addWidget(WinToolBar->ToolBar.data());
  WinTreeObj = new TWinTreeObj(this, this);
  WinTreeObj->BreakSuffix = QStringLiteral(" (break)");
  // vt is the inner tree widget of WinTreeObj; every check box lives in its column 0.
  vt = WinTreeObj->vt;
  layout->addWidget(WinTreeObj, 1);
  setFocusProxy(vt);
  // Runs after the field tree built the fields of an opened reference.
  connect(vt, &QTreeWidget::itemExpanded, this,
          [this](QTreeWidgetItem* ANode) { Guarded([this, ANode] { NodesBuilt(ANode); })(); });
  // A check-state change counts as unsaved work only when no guard is active, check boxes are
  // shown and the node is checkable.
  connect(vt, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* ANode) {
    if (!FQuiet && FCheckBoxes && Checkable(ANode)) FModified = true;
  });
  WinToolBar->GetByBtnType(btSave)->SetEnabled(false);
}

TWinTreeTbl::~TWinTreeTbl() = default;

bool TWinTreeTbl::Checkable(const QTreeWidgetItem* ANode) {
  const TFld* fld = TWinTreeObj::NodeFld(ANode);
  // Reference nodes (ftFK) and nodes with no field get no check box: references are opened, not
  // ticked.
  return fld && fld->FldType() != ftFK;
}

void TWinTreeTbl::Init(TObj* AObj) {
  TQuiet quiet(FQuiet);
  WinTreeObj->Init(AObj);
  // The rebuilt nodes carry no ticks, so nothing is unsaved. With check boxes on, each new
  // checkable node gets an unchecked box.
  FModified = false;
  if (FCheckBoxes) ShowCheckBoxes(true);
}

void TWinTreeTbl::ShowCheckBoxes(bool AShow) {
  TQuiet quiet(FQuiet);
  FCheckBoxes = AShow;
  for (QTreeWidgetItemIterator it(vt); *it; ++it)
    if (Checkable(*it))
      (*it)->setData(0, Qt::CheckStateRole, AShow ? QVariant(Qt::Unchecked) : QVariant());
}

void TWinTreeTbl::NodesBuilt(QTreeWidgetItem* ANode) {
  if (!FCheckBoxes) return;
  TQuiet quiet(FQuiet);
  for (int i = 0; i < ANode->childCount(); ++i) {
    QTreeWidgetItem* child = ANode->child(i);
    if (Checkable(child) && !child->data(0, Qt::CheckStateRole).isValid())
      child->setCheckState(0, Qt::Unchecked);
  }
}

void TWinTreeTbl::SetTblId(const Variant& AValue) {
  TQuiet quiet(FQuiet);
  FTblId = AValue;
  FModified = false;
  // Painting is held back while many nodes change, then one repaint follows.
  vt->setUpdatesEnabled(false);
  ShowCheckBoxes(false);
  vt->collapseAll();
  WinToolBar->GetByBtnType(btSave)->SetEnabled(FTblId.isAssigned());
  if (FTblId.isAssigned()) {
    Tbl->LoadById(VarAsInt(FTblId), true);
    if (Tbl->TblTree) {
      ShowCheckBoxes(true);
      // Each root column of the layout is matched against the top-level nodes of the tree.
      for (const TTblTree* column : Tbl->TblTree->TblTreeList) Mark(*column, nullptr);
      if (vt->topLevelItemCount() > 0) vt->scrollToItem(vt->topLevelItem(0));
    }
  }
  vt->setUpdatesEnabled(true);
  vt->viewport()->update();
}

void TWinTreeTbl::Mark(const TTblTree& ALayoutNode, QTreeWidgetItem* AParentNode) {
  // Searches one level only: the top level for a root column, otherwise the children of the
  // reference matched one call above. A column whose field is not found there is skipped together
  // with all its children.
  const int count = AParentNode ? AParentNode->childCount() : vt->topLevelItemCount();
  QTreeWidgetItem* found = nullptr;
  for (int i = 0; i < count && !found; ++i) {
    QTreeWidgetItem* node = AParentNode ? AParentNode->child(i) : vt->topLevelItem(i);
    if (TWinTreeObj::NodeFld(node) == ALayoutNode.Fld()) found = node;
  }
  if (!found) return;
  if (Checkable(found)) found->setCheckState(0, Qt::Checked);
  if (!ALayoutNode.Fld() || ALayoutNode.Fld()->FldType() != ftFK) return;
  // The layout needs this reference open: its fields are built now.
  WinTreeObj->BuildChildren(found);
  NodesBuilt(found);
  for (const TTblTree* child : ALayoutNode.TblTreeList) Mark(*child, found);
  found->setExpanded(true);
}

bool TWinTreeTbl::Collect(QTreeWidgetItem* ANode, TTblTree& AAbove) {
  auto column = std::make_unique<TTblTree>();
  column->SetFld(TWinTreeObj::NodeFld(ANode));
  column->Parent = &AAbove;
  // A node counts itself only as a ticked checkable leaf. A reference counts when anything below
  // it counts. Example: reference A with a ticked leaf B: Collect(B) adds B's column under A's and
  // returns true, so A's column is added to the root.
  bool counts = ANode->childCount() == 0 && Checkable(ANode) && ANode->checkState(0) == Qt::Checked;
  for (int i = 0; i < ANode->childCount(); ++i)
    counts = Collect(ANode->child(i), *column) || counts;
  if (counts) AAbove.TblTreeList.Add(std::move(column));
  return counts;
}

void TWinTreeTbl::SaveClick() {
  if (!FTblId.isAssigned() || !Tbl->TblTree) return;
  TTblTree& root = *Tbl->TblTree;
  // The old columns are dropped first, so the ticked tree becomes the whole layout.
  root.TblTreeList.Clear();
  for (int i = 0; i < vt->topLevelItemCount(); ++i) Collect(vt->topLevelItem(i), root);
  TWriteBracket bracket;
  Tbl->SaveTree();
  bracket.Commit();
  FModified = false;
}

void TWinTreeTbl::AskSave() {
  if (!FModified) return;
  if (MsgDlgPos(QStringLiteral("Сохранить изменения?"), TMsgDlgType::Confirmation,
                TMsgDlgBtn::Yes | TMsgDlgBtn::No, vt) == mrYes)
    SaveClick();
  else
    FModified = false;
}
