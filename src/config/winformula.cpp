/*
 * Edits a formula held as a tree of TFormulaTree nodes in a QTreeWidget. Each widget item stores a
 * raw pointer to the model node it shows, and Execute rebuilds the items from Formula. The context
 * menu is rebuilt for the focused node each time it opens and leads to AddFunc, AddFld, AddValue
 * or DeleteNode. These change the model first, then the widget items, then refresh every text. OK
 * checks the depth and argument rules and writes nested-set bounds into each node.
 * TWinCtrlTreeFormula opens the editor on a copy of its attribute's formula and copies the result
 * back only on OK.
 */
#include "config/winformula.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "db/errors.h"
#include "db/tdb.h"
#include "meta/nestedset.h"
#include "meta/objlist.h"
#include "records/atr.h"
#include "records/atritem.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/winatr.h"
#include "ui/winbtns.h"
#include "ui/wincard.h"
#include "ui/winselval.h"
#include "ui/wintreeobj.h"

namespace {

// The role under which each item stores its TFormulaTree pointer.
constexpr int kNodeRole = Qt::UserRole;
// The smallest client width and height. The width grows to fit the title.
constexpr int kClientSize = 300;

TObj* CatalogueObj(const char* ATable) {
  return DB->ObjList->GetObjByTable(QString::fromLatin1(ATable));
}

// "Добавить" names what is added by the captions of the formula node's own columns.
QString AddCaption(const char* AField) {
  // Menu entries take their labels from FRMLTREE's field captions: the caption of the named field
  // followed by "...".
  return CatalogueObj("FRMLTREE")->GetFldByField(QString::fromLatin1(AField))->Capt() +
         QStringLiteral("...");
}

}  // namespace

// ---------------------------------------------------------------- TWinFormula

