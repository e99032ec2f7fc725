#pragma once

#include <QString>
#include <vector>

#include "db/variant.h"

class TObj;

// Rows of one object that a delete takes with it.
struct TDeleteCascadeCount {
  TObj* Obj = nullptr;  // none for a table the catalogue does not describe
  QString Capt;         // the object's plural caption, or the table's name
  int Count = 0;
};

// What deleting record AId of AObj takes with it: the rows removed by the engine's cascading
// foreign keys and by the child-deleting triggers of the catalogue's links, followed from row
// to row, each row counted once, per object in catalogue order (objects without rows left
// out). The rows are those committed now, read on the read transaction.
std::vector<TDeleteCascadeCount> CountDeleteCascade(TObj* AObj, const Variant& AId);

// The question before the delete: "Удалить запись?", and what goes with the record when
// anything does.
QString DeleteRecordQuestion(const std::vector<TDeleteCascadeCount>& ACounts);
