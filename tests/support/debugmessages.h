#pragma once

#include <QString>
#include <QStringList>

#include "db/uihooks.h"

// Records the debug messages (and errors) shown while it lives, with debug messages on.
class DebugMessages : public TUserInterface {
 public:
  DebugMessages();
  ~DebugMessages() override;
  DebugMessages(const DebugMessages&) = delete;
  DebugMessages& operator=(const DebugMessages&) = delete;

  void ShowError(const QString& AText, QObject*) override { Errors << AText; }
  void ShowMessage(const QString& AText) override { Messages << AText; }
  // The messages that begin with ACaption.
  QStringList Starting(const QString& ACaption) const;

  QStringList Messages, Errors;

 private:
  TUserInterface* FOld;
  bool FOldFlag;
};
