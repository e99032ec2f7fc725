/*
 * Owns every catalogue object in load order; its lookups scan linearly and raise when nothing
 * matches. Load rebuilds the whole graph reading each catalogue table once: objects with their
 * fields, then links, aggregate fields and access settings, then formulas and template values.
 * Rows are grouped by owner key in hash maps and ids are resolved through TLoadIndex. The phase
 * order is required: links need every object's fields indexed, SetFldFKData needs every ParentList
 * complete, and formula nodes and template paths refer to fields of any object.
 */
#include "meta/objlist.h"

#include <QHash>
#include <unordered_map>
#include "db/format.h"
#include "db/tdb.h"

#include "db/utils.h"
#include "meta/formula.h"
#include "meta/obj.h"
#include "meta/templ.h"

TObjList::TObjList() = default;
TObjList::~TObjList() {
  Clear();
}

void TObjList::Clear() {
  // Released from the last: nothing refers back while the list shrinks.
  while (!FItems.empty()) FItems.pop_back();
}

TObj* TObjList::Add(std::unique_ptr<TObj> AObj) {
  FItems.push_back(std::move(AObj));
  // The object stays owned by FItems; the returned pointer is valid until it is removed or the
  // list cleared.
  return FItems.back().get();
}

// Erasing destroys the object; a pointer not in the list is ignored.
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
  // Searches the fields of every object in list order; the first matching id wins.
  for (const auto& obj : FItems)
    for (TFld* f : obj->FldList)
      if (f->Id() == AFldId) return f;
  RaiseExceptionPosFmt(QStringLiteral("Поле с кодом \"%d\" среди объектов не найдено."), {AFldId});
}

TObjLink* TObjList::GetObjLinkById(int AObjLinkId) const {
  // Only ChildLists are searched, since each link is owned there once.
  for (const auto& obj : FItems)
    if (TObjLink* link = obj->ChildList.GetById(AObjLinkId)) return link;
  RaiseExceptionPosFmt(QStringLiteral("Связь с кодом %d среди объектов не найдена."), {AObjLinkId});
}

namespace {

// Keys of the loaded graph, so that each catalogue table is read once for all objects.
struct TLoadIndex {
  // Filled while loading so ids resolve by hash instead of by the linear searches of TObjList.
  QHash<int, TObj*> Objs;
  QHash<int, TFld*> Flds;

  TObj* Obj(int AId) const {
    // QHash::value yields null for a missing key, which sends the lookup to the linear search.
    if (TObj* obj = Objs.value(AId)) return obj;
    return DB->ObjList->GetObjById(AId);  // raises the lookup error
  }
  TFld* Fld(int AId) const {
    if (TFld* fld = Flds.value(AId)) return fld;
    return DB->ObjList->GetFldById(AId);  // raises the lookup error
  }
};

// Rows of one select grouped by an integer column, in the order the engine returns them.
template <class T, class Make>
std::unordered_map<int, std::vector<std::unique_ptr<T>>> readGrouped(fb::Statement& ASql,
                                                                     const QString& AText,
                                                                     const QString& AKey,
                                                                     Make AMake) {
  // Keys are unordered, but each group's vector keeps its rows in the order the select returned
  // them.
  std::unordered_map<int, std::vector<std::unique_ptr<T>>> groups;
  ASql.SetSql(AText);
  fb::CloseOnExit closer(ASql);
  ASql.ExecQuery();
  // An empty result returns before FieldIndex, so the key column is never looked up for it.
  if (ASql.Eof()) return groups;
  // The column index is resolved once, not per row.
  const int key = ASql.FieldIndex(AKey);
  for (; !ASql.Eof(); ASql.Next()) groups[VarAsInt(ASql.Field(key))].push_back(AMake(ASql));
  return groups;
}

// Field keys of a path table grouped by the owning row's key, in path order.
std::unordered_map<int, std::vector<int>> readPaths(fb::Statement& ASql, const QString& AText) {
  // Column 0 holds the owning row's key and column 1 the field key; path order is that of the
  // query's order by.
  std::unordered_map<int, std::vector<int>> paths;
  ASql.SetSql(AText);
  fb::CloseOnExit closer(ASql);
  for (ASql.ExecQuery(); !ASql.Eof(); ASql.Next())
    paths[VarAsInt(ASql.Field(0))].push_back(VarAsInt(ASql.Field(1)));
  return paths;
}

}  // namespace

