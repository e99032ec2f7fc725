/*
 * Shows an object's grid and, when its records are filed in a group hierarchy, a group tree beside
 * it in a splitter. TWinData creates the grid, adds the tree after any successful Init call, and
 * wires the tree to the grid. Focusing a group sets the grid's group and reopens it. A drop from
 * the grid hands the group id to the grid, and a rename reopens the grid on the same record.
 * Before a group is deleted, its records and those of its subgroups move to the root group.
 * TWinTreeGrp mirrors the loaded TTree in a QTreeWidget whose nodes carry pointers to their items,
 * and TTreeGrpView hands drag events to it.
 */
#include "ui/windata.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QSettings>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <vector>

#include "db/errors.h"
#include "db/fbclient.h"
#include "db/format.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "meta/obj.h"
#include "meta/uoa.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/settings.h"
#include "ui/winbtns.h"
#include "ui/wincard.h"

namespace {

// The group every hierarchy starts from; records of deleted groups move there.
constexpr int kRootGrpId = 1;
// The tree's least starting width, and also the least width the grid gets when the splitter is
// first sized.
constexpr int kTreeWidth = 200;

// The group's name as the input card asks for it: labelled with the name field's caption and
// refused when empty, in the words the record editor uses for an empty required value.
bool InputGroupName(const TObj& AGrpObj, const QString& ACaption, bool ANew, QString& AName,
                    QWidget* AOwner, QWidget* AParentPosition) {
  // The "Name" field supplies both the card's label and the field caption in the refusal.
  const TFld* name = AGrpObj.GetFldBySId(QStringLiteral("Name"));
  return InputStrCard(
      ACaption, AName, AOwner, AParentPosition, name->Capt(), [&](const QString& AValue) {
        // Only blank text, spaces included, raises and so refuses the input; any other text
        // passes.
        if (!AValue.trimmed().isEmpty()) return;
        // The placeholders are filled in order: the verb chosen by ANew, the object's caption and
        // the field's caption.
        RaiseExceptionPosFmt(QStringLiteral("Невозможно %s запись для объекта \"%s\", т.к. для "
                                            "поля \"%s\" не указано значение."),
                             {ANew ? QStringLiteral("добавить") : QStringLiteral("изменить"),
                              AGrpObj.Capt(), name->Capt()});
      });
}

}  // namespace

// ---------------------------------------------------------------- TTreeGrpView

TTreeGrpView::TTreeGrpView(TWinTreeGrp* AWinTreeGrp, QWidget* AParent)
    : QTreeWidget(AParent), FWinTreeGrp(AWinTreeGrp) {}

// When the cut-text tool tip handles the event, the tree widget's own handling is skipped.
bool TTreeGrpView::viewportEvent(QEvent* AEvent) {
  return ShowCutTextToolTip(*this, AEvent) || QTreeWidget::viewportEvent(AEvent);
}

void TTreeGrpView::dragEnterEvent(QDragEnterEvent* AEvent) {
  // Entering anywhere from the grid: the moves over the nodes decide.
  if (AEvent->source() && AEvent->source() == FWinTreeGrp->DragSource.data())
    AEvent->acceptProposedAction();
  else
    AEvent->ignore();
}

// Acceptance is decided per position, so the pointer shows no-drop over the empty area below the
// last node.
void TTreeGrpView::dragMoveEvent(QDragMoveEvent* AEvent) {
  if (FWinTreeGrp->AcceptDrop(AEvent->source(), AEvent->position().toPoint()))
    AEvent->acceptProposedAction();
  else
    AEvent->ignore();
}

void TTreeGrpView::dropEvent(QDropEvent* AEvent) {
  const QObject* source = AEvent->source();
  const QPoint pos = AEvent->position().toPoint();
  // Checked again at the drop point, since the pointer may have left every node since the last
  // move.
  if (!FWinTreeGrp->AcceptDrop(source, pos)) {
    AEvent->ignore();
    return;
  }
  AEvent->acceptProposedAction();
  Guarded([this, source, pos] { FWinTreeGrp->DropAt(source, pos); })();
}

