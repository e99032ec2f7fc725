#pragma once

#include <QString>
#include <memory>

#include "meta/obj.h"
#include "meta/sobj.h"

namespace fb {
class Statement;
}

// A detail book (a row of DETBOOK): the child links of an object shown as detail pages under
// its card.
class TDetBook : public TSObj {
 public:
  // An empty book with the DETBOOK object's columns.
  TDetBook();
  ~TDetBook() override;

  int Id() const { return Int(QStringLiteral("DETBOOK_ID")); }
  QString Capt() const { return Str(QStringLiteral("DETBOOK_CAPT")); }
  bool Default() const { return Bool(QStringLiteral("DETBOOK_DEFAULT")); }
  QString SId() const { return Str(QStringLiteral("DETBOOK_SID")); }
  int ObjId() const { return Int(QStringLiteral("OBJ_ID")); }
  bool Dev() const { return Bool(QStringLiteral("DETBOOK_DEV")); }

  // The book assigned to the user, else the object's default book.
  bool LoadByUser(TObj* AObj, int AUserId);
  bool LoadById(int AId);
  // Among the object's books with that SId, the developer one first in developer mode and last
  // otherwise.
  bool LoadBySId(TObj* AObj, const QString& ASId);

  // The object the book belongs to.
  TObj* Obj = nullptr;
  // A failed load raises instead of only answering false.
  bool RaiseLoad = false;
  // The book's links, each one of Obj's child links.
  TObjLinkList ObjLinkList{false};

  using TSObj::Set;

 private:
  static QString ObjCondition(TObj* AObj, const char* AMethod);
  QString DevOrder() const;
  bool LoadFound();
  void LoadLinks();
  bool CheckLoad(bool AFound, TObj* AObj) const;

  std::unique_ptr<fb::Statement> IBSQLS;
};
