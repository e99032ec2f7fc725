#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "meta/nestedset.h"
#include "meta/ptrlist.h"
#include "meta/sobj.h"

namespace fb {
class Statement;
}
class TObj;
class TFld;

// One node of a user hierarchy: a row of the hierarchy object with its children in Lft order.
class TTreeItem : public TSObj {
 public:
  // An empty row (all pairs null) of the hierarchy object AObj.
  explicit TTreeItem(TObj* AObj);
  ~TTreeItem() override;
  TTreeItem(const TTreeItem&) = delete;
  TTreeItem& operator=(const TTreeItem&) = delete;

  TObj* Obj() const { return FObj; }
  int Id() const;
  int Lft() const;
  int Rgt() const;
  void SetLft(int AValue);
  void SetRgt(int AValue);
  // The caption; null reads as the empty string.
  QString Capt() const;
  void SetCapt(const QString& AValue);

  TTreeItem* Parent = nullptr;
  TPtrList<TTreeItem> TreeItemList{true};

 private:
  // The fields are found by their SIds on every access.
  const TFld& FldBySId(const char* ASId) const;
  TObj* FObj;
};

using TTreeItemEvent = std::function<void(TTreeItem*)>;

// A whole hierarchy table kept as one nested-set tree that the user edits directly. Each
// change is one write transaction of its own covering every row it touches.
class TTree {
 public:
  TTree();
  ~TTree();
  TTree(const TTree&) = delete;
  TTree& operator=(const TTree&) = delete;

  void Load(TObj* AObj);
  std::unique_ptr<TTreeItem> CreateTreeItem() const;
  // Appends ANewTreeItem as the last child of AParentTreeItem and stores it; when storing
  // fails the item is released and the loaded tree stays as it was.
  TTreeItem* Add(TTreeItem* AParentTreeItem, std::unique_ptr<TTreeItem> ANewTreeItem);
  // Stores the item's caption. Add, Update and Delete raise when the stored hierarchy is no
  // longer the loaded one.
  void Update(TTreeItem* ATreeItem);
  // Deletes the item with its subtree from the table and, once that is committed, from memory;
  // when storing fails the loaded tree stays as it was.
  void Delete(TTreeItem* ATreeItem);
  // The stored groups below ATreeItem (by its stored bounds): the subgroups a delete takes.
  int CountSubItems(const TTreeItem* ATreeItem);

  TObj* Obj() const { return FObj; }
  std::unique_ptr<TTreeItem> RootTreeItem;
  TTreeItemEvent OnBeforeDelete;

 private:
  // Raises when the stored bounds are no longer those of the loaded items (but AExcept):
  // another tree of the same hierarchy changed it, and bounds from this one would delete, move
  // or renumber the wrong groups.
  void CheckStored(const TTreeItem* AExcept) const;
  // Rewrites the bounds of every numbered item but AExcept.
  void UpdateAllBounds(const std::vector<TNestedNumber<TTreeItem>>& ANumbers,
                       const TTreeItem* AExcept);

  std::unique_ptr<fb::Statement> IBSQLS;
  std::unique_ptr<fb::Statement> IBSQLC;
  TFld* FldPK = nullptr;
  TFld* FldLft = nullptr;
  TFld* FldRgt = nullptr;
  TFld* FldCapt = nullptr;
  TObj* FObj = nullptr;
};
