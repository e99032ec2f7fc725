#include "ui/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShowEvent>
#include <vector>

namespace {

TModalRunner gRunner;
std::vector<QPointer<QDialog>> gModalStack;
QPointer<QWidget> gMainWindow;
QString gApplicationTitle;

// QMessageBox fixes its size only while it is being shown, so the box is placed over its
// control after that and before the window appears.
class TMsgBox : public QMessageBox {
 public:
  TMsgBox(QWidget* AParent, QWidget* AControl) : QMessageBox(AParent), FControl(AControl) {}

 protected:
  void showEvent(QShowEvent* AEvent) override {
    // A short question makes a narrow box whose title the window manager would cut; the box
    // takes the minimum width of its layout, so an empty item widens it.
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (grid && !FWidened) {
      grid->addItem(new QSpacerItem(TitleBarWidth(windowTitle()), 0, QSizePolicy::Minimum,
                                    QSizePolicy::Minimum),
                    grid->rowCount(), 0, 1, grid->columnCount());
      FWidened = true;
    }
    QMessageBox::showEvent(AEvent);
    if (FControl) CenterFormOnControl(FControl, this);
  }

 private:
  QPointer<QWidget> FControl;
  bool FWidened = false;
};

QMessageBox::Icon DlgIcon(TMsgDlgType AType) {
  switch (AType) {
    case TMsgDlgType::Warning:
      return QMessageBox::Warning;
    case TMsgDlgType::Error:
      return QMessageBox::Critical;
    case TMsgDlgType::Information:
      return QMessageBox::Information;
    case TMsgDlgType::Confirmation:
      return QMessageBox::Question;
    case TMsgDlgType::Custom:
      break;
  }
  return QMessageBox::NoIcon;
}

QString DlgTitle(TMsgDlgType AType) {
  switch (AType) {
    case TMsgDlgType::Warning:
      return QStringLiteral("Предупреждение");
    case TMsgDlgType::Error:
      return QStringLiteral("Ошибка");
    case TMsgDlgType::Information:
      return QStringLiteral("Информация");
    case TMsgDlgType::Confirmation:
      return QStringLiteral("Подтверждение");
    case TMsgDlgType::Custom:
      break;
  }
  return ApplicationTitle();
}

int ModalResult(QMessageBox::StandardButton AButton) {
  switch (AButton) {
    case QMessageBox::Ok:
      return mrOk;
    case QMessageBox::Cancel:
      return mrCancel;
    case QMessageBox::Yes:
      return mrYes;
    case QMessageBox::No:
      return mrNo;
    default:
      return mrNone;
  }
}

void Place(QWidget* AControl, QWidget* AForm) {
  QPoint p;
  QSize controlSize;
  if (AControl->isWindow()) {
    p = AControl->frameGeometry().topLeft();
    controlSize = AControl->frameGeometry().size();
  } else {
    p = AControl->mapToGlobal(QPoint(0, 0));
    controlSize = AControl->size();
  }
  const QSize formSize = AForm->frameGeometry().size();
  int left = p.x() + controlSize.width() / 2 - formSize.width() / 2;
  int top = p.y() + controlSize.height() / 2 - formSize.height() / 2;
  // The work area of the control's screen; on a single screen it starts at 0, 0.
  const QRect area = AControl->screen()->availableGeometry();
  if (left < area.left()) left = area.left();
  if (left + formSize.width() > area.left() + area.width())
    left = area.left() + area.width() - formSize.width();
  if (top < area.top()) top = area.top();
  if (top + formSize.height() > area.top() + area.height())
    top = area.top() + area.height() - formSize.height();
  AForm->move(left, top);
}

const char* const kPlaceOnShow = "CenterFormOnControl";

// A window's frame is known only once it is shown, so a form placed before that is placed
// again when it appears.
class TPlaceOnShow : public QObject {
 public:
  TPlaceOnShow(QWidget* AControl, QWidget* AForm) : QObject(AForm), FControl(AControl) {
    setObjectName(QString::fromLatin1(kPlaceOnShow));
    AForm->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
    if (AEvent->type() == QEvent::Show) {
      AWatched->removeEventFilter(this);
      deleteLater();
      if (FControl) Place(FControl, static_cast<QWidget*>(AWatched));
    }
    return false;
  }

