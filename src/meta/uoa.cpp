/*
 * Access settings of one user on one object, one UOA row. The constructor builds the columns from
 * the catalogue's UOA object and prepares a select by user and object. Load fills the row from
 * that select, or resets it to defaults when no row exists. Access levels are stored as codes and
 * converted through DB's CodeToAcc and AccToCode.
 */
#include "meta/uoa.h"

#include "db/tdb.h"
#include "db/utils.h"
#include "meta/obj.h"

TUOA::TUOA() {
  AddAllFld(*DB->ObjList->GetObjByTable(QStringLiteral("UOA")));
  FIBSQLS = DB->CreateIBSQLS();
  FIBSQLS->SetSql(QStringLiteral("select * from UOA where USR_ID = :USR_ID and OBJ_ID = :OBJ_ID"));
}

TUOA::~TUOA() = default;

TAcc TUOA::NoOwn() const {
  return DB->CodeToAcc(NoOwnId());
}
void TUOA::SetNoOwn(TAcc AValue) {
  Set(QStringLiteral("NOOWNACC_ID"), DB->AccToCode(AValue));
}
TAcc TUOA::Own() const {
  return DB->CodeToAcc(OwnId());
}
void TUOA::SetOwn(TAcc AValue) {
  Set(QStringLiteral("OWNACC_ID"), DB->AccToCode(AValue));
}

// Clears the key and both ids; both access levels become aNoAcc and both flags false.
void TUOA::InitData() {
  Set(QStringLiteral("UOA_ID"), Variant::Null());
  Set(QStringLiteral("USR_ID"), Variant::Null());
  Set(QStringLiteral("OBJ_ID"), Variant::Null());
  SetNoOwn(aNoAcc);
  SetOwn(aNoAcc);
  SetAddNew(false);
  SetTree(false);
}

// The closer is declared first, so the statement is closed on either return. With no stored row,
// the defaults keep the requested user and object ids. A stored level that converts to aNone is
// shown as aNoAcc.
void TUOA::Load(const Variant& AUsrId, const Variant& AObjId) {
  fb::CloseOnExit closer(*FIBSQLS);
  FIBSQLS->SetParam(QStringLiteral("USR_ID"), AUsrId);
  FIBSQLS->SetParam(QStringLiteral("OBJ_ID"), AObjId);
  FIBSQLS->ExecQuery();
  if (FIBSQLS->Eof()) {
    InitData();
    Set(QStringLiteral("USR_ID"), AUsrId);
    Set(QStringLiteral("OBJ_ID"), AObjId);
    return;
  }
  CopyDataFrom(*FIBSQLS);
  if (NoOwn() == aNone) SetNoOwn(aNoAcc);
  if (Own() == aNone) SetOwn(aNoAcc);
}
