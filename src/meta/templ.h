#pragma once

#include <QString>

#include "meta/obj.h"
#include "meta/ptrlist.h"
#include "meta/sobj.h"

// One field of an object's value template (a row of OBJVALUE): it fills one "%s" of the
// template, read from the object itself or through a path of reference fields.
class TObjValue : public TSObj {
 public:
  // A new row with the OBJVALUE object's columns and an empty path.
  TObjValue();

  int Id() const { return Int(QStringLiteral("OBJVALUE_ID")); }
  int ObjId() const { return Int(QStringLiteral("OBJ_ID")); }
  TObj* Obj() const { return FObj; }
  void SetObj(TObj* AObj);
  int FldId() const { return Int(QStringLiteral("FLD_ID")); }
  TFld* Fld() const { return FFld; }
  void SetFld(TFld* AFld);
  bool HasPath() const { return Bool(QStringLiteral("OBJVALUE_HASPATH")); }
  void SetHasPath(bool AValue) { Set(QStringLiteral("OBJVALUE_HASPATH"), AValue); }

  // Reference fields from Obj to the object of Fld, in order.
  TFldList Path{false};

  using TSObj::Set;

 private:
  TObj* FObj = nullptr;
  TFld* FFld = nullptr;
};

// The template fields of an object, in OBJVALUE_ID order; owns them.
class TTemplFldList : public TPtrList<TObjValue> {
 public:
  TTemplFldList() : TPtrList<TObjValue>(true) {}
  // Replaces the contents by copies of ATemplFldList's entries (Modified is not copied).
  void Assign(const TTemplFldList& ATemplFldList);

  bool Modified = false;  // set by the template editor
};
