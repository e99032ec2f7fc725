/*
 * Builds the command bar above a grid or tree and the button row at the bottom of a dialog.
 * TWinToolBar owns a QToolBar and a list of TWinToolBtn. Each wraps a QAction parented to that
 * tool bar, is named after its kind and keeps its tooltip in step with its text and shortcut.
 * TWinBotBtns is a frame that, when its parent has no layout, pins itself to the parent's bottom
 * edge. It places 72 x 25 buttons at 80-pixel steps from either edge and turns Escape on the owner
 * into a click of the cancel button. TWinBotBtn runs its handler, then closes an owning dialog
 * with its modal result.
 */
#include "ui/winbtns.h"

#include <QAction>
#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>

#include "ui/application.h"
#include "ui/dialogs.h"

QString BtnTypeName(TBtnType ABtnType) {
  // Indexed by enum value, in declaration order; ABtnType must be one of the enumerators.
  static const char* const names[] = {"btAdd",     "btEdit", "btDel",    "btReopen",
                                      "btClose",   "btSave", "btSaveAs", "btFilter",
                                      "btExecute", "btNew",  "btOther"};
  return QString::fromLatin1(names[ABtnType]);
}

QString CommandToolTip(const QAction& AAction) {
  QString tip = AAction.text();
  // Drops mnemonic markers: "&Add" becomes "Add".
  tip.remove(QLatin1Char('&'));
  const QKeySequence key = AAction.shortcut();
  // Example: "Add" with the Ins key gives "Add (Ins)".
  if (!key.isEmpty())
    tip += QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + QLatin1Char(')');
  return tip;
}

// Parented to the QToolBar, so the action is deleted with it.
TWinToolBtn::TWinToolBtn(TWinToolBar* AWinToolBar) : Btn(new QAction(AWinToolBar->ToolBar)) {}

bool TWinToolBtn::Enabled() const {
  return Btn->isEnabled();
}

void TWinToolBtn::SetEnabled(bool AValue) {
  // Blocks enabling and disabling alike.
  if (AlwaysDisable) return;
  Btn->setEnabled(AValue);
}

bool TWinToolBtn::Visible() const {
  return Btn->isVisible();
}

void TWinToolBtn::SetVisible(bool AValue) {
  Btn->setVisible(AValue);
}

// The tool bar belongs to its parent widget (Qt's owner); AOwner only names the window.
TWinToolBar::TWinToolBar(QObject*, QWidget* AParent) : ToolBar(new QToolBar(AParent)) {
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  ToolBar->setMovable(false);
  ToolBar->setFloatable(false);
}

TWinToolBar::~TWinToolBar() {
  // The wrappers go first; the QPointer is null if the parent widget already deleted the tool bar.
  FBtns.clear();
  delete ToolBar.data();
}

TWinToolBtn* TWinToolBar::AddBtn(TBtnType ABtnType, const QString& ACapt, TNotifyEvent AOnClick) {
  auto btn = std::make_unique<TWinToolBtn>(this);
  btn->BtnType = ABtnType;
  btn->Btn->setText(ACapt);
  btn->Btn->setObjectName(BtnTypeName(ABtnType));
  // The key works only while focus is in a widget the action was added to, or in one of its
  // children.
  btn->Btn->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // The tooltip names the command's key, whenever the window gives it one.
  QAction* action = btn->Btn;
  QObject::connect(action, &QAction::changed, action, [action] {
    const QString tip = CommandToolTip(*action);
    // setToolTip emits changed again; comparing first stops that from looping.
    if (action->toolTip() != tip) action->setToolTip(tip);
  });
  // With no handler nothing is connected to triggered.
  if (AOnClick)
    QObject::connect(btn->Btn, &QAction::triggered, btn->Btn, Guarded(std::move(AOnClick)));
  ToolBar->addAction(btn->Btn);
  // Example: btAdd's button is named "btAddButton"; no name is set if the widget is not a
  // QToolButton.
  if (auto* button = qobject_cast<QToolButton*>(ToolBar->widgetForAction(btn->Btn)))
    button->setObjectName(BtnTypeName(ABtnType) + QStringLiteral("Button"));
  FBtns.push_back(std::move(btn));
  // The pointer stays valid as FBtns grows: only the unique_ptrs move.
  return FBtns.back().get();
}

TWinToolBtn* TWinToolBar::GetByBtnType(TBtnType ABtnType) const {
  for (const auto& btn : FBtns)
    if (btn->BtnType == ABtnType) return btn.get();
  return nullptr;
}

void TWinToolBar::SetEnabled(bool AValue) {
  for (const auto& btn : FBtns) btn->SetEnabled(AValue);
  // Recorded even when some buttons ignored it through AlwaysDisable.
  FEnabled = AValue;
}

int TWinToolBar::Height() const {
  return ToolBar->height();
}

TWinBotBtn::TWinBotBtn(const QString& ACaption, QWidget* AParent) : QPushButton(ACaption, AParent) {
  // Only y and the size hold; PlaceButton sets x.
  setGeometry(0, 8, 72, 25);
  connect(this, &QPushButton::clicked, this, Guarded([this] { Click(); }));
}

