#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <vector>

#include "db/codetypes.h"
#include "db/variant.h"
#include "meta/obj.h"

// One row of the summary matrix, and the matrix itself (the grids have a TRow of their own).
using TPivotRow = std::vector<Variant>;
using TPivotRowList = std::vector<TPivotRow>;

// What a summary table is built from: the object, and the row, column and data fields with the
// reference paths leading to them from the object (empty for the object's own fields).
struct TPivotSettings {
  TPivotSettings() = default;
  TPivotSettings(const TPivotSettings& A) { *this = A; }
  TPivotSettings& operator=(const TPivotSettings& A) {
    Obj = A.Obj;
    RowFld = A.RowFld;
    RowFldPath.Assign(A.RowFldPath);
    ColFld = A.ColFld;
    ColFldPath.Assign(A.ColFldPath);
    DatFld = A.DatFld;
    DatFldPath.Assign(A.DatFldPath);
    RowGrp = A.RowGrp;
    ColGrp = A.ColGrp;
    return *this;
  }

  TObj* Obj = nullptr;
  TFld* RowFld = nullptr;
  TFldList RowFldPath{false};
  TFld* ColFld = nullptr;
  TFldList ColFldPath{false};
  TFld* DatFld = nullptr;
  TFldList DatFldPath{false};
  TDateGrp RowGrp = dgNone;
  TDateGrp ColGrp = dgNone;
};

// The result of a summary table. RowList[0][c] and RowList[1][c] (c >= 2) are the key and the
// label of column c, RowList[r][0] and RowList[r][1] (r >= 2) those of row r, RowList[1][1]
// the row field's caption; the cells from (2, 2) on hold the sums or counts, empty where no
// record fell, null where a null value took part. A row field adds the row "Итого", a column
// field the column "Итого"; with both, the last cell is the grand total.
struct TPivotResult {
  TPivotRowList RowList;
  bool HasRow = false;
  bool HasCol = false;
  QString DatCapt;  // the data field's caption: the only data column's caption without columns
  // How the cells read: the data field's type where it is summed, counts otherwise.
  TFldType DatType = ftInt;

  int RowCount() const { return RowList.size() > 2 ? int(RowList.size()) - 2 : 0; }
  int ColCount() const {
    return RowList.empty() || RowList[0].size() <= 2 ? 0 : int(RowList[0].size()) - 2;
  }
  // By data row and data column, both from 0.
  const Variant& RowKey(int ARow) const { return RowList[ARow + 2][0]; }
  const Variant& RowLabel(int ARow) const { return RowList[ARow + 2][1]; }
  const Variant& ColKey(int ACol) const { return RowList[0][ACol + 2]; }
  const Variant& ColLabel(int ACol) const { return RowList[1][ACol + 2]; }
  const Variant& Cell(int ARow, int ACol) const { return RowList[ARow + 2][ACol + 2]; }
};

// Periods of a date: their start (the grouping key), their label and the next period's start.
// A null date has the key null and the label null. Weeks are labelled with their ISO
// week-numbering year, so one week never carries two labels.
Variant DateKey(const Variant& ADate, TDateGrp ADateGrp);
Variant DateLabel(const Variant& ADate, TDateGrp ADateGrp);
QDate GetNextDate(TDateGrp ADateGrp, const QDate& ADate, QObject* AControl = nullptr);

// Builds summary tables with one grouped select over the SQL builder's select of the object's
// records, so the current user's record access applies. AControl is where the precondition
// messages are shown.
class TPivot {
 public:
  TPivotResult Build(const TPivotSettings& ASettings, QObject* AControl = nullptr);
  // The statement the last Build ran.
  const QString& SQL() const { return FSQL; }

  // Orders the rows (or columns) of a matrix of records grouped by key and label: date keys
  // ascending with the gaps filled, other keys by label then key; then adds the totals.
  // Shared with the comparisons made outside the engine.
  struct TAxis {
    std::vector<Variant> Keys, Labels;
  };
  struct TCellValue {
    int Row = 0, Col = 0;
    Variant Value;
  };
  static TPivotResult Assemble(const TPivotSettings& ASettings, const TAxis& ARows,
                               const TAxis& ACols, const std::vector<TCellValue>& ACells,
                               QObject* AControl = nullptr);

  // Variant addition as the totals need it: null absorbs, empty counts as nothing.
  static Variant Add(const Variant& A, const Variant& B);
  // The precondition messages, shared with the window.
  static void CheckSettings(const TPivotSettings& ASettings, QObject* AControl);

 private:
  QString FSQL;
};
