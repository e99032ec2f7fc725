/*
 * Wraps each control of a card layout in a TWinCtrlTree node. The constructor creates the Qt
 * widget for the control type, places it at the layout coordinates and adds a buddy label; each
 * node owns its children in FItems. Values flow both ways. SetValue and ShowText write an
 * attribute's value into the widget. The widget's change signals run OnWinControlChange, which
 * converts the text and stores it in the bound TAtrItem, with ChangeType keeping the value from
 * echoing back. Number edits accept any typing, validate through the database's conversion, and
 * are checked when left via CommitEdit. TWinCtrlTreeObj picks references with a selection dialog,
 * and TWinCtrlTreePas never shows the stored value.
 */
#include "ui/winctrltree.h"

#include <QAction>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QValidator>

#include "db/tdb.h"
#include "layouts/card.h"
#include "meta/obj.h"
#include "records/atritem.h"
#include "ui/application.h"
#include "ui/cardwidgets.h"
#include "ui/images.h"
#include "ui/winselval.h"

namespace {

// The fixed height of single-line edits, check boxes and buttons; Place sizes them with it as
// well.
constexpr int kEditHeight = 21;

// The field type a text edit shows its value in.
TFldType EditFldType(TCtrlType AType) {
  // Every control type that is not a text edit maps to ftNone, which is what IsTextEdit tests.
  switch (AType) {
    case ctEditStr:
      return ftString;
    case ctEditInt:
      return ftInt;
    case ctEditNum182:
      return ftNum182;
    case ctEditNum183:
      return ftNum183;
    case ctEditNum184:
      return ftNum184;
    default:
      return ftNone;
  }
}

bool IsTextEdit(TCtrlType AType) {
  return EditFldType(AType) != ftNone;
}

bool IsNumEdit(TCtrlType AType) {
  // Number edits are the integer edit and the three fixed-point edits.
  return IsTextEdit(AType) && AType != ctEditStr;
}

// Any text may be typed into a number edit: what converts is acceptable, anything else is
// input in progress, refused with a message only when the edit is left or the card saved.
class TNumValidator : public QValidator {
 public:
  TNumValidator(QLineEdit* AEdit, TFldType AType) : QValidator(AEdit), FType(AType) {}
  // The validator never returns Invalid, so no keystroke is rejected. Text that does not convert
  // yet leaves hasAcceptableInput false, and OnWinControlChange and CommitEdit test that.
  State validate(QString& AInput, int&) const override {
    try {
      DB->StrToVarByFldType(AInput, FType);
      return Acceptable;
    } catch (const EVariantError&) {
      // Not a number yet: the refusal comes with CommitEdit.
      return Intermediate;
    }
  }

 private:
  TFldType FType;
};

// Leaving a number edit (by the keyboard or the mouse, not by a window coming up) checks its
// text once the event that moved the focus is done: a button pressed with the mouse runs
// first, so "ОК" reports a refused text itself and keeps the card open.
class TLeaveFilter : public QObject {
 public:
  TLeaveFilter(QLineEdit* AEdit, std::function<void()> AHandler)
      : QObject(AEdit), FHandler(std::move(AHandler)) {
    AEdit->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* AEvent) override {
    // Only a focus loss counts; every event is passed on to the edit.
    if (AEvent->type() != QEvent::FocusOut) return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(AEvent)->reason();
    // Focus lost because another window became active or a popup opened is ignored, so a message
    // box or a menu does not start a check.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
    // Queued, so the check runs after the event that moved the focus has finished; Guarded wraps
    // the handler.
    QMetaObject::invokeMethod(this, Guarded(FHandler), Qt::QueuedConnection);
    return false;
  }

 private:
  std::function<void()> FHandler;
};

bool HasButton(TCtrlType AType) {
  // These control types get a trailing "…" action on their edit.
  return AType == ctEditObj || AType == ctFormula || AType == ctObjTempl;
}

// Typed "," or "." becomes the locale's decimal separator in a fixed-point edit.
class TNumKeyFilter : public QObject {
 public:
  explicit TNumKeyFilter(QLineEdit* AEdit) : QObject(AEdit), FEdit(AEdit) {
    AEdit->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* AEvent) override {
    // Read-only edits and other events pass untouched.
    if (AEvent->type() != QEvent::KeyPress || FEdit->isReadOnly()) return false;
    const QString text = static_cast<QKeyEvent*>(AEvent)->text();
    if (text != QLatin1String(",") && text != QLatin1String(".")) return false;
    // The typed key is swallowed and the locale's separator is inserted in its place; for example,
    // "." typed under a locale that uses "," inserts ",".
    FEdit->insert(QLocale().decimalPoint());
    return true;
  }

