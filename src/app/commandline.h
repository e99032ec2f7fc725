#pragma once

#include <QString>
#include <QStringList>

// The program's own options; the toolkit's ("-platform", …) are left to it.
struct TCommandLine {
  bool Help = false;
  QString Database;  // --database PATH: replaces the setting Connection/Database
  QString Error;     // what is wrong with the options, for the terminal
};
TCommandLine ParseCommandLine(const QStringList& AArgs);

// What "korvalen --help" prints.
QString CommandLineHelp();
