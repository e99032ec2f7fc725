#pragma once

#include "ui/wintbl.h"

class TObj;

// The configurator's grid of objects: deleting an object drops its table (and its hierarchy)
// and takes it out of the catalogue in memory.
class TWinTblObj : public TWinTbl {
  Q_OBJECT
 public:
  using TWinTbl::TWinTbl;

  // The rows, the tables and the catalogue in memory go together (DeleteObj): the question
  // first, then the delete in its own bracket, then the row leaves the grid.
  void btDelClick() override;

  // The object of the focused row; none when no row is focused.
  TObj* CurrentObj = nullptr;

 protected:
  void DeleteRec() override;
  void ChangeFocus() override;
  bool ConfirmDelete() override;
};
