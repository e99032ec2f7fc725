#pragma once

#include <QIcon>

// The images shared by the windows (the main window's image list), by index.
enum TMainImage {
  imLeft = 0,
  imRight = 1,
  imUp = 2,
  imDown = 3,
  imDots = 4,  // the button of lookup, formula and template edits
  imCross = 5
};
inline constexpr int kMainImageCount = 6;

// 16 x 16 images (drawn for 1x and 2x screens): white symbols on green rounded squares.
QIcon MainImage(int AIndex);

// The program's icon, shown by the main window, its child windows and dialogs.
QIcon ProgramIcon();