// ---------------------------------------------------------------- TWinTreeGrp

TWinTreeGrp::TWinTreeGrp(QWidget* AOwner, QWidget* AParent)
    : QWidget(AParent), Owner(AOwner), Tree(std::make_unique<TTree>()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  WinToolBar = std::make_unique<TWinToolBar>(this, this);
  WinToolBar->AddBtn(btAdd, QStringLiteral("Добавить"), [this] { btAddClick(); });
  WinToolBar->AddBtn(btEdit, QStringLiteral("Изменить"), [this] { btEditClick(); });
  WinToolBar->AddBtn(btDel, QStringLiteral("Удалить"), [this] { btDelClick(); });
  layout->addWidget(WinToolBar->ToolBar.data());

  // The view gets this widget so that its drag events can ask it.
  vt = new TTreeGrpView(this, this);
  vt->setObjectName(QStringLiteral("vt"));
  layout->addWidget(vt);
  vt->setColumnCount(1);
  vt->setHeaderHidden(true);
  vt->setSelectionMode(QAbstractItemView::SingleSelection);
  vt->setEditTriggers(QAbstractItemView::NoEditTriggers);
  vt->setTextElideMode(Qt::ElideRight);
  vt->setAcceptDrops(true);
  // The tree takes drops but never starts a drag of its own nodes.
  vt->setDragDropMode(QAbstractItemView::DropOnly);
  vt->setDropIndicatorShown(false);
  // Focusing this widget focuses the tree.
  setFocusProxy(vt);

  // Keys of the commands act only while the command is enabled: the actions' own shortcuts.
  const std::pair<TBtnType, QKeySequence> keys[] = {
      {btAdd, Qt::Key_Insert}, {btEdit, Qt::Key_F2}, {btDel, Qt::Key_Delete}};
  // Each action joins the view, and the shortcut context limits its key to the tree having focus.
  for (const auto& [type, key] : keys) {
    QAction* action = WinToolBar->GetByBtnType(type)->Btn;
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    vt->addAction(action);
  }

  // A change of current node is the only path to FocusChanged apart from FocusNode's own check.
  connect(vt, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* ACurrent) {
    Guarded([this, ACurrent] { FocusChanged(ACurrent); })();
  });
  // The tree's callback goes through this widget's member, so that it can be set after
  // construction and cleared later, as TWinData does.
  Tree->OnBeforeDelete = [this](TTreeItem* AItem) {
    if (OnBeforeDelete) OnBeforeDelete(AItem);
  };
}

// Members such as Tree are destroyed before the QWidget base deletes its children, so the view is
// deleted here while the items its nodes point to still exist.
TWinTreeGrp::~TWinTreeGrp() {
  // The nodes point into the loaded tree; their removal must not reach the handlers.
  vt->blockSignals(true);
  delete vt;
  vt = nullptr;
}

// The pointer is stored by AddNode in column 0 under Qt::UserRole, so the item must outlive its
// node.
TTreeItem* TWinTreeGrp::NodeItem(const QTreeWidgetItem* ANode) {
  return reinterpret_cast<TTreeItem*>(ANode->data(0, Qt::UserRole).value<quintptr>());
}

// A null parent makes a top-level node of the view.
QTreeWidgetItem* TWinTreeGrp::AddNode(QTreeWidgetItem* AParentNode, TTreeItem* AItem) {
  auto* node = AParentNode ? new QTreeWidgetItem(AParentNode) : new QTreeWidgetItem(vt);
  node->setText(0, AItem->Capt());
  node->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(AItem)));
  return node;
}

