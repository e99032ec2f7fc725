// The table grid's model on a million deals (ten columns: the key, strings, numbers, a date and
// two references read through joins), against the same select run through the data-access
// layer by hand:
//   first screen  Open up to the first 50 rows ready for painting, against preparing,
//                 executing and fetching the same 50 rows of the same text (goal: within 1.2x),
//                 and against the same select without its order by key, fetched by hand (the
//                 grid's select before it had an order; goal: within 1.2x, the key's index
//                 serves the order);
//   sorted        the first screen ordered by a column without an index (the engine sorts
//                 every row first);
//   full scroll   GotoEnd in rows per second, against fetching the select into nothing
//                 (goal: at least 80 % of that rate);
//   memory        resident bytes per fetched row after GotoEnd, against the values' own sizes
//                 (strings counted as the UTF-16 they are held in; goal: within 3x);
//   refresh       re-reading one row by its key after a card save, against reopening the grid.
#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <chrono>
#include <cstdio>
#include <functional>

#include "benchutil.h"
#include "db/fbclient.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "layouts/tbl.h"
#include "meta/obj.h"
#include "records/writebracket.h"
#include "sql/sqlbuilder.h"
#include "ui/tblmodel.h"

namespace {

constexpr int kRecords = 1000000;
constexpr int kScreen = 50;

double seconds(const std::function<void()>& AFunc) {
  const auto start = std::chrono::steady_clock::now();
  AFunc();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long residentBytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toLong() * sysconf(_SC_PAGESIZE) : 0;
}

// Deals made in the engine by one block, spread over the demo's clients and their currencies.
void generateDeals(TDB& ADb) {
  TWriteBracket bracket;
  auto block = ADb.CreateIBSQLC();
  block->SetSql(
      QStringLiteral("execute block as\n"
                     "  declare i integer = 0;\n"
                     "  declare c integer;\n"
                     "  declare cu integer;\n"
                     "  declare u integer;\n"
                     "begin\n"
                     "  while (i < %1) do\n"
                     "    for select CLIENT_ID, CURR_ID, USR_ID from CLIENT into :c, :cu, :u do\n"
                     "      if (i < %1) then\n"
                     "      begin\n"
                     "        insert into DEAL (DEAL_ID, DEAL_NUM, DEAL_DATE, CLIENT_ID, USR_ID,\n"
                     "          CURR_ID, DEAL_RATE, DEAL_SUM, DEAL_PAID, DEAL_NOTE)\n"
                     "        values (gen_id(DEAL_ID, 1), 'Б-' || :i, dateadd(mod(:i, 3650) day\n"
                     "          to date '2015-01-01'), :c, :u, :cu, 1 + mod(:i, 97) / 10.0,\n"
                     "          mod(:i, 100000) * 1.25, mod(:i, 50000) * 1.25,\n"
                     "          'Поставка по договору № ' || :i);\n"
                     "        i = i + 1;\n"
                     "      end\n"
                     "end")
          .arg(kRecords),
      false);
  block->ExecQuery();
  bracket.Commit();
}

// The demo's deal layout with ten columns and two references: the client's name and city, the
// currency's code; the manager's column gives way to the deal's rate.
void shapeLayout(TTbl& ATbl, TObj& ADeal) {
  TTblTree& root = *ATbl.TblTree;
  for (TTblTree* node : root.TblTreeList) {
    if (node->Fld() == ADeal.GetFldByField(QStringLiteral("USR_ID"))) {
      root.TblTreeList.Remove(node);
      break;
    }
  }
  for (TTblTree* node : root.TblTreeList) {
    if (node->Fld() == ADeal.GetFldByField(QStringLiteral("CLIENT_ID"))) {
      auto city = std::make_unique<TTblTree>();
      city->SetFld(node->Fld()->FKObj()->GetFldByField(QStringLiteral("CLIENT_CITY")));
      city->Parent = node;
      node->TblTreeList.Add(std::move(city));
    }
  }
  auto rate = std::make_unique<TTblTree>();
  rate->SetFld(ADeal.GetFldByField(QStringLiteral("DEAL_RATE")));
  rate->Parent = &root;
  root.TblTreeList.Add(std::move(rate));
}

// The values' own sizes: 8 bytes a number, 4 a date, 1 a boolean, the UTF-16 of a string.
qint64 ownSize(const QList<Variant>& ARow) {
  qint64 size = 0;
  for (const Variant& v : ARow) {
    switch (v.type()) {
      case Variant::Type::Int:
      case Variant::Type::Double:
      case Variant::Type::Fixed:
        size += 8;
        break;
      case Variant::Type::Date:
        size += 4;
        break;
      case Variant::Type::Bool:
        size += 1;
        break;
      case Variant::Type::String:
        size += 2 * v.toString().size();
        break;
      default:
        break;
    }
  }
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TBenchDatabase bench;
  TDB& db = bench.LoadAsFirstUser();
  TObj* deal = db.ObjList->GetObjByTable(QStringLiteral("DEAL"));

  const double generated = seconds([&] { generateDeals(db); });
  std::printf("%d deals generated in the engine in %.1f s\n", kRecords, generated);

  TTbl tbl;
  tbl.LoadByUser(deal, nullptr, db.CurrentUserId, true);
  shapeLayout(tbl, *deal);
  TTblModel model;
  model.BatchSize = kScreen;
  model.SetTbl(&tbl);
  std::printf("columns: the key and %d more of the layout, %d selected\n", model.columnCount(),
              [&] {
                model.Open(false);
                const int n = model.SelectSQL().SQLFldList.size();
                model.Close();
                return n;
              }());

  // Memory first, before anything else has grown the heap.
  const long before = residentBytes();
  const double modelScroll = seconds([&] {
    model.Open(false);
    model.GotoEnd();
  });
  const long after = residentBytes();
  const int rows = model.Count();
  model.Close();

  const QString text = model.IBSQLSelect().Sql();
  auto hand = db.CreateIBSQLS();
  qint64 own = 0;
  int handRows = 0;
  const double handScroll = seconds([&] {
    hand->SetSql(text);
    model.SelectSQL().SetParams(*hand);
    hand->ExecQuery();
    for (; !hand->Eof(); hand->Next()) {
      own += ownSize(hand->Row());
      ++handRows;
    }
    hand->Close();
  });
  if (rows != handRows || rows < kRecords) {
    std::fprintf(stderr, "the grid fetched %d rows, the select gives %d\n", rows, handRows);
    return 1;
  }
  // Timing again, alternating, without the size count.
  double modelBest = modelScroll, handBest = handScroll;
  for (int round = 0; round < 2; ++round) {
    handBest = std::min(handBest, seconds([&] {
                          hand->SetSql(text);
                          model.SelectSQL().SetParams(*hand);
                          hand->ExecQuery();
                          while (!hand->Eof()) hand->Next();
                          hand->Close();
                        }));
    modelBest = std::min(modelBest, seconds([&] {
                           model.Open(false);
                           model.GotoEnd();
                         }));
    model.Close();
  }

  std::vector<QList<Variant>> screen;
  const double handFirst = MedianSeconds(
      [&] {
        screen.clear();
        hand->SetSql(text);
        model.SelectSQL().SetParams(*hand);
        hand->ExecQuery();
        for (int i = 0; i < kScreen && !hand->Eof(); ++i, hand->Next())
          screen.push_back(hand->Row());
        hand->Close();
      },
      41);
  const double modelFirst = MedianSeconds(
      [&] {
        model.Close();
        model.Open(false);
      },
      41);
  if (model.Count() != kScreen) {
    std::fprintf(stderr, "the first screen holds %d rows\n", model.Count());
    return 1;
  }
  model.SelectSQL().Ordered = false;
  const QString unordered = model.SelectSQL().GetSelectSQL();
  model.SelectSQL().Ordered = true;
  const double handUnordered = MedianSeconds(
      [&] {
        screen.clear();
        hand->SetSql(unordered);
        model.SelectSQL().SetParams(*hand);
        hand->ExecQuery();
        for (int i = 0; i < kScreen && !hand->Eof(); ++i, hand->Next())
          screen.push_back(hand->Row());
        hand->Close();
      },
      41);
  const QString plan = [&] {
    auto planned = db.CreateIBSQLS();
    planned->SetSql(text);
    return planned->Plan();
  }();

  const int id = VarAsInt(model.RecIdAt(7));
  const double refresh = MedianSeconds([&] { model.RefreshRow(7, id); }, 201);
  const double reopen = MedianSeconds(
      [&] {
        model.Close();
        model.Open(false);
        model.FindRow(id, 100);
      },
      41);

  // Last, since it leaves the grid sorted: the sum has no index.
  int sumColumn = -1;
  for (int c = 0; c < model.columnCount(); ++c)
    if (model.Columns()[c]->Fld() == deal->GetFldByField(QStringLiteral("DEAL_SUM"))) sumColumn = c;
  model.SetSort(sumColumn, true);
  const double sorted = MedianSeconds(
      [&] {
        model.Close();
        model.Open(false);
      },
      3);
  model.Close();

  std::printf("first screen (%d rows): grid %.2f ms, by hand %.2f ms: %.2fx (goal <= 1.2x)\n",
              kScreen, modelFirst * 1e3, handFirst * 1e3, modelFirst / handFirst);
  std::printf(
      "first screen ordered by the key: grid %.2f ms, today's unordered select by hand %.2f ms: "
      "%.2fx (goal <= 1.2x)\n  plan: %s\n",
      modelFirst * 1e3, handUnordered * 1e3, modelFirst / handUnordered, qPrintable(plan));
  std::printf("first screen sorted by the sum, descending (no index): %.0f ms\n", sorted * 1e3);
  std::printf(
      "full scroll (%d rows): grid %.0f rows/s, by hand into nothing %.0f rows/s: %.0f %% "
      "(goal >= 80 %%)\n",
      rows, rows / modelBest, rows / handBest, 100.0 * handBest / modelBest);
  const double perRow = double(after - before) / rows;
  const double ownPerRow = double(own) / rows;
  std::printf(
      "memory: %.0f resident bytes per row, the values' own sizes %.0f bytes: %.2fx (goal <= "
      "3x)\n",
      perRow, ownPerRow, perRow / ownPerRow);
  std::printf("refresh after a card save: one row %.3f ms, reopening the grid %.3f ms\n",
              refresh * 1e3, reopen * 1e3);
  return 0;
}