 private:
  QLineEdit* FEdit;
};

// F2 in an editable edit with a button runs the button's command.
class TSelectKeyFilter : public QObject {
 public:
  TSelectKeyFilter(QLineEdit* AEdit, std::function<void()> AHandler)
      : QObject(AEdit), FHandler(std::move(AHandler)) {
    AEdit->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* AEvent) override {
    if (AEvent->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(AEvent);
    // Only a bare F2 is taken; any modifier lets the key through.
    if (key->key() != Qt::Key_F2 || key->modifiers() != Qt::NoModifier) return false;
    Guarded(FHandler)();
    return true;
  }

 private:
  std::function<void()> FHandler;
};

}  // namespace

int CtrlCoord(const Variant& AValue) {
  return static_cast<int>(AValue.toInt());
}

// The controls belong to the form through AParent; the owner only names the window.
TWinCtrlTree::TWinCtrlTree(QObject*, QWidget* AParent, TCtrlTree* ACtrlTree)
    : CtrlTree(ACtrlTree), FType(ACtrlTree->CtrlTreeType()) {
  // The label comes last because CreateLabel sets WinControl as its buddy.
  CreateControl(AParent);
  Place();
  if (CtrlTree->HasLabel()) CreateLabel(AParent);
}

TWinCtrlTree::~TWinCtrlTree() {
  // The controls outlive this node when the form goes later; they must not call back.
  for (const auto& c : FConnections) QObject::disconnect(c);
  FItems.clear();
}

void TWinCtrlTree::CreateControl(QWidget* AParent) {
  auto changed = [this] { OnWinControlChange(); };
  switch (FType) {
    case ctNone:
      // A control without a type cannot be built, so construction fails here.
      RaiseExceptionPosFmt(QStringLiteral("TWinCtrlTree.Create: Неизвестный тип контрола \"%s\"."),
                           {DB->CtrlTreeTypeToCapt(FType)});
    case ctRoot:
      // The root node uses the parent widget itself as its control and returns before
      // setObjectName, so that widget keeps its own name.
      WinControl = AParent;
      return;
    case ctPageControl:
      WinControl = new QTabWidget(AParent);
      break;
    case ctTabSheet: {
      // The page is created without a parent; addTab reparents it into the tab widget, and outside
      // a tab widget it becomes a plain child.
      auto* page = new QWidget();
      if (auto* tabs = qobject_cast<QTabWidget*>(AParent))
        tabs->addTab(page, CtrlTree->Capt());
      else
        page->setParent(AParent);
      WinControl = page;
      break;
    }
    case ctEditStr:
    case ctEditInt:
    case ctEditNum182:
    case ctEditNum183:
    case ctEditNum184:
    case ctEditObj:
    case ctFormula:
    case ctObjTempl: {
      auto* edit = new QLineEdit(AParent);
      edit->setFixedHeight(kEditHeight);
      WinControl = edit;
      if (FType == ctEditNum182 || FType == ctEditNum183 || FType == ctEditNum184) {
        const TFldType type = CtrlTree->Fld() ? CtrlTree->Fld()->FldType() : ftNone;
        // The separator filter is added only for field types that FldTypeDecimals reports decimals
        // for.
        if (FldTypeDecimals(type) >= 0) new TNumKeyFilter(edit);
      }
      if (IsNumEdit(FType)) {
        edit->setValidator(new TNumValidator(edit, EditFldType(FType)));
        // A card closed meanwhile (the filter form stays) has nothing left to check.
        new TLeaveFilter(edit, [this, edit, alive = std::weak_ptr<bool>(FAlive)] {
          if (alive.lock() && edit->isVisible()) CommitEdit();
        });
      }
      // Text longer than its field stops at the field's size, typed or pasted. A password is
      // stored as its digest, whatever its length.
      if (const TFld* fld = CtrlTree->Fld();
          fld && (FType == ctEditStr || FType == ctObjTempl) && !fld->Secret() &&
          (fld->FldType() == ftString || fld->FldType() == ftObjTempl)) {
        // Only a positive FLD_SIZE limits the length; secret fields are excluded by the condition
        // above.
        const Variant size = fld->FldByField(QStringLiteral("FLD_SIZE")).Value;
        if (size.isAssigned() && size.toInt() > 0) {
          FMaxLength = static_cast<int>(size.toInt());
          edit->setMaxLength(FMaxLength);
        }
      }
      if (HasButton(FType)) {
        // Reference and formula edits take their value through the button, so only template edits
        // can be typed into.
        edit->setReadOnly(FType != ctObjTempl);
        FButton = edit->addAction(MainImage(imDots), QLineEdit::TrailingPosition);
        FButton->setObjectName(QStringLiteral("Button"));
      }
      // Keep stores the connection so the destructor can cut it.
      Keep(QObject::connect(edit, &QLineEdit::textChanged, edit, Guarded(changed)));
      break;
    }
    case ctDateEdit: {
      auto* date = new TDateBox(AParent);
      WinControl = date;
      Keep(QObject::connect(date, &TDateBox::Changed, date, Guarded(changed)));
      break;
    }
    case ctCheckBx: {
      auto* check = new TCheckBx(AParent);
      // Three states, starting partly checked, which GetValue reads as a null value.
      check->setTristate(true);
      check->setCheckState(Qt::PartiallyChecked);
      check->setFixedHeight(kEditHeight);
      WinControl = check;
      SetCaption(Caption());
      Keep(QObject::connect(check, &QCheckBox::stateChanged, check, Guarded(changed)));
      break;
    }
    case ctLabel:
      // A label node has no WinControl; its text comes from CreateLabel when the layout gives it
      // one.
      return;
    case ctButtn: {
      auto* button = new QPushButton(CtrlTree->Capt(), AParent);
      button->setFixedHeight(kEditHeight);
      // Not auto-default, so Enter in the card does not press it.
      button->setAutoDefault(false);
      WinControl = button;
      break;
    }
  }
  // Tests and the login procedure find a control by its field, else by its SId.
  WinControl->setObjectName(CtrlTree->Fld() ? CtrlTree->Fld()->Field() : CtrlTree->SId());
}

void TWinCtrlTree::Place() {
  // Root, tab sheets and labels are not moved: the root is the given parent, tabs are laid out by
  // their tab widget, and labels are placed by CreateLabel.
  switch (FType) {
    case ctRoot:
    case ctTabSheet:
    case ctLabel:
    case ctNone:
      return;
    default:
      break;
  }
  const int left = CtrlCoord(CtrlTree->CLeft());
  const int top = CtrlCoord(CtrlTree->CTop());
  WinControl->move(left, top);
  // A check box keeps the width that SetCaption gave it from its text.
  if (FType == ctCheckBx) {
    WinControl->show();
    return;
  }
  const int width = CtrlCoord(CtrlTree->CWidth());
  // Page controls take the designed height; every other control takes the fixed edit height.
  if (FType == ctPageControl)
    WinControl->resize(width, CtrlCoord(CtrlTree->CHeight()));
  else
    WinControl->resize(width, kEditHeight);
  WinControl->show();
}

void TWinCtrlTree::CreateLabel(QWidget* AParent) {
  LabelControl = new QLabel(Caption(), AParent);
  LabelControl->move(CtrlCoord(CtrlTree->LLeft()), CtrlCoord(CtrlTree->LTop()));
  LabelControl->adjustSize();
  // The root uses the parent itself as its control, so no buddy is set for it.
  if (WinControl && WinControl != AParent) LabelControl->setBuddy(WinControl);
  LabelControl->show();
}

TWinCtrlTree* TWinCtrlTree::Add(std::unique_ptr<TWinCtrlTree> AItem) {
  FItems.push_back(std::move(AItem));
  return FItems.back().get();
}

// Erasing the owning pointer destroys the child; a pointer that is not found changes nothing.
void TWinCtrlTree::Remove(TWinCtrlTree* AItem) {
  for (auto it = FItems.begin(); it != FItems.end(); ++it)
    if (it->get() == AItem) {
      FItems.erase(it);
      return;
    }
}

void TWinCtrlTree::ShowText(const QString& AText) {
  // A longer value given to the edit is shown whole, never cut: the editor refuses it by name.
  if (FMaxLength > 0) Edit()->setMaxLength(std::max(FMaxLength, static_cast<int>(AText.size())));
  Edit()->setText(AText);
  // A long value shows its beginning.
  Edit()->setCursorPosition(0);
}

QLineEdit* TWinCtrlTree::Edit() const {
  // Null for controls that are not line edits.
  return qobject_cast<QLineEdit*>(WinControl.data());
}

void TWinCtrlTree::RaiseUnknownType(const char* AMethod) const {
  RaiseExceptionPosFmt(
      QString::fromLatin1(AMethod) + QStringLiteral(": Неизвестный тип контрола \"%s\"."),
      {DB->CtrlTreeTypeToCapt(FType)});
}

Variant TWinCtrlTree::GetValue() const {
  switch (FType) {
    case ctRoot:
    case ctPageControl:
    case ctTabSheet:
      return Variant();
    case ctDateEdit:
      return static_cast<TDateBox*>(WinControl.data())->Value();
    case ctCheckBx: {
      const auto state = static_cast<QCheckBox*>(WinControl.data())->checkState();
      // Partly checked reads as null; otherwise the value is a bool.
      if (state == Qt::PartiallyChecked) return Variant::Null();
      return Variant(state == Qt::Checked);
    }
    default:
      // Conversion can raise for text that does not convert, such as a half-typed number.
      if (IsTextEdit(FType)) return DB->StrToVarByFldType(Edit()->text(), EditFldType(FType));
      RaiseUnknownType("TWinCtrlTree.GetValue");
  }
}

void TWinCtrlTree::SetValue(const Variant& AValue) {
  switch (FType) {
    case ctRoot:
    case ctPageControl:
    case ctTabSheet:
      return;
    case ctDateEdit:
      static_cast<TDateBox*>(WinControl.data())->SetValue(AValue);
      return;
    case ctCheckBx: {
      // An unassigned value shows as partly checked.
      const bool isNull = !AValue.isAssigned();
      static_cast<QCheckBox*>(WinControl.data())
          ->setCheckState(isNull ? Qt::PartiallyChecked
                                 : (AValue.toBool() ? Qt::Checked : Qt::Unchecked));
      return;
    }
    default:
      if (IsTextEdit(FType)) {
        ShowText(DB->VarToStrByFldType(AValue, EditFldType(FType)));
        return;
      }
      RaiseUnknownType("TWinCtrlTree.SetValue");
  }
}

QString TWinCtrlTree::Caption() const {
  return CtrlTree->Fld() ? CtrlTree->Fld()->Capt() : CtrlTree->Capt();
}

void TWinCtrlTree::SetCaption(const QString& AValue) {
  // Only nodes without a field keep their caption in the tree, because Caption() takes a field's
  // own caption.
  if (!CtrlTree->Fld()) CtrlTree->SetCapt(AValue);
  switch (FType) {
    case ctTabSheet:
      // A tab page's parent is the tab widget's internal stack, so the QTabWidget is two levels
      // up.
      if (auto* tabs = qobject_cast<QTabWidget*>(
              WinControl->parentWidget() ? WinControl->parentWidget()->parentWidget() : nullptr))
        tabs->setTabText(tabs->indexOf(WinControl), AValue);
      break;
    case ctCheckBx: {
      auto* check = static_cast<QCheckBox*>(WinControl.data());
      check->setText(AValue);
      // The width follows the text; the height stays fixed.
      check->resize(check->sizeHint().width(), kEditHeight);
      break;
    }
    case ctLabel:
      if (LabelControl) {
        LabelControl->setText(AValue);
        LabelControl->adjustSize();
      }
      break;
    case ctButtn:
      static_cast<QPushButton*>(WinControl.data())->setText(AValue);
      break;
    default:
      break;
  }
}

void TWinCtrlTree::SetShowButton(bool AValue) {
  if (FButton) FButton->setVisible(AValue);
}

void TWinCtrlTree::SetReadOnly(bool AValue) {
  switch (FType) {
    case ctNone:
    case ctRoot:
      // Root and untyped nodes have no read-only state, so asking for one raises.
      RaiseUnknownType("TWinCtrlTree.SetReadOnly");
    case ctPageControl:
    case ctTabSheet:
      break;
    case ctEditObj:
    case ctFormula:
    case ctObjTempl:
      // Reference and formula edits stay read-only either way: they are only greyed, and their
      // button is hidden.
      if (FType == ctObjTempl) Edit()->setReadOnly(AValue);
      SetGrey(WinControl, AValue);
      SetShowButton(!AValue);
      break;
    case ctDateEdit: {
      auto* date = static_cast<TDateBox*>(WinControl.data());
      date->setEnabled(!AValue);
      // The inner date control is greyed as well as the box being disabled.
      SetGrey(date->Date, AValue);
      break;
    }
    case ctCheckBx:
      WinControl->setEnabled(!AValue);
      SetGrey(WinControl, AValue);
      break;
    case ctLabel:
      if (LabelControl) LabelControl->setEnabled(!AValue);
      break;
    case ctButtn:
      WinControl->setEnabled(!AValue);
      break;
    default:
      Edit()->setReadOnly(AValue);
      SetGrey(WinControl, AValue);
      break;
  }
  // Kept for the F2 handler, which does nothing while the control is read-only.
  FReadOnly = AValue;
}

bool TWinCtrlTree::Modified() const {
  // A bound node keeps its modified flag on the attribute item; an unbound node keeps it in
  // FModified.
  return AtrItem ? AtrItem->Modified : FModified;
}

void TWinCtrlTree::SetModified(bool AValue) {
  if (AtrItem)
    AtrItem->Modified = AValue;
  else
    FModified = AValue;
}

void TWinCtrlTree::SetAllowGrayed(bool AValue) {
  if (auto* check = qobject_cast<TCheckBx*>(WinControl.data())) check->AllowGrayed = AValue;
}

void TWinCtrlTree::AtrItemChange(TAtrItem* AAtrItem) {
  SetValue(AAtrItem->Value());
}

void TWinCtrlTree::OnWinControlChange() {
  // The text written by ShowAtrText is the attribute's own value and is not written back.
  if (FShowingAtr) return;
  if (!AtrItem) {
    FModified = true;
    return;
  }
  // While the attribute is changing, for example while it is writing into this control, the change
  // is not stored again.
  if (AtrItem->ChangeType != TChangeType::ctNone) return;
  // Text that does not convert stays only in the edit, and CommitEdit deals with it when the edit
  // is left.
  if (IsNumEdit(FType) && !Edit()->hasAcceptableInput()) return;
  {
    // The attribute does not echo the value back into this control.
    AtrItem->ChangeType = TChangeType::ctWinCtrlTree;
    // The guard resets ChangeType even if SetValue raises.
    const auto restore = qScopeGuard([this] { AtrItem->ChangeType = TChangeType::ctNone; });
    AtrItem->SetValue(GetValue());
  }
  if (OnChange) OnChange(this);
}

void TWinCtrlTree::ShowAtrText() {
  const QScopedValueRollback showing(FShowingAtr, true);
  ShowText(DB->VarToStrByFldType(AtrItem->Value(), EditFldType(FType)));
}

void TWinCtrlTree::CommitEdit() {
  QLineEdit* edit = Edit();
  // Only editable number edits bound to an attribute are checked.
  if (!IsNumEdit(FType) || !AtrItem || !edit || edit->isReadOnly()) return;
  if (edit->hasAcceptableInput()) {
    // "1,5e3" shows as 1500, a fourth decimal as the field's rounding left it.
    if (edit->text() != DB->VarToStrByFldType(AtrItem->Value(), EditFldType(FType))) ShowAtrText();
    return;
  }
  // The typed text is kept before the edit is refilled with the attribute's value. Converting the
  // typed text again then yields the conversion's own message, which is raised at the edit.
  const QString typed = edit->text();
  ShowAtrText();
  try {
    DB->StrToVarByFldType(typed, EditFldType(FType));
  } catch (const EVariantError& e) {
    // Shown over the edit, which holds the attribute's value again.
    throw ExceptionPos(e.Message(), edit);
  }
}

void TWinCtrlTree::SetFocus() {
  // Each tab-sheet ancestor that sits in a page control is made the current page, so a control on
  // a hidden tab is visible before it takes the focus.
  for (TWinCtrlTree* node = this; node->ParentWinCtrlTree; node = node->ParentWinCtrlTree) {
    TWinCtrlTree* parent = node->ParentWinCtrlTree;
    if (parent->FType != ctTabSheet || !parent->ParentWinCtrlTree) continue;
    if (auto* tabs = qobject_cast<QTabWidget*>(parent->ParentWinCtrlTree->WinControl.data()))
      tabs->setCurrentWidget(parent->WinControl);
  }
  if (WinControl) WinControl->setFocus();
}

void TWinCtrlTree::OnSelectKey(std::function<void()> AHandler) {
  // Both the button and F2 run the handler. F2 is skipped while the control is read-only, and the
  // button is hidden then by SetShowButton.
  if (FButton) Keep(QObject::connect(FButton, &QAction::triggered, FButton, Guarded(AHandler)));
  if (QLineEdit* edit = Edit())
    new TSelectKeyFilter(edit, [this, AHandler] {
      if (!FReadOnly) AHandler();
    });
}

TWinCtrlTreeObj::TWinCtrlTreeObj(QObject* AOwner, QWidget* AParent, TCtrlTree* ACtrlTree)
    : TWinCtrlTree(AOwner, AParent, ACtrlTree) {
  OnSelectKey([this] { SelectValue(); });
  // For a virtual field Obj stays null here.
  if (CtrlTree->Fld() && !CtrlTree->Fld()->Virt()) Obj = CtrlTree->Fld()->FKObj();
}

Variant TWinCtrlTreeObj::GetValue() const {
  // The value is the stored id, not the shown text.
  if (Type() != ctEditObj) RaiseUnknownType("TWinCtrlTreeObj.GetValue");
  return ObjRecId;
}

void TWinCtrlTreeObj::SetValue(const Variant& AValue) {
  if (Type() != ctEditObj) RaiseUnknownType("TWinCtrlTreeObj.SetValue");
  const Variant id = AValue.isAssigned() ? AValue : Variant::Null();
  QString text;
  // The text is the referenced record's value from Obj, or the id itself when there is no object.
  if (!id.isNull()) text = Obj ? Obj->GetValueById(static_cast<int>(id.toInt())) : id.toString();
  // The id is set before ShowText, because the textChanged handler reads it back through GetValue.
  ObjRecId = id;
  // Every value passes the change handler once, also when the text stays the same.
  if (Edit()->text() == text)
    OnWinControlChange();
  else
    ShowText(text);
}

void TWinCtrlTreeObj::SelectValue() {
  // A virtual reference field gets its object from the window that shows it.
  if (!Obj)
    RaiseExceptionPosFmt(
        QStringLiteral("TWinCtrlTreeObj.SelectValue: Для поля \"%s\" не задан объект выбора."),
        {Caption()}, WinControl);
  auto dialog = std::make_unique<TWinSelVal>(WinControl->window(), WinControl);
  // WinSelVal points at the running dialog while it is open, so PrepareSelVal can adjust it. The
  // guard clears it on any exit, including a raise.
  WinSelVal = dialog.get();
  const auto closed = qScopeGuard([this] { WinSelVal = nullptr; });
  dialog->Init(Obj, SelTblSId(), Caption());
  PrepareSelVal();
  dialog->Value = GetValue();
  // Only a confirmed choice changes the value.
  if (dialog->Execute()) SetValue(dialog->Value);
}

TWinCtrlTreePas::TWinCtrlTreePas(QObject* AOwner, QWidget* AParent, TCtrlTree* ACtrlTree)
    : TWinCtrlTree(AOwner, AParent, ACtrlTree) {
  // The text is masked on screen.
  if (QLineEdit* edit = Edit()) edit->setEchoMode(QLineEdit::Password);
}

// The given value is ignored; a random number from 0 to 999999 fills the edit instead.
void TWinCtrlTreePas::SetValue(const Variant&) {
  // Neither the stored digest nor its length is ever shown.
  ShowText(QString::number(QRandomGenerator::global()->bounded(1000000)));
}
