/*
 * Builds the tree of user groups and their users, and edits one user's access rights on one object
 * over that tree. LoadGrpUsrTree reads the USRGRP hierarchy and the USR rows of each group into
 * TGrpUsrNode nodes. TUsrObjAccRights flattens such a tree once into TAccOwner entries that point
 * back into it, so the tree must outlive the object. Load reads the UOA row and then the UGA and
 * UUA rows hanging off its UOA_ID into those entries. The setters only change memory and set
 * modified flags, and Save then inserts, updates or deletes rows inside one write bracket.
 */
#include "layouts/accrights.h"

#include <utility>

#include "db/errors.h"
#include "db/fbclient.h"
#include "db/format.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "layouts/tree.h"
#include "meta/obj.h"
#include "meta/objlist.h"
#include "meta/uoa.h"
#include "records/atr.h"
#include "records/atritem.h"
#include "records/writebracket.h"

// The pointer returned stays valid when Children grows, because the vector moves only the
// unique_ptr and not the node it owns.
TGrpUsrNode* TGrpUsrNode::Add(std::unique_ptr<TGrpUsrNode> AChild) {
  AChild->Parent = this;
  Children.push_back(std::move(AChild));
  return Children.back().get();
}

// Raises when the USRGRP object is missing and answers null when the hierarchy has no root. A user
// appears only under the group named in its USRGRP_ID, so a user without a group is in no node.
std::unique_ptr<TGrpUsrNode> LoadGrpUsrTree() {
  TObj* grpObj = DB->ObjList->GetObjByTable(QStringLiteral("USRGRP"));
  if (!grpObj) RaiseExceptionPos(QStringLiteral("LoadGrpUsrTree: Не найден объект \"USRGRP\"."));
  TTree tree;
  tree.Load(grpObj);
  if (!tree.RootTreeItem) return nullptr;
  auto users = DB->CreateIBSQLS();
  users->SetSql(QStringLiteral("select USR_ID, USR_NAME from USR where USRGRP_ID = :USRGRP_ID"));
  // A group's caption is its tree caption in parentheses: "Sales" becomes "(Sales)".
  auto groupNode = [](const TTreeItem& AItem) {
    return std::make_unique<TGrpUsrNode>(guntGrp, Variant(AItem.Id()),
                                         Format(QStringLiteral("(%s)"), {AItem.Capt()}));
  };
  auto root = groupNode(*tree.RootTreeItem);
  // Without recursion: nothing bounds how deep administrators nest groups.
  std::vector<std::pair<const TTreeItem*, TGrpUsrNode*>> pending{
      {tree.RootTreeItem.get(), root.get()}};
  while (!pending.empty()) {
    // Groups are taken from the back of the stack, so their order of processing is not the tree
    // order. Each node still gets its subgroups in TreeItemList order, followed by its users,
    // because both are attached while that node is handled.
    const auto [item, node] = pending.back();
    pending.pop_back();
    for (TTreeItem* sub : item->TreeItemList) pending.emplace_back(sub, node->Add(groupNode(*sub)));
    // The one prepared user query is reused for every group, with only USRGRP_ID rebound on each
    // pass.
    fb::CloseOnExit closer(*users);
    users->SetParam(QStringLiteral("USRGRP_ID"), item->Id());
    for (users->ExecQuery(); !users->Eof(); users->Next())
      node->Add(
          std::make_unique<TGrpUsrNode>(guntUsr, users->Field(0), users->Field(1).toString()));
  }
  return root;
}

namespace {

// These two levels are stored as the absence of a row; any other level needs a UGA or UUA row.
bool NoRow(TAcc AAcc) {
  return AAcc == aNoAcc || AAcc == aAsGroup;
}

// A user starts by deferring to its group (aAsGroup), and a group starts with no access.
TAcc DefaultAcc(const TGrpUsrNode& ANode) {
  return ANode.NodeType == guntUsr ? aAsGroup : aNoAcc;
}

TObj* RowObj(TGrpUsrNodeType ANodeType) {
  return DB->ObjList->GetObjByTable(ANodeType == guntUsr ? QStringLiteral("UUA")
                                                         : QStringLiteral("UGA"));
}

}  // namespace

// Owners are built once here, and later loads only overwrite their levels and row ids.
TUsrObjAccRights::TUsrObjAccRights(const TGrpUsrNode& ARoot)
    : FUOA(std::make_unique<TUOA>()), FIBSQLS(DB->CreateIBSQLS()), FIBSQLC(DB->CreateIBSQLC()) {
  AddOwners(ARoot);
  Reset();
}

TUsrObjAccRights::~TUsrObjAccRights() = default;

