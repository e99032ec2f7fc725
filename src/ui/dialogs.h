#pragma once

#include <QFlags>
#include <QString>
#include <functional>

#include "db/uihooks.h"

class QDialog;
class QObject;
class QWidget;

// Modal results, numbered as the message boxes of the system have always numbered them.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;

enum class TMsgDlgType { Warning, Error, Information, Confirmation, Custom };

enum class TMsgDlgBtn { Yes = 0x1, No = 0x2, OK = 0x4, Cancel = 0x8 };
Q_DECLARE_FLAGS(TMsgDlgButtons, TMsgDlgBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(TMsgDlgButtons)

// Every modal dialog and message box of the GUI runs through ExecModal, so that tests can
// answer them. The default runner is QDialog::exec().
using TModalRunner = std::function<int(QDialog& ADialog)>;
int ExecModal(QDialog& ADialog);
// The dialog of the innermost ExecModal still running (none at the top level), and how many
// are running: each has an event loop of its own over the windows below it.
QDialog* InnermostModal();
int ModalDepth();
// Installs ARunner (an empty one restores the default) and returns the previous runner.
TModalRunner SetModalRunner(TModalRunner ARunner);

// The window dialogs belong to and are centred over when they concern no control.
void SetMainWindow(QWidget* AWindow);
QWidget* MainWindow();

// The application title: caption of plain message boxes.
void SetApplicationTitle(const QString& ATitle);
QString ApplicationTitle();

// A modal message box centred over AControl (a widget, or none); returns the mr* value of the
// pressed button (mrNone when the box was closed without one).
int MsgDlgPos(const QString& AMsg, TMsgDlgType ADlgType, TMsgDlgButtons AButtons,
              QObject* AControl);

// The width a window needs for the whole of ATitle in a window manager's title bar, with its
// icon and buttons: title bars use a larger, bold font than the windows.
int TitleBarWidth(const QString& ATitle);

// Places AForm over the centre of AControl, kept inside the work area. Without a control the
// form is left to appear centred over its parent window.
void CenterFormOnControl(QWidget* AControl, QWidget* AForm);

// What the core shows, shown in message boxes.
class TGuiUserInterface : public TUserInterface {
 public:
  void ShowError(const QString& AText, QObject* AControl) override;
  void ShowMessage(const QString& AText) override;
};
