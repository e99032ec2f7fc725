/*
 * Keeps a hierarchy table in memory as one nested-set tree and writes each user edit straight
 * back. Load must come first: it sets the object and its key, bound and caption fields, then
 * builds the items from all rows in Lft order. Add, Update and Delete each run in a TWriteBracket,
 * first comparing the stored bounds with the loaded ones through CheckStored. Add and Delete
 * renumber the whole tree with NumberNestedSet, rewrite the other rows' bounds through
 * UpdateAllBounds, and write the new numbers into the items only after the commit.
 */
#include "layouts/tree.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "db/fbclient.h"
#include "db/format.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "layouts/nestedrows.h"
#include "meta/obj.h"
#include "records/atr.h"
#include "records/writebracket.h"

// ---------------------------------------------------------------- TTreeItem

TTreeItem::TTreeItem(TObj* AObj) : FObj(AObj) {
  AddAllFld(*AObj);
}

TTreeItem::~TTreeItem() {
  FreeNestedChildren(TreeItemList, &TTreeItem::TreeItemList);
}

const TFld& TTreeItem::FldBySId(const char* ASId) const {
  return *FObj->GetFldBySId(QString::fromLatin1(ASId));
}

int TTreeItem::Id() const {
  return Int(FObj->PKFld->Field());
}
int TTreeItem::Lft() const {
  return Int(FldBySId("Lft").Field());
}
int TTreeItem::Rgt() const {
  return Int(FldBySId("Rgt").Field());
}
void TTreeItem::SetLft(int AValue) {
  Set(FldBySId("Lft").Field(), AValue);
}
void TTreeItem::SetRgt(int AValue) {
  Set(FldBySId("Rgt").Field(), AValue);
}
QString TTreeItem::Capt() const {
  return Str(FldBySId("Name").Field());
}
void TTreeItem::SetCapt(const QString& AValue) {
  Set(FldBySId("Name").Field(), AValue);
}

// ---------------------------------------------------------------- TTree

TTree::TTree() : IBSQLS(DB->CreateIBSQLS()), IBSQLC(DB->CreateIBSQLC()) {}

TTree::~TTree() = default;

std::unique_ptr<TTreeItem> TTree::CreateTreeItem() const {
  return std::make_unique<TTreeItem>(FObj);
}

void TTree::Load(TObj* AObj) {
  FObj = AObj;
  FldPK = AObj->PKFld;
  FldLft = AObj->GetFldBySId(QStringLiteral("Lft"));
  FldRgt = AObj->GetFldBySId(QStringLiteral("Rgt"));
  FldCapt = AObj->GetFldBySId(QStringLiteral("Name"));
  RootTreeItem.reset();
  fb::CloseOnExit closer(*IBSQLS);
  // Lft order is what TNestedSetReader needs to place each row under its parent.
  IBSQLS->SetSql(QStringLiteral("select *\nfrom ") + AObj->Table() + QStringLiteral("\norder by ") +
                 FldLft->Field());
  TNestedSetReader<TTreeItem> reader(RootTreeItem, &TTreeItem::TreeItemList);
  for (IBSQLS->ExecQuery(); !IBSQLS->Eof(); IBSQLS->Next()) {
    auto item = CreateTreeItem();
    item->CopyDataFrom(*IBSQLS);
    if (!reader.Add(item))
      RaiseExceptionPosFmt(
          QStringLiteral("Обнаружено нарушение структуры дерева для объекта \"%s\"."),
          {AObj->Capt()});
  }
}

void TTree::UpdateAllBounds(const std::vector<TNestedNumber<TTreeItem>>& ANumbers,
                            const TTreeItem* AExcept) {
  const QString lft = FldLft->Field(), rgt = FldRgt->Field(), key = FldPK->Field();
  const QString text = Format(QStringLiteral("update %s set\n%s = :%s,\n%s = :%s\nwhere\n%s = :%s"),
                              {FObj->Table(), lft, lft, rgt, rgt, key, key});
  // The text is set again only when it differs, so repeated calls leave the statement as it is.
  if (IBSQLC->Sql() != text) IBSQLC->SetSql(text);
  // Every row is rewritten, whether its bounds changed or not.
  for (const auto& number : ANumbers) {
    // In Add the new row was just posted with its bounds, so it is left out here.
    if (number.Node == AExcept) continue;
    IBSQLC->SetParam(lft, number.Lft);
    IBSQLC->SetParam(rgt, number.Rgt);
    IBSQLC->SetParam(key, number.Node->Id());
    IBSQLC->ExecQuery();
  }
}

void TTree::CheckStored(const TTreeItem* AExcept) const {
  std::map<int, std::pair<int, int>> loaded;
  std::vector<const TTreeItem*> pending{RootTreeItem.get()};
  while (!pending.empty()) {
    const TTreeItem* item = pending.back();
    pending.pop_back();
    // The excluded item is the one not yet stored, so it must not be expected in the table.
    if (item != AExcept) loaded[item->Id()] = {item->Lft(), item->Rgt()};
    for (int i = 0; i < item->TreeItemList.Count(); ++i) pending.push_back(item->TreeItemList[i]);
  }
  // In the write transaction: it sees what was committed up to now.
  std::unique_ptr<fb::Statement> s = DB->CreateIBSQLC();
  fb::CloseOnExit closer(*s);
  s->SetSql(Format(QStringLiteral("select %s, %s, %s\nfrom %s"),
                   {FldPK->Field(), FldLft->Field(), FldRgt->Field(), FObj->Table()}));
  std::size_t count = 0;
  bool same = true;
  for (s->ExecQuery(); !s->Eof() && same; s->Next()) {
    ++count;
    const auto it = loaded.find(VarAsInt(s->Field(0)));
    same = it != loaded.end() && s->Field(1) == Variant(it->second.first) &&
           s->Field(2) == Variant(it->second.second);
  }
  // A count mismatch catches rows added or deleted elsewhere, even when every row read matched.
  if (!same || count != loaded.size())
    RaiseExceptionPosFmt(
        QStringLiteral("Группы объекта \"%s\" изменены после загрузки. Откройте окно заново."),
        {FObj->Capt()});
}

