#include "layouts/tree.h"

#include "db/fbclient.h"
#include "db/format.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "meta/obj.h"
#include "records/atr.h"
#include "records/writebracket.h"

// ---------------------------------------------------------------- TTreeItem

TTreeItem::TTreeItem(TObj* AObj) : FObj(AObj) {
  AddAllFld(*AObj);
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

namespace {

// The parent of a row whose Lft is ALft among the rows read so far: T itself (first child),
// T's parent (next sibling of T) or a node below T.
TTreeItem* FindParent(TTreeItem& T, int ALft) {
  if (ALft == T.Lft() + 1) return &T;
  if (ALft == T.Rgt() + 1) return T.Parent;
  for (TTreeItem* child : T.TreeItemList)
    if (TTreeItem* parent = FindParent(*child, ALft)) return parent;
  return nullptr;
}

void PreOrder(TTreeItem& ANode, const std::function<void(TTreeItem&)>& AVisit) {
  AVisit(ANode);
  for (TTreeItem* child : ANode.TreeItemList) PreOrder(*child, AVisit);
}

}  // namespace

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
  IBSQLS->SetSql(QStringLiteral("select *\nfrom ") + AObj->Table() + QStringLiteral("\norder by ") +
                 FldLft->Field());
  for (IBSQLS->ExecQuery(); !IBSQLS->Eof(); IBSQLS->Next()) {
    auto item = CreateTreeItem();
    item->CopyDataFrom(*IBSQLS);
    if (!RootTreeItem) {
      RootTreeItem = std::move(item);
      continue;
    }
    TTreeItem* parent = FindParent(*RootTreeItem, item->Lft());
    if (!parent)
      RaiseExceptionPosFmt(
          QStringLiteral("Обнаружено нарушение структуры дерева для объекта \"%s\"."),
          {AObj->Capt()});
    item->Parent = parent;
    parent->TreeItemList.Add(std::move(item));
  }
}

void TTree::Renumber() {
  if (!RootTreeItem) return;
  RenumberNestedSet(
      *RootTreeItem, [](TTreeItem & ANode) -> auto& { return ANode.TreeItemList; },
      [](TTreeItem& ANode, int ALft, int ARgt) {
        ANode.SetLft(ALft);
        ANode.SetRgt(ARgt);
      });
}

void TTree::UpdateAllBounds(const TTreeItem* AExcept) {
  const QString lft = FldLft->Field(), rgt = FldRgt->Field(), key = FldPK->Field();
  const QString text = Format(QStringLiteral("update %s set\n%s = :%s,\n%s = :%s\nwhere\n%s = :%s"),
                              {FObj->Table(), lft, lft, rgt, rgt, key, key});
  if (IBSQLC->Sql() != text) IBSQLC->SetSql(text);
  // Every row is rewritten, whether its bounds changed or not.
  PreOrder(*RootTreeItem, [&](TTreeItem& AItem) {
    if (&AItem == AExcept) return;
    IBSQLC->SetParam(lft, AItem.Lft());
    IBSQLC->SetParam(rgt, AItem.Rgt());
    IBSQLC->SetParam(key, AItem.Id());
    IBSQLC->ExecQuery();
  });
}

TTreeItem* TTree::Add(TTreeItem* AParentTreeItem, std::unique_ptr<TTreeItem> ANewTreeItem) {
  TTreeItem* item = ANewTreeItem.get();
  item->Parent = AParentTreeItem;
  AParentTreeItem->TreeItemList.Add(std::move(ANewTreeItem));
  Renumber();
  TWriteBracket bracket;
  TAtr atr;
  atr.SetObj(FObj);
  atr.SetDefaultValues();
  atr.CopyDataFrom(*item);
  atr.Post();
  // Brings the new key back into the item.
  atr.CopyDataTo(*item, false);
  UpdateAllBounds(item);
  bracket.Commit();
  return item;
}

void TTree::Update(TTreeItem* ATreeItem) {
  TWriteBracket bracket;
  const QString name = FldCapt->Field(), key = FldPK->Field();
  IBSQLC->SetSql(Format(QStringLiteral("update %s\nset %s = :%s\nwhere %s = :%s"),
                        {FObj->Table(), name, name, key, key}));
  IBSQLC->SetParam(name, DB->StrToVarByFldType(ATreeItem->Capt(), ftString));
  IBSQLC->SetParam(key, ATreeItem->Id());
  IBSQLC->ExecQuery();
  bracket.Commit();
}

void TTree::Delete(TTreeItem* ATreeItem) {
  if (!ATreeItem->Parent)
    RaiseExceptionPos(QStringLiteral("TTree.Delete: Корень дерева удалить нельзя."));
  TWriteBracket bracket;
  if (OnBeforeDelete) OnBeforeDelete(ATreeItem);
  const QString lft = FldLft->Field(), rgt = FldRgt->Field();
  IBSQLC->SetSql(Format(QStringLiteral("delete from %s\nwhere %s >= :%s\nand %s <= :%s"),
                        {FObj->Table(), lft, lft, rgt, rgt}));
  IBSQLC->SetParam(lft, ATreeItem->Lft());
  IBSQLC->SetParam(rgt, ATreeItem->Rgt());
  IBSQLC->ExecQuery();
  ATreeItem->Parent->TreeItemList.Remove(ATreeItem);
  Renumber();
  UpdateAllBounds(nullptr);
  bracket.Commit();
}
