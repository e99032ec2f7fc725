/*
 * Keeps the one installed user interface and sends plain and debug messages to it, or to standard
 * error when none is installed.
 */
#include "db/uihooks.h"

#include <cstdio>

bool DevMode = false;
bool ShowDebMsg = false;

namespace {
TUserInterface* gUi = nullptr;
}

void SetUserInterface(TUserInterface* AUi) {
  gUi = AUi;
}
TUserInterface* UserInterface() {
  return gUi;
}

void ShowUserMessage(const QString& AText) {
  if (gUi)
    gUi->ShowMessage(AText);
  else
    std::fprintf(stderr, "%s\n", AText.toLocal8Bit().constData());
}

void DebMsg(const QString& AText) {
  // Debug messages are dropped before any output unless the flag is on.
  if (!ShowDebMsg) return;
  if (gUi)
    gUi->ShowMessage(AText);
  else
    std::fprintf(stderr, "%s\n", AText.toLocal8Bit().constData());
}
