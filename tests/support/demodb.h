#pragma once

#include <QString>
#include <memory>

#include "db/tdb.h"
#include "db/utils.h"
#include "meta/objlist.h"
#include "records/atr.h"
#include "records/atritem.h"
#include "records/writebracket.h"
#include "support/testdb.h"

// The demo database of a fresh test file, used as a given demo user would use it.
class DemoDbTest : public DbTest {
 protected:
  // Loads the catalogue (once) and logs in as ALogin with the test password; a refused login
  // ends the test.
  void LoginAs(const QString& ALogin);

  // The integer a select of one value answers.
  static int Int(const QString& ASql, std::initializer_list<Variant> AValues = {}) {
    return VarAsInt(Scalar(ASql, AValues));
  }
  // The demo object stored in table ATable.
  static TObj* Obj(const char* ATable) { return DB->ObjList->GetObjByTable(ATable); }
  // A record editor of ATable's object with every attribute on the card, as a card uses it.
  template <class T = TAtr>
  static std::unique_ptr<T> Editor(const char* ATable) {
    auto atr = std::make_unique<T>();
    atr->SetObj(Obj(ATable));
    for (const auto& item : *atr) item->ForCard = true;
    return atr;
  }
  static Variant V(const TAtr& AAtr, const char* AField) {
    return AAtr.GetByField(AField)->Value();
  }
  // Posts AAtr in a write bracket of its own and commits it.
  static void Commit(TAtr& AAtr) {
    TWriteBracket bracket;
    AAtr.Post();
    bracket.Commit();
  }
};
