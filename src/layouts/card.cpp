/*
 * Holds a card, which is a CARD row, together with its tree of controls, which are CTRLTREE rows.
 * Each loader sets its select on the shared IBSQLS and calls LoadFound. LoadFound copies the first
 * row, resolves the card's object, and then LoadTree rebuilds the control tree from CTRLTREE rows
 * in CTRLTREE_LFT order through a nested-set reader. SaveCard writes only the sizes, while
 * SaveTree deletes the stored controls and inserts the in-memory tree anew. Both saves run on the
 * caller's write transaction.
 */
#include "layouts/card.h"

#include "db/fbclient.h"
#include "db/tdb.h"
#include "db/uihooks.h"
#include "db/utils.h"
#include "layouts/nestedrows.h"
#include "meta/obj.h"
#include "records/atr.h"

// ---------------------------------------------------------------- TCtrlTree

TCtrlTree::TCtrlTree() {
  // The columns come from the CTRLTREE object's metadata. The other constructor takes them from
  // the statement's columns instead.
  AddAllFld(*DB->ObjList->GetObjByTable(QStringLiteral("CTRLTREE")));
}

TCtrlTree::TCtrlTree(const fb::Statement& AIBSQL) {
  AddAllFld(AIBSQL);
}

TCtrlTree::~TCtrlTree() {
  FreeNestedChildren(CtrlTreeList, &TCtrlTree::CtrlTreeList);
}

TCtrlType TCtrlTree::CtrlTreeType() const {
  return DB->CodeToCtrlTreeType(Val(QStringLiteral("CTRLTRTP_ID")));
}

void TCtrlTree::SetCtrlTreeType(TCtrlType AValue) {
  Set(QStringLiteral("CTRLTRTP_ID"), DB->CtrlTreeTypeToCode(AValue));
}

// Keeps the field pointer and the FLD_ID column in step; a null field stores NULL.
void TCtrlTree::SetFld(TFld* AFld) {
  FFld = AFld;
  Set(QStringLiteral("FLD_ID"), AFld ? Variant(AFld->Id()) : Variant::Null());
}

bool IsEditCtrlType(TCtrlType AType) {
  switch (AType) {
    case ctEditStr:
    case ctEditInt:
    case ctEditNum182:
    case ctEditNum183:
    case ctEditNum184:
    case ctEditObj:
    case ctFormula:
    case ctObjTempl:
      return true;
    default:
      return false;
  }
}

// A bound field gives a label to every kind except a checkbox. Unbound, only a ctLabel or an edit
// kind has one. So a ctCheckBx bound to a field answers false, and an unbound ctLabel answers
// true.
bool TCtrlTree::HasLabel() const {
  const TCtrlType type = CtrlTreeType();
  if (FFld && type != ctCheckBx) return true;
  return type == ctLabel || IsEditCtrlType(type);
}

// ---------------------------------------------------------------- TCard

TCard::TCard(TObj* AObj) : IBSQLS(DB->CreateIBSQLS()), IBSQLC(DB->CreateIBSQLC()) {
  AddAllFld(*DB->ObjList->GetObjByTable(QStringLiteral("CARD")));
  SetObj(AObj);
}

TCard::~TCard() = default;

void TCard::SetObj(TObj* AObj) {
  FObj = AObj;
  Set(QStringLiteral("OBJ_ID"), AObj ? Variant(AObj->Id()) : Variant::Null());
}

// Developer cards first in developer mode, last otherwise.
QString TCard::DevOrder() const {
  return DevMode ? QStringLiteral("order by C.CARD_DEV desc")
                 : QStringLiteral("order by C.CARD_DEV");
}

// The caller sets the SQL beforehand, and only the first row is read. The inner scope closes
// IBSQLS before LoadTree runs its own select on that same statement.
bool TCard::LoadFound() {
  {
    fb::CloseOnExit closer(*IBSQLS);
    IBSQLS->ExecQuery();
    if (IBSQLS->Eof()) return false;
    CopyDataFrom(*IBSQLS);
    // A card without object keeps the object it was created for.
    if (!ObjId().isNull()) FObj = DB->ObjList->GetObjById(VarAsInt(ObjId()));
  }
  LoadTree();
  return true;
}

// Raises only when RaiseLoad is set. AByObj together with a known object selects the message that
// names the object.
bool TCard::CheckLoad(bool AFound, bool AByObj) const {
  if (AFound || !RaiseLoad) return AFound;
  if (AByObj && FObj)
    RaiseExceptionPosFmt(QStringLiteral("Для объекта \"%s\" не создана карточка."), {FObj->Capt()});
  RaiseExceptionPos(QStringLiteral("Карточка не найдена."));
}

// Each fallback replaces the SQL and runs only when the step before found no card.
bool TCard::LoadByUser(int AUserId) {
  if (!FObj) RaiseExceptionPos(QStringLiteral("TCard.LoadByUser: Не указан объект карточки."));
  const QString objId = QString::number(FObj->Id());
  bool found = false;
  if (DevMode) {
    IBSQLS->SetSql(QStringLiteral("select C.*\nfrom CARD C\nwhere C.OBJ_ID = ") + objId +
                   QStringLiteral("\nand C.CARD_DEV = 1"));
    found = LoadFound();
  }
  if (!found) {
    IBSQLS->SetSql(
        QStringLiteral("select C.*\nfrom USRCARD U\njoin CARD C on C.CARD_ID = U.CARD_ID\n"
                       "where C.OBJ_ID = ") +
        objId + QStringLiteral("\nand U.USR_ID = ") + QString::number(AUserId));
    found = LoadFound();
  }
  if (!found) {
    IBSQLS->SetSql(QStringLiteral("select C.*\nfrom CARD C\nwhere C.OBJ_ID = ") + objId +
                   QStringLiteral("\nand C.CARD_DEFAULT = 1"));
    found = LoadFound();
  }
  return CheckLoad(found, true);
}

