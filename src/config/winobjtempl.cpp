/*
 * Edits an object's list of template fields. TWinObjTempl shows a TTemplFldList as a flat list
 * whose items hold raw pointers to their TObjValue entries. While the list has focus, Insert and
 * Delete trigger the toolbar's Add and Delete buttons. Adding goes through the field picker and
 * appends the entry; deleting asks first, then drops both the item and the entry.
 * TWinCtrlTreeObjTempl opens the editor on a copy of its attribute's list. On OK it copies the
 * list back and marks both the list and the attribute modified.
 */
#include "config/winobjtempl.h"

#include <QKeySequence>
#include <QLineEdit>
#include <QScopeGuard>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "db/errors.h"
#include "db/tdb.h"
#include "meta/objlist.h"
#include "records/atrspecial.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/winbtns.h"
#include "ui/wintreeobj.h"

namespace {

// The role under which each item stores its TObjValue pointer.
constexpr int kValueRole = Qt::UserRole;
// The smallest client width and height. The width grows to fit the title.
constexpr int kClientSize = 300;

}  // namespace

// ---------------------------------------------------------------- TWinObjTempl

TWinObjTempl::TWinObjTempl(QWidget* AOwner, QWidget* AParentPosition, const QString& ACaption)
    : QDialog(AOwner), ParentPosition(AParentPosition) {
  setObjectName(QStringLiteral("WinObjTempl"));
  setWindowTitle(ACaption);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  WinToolBar = std::make_unique<TWinToolBar>(this, this);
  WinToolBar->AddBtn(btAdd, QStringLiteral("Добавить"), [this] { btAddClick(); });
  WinToolBar->AddBtn(btDel, QStringLiteral("Удалить"), [this] { btDelClick(); });
  layout->addWidget(WinToolBar->ToolBar.data());

  vt = new QTreeWidget(this);
  vt->setObjectName(QStringLiteral("vt"));
  vt->setColumnCount(1);
  vt->setHeaderHidden(true);
  vt->setRootIsDecorated(false);
  vt->setSelectionMode(QAbstractItemView::SingleSelection);
  vt->setEditTriggers(QAbstractItemView::NoEditTriggers);
  vt->setTextElideMode(Qt::ElideRight);
  layout->addWidget(vt, 1);

  // The commands' keys act while the list has the keyboard.
  const std::pair<TBtnType, QKeySequence> keys[] = {{btAdd, Qt::Key_Insert},
                                                    {btDel, Qt::Key_Delete}};
  for (const auto& [type, key] : keys) {
    QAction* action = WinToolBar->GetByBtnType(type)->Btn;
    action->setShortcut(key);
    // With this context and the actions added to vt, the keys fire only while the focus is in vt
    // or one of its children.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    vt->addAction(action);
  }

  WinBotBtns = new TWinBotBtns(this, this);
  // The handlers are empty, so OK and Cancel only close the dialog with their result, with no
  // checks.
  WinBotBtns->AddOkCancel({}, {});
  layout->addWidget(WinBotBtns);
  resize(std::max(kClientSize, TitleBarWidth(ACaption)), kClientSize);
  CenterFormOnControl(AParentPosition, this);
}

TWinObjTempl::~TWinObjTempl() = default;

QString TWinObjTempl::NodeText(const TObjValue& AValue) {
  // An entry with no field shows only its path.
  return AValue.Path.TextPath() + (AValue.Fld() ? AValue.Fld()->Capt() : QString());
}

TObjValue* TWinObjTempl::NodeValue(const QTreeWidgetItem* ANode) {
  return ANode ? static_cast<TObjValue*>(ANode->data(0, kValueRole).value<void*>()) : nullptr;
}

QTreeWidgetItem* TWinObjTempl::AddNode(TObjValue* AValue) {
  auto* node = new QTreeWidgetItem(vt);
  node->setData(0, kValueRole, QVariant::fromValue(static_cast<void*>(AValue)));
  node->setText(0, NodeText(*AValue));
  // The tooltip repeats the full text, since long entries are elided at the right.
  node->setToolTip(0, node->text(0));
  return node;
}

