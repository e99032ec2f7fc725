#include "records/delcascade.h"

#include <QStringList>
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "db/fbclient.h"
#include "db/format.h"
#include "db/tdb.h"
#include "meta/obj.h"
#include "meta/objlist.h"

namespace {

// A way rows of Child go when a row of Parent is deleted; Join matches the child rows (C) of a
// parent row (P).
struct TCascadeEdge {
  QString Parent;
  QString Child;
  QString Join;
  bool operator<(const TCascadeEdge& AOther) const {
    return std::tie(Parent, Child, Join) < std::tie(AOther.Parent, AOther.Child, AOther.Join);
  }
};

// The engine's foreign keys with "on delete CASCADE", one edge per constraint, its columns
// paired by position with those of the key it references.
void AddEngineEdges(std::set<TCascadeEdge>& AEdges) {
  auto s = DB->CreateIBSQLS();
  s->SetSql(QStringLiteral(
      "select trim(R.RDB$CONSTRAINT_NAME), trim(C.RDB$RELATION_NAME), trim(S.RDB$FIELD_NAME),\n"
      "  trim(P.RDB$RELATION_NAME), trim(PS.RDB$FIELD_NAME)\n"
      "from RDB$REF_CONSTRAINTS R\n"
      "join RDB$RELATION_CONSTRAINTS C on C.RDB$CONSTRAINT_NAME = R.RDB$CONSTRAINT_NAME\n"
      "join RDB$RELATION_CONSTRAINTS P on P.RDB$CONSTRAINT_NAME = R.RDB$CONST_NAME_UQ\n"
      "join RDB$INDEX_SEGMENTS S on S.RDB$INDEX_NAME = C.RDB$INDEX_NAME\n"
      "join RDB$INDEX_SEGMENTS PS on PS.RDB$INDEX_NAME = P.RDB$INDEX_NAME\n"
      "  and PS.RDB$FIELD_POSITION = S.RDB$FIELD_POSITION\n"
      "where R.RDB$DELETE_RULE = 'CASCADE'\n"
      "order by 1, S.RDB$FIELD_POSITION"));
  fb::CloseOnExit close(*s);
  QString constraint;
  TCascadeEdge edge;
  const auto flush = [&] {
    if (!constraint.isEmpty()) AEdges.insert(edge);
  };
  for (s->ExecQuery(); !s->Eof(); s->Next()) {
    const QString column = Format(QStringLiteral("C.%s = P.%s"), {s->Field(2), s->Field(4)});
    if (s->Field(0).toString() != constraint) {
      flush();
      constraint = s->Field(0).toString();
      edge = {s->Field(3).toString(), s->Field(1).toString(), column};
    } else {
      edge.Join += QStringLiteral(" and ") + column;
    }
  }
  flush();
}

// The catalogue's links that delete their child rows: a before-delete trigger of the parent
// (DEP_DELTR) or the delete rule of the link.
void AddCatalogueEdges(std::set<TCascadeEdge>& AEdges) {
  for (const auto& obj : *DB->ObjList)
    for (const TObjLink* link : obj->ChildList) {
      const TFld* childFld = link->ChildFld();
      if (!childFld || !childFld->Obj() || !obj->PKFld) continue;
      if (!link->DelTr() && link->FKRule() != fkCascade) continue;
      AEdges.insert(
          {obj->Table(), childFld->Obj()->Table(),
           Format(QStringLiteral("C.%s = P.%s"), {childFld->Field(), obj->PKFld->Field()})});
    }
}

// Tables with a primary key of one column, and that column.
std::map<QString, QString> SingleColumnKeys() {
  auto s = DB->CreateIBSQLS();
  s->SetSql(
      QStringLiteral("select trim(RC.RDB$RELATION_NAME), trim(S.RDB$FIELD_NAME)\n"
                     "from RDB$RELATION_CONSTRAINTS RC\n"
                     "join RDB$INDEX_SEGMENTS S on S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME\n"
                     "where RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"));
  fb::CloseOnExit close(*s);
  std::map<QString, QString> keys;
  std::set<QString> composite;
  for (s->ExecQuery(); !s->Eof(); s->Next()) {
    const QString table = s->Field(0).toString();
    if (!keys.emplace(table, s->Field(1).toString()).second) composite.insert(table);
  }
  for (const QString& table : composite) keys.erase(table);
  return keys;
}

}  // namespace