bool TCard::LoadById(int AId) {
  IBSQLS->SetSql(QStringLiteral("select C.*\nfrom CARD C\nwhere C.CARD_ID = ") +
                 QString::number(AId));
  // Passing false makes a missing card raise the generic message, even when an object is set.
  return CheckLoad(LoadFound(), false);
}

bool TCard::LoadBySId(const QString& ASId) {
  // Only the first row is loaded, so DevOrder decides which of several cards sharing an SId is
  // taken. CARD_DEV desc puts a developer card first.
  IBSQLS->SetSql(QStringLiteral("select C.*\nfrom CARD C\nwhere C.CARD_SID = :CARD_SID\n") +
                 (FObj ? QStringLiteral("and C.OBJ_ID = ") + QString::number(FObj->Id())
                       : QStringLiteral("and C.OBJ_ID is NULL ")) +
                 QLatin1Char('\n') + DevOrder());
  IBSQLS->SetParam(QStringLiteral("CARD_SID"), ASId);
  return CheckLoad(LoadFound(), true);
}

// Rows come in CTRLTREE_LFT order, so each parent precedes its descendants. The reader answers
// false on a row that does not fit the nesting, and that raises the error below.
void TCard::LoadTree() {
  RootCtrlTree.reset();
  fb::CloseOnExit closer(*IBSQLS);
  IBSQLS->SetSql(
      QStringLiteral("select * from CTRLTREE C where C.CARD_ID = %1 order by C.CTRLTREE_LFT")
          .arg(Id()));
  TNestedSetReader<TCtrlTree> reader(RootCtrlTree, &TCtrlTree::CtrlTreeList);
  for (IBSQLS->ExecQuery(); !IBSQLS->Eof(); IBSQLS->Next()) {
    auto node = std::make_unique<TCtrlTree>(*IBSQLS);
    node->CopyDataFrom(*IBSQLS);
    const Variant fldId = node->FldId();
    if (!fldId.isNull()) {
      // A card without object has no fields to bind: its controls are reached by SId.
      if (!FObj)
        RaiseExceptionPosFmt(
            QStringLiteral("TCard.LoadTree: Контрол карточки \"%s\" без объекта связан с "
                           "полем с кодом %d."),
            {Capt(), VarAsInt(fldId)});
      // The field is looked up among the card object's fields by the stored FLD_ID.
      node->SetFld(FObj->GetFldById(VarAsInt(fldId)));
    }
    if (!reader.Add(node))
      RaiseExceptionPosFmt(
          QStringLiteral(
              "Обнаружено нарушение структуры дерева для карточки \"%s\" (объект: \"%s\")."),
          {Capt(), FObj ? FObj->Capt() : QString()});
  }
}

// Only the three size columns are set on the record. The card's other columns are not written
// here.
void TCard::SaveCard() {
  TAtr atr;
  atr.SetObj(DB->ObjList->GetObjByTable(QStringLiteral("CARD")));
  atr.SetRecId(Id());
  for (const QString& field : {QStringLiteral("CARD_HEIGHTATR"), QStringLiteral("CARD_HEIGHTDET"),
                               QStringLiteral("CARD_WIDTH")})
    atr.GetByField(field)->SetValue(Val(field));
  atr.Post();
}

void TCard::SaveTree() {
  // An empty tree inserts no row the record editor would refuse: the delete is judged here.
  CheckRowsAcc(*DB->ObjList->GetObjByTable(QStringLiteral("CTRLTREE")), aFull);
  // Every stored control of the card goes first, whatever the in-memory tree still holds.
  IBSQLC->SetSql(QStringLiteral("delete from CTRLTREE where CARD_ID = ") + QString::number(Id()));
  IBSQLC->ExecQuery();
  // Without a root the card ends up with no controls stored.
  if (RootCtrlTree)
    InsertNestedRows(*RootCtrlTree, &TCtrlTree::CtrlTreeList, QStringLiteral("CTRLTREE"),
                     QStringLiteral("CARD_ID"), Id());
}

void TCard::DeleteCtrlTree(TCtrlTree* ADelCtrlTree) {
  if (RootCtrlTree && ADelCtrlTree == RootCtrlTree.get())
    RaiseExceptionPos(
        QStringLiteral("TCard.DeleteCtrlTree: Корень дерева контролов удалить нельзя."));
  // The node is found by searching the tree for its parent. A node from another tree, or a null
  // pointer, finds none and raises.
  TCtrlTree* parent = RootCtrlTree
                          ? FindNestedParent(*RootCtrlTree, &TCtrlTree::CtrlTreeList, ADelCtrlTree)
                          : nullptr;
  if (!parent)
    RaiseExceptionPosFmt(
        QStringLiteral("TCard.DeleteCtrlTree: Контрол не найден в дереве карточки \"%s\"."),
        {Capt()});
  parent->CtrlTreeList.Remove(ADelCtrlTree);
}

void TCard::Renumber() {
  if (RootCtrlTree) SetNestedBounds(NumberNestedSet(*RootCtrlTree, &TCtrlTree::CtrlTreeList));
}
