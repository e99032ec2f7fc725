#pragma once

#include <QString>
#include <memory>

#include "meta/ptrlist.h"
#include "meta/sobj.h"

namespace fb {
class Statement;
}
class TObj;
class TObjLink;
class TFld;

// One node of a layout's column tree (a row of TBLTREE). A reference field is a join node
// whose children are read through it; any other node is a column.
class TTblTree : public TSObj {
 public:
  // A new node with the TBLTREE object's columns.
  TTblTree();
  // An empty node to be filled from the executed select on TBLTREE.
  explicit TTblTree(const fb::Statement& AIBSQL);
  ~TTblTree() override;
  TTblTree(const TTblTree&) = delete;
  TTblTree& operator=(const TTblTree&) = delete;

  int Id() const { return Int(QStringLiteral("TBLTREE_ID")); }
  int Lft() const { return Int(QStringLiteral("TBLTREE_LFT")); }
  int Rgt() const { return Int(QStringLiteral("TBLTREE_RGT")); }
  int FldId() const { return Int(QStringLiteral("FLD_ID")); }
  TFld* Fld() const { return FFld; }
  void SetFld(TFld* AFld);

  TTblTree* Parent = nullptr;
  QString LongCapt;
  TPtrList<TTblTree> TblTreeList{true};
  int ColNum = -1;  // select-list position, written by the SQL builder
  bool Editable = false;

  using TSObj::Set;

 private:
  TFld* FFld = nullptr;
};

// A table layout (a row of TBL): the columns a grid shows for an object or for the child rows
// of one link.
class TTbl : public TSObj {
 public:
  // An empty layout with the TBL object's columns.
  TTbl();
  ~TTbl() override;

  int Id() const { return Int(QStringLiteral("TBL_ID")); }
  QString Capt() const { return Str(QStringLiteral("TBL_CAPT")); }
  bool Default() const { return Bool(QStringLiteral("TBL_DEFAULT")); }
  QString SId() const { return Str(QStringLiteral("TBL_SID")); }
  bool Dev() const { return Bool(QStringLiteral("TBL_DEV")); }
  Variant ObjId() const { return Val(QStringLiteral("OBJ_ID")); }
  Variant ObjLinkId() const { return Val(QStringLiteral("DEP_ID")); }
  TObj* Obj() const { return FObj; }
  TObjLink* ObjLink() const { return FObjLink; }
  // The object whose rows the layout lists: its own object, or the child object of its link.
  TObj* GetObj() const;

  // The layout assigned to the user, else the default one (by link when AObjLink is given,
  // otherwise by AObj).
  bool LoadByUser(TObj* AObj, TObjLink* AObjLink, int AUserId, bool ARaise);
  bool LoadById(int AId, bool ARaise);
  bool LoadBySId(TObj* AObj, TObjLink* AObjLink, const QString& ASId, bool ARaise);
  // (Re)loads the column tree of the loaded layout and computes the long captions.
  void LoadTree();
  // Replaces the stored column tree by the in-memory one (renumbered, every node a new row);
  // runs in the caller's write bracket.
  void SaveTree();

  // Copies a TBL row into the pairs and resolves its object and link.
  void AssignRow(const TSObj& ARow);

  std::unique_ptr<TTblTree> TblTree;

  using TSObj::CopyDataFrom;
  using TSObj::Set;

 protected:
  void ResolveOwner();

 private:
  QString OwnerCondition(TObj* AObj, TObjLink* AObjLink, const char* AMethod) const;
  QString DevOrder() const;
  bool LoadFound();
  [[noreturn]] void RaiseNotFound(TObj* AObj) const;
  void ComputeLongCapts(TTblTree& ARoot);

  std::unique_ptr<fb::Statement> IBSQLS;
  std::unique_ptr<fb::Statement> IBSQLC;
  TObj* FObj = nullptr;
  TObjLink* FObjLink = nullptr;
};
