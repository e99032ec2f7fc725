/*
 * Routes every opened address through a replaceable handler, falling back to the desktop's browser
 * when none is installed.
 */
#include "ui/shell.h"

#include <QDesktopServices>

namespace {
TOpenUrl gOpen;
}

void ShellOpen(const QUrl& AUrl) {
  if (gOpen)
    gOpen(AUrl);
  else
    QDesktopServices::openUrl(AUrl);
}

TOpenUrl SetShellOpen(TOpenUrl AOpen) {
  TOpenUrl previous = std::move(gOpen);
  gOpen = std::move(AOpen);
  return previous;
}