void TWinTreeGrp::Init(TObj* AObj) {
  // Nodes are cleared before Load, so none keeps pointing at items that Load may replace.
  vt->clear();
  Tree->Load(AObj);
  if (!Tree->RootTreeItem) return;
  // Without recursion, children in the items' order: a hierarchy may be deep.
  std::vector<std::pair<QTreeWidgetItem*, TTreeItem*>> pending{{nullptr, Tree->RootTreeItem.get()}};
  QTreeWidgetItem* root = nullptr;
  while (!pending.empty()) {
    // Children are pushed last to first, so the first child is popped first. For children A, B, C
    // the stack receives C, B, A, and A comes out next.
    const auto [parentNode, item] = pending.back();
    pending.pop_back();
    QTreeWidgetItem* node = AddNode(parentNode, item);
    // Only the root entry has no parent node, so root is set exactly once.
    if (!parentNode) root = node;
    for (int i = item->TreeItemList.Count() - 1; i >= 0; --i)
      pending.emplace_back(node, item->TreeItemList[i]);
  }
  // Root is never null here: the loop always starts with the root entry.
  root->setExpanded(true);
}

void TWinTreeGrp::FocusChanged(QTreeWidgetItem* ANode) {
  // While Deleting is set, the node the view moves to on removal reports a null id. FocusNode then
  // sees a difference and reports the chosen node.
  FRecId = !ANode || Deleting ? Variant::Null() : Variant(NodeItem(ANode)->Id());
  if (OnChangeFocus) OnChangeFocus();
}

void TWinTreeGrp::FocusNode(QTreeWidgetItem* ANode) {
  // setCurrentItem only fires currentItemChanged when the current node really changes.
  vt->setCurrentItem(ANode);
  vt->scrollToItem(ANode);
  // The view may have made it current already (while a node was removed), without telling.
  if (FRecId != Variant(NodeItem(ANode)->Id())) FocusChanged(ANode);
}

bool TWinTreeGrp::SetFocusRecId(const Variant& AGrpId) {
  if (AGrpId.isNull()) return false;
  const int id = VarAsInt(AGrpId);
  // The search walks every node depth first and stops at the first match, so duplicate ids resolve
  // to the one nearest the top.
  for (QTreeWidgetItemIterator it(vt); *it; ++it) {
    if (NodeItem(*it)->Id() == id) {
      FocusNode(*it);
      return true;
    }
  }
  return false;
}

int TWinTreeGrp::NeededWidth() const {
  // 200 pixels, or what the group commands need with the fonts at hand: a command pushed
  // into the tool bar's overflow menu is one a user does not find.
  return std::max(kTreeWidth, WinToolBar->ToolBar->sizeHint().width());
}

void TWinTreeGrp::SetReadOnly(bool AValue) {
  // Disabled actions also ignore their shortcut keys.
  WinToolBar->SetEnabled(!AValue);
}

void TWinTreeGrp::btAddClick() {
  QTreeWidgetItem* node = vt->currentItem();
  // The Enabled check also stops direct calls while read-only; with no current node nothing
  // happens.
  if (!WinToolBar->GetByBtnType(btAdd)->Enabled() || !node) return;
  QString capt;
  // A cancelled input adds nothing.
  if (!InputGroupName(*Tree->Obj(), QStringLiteral("Добавление группы"), true, capt, Owner, vt))
    return;
  std::unique_ptr<TTreeItem> item = Tree->CreateTreeItem();
  item->SetCapt(capt);
  // The new group goes under the current node's item, and its node is added there too. The parent
  // is then expanded so the group can be seen, though focus stays on the parent.
  TTreeItem* added = Tree->Add(NodeItem(node), std::move(item));
  AddNode(node, added);
  node->setExpanded(true);
}

