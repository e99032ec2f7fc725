#pragma once

#include <QString>
#include <memory>

#include "db/codetypes.h"
#include "meta/obj.h"
#include "meta/ptrlist.h"
#include "meta/sobj.h"

namespace fb {
class Statement;
}
class TTbl;

// One node of a filter (a row of FLTRTREE, or built in memory): an and/or node or a condition
// on a field, optionally negated and read through a path of reference fields.
class TFilterTree : public TSObj {
 public:
  TFilterTree();
  explicit TFilterTree(TFilterTreeType AFilterTreeType);
  TFilterTree(const Variant& AJoinIndex, TFld* AFld, bool ANo, TFilterTreeType AFilterTreeType,
              const Variant& AValue);
  ~TFilterTree() override;
  static std::unique_ptr<TFilterTree> CreateByType(TFilterTreeType AFilterTreeType) {
    return std::make_unique<TFilterTree>(AFilterTreeType);
  }
  static std::unique_ptr<TFilterTree> CreateByParam(const Variant& AJoinIndex, TFld* AFld, bool ANo,
                                                    TFilterTreeType AFilterTreeType,
                                                    const Variant& AValue) {
    return std::make_unique<TFilterTree>(AJoinIndex, AFld, ANo, AFilterTreeType, AValue);
  }

  TFilterTree* AddTypeFilterTree(TFilterTreeType AFilterTreeType);
  TFilterTree* AddSomeFilterTree(const Variant& AJoinIndex, TFld* AFld, bool ANo,
                                 TFilterTreeType AFilterTreeType, const Variant& AValue);

  int Id() const { return Int(QStringLiteral("FLTRTREE_ID")); }
  int Lft() const { return Int(QStringLiteral("FLTRTREE_LFT")); }
  int Rgt() const { return Int(QStringLiteral("FLTRTREE_RGT")); }
  int FilterTreeTypeId() const { return Int(QStringLiteral("FLTRTRTP_ID")); }
  TFilterTreeType FilterTreeType() const;
  void SetFilterTreeType(TFilterTreeType AValue);
  bool No() const { return Bool(QStringLiteral("FLTRTREE_NOT")); }
  void SetNo(bool AValue) { Set(QStringLiteral("FLTRTREE_NOT"), AValue); }
  Variant Value() const { return Val(QStringLiteral("FLTRTREE_VALUE")); }
  void SetValue(const Variant& AValue) { Set(QStringLiteral("FLTRTREE_VALUE"), AValue); }
  QString SId() const { return Str(QStringLiteral("FLTRTREE_SID")); }
  Variant ObjLinkId() const { return Val(QStringLiteral("DEP_ID")); }
  Variant FldId() const { return Val(QStringLiteral("FLD_ID")); }
  bool HasPath() const { return Bool(QStringLiteral("FLTRTREE_HASPATH")); }
  TObjLink* ObjLink() const { return FObjLink; }
  void SetObjLink(TObjLink* ALink);
  TFld* Fld() const { return FFld; }
  void SetFld(TFld* AFld);

  // First node in pre-order with that SId (exact match), or null.
  TFilterTree* FindBySId(const QString& ASId);

  TFldList Path{false};
  Variant ParamIndex;
  Variant JoinIndex;
  TPtrList<TFilterTree> FilterTreeList{true};

  using TSObj::Set;

 private:
  TObjLink* FObjLink = nullptr;
  TFld* FFld = nullptr;
};

// A stored filter (a row of FLTR) with its condition tree.
class TFilter : public TSObj {
 public:
  TFilter();
  ~TFilter() override;

  int Id() const { return Int(QStringLiteral("FLTR_ID")); }
  QString Capt() const { return Str(QStringLiteral("FLTR_CAPT")); }
  QString SId() const { return Str(QStringLiteral("FLTR_SID")); }

  bool LoadById(int AId);
  TFilterTree* GetFilterTreeBySId(const QString& ASId);
  void Clear() { RootFilterTree.reset(); }

  std::unique_ptr<TFilterTree> RootFilterTree;
  bool RaiseLoad = false;

 private:
  void LoadTree();
  std::unique_ptr<fb::Statement> FIBSQLS, FIBSQLS2;
};

// The always-on filters of a table layout, owned by the list that loads them (a list that only
// refers to filters is a TPtrList<TFilter>).
class TFilterList : public TPtrList<TFilter> {
 public:
  TFilterList();
  ~TFilterList();
  void Load(const TTbl& ATbl);
  TFilter* GetBySId(const QString& ASId) const;

 private:
  std::unique_ptr<fb::Statement> FIBSQLS;
};
