#pragma once

#include <QString>
#include <memory>

#include "db/codetypes.h"
#include "meta/objlist.h"
#include "meta/ptrlist.h"
#include "meta/sobj.h"

namespace fb {
class Statement;
}
class TObj;
class TFld;
class TObjLink;
class TFormula;
class TFormulaTree;
class TUOA;
class TTemplFldList;
class TObjValue;

// The access values a select delivers with a row (null where it has no such column): the
// record's owner and the levels of the matching UGA and UUA rows, and the same of the record
// whose rights the row follows (TObj::GetAccParent).
struct TAccValues {
  Variant Own = Variant::Null(), Grp = Variant::Null(), Usr = Variant::Null();
  Variant ParentOwn = Variant::Null(), ParentGrp = Variant::Null(), ParentUsr = Variant::Null();
};

// Fields of an object (owning) or a path of reference fields (referring).
class TFldList : public TPtrList<TFld> {
 public:
  explicit TFldList(bool AOwns = false) : TPtrList<TFld>(AOwns) {}
  void Assign(const TFldList& AFldList) { AssignRefs(AFldList); }
  TFld* GetFldByField(const QString& AField) const;
  TFld* GetFldById(int AFldId) const;
  TFld* GetFldBySId(const QString& ASId) const;
  // Captions each followed by ">".
  QString TextPath() const;
};

// Links of an object: owning as its ChildList, referring as its ParentList.
class TObjLinkList : public TPtrList<TObjLink> {
 public:
  explicit TObjLinkList(bool AOwns) : TPtrList<TObjLink>(AOwns) {}
  TObjLink* GetByFld(const TFld* AFld) const;
  TObjLink* GetByFldId(int AFldId) const;
  TObjLink* GetById(int AId) const;
  TObjLink* GetByChiObjTable(const QString& AObjTable) const;
  TObjLink* GetBySId(const QString& ASId) const;
  int RemoveById(int AId);
};

// A field (a row of FLD).
class TFld : public TSObj {
 public:
  // A new field row with the FLD object's columns and an empty formula.
  TFld();
  // An empty row to be filled from the executed select on FLD.
  explicit TFld(const fb::Statement& AIBSQL);
  ~TFld() override;
  void AddAllFld(const fb::Statement& AIBSQL) override;
  using TSObj::AddAllFld;

  int Id() const { return Int(QStringLiteral("FLD_ID")); }
  void SetId(int AValue) { Set(QStringLiteral("FLD_ID"), AValue); }
  int ObjId() const { return Int(QStringLiteral("OBJ_ID")); }
  TObj* Obj() const { return FObj; }
  void SetObj(TObj* AObj);
  QString Field() const { return Str(QStringLiteral("FLD_FIELD")); }
  int FldTypeId() const { return Int(QStringLiteral("FLDTYPE_ID")); }
  TFldType FldType() const;
  void SetFldType(TFldType AValue);
  int Size() const { return Int(QStringLiteral("FLD_SIZE")); }
  bool NotNull() const { return Bool(QStringLiteral("FLD_NOTNULL")); }
  QString Capt() const { return Str(QStringLiteral("FLD_CAPT")); }
  Variant DepIdAgr() const { return Val(QStringLiteral("DEP_ID_AGR")); }
  TObjLink* AgrObjLink() const { return FAgrObjLink; }
  void SetAgrObjLink(TObjLink* ALink);
  Variant FldIdAgr() const { return Val(QStringLiteral("FLD_ID_AGR")); }
  TFld* AgrFld() const { return FAgrFld; }
  void SetAgrFld(TFld* AFld);
  bool Virt() const { return Bool(QStringLiteral("FLD_VIRT")); }
  bool Sys() const { return Bool(QStringLiteral("FLD_SYS")); }
  Variant FKObjId() const { return Val(QStringLiteral("OBJ_ID_V")); }
  TObj* FKObj() const { return FFKObj; }
  void SetFKObj(TObj* AObj);
  // The object this field leads to as an element of a reference path; AMethod names the caller
  // in the error raised when the field is no stored reference.
  TObj* PathObj(const char* AMethod) const;
  Variant FKRuleId() const { return Val(QStringLiteral("FKRULE_ID_V")); }
  TFKRule FKRule() const;
  void SetFKRule(TFKRule AValue);
  bool HasFormula() const { return Bool(QStringLiteral("FLD_HASFRML")); }
  bool Def0() const { return Bool(QStringLiteral("FLD_DEF0")); }
  bool RoAddAcc() const { return Bool(QStringLiteral("FLD_ROADDACC")); }
  bool RoEdtAcc() const { return Bool(QStringLiteral("FLD_ROEDTACC")); }
  QString SId() const { return Str(QStringLiteral("FLD_SID")); }
  bool Meta() const { return Bool(QStringLiteral("FLD_META")); }
  bool Acc() const { return Bool(QStringLiteral("FLD_ACC")); }
  bool NoTbl() const { return Bool(QStringLiteral("FLD_NOTBL")); }
  bool NoCrd() const { return Bool(QStringLiteral("FLD_NOCRD")); }
  // The password digest of a user: compared by the login and written by the user editor,
  // never read into a grid, template, card, lookup or filter.
  bool Secret() const;

