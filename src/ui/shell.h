#pragma once

#include <QUrl>
#include <functional>

// Opens an address in the user's default browser. Replaceable so that tests open nothing.
using TOpenUrl = std::function<void(const QUrl& AUrl)>;
void ShellOpen(const QUrl& AUrl);
// Installs AOpen (an empty one restores the desktop's browser) and returns the previous one.
TOpenUrl SetShellOpen(TOpenUrl AOpen);