std::vector<TDeleteCascadeCount> CountDeleteCascade(TObj* AObj, const Variant& AId) {
  std::set<TCascadeEdge> edges;
  AddEngineEdges(edges);
  AddCatalogueEdges(edges);
  std::map<QString, std::vector<const TCascadeEdge*>> byParent;
  for (const TCascadeEdge& edge : edges) byParent[edge.Parent].push_back(&edge);
  std::map<QString, QString> keys = SingleColumnKeys();
  const QString root = AObj->Table();
  keys[root] = AObj->PKFld->Field();

  // Each row is known by its key, so a row reached along two ways (a payment share goes with
  // its payment and with its product line) counts once and a cycle of cascades ends.
  std::map<QString, std::set<QString>> reached;
  // Rows of tables without a one-column key cannot be followed further; they are counted as
  // they are reached.
  std::map<QString, int> unkeyed;
  std::map<const TCascadeEdge*, std::unique_ptr<fb::Statement>> statements;
  std::deque<std::pair<QString, Variant>> pending{{root, AId}};
  reached[root].insert(AId.toString());
  while (!pending.empty()) {
    const auto [table, id] = pending.front();
    pending.pop_front();
    for (const TCascadeEdge* edge : byParent[table]) {
      const auto childKey = keys.find(edge->Child);
      const bool keyed = childKey != keys.end();
      std::unique_ptr<fb::Statement>& s = statements[edge];
      if (!s) {
        s = DB->CreateIBSQLS();
        s->SetSql(
            Format(QStringLiteral("select %s\nfrom %s C\njoin %s P on %s\nwhere P.%s = :ID"),
                   {keyed ? QStringLiteral("C.") + childKey->second : QStringLiteral("count(*)"),
                    edge->Child, edge->Parent, edge->Join, keys.at(table)}));
      }
      s->SetParam(QStringLiteral("ID"), id);
      fb::CloseOnExit close(*s);
      for (s->ExecQuery(); !s->Eof(); s->Next()) {
        if (!keyed) {
          unkeyed[edge->Child] += static_cast<int>(s->Field(0).toInt());
          continue;
        }
        const Variant& child = s->Field(0);
        if (reached[edge->Child].insert(child.toString()).second)
          pending.emplace_back(edge->Child, child);
      }
    }
  }

  std::map<QString, int> counts = std::move(unkeyed);
  for (const auto& [table, rows] : reached)
    counts[table] += static_cast<int>(rows.size()) - (table == root ? 1 : 0);
  std::vector<TDeleteCascadeCount> result;
  for (const auto& [table, count] : counts) {
    if (count <= 0) continue;
    TObj* obj = DB->ObjList->GetObjByTable(table);
    result.push_back({obj, obj ? obj->Capt2() : table, count});
  }
  // Catalogue order, as the "Данные" menu lists the objects; undescribed tables last.
  const auto position = [](const TDeleteCascadeCount& ACount) {
    if (!ACount.Obj) return static_cast<long>(DB->ObjList->Count());
    const auto it = std::find_if(DB->ObjList->begin(), DB->ObjList->end(),
                                 [&](const auto& AObj) { return AObj.get() == ACount.Obj; });
    return static_cast<long>(it - DB->ObjList->begin());
  };
  std::stable_sort(result.begin(), result.end(),
                   [&](const auto& A, const auto& B) { return position(A) < position(B); });
  return result;
}

QString DeleteRecordQuestion(const std::vector<TDeleteCascadeCount>& ACounts) {
  if (ACounts.empty()) return QStringLiteral("Удалить запись?");
  QStringList parts;
  for (const TDeleteCascadeCount& count : ACounts)
    parts << Format(QStringLiteral("\"%s\" — %d"), {count.Capt, count.Count});
  return QStringLiteral("Удалить запись? Вместе с ней будут удалены: ") +
         parts.join(QStringLiteral(", ")) + QStringLiteral(".");
}
