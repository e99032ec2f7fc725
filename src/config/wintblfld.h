#pragma once

#include "ui/wintbl.h"

class TFld;
class TObj;
class TObjLink;

// The configurator's grid of one object's fields: deleting a field drops its column and its
// summing triggers and takes it (with its link) out of the catalogue in memory (DeleteFld).
class TWinTblFld : public TWinTbl {
  Q_OBJECT
 public:
  using TWinTbl::TWinTbl;

  void SetParentId(const Variant& AValue) override;
  // The question first, then the delete in its own bracket, then the row leaves the grid.
  void btDelClick() override;

  // The object whose fields are listed; none while the grid lists no object's fields.
  TObj* ParentObj = nullptr;
  // The field of the focused row; none when no row is focused.
  TFld* CurrentFld = nullptr;

 protected:
  void DeleteRec() override;
  void ChangeFocus() override;
  bool ConfirmDelete() override;
};

// The grid of the links in which one object is the parent: deleting a link drops the child's
// reference column and field (DeleteDep).
class TWinTblDepChild : public TWinTbl {
  Q_OBJECT
 public:
  using TWinTbl::TWinTbl;

  void SetParentId(const Variant& AValue) override;
  void btDelClick() override;

  TObj* ParentObj = nullptr;
  // The link of the focused row; none when no row is focused.
  TObjLink* CurrentObjLink = nullptr;

 protected:
  void DeleteRec() override;
  void ChangeFocus() override;
  bool ConfirmDelete() override;
};

// The links in which an object is the child: the link rows whose reference field belongs to
// the object (ParentId), read through the field's object column. Shown, never changed here.
class TWinTblDepParent : public TWinTbl {
  Q_OBJECT
 public:
  using TWinTbl::TWinTbl;

 protected:
  void AfterInit() override;
};