  TFormula& Formula() const { return *FFormula; }

  using TSObj::Set;

 private:
  TObj* FObj = nullptr;
  TObj* FFKObj = nullptr;
  TObjLink* FAgrObjLink = nullptr;
  TFld* FAgrFld = nullptr;
  std::unique_ptr<TFormula> FFormula;
};

// A link (a row of DEP): the parent object referenced by a reference field of a child.
class TObjLink : public TSObj {
 public:
  TObjLink();
  explicit TObjLink(const fb::Statement& AIBSQL);
  void AddAllFld(const fb::Statement& AIBSQL) override;
  using TSObj::AddAllFld;

  int Id() const { return Int(QStringLiteral("DEP_ID")); }
  TObj* ParentObj() const { return FParentObj; }
  void SetParentObj(TObj* AObj);
  TFld* ChildFld() const { return FChildFld; }
  void SetChildFld(TFld* AFld);
  bool MainDep() const { return Bool(QStringLiteral("DEP_MAIN")); }
  bool Det() const { return Bool(QStringLiteral("DEP_DET")); }
  QString Capt() const { return Str(QStringLiteral("DEP_CAPT")); }
  bool Sys() const { return Bool(QStringLiteral("DEP_SYS")); }
  QString SId() const { return Str(QStringLiteral("DEP_SID")); }
  int FKRuleId() const { return Int(QStringLiteral("FKRULE_ID")); }
  TFKRule FKRule() const;
  void SetFKRule(TFKRule AValue);
  bool DelTr() const { return Bool(QStringLiteral("DEP_DELTR")); }

  using TSObj::Set;

 private:
  TObj* FParentObj = nullptr;
  TFld* FChildFld = nullptr;
};

// An object of the catalogue (a row of OBJ): a table with its fields and links.
class TObj : public TSObj {
 public:
  TObj();
  explicit TObj(const fb::Statement& AIBSQL);
  ~TObj() override;

  int Id() const { return Int(QStringLiteral("OBJ_ID")); }
  QString Table() const { return Str(QStringLiteral("OBJ_TABLE")); }
  QString Capt() const { return Str(QStringLiteral("OBJ_CAPT")); }
  QString Capt2() const { return Str(QStringLiteral("OBJ_CAPT2")); }
  bool Meta() const { return Bool(QStringLiteral("OBJ_META")); }
  bool Ref() const { return Bool(QStringLiteral("OBJ_REF")); }
  bool Sys() const { return Bool(QStringLiteral("OBJ_SYS")); }
  QString Templ() const { return Str(QStringLiteral("OBJ_TEMPL")); }
  bool HasTree() const { return Bool(QStringLiteral("OBJ_HASTREE")); }
  bool Tree() const { return Bool(QStringLiteral("OBJ_TREE")); }
  // The object's table keeps the history of its records (triggers writing HIST).
  bool Hist() const { return Bool(QStringLiteral("OBJ_HIST")); }

