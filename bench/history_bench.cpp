// Record history's cost. 1) 1000 record-editor cycles on a demo deal line (open, change two
// fields, post) with the line's history on against the same with it off (goal: at most 1.3x).
// 2) The history of a line with 10,000 history rows read for its window against a hand fetch of
// the same rows (goal: at most 1.2x).
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "benchutil.h"
#include "db/fbclient.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "meta/obj.h"
#include "records/atr.h"
#include "records/atritem.h"
#include "records/atrspecial.h"
#include "records/histrows.h"
#include "records/objconfig.h"
#include "records/writebracket.h"

namespace {

constexpr int kIterations = 1000;
constexpr int kRounds = 5;
constexpr int kHistoryRows = 10000;

// Sorts its own copy of the times and takes the element at size / 2. With the five rounds used
// here that is index 2, the true median. With an even count it would be the upper of the two
// middle values. It needs at least one time.
double median(std::vector<double> ATimes) {
  std::sort(ATimes.begin(), ATimes.end());
  return ATimes[ATimes.size() / 2];
}

double seconds(const std::function<void()>& AFunc) {
  const auto start = std::chrono::steady_clock::now();
  AFunc();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Changes AObj's history flag by editing AObj's own row in the OBJ catalogue object through the
// record editor, then posting it. main calls it only when line->Hist() differs from the wanted
// state, so a round never writes a flag that already matches.
void switchHistory(TDB& ADb, TObj* AObj, bool AOn) {
  TAtrObj atr;
  atr.SetObj(ADb.ObjList->GetObjByTable("OBJ"));
  for (const auto& item : atr) item->ForCard = true;
  atr.SetRecId(AObj->Id());
  atr.GetByField("OBJ_HIST")->SetValue(AOn);
  PostObj(atr);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TBenchDatabase bench;
  TDB& db = bench.LoadAsFirstUser();
  TObj* line = db.ObjList->GetObjByTable("DEALPROD");
  auto first = db.CreateIBSQLS();
  first->SetSql("select min(DEALPROD_ID) from DEALPROD");
  first->ExecQuery();
  // The lowest DEALPROD key. Every cycle and the history fill below use this one line.
  const int id = VarAsInt(first->Field(0));
  first.reset();

  TAtr atr;
  atr.SetObj(line);
  for (const auto& item : atr) item->ForCard = true;
  // One editor cycle: reload the line by key, set two fields from I, post, and commit in its own
  // bracket. The shipped value steps by one modulo 7, so consecutive cycles always change it. For
  // example, I = 8 gives a shipped value of 2 and a price of 108.
  auto cycle = [&](int I) {
    atr.SetRecId(id);
    atr.GetByField("DEALPROD_SHIP")->SetValue(1 + (I % 7));
    atr.GetByField("DEALPROD_PRICE")->SetValue(100 + (I % 11));
    TWriteBracket bracket;
    atr.Post();
    bracket.Commit();
  };
  // Fifty untimed cycles warm the engine and the editor before measuring.
  for (int i = 0; i < 50; ++i) cycle(i);
  std::vector<double> onTimes, offTimes;
  for (int round = 0; round < kRounds; ++round) {
    // Each round times history on and then off. The flag switch happens outside the timed lambda,
    // so its cost never counts.
    for (const bool on : {true, false}) {
      if (line->Hist() != on) switchHistory(db, line, on);
      const double t = seconds([&] {
        for (int i = 0; i < kIterations; ++i) cycle(i);
      });
      (on ? onTimes : offTimes).push_back(t);
    }
  }
  const double on = median(onTimes), off = median(offTimes);
  std::printf("record editor (open, change two fields, post) x%d, history on:  %8.1f ms\n",
              kIterations, on * 1e3);
  std::printf("record editor (open, change two fields, post) x%d, history off: %8.1f ms\n",
              kIterations, off * 1e3);
  std::printf("ratio on/off: %.2f (goal: at most 1.3; median of %d rounds)\n", on / off, kRounds);
  // Flushes now so the first result shows before the long history fill.
  std::fflush(stdout);

  // A line with 10,000 history rows.
  {
    TWriteBracket bracket;
    auto fill = db.CreateIBSQLC();
    // The block's own variables would read as parameters: the program's numbers go in as text.
    fill->SetSql(QStringLiteral("execute block as\n"
                                "declare i integer = 0;\n"
                                "begin\n"
                                "  while (i < %1) do begin\n"
                                "    insert into HIST (HIST_ID, OBJ_ID, HIST_TABLE, HIST_REC, "
                                "HIST_KIND, HIST_TIME, USR_ID, HIST_FIELD, HIST_OLD, HIST_NEW) "
                                "values (next value for HIST_ID, %2, 'DEALPROD', %3, 2, "
                                "current_timestamp, 1, 'DEALPROD_SHIP', :i, :i + 1);\n"
                                "    i = i + 1;\n"
                                "  end\n"
                                "end")
                     .arg(kHistoryRows)
                     .arg(line->Id())
                     .arg(id),
                 false);
    fill->ExecQuery();
    bracket.Commit();
  }
  std::size_t shown = 0, fetched = 0;
  std::vector<double> readTimes, handTimes;
  auto hand = db.CreateIBSQLS();
  // Prepared once with the same join and descending key order as the window's read. Only the
  // parameters are bound again each round.
  hand->SetSql(QStringLiteral(
      "select H.HIST_REC, cast(H.HIST_TIME as varchar(24)), U.USR_NAME, H.HIST_KIND, "
      "H.HIST_FIELD, H.HIST_OLD, H.HIST_NEW, H.HIST_ID from HIST H left join USR U on "
      "U.USR_ID = H.USR_ID where H.OBJ_ID = :OBJ and H.HIST_REC = :REC order by H.HIST_ID desc"));
  for (int round = 0; round < kRounds; ++round) {
    readTimes.push_back(seconds([&] { shown = ReadRecordHistory(*line, id).size(); }));
    handTimes.push_back(seconds([&] {
      // Closes the statement when the lambda ends, so the next round can execute it again.
      fb::CloseOnExit closer(*hand);
      hand->SetParam("OBJ", line->Id());
      hand->SetParam("REC", id);
      fetched = 0;
      for (hand->ExecQuery(); !hand->Eof(); hand->Next()) ++fetched;
    }));
  }
  const double read = median(readTimes), byHand = median(handTimes);
  std::printf("history of a line, %zu rows read for its window: %8.1f ms\n", shown, read * 1e3);
  std::printf("the same select fetched by hand (%zu rows):     %8.1f ms\n", fetched, byHand * 1e3);
  std::printf("ratio window/hand: %.2f (goal: at most 1.2; median of %d rounds)\n", read / byHand,
              kRounds);
  return 0;
}
