#pragma once

#include <QString>
#include <vector>

#include "db/tdb.h"
#include "meta/nestedset.h"
#include "meta/objlist.h"
#include "records/atr.h"

// Takes ACount values of AObj's key sequence at once; answers the first of them.
qint64 ReserveKeys(const TObj& AObj, int ACount);

// Raises what a window says when the user may not change (aEdit) or delete (aFull) rows of
// AObj. The rows written outside a record editor (groups of a hierarchy, a card's controls, a
// layout's columns) carry no owner: the catalogue's rule decides, as for the editor.
void CheckRowsAcc(const TObj& AObj, TAcc AAcc);

// Stores a catalogue tree that belongs to one owner row (a card's controls, a layout's
// columns) on the caller's write transaction: one new row of ATable per node in pre-order, with
// consecutive bounds from 1 and a new key. The nodes take their bounds and keys only after every
// row was written, so a failed save leaves the in-memory tree as it was.
template <class T>
void InsertNestedRows(T& ARoot, TPtrList<T> T::*AChildren, const QString& ATable,
                      const QString& AOwnerField, int AOwnerId) {
  const QString key = ATable + QStringLiteral("_ID"), lft = ATable + QStringLiteral("_LFT"),
                rgt = ATable + QStringLiteral("_RGT");
  const auto numbers = NumberNestedSet(ARoot, AChildren);
  TObj* obj = DB->ObjList->GetObjByTable(ATable);
  // The keys of all rows from the sequence at once, in pre-order: one statement instead of
  // one per row.
  const int count = static_cast<int>(numbers.size());
  const qint64 firstKey = ReserveKeys(*obj, count);
  TAtr atr;
  atr.SetObj(obj);
  std::vector<int> keys;
  keys.reserve(numbers.size());
  for (const auto& number : numbers) {
    atr.SetDefaultValues();
    atr.CopyDataFrom(*number.Node);
    atr.GetByField(key)->SetValue(static_cast<int>(firstKey + qint64(keys.size())));
    atr.GetByField(AOwnerField)->SetValue(AOwnerId);
    atr.GetByField(lft)->SetValue(number.Lft);
    atr.GetByField(rgt)->SetValue(number.Rgt);
    atr.Post();
    keys.push_back(atr.RecId());
  }
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    T& node = *numbers[i].Node;
    node.Set(lft, numbers[i].Lft);
    node.Set(rgt, numbers[i].Rgt);
    node.Set(key, keys[i]);
    node.Set(AOwnerField, AOwnerId);
  }
}
