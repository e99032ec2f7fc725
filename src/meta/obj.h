#pragma once

#include <QString>

// One object of the catalogue (a row of OBJ).
class TObj {
 public:
  QString Capt2;
  bool Meta = false;
  bool Ref = false;
};