void TObjList::Load() {
  Clear();
  auto sql = DB->CreateIBSQLS();
  fb::CloseOnExit closer(*sql);
  // The object count is taken first only to scale the progress of the first phase.
  sql->SetSql(QStringLiteral("select count(*) from OBJ"));
  sql->ExecQuery();
  const int count = VarAsInt(sql->Field(0));
  sql->Close();

  // Phase 1: objects and their fields. The fields of all objects come in one select, in the
  // same order as one object's select would give them.
  TLoadIndex index;
  sql->SetSql(QStringLiteral("select * from OBJ"));
  int fetched = 0;
  for (sql->ExecQuery(); !sql->Eof(); sql->Next()) {
    auto obj = std::make_unique<TObj>(*sql);
    obj->CopyDataFrom(*sql);
    index.Objs.insert(obj->Id(), obj.get());
    Add(std::move(obj));
    // Each phase fills a third of the progress: with 90 objects, fetching the 30th reports 10 of
    // 90.
    Notify(++fetched / 3, count);
  }
  sql->Close();
  auto fields = readGrouped<TFld>(*sql, QStringLiteral("select * from FLD"),
                                  QStringLiteral("OBJ_ID"), [](fb::Statement& s) {
                                    auto fld = std::make_unique<TFld>(s);
                                    fld->CopyDataFrom(s);
                                    return fld;
                                  });
  for (const auto& obj : FItems) {
    // operator[] yields an empty group for an object with no fields, which then fails the key
    // field check below.
    for (auto& fld : fields[obj->Id()]) {
      TFld* added = obj->AddLoadedFld(std::move(fld));
      index.Flds.insert(added->Id(), added);
    }
    if (!obj->PKFld)
      RaiseExceptionPosFmt(
          QStringLiteral("TObjList.Load: У объекта \"%s\" (таблица %s) нет ключевого поля."),
          {obj->Capt(), obj->Table()});
  }

  // Phase 2: links, aggregate fields and access settings; links need every object's fields.
  auto links = readGrouped<TObjLink>(*sql, QStringLiteral("select D.* from DEP D"),
                                     QStringLiteral("OBJ_ID"), [](fb::Statement& s) {
                                       auto link = std::make_unique<TObjLink>(s);
                                       link->CopyDataFrom(s);
                                       return link;
                                     });
  const int n = Count();
  for (int i = 0; i < n; ++i) {
    TObj* obj = Items(i);
    // index.Fld raises when a link names a field not loaded; the link is owned by this object and
    // entered in its child's ParentList.
    for (auto& link : links[obj->Id()]) {
      const int fldId = link->FldByField(QStringLiteral("FLD_ID")).AsInteger();
      obj->AddLoadedLink(std::move(link), index.Fld(fldId));
    }
    // Can run per object here because it reads only this object's ChildList, complete once its own
    // links are added.
    obj->LinkAgrFields();
    obj->CreateUOA();
    // With n of 90, i from 0 to 89 reports 30 to 59.
    Notify(i / 3 + n / 3, n);
  }
  // A separate pass, because an object's ParentList is complete only after every object's links
  // are added.
  for (const auto& obj : FItems) obj->SetFldFKData();

  // Phase 3: formulas and templates.
  auto nodes = readGrouped<TFormulaTree>(
      *sql, QStringLiteral("select * from FRMLTREE order by FLD_ID, FRMLTREE_LFT"),
      QStringLiteral("FLD_ID"), [](fb::Statement& s) {
        auto node = std::make_unique<TFormulaTree>();
        node->CopyDataFrom(s);
        return node;
      });
  const auto nodePaths = readPaths(
      *sql, QStringLiteral("select FRMLTREE_ID, FLD_ID from FRMLTRPT order by FRMLTRPT_ID"));
  auto values =
      readGrouped<TObjValue>(*sql, QStringLiteral("select * from OBJVALUE order by OBJVALUE_ID"),
                             QStringLiteral("OBJ_ID"), [](fb::Statement& s) {
                               auto value = std::make_unique<TObjValue>();
                               value->CopyDataFrom(s);
                               return value;
                             });
  const auto valuePaths = readPaths(
      *sql, QStringLiteral("select OBJVALUE_ID, FLD_ID from OBJVALPT order by OBJVALPT_ID"));
  for (int k = 0; k < n; ++k) {
    TObj* obj = Items(k);
    for (TFld* fld : obj->FldList) {
      if (!fld->HasFormula()) continue;
      // The select orders rows by FRMLTREE_LFT within each field, the order SetFormula expects; a
      // field flagged with a formula but lacking rows gets an empty vector.
      auto& rows = nodes[fld->Id()];
      for (auto& node : rows) {
        // A node with no field value is passed to SetFormula unresolved.
        if (node->FldValueId().isNull()) continue;
        node->SetFldValue(index.Fld(VarAsInt(node->FldValueId())));
        if (!node->HasPath()) continue;
        // A node marked with a path but lacking FRMLTRPT rows keeps an empty Path.
        if (auto path = nodePaths.find(node->Id()); path != nodePaths.end())
          for (const int pathFld : path->second) node->Path.Add(index.Fld(pathFld));
      }
      obj->SetFormula(*fld, rows);
    }
    for (auto& value : values[obj->Id()]) {
      std::vector<int> path;
      // The path keys are copied because valuePaths is const; a value without a path passes an
      // empty vector.
      if (value->HasPath())
        if (auto found = valuePaths.find(value->Id()); found != valuePaths.end())
          path = found->second;
      obj->AddTemplValue(std::move(value), path);
    }
    // With n of 90, k from 0 to 89 reports 60 to 89.
    Notify(k / 3 + 2 * (n / 3), n);
  }
}
