#pragma once

#include <QDialog>

class QLineEdit;
class TWinBotBtns;

// "Сменить пароль…": the logged-in user types his current password and the new one twice.
// "ОК" stores the new one; a refusal keeps the dialog open with what was typed.
class TPasswordDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TPasswordDlg(QWidget* AParent);

  // Shows the dialog modally; true when the password was changed.
  bool Execute();

  QLineEdit* edCurrent;
  QLineEdit* edNew;
  QLineEdit* edRepeat;
  TWinBotBtns* WinBotBtns;

 private:
  void btOkClick();
};
