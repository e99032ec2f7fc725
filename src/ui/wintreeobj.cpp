/*
 * Builds a tree of the fields an object can reach through its reference fields, and a modal dialog
 * that picks one of them. Each node keeps its field pointer and an in-path flag in item data roles
 * of column 0; a reference node also keeps the referenced object until it is first expanded, and
 * expanding it builds its children through AddFields with the path rebuilt from the node's
 * ancestors. Each change of the current node recomputes the field and the reference path above it.
 * The dialog wraps the tree with OK and Cancel and copies the field and path out only when OK
 * closes it.
 */
#include "ui/wintreeobj.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "db/errors.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/winbtns.h"

namespace {

// Item data roles on column 0: the node's TFld pointer, whether that field already occurs in the
// path above, and the not-yet-built referenced object.
constexpr int kFldRole = Qt::UserRole;
constexpr int kInPathRole = Qt::UserRole + 1;
// The object a reference leads to while its fields are not built yet.
constexpr int kPendingObjRole = Qt::UserRole + 2;
// Width and height of the dialog in pixels.
constexpr int kClientSize = 300;

}  // namespace

// ---------------------------------------------------------------- TWinTreeObj

TWinTreeObj::TWinTreeObj(QWidget* AOwner, QWidget* AParent) : QWidget(AParent), Owner(AOwner) {
  setObjectName(QStringLiteral("WinTreeObj"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  vt = new QTreeWidget(this);
  vt->setObjectName(QStringLiteral("vt"));
  vt->setColumnCount(1);
  vt->setHeaderHidden(true);
  vt->setSelectionMode(QAbstractItemView::SingleSelection);
  vt->setEditTriggers(QAbstractItemView::NoEditTriggers);
  vt->setTextElideMode(Qt::ElideRight);
  // A long path scrolls sideways instead of being cut.
  vt->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  vt->header()->setStretchLastSection(false);
  vt->setDropIndicatorShown(false);
  layout->addWidget(vt);
  setFocusProxy(vt);
  // Keeps Fld and Path in step with the tree's current item.
  connect(vt, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* ACurrent) {
    Guarded([this, ACurrent] { FocusChanged(ACurrent); })();
  });
  // Expansion is the only signal that builds a reference's children.
  connect(vt, &QTreeWidget::itemExpanded, this,
          [this](QTreeWidgetItem* ANode) { Guarded([this, ANode] { BuildChildren(ANode); })(); });
}

// Updates are off and signals blocked while the tree is cleared, so clearing does not emit a focus
// change per item; FocusChanged(nullptr) is called directly instead, resetting Fld and Path.
void TWinTreeObj::Init(TObj* AObj) {
  vt->setUpdatesEnabled(false);
  const QSignalBlocker blocker(vt);
  vt->clear();
  FocusChanged(nullptr);
  if (AObj) {
    TFldList path(false);
    AddFields(AObj, nullptr, path);
  }
  vt->setUpdatesEnabled(true);
}

void TWinTreeObj::AddFields(TObj* AObj, QTreeWidgetItem* AParentNode, TFldList& APath) {
  for (TFld* fld : AObj->FldList) {
    // The password digest is never read into a template or a report.
    if (fld->Virt() || fld->NoTbl() || fld->Secret()) continue;
    auto* node = AParentNode ? new QTreeWidgetItem(AParentNode) : new QTreeWidgetItem(vt);
    node->setData(0, kFldRole, QVariant::fromValue(static_cast<void*>(fld)));
    TObjLink* link = AObj->ParentList.GetByFld(fld);
    // Only a reference field can be in the path; a plain field always gets false.
    const bool inPath = link && APath.IndexOf(fld) >= 0;
    node->setData(0, kInPathRole, inPath);
    // A repeated reference is shown with BreakSuffix and, by the check below, never gets children,
    // which keeps every branch finite.
    node->setText(0, inPath ? fld->Capt() + BreakSuffix : fld->Capt());
    // The tooltip shows the full chain of reference captions down to this field.
    node->setToolTip(0, APath.TextPath() + fld->Capt());
    // Plain fields, repeated references and links without a parent object stay leaves.
    if (!link || inPath || !link->ParentObj()) continue;
    // The catalogue's references reach far: a level is built when it is first opened.
    node->setData(0, kPendingObjRole, QVariant::fromValue(static_cast<void*>(link->ParentObj())));
    // The expand arrow is forced, because the node has no children until BuildChildren runs.
    node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  }
}

// Called with a node that was never a pending reference, or a second time, it returns at the
// object check and adds nothing.
void TWinTreeObj::BuildChildren(QTreeWidgetItem* ANode) {
  if (!ANode) return;
  auto* obj = static_cast<TObj*>(ANode->data(0, kPendingObjRole).value<void*>());
  if (!obj) return;
  // Clearing the pending object first keeps a second expansion from adding the fields again.
  ANode->setData(0, kPendingObjRole, QVariant());
  // If the referenced object has no listed fields, the arrow disappears after the build.
  ANode->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
  std::vector<TFld*> above;
  // Unlike FocusChanged, the path here includes the expanded node's own field: expanding C under B
  // under A collects C, B, A, and the reversed loop adds A, B, C.
  for (QTreeWidgetItem* p = ANode; p; p = p->parent()) above.push_back(NodeFld(p));
  TFldList path(false);
  for (auto it = above.rbegin(); it != above.rend(); ++it) path.Add(*it);
  AddFields(obj, ANode, path);
}

bool TWinTreeObj::SelfVT(const QObject* AObject) const {
  // Null is never the tree.
  return AObject && AObject == vt;
}

bool TWinTreeObj::DragMode() const {
  return vt->dragEnabled();
}

void TWinTreeObj::SetDragMode(bool AValue) {
  vt->setDragEnabled(AValue);
  // DragOnly lets fields leave the tree but never be dropped into it.
  vt->setDragDropMode(AValue ? QAbstractItemView::DragOnly : QAbstractItemView::NoDragDrop);
}

TFld* TWinTreeObj::NodeFld(const QTreeWidgetItem* ANode) {
  return ANode ? static_cast<TFld*>(ANode->data(0, kFldRole).value<void*>()) : nullptr;
}

bool TWinTreeObj::NodeInPath(const QTreeWidgetItem* ANode) {
  return ANode && ANode->data(0, kInPathRole).toBool();
}

// FFld is set before the null check, so a null node leaves Fld null and Path empty.
void TWinTreeObj::FocusChanged(QTreeWidgetItem* ANode) {
  FPath.Clear();
  FFld = NodeFld(ANode);
  if (!ANode) return;
  std::vector<TFld*> above;
  // The path holds only the ancestors, topmost first; the focused node's own field is Fld.
  for (QTreeWidgetItem* p = ANode->parent(); p; p = p->parent()) above.push_back(NodeFld(p));
  for (auto it = above.rbegin(); it != above.rend(); ++it) FPath.Add(*it);
}

// ---------------------------------------------------------------- TWinSelFld

TWinSelFld::TWinSelFld(QWidget* AOwner, QWidget* AParentPosition)
    : QDialog(AOwner), ParentPosition(AParentPosition) {
  setObjectName(QStringLiteral("WinSelFld"));
  setWindowTitle(QStringLiteral("Выбор поля"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  WinTreeObj = new TWinTreeObj(this, this);
  layout->addWidget(WinTreeObj, 1);
  WinBotBtns = new TWinBotBtns(this, this);
  WinBotBtns->AddOkCancel([this] { btOkClick(); }, {});
  layout->addWidget(WinBotBtns);
  resize(kClientSize, kClientSize);
  CenterFormOnControl(AParentPosition, this);
}

void TWinSelFld::Init(TObj* AObj) {
  WinTreeObj->Init(AObj);
}

// With no field focused, the tree gets the focus back and an error is raised positioned on the
// dialog; with a field, nothing more happens here.
void TWinSelFld::btOkClick() {
  if (!WinTreeObj->Fld()) {
    WinTreeObj->vt->setFocus();
    RaiseExceptionPos(QStringLiteral("Нужно выделить поле."), this);
  }
}

bool TWinSelFld::Execute() {
  // The dialog opens on no field: the tree would otherwise focus its first node itself when it
  // gets the keyboard, and "ОК" would answer a field nobody chose.
  if (!WinTreeObj->vt->currentItem()) WinTreeObj->vt->setCurrentItem(nullptr);
  WinTreeObj->vt->setFocus();
  // On Cancel, Fld and Path keep what an earlier Execute set.
  if (ExecModal(*this) != mrOk) return false;
  FFld = WinTreeObj->Fld();
  FPath.Assign(WinTreeObj->Path());
  return true;
}
