#pragma once

#include <QString>
#include <memory>

class QSettings;

// The program's settings of the system user (Qt's per-user store): the main window's place and
// the last login, and per login what each user left of the windows.
std::unique_ptr<QSettings> ProgramSettings();

// The group of the logged-in user's windows ("Users/<login>"), empty while nobody is logged in
// (then nothing is remembered). A login is a key of its own: characters QSettings takes for
// separators are escaped.
QString UserSettingsGroup();
