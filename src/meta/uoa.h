#pragma once

#include <memory>

#include "db/codetypes.h"
#include "meta/sobj.h"

namespace fb {
class Statement;
}

// A user's access settings on one object (a row of UOA).
class TUOA : public TSObj {
 public:
  TUOA();
  ~TUOA() override;

  Variant Id() const { return Val(QStringLiteral("UOA_ID")); }
  Variant UsrId() const { return Val(QStringLiteral("USR_ID")); }
  Variant ObjId() const { return Val(QStringLiteral("OBJ_ID")); }
  Variant NoOwnId() const { return Val(QStringLiteral("NOOWNACC_ID")); }
  TAcc NoOwn() const;
  void SetNoOwn(TAcc AValue);
  Variant OwnId() const { return Val(QStringLiteral("OWNACC_ID")); }
  TAcc Own() const;
  void SetOwn(TAcc AValue);
  bool AddNew() const { return Bool(QStringLiteral("UOA_ADD")); }
  void SetAddNew(bool AValue) { Set(QStringLiteral("UOA_ADD"), AValue); }
  bool Tree() const { return Bool(QStringLiteral("UOA_TREE")); }
  void SetTree(bool AValue) { Set(QStringLiteral("UOA_TREE"), AValue); }

  void InitData();
  void Load(const Variant& AUsrId, const Variant& AObjId);
  // Writes the settings through a record editor (insert or update) in the caller's write
  // bracket; a new row's key comes back into Id.
  void Save();

  using TSObj::Set;

 private:
  std::unique_ptr<fb::Statement> FIBSQLS;
};