void TWinTreeGrp::btEditClick() {
  QTreeWidgetItem* node = vt->currentItem();
  if (!WinToolBar->GetByBtnType(btEdit)->Enabled() || !node) return;
  // The root has no parent node and cannot be renamed.
  if (!node->parent()) RaiseExceptionPos(QStringLiteral("Корневой элемент изменить нельзя."), vt);
  TTreeItem* item = NodeItem(node);
  QString capt = item->Capt();
  if (!InputGroupName(*Tree->Obj(), QStringLiteral("Изменение группы"), false, capt, Owner, vt))
    return;
  // The caption is stored from the item; a failed store gives it back its old one.
  const QString field = Tree->Obj()->GetFldBySId(QStringLiteral("Name"))->Field();
  // The stored field value is kept, not the caption, so the exact old value can be put back.
  const Variant old = item->FldByField(field).Value;
  item->SetCapt(capt);
  try {
    Tree->Update(item);
  } catch (...) {
    item->FldByField(field).Value = old;
    throw;
  }
  node->setText(0, item->Capt());
  if (OnAfterRename) OnAfterRename(item);
}

void TWinTreeGrp::btDelClick() {
  QTreeWidgetItem* node = vt->currentItem();
  if (!WinToolBar->GetByBtnType(btDel)->Enabled() || !node) return;
  QTreeWidgetItem* parent = node->parent();
  if (!parent) RaiseExceptionPos(QStringLiteral("Корневой элемент удалить нельзя."), vt);
  TTreeItem* item = NodeItem(node);
  // The count is used only for the wording of the question.
  const int subgroups = Tree->CountSubItems(item);
  const QString question =
      subgroups == 0
          ? QStringLiteral("Удалить группу?")
          : Format(QStringLiteral("Удалить группу \"%s\"? Вместе с ней будут удалены "
                                  "подгруппы: %d; их записи перейдут в корневую группу."),
                   {item->Capt(), subgroups});
  if (MsgDlgPos(question, TMsgDlgType::Confirmation, TMsgDlgBtn::Yes | TMsgDlgBtn::No, vt) != mrYes)
    return;
  // The tree's delete fires OnBeforeDelete, which moves the records, before the node leaves the
  // view.
  Tree->Delete(item);
  // Next sibling, else previous sibling, else the parent.
  const int index = parent->indexOfChild(node);
  QTreeWidgetItem* next = index + 1 < parent->childCount() ? parent->child(index + 1)
                          : index > 0                      ? parent->child(index - 1)
                                                           : parent;
  // The flag blanks FRecId for the focus change the removal may cause.
  Deleting = true;
  delete node;
  Deleting = false;
  FocusNode(next);
}

bool TWinTreeGrp::AcceptDrop(const QObject* ASource, const QPoint& APos) const {
  // itemAt is null over empty space, so only drops on a node qualify.
  return ASource && ASource == DragSource.data() && vt->itemAt(APos);
}

void TWinTreeGrp::DropAt(const QObject* ASource, const QPoint& APos) {
  // Repeated so that a direct call cannot report a drop the view would refuse.
  if (!AcceptDrop(ASource, APos)) return;
  const int id = NodeItem(vt->itemAt(APos))->Id();
  if (OnDragDrop) OnDragDrop(id);
}

// ---------------------------------------------------------------- TWinData

TWinData::TWinData(QWidget* AOwner, QWidget* AParent) : QWidget(AParent), Owner(AOwner) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The grid starts alone in the layout; AddGroupTree may later move it into a splitter.
  WinTbl = new TWinTbl(AOwner, this);
  layout->addWidget(WinTbl);
  setFocusProxy(WinTbl);
}

TWinData::~TWinData() {
  // Only the tree's pane width is kept, and only when a user key was built.
  if (Splitter && !FTreeWidthKey.isEmpty())
    ProgramSettings()->setValue(FTreeWidthKey, Splitter->sizes().value(0));
  // The tree's handlers reach into the grid, which may go first.
  if (WinTreeGrp) {
    // These callbacks capture this and reach WinTbl, so they are cleared before the tree could
    // call them.
    WinTreeGrp->OnChangeFocus = nullptr;
    WinTreeGrp->OnDragDrop = nullptr;
    WinTreeGrp->OnBeforeDelete = nullptr;
    WinTreeGrp->OnAfterRename = nullptr;
  }
}

