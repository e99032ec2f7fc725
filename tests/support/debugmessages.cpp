/*
 * Installs itself as the user interface with debug messages on, restoring both on destruction;
 * Starting filters recorded messages by prefix.
 */
#include "support/debugmessages.h"

DebugMessages::DebugMessages() : FOld(UserInterface()), FOldFlag(ShowDebMsg) {
  SetUserInterface(this);
  ShowDebMsg = true;
}

DebugMessages::~DebugMessages() {
  SetUserInterface(FOld);
  ShowDebMsg = FOldFlag;
}

QStringList DebugMessages::Starting(const QString& ACaption) const {
  QStringList found;
  for (const QString& m : Messages)
    if (m.startsWith(ACaption)) found << m;
  return found;
}
