#include "layouts/tbl.h"

#include "db/fbclient.h"
#include "db/tdb.h"
#include "db/uihooks.h"
#include "db/utils.h"
#include "layouts/tree.h"
#include "meta/obj.h"
#include "records/atr.h"

// ---------------------------------------------------------------- TTblTree

TTblTree::TTblTree() {
  AddAllFld(*DB->ObjList->GetObjByTable(QStringLiteral("TBLTREE")));
}

TTblTree::TTblTree(const fb::Statement& AIBSQL) {
  AddAllFld(AIBSQL);
}

void TTblTree::SetFld(TFld* AFld) {
  FFld = AFld;
  Set(QStringLiteral("FLD_ID"), AFld ? Variant(AFld->Id()) : Variant::Null());
}

namespace {

// The parent of a node whose Lft is ALft, among the nodes read so far (rows come in Lft
// order): the first child of T, the next sibling of T, or somewhere below T.
TTblTree* FindParent(TTblTree& T, int ALft) {
  if (ALft == T.Lft() + 1) return &T;
  if (ALft == T.Rgt() + 1) return T.Parent;
  for (TTblTree* child : T.TblTreeList)
    if (TTblTree* parent = FindParent(*child, ALft)) return parent;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- TTbl

TTbl::TTbl() : IBSQLS(DB->CreateIBSQLS()), IBSQLC(DB->CreateIBSQLC()) {
  AddAllFld(*DB->ObjList->GetObjByTable(QStringLiteral("TBL")));
}

TTbl::~TTbl() = default;

TObj* TTbl::GetObj() const {
  if (FObj) return FObj;
  return FObjLink ? FObjLink->ChildFld()->Obj() : nullptr;
}

void TTbl::AssignRow(const TSObj& ARow) {
  CopyDataFrom(ARow);
  ResolveOwner();
}

void TTbl::ResolveOwner() {
  FObj = ObjId().isNull() ? nullptr : DB->ObjList->GetObjById(VarAsInt(ObjId()));
  FObjLink = ObjLinkId().isNull() ? nullptr : DB->ObjList->GetObjLinkById(VarAsInt(ObjLinkId()));
}

QString TTbl::OwnerCondition(TObj* AObj, TObjLink* AObjLink, const char* AMethod) const {
  if (AObjLink) return QStringLiteral("where T.DEP_ID = ") + QString::number(AObjLink->Id());
  if (AObj) return QStringLiteral("where T.OBJ_ID = ") + QString::number(AObj->Id());
  RaiseExceptionPosFmt(QStringLiteral("TTbl.%s: Не указан ни объект, ни связь."),
                       {QString::fromLatin1(AMethod)});
}

// Developer layouts first in developer mode, last otherwise.
QString TTbl::DevOrder() const {
  return DevMode ? QStringLiteral("order by T.TBL_DEV desc") : QStringLiteral("order by T.TBL_DEV");
}

bool TTbl::LoadFound() {
  {
    fb::CloseOnExit closer(*IBSQLS);
    IBSQLS->ExecQuery();
    if (IBSQLS->Eof()) return false;
    CopyDataFrom(*IBSQLS);
    ResolveOwner();
  }
  LoadTree();
  return true;
}

void TTbl::RaiseNotFound(TObj* AObj) const {
  if (AObj)
    RaiseExceptionPosFmt(QStringLiteral("Для объекта \"%s\" не создана таблица."), {AObj->Capt()});
  RaiseExceptionPos(QStringLiteral("Таблица не найдена."));
}

bool TTbl::LoadByUser(TObj* AObj, TObjLink* AObjLink, int AUserId, bool ARaise) {
  const QString owner = OwnerCondition(AObj, AObjLink, "LoadByUser");
  IBSQLS->SetSql(QStringLiteral("select T.*\nfrom USRTBL U\njoin TBL T on T.TBL_ID = U.TBL_ID\n") +
                 owner + QStringLiteral("\nand U.USR_ID = ") + QString::number(AUserId));
  bool found = LoadFound();
  if (!found) {
    IBSQLS->SetSql(QStringLiteral("select T.*\nfrom TBL T\n") + owner +
                   QStringLiteral("\nand T.TBL_DEFAULT = 1\n") + DevOrder());
    found = LoadFound();
  }
  if (!found && ARaise) RaiseNotFound(AObj);
  return found;
}

bool TTbl::LoadById(int AId, bool ARaise) {
  IBSQLS->SetSql(QStringLiteral("select T.*\nfrom TBL T\nwhere T.TBL_ID = ") +
                 QString::number(AId));
  const bool found = LoadFound();
  if (!found && ARaise) RaiseNotFound(nullptr);
  return found;
}

bool TTbl::LoadBySId(TObj* AObj, TObjLink* AObjLink, const QString& ASId, bool ARaise) {
  IBSQLS->SetSql(QStringLiteral("select T.*\nfrom TBL T\n") +
                 OwnerCondition(AObj, AObjLink, "LoadBySId") +
                 QStringLiteral("\nand T.TBL_SID = :TBL_SID\n") + DevOrder());
  IBSQLS->SetParam(QStringLiteral("TBL_SID"), ASId);
  const bool found = LoadFound();
  if (!found && ARaise) RaiseNotFound(AObj);
  return found;
}

void TTbl::LoadTree() {
  TblTree.reset();
  {
    fb::CloseOnExit closer(*IBSQLS);
    IBSQLS->SetSql(
        QStringLiteral("select *\nfrom TBLTREE\nwhere TBL_ID = :TBL_ID\norder by TBLTREE_LFT"));
    IBSQLS->SetParam(QStringLiteral("TBL_ID"), Id());
    for (IBSQLS->ExecQuery(); !IBSQLS->Eof(); IBSQLS->Next()) {
      auto node = std::make_unique<TTblTree>(*IBSQLS);
      node->CopyDataFrom(*IBSQLS);
      node->SetFld(DB->ObjList->GetFldById(node->FldId()));
      if (!TblTree) {
        TblTree = std::move(node);
        continue;
      }
      TTblTree* parent = FindParent(*TblTree, node->Lft());
      if (!parent) {
        const TObj* obj = GetObj();
        RaiseExceptionPosFmt(
            QStringLiteral(
                "Обнаружено нарушение структуры дерева для таблицы \"%s\" (объект: \"%s\")."),
            {Capt(), obj ? obj->Capt() : QString()});
      }
      node->Parent = parent;
      parent->TblTreeList.Add(std::move(node));
    }
  }
  if (TblTree) ComputeLongCapts(*TblTree);
}

void TTbl::ComputeLongCapts(TTblTree& ANode) {
  ANode.LongCapt = ANode.Fld()->Capt();
  for (const TTblTree* a = ANode.Parent; a && a->Parent; a = a->Parent)
    ANode.LongCapt = a->Fld()->Capt() + QLatin1Char('>') + ANode.LongCapt;
  for (TTblTree* child : ANode.TblTreeList) ComputeLongCapts(*child);
}

void TTbl::SaveTree() {
  IBSQLC->SetSql(QStringLiteral("delete from TBLTREE where TBL_ID = ") + QString::number(Id()));
  IBSQLC->ExecQuery();
  if (!TblTree) return;
  RenumberNestedSet(
      *TblTree, [](TTblTree& ANode) -> auto& { return ANode.TblTreeList; },
      [](TTblTree& ANode, int ALft, int ARgt) {
        ANode.Set(QStringLiteral("TBLTREE_LFT"), ALft);
        ANode.Set(QStringLiteral("TBLTREE_RGT"), ARgt);
      });
  TAtr atr;
  atr.SetObj(DB->ObjList->GetObjByTable(QStringLiteral("TBLTREE")));
  std::function<void(TTblTree&)> store = [&](TTblTree& ANode) {
    atr.SetDefaultValues();
    atr.CopyDataFrom(ANode);
    atr.GetByField(QStringLiteral("TBLTREE_ID"))->SetValue(Variant::Null());
    atr.GetByField(QStringLiteral("TBL_ID"))->SetValue(Id());
    atr.Post();
    // The node carries its new key, like the row.
    atr.CopyDataTo(ANode, false);
    for (TTblTree* child : ANode.TblTreeList) store(*child);
  };
  store(*TblTree);
  ComputeLongCapts(*TblTree);
}
