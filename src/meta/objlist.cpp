#include "meta/objlist.h"

#include "db/format.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "meta/formula.h"
#include "meta/obj.h"

TObjList::TObjList() = default;
TObjList::~TObjList() { Clear(); }

void TObjList::Clear() {
  // Released from the last: nothing refers back while the list shrinks.
  while (!FItems.empty()) FItems.pop_back();
}

TObj* TObjList::Add(std::unique_ptr<TObj> AObj) {
  FItems.push_back(std::move(AObj));
  return FItems.back().get();
}

void TObjList::Remove(const TObj* AObj) {
  auto it = std::find_if(FItems.begin(), FItems.end(),
                         [&](const std::unique_ptr<TObj>& p) { return p.get() == AObj; });
  if (it != FItems.end()) FItems.erase(it);
}

TObj* TObjList::GetObjById(int AObjId) const {
  for (const auto& obj : FItems)
    if (obj->Id() == AObjId) return obj.get();
  RaiseExceptionPosFmt(QStringLiteral("Объект с кодом \"%d\" не найден."), {AObjId});
}

TObj* TObjList::GetObjByTable(const QString& AObjTable) const {
  for (const auto& obj : FItems)
    if (obj->Table() == AObjTable) return obj.get();
  RaiseExceptionPosFmt(QStringLiteral("Объект с таблицей \"%s\" не найден."), {AObjTable});
}

TFld* TObjList::GetFldById(int AFldId) const {
  for (const auto& obj : FItems)
    for (TFld* f : obj->FldList)
      if (f->Id() == AFldId) return f;
  RaiseExceptionPosFmt(QStringLiteral("Поле с кодом \"%d\" среди объектов не найдено."), {AFldId});
}

TObjLink* TObjList::GetObjLinkById(int AObjLinkId) const {
  for (const auto& obj : FItems)
    if (TObjLink* link = obj->ChildList.GetById(AObjLinkId)) return link;
  RaiseExceptionPosFmt(QStringLiteral("Связь с кодом %d среди объектов не найдена."), {AObjLinkId});
}

void TObjList::Load() {
  Clear();
  auto sql = DB->CreateIBSQLS();
  fb::CloseOnExit closer(*sql);
  sql->SetSql(QStringLiteral("select count(*) from OBJ"));
  sql->ExecQuery();
  const int count = VarAsInt(sql->Field(0));
  sql->Close();

  // One prepared statement per kind of query serves every object.
  auto fieldSql = DB->CreateIBSQLS();
  auto linkSql = DB->CreateIBSQLS();

  // Phase 1: objects and their fields.
  sql->SetSql(QStringLiteral("select * from OBJ"));
  int fetched = 0;
  for (sql->ExecQuery(); !sql->Eof(); sql->Next()) {
    auto obj = std::make_unique<TObj>(*sql);
    obj->CopyDataFrom(*sql);
    obj->LoadFields(fieldSql.get());
    if (!obj->PKFld)
      RaiseExceptionPosFmt(QStringLiteral("TObjList.Load: У объекта \"%s\" (таблица %s) нет ключевого поля."),
                           {obj->Capt(), obj->Table()});
    Add(std::move(obj));
    Notify(++fetched / 3, count);
  }
  sql->Close();

  // Phase 2: links, aggregate fields and access settings; links need every object's fields.
  const int n = Count();
  for (int i = 0; i < n; ++i) {
    TObj* obj = Items(i);
    obj->LoadDepAgr(linkSql.get());
    obj->CreateUOA();
    Notify(i / 3 + n / 3, n);
  }
  for (const auto& obj : FItems) obj->SetFldFKData();

  // Phase 3: formulas and templates.
  auto templSql = DB->CreateIBSQLS();
  auto templPathSql = DB->CreateIBSQLS();
  for (int k = 0; k < n; ++k) {
    TObj* obj = Items(k);
    obj->LoadFormuls();
    obj->LoadTempl(templSql.get(), templPathSql.get());
    Notify(k / 3 + 2 * (n / 3), n);
  }
}
