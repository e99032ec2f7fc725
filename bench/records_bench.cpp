// Opens a product line of a demo deal in the record editor, changes its quantity and posts it,
// 1000 times; then does the same reads and writes with hand-written statements through the
// data-access layer (the line, the looked-up price and rate, the update of the changed and the
// recomputed columns). Prints both times and their ratio (goal: the editor within 1.5x).
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "benchutil.h"
#include "db/fbclient.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "meta/formula.h"
#include "meta/obj.h"
#include "records/atr.h"
#include "records/atritem.h"
#include "records/writebracket.h"

namespace {

constexpr int kIterations = 1000;
constexpr int kRounds = 5;
constexpr int kBlock = 10;  // iterations of one path before switching to the other

double median(std::vector<double> ATimes) {
  std::sort(ATimes.begin(), ATimes.end());
  return ATimes[ATimes.size() / 2];
}

double seconds(const std::function<void()>& AFunc) {
  const auto start = std::chrono::steady_clock::now();
  AFunc();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The quantity written in iteration I: always a change.
double quantity(int I) {
  return 1 + (I % 7);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TBenchDatabase bench;
  TDB& db = bench.LoadAsFirstUser();

  TObj* line = db.ObjList->GetObjByTable("DEALPROD");
  int formulas = 0;
  for (const TFld* f : line->FldList)
    if (f->Formula().FormulaTreeRoot) ++formulas;
  auto first = db.CreateIBSQLS();
  first->SetSql("select min(DEALPROD_ID) from DEALPROD");
  first->ExecQuery();
  const int id = VarAsInt(first->Field(0));
  first.reset();

  {
    // The record editor, as a card showing every field uses it.
    TAtr atr;
    atr.SetObj(line);
    for (const auto& item : atr) item->ForCard = true;
    int lookups = 0;
    auto editor = [&](int I) {
      atr.SetRecId(id);
      atr.GetByField("DEALPROD_SHIP")->SetValue(quantity(I));
      TWriteBracket bracket;
      atr.Post();
      bracket.Commit();
    };

    // The same by hand: the line, the price and the rate it is computed from, the update.
    std::vector<QString> columns;
    for (const TFld* f : line->FldList)
      if (!f->Virt()) columns.push_back(f->Field());
    QString select = "select ";
    for (std::size_t i = 0; i < columns.size(); ++i) select += (i ? ", " : "") + columns[i];
    select += " from DEALPROD where DEALPROD_ID = :ID";
    auto rowSql = db.CreateIBSQLS();
    rowSql->SetSql(select);
    auto priceSql = db.CreateIBSQLS();
    priceSql->SetSql("select PROD_PRICE from PROD where PROD_ID = :ID");
    auto rateSql = db.CreateIBSQLS();
    rateSql->SetSql("select DEAL_RATE from DEAL where DEAL_ID = :ID");
    auto updateSql = db.CreateIBSQLC();
    updateSql->SetSql(
        "update DEALPROD set DEALPROD_SHIP = :SHIP, DEALPROD_PAY = :PAY where DEALPROD_ID = :ID");
    Variant handPay;
    auto byHand = [&](int I) {
      Variant deal, prod;
      {
        fb::CloseOnExit closer(*rowSql);
        rowSql->SetParam("ID", id);
        rowSql->ExecQuery();
        deal = rowSql->Field("DEAL_ID");
        prod = rowSql->Field("PROD_ID");
      }
      Variant price, rate;
      {
        fb::CloseOnExit closer(*priceSql);
        priceSql->SetParam("ID", prod);
        priceSql->ExecQuery();
        price = priceSql->Eof() ? Variant::Null() : priceSql->Field(0);
      }
      {
        fb::CloseOnExit closer(*rateSql);
        rateSql->SetParam("ID", deal);
        rateSql->ExecQuery();
        rate = rateSql->Eof() ? Variant::Null() : rateSql->Field(0);
      }
      const double ship = quantity(I);
      const double unit = RoundHalfAway(price.toDouble() / rate.toDouble(), 2);
      handPay = RoundHalfAway(ship * unit, 2);
      TWriteBracket bracket;
      updateSql->SetParam("SHIP", ship);
      updateSql->SetParam("PAY", handPay);
      updateSql->SetParam("ID", id);
      updateSql->ExecQuery();
      bracket.Commit();
    };

    // Warm both paths; they must write the same line.
    for (int i = 0; i < 50; ++i) {
      editor(i);
      const Variant editorPay = atr.GetByField("DEALPROD_PAY")->Value();
      byHand(i);
      if (std::fabs(editorPay.toDouble() - handPay.toDouble()) > 0.005) {
        std::fprintf(stderr, "the two paths disagree: editor %s, by hand %s\n",
                     qPrintable(editorPay.toString()), qPrintable(handPay.toString()));
        return 1;
      }
    }
    for (const auto& item : atr) lookups += int(item->FldValueList().size());

    // The two paths alternate, so that load on the machine weighs on both alike.
    std::vector<double> editorTimes, handTimes;
    for (int round = 0; round < kRounds; ++round) {
      double editorTotal = 0, handTotal = 0;
      for (int i = 0; i < kIterations; i += kBlock) {
        editorTotal += seconds([&] {
          for (int j = i; j < i + kBlock; ++j) editor(j);
        });
        handTotal += seconds([&] {
          for (int j = i; j < i + kBlock; ++j) byHand(j);
        });
      }
      editorTimes.push_back(editorTotal);
      handTimes.push_back(handTotal);
    }
    const double editorTime = median(editorTimes), handTime = median(handTimes);
    std::printf("demo deal line %d: %d formula fields, %d values looked up through references\n",
                id, formulas, lookups);
    std::printf("record editor (open, change, post) x%d: %8.1f ms  %7.1f us each\n", kIterations,
                editorTime * 1e3, editorTime * 1e6 / kIterations);
    std::printf("hand-written statements           x%d: %8.1f ms  %7.1f us each\n", kIterations,
                handTime * 1e3, handTime * 1e6 / kIterations);
    std::printf(
        "ratio editor/hand-written:             %8.2f (goal: at most 1.5; median of %d "
        "rounds)\n",
        editorTime / handTime, kRounds);
  }
  return 0;
}
