/*
 * Builds the password dialog: three masked edits in a form layout above the OK and Cancel buttons
 * of TWinBotBtns. OK passes the three texts to ChangeOwnPassword, and Execute centres the dialog
 * and runs it modally, reporting whether it ended with OK.
 */
#include "app/passworddlg.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "records/ownpassword.h"
#include "ui/dialogs.h"
#include "ui/winbtns.h"

TPasswordDlg::TPasswordDlg(QWidget* AParent) : QDialog(AParent) {
  setWindowTitle(QStringLiteral("Смена пароля"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* fields = new QFormLayout;
  fields->setContentsMargins(12, 12, 12, 4);
  fields->setHorizontalSpacing(8);
  fields->setVerticalSpacing(6);
  auto edit = [&](const char* AName, const QString& ACaption) {
    auto* ed = new QLineEdit(this);
    ed->setObjectName(QString::fromLatin1(AName));
    ed->setEchoMode(QLineEdit::Password);
    ed->setMinimumWidth(180);
    fields->addRow(ACaption, ed);
    return ed;
  };
  edCurrent = edit("edCurrent", QStringLiteral("Текущий пароль:"));
  edNew = edit("edNew", QStringLiteral("Новый пароль:"));
  edRepeat = edit("edRepeat", QStringLiteral("Повтор нового пароля:"));
  layout->addLayout(fields);

  WinBotBtns = new TWinBotBtns(this, this);
  // Only OK gets a handler; Cancel is given none of its own.
  WinBotBtns->AddOkCancel([this] { btOkClick(); }, {});
  layout->addWidget(WinBotBtns);
  // SetFixedSize keeps the dialog at the size its layout asks for, so it cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  edCurrent->setFocus();
}

void TPasswordDlg::btOkClick() {
  ChangeOwnPassword(edCurrent->text(), edNew->text(), edRepeat->text());
}

bool TPasswordDlg::Execute() {
  CenterFormOnControl(nullptr, this);
  return ExecModal(*this) == mrOk;
}