bool TWinObjTempl::Execute() {
  // The items are rebuilt from TemplFldList, in its order.
  vt->clear();
  for (TObjValue* value : TemplFldList) AddNode(value);
  vt->setFocus();
  return ExecModal(*this) == mrOk;
}

void TWinObjTempl::btAddClick() {
  TWinSelFld picker(this, vt);
  picker.Init(Obj);
  if (!picker.Execute()) return;
  auto value = std::make_unique<TObjValue>();
  value->SetFld(picker.Fld());
  value->SetObj(Obj);
  // HasPath is set from whether the picker returned any reference steps.
  value->SetHasPath(!picker.Path().Empty());
  value->Path.Assign(picker.Path());
  // The list takes ownership; Add returns the raw pointer that the item stores.
  QTreeWidgetItem* node = AddNode(TemplFldList.Add(std::move(value)));
  // The new entry is focused, so Delete acts on it straight away.
  vt->setCurrentItem(node);
}

void TWinObjTempl::btDelClick() {
  QTreeWidgetItem* node = vt->currentItem();
  if (!node) return;
  // Any answer other than Yes keeps the entry.
  if (MsgDlgPos(QStringLiteral("Удалить поле?"), TMsgDlgType::Confirmation,
                TMsgDlgBtn::Yes | TMsgDlgBtn::No, vt) != mrYes)
    return;
  TObjValue* value = NodeValue(node);
  // The item is deleted before the entry is removed, so no item points at a removed entry.
  delete node;
  TemplFldList.Remove(value);
}

// ---------------------------------------------------------------- TWinCtrlTreeObjTempl

TWinCtrlTreeObjTempl::TWinCtrlTreeObjTempl(QObject* AOwner, QWidget* AParent, TCtrlTree* ACtrlTree)
    : TWinCtrlTreeObj(AOwner, AParent, ACtrlTree) {
  // The owning panel names the object once an existing one is loaded; a new object has no
  // fields to offer yet.
  Obj = nullptr;
}

Variant TWinCtrlTreeObjTempl::GetValue() const {
  // Only ctObjTempl nodes are handled.
  if (Type() != ctObjTempl) RaiseUnknownType("TWinCtrlTreeObjTempl.GetValue");
  return DB->StrToVarByFldType(Edit()->text(), ftString);
}

void TWinCtrlTreeObjTempl::SetValue(const Variant& AValue) {
  if (Type() != ctObjTempl) RaiseUnknownType("TWinCtrlTreeObjTempl.SetValue");
  // This only shows the text; the change is not reported a second time.
  ShowText(DB->VarToStrByFldType(AValue, ftString));
}

void TWinCtrlTreeObjTempl::SelectValue() {
  // Only a TAtrItemObjTempl carries the template list.
  auto* item = dynamic_cast<TAtrItemObjTempl*>(AtrItem);
  if (!item)
    RaiseExceptionPos(
        QStringLiteral("TWinCtrlTreeObjTempl.SelectValue: Контрол не связан с полями шаблона."),
        WinControl);
  TObj* valueObj = DB->ObjList->GetObjByTable(QStringLiteral("OBJVALUE"));
  // The caption comes from the OBJVALUE catalogue object, and is empty when that object is not
  // found.
  TWinObjTempl editor(WinControl->window(), WinControl, valueObj ? valueObj->Capt() : QString());
  WinObjTempl = &editor;
  // WinObjTempl points at the stack editor only while it runs; the guard resets it on every exit.
  const auto closed = qScopeGuard([this] { WinObjTempl = nullptr; });
  editor.Obj = Obj;
  // The editor works on a copy, so Cancel leaves the attribute's list untouched.
  editor.TemplFldList.Assign(item->TemplFldList);
  if (!editor.Execute()) return;
  item->TemplFldList.Assign(editor.TemplFldList);
  // The copied list is marked modified so that the change is written out with the attribute.
  item->TemplFldList.Modified = true;
  // The card asks before it drops the change, as for any other changed value.
  item->Modified = true;
}