 private:
  QPointer<QWidget> FControl;
};

}  // namespace

int ExecModal(QDialog& ADialog) {
  gModalStack.emplace_back(&ADialog);
  const auto leave = qScopeGuard([] { gModalStack.pop_back(); });
  return gRunner ? gRunner(ADialog) : ADialog.exec();
}

QDialog* InnermostModal() {
  return gModalStack.empty() ? nullptr : gModalStack.back().data();
}

int ModalDepth() {
  return static_cast<int>(gModalStack.size());
}

TModalRunner SetModalRunner(TModalRunner ARunner) {
  TModalRunner previous = std::move(gRunner);
  gRunner = std::move(ARunner);
  return previous;
}

void SetMainWindow(QWidget* AWindow) {
  gMainWindow = AWindow;
}
QWidget* MainWindow() {
  return gMainWindow.data();
}

void SetApplicationTitle(const QString& ATitle) {
  gApplicationTitle = ATitle;
}
QString ApplicationTitle() {
  return gApplicationTitle;
}

int MsgDlgPos(const QString& AMsg, TMsgDlgType ADlgType, TMsgDlgButtons AButtons,
              QObject* AControl) {
  QWidget* control = qobject_cast<QWidget*>(AControl);
  // Over a control inside a modal card the box must stay above that card.
  QWidget* parent = control ? control->window() : MainWindow();
  TMsgBox box(parent, control);
  box.setIcon(DlgIcon(ADlgType));
  // Engine messages and statements may hold "<", which is not markup here.
  box.setTextFormat(Qt::PlainText);
  box.setText(AMsg);
  box.setWindowTitle(DlgTitle(ADlgType));
  if (AButtons.testFlag(TMsgDlgBtn::Yes))
    box.addButton(QMessageBox::Yes)->setText(QStringLiteral("&Да"));
  if (AButtons.testFlag(TMsgDlgBtn::No))
    box.addButton(QMessageBox::No)->setText(QStringLiteral("&Нет"));
  if (AButtons.testFlag(TMsgDlgBtn::OK)) box.addButton(QMessageBox::Ok);
  if (AButtons.testFlag(TMsgDlgBtn::Cancel)) box.addButton(QMessageBox::Cancel);
  ExecModal(box);
  return ModalResult(box.standardButton(box.clickedButton()));
}

int TitleBarWidth(const QString& ATitle) {
  QFont font = QApplication::font();
  font.setBold(true);
  if (font.pixelSize() > 0)
    font.setPixelSize(font.pixelSize() * 3 / 2);
  else
    font.setPointSizeF(font.pointSizeF() * 1.5);
  // The window icon and the three title buttons beside the text.
  constexpr int kIconAndButtons = 4 * 24 + 16;
  return QFontMetrics(font).horizontalAdvance(ATitle) + kIconAndButtons;
}

void CenterFormOnControl(QWidget* AControl, QWidget* AForm) {
  for (QObject* pending :
       AForm->findChildren<QObject*>(QString::fromLatin1(kPlaceOnShow), Qt::FindDirectChildrenOnly))
    delete pending;
  if (!AControl) {
    // QDialog centres itself over its parent window when shown unless it was moved.
    AForm->setAttribute(Qt::WA_Moved, false);
    return;
  }
  if (AForm->isVisible()) {
    Place(AControl, AForm);
    return;
  }
  if (!AForm->testAttribute(Qt::WA_Resized)) AForm->adjustSize();
  Place(AControl, AForm);
  new TPlaceOnShow(AControl, AForm);
}

void TGuiUserInterface::ShowError(const QString& AText, QObject* AControl) {
  QObject* control = qobject_cast<QWidget*>(AControl) ? AControl : MainWindow();
  MsgDlgPos(AText, TMsgDlgType::Error, TMsgDlgBtn::OK, control);
}

void TGuiUserInterface::ShowMessage(const QString& AText) {
  QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), AText, QMessageBox::Ok, MainWindow());
  box.setTextFormat(Qt::PlainText);
  ExecModal(box);
}
