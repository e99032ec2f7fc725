#pragma once

#include <gtest/gtest.h>
#include <QMessageBox>
#include <QSize>
#include <QString>
#include <QWidget>
#include <deque>
#include <functional>

#include "support/demodb.h"
#include "ui/dialogs.h"

class QDialog;
class QWidget;
class TMainForm;

// An answer to one modal dialog: it inspects the real dialog and closes it as a user would.
using TAnswer = std::function<void(QDialog& ADialog)>;

// Answers the modal dialogs of a test in order, with the GUI user interface installed. Each
// dialog is shown first, as exec() would show it, then handed to the next answer. A dialog
// nobody expected fails the test and is rejected; answers left over fail it too.
class ModalScript {
 public:
  ModalScript();
  ~ModalScript();
  ModalScript(const ModalScript&) = delete;
  ModalScript& operator=(const ModalScript&) = delete;

  ModalScript& Then(TAnswer AAnswer);
  int Pending() const { return static_cast<int>(FAnswers.size()); }

 private:
  int Run(QDialog& ADialog);

  std::deque<TAnswer> FAnswers;
  TModalRunner FPreviousRunner;
  TUserInterface* FPreviousUi;
  TGuiUserInterface FUi;
};

// A message box with this title and text; AButton is pressed, ACheck may look at the box first.
TAnswer Box(const QString& ATitle, const QString& AText, QMessageBox::StandardButton AButton,
            std::function<void(QMessageBox&)> ACheck = {});
// The "Ошибка" box with this text, closed with OK.
TAnswer ErrorBox(const QString& AText, std::function<void(QMessageBox&)> ACheck = {});
// The login card: enters login and password and presses "ОК".
TAnswer LogIn(const QString& ALogin, const QString& APassword);
// The login card left with its cancel button.
TAnswer CancelLogin();
// Presses a card's bottom button by name ("btOk", "btCancel").
TAnswer PressCardButton(const char* AName);

// The centre of AForm's frame lies on the centre of AControl (within rounding).
void ExpectCentredOver(const QWidget& AForm, const QWidget& AControl);

// Shows the main window and lets its start-up timer run the login procedure to its end.
void RunStartup(TMainForm& AForm);

// The titles of the menu bar's visible menus, in order.
QStringList VisibleMenus(const TMainForm& AForm);

// Switches off the program-wide flags a test may have switched on.
void ResetProgramFlags();

// Restores the program-wide flags a test may switch.
class GuiTest : public ::testing::Test {
 protected:
  void TearDown() override;
};

// The demo database logged in as a given demo user (LoginAs), for windows on real data; restores
// the program-wide flags like GuiTest.
class DemoGuiTest : public DemoDbTest {
 protected:
  void TearDown() override;
};

// A DemoGuiTest with a shown plain main window of the given size (at 40, 40) that dialogs
// belong to and centre over.
class DemoWindowTest : public DemoGuiTest {
 protected:
  DemoWindowTest(int AWidth, int AHeight) : FSize(AWidth, AHeight) {}
  void SetUp() override;
  void TearDown() override;

  QWidget Main;

 private:
  QSize FSize;
};
