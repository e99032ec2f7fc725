/*
 * Holds a detail book, which is a DETBOOK row, together with the links it shows. Each loader sets
 * its select on IBSQLS and calls LoadFound. LoadFound copies the first row, resolves the book's
 * object by OBJ_ID, and then reads the book's DETDEP rows. Each DEP_ID is matched to one of that
 * object's child links.
 */
#include "layouts/detbook.h"

#include "db/fbclient.h"
#include "db/tdb.h"
#include "db/uihooks.h"
#include "db/utils.h"

TDetBook::TDetBook() : IBSQLS(DB->CreateIBSQLS()) {
  AddAllFld(*DB->ObjList->GetObjByTable(QStringLiteral("DETBOOK")));
}

TDetBook::~TDetBook() = default;

// Every object-based select starts with this clause, so a missing object raises an error naming
// the calling method.
QString TDetBook::ObjCondition(TObj* AObj, const char* AMethod) {
  if (!AObj)
    RaiseExceptionPosFmt(QStringLiteral("TDetBook.%s: Не указан объект набора деталей."),
                         {QString::fromLatin1(AMethod)});
  return QStringLiteral("where D.OBJ_ID = ") + QString::number(AObj->Id());
}

// Developer books first in developer mode, last otherwise.
QString TDetBook::DevOrder() const {
  return DevMode ? QStringLiteral("order by D.DETBOOK_DEV desc")
                 : QStringLiteral("order by D.DETBOOK_DEV");
}

// The inner scope closes IBSQLS before LoadLinks reuses the statement for DETDEP.
bool TDetBook::LoadFound() {
  {
    fb::CloseOnExit closer(*IBSQLS);
    IBSQLS->ExecQuery();
    if (IBSQLS->Eof()) return false;
    CopyDataFrom(*IBSQLS);
    Obj = DB->ObjList->GetObjById(ObjId());
  }
  LoadLinks();
  return true;
}

// Appends to what the list holds: a book is loaded once per detail window.
void TDetBook::LoadLinks() {
  fb::CloseOnExit closer(*IBSQLS);
  IBSQLS->SetSql(QStringLiteral("select *\nfrom DETDEP D\nwhere D.DETBOOK_ID = ") +
                 QString::number(Id()));
  for (IBSQLS->ExecQuery(); !IBSQLS->Eof(); IBSQLS->Next()) {
    const int depId = VarAsInt(IBSQLS->Field(QStringLiteral("DEP_ID")));
    // Only the object's own child links are accepted; any other DEP_ID raises.
    TObjLink* link = Obj->ChildList.GetById(depId);
    if (!link)
      RaiseExceptionPosFmt(
          QStringLiteral("TDetBook.Load: Для объекта \"%s\" в наборе деталей (%d) не найдена "
                         "деталь с кодом %d."),
          {Obj->Capt(), Id(), depId});
    ObjLinkList.Add(link);
  }
}

// Raises only when RaiseLoad is set, and names the object when one was given.
bool TDetBook::CheckLoad(bool AFound, TObj* AObj) const {
  if (AFound || !RaiseLoad) return AFound;
  if (AObj)
    RaiseExceptionPosFmt(QStringLiteral("Для объекта \"%s\" набор деталей не создан."),
                         {AObj->Capt()});
  RaiseExceptionPos(QStringLiteral("Набор деталей не найден."));
}

bool TDetBook::LoadByUser(TObj* AObj, int AUserId) {
  const QString owner = ObjCondition(AObj, "LoadByUser");
  IBSQLS->SetSql(
      QStringLiteral("select D.*\nfrom USRDET U\njoin DETBOOK D on D.DETBOOK_ID = U.DETBOOK_ID\n") +
      owner + QStringLiteral("\nand U.USR_ID = ") + QString::number(AUserId));
  bool found = LoadFound();
  // The fallback runs only without a user assignment. DevOrder decides which of several default
  // books is read first.
  if (!found) {
    IBSQLS->SetSql(QStringLiteral("select D.*\nfrom DETBOOK D\n") + owner +
                   QStringLiteral("\nand D.DETBOOK_DEFAULT = 1\n") + DevOrder());
    found = LoadFound();
  }
  return CheckLoad(found, AObj);
}

bool TDetBook::LoadById(int AId) {
  IBSQLS->SetSql(QStringLiteral("select D.*\nfrom DETBOOK D\nwhere D.DETBOOK_ID = ") +
                 QString::number(AId));
  // No object is known before the load, so a miss raises the generic message.
  return CheckLoad(LoadFound(), nullptr);
}

bool TDetBook::LoadBySId(TObj* AObj, const QString& ASId) {
  IBSQLS->SetSql(QStringLiteral("select D.*\nfrom DETBOOK D\n") + ObjCondition(AObj, "LoadBySId") +
                 QStringLiteral("\nand D.DETBOOK_SID = :DETBOOK_SID\n") + DevOrder());
  IBSQLS->SetParam(QStringLiteral("DETBOOK_SID"), ASId);
  return CheckLoad(LoadFound(), AObj);
}