void TWinBotBtn::Click() {
  // The handler first: if it raises, the dialog stays open without a modal result.
  if (OnClick) {
    // A copy, so the handler survives even if it reassigns OnClick.
    const TNotifyEvent handler = OnClick;
    handler();
  }
  // Assumes the parent is a TWinBotBtns; an owner that is not a QDialog gets only the handler.
  auto* form = qobject_cast<QDialog*>(static_cast<TWinBotBtns*>(parentWidget())->Owner());
  if (!form) return;
  // btNone and btClear close nothing.
  if (ButtonType == btOk)
    form->done(mrOk);
  else if (ButtonType == btCancel)
    form->done(mrCancel);
}

TWinBotBtns::TWinBotBtns(QObject* AOwner, QWidget* AParent) : QFrame(AParent), FOwner(AOwner) {
  setObjectName(QStringLiteral("WinBotBtns"));
  setFrameShape(QFrame::NoFrame);
  // 8-pixel margin, 25-pixel button, 8-pixel margin.
  setFixedHeight(41);
  if (AParent) {
    AParent->installEventFilter(this);
    FollowParent();
  }
  // Escape presses the cancel button, so a dialog asks what its cancel button asks.
  if (auto* form = qobject_cast<QWidget*>(AOwner); form && form != AParent)
    form->installEventFilter(this);
}

void TWinBotBtns::FollowParent() {
  QWidget* parent = parentWidget();
  // A layout positions the panel itself.
  if (parent->layout()) return;
  // Example: a 400 x 300 parent gives the geometry (0, 259, 400, 41).
  setGeometry(0, parent->height() - height(), parent->width(), height());
}

bool TWinBotBtns::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AWatched == parentWidget() && AEvent->type() == QEvent::Resize) FollowParent();
  if (AEvent->type() == QEvent::KeyPress && AWatched == FOwner.data()) {
    auto* key = static_cast<QKeyEvent*>(AEvent);
    // Shift+Escape and other combinations pass through.
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
      TWinBotBtn* cancel = GetButton(btCancel);
      // A hidden or disabled cancel button lets the key go on to the owner.
      if (cancel && cancel->isVisible() && cancel->isEnabled()) {
        cancel->click();
        // Consumed, so the owner never sees this Escape.
        return true;
      }
    }
  }
  return QFrame::eventFilter(AWatched, AEvent);
}

TWinBotBtn* TWinBotBtns::AddButton(const QString& ACaption, TNotifyEvent AOnClick, int APos,
                                   TButtonAlign AButtonAlign, TButtonType AButtonType) {
  auto* btn = new TWinBotBtn(ACaption, this);
  btn->OnClick = std::move(AOnClick);
  btn->Pos = APos;
  btn->ButtonAlign = AButtonAlign;
  btn->ButtonType = AButtonType;
  // Focus does not make a button the default; only OK is the default for Enter.
  btn->setAutoDefault(false);
  if (AButtonType == btOk) btn->setDefault(true);
  PlaceButton(btn);
  btn->show();
  FButtons.push_back(btn);
  // Example: two buttons need 2 * 80 + 8 = 168 pixels.
  setMinimumWidth(Count() * 80 + 8);
  return btn;
}

void TWinBotBtns::AddOkCancel(TNotifyEvent AOkNotifyEvent, TNotifyEvent ACancelNotifyEvent) {
  AddButton(QStringLiteral("ОК"), std::move(AOkNotifyEvent), 1, baRight, btOk)
      ->setObjectName(QStringLiteral("btOk"));
  AddButton(QStringLiteral("Отмена"), std::move(ACancelNotifyEvent), 0, baRight, btCancel)
      ->setObjectName(QStringLiteral("btCancel"));
}

TWinBotBtn* TWinBotBtns::GetButton(TButtonType AButtonType) const {
  for (TWinBotBtn* btn : FButtons)
    if (btn->ButtonType == AButtonType) return btn;
  return nullptr;
}

void TWinBotBtns::PlaceButton(TWinBotBtn* AButton) {
  // Example: at width 400, right-aligned Pos 0 sits at 320 and Pos 1 at 240, which puts OK left of
  // Cancel; left-aligned Pos 1 sits at 88.
  const int left =
      AButton->ButtonAlign == baLeft ? AButton->Pos * 80 + 8 : width() - AButton->Pos * 80 - 80;
  AButton->move(left, 8);
}

void TWinBotBtns::SetShowLine(bool AValue) {
  FShowLine = AValue;
  update();
}

void TWinBotBtns::resizeEvent(QResizeEvent* AEvent) {
  QFrame::resizeEvent(AEvent);
  // Left-aligned positions depend only on Pos, so only right-aligned buttons move.
  for (TWinBotBtn* btn : FButtons)
    if (btn->ButtonAlign == baRight) PlaceButton(btn);
}

void TWinBotBtns::paintEvent(QPaintEvent* AEvent) {
  QFrame::paintEvent(AEvent);
  if (!FShowLine) return;
  // A bevelled separating line along the top edge.
  QPainter p(this);
  // Two pixel rows, Mid over Light, on the top edge.
  p.setPen(palette().color(QPalette::Mid));
  p.drawLine(0, 0, width(), 0);
  p.setPen(palette().color(QPalette::Light));
  p.drawLine(0, 1, width(), 1);
}