  // Loaders; each runs on the given statement, or on the object's own one.
  void LoadFields(fb::Statement* AIBSQL = nullptr);
  void LoadDepAgr(fb::Statement* AIBSQL = nullptr);
  void SetFldFKData();
  void LoadFormuls(fb::Statement* AIBSQL = nullptr, fb::Statement* AIBSQL2 = nullptr);

  // The pieces of the loaders, also used by the catalogue load, which reads each catalogue
  // table once for all objects.
  TFld* AddLoadedFld(std::unique_ptr<TFld> AFld);
  void ClearChildLinks();
  // Appends a link read from DEP: this object is its parent, AChildFld its reference field.
  TObjLink* AddLoadedLink(std::unique_ptr<TObjLink> ALink, TFld* AChildFld);
  void LinkAgrFields();
  // Builds AFld's formula from its nodes in Lft order.
  void SetFormula(TFld& AFld, std::vector<std::unique_ptr<TFormulaTree>>& ANodes);
  // Value template: appends the template fields; the display text of record AId.
  void LoadTempl(fb::Statement* AIBSQL = nullptr, fb::Statement* AIBSQL2 = nullptr);
  // Appends a template value read from OBJVALUE, with the keys of its path's fields.
  void AddTemplValue(std::unique_ptr<TObjValue> AValue, const std::vector<int>& APathFldIds);
  QString GetValueById(int AId);

  int GetNewId();
  TFld* GetFldByField(const QString& AField) const;
  TFld* GetFldById(int AFldId) const;
  TFld* GetFldBySId(const QString& ASId) const;
  TObjLink* GetObjTreeLink() const;

  // Access settings of the current user.
  void CreateUOA();
  void ReadAcc();
  TFld* GetAccFld() const;
  bool CanAcc(const Variant& AOwn, const Variant& AGrp, const Variant& AUsr, TAcc AAcc) const;
  // The link a detail object's rows belong to their parent by: the main detail link, or the
  // only detail link when none is marked main; null when there is none.
  TObjLink* GetMainDetLink() const;
  // Lines, payments and shipments have no owner of their own: their rights follow the first
  // object with an access field up their main detail links (the deal). Null when the object
  // has an access field itself, is a catalogue object, or its chain reaches no access field.
  // APath, when given, receives the reference fields from this object to that one.
  TObj* GetAccParent(TFldList* APath = nullptr) const;
  // CanAcc for a row with the access values its select delivered: for an object whose rights
  // follow a parent record, that record must be visible for the row to be listed and may be
  // opened for anything more; within that the object's own level decides.
  bool CanAccRow(const TAccValues& AValues, TAcc AAcc) const;
  // The rows of a catalogue object carry no rights: every user reads them, only administrators
  // add, change or delete them (the summary tables excepted, which every user keeps).
  bool CanAccMeta(TAcc AAcc) const;
  void CheckAdd() const;
  TUOA* UOA() const { return FUOA.get(); }

  using TSObj::Set;

  TFld* PKFld = nullptr;
  TFldList FldList{true};
  TObjLinkList ParentList{false};
  TObjLinkList ChildList{true};
  TTemplFldList& TemplFldList() const { return *FTemplFldList; }

  fb::Statement& IBSQLS();
  fb::Statement& IBSQLS2();
  // Drops the cached statements (prepared again on their next use): a statement prepared on
  // a table keeps it in use for DDL.
  void FreeStatements();

 private:
  std::unique_ptr<fb::Statement> FIBSQLS, FIBSQLS2;
  std::unique_ptr<TUOA> FUOA;
  std::unique_ptr<TTemplFldList> FTemplFldList;
};
