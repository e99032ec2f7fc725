#pragma once

#include <QString>

class QWidget;

// The text of "О программе": the program's name and version, the engine's version, the
// database file and the user (what is known in the session's present state).
QString AboutText();

// "Справка" › "О программе": the text in a modal box over AParent.
void ShowAbout(QWidget* AParent);