TTreeItem* TTree::Add(TTreeItem* AParentTreeItem, std::unique_ptr<TTreeItem> ANewTreeItem) {
  TTreeItem* item = ANewTreeItem.get();
  item->Parent = AParentTreeItem;
  AParentTreeItem->TreeItemList.Add(std::move(ANewTreeItem));
  // An item that was not stored leaves the loaded tree again and the other items keep their
  // bounds: every later change rewrites the bounds of all rows from this tree and deletes by
  // its bounds, so a row that does not exist would shift them away from the stored ones.
  std::vector<TNestedNumber<TTreeItem>> numbers;
  try {
    // Example: root 1..4 with child A 2..3. Adding B under the root numbers root 1..6, A 2..3 and
    // B 4..5, so the root's Rgt changes in the table too.
    numbers = NumberNestedSet(*RootTreeItem, &TTreeItem::TreeItemList);
    const auto own = std::find_if(numbers.begin(), numbers.end(),
                                  [item](const auto& ANumber) { return ANumber.Node == item; });
    // The new item carries its bounds before it is posted, so the stored row matches the
    // numbering.
    item->SetLft(own->Lft);
    item->SetRgt(own->Rgt);
    TWriteBracket bracket;
    CheckStored(item);
    TAtr atr;
    atr.SetObj(FObj);
    atr.SetDefaultValues();
    atr.CopyDataFrom(*item);
    atr.Post();
    // Brings the new key back into the item.
    atr.CopyDataTo(*item, false);
    UpdateAllBounds(numbers, item);
    bracket.Commit();
  } catch (...) {
    // Any failure takes the item back out of its parent's list and rethrows.
    AParentTreeItem->TreeItemList.Remove(item);
    throw;
  }
  // The items get their new bounds only after the commit.
  SetNestedBounds(numbers);
  return item;
}

void TTree::Update(TTreeItem* ATreeItem) {
  // Whoever may not edit the hierarchy finds its commands disabled; a direct call is refused
  // the same.
  CheckRowsAcc(*FObj, aEdit);
  TWriteBracket bracket;
  CheckStored(nullptr);
  const QString name = FldCapt->Field(), key = FldPK->Field();
  IBSQLC->SetSql(Format(QStringLiteral("update %s\nset %s = :%s\nwhere %s = :%s"),
                        {FObj->Table(), name, name, key, key}));
  // Only the caption column is written; the bounds stay as stored.
  IBSQLC->SetParam(name, DB->StrToVarByFldType(ATreeItem->Capt(), ftString));
  IBSQLC->SetParam(key, ATreeItem->Id());
  IBSQLC->ExecQuery();
  bracket.Commit();
}

void TTree::Delete(TTreeItem* ATreeItem) {
  if (!ATreeItem->Parent)
    RaiseExceptionPos(QStringLiteral("TTree.Delete: Корень дерева удалить нельзя."));
  CheckRowsAcc(*FObj, aFull);
  TWriteBracket bracket;
  CheckStored(nullptr);
  // Called after the stored tree is confirmed and before any row is deleted.
  if (OnBeforeDelete) OnBeforeDelete(ATreeItem);
  const QString lft = FldLft->Field(), rgt = FldRgt->Field();
  IBSQLC->SetSql(Format(QStringLiteral("delete from %s\nwhere %s >= :%s\nand %s <= :%s"),
                        {FObj->Table(), lft, lft, rgt, rgt}));
  // The range covers the item and every descendant: item 2..7 takes the rows with Lft >= 2 and Rgt
  // <= 7.
  IBSQLC->SetParam(lft, ATreeItem->Lft());
  IBSQLC->SetParam(rgt, ATreeItem->Rgt());
  IBSQLC->ExecQuery();
  // The loaded tree changes only after the commit: a failed write leaves it whole, and views on
  // its items keep valid pointers until then.
  const auto numbers = NumberNestedSet(*RootTreeItem, &TTreeItem::TreeItemList, ATreeItem);
  UpdateAllBounds(numbers, nullptr);
  bracket.Commit();
  ATreeItem->Parent->TreeItemList.Remove(ATreeItem);
  SetNestedBounds(numbers);
}

int TTree::CountSubItems(const TTreeItem* ATreeItem) {
  // By the group's stored bounds: the rows the delete will take.
  const QString pk = FldPK->Field(), lft = FldLft->Field(), rgt = FldRgt->Field();
  // The match is strictly inside the bounds, so the group itself is not counted: group 2..7 with
  // children 3..4 and 5..6 gives 2.
  IBSQLS->SetSql(Format(QStringLiteral("select count(*) from %s C\njoin %s P on C.%s > P.%s and "
                                       "C.%s < P.%s\nwhere P.%s = :%s"),
                        {FObj->Table(), FObj->Table(), lft, lft, rgt, rgt, pk, pk}));
  IBSQLS->SetParam(pk, ATreeItem->Id());
  fb::CloseOnExit close(*IBSQLS);
  IBSQLS->ExecQuery();
  return VarAsInt(IBSQLS->Field(0));
}
