// The summary table on generated deals: rows by client (about a thousand, reached through the
// deal's client reference), columns by the deal's date grouped by months over two years, data
// the deal's sum (NUM182).
//   build         "Построить" from the click to the filled matrix, against the engine's own
//                 GROUP BY of the same joins and groups fetched to the end through the data
//                 layer (goal: within 1.5x), on 1,000,000 deals;
//   linear scan   the matrix built the old way, every record fetched and its row and column
//                 looked up by scanning the keys, the date columns sorted by selection, on
//                 100,000 deals, for comparison.
#include <QApplication>
#include <QTableView>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>

#include "benchutil.h"
#include "db/fbclient.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "meta/obj.h"
#include "meta/objlist.h"
#include "records/pivot.h"
#include "records/writebracket.h"
#include "reports/winst.h"
#include "sql/sqlbuilder.h"

namespace {

constexpr int kClients = 1000;
constexpr int kSmall = 100000;
constexpr int kRecords = 1000000;

double seconds(const std::function<void()>& AFunc) {
  const auto start = std::chrono::steady_clock::now();
  AFunc();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void run(TDB& ADb, const QString& ABlock) {
  TWriteBracket bracket;
  auto block = ADb.CreateIBSQLC();
  block->SetSql(ABlock, false);
  block->ExecQuery();
  bracket.Commit();
}

// Clients of the bench's own, then deals spread over them and over two years, made in the
// engine by one block each.
void generateClients(TDB& ADb) {
  run(ADb, QStringLiteral("execute block as\n"
                          "  declare i integer = 0;\n"
                          "  declare cu integer;\n"
                          "begin\n"
                          "  select min(CURR_ID) from CURR into :cu;\n"
                          "  while (i < %1) do\n"
                          "  begin\n"
                          "    insert into CLIENT (CLIENT_ID, CLIENT_NAME, CURR_ID, USR_ID)\n"
                          "      values (gen_id(CLIENT_ID, 1), 'Клиент № ' || :i, :cu, 1);\n"
                          "    i = i + 1;\n"
                          "  end\n"
                          "end")
               .arg(kClients));
}

void generateDeals(TDB& ADb, int AFrom, int ATo) {
  run(ADb, QStringLiteral(
               "execute block as\n"
               "  declare i integer = %1;\n"
               "  declare c0 integer;\n"
               "  declare cu integer;\n"
               "begin\n"
               "  select min(CLIENT_ID), min(CURR_ID) from CLIENT into :c0, :cu;\n"
               "  while (i < %2) do\n"
               "  begin\n"
               "    insert into DEAL (DEAL_ID, DEAL_NUM, DEAL_DATE, CLIENT_ID, USR_ID, CURR_ID,\n"
               "      DEAL_SUM)\n"
               "    values (gen_id(DEAL_ID, 1), 'Б-' || :i, dateadd(mod(:i * 7, 730) day to\n"
               "      date '2024-01-01'), :c0 + mod(:i, %3), 1, :cu, mod(:i, 100000) * 1.25);\n"
               "    i = i + 1;\n"
               "  end\n"
               "end")
               .arg(AFrom)
               .arg(ATo)
               .arg(kClients));
}

TPivotSettings dealsByClientAndMonth(TDB& ADb) {
  TObj* deal = ADb.ObjList->GetObjByTable(QStringLiteral("DEAL"));
  TFld* client = deal->GetFldByField(QStringLiteral("CLIENT_ID"));
  TPivotSettings s;
  s.Obj = deal;
  s.RowFld = client->FKObj()->GetFldByField(QStringLiteral("CLIENT_NAME"));
  s.RowFldPath.Add(client);
  s.ColFld = deal->GetFldByField(QStringLiteral("DEAL_DATE"));
  s.ColGrp = dgMonth;
  s.DatFld = deal->GetFldByField(QStringLiteral("DEAL_SUM"));
  return s;
}

// The engine's own grouping of the same joins, fetched to the end; answers the groups.
int handGroupBy(TDB& ADb) {
  auto s = ADb.CreateIBSQLS();
  s->SetSql(QStringLiteral(
      "select C.CLIENT_ID, C.CLIENT_NAME,\n"
      "  dateadd(1 - extract(day from D.DEAL_DATE) day to D.DEAL_DATE), count(*),\n"
      "  case when count(*) <> count(D.DEAL_SUM) then null else sum(D.DEAL_SUM) end\n"
      "from DEAL D\n"
      "  join CLIENT C on C.CLIENT_ID = D.CLIENT_ID\n"
      "group by 1, 2, 3"));
  int groups = 0;
  for (s->ExecQuery(); !s->Eof(); s->Next()) ++groups;
  s->Close();
  return groups;
}

// The matrix as it used to be built: every record fetched, its row and column found by
// scanning the keys, the month columns ordered by selection sort, the gaps filled, totals.
TPivotRowList linearScan(const TPivotSettings& ASettings) {
  TSQL sql;
  sql.SetObj(ASettings.Obj);
  TJoin* rowJoin = sql.AddJoin(ASettings.RowFld, ASettings.RowFldPath, false);
  const int rowKey = sql.AddSelFld(rowJoin->Obj->PKFld, rowJoin);
  const int rowValue = sql.AddSelFld(ASettings.RowFld, rowJoin);
  const int colValue =
      sql.AddSelFld(ASettings.ColFld, sql.AddJoin(ASettings.ColFld, ASettings.ColFldPath, false));
  const int dat =
      sql.AddSelFld(ASettings.DatFld, sql.AddJoin(ASettings.DatFld, ASettings.DatFldPath, false));
  TPivotRowList m(2, TPivotRow(2));
  auto s = DB->CreateIBSQLS();
  s->SetSql(sql.GetSelectSQL());
  for (s->ExecQuery(); !s->Eof(); s->Next()) {
    const Variant rk = s->Field(rowKey);
    size_t r = 2;
    while (r < m.size() && m[r][0] != rk) ++r;
    if (r == m.size()) {
      m.emplace_back(m[0].size());
      m[r][0] = rk;
      m[r][1] = s->Field(rowValue);
    }
    const Variant ck = DateKey(s->Field(colValue), ASettings.ColGrp);
    size_t c = 2;
    while (c < m[0].size() && m[0][c] != ck) ++c;
    if (c == m[0].size()) {
      for (TPivotRow& row : m) row.emplace_back();
      m[0][c] = ck;
      m[1][c] = DateLabel(ck, ASettings.ColGrp);
    }
    Variant& cell = m[r][c];
    cell = TPivot::Add(cell.isEmpty() ? Variant(0) : cell, s->Field(dat));
  }
  s->Close();
  const auto swapColumns = [&](size_t A, size_t B) {
    for (TPivotRow& row : m) std::swap(row[A], row[B]);
  };
  for (size_t i = 2; i < m[0].size(); ++i) {
    size_t least = i;
    for (size_t j = i + 1; j < m[0].size(); ++j)
      if (m[0][j].toDate() < m[0][least].toDate()) least = j;
    if (least != i) swapColumns(i, least);
  }
  for (size_t i = 2; i + 1 < m[0].size(); ++i) {
    const QDate next = GetNextDate(ASettings.ColGrp, m[0][i].toDate());
    if (m[0][i + 1].toDate() != next) {
      for (TPivotRow& row : m) row.insert(row.begin() + i + 1, Variant());
      m[0][i + 1] = next;
      m[1][i + 1] = DateLabel(next, ASettings.ColGrp);
    }
  }
  m.emplace_back(m[0].size());
  m.back()[1] = QStringLiteral("Итого");
  for (size_t c = 2; c < m[0].size(); ++c) {
    Variant total = 0;
    for (size_t r = 2; r + 1 < m.size(); ++r) total = TPivot::Add(total, m[r][c]);
    m.back()[c] = total;
  }
  for (size_t r = 1; r < m.size(); ++r) m[r].emplace_back();
  m[1].back() = QStringLiteral("Итого");
  for (size_t r = 2; r < m.size(); ++r) {
    Variant total = 0;
    for (size_t c = 2; c + 1 < m[r].size(); ++c) total = TPivot::Add(total, m[r][c]);
    m[r].back() = total;
  }
  return m;
}

// The filled cells of a matrix as (row key, column key) -> value.
std::map<std::pair<QString, QString>, QString> cellMap(const TPivotRowList& AM) {
  std::map<std::pair<QString, QString>, QString> cells;
  for (size_t r = 2; r < AM.size(); ++r)
    for (size_t c = 2; c < AM[r].size(); ++c)
      if (AM[r][0].isAssigned() && AM[0][c].isAssigned() && !AM[r][c].isEmpty())
        cells[{AM[r][0].toString(), AM[0][c].toString()}] = AM[r][c].toString();
  return cells;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TBenchDatabase bench;
  TDB& db = bench.LoadAsFirstUser();
  const TPivotSettings settings = dealsByClientAndMonth(db);

  const double clients = seconds([&] { generateClients(db); });
  const double small = seconds([&] { generateDeals(db, 0, kSmall); });
  std::printf("%d clients and %d deals generated in the engine in %.1f s\n", kClients, kSmall,
              clients + small);

  TWinST st(nullptr, nullptr);
  st.SetObj(settings.Obj);
  st.SetRowFld(settings.RowFld, &settings.RowFldPath);
  st.SetColFld(settings.ColFld, &settings.ColFldPath);
  st.SetColGrp(dgMonth);
  st.SetDatFld(settings.DatFld, &settings.DatFldPath);

  // The old way on the small set, checked against the engine's grouping.
  TPivotRowList linear;
  const double linearTime = seconds([&] { linear = linearScan(settings); });
  const double smallBuild = MedianSeconds([&] { st.btExecuteClick(); }, 3);
  if (cellMap(linear) != cellMap(st.Result().RowList)) {
    std::fprintf(stderr, "the linear scan and the grouped build disagree\n");
    return 1;
  }
  std::printf("%d deals: linear scan %.3f s, grouped build %.3f s (linear / grouped %.2f)\n",
              kSmall, linearTime, smallBuild, linearTime / smallBuild);

  const double large = seconds([&] { generateDeals(db, kSmall, kRecords); });
  std::printf("%d more deals generated in %.1f s\n", kRecords - kSmall, large);
  const int total = VarAsInt([&] {
    auto s = db.CreateIBSQLS();
    s->SetSql(QStringLiteral("select count(*) from DEAL"));
    s->ExecQuery();
    return s->Field(0);
  }());

  // Warm both once, then alternate.
  int groups = handGroupBy(db);
  st.btExecuteClick();
  double hand = 1e9, build = 1e9;
  for (int round = 0; round < 3; ++round) {
    hand = std::min(hand, seconds([&] { groups = handGroupBy(db); }));
    build = std::min(build, seconds([&] { st.btExecuteClick(); }));
  }
  const TPivotResult& result = st.Result();
  std::printf("%d deals, %d groups, matrix %d rows x %d columns\n", total, groups,
              result.RowCount(), result.ColCount());
  std::printf("build %.3f s, engine's GROUP BY fetched %.3f s: %.2fx (goal <= 1.5x)\n", build, hand,
              build / hand);
  return build / hand <= 1.5 ? 0 : 1;
}
