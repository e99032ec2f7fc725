/*
 * Helpers for the GUI tests. ModalScript takes over the modal runner and the user interface for
 * its lifetime, so each modal dialog the code under test opens is shown and handed to the next
 * queued answer. Box, ErrorBox, LogIn, CancelLogin and PressCardButton build those answers: each
 * checks the dialog and clicks one of its buttons. The remaining helpers check geometry, drive the
 * start-up login, read the menu bar, and reset the program-wide flags in the fixtures' teardowns.
 */
#include "guitest.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/mainform.h"
#include "db/uihooks.h"

// The current interface is saved before its own is installed. The runner lambda captures this, so
// the script must stay alive and unmoved while it is installed.
ModalScript::ModalScript() : FPreviousUi(UserInterface()) {
  FPreviousRunner = SetModalRunner([this](QDialog& ADialog) { return Run(ADialog); });
  SetUserInterface(&FUi);
}

// The runner and interface are restored before leftover answers are reported. An unmet expectation
// still leaves the program in its previous state.
ModalScript::~ModalScript() {
  SetModalRunner(std::move(FPreviousRunner));
  SetUserInterface(FPreviousUi);
  EXPECT_TRUE(FAnswers.empty()) << FAnswers.size() << " expected dialog(s) never appeared";
}

ModalScript& ModalScript::Then(TAnswer AAnswer) {
  FAnswers.push_back(std::move(AAnswer));
  return *this;
}

// The return value is the dialog's result, as exec() would give it. An unexpected dialog is
// rejected, so the caller sees a cancel.
int ModalScript::Run(QDialog& ADialog) {
  ADialog.show();
  if (FAnswers.empty()) {
    const auto* box = qobject_cast<QMessageBox*>(&ADialog);
    ADD_FAILURE() << "unexpected dialog \"" << ADialog.windowTitle().toStdString() << "\""
                  << (box ? ": " + box->text().toStdString() : std::string());
    ADialog.reject();
    return ADialog.result();
  }
  // The answer is taken off the queue before it runs. If it opens a nested modal dialog, that
  // dialog gets the following answer rather than the same one again.
  const TAnswer answer = std::move(FAnswers.front());
  FAnswers.pop_front();
  answer(ADialog);
  // A failed ASSERT returns from the answer early and can leave the dialog open. Rejecting it here
  // ends the caller's modal call anyway.
  if (ADialog.isVisible()) ADialog.reject();
  return ADialog.result();
}

TAnswer Box(const QString& ATitle, const QString& AText, QMessageBox::StandardButton AButton,
            std::function<void(QMessageBox&)> ACheck) {
  // Arguments are captured by value, so the answer outlives the caller's strings.
  return [=](QDialog& ADialog) {
    auto* box = qobject_cast<QMessageBox*>(&ADialog);
    ASSERT_NE(box, nullptr) << "a message box was expected, \""
                            << ADialog.windowTitle().toStdString() << "\" came";
    EXPECT_EQ(box->windowTitle(), ATitle);
    EXPECT_EQ(box->text(), AText);
    if (ACheck) ACheck(*box);
    QAbstractButton* button = box->button(AButton);
    ASSERT_NE(button, nullptr) << "the box has no such button";
    button->click();
  };
}

TAnswer ErrorBox(const QString& AText, std::function<void(QMessageBox&)> ACheck) {
  return Box(QStringLiteral("Ошибка"), AText, QMessageBox::Ok, std::move(ACheck));
}

namespace {

// EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning void.
// Callers assert non-null themselves before clicking.
QPushButton* CardButton(QDialog& ADialog, const char* AName) {
  auto* button = ADialog.findChild<QPushButton*>(QString::fromLatin1(AName));
  EXPECT_NE(button, nullptr) << "a card was expected, \"" << ADialog.windowTitle().toStdString()
                             << "\" came";
  return button;
}

}  // namespace

TAnswer LogIn(const QString& ALogin, const QString& APassword) {
  return [=](QDialog& ADialog) {
    EXPECT_EQ(ADialog.windowTitle(), "Авторизация");
    QPushButton* ok = CardButton(ADialog, "btOk");
    auto* login = ADialog.findChild<QLineEdit*>(QStringLiteral("USR_LOGIN"));
    auto* password = ADialog.findChild<QLineEdit*>(QStringLiteral("USR_PAS"));
    // A missing button has already been reported by CardButton. This check stops before any null
    // pointer is used.
    ASSERT_TRUE(ok && login && password);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    login->setText(ALogin);
    password->setText(APassword);
    ok->click();
  };
}

TAnswer CancelLogin() {
  return [](QDialog& ADialog) {
    QPushButton* cancel = CardButton(ADialog, "btCancel");
    ASSERT_NE(cancel, nullptr);
    cancel->click();
  };
}

TAnswer PressCardButton(const char* AName) {
  // Only the pointer is captured, so AName must outlive the answer; string literals do.
  return [AName](QDialog& ADialog) {
    QPushButton* button = CardButton(ADialog, AName);
    ASSERT_NE(button, nullptr);
    button->click();
  };
}

void ExpectCentredOver(const QWidget& AForm, const QWidget& AControl) {
  // A window is measured by its frame; a child widget by its own rectangle mapped to screen
  // coordinates.
  const QRect control = AControl.isWindow()
                            ? AControl.frameGeometry()
                            : QRect(AControl.mapToGlobal(QPoint(0, 0)), AControl.size());
  const QPoint delta = AForm.frameGeometry().center() - control.center();
  // Integer centres of rectangles whose sizes differ in parity can be one pixel apart, hence the
  // tolerance of 1.
  EXPECT_LE(std::abs(delta.x()), 1)
      << "form " << AForm.frameGeometry().x() << "," << AForm.frameGeometry().y() << " control "
      << control.x() << "," << control.y();
  EXPECT_LE(std::abs(delta.y()), 1);
}

void RunStartup(TMainForm& AForm) {
  AForm.show();
  // The start-up timer is found by its object name.
  auto* tmr = AForm.findChild<QTimer*>(QStringLiteral("tmr"));
  ASSERT_NE(tmr, nullptr);
  // The login procedure runs inside the timer's event; once the timer is off it has ended.
  ASSERT_TRUE(QTest::qWaitFor([tmr] { return !tmr->isActive(); }));
}

QStringList VisibleMenus(const TMainForm& AForm) {
  QStringList titles;
  for (QAction* a : AForm.menuBar()->actions())
    if (a->isVisible()) titles << QString(a->text()).remove(QLatin1Char('&'));
  return titles;
}

void ResetProgramFlags() {
  DevMode = false;
  ShowDebMsg = false;
}

void GuiTest::TearDown() {
  ResetProgramFlags();
}

void DemoGuiTest::TearDown() {
  // The flags are reset before the database fixture's own teardown runs.
  ResetProgramFlags();
  DemoDbTest::TearDown();
}

void DemoWindowTest::SetUp() {
  DemoGuiTest::SetUp();
  // The window is shown and registered only after the base SetUp has finished.
  Main.setGeometry(QRect(QPoint(40, 40), FSize));
  Main.show();
  SetMainWindow(&Main);
}

void DemoWindowTest::TearDown() {
  // The window is unregistered before the base teardown. The Main member itself is destroyed
  // later, with the fixture.
  SetMainWindow(nullptr);
  DemoGuiTest::TearDown();
}