TWinFormula::TWinFormula(QWidget* AOwner, QWidget* AParentPosition, const QString& ACaption)
    : QDialog(AOwner), ParentPosition(AParentPosition) {
  setObjectName(QStringLiteral("WinFormula"));
  setWindowTitle(ACaption);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  Panel = new QWidget(this);
  Panel->setObjectName(QStringLiteral("Panel"));
  auto* panelLayout = new QVBoxLayout(Panel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  vt = new QTreeWidget(Panel);
  vt->setObjectName(QStringLiteral("vt"));
  vt->setColumnCount(1);
  vt->setHeaderHidden(true);
  vt->setSelectionMode(QAbstractItemView::SingleSelection);
  vt->setEditTriggers(QAbstractItemView::NoEditTriggers);
  vt->setTextElideMode(Qt::ElideRight);
  vt->setContextMenuPolicy(Qt::CustomContextMenu);
  panelLayout->addWidget(vt);
  layout->addWidget(Panel, 1);

  PM = new QMenu(this);
  PM->setObjectName(QStringLiteral("PM"));
  // A right click focuses the node under the mouse (none on empty space) before the menu opens.
  connect(vt, &QWidget::customContextMenuRequested, this, [this](const QPoint& APos) {
    Guarded([this, APos] {
      // itemAt returns null over empty space, so the current item is cleared and the menu is built
      // as for no focus.
      vt->setCurrentItem(vt->itemAt(APos));
      BuildPopupMenu();
      // With nothing focused and a root already present, nothing can be added or deleted, so no
      // menu opens.
      if (!PM->isEmpty()) PM->popup(vt->viewport()->mapToGlobal(APos));
    })();
  });
  // A collapsed function shows its whole expression on one line.
  connect(vt, &QTreeWidget::itemExpanded, this,
          [this](QTreeWidgetItem* ANode) { Guarded([this, ANode] { RefreshText(ANode); })(); });
  connect(vt, &QTreeWidget::itemCollapsed, this,
          [this](QTreeWidgetItem* ANode) { Guarded([this, ANode] { RefreshText(ANode); })(); });

  WinBotBtns = new TWinBotBtns(this, this);
  WinBotBtns->AddOkCancel([this] { btOkClick(); }, [this] { btCancelClick(); });
  layout->addWidget(WinBotBtns);
  resize(std::max(kClientSize, TitleBarWidth(ACaption)), kClientSize);
  // The dialog is placed over the control it was opened from.
  CenterFormOnControl(AParentPosition, this);
}

// The tree nodes point into Formula: they go first.
TWinFormula::~TWinFormula() {
  vt->clear();
}

TFormulaTree* TWinFormula::NodeFormulaTree(const QTreeWidgetItem* ANode) {
  // A null item gives a null node.
  return ANode ? static_cast<TFormulaTree*>(ANode->data(0, kNodeRole).value<void*>()) : nullptr;
}

TFormulaTree* TWinFormula::FocusedFormulaTree() const {
  return NodeFormulaTree(vt->currentItem());
}

QTreeWidgetItem* TWinFormula::FindNode(const TFormulaTree* AFormulaTree) const {
  std::vector<QTreeWidgetItem*> pending;
  // Items are pushed in reverse, so popping from the back visits the first item first and the
  // search runs in pre-order.
  for (int i = vt->topLevelItemCount() - 1; i >= 0; --i) pending.push_back(vt->topLevelItem(i));
  while (!pending.empty()) {
    QTreeWidgetItem* node = pending.back();
    pending.pop_back();
    if (NodeFormulaTree(node) == AFormulaTree) return node;
    for (int i = node->childCount() - 1; i >= 0; --i) pending.push_back(node->child(i));
  }
  return nullptr;
}

QTreeWidgetItem* TWinFormula::AddNodes(TFormulaTree* AFormulaTree, QTreeWidgetItem* AParentNode) {
  auto* node = AParentNode ? new QTreeWidgetItem(AParentNode) : new QTreeWidgetItem(vt);
  node->setData(0, kNodeRole, QVariant::fromValue(static_cast<void*>(AFormulaTree)));
  // The recursion builds one item per model node, so it goes as deep as the formula does.
  for (TFormulaTree* child : AFormulaTree->FormulaTreeList) AddNodes(child, node);
  return node;
}

void TWinFormula::RefreshText(QTreeWidgetItem* ANode) {
  const TFormulaTree* tree = NodeFormulaTree(ANode);
  if (!tree) return;
  // A collapsed node shows the whole expression below it. An expanded one shows the text for its
  // own row, since its children have their own rows. The tooltip always carries the whole
  // expression.
  ANode->setText(0, tree->Text(!ANode->isExpanded()));
  ANode->setToolTip(0, tree->Text(true));
}

void TWinFormula::RefreshTexts() {
  // A change below a collapsed node changes its text too.
  std::vector<QTreeWidgetItem*> pending;
  // The order does not matter here, because every item is refreshed.
  for (int i = 0; i < vt->topLevelItemCount(); ++i) pending.push_back(vt->topLevelItem(i));
  while (!pending.empty()) {
    QTreeWidgetItem* node = pending.back();
    pending.pop_back();
    RefreshText(node);
    for (int i = 0; i < node->childCount(); ++i) pending.push_back(node->child(i));
  }
}

bool TWinFormula::Execute() {
  // Old items are dropped before the rebuild, so no item points into a formula the caller has
  // replaced.
  vt->clear();
  // An empty formula gives an empty tree, and the menu then offers only adding a root.
  if (Formula.FormulaTreeRoot) AddNodes(Formula.FormulaTreeRoot.get(), nullptr);
  {
    // Blocking signals keeps itemExpanded from refreshing nodes one by one; RefreshTexts then does
    // them all once.
    const QSignalBlocker blocker(vt);
    vt->expandAll();
  }
  RefreshTexts();
  vt->setFocus();
  return ExecModal(*this) == mrOk;
}

void TWinFormula::BuildPopupMenu() {
  // The submenu belongs to PM, which clear() does not free.
  for (QMenu* sub : PM->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) delete sub;
  PM->clear();
  const TFormulaTree* focused = FocusedFormulaTree();
  bool canAdd = false;
  // Any focused node can be deleted with its subtree.
  bool canDelete = true;
  if (!focused) {
    // With an empty formula only a root can be added. With a root present and nothing focused,
    // nothing is offered.
    canAdd = !Formula.FormulaTreeRoot;
    canDelete = false;
  } else if (!focused->FldValue()) {
    switch (focused->Func()) {
      case ffAdd:
      case ffDed:
      case ffMul:
      case ffDiv:
        canAdd = true;
        break;
      case ffRate:
        // ffRate takes exactly two arguments, so adding stops at two. Check refuses fewer.
        canAdd = focused->FormulaTreeList.Count() < 2;
        break;
      default:
        // Constants, dates, users and the parent's key take no arguments.
        break;
    }
  }
  if (canAdd) {
    QMenu* add = PM->addMenu(QStringLiteral("Добавить"));
    add->menuAction()->setObjectName(QStringLiteral("miAdd"));
    // Each entry pairs the FRMLTREE field whose caption labels the action with the member that the
    // action calls.
    const std::pair<const char*, void (TWinFormula::*)()> items[] = {
        {"FRMLFUNC_ID", &TWinFormula::AddFunc},
        {"FLD_ID_VALUE", &TWinFormula::AddFld},
        {"FRMLTREE_VALUE", &TWinFormula::AddValue}};
    for (const auto& [field, handler] : items) {
      QAction* action = add->addAction(AddCaption(field));
      action->setObjectName(QStringLiteral("miAdd") + QString::fromLatin1(field));
      // handler is captured by value, because the action outlives this loop.
      connect(action, &QAction::triggered, this, Guarded([this, handler] { (this->*handler)(); }));
    }
  }
  if (canDelete) {
    QAction* del = PM->addAction(QStringLiteral("Удалить"));
    del->setObjectName(QStringLiteral("miDel"));
    connect(del, &QAction::triggered, this, Guarded([this] { DeleteNode(); }));
  }
}

void TWinFormula::AddFormulaTree(std::unique_ptr<TFormulaTree> AFormulaTree) {
  QTreeWidgetItem* parentNode = vt->currentItem();
  TFormulaTree* parent = NodeFormulaTree(parentNode);
  // With a root present a target node must be focused. With no root, the new node becomes the root
  // whatever is focused.
  if (!parent && Formula.FormulaTreeRoot)
    RaiseExceptionPos(QStringLiteral("TWinFormula.Add: Не выбран узел формулы."), vt);
  // Ownership moves into the model, so a raw pointer is kept here for building the item.
  TFormulaTree* added = AFormulaTree.get();
  if (parent)
    parent->FormulaTreeList.Add(std::move(AFormulaTree));
  else
    Formula.FormulaTreeRoot = std::move(AFormulaTree);
  AddNodes(added, parentNode);
  // The first child expands its parent so the new node can be seen. Later children leave the
  // parent as it is.
  if (parentNode && parentNode->childCount() == 1) parentNode->setExpanded(true);
  Modified = true;
  // Every text is refreshed, not only the new node's, because collapsed ancestors show the new
  // node within their own text.
  RefreshTexts();
}

void TWinFormula::AddFunc() {
  TObj* funcObj = CatalogueObj("FRMLFUNC");
  TWinSelVal picker(this, vt);
  picker.Init(funcObj, QString(), QString());
  // A cancelled picker or an empty choice adds nothing.
  if (!picker.Execute() || picker.Value.isNull()) return;
  auto node = std::make_unique<TFormulaTree>();
  // The picked catalogue value is turned into the formula function it names.
  node->SetFunc(DB->CodeToFormulaFunc(picker.Value));
  AddFormulaTree(std::move(node));
}

void TWinFormula::AddFld() {
  TWinSelFld picker(this, vt);
  picker.Init(Obj);
  if (!picker.Execute()) return;
  auto node = std::make_unique<TFormulaTree>();
  node->SetFldValue(picker.Fld());
  node->Path.Assign(picker.Path());
  // FRMLTREE_HASPATH records whether the field is reached through reference fields.
  node->Set(QStringLiteral("FRMLTREE_HASPATH"), !picker.Path().Empty());
  AddFormulaTree(std::move(node));
}

void TWinFormula::AddValue() {
  TWinCard card(this, vt, CatalogueObj("FRMLTREE"));
  card.NoPost = true;
  card.InitBySId(QStringLiteral("Value"));
  if (card.ShowModalCard() != mrOk) return;
  // Only the card's FRMLTREE_VALUE is taken into the new node.
  const TAtrItem* value = card.WinAtr->Atr->GetByField(QStringLiteral("FRMLTREE_VALUE"));
  if (!value)
    RaiseExceptionPos(QStringLiteral("TWinFormula.AddValue: На карточке нет значения."), vt);
  auto node = std::make_unique<TFormulaTree>();
  node->SetValue(value->Value());
  AddFormulaTree(std::move(node));
}

void TWinFormula::DeleteNode() {
  QTreeWidgetItem* node = vt->currentItem();
  TFormulaTree* tree = NodeFormulaTree(node);
  if (!tree) return;
  // Deleting the root clears both the widget and the model, which leaves an empty formula.
  if (tree == Formula.FormulaTreeRoot.get()) {
    vt->clear();
    Formula.Clear();
  } else {
    // The parent is found by searching down from the root, because nodes keep no link to their
    // parent.
    TFormulaTree* parent =
        FindNestedParent(*Formula.FormulaTreeRoot, &TFormulaTree::FormulaTreeList, tree);
    // The item and its child items are deleted before the model node is removed, so no item is
    // left pointing at it.
    delete node;
    parent->FormulaTreeList.Remove(tree);
  }
  Modified = true;
  RefreshTexts();
}

void TWinFormula::Refuse(TFormulaTree* ANode, const QString& AFormat, const QString& AArg) {
  // If the node is shown, it is scrolled into view and focused; either way the message is raised
  // with AArg filled in.
  if (QTreeWidgetItem* node = FindNode(ANode)) {
    vt->scrollToItem(node);
    vt->setCurrentItem(node);
  }
  vt->setFocus();
  RaiseExceptionPosFmt(AFormat, {AArg}, this);
}

void TWinFormula::Check(TFormulaTree* ANode, bool ARoot) {
  if (TFld* fld = ANode->FldValue()) {
    // A field with an AgrObjLink is refused.
    if (fld->AgrObjLink())
      Refuse(ANode, QStringLiteral("Поле \"%s\" нельзя использовать в формуле - оно суммирующее."),
             fld->Capt());
  } else {
    const TFormulaFunc func = ANode->Func();
    const int count = ANode->FormulaTreeList.Count();
    switch (func) {
      case ffAdd:
      case ffDed:
      case ffMul:
      case ffDiv:
        // For example, ffAdd with one argument is refused, while two or three are accepted.
        if (count < 2)
          Refuse(ANode, QStringLiteral("У функции \"%s\" должно быть 2 параметра или больше."),
                 DB->FormulaFuncToCapt(func));
        break;
      case ffRate:
        if (count != 2)
          Refuse(ANode, QStringLiteral("У функции \"%s\" должно быть 2 параметра."),
                 DB->FormulaFuncToCapt(func));
        break;
      case ffParId:
        // ffParId is accepted only as the root.
        if (!ARoot)
          Refuse(
              ANode,
              QStringLiteral("Функция \"%s\" может быть только корневым элементом дерева формулы."),
              DB->FormulaFuncToCapt(func));
        break;
      default:
        break;
    }
  }
  // A node is checked before its children, in pre-order, so the refusal names the first offending
  // node in that order.
  for (TFormulaTree* child : ANode->FormulaTreeList) Check(child, false);
}

void TWinFormula::btOkClick() {
  TFormulaTree* root = Formula.FormulaTreeRoot.get();
  // An empty formula passes with no checks and no numbering.
  if (!root) return;
  // The checks and the catalogue's own walks recurse: a deeper tree is never stored.
  if (NestedDepth(*root, &TFormulaTree::FormulaTreeList) > MaxTreeDepth) {
    vt->setFocus();
    RaiseExceptionPosFmt(
        QStringLiteral("Формула глубже %d уровней вложенности: ее нельзя сохранить."),
        {MaxTreeDepth}, this);
  }
  Check(root, true);
  // Each node receives its Lft and Rgt bounds from the nested-set numbering of the tree.
  for (const auto& number : NumberNestedSet(*root, &TFormulaTree::FormulaTreeList)) {
    number.Node->Set(QStringLiteral("FRMLTREE_LFT"), number.Lft);
    number.Node->Set(QStringLiteral("FRMLTREE_RGT"), number.Rgt);
  }
}

void TWinFormula::btCancelClick() {
  // With nothing changed, cancelling closes without asking.
  if (!Modified) return;
  if (MsgDlgPos(QStringLiteral("Отменить изменения?"), TMsgDlgType::Confirmation,
                TMsgDlgBtn::Yes | TMsgDlgBtn::No, this) != mrYes)
    Abort();
}

void TWinFormula::reject() {
  // Answered No (the silent abort): the editor stays open.
  bool confirmed = false;
  // If btCancelClick raises, as Abort does on No, confirmed stays false and the dialog is not
  // closed.
  Guarded([this, &confirmed] {
    btCancelClick();
    confirmed = true;
  })();
  if (confirmed) done(mrCancel);
}

// ---------------------------------------------------------------- TWinCtrlTreeFormula

TWinCtrlTreeFormula::TWinCtrlTreeFormula(QObject* AOwner, QWidget* AParent, TCtrlTree* ACtrlTree)
    : TWinCtrlTreeObj(AOwner, AParent, ACtrlTree) {
  // The owning panel names the object whose fields the formula may use.
  Obj = nullptr;
}

Variant TWinCtrlTreeFormula::GetValue() const {
  // Only ctFormula nodes are handled.
  if (Type() != ctFormula) RaiseUnknownType("TWinCtrlTreeFormula.GetValue");
  // The value is the edit's text, as a string.
  return DB->StrToVarByFldType(Edit()->text(), ftString);
}

void TWinCtrlTreeFormula::SetValue(const Variant& AValue) {
  if (Type() != ctFormula) RaiseUnknownType("TWinCtrlTreeFormula.SetValue");
  const QString text = DB->VarToStrByFldType(AValue, ftString);
  // An unchanged text raises no change, but a changed tree must still reach the attribute.
  if (Edit()->text() == text)
    OnWinControlChange();
  else
    ShowText(text);
}

void TWinCtrlTreeFormula::SelectValue() {
  // A formula to edit is required.
  if (!AtrItem || !AtrItem->Formula)
    RaiseExceptionPos(
        QStringLiteral("TWinCtrlTreeFormula.SelectValue: Контрол не связан с формулой."),
        WinControl);
  // The editor lives on the stack. WinFormula points at it only while it runs, and the scope guard
  // resets it on every exit, exceptions included.
  TWinFormula editor(WinControl->window(), WinControl, Caption());
  WinFormula = &editor;
  const auto closed = qScopeGuard([this] { WinFormula = nullptr; });
  editor.Obj = Obj;
  // The editor works on a copy, so Cancel leaves AtrItem's formula untouched.
  editor.Formula.Assign(*AtrItem->Formula);
  if (!editor.Execute()) return;
  // On OK the edited tree replaces the attribute's formula, and its text goes through SetValue.
  AtrItem->Formula->Assign(editor.Formula);
  SetValue(editor.Formula.Text());
}
