// Access settings are saved through the record editor.
#include "db/tdb.h"
#include "db/utils.h"
#include "meta/obj.h"
#include "meta/objlist.h"
#include "meta/uoa.h"
#include "records/atr.h"

void TUOA::Save() {
  TAtr atr;
  atr.SetObj(DB->ObjList->GetObjByTable(QStringLiteral("UOA")));
  const bool isNew = Id().isNull();
  if (isNew)
    atr.SetDefaultValues();
  else
    atr.SetRecId(VarAsInt(Id()));
  atr.CopyDataFrom(*this);
  // No access is stored as no code.
  if (NoOwn() == aNoAcc) atr.GetByField(QStringLiteral("NOOWNACC_ID"))->SetValue(Variant::Null());
  if (Own() == aNoAcc) atr.GetByField(QStringLiteral("OWNACC_ID"))->SetValue(Variant::Null());
  atr.Post();
  if (isNew) Set(QStringLiteral("UOA_ID"), atr.RecId());
}
