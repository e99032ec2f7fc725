// The table layout designer on the object of the initial database whose field tree is the
// largest: every field along every reference path, counted as a tree built in one go would
// hold it (up to a cap), against the designer opening that object with its layout shown.
#include <QApplication>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <cstdio>

#include "benchutil.h"
#include "config/wintreetbl.h"
#include "db/fbclient.h"
#include "db/tdb.h"
#include "meta/obj.h"
#include "meta/objlist.h"

namespace {

constexpr qint64 kCap = 5'000'000;
constexpr int kRuns = 9;

// The nodes of AObj's complete field tree, stopping once ACount reaches kCap.
void countTree(const TObj& AObj, std::vector<const TFld*>& APath, qint64& ACount) {
  for (const TFld* fld : AObj.FldList) {
    if (ACount >= kCap) return;
    if (fld->Virt() || fld->NoTbl() || fld->Secret()) continue;
    ++ACount;
    const TObjLink* link = AObj.ParentList.GetByFld(fld);
    if (!link || !link->ParentObj() || std::find(APath.begin(), APath.end(), fld) != APath.end())
      continue;
    APath.push_back(fld);
    countTree(*link->ParentObj(), APath, ACount);
    APath.pop_back();
  }
}

int firstTbl(TDB& ADb, const TObj& AObj) {
  auto statement = ADb.CreateIBSQLS();
  fb::CloseOnExit closer(*statement);
  statement->SetSql(QStringLiteral("select min(TBL_ID) from TBL where OBJ_ID = :OBJ_ID"));
  statement->SetParam(QStringLiteral("OBJ_ID"), AObj.Id());
  statement->ExecQuery();
  return statement->Field(0).isNull() ? 0 : static_cast<int>(statement->Field(0).toInt());
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TBenchDatabase bench;
  TDB& db = bench.LoadAsFirstUser();

  TObj* largest = nullptr;
  qint64 largestCount = -1;
  for (const auto& obj : *db.ObjList) {
    qint64 count = 0;
    std::vector<const TFld*> path;
    countTree(*obj, path, count);
    if (count > largestCount) {
      largestCount = count;
      largest = obj.get();
    }
  }
  const int tbl = firstTbl(db, *largest);
  std::printf("largest tree: %s (%s), %s%lld nodes built in one go; layout %d\n",
              qPrintable(largest->Table()), qPrintable(largest->Capt()),
              largestCount >= kCap ? "at least " : "", static_cast<long long>(largestCount), tbl);

  QWidget host;
  host.resize(600, 600);
  int shown = 0;
  const double open = MedianSeconds(
      [&] {
        TWinTreeTbl designer(&host, &host);
        designer.Init(largest);
        designer.SetTblId(tbl ? Variant(tbl) : Variant::Null());
        QApplication::processEvents();
        shown = 0;
        for (QTreeWidgetItemIterator it(designer.vt); *it; ++it) ++shown;
      },
      kRuns);
  std::printf("open:     %7.1f ms (%d nodes built; goal under 100 ms)\n", open * 1000, shown);
  // Every reference opened, as a tree built in one go would be.
  const double all = MedianSeconds(
      [&] {
        TWinTreeTbl designer(&host, &host);
        designer.Init(largest);
        designer.SetTblId(tbl ? Variant(tbl) : Variant::Null());
        designer.vt->expandAll();
        QApplication::processEvents();
        shown = 0;
        for (QTreeWidgetItemIterator it(designer.vt); *it; ++it) ++shown;
      },
      kRuns);
  std::printf("expanded: %7.1f ms (%d nodes built)\n", all * 1000, shown);
  return 0;
}
