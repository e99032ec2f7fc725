#include "config/wintblfld.h"

#include "config/openwindows.h"
#include "db/errors.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "meta/obj.h"
#include "meta/objlist.h"
#include "records/fldconfig.h"
#include "sql/filter.h"
#include "ui/dialogs.h"
#include "ui/tblmodel.h"

namespace {

TObj* ObjOf(const Variant& AId) {
  return AId.isAssigned() && !AId.isNull() ? DB->ObjList->GetObjById(VarAsInt(AId)) : nullptr;
}

// The core's refusals name no control: they are shown over the grid.
template <class TCheck>
void CheckOver(QWidget* AControl, TCheck ACheck) {
  try {
    ACheck();
  } catch (ExceptionPos& e) {
    if (!e.Parent()) e.SetParent(AControl);
    throw;
  }
}

bool AskDelete(QWidget* AControl) {
  return MsgDlgPos(QStringLiteral("Удалить запись?"), TMsgDlgType::Confirmation,
                   TMsgDlgBtn::Yes | TMsgDlgBtn::No, AControl) == mrYes;
}

// The grid's own access check, as the plain grid makes it for catalogue rows.
void CheckDeleteAcc(const TWinTbl& AGrid) {
  if (!AGrid.Obj()->CanAccMeta(aFull))
    RaiseExceptionPosFmt(QStringLiteral("У вас нет доступа удалить эту запись объекта \"%s\"."),
                         {AGrid.Obj()->Capt()}, AGrid.vt);
}

}  // namespace

// ---------------------------------------------------------------- TWinTblFld

void TWinTblFld::SetParentId(const Variant& AValue) {
  TWinTbl::SetParentId(AValue);
  ParentObj = ObjOf(AValue);
}

void TWinTblFld::ChangeFocus() {
  const Variant id = RecId();
  CurrentFld = id.isNull() || !ParentObj ? nullptr : ParentObj->GetFldById(VarAsInt(id));
  TWinTbl::ChangeFocus();
}

bool TWinTblFld::ConfirmDelete() {
  CheckOver(vt, [this] { CheckDeleteFld(CurrentFld); });
  // A data window's layout and statements point at the field, its link's parent and the
  // table its triggers read.
  const TObjLink* link =
      CurrentFld->FldType() == ftFK ? CurrentFld->Obj()->ParentList.GetByFld(CurrentFld) : nullptr;
  const TObjLink* agr = CurrentFld->AgrObjLink();
  CheckNoDataWindowHolds({CurrentFld->Obj(), link ? link->ParentObj() : nullptr,
                          agr ? agr->ChildFld()->Obj() : nullptr},
                         vt);
  return AskDelete(vt);
}

void TWinTblFld::btDelClick() {
  if (RecId().isNull()) return;
  CheckDeleteAcc(*this);
  if (!CurrentFld)
    RaiseExceptionPos(QStringLiteral("TWinTblFld.btDelClick: Поле записи не загружено."), vt);
  if (!ConfirmDelete()) return;
  DeleteRec();
  RemoveFocusedRow();
  if (OnChangeData) OnChangeData(this);
}

void TWinTblFld::DeleteRec() {
  // The field is gone from memory once this returns.
  TFld* fld = CurrentFld;
  CurrentFld = nullptr;
  try {
    CheckOver(vt, [fld] { DeleteFld(fld); });
  } catch (...) {
    CurrentFld = fld;
    throw;
  }
}

// ---------------------------------------------------------------- TWinTblDepChild

void TWinTblDepChild::SetParentId(const Variant& AValue) {
  TWinTbl::SetParentId(AValue);
  ParentObj = ObjOf(AValue);
}

void TWinTblDepChild::ChangeFocus() {
  const Variant id = RecId();
  CurrentObjLink = id.isNull() || !ParentObj ? nullptr : ParentObj->ChildList.GetById(VarAsInt(id));
  TWinTbl::ChangeFocus();
}

bool TWinTblDepChild::ConfirmDelete() {
  CheckOver(vt, [this] { CheckDeleteDep(CurrentObjLink); });
  CheckNoDataWindowHolds({CurrentObjLink->ChildFld()->Obj(), CurrentObjLink->ParentObj()}, vt);
  return AskDelete(vt);
}

void TWinTblDepChild::btDelClick() {
  if (RecId().isNull()) return;
  CheckDeleteAcc(*this);
  if (!CurrentObjLink)
    RaiseExceptionPos(QStringLiteral("TWinTblDepChild.btDelClick: Связь записи не загружена."), vt);
  if (!ConfirmDelete()) return;
  DeleteRec();
  RemoveFocusedRow();
  if (OnChangeData) OnChangeData(this);
}

void TWinTblDepChild::DeleteRec() {
  TObjLink* link = CurrentObjLink;
  CurrentObjLink = nullptr;
  try {
    CheckOver(vt, [link] { DeleteDep(link); });
  } catch (...) {
    CurrentObjLink = link;
    throw;
  }
}

// ---------------------------------------------------------------- TWinTblDepParent

void TWinTblDepParent::AfterInit() {
  TWinTbl::AfterInit();
  // The layout's link is the one by DEP.FLD_ID; the rows wanted are those whose field belongs
  // to the object, so the filter goes one step further, to the field's OBJ_ID.
  TFld* fldId = Obj()->GetFldByField(QStringLiteral("FLD_ID"));
  TFilterTree& node = *Model->ParentFilter().RootFilterTree;
  node.SetFld(fldId->FKObj()->GetFldByField(QStringLiteral("OBJ_ID")));
  node.Path.Clear();
  node.Path.Add(fldId);
}
