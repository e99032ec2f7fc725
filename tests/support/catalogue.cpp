/*
 * Looks up catalogue objects and fields by id, and loads the catalogue after Build().
 */
#include "support/catalogue.h"

TObj* O(int AId) {
  return DB->ObjList->GetObjById(AId);
}

TFld* F(int AId) {
  return DB->ObjList->GetFldById(AId);
}

void CatalogueTest::SetUp() {
  DbTest::SetUp();
  Build();
  DB->Load();
  DB->CurrentUserId = 1;
}
