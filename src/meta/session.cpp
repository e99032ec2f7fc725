// The session's lifetime and the catalogue load: they own the catalogue graph, a meta type.
#include "db/tdb.h"
#include "db/utils.h"
#include "meta/objlist.h"

// The global DB is set to this session before RegisterCodeTables runs.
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

// The catalogue goes first, then the statements, the transactions and the connection last. The
// global is cleared only while it still points at this session.
TDB::~TDB() {
  ObjList.reset();
  IBSQLS.reset();
  IBSQLC.reset();
  FTransS.reset();
  FTransC.reset();
  FConnection.reset();
  if (DB == this) DB = nullptr;
}

// A failed load on a database without the catalogue tables is reported as a missing catalogue; any
// other failure is rethrown unchanged. FLoaded is set only after success.
void TDB::Load() {
  try {
    ObjList->Load();
  } catch (const fb::Error&) {
    if (!HasCatalogue())
      RaiseExceptionPos(QStringLiteral("В базе данных %1 нет каталога программы. Создайте базу "
                                       "программой korvalen-newdb.")
                            .arg(DatabaseName()));
    throw;
  }
  FLoaded = true;
}

// True only when all five tables exist; for example, four found gives 4, which is not 5, so false.
bool TDB::HasCatalogue() {
  auto s = CreateIBSQLS();
  s->SetSql(
      QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME in "
                     "('OBJ', 'FLD', 'DEP', 'USR', 'UOA')"));
  s->ExecQuery();
  return VarAsInt(s->Field(0)) == 5;
}

void TDB::Clear() {
  ObjList->Clear();
  FLoaded = false;
}
