/*
 * Loads and stores table layouts (rows of TBL) together with their column trees (rows of TBLTREE).
 * Each load method puts its select into IBSQLS. LoadFound then takes the first row, resolves the
 * owning object and link through ResolveOwner, and calls LoadTree, which rereads the nodes through
 * a TNestedSetReader and derives their long captions. SaveTree writes only through IBSQLC.
 */
#include "layouts/tbl.h"

#include "db/fbclient.h"
#include "db/tdb.h"
#include "db/uihooks.h"
#include "db/utils.h"
#include "layouts/nestedrows.h"
#include "meta/obj.h"
#include "records/atr.h"

// ---------------------------------------------------------------- TTblTree

TTblTree::TTblTree() {
  AddAllFld(*DB->ObjList->GetObjByTable(QStringLiteral("TBLTREE")));
}

TTblTree::TTblTree(const fb::Statement& AIBSQL) {
  AddAllFld(AIBSQL);
}

TTblTree::~TTblTree() {
  FreeNestedChildren(TblTreeList, &TTblTree::TblTreeList);
}

void TTblTree::SetFld(TFld* AFld) {
  FFld = AFld;
  // Keeps the FLD_ID pair in step with the pointer; a null field stores a null id.
  Set(QStringLiteral("FLD_ID"), AFld ? Variant(AFld->Id()) : Variant::Null());
}

// ---------------------------------------------------------------- TTbl

TTbl::TTbl() : IBSQLS(DB->CreateIBSQLS()), IBSQLC(DB->CreateIBSQLC()) {
  AddAllFld(*DB->ObjList->GetObjByTable(QStringLiteral("TBL")));
}

TTbl::~TTbl() = default;

TObj* TTbl::GetObj() const {
  if (FObj) return FObj;
  // The layout's own object comes first; a layout owned by a link lists the object of the link's
  // child field.
  return FObjLink ? FObjLink->ChildFld()->Obj() : nullptr;
}

void TTbl::AssignRow(const TSObj& ARow) {
  CopyDataFrom(ARow);
  ResolveOwner();
}

void TTbl::ResolveOwner() {
  // Null ids give null pointers, so neither pointer keeps a value left over from an earlier row.
  FObj = ObjId().isNull() ? nullptr : DB->ObjList->GetObjById(VarAsInt(ObjId()));
  FObjLink = ObjLinkId().isNull() ? nullptr : DB->ObjList->GetObjLinkById(VarAsInt(ObjLinkId()));
}

QString TTbl::OwnerCondition(TObj* AObj, TObjLink* AObjLink, const char* AMethod) const {
  // A link wins over an object when both are given. The returned text starts with where, so
  // callers append further conditions with and.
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
    // The inner block closes the select before LoadTree, which reuses the same statement. Only the
    // first row is taken, so the query's order decides between several matches.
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
  // The layout assigned to the user is tried first; failing that, a default layout of the owner is
  // taken, with the developer flag ordering ties.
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
  // The SId is bound as a parameter rather than spliced into the text.
  IBSQLS->SetParam(QStringLiteral("TBL_SID"), ASId);
  const bool found = LoadFound();
  if (!found && ARaise) RaiseNotFound(AObj);
  return found;
}

void TTbl::LoadTree() {
  // The old tree is dropped first, so a layout without TBLTREE rows ends with no tree.
  TblTree.reset();
  {
    fb::CloseOnExit closer(*IBSQLS);
    IBSQLS->SetSql(
        QStringLiteral("select *\nfrom TBLTREE\nwhere TBL_ID = :TBL_ID\norder by TBLTREE_LFT"));
    IBSQLS->SetParam(QStringLiteral("TBL_ID"), Id());
    TNestedSetReader<TTblTree> reader(TblTree, &TTblTree::TblTreeList);
    for (IBSQLS->ExecQuery(); !IBSQLS->Eof(); IBSQLS->Next()) {
      auto node = std::make_unique<TTblTree>(*IBSQLS);
      node->CopyDataFrom(*IBSQLS);
      node->SetFld(DB->ObjList->GetFldById(node->FldId()));
      // A row whose bounds do not fit the tree read so far raises, naming the layout and its
      // object.
      if (!reader.Add(node)) {
        const TObj* obj = GetObj();
        RaiseExceptionPosFmt(
            QStringLiteral(
                "Обнаружено нарушение структуры дерева для таблицы \"%s\" (объект: \"%s\")."),
            {Capt(), obj ? obj->Capt() : QString()});
      }
    }
  }
  if (TblTree) ComputeLongCapts(*TblTree);
}

void TTbl::ComputeLongCapts(TTblTree& ARoot) {
  // Pre-order: a node's parent has its long caption before the node.
  for (const auto& number : NumberNestedSet(ARoot, &TTblTree::TblTreeList)) {
    TTblTree& node = *number.Node;
    // Example: root R, child Client (a reference), grandchild Name. Client keeps its own caption
    // because its parent is the root, and Name becomes Client>Name.
    node.LongCapt = node.Fld()->Capt();
    if (node.Parent && node.Parent->Parent)
      node.LongCapt = node.Parent->LongCapt + QLatin1Char('>') + node.LongCapt;
  }
}

void TTbl::SaveTree() {
  // An empty tree inserts no row the record editor would refuse: the delete is judged here.
  CheckRowsAcc(*DB->ObjList->GetObjByTable(QStringLiteral("TBLTREE")), aFull);
  // Every stored node of the layout is deleted and the tree is inserted anew from memory, so a
  // null TblTree leaves the layout without columns.
  IBSQLC->SetSql(QStringLiteral("delete from TBLTREE where TBL_ID = ") + QString::number(Id()));
  IBSQLC->ExecQuery();
  if (!TblTree) return;
  InsertNestedRows(*TblTree, &TTblTree::TblTreeList, QStringLiteral("TBLTREE"),
                   QStringLiteral("TBL_ID"), Id());
  ComputeLongCapts(*TblTree);
}