// Children are pushed in reverse so they pop in their own order, giving pre-order. Root R with
// children A and B, where A has child C, yields R, A, C, B.
void TUsrObjAccRights::AddOwners(const TGrpUsrNode& ANode) {
  std::vector<const TGrpUsrNode*> pending{&ANode};
  while (!pending.empty()) {
    const TGrpUsrNode* node = pending.back();
    pending.pop_back();
    FOwners.push_back(TAccOwner{node, DefaultAcc(*node), Variant::Null(), false});
    for (auto it = node->Children.rbegin(); it != node->Children.rend(); ++it)
      pending.push_back(it->get());
  }
}

// Clearing FUsrId and FObj makes Active false, so Save does nothing until a successful Load.
void TUsrObjAccRights::Reset() {
  FUOA->InitData();
  FUsrId = Variant::Null();
  FObj = nullptr;
  for (TAccOwner& owner : FOwners) {
    owner.Acc = DefaultAcc(*owner.GrpUsrNode);
    owner.RecId = Variant::Null();
  }
  SetModified(false);
}

void TUsrObjAccRights::Load(const Variant& AUsrId, TObj* AObj) {
  Reset();
  // With a null user or no object the entries keep their defaults and the rights stay inactive.
  if (AUsrId.isNull() || !AObj) return;
  try {
    FUOA->Load(AUsrId, AObj->Id());
    // The user and object are kept only after the UOA row was read, so a failed read leaves
    // nothing active.
    FUsrId = AUsrId;
    FObj = AObj;
    // A null UOA id means no UOA row is stored. No UGA or UUA rows can refer to it, so the
    // defaults stand.
    if (!FUOA->Id().isNull()) {
      ReadRows(QStringLiteral("UGA"), guntGrp);
      ReadRows(QStringLiteral("UUA"), guntUsr);
    }
  } catch (...) {
    // Half-read settings must not be saved over the stored ones.
    Reset();
    throw;
  }
}

// Each row is matched to the owner with the same node type and Id by a linear search over FOwners.
void TUsrObjAccRights::ReadRows(const QString& ATable, TGrpUsrNodeType ANodeType) {
  const bool usr = ANodeType == guntUsr;
  const QString key = usr ? QStringLiteral("USR_ID") : QStringLiteral("USRGRP_ID");
  fb::CloseOnExit closer(*FIBSQLS);
  FIBSQLS->SetSql(Format(QStringLiteral("select * from %s where UOA_ID = :UOA_ID"), {ATable}));
  FIBSQLS->SetParam(QStringLiteral("UOA_ID"), FUOA->Id());
  for (FIBSQLS->ExecQuery(); !FIBSQLS->Eof(); FIBSQLS->Next()) {
    const Variant id = FIBSQLS->Field(key);
    // The row id column is named after the table, for example "UGA" + "_ID" gives "UGA_ID".
    const Variant recId = FIBSQLS->Field(ATable + QStringLiteral("_ID"));
    TAccOwner* found = nullptr;
    for (TAccOwner& owner : FOwners)
      if (owner.GrpUsrNode->NodeType == ANodeType && owner.GrpUsrNode->Id == id) {
        found = &owner;
        break;
      }
    // The stored row would be lost from sight, and saving over it could not reach it.
    if (!found)
      RaiseExceptionPosFmt(
          usr ? QStringLiteral("Права доступа не загружены: запись UUA с кодом %s относится к "
                               "пользователю с кодом %s, которого нет в дереве групп и "
                               "пользователей (у пользователя не указана группа).")
              : QStringLiteral("Права доступа не загружены: запись UGA с кодом %s относится к "
                               "группе пользователей с кодом %s, которой нет в дереве групп."),
          {recId.toString(), id.toString()});
    // Reset cleared every RecId before reading, so a RecId set here means a second row for the
    // same owner in this table.
    if (!found->RecId.isNull())
      RaiseExceptionPosFmt(
          QStringLiteral("Права доступа не загружены: для \"%s\" хранятся две "
                         "записи %s (коды %s и %s)."),
          {found->GrpUsrNode->Capt, ATable, found->RecId.toString(), recId.toString()});
    found->Acc = DB->CodeToAcc(FIBSQLS->Field(QStringLiteral("ACC_ID")));
    found->RecId = recId;
  }
}

TAcc TUsrObjAccRights::NoOwn() const {
  return FUOA->NoOwn();
}
TAcc TUsrObjAccRights::Own() const {
  return FUOA->Own();
}
bool TUsrObjAccRights::AddNew() const {
  return FUOA->AddNew();
}
bool TUsrObjAccRights::Tree() const {
  return FUOA->Tree();
}
Variant TUsrObjAccRights::UOAId() const {
  return FUOA->Id();
}

void TUsrObjAccRights::SetNoOwn(TAcc AAcc) {
  FUOA->SetNoOwn(AAcc);
  NoOwnModified = true;
}
void TUsrObjAccRights::SetOwn(TAcc AAcc) {
  FUOA->SetOwn(AAcc);
  OwnModified = true;
}
void TUsrObjAccRights::SetAddNew(bool AValue) {
  FUOA->SetAddNew(AValue);
  AddModified = true;
}
void TUsrObjAccRights::SetTree(bool AValue) {
  FUOA->SetTree(AValue);
  TreeModified = true;
}