void TWinData::InitById(int AId) {
  WinTbl->InitById(AId);
  AddGroupTree();
}

void TWinData::InitBySId(TObj* AObj, TObjLink* AObjLink, const QString& ATblSId) {
  WinTbl->InitBySId(AObj, AObjLink, ATblSId);
  AddGroupTree();
}

bool TWinData::InitByUser(TObj* AObj, TObjLink* AObjLink, int AUserId, bool ARaise) {
  // When the user may not see the object, no tree is added and false is returned.
  if (!WinTbl->InitByUser(AObj, AObjLink, AUserId, ARaise)) return false;
  AddGroupTree();
  return true;
}

void TWinData::AddGroupTree() {
  TObj* obj = WinTbl->Obj();
  // A second Init adds no second tree; objects without a hierarchy get none.
  if (WinTreeGrp || !obj || !obj->HasTree()) return;
  // If Init raises, the unique_ptr frees the half-built tree; ownership passes to the widget
  // parent only after Init succeeds.
  auto tree = std::make_unique<TWinTreeGrp>(Owner, this);
  tree->Init(obj->GetObjTreeLink()->ParentObj());
  // Set before the tree can delete anything, so the records move inside the delete.
  tree->OnBeforeDelete = [this](TTreeItem* AItem) { MoveGroupRecords(AItem); };
  WinTreeGrp = tree.release();

  Splitter = new QSplitter(Qt::Horizontal, this);
  Splitter->setChildrenCollapsible(false);
  // The grid moves from the layout into the splitter, and the layout then holds the splitter.
  layout()->removeWidget(WinTbl);
  Splitter->addWidget(WinTreeGrp);
  Splitter->addWidget(WinTbl);
  // The grid takes whatever the window gains or loses.
  Splitter->setStretchFactor(0, 0);
  Splitter->setStretchFactor(1, 1);
  // A remembered positive width replaces the needed one.
  int treeWidth = WinTreeGrp->NeededWidth();
  if (const QString user = UserSettingsGroup(); !user.isEmpty()) {
    FTreeWidthKey = user + QStringLiteral("/Data/") + obj->Table() + QStringLiteral("/TreeWidth");
    const int remembered = ProgramSettings()->value(FTreeWidthKey).toInt();
    if (remembered > 0) treeWidth = remembered;
  }
  // For a window 800 wide and a tree of 200, the sizes are 200 and 600. For a window 300 wide, the
  // grid still gets max(100, 200) = 200.
  Splitter->setSizes({treeWidth, std::max(width() - treeWidth, kTreeWidth)});
  layout()->addWidget(Splitter);

  // Also a window that is only positioned, never opened (a picker), follows the right.
  ApplyTreeRight();
  WinTbl->AttachGroupTree();
  // Only drags from the grid's view are taken.
  WinTreeGrp->DragSource = WinTbl->vt;
  WinTreeGrp->OnChangeFocus = [this] { GroupFocusChanged(); };
  WinTreeGrp->OnDragDrop = [this](int AGrpId) { WinTbl->DropOnGroup(AGrpId); };
  // The grid may show the group's name in its rows: they are read again, on the same record.
  WinTreeGrp->OnAfterRename = [this](TTreeItem*) {
    const Variant rec = WinTbl->RecId();
    ReopenGrid();
    if (!rec.isNull()) WinTbl->SetRecId(rec);
  };
}

void TWinData::ReopenGrid() {
  // Open expects a closed grid, whatever state positioning finds it in.
  WinTbl->Close();
  WinTbl->Open();
}

void TWinData::GroupFocusChanged() {
  const Variant group = WinTreeGrp->RecId();
  // The group is set before the grid reopens, so Open reads it. A null group leaves the grid
  // closed.
  WinTbl->SetGroupId(group);
  WinTbl->Close();
  if (!group.isNull()) WinTbl->Open();
}

