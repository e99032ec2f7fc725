/*
 * Deletes objects from the configurator's grid of objects. ChangeFocus keeps CurrentObj in step
 * with the focused row. btDelClick checks the row, the user's access and the loaded object, then
 * asks through ConfirmDelete. DeleteRec then hands the object to DeleteObj, and the row leaves the
 * grid.
 */
#include "config/wintblobj.h"

#include "config/openwindows.h"
#include "db/errors.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "meta/obj.h"
#include "meta/objlist.h"
#include "records/objconfig.h"
#include "ui/dialogs.h"

void TWinTblObj::ChangeFocus() {
  const Variant id = RecId();
  CurrentObj = id.isNull() ? nullptr : DB->ObjList->GetObjById(VarAsInt(id));
  TWinTbl::ChangeFocus();
}

bool TWinTblObj::ConfirmDelete() {
  if (CurrentObj && CurrentObj->Sys() && !DevMode)
    RaiseExceptionPos(QStringLiteral("Системный объект удалить нельзя."), vt);
  if (CurrentObj) {
    const TObjLink* tree = CurrentObj->HasTree() ? CurrentObj->GetObjTreeLink() : nullptr;
    // For an object with a tree, the parent object of its tree link is checked along with the
    // object itself; without a tree, a null takes the second place.
    CheckNoDataWindowHolds({CurrentObj, tree ? tree->ParentObj() : nullptr}, vt);
  }
  return MsgDlgPos(QStringLiteral("Удалить запись?"), TMsgDlgType::Confirmation,
                   TMsgDlgBtn::Yes | TMsgDlgBtn::No, vt) == mrYes;
}

void TWinTblObj::btDelClick() {
  if (RecId().isNull()) return;
  if (!Obj()->CanAccMeta(aFull))
    RaiseExceptionPosFmt(QStringLiteral("У вас нет доступа удалить эту запись объекта \"%s\"."),
                         {Obj()->Capt()}, vt);
  if (!CurrentObj)
    RaiseExceptionPos(QStringLiteral("TWinTblObj.btDelClick: Объект записи не загружен."), vt);
  if (!ConfirmDelete()) return;
  DeleteRec();
  RemoveFocusedRow();
  if (OnChangeData) OnChangeData(this);
}

void TWinTblObj::DeleteRec() {
  // The object is gone from memory once this returns.
  TObj* obj = CurrentObj;
  // CurrentObj is cleared before the delete, so nothing keeps a pointer to the freed object. If
  // DeleteObj throws, the object still exists and the pointer is put back before the error goes
  // on.
  CurrentObj = nullptr;
  try {
    DeleteObj(obj);
  } catch (...) {
    CurrentObj = obj;
    throw;
  }
}