// at() rejects an index outside Owners() before any check on the level.
void TUsrObjAccRights::SetOwnerAcc(int AIndex, TAcc AAcc) {
  TAccOwner& owner = FOwners.at(static_cast<size_t>(AIndex));
  const bool usr = owner.GrpUsrNode->NodeType == guntUsr;
  // A user accepts aAsGroup through aFull. A group accepts aNoAcc through aFull but never
  // aAsGroup, wherever that value falls in the range.
  if (AAcc < (usr ? aAsGroup : aNoAcc) || AAcc > aFull || (!usr && AAcc == aAsGroup))
    RaiseExceptionPosFmt(QStringLiteral("TUsrObjAccRights.SetOwnerAcc: Уровень \"%s\" не "
                                        "подходит для \"%s\"."),
                         {DB->AccToName(AAcc), owner.GrpUsrNode->Capt});
  owner.Acc = AAcc;
  owner.Modified = true;
}

// True when any UOA field setter or any owner level was changed since the last load, reset or
// save.
bool TUsrObjAccRights::Modified() const {
  if (AddModified || NoOwnModified || OwnModified || TreeModified) return true;
  for (const TAccOwner& owner : FOwners)
    if (owner.Modified) return true;
  return false;
}

void TUsrObjAccRights::SetModified(bool AValue) {
  AddModified = NoOwnModified = OwnModified = TreeModified = AValue;
  for (TAccOwner& owner : FOwners) owner.Modified = AValue;
}

// When inactive or unchanged, the flags are still cleared, so edits made while no user is loaded
// are dropped.
void TUsrObjAccRights::Save() {
  if (!Active() || !Modified()) {
    SetModified(false);
    return;
  }
  // A rolled-back save takes its new rows with it: the ids go back to what is stored.
  const Variant uoaId = FUOA->Id();
  std::vector<Variant> recIds;
  recIds.reserve(FOwners.size());
  for (const TAccOwner& owner : FOwners) recIds.push_back(owner.RecId);
  try {
    TWriteBracket bracket;
    // The UOA row is saved first so that a newly inserted UOA has an id before the new UGA and UUA
    // rows store it in UOA_ID.
    FUOA->Save();
    for (TAccOwner& owner : FOwners) {
      // Owners whose level was not changed keep their stored rows untouched.
      if (!owner.Modified) continue;
      const bool usr = owner.GrpUsrNode->NodeType == guntUsr;
      TAtr atr;
      atr.SetObj(RowObj(owner.GrpUsrNode->NodeType));
      // For example, a user set back to aAsGroup with a stored UUA row has that row deleted and
      // its RecId cleared. A no-row level with no stored row writes nothing.
      if (!owner.RecId.isNull() && NoRow(owner.Acc)) {
        // Table and key come from the row object's metadata, so the same delete serves UUA and
        // UGA.
        const QString table = atr.Obj()->Table(), key = atr.Obj()->PKFld->Field();
        FIBSQLC->SetSql(Format(QStringLiteral("delete from %s where %s = :%s"), {table, key, key}));
        FIBSQLC->SetParam(key, owner.RecId);
        FIBSQLC->ExecQuery();
        owner.RecId = Variant::Null();
      } else if (!owner.RecId.isNull()) {
        atr.SetRecId(VarAsInt(owner.RecId));
        atr.GetByField(QStringLiteral("ACC_ID"))->SetValue(DB->AccToCode(owner.Acc));
        atr.Post();
      } else if (!NoRow(owner.Acc)) {
        atr.SetDefaultValues();
        atr.GetByField(usr ? QStringLiteral("USR_ID") : QStringLiteral("USRGRP_ID"))
            ->SetValue(owner.GrpUsrNode->Id);
        atr.GetByField(QStringLiteral("UOA_ID"))->SetValue(FUOA->Id());
        atr.GetByField(QStringLiteral("ACC_ID"))->SetValue(DB->AccToCode(owner.Acc));
        atr.Post();
        // The new id is kept so that the next save updates this row instead of inserting another.
        owner.RecId = atr.RecId();
      }
    }
    bracket.Commit();
  } catch (...) {
    // A UOA inserted by this failed save gets its old id back, which is null, so the next save
    // inserts it again. Levels and modified flags are untouched, so the edits stay pending.
    FUOA->Set(QStringLiteral("UOA_ID"), uoaId);
    for (size_t i = 0; i < FOwners.size(); ++i) FOwners[i].RecId = recIds[i];
    throw;
  }
  // The flags are cleared only after the commit succeeded.
  SetModified(false);
}
