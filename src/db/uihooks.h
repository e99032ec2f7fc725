#pragma once

#include <QObject>
#include <QString>

// What the core must show goes through this interface; the GUI installs an implementation and
// tests may install their own. Without one, messages go to the standard error stream.
class TUserInterface {
 public:
  virtual ~TUserInterface() = default;
  // The "Ошибка" box for an error that reached the event loop, centred over AControl.
  virtual void ShowError(const QString& AText, QObject* AControl) = 0;
  // A plain modal message box with one OK button (debug messages).
  virtual void ShowMessage(const QString& AText) = 0;
};

void SetUserInterface(TUserInterface* AUi);
TUserInterface* UserInterface();

// Program-wide flags: developer mode and debug messages (both off at start).
extern bool DevMode;
extern bool ShowDebMsg;

// Shows AText to the user as a plain message (on the standard error stream when no user
// interface is installed).
void ShowUserMessage(const QString& AText);

// Shows AText when ShowDebMsg is on.
void DebMsg(const QString& AText);
