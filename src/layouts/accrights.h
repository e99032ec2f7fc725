#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "db/codetypes.h"
#include "db/variant.h"

namespace fb {
class Statement;
}
class TObj;
class TUOA;

enum TGrpUsrNodeType { guntGrp, guntUsr };

// A user group with its subgroups and then its users, or one user: the owners whose records
// an access setting may refine.
class TGrpUsrNode {
 public:
  TGrpUsrNode(TGrpUsrNodeType ANodeType, Variant AId, QString ACapt)
      : NodeType(ANodeType), Id(std::move(AId)), Capt(std::move(ACapt)) {}
  TGrpUsrNode* Add(std::unique_ptr<TGrpUsrNode> AChild);

  TGrpUsrNodeType NodeType;
  Variant Id;
  QString Capt;
  TGrpUsrNode* Parent = nullptr;
  std::vector<std::unique_ptr<TGrpUsrNode>> Children;
};

// The hierarchy of USRGRP with the users of each group after its subgroups; groups read
// "(name)".
std::unique_ptr<TGrpUsrNode> LoadGrpUsrTree();

// One group or user under "detail": the level it gets on the edited user's records of its
// owners, and the UGA or UUA row that stores it.
struct TAccOwner {
  const TGrpUsrNode* GrpUsrNode = nullptr;
  TAcc Acc = aNoAcc;
  Variant RecId = Variant::Null();
  bool Modified = false;
};

// The rights of one user on one object as the access window edits them: the UOA row and the
// UGA/UUA rows of every group and user of the owners' tree. Nothing is written until Save.
class TUsrObjAccRights {
 public:
  explicit TUsrObjAccRights(const TGrpUsrNode& ARoot);
  ~TUsrObjAccRights();
  TUsrObjAccRights(const TUsrObjAccRights&) = delete;
  TUsrObjAccRights& operator=(const TUsrObjAccRights&) = delete;

  // The defaults of a user without settings; nothing is edited afterwards.
  void Reset();
  // Resets, then reads the stored settings of AUsrId on AObj (with a null user or no object
  // nothing is read and nothing can be saved).
  void Load(const Variant& AUsrId, TObj* AObj);
  // Writes the changes in one write bracket. A failure rolls everything back, keeps the
  // changes pending and the ids as they were before.
  void Save();

  bool Active() const { return !FUsrId.isNull() && FObj; }
  const Variant& UsrId() const { return FUsrId; }
  TObj* Obj() const { return FObj; }

  TAcc NoOwn() const;
  TAcc Own() const;
  bool AddNew() const;
  bool Tree() const;
  Variant UOAId() const;
  void SetNoOwn(TAcc AAcc);
  void SetOwn(TAcc AAcc);
  void SetAddNew(bool AValue);
  void SetTree(bool AValue);

  // The owners depth first, parents before children, in the order of the tree.
  const std::vector<TAccOwner>& Owners() const { return FOwners; }
  // AIndex into Owners(); a group takes aNoAcc..aFull, a user aAsGroup..aFull.
  void SetOwnerAcc(int AIndex, TAcc AAcc);

  bool Modified() const;
  void SetModified(bool AValue);

  bool AddModified = false, NoOwnModified = false, OwnModified = false, TreeModified = false;

 private:
  void AddOwners(const TGrpUsrNode& ANode);
  void ReadRows(const QString& ATable, TGrpUsrNodeType ANodeType);

  Variant FUsrId = Variant::Null();
  TObj* FObj = nullptr;
  std::unique_ptr<TUOA> FUOA;
  std::vector<TAccOwner> FOwners;
  std::unique_ptr<fb::Statement> FIBSQLS;
  std::unique_ptr<fb::Statement> FIBSQLC;
};