bool TWinData::FocusGroup(const Variant& AGrpId) {
  const Variant before = WinTreeGrp->RecId();
  // When the group is not found the focus stays, and the caller decides what the grid does.
  if (!WinTreeGrp->SetFocusRecId(AGrpId)) return false;
  // Already focused: no focus change opens the grid.
  if (WinTreeGrp->RecId() == before) GroupFocusChanged();
  return true;
}

void TWinData::Open() {
  if (!WinTreeGrp) {
    ReopenGrid();
    return;
  }
  // Without a root group, the grid follows whatever group is focused and stays closed when none
  // is.
  if (!FocusGroup(kRootGrpId)) GroupFocusChanged();
  ApplyTreeRight();
}

void TWinData::ApplyTreeRight() {
  TObj* obj = WinTbl->Obj();
  // Access is read before the rights object is asked, so a change of rights shows on the next
  // Open.
  obj->ReadAcc();
  WinTreeGrp->SetReadOnly(!obj->UOA()->Tree());
}

Variant TWinData::RecId() const {
  return WinTbl->RecId();
}

void TWinData::SetRecId(const Variant& AValue) {
  if (!WinTreeGrp) {
    ReopenGrid();
    if (!AValue.isNull()) WinTbl->SetRecId(AValue);
    return;
  }
  if (AValue.isNull()) {
    if (!FocusGroup(kRootGrpId)) GroupFocusChanged();
    return;
  }
  // The record's group; a record without one (or gone) reads as 0, which no group has.
  TObj* obj = WinTbl->Obj();
  const QString field = obj->GetObjTreeLink()->ChildFld()->Field();
  const QString key = obj->PKFld->Field();
  Variant group = 0;
  {
    std::unique_ptr<fb::Statement> s = DB->CreateIBSQLS();
    // The closer closes the statement when the block is left, also when the query raises.
    fb::CloseOnExit closer(*s);
    s->SetSql(Format(QStringLiteral("select %s\nfrom %s\nwhere %s = :%s"),
                     {field, obj->Table(), key, key}));
    s->SetParam(key, VarAsInt(AValue));
    s->ExecQuery();
    // No row, or a null group, keeps 0.
    if (!s->Eof() && !s->Field(0).isNull()) group = s->Field(0);
  }
  // Not in the tree: the grid opens on the focused group as it is.
  if (!FocusGroup(group)) ReopenGrid();
  // The record is positioned only after the grid is open on its group.
  WinTbl->SetRecId(AValue);
}

void TWinData::SetOnTblDblClick(TTblNotify AHandler) {
  WinTbl->OnDblClick = std::move(AHandler);
}

void TWinData::MoveGroupRecords(TTreeItem* AItem) {
  TObj* obj = WinTbl->Obj();
  TObjLink* link = obj->GetObjTreeLink();
  TObj* grp = link->ParentObj();
  // The link's child field is the grid table's column that names a record's group.
  const QString field = link->ChildFld()->Field();
  std::unique_ptr<fb::Statement> s = DB->CreateIBSQLC();
  // The subquery selects every group whose Lft lies between the deleted group's Lft and Rgt, the
  // group itself included. Their records get the root group's id.
  s->SetSql(Format(QStringLiteral("update %s T0\n"
                                  "set T0.%s = :ROOT\n"
                                  "where T0.%s in (\n"
                                  "  select T1.%s\n"
                                  "  from %s T1\n"
                                  "  where T1.%s >= :LFT and T1.%s <= :RGT)"),
                   {obj->Table(), field, field, grp->PKFld->Field(), grp->Table(),
                    grp->GetFldBySId(QStringLiteral("Lft"))->Field(),
                    grp->GetFldBySId(QStringLiteral("Rgt"))->Field()}));
  s->SetParam(QStringLiteral("ROOT"), kRootGrpId);
  s->SetParam(QStringLiteral("LFT"), AItem->Lft());
  s->SetParam(QStringLiteral("RGT"), AItem->Rgt());
  s->ExecQuery();
}
