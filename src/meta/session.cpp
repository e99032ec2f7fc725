// The session's lifetime and the catalogue load: they own the catalogue graph, a meta type.
#include "db/tdb.h"
#include "meta/objlist.h"

TDB::TDB() {
  ObjList = std::make_unique<TObjList>();
  FConnection = CreateIBDB();
  FTransS = CreateIBTRS();
  FTransC = CreateIBTRC();
  IBSQLS = CreateIBSQLS();
  IBSQLC = CreateIBSQLC();
  DB = this;
  RegisterCodeTables();
}

TDB::~TDB() {
  ObjList.reset();
  IBSQLS.reset();
  IBSQLC.reset();
  FTransS.reset();
  FTransC.reset();
  FConnection.reset();
  if (DB == this) DB = nullptr;
}

void TDB::Load() {
  ObjList->Load();
  FLoaded = true;
}

void TDB::Clear() {
  ObjList->Clear();
  FLoaded = false;
}
