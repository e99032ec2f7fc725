/*
 * Builds a pivot report matrix from an object's records. Build wraps the builder's select in an
 * outer query grouped by the row and column keys, with dates reduced to period starts by
 * DateKeySQL. It collects the distinct keys of each axis and one count or sum per group. Assemble
 * then orders each axis with OrderAxis, inserting any missing date periods through GetNextDate and
 * DateLabel. It lays out the matrix with keys in row and column 0, labels in row and column 1,
 * cells from index 2, and a totals row and column when the axis exists.
 */
#include "records/pivot.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <limits>
#include <unordered_map>

#include "db/errors.h"
#include "db/fbclient.h"
#include "db/tdb.h"
#include "db/uihooks.h"
#include "sql/sqlbuilder.h"

namespace {

// Shared by every switch over TDateGrp. Because it never returns, those switches need no return
// after their default.
[[noreturn]] void RaiseUnknownDateGrp(QObject* AControl) {
  RaiseExceptionPos(
      QStringLiteral("WinST.btExecuteClick.GetNextDate: Неизвестный индекс группировки дат."),
      AControl);
}

// Tolerates a null field, so a missing axis counts as not a date.
bool IsDate(const TFld* AFld) {
  return AFld && AFld->FldType() == ftDate;
}

// Only integer and the three fixed-point types are summed; for any other data field Build counts
// records. The field must not be null; both callers ensure that.
bool IsSummed(const TFld* AFld) {
  switch (AFld->FldType()) {
    case ftInt:
    case ftNum182:
    case ftNum183:
    case ftNum184:
      return true;
    default:
      return false;
  }
}

// The locale's short date with a four-digit year, as the date boxes show dates.
QString ShortDate(const QDate& ADate) {
  QString format = QLocale().dateFormat(QLocale::ShortFormat);
  // A two-digit year pattern is widened, for example "dd.MM.yy" becomes "dd.MM.yyyy"; a format
  // that already has "yyyy" is left alone.
  if (!format.contains(QLatin1String("yyyy")))
    format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  return QLocale().toString(ADate, format);
}

// The period start of a date column in the engine's terms; the same keys as DateKey.
QString DateKeySQL(const QString& AColumn, TDateGrp ADateGrp, QObject* AControl) {
  // The cast drops any time part, so timestamps fall into the period of their day.
  const QString d = QStringLiteral("cast(%1 as date)").arg(AColumn);
  const QString day = QStringLiteral("extract(day from %1)").arg(d);
  const QString month = QStringLiteral("extract(month from %1)").arg(d);
  const QString monthStart = QStringLiteral("dateadd(1 - %1 day to %2)").arg(day, d);
  switch (ADateGrp) {
    case dgDay:
      return d;
    case dgWeek:
      // The engine numbers weekdays from 0 for Sunday. mod(weekday + 6, 7) is 0 on Monday and 6 on
      // Sunday, so every date goes back to its Monday, as DateKey does.
      return QStringLiteral("dateadd(-mod(extract(weekday from %1) + 6, 7) day to %1)").arg(d);
    case dgDecade:
      // Day 25 gives 1 - 25 + 10 * 2 = -4, landing on the 21st. For day 31, minvalue caps the
      // decade at 2, so it also lands on the 21st, matching DateKey.
      return QStringLiteral("dateadd(1 - %1 + 10 * minvalue((%1 - 1) / 10, 2) day to %2)")
          .arg(day, d);
    case dgMonth:
      return monthStart;
    case dgQuarter:
      // For August, mod(8 - 1, 3) = 1 goes back one month from 1 August to 1 July.
      return QStringLiteral("dateadd(-mod(%1 - 1, 3) month to %2)").arg(month, monthStart);
    case dgHalfyear:
      return QStringLiteral("dateadd(-mod(%1 - 1, 6) month to %2)").arg(month, monthStart);
    case dgYear:
      // The engine counts yearday from 0 on 1 January, so subtracting it lands on 1 January.
      return QStringLiteral("dateadd(-extract(yearday from %1) day to %1)").arg(d);
    default:
      RaiseUnknownDateGrp(AControl);
  }
}

// Orders labels: nothing first, numbers by value, texts without regard to case.
int CompareValues(const Variant& A, const Variant& B) {
  const bool aNone = !A.isAssigned(), bNone = !B.isAssigned();
  // Null values are equal to each other and come before any value.
  if (aNone || bNone) return aNone == bNone ? 0 : (aNone ? -1 : 1);
  // Two integers are compared exactly as qint64 before the double comparison, which could lose
  // precision on very large keys.
  if (A.type() == Variant::Type::Int && B.type() == Variant::Type::Int) {
    const qint64 a = A.toInt(), b = B.toInt();
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  if (A.isNumeric() && B.isNumeric()) {
    const double a = A.toDouble(), b = B.toDouble();
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  if (A.type() == Variant::Type::Date && B.type() == Variant::Type::Date) {
    const QDate a = A.toDate(), b = B.toDate();
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  if (A.type() == Variant::Type::Bool && B.type() == Variant::Type::Bool)
    return int(A.toBool()) - int(B.toBool());
  const int text = QString::compare(A.toString(), B.toString(), Qt::CaseInsensitive);
  // A case-sensitive tie-break gives texts differing only in case, such as "abc" and "ABC", a
  // fixed order.
  return text != 0 ? text : QString::compare(A.toString(), B.toString());
}

// A grouping key as a number for the lookups: keys are record keys, dates or null.
qint64 KeyCode(const Variant& AKey) {
  // The minimum qint64 value makes a null key sort before any date or record key.
  if (!AKey.isAssigned()) return std::numeric_limits<qint64>::min();
  if (AKey.type() == Variant::Type::Date) return AKey.toDate().toJulianDay();
  return AKey.toInt();
}

// Source ties an entry back to its index in the engine's axis. Assemble uses it to place the
// cells; a filled gap has no cells.
struct TAxisEntry {
  Variant Key, Label;
  int Source = -1;  // index into the axis read from the engine; -1 for a filled gap
};

// The rows (or columns) in their report order: dates by period with every missing period
// between the first and the last, others by label and then key.
std::vector<TAxisEntry> OrderAxis(const TPivot::TAxis& AAxis, bool ADate, TDateGrp ADateGrp,
                                  QObject* AControl) {
  std::vector<TAxisEntry> entries;
  entries.reserve(AAxis.Keys.size());
  for (size_t i = 0; i < AAxis.Keys.size(); ++i)
    entries.push_back({AAxis.Keys[i], AAxis.Labels[i], int(i)});
  if (!ADate) {
    // The stable sort orders by label and breaks ties by key.
    std::stable_sort(entries.begin(), entries.end(), [](const TAxisEntry& A, const TAxisEntry& B) {
      const int label = CompareValues(A.Label, B.Label);
      return label != 0 ? label < 0 : CompareValues(A.Key, B.Key) < 0;
    });
    return entries;
  }
  std::sort(entries.begin(), entries.end(), [](const TAxisEntry& A, const TAxisEntry& B) {
    return KeyCode(A.Key) < KeyCode(B.Key);
  });
  std::vector<TAxisEntry> filled;
  filled.reserve(entries.size());
  for (TAxisEntry& entry : entries) {
    // Gaps are filled only between two assigned dates. With month grouping and keys 1 January and
    // 1 April, entries for 1 February and 1 March are inserted with Source -1.
    if (!filled.empty() && filled.back().Key.isAssigned() && entry.Key.isAssigned()) {
      const QDate until = entry.Key.toDate();
      for (QDate next = GetNextDate(ADateGrp, filled.back().Key.toDate(), AControl); next < until;
           next = GetNextDate(ADateGrp, next, AControl))
        filled.push_back({next, DateLabel(next, ADateGrp), -1});
    }
    filled.push_back(std::move(entry));
  }
  return filled;
}

}  // namespace

// Gives the same period start as DateKeySQL for the same date and grouping. Day 31 belongs to the
// decade starting on the 21st.
Variant DateKey(const Variant& ADate, TDateGrp ADateGrp) {
  if (!ADate.isAssigned()) return Variant::Null();
  const QDate d = ADate.toDate();
  switch (ADateGrp) {
    case dgDay:
      return d;
    case dgWeek:
      // Qt numbers Monday as 1, so every date goes back to its Monday.
      return d.addDays(1 - d.dayOfWeek());
    case dgDecade:
      return QDate(d.year(), d.month(), d.day() == 31 ? 21 : 1 + 10 * ((d.day() - 1) / 10));
    case dgMonth:
      return QDate(d.year(), d.month(), 1);
    case dgQuarter:
      // For August, (8 - 1) / 3 * 3 + 1 = 7 gives 1 July.
      return QDate(d.year(), (d.month() - 1) / 3 * 3 + 1, 1);
    case dgHalfyear:
      return QDate(d.year(), d.month() <= 6 ? 1 : 7, 1);
    case dgYear:
      return QDate(d.year(), 1, 1);
    default:
      RaiseUnknownDateGrp(nullptr);
  }
}

Variant DateLabel(const Variant& ADate, TDateGrp ADateGrp) {
  if (!ADate.isAssigned()) return Variant::Null();
  const QDate d = ADate.toDate();
  // A width of 0 means no padding; with width 2, month 3 shows as "03".
  const auto label = [&](int ANumber, int AWidth, const QString& ATail) {
    return Variant(QStringLiteral("%1 %2 %3")
                       .arg(ANumber, AWidth, 10, QLatin1Char('0'))
                       .arg(DB->DateGrpToShort(ADateGrp), ATail));
  };
  switch (ADateGrp) {
    case dgDay:
      return ShortDate(d);
    case dgWeek: {
      // The ISO week-numbering year: the week of 30 December 2024 is week 01 of 2025.
      int year = 0;
      const int week = d.weekNumber(&year);
      return label(week, 2, QString::number(year));
    }
    case dgDecade:
      // The decade number runs from 1 to 3; day 31 counts in the third.
      return label(d.day() == 31 ? 3 : (d.day() - 1) / 10 + 1, 0,
                   QStringLiteral("%1.%2").arg(d.month()).arg(d.year()));
    case dgMonth:
      return label(d.month(), 2, QString::number(d.year()));
    case dgQuarter:
      return label((d.month() - 1) / 3 + 1, 0, QString::number(d.year()));
    case dgHalfyear:
      return label((d.month() - 1) / 6 + 1, 0, QString::number(d.year()));
    case dgYear:
      return d.year();
    default:
      RaiseUnknownDateGrp(nullptr);
  }
}

// ADate is expected to be a period start. For a decade, the 1st and the 11th step by 10 days. From
// the 21st, adding 11 days always reaches the next month (21 February + 11 = 4 March), then the
// date moves to the 1st.
QDate GetNextDate(TDateGrp ADateGrp, const QDate& ADate, QObject* AControl) {
  switch (ADateGrp) {
    case dgDay:
      return ADate.addDays(1);
    case dgWeek:
      return ADate.addDays(7);
    case dgDecade: {
      if (ADate.day() == 1 || ADate.day() == 11) return ADate.addDays(10);
      const QDate later = ADate.addDays(11);
      return QDate(later.year(), later.month(), 1);
    }
    case dgMonth:
      return ADate.addMonths(1);
    case dgQuarter:
      return ADate.addMonths(3);
    case dgHalfyear:
      return ADate.addMonths(6);
    case dgYear:
      return ADate.addYears(1);
    default:
      RaiseUnknownDateGrp(AControl);
  }
}

// An empty value is the identity, and null absorbs everything. Int plus int stays int, any double
// gives a double, and all other combinations are added as fixed-point.
Variant TPivot::Add(const Variant& A, const Variant& B) {
  if (A.isEmpty()) return B;
  if (B.isEmpty()) return A;
  if (A.isNull() || B.isNull()) return Variant::Null();
  if (A.type() == Variant::Type::Int && B.type() == Variant::Type::Int)
    return A.toInt() + B.toInt();
  if (A.type() == Variant::Type::Double || B.type() == Variant::Type::Double)
    return A.toDouble() + B.toDouble();
  return A.toFixed() + B.toFixed();
}

void TPivot::CheckSettings(const TPivotSettings& ASettings, QObject* AControl) {
  if (!ASettings.Obj)
    RaiseExceptionPos(QStringLiteral("Для построения отчета необходимо выбрать объект."), AControl);
  if (!ASettings.DatFld)
    RaiseExceptionPos(QStringLiteral("Для построения отчета необходимо выбрать поле данных."),
                      AControl);
  // A date axis without a grouping is refused with the same message as an unknown grouping.
  for (const auto& [fld, grp] : {std::pair{ASettings.RowFld, ASettings.RowGrp},
                                 std::pair{ASettings.ColFld, ASettings.ColGrp}})
    if (IsDate(fld) && grp == dgNone) RaiseUnknownDateGrp(AControl);
}

TPivotResult TPivot::Build(const TPivotSettings& ASettings, QObject* AControl) {
  CheckSettings(ASettings, AControl);
  // The builder's select of the records, with the user's access joins and condition, is
  // grouped by the engine: the matrix then costs what the groups cost, not the records.
  TSQL sql;
  sql.SetObj(ASettings.Obj);
  struct TAxisCols {
    TFld* Fld = nullptr;
    TDateGrp Grp = dgNone;
    int Key = -1, Value = -1;
  };
  // Key and Value are positions in the builder's select list. A non-date axis selects the key of
  // the joined object and the field as its label; a date axis selects only the field, which serves
  // as its key.
  const auto addAxis = [&](TFld* AFld, const TFldList& APath, TDateGrp AGrp) {
    TAxisCols cols{AFld, AGrp};
    if (!AFld) return cols;
    TJoin* join = sql.AddJoin(AFld, APath, false);
    if (!IsDate(AFld)) cols.Key = sql.AddSelFld(join->Obj->PKFld, join);
    cols.Value = sql.AddSelFld(AFld, join);
    return cols;
  };
  const TAxisCols row = addAxis(ASettings.RowFld, ASettings.RowFldPath, ASettings.RowGrp);
  const TAxisCols col = addAxis(ASettings.ColFld, ASettings.ColFldPath, ASettings.ColGrp);
  const int dat =
      sql.AddSelFld(ASettings.DatFld, sql.AddJoin(ASettings.DatFld, ASettings.DatFldPath, false));

  // The inner columns are renamed C0, C1, ... in the derived table D, so the outer query refers to
  // them by position.
  const auto column = [](int APos) { return QStringLiteral("D.C%1").arg(APos); };
  QStringList selected, grouped;
  const auto groupBy = [&](const TAxisCols& AAxis) {
    if (!AAxis.Fld) return;
    QStringList exprs;
    if (IsDate(AAxis.Fld))
      exprs << DateKeySQL(column(AAxis.Value), AAxis.Grp, AControl);
    else
      exprs << column(AAxis.Key) << column(AAxis.Value);
    selected << exprs;
    grouped << exprs;
  };
  groupBy(row);
  groupBy(col);
  // The count follows the grouping expressions, and the sum, if any, follows the count.
  const int countPos = selected.size();
  selected << QStringLiteral("count(*)");
  const bool summed = IsSummed(ASettings.DatFld);
  // A null value makes its group's sum null, as adding it to the cell would.
  if (summed)
    selected << QStringLiteral("case when count(*) <> count(%1) then null else sum(%1) end")
                    .arg(column(dat));
  QStringList names;
  for (size_t i = 0; i < sql.SQLFldList.size(); ++i) names << QStringLiteral("C%1").arg(i);
  FSQL = QStringLiteral("select\n  %1\nfrom (\n%2) D (%3)\n")
             .arg(selected.join(QStringLiteral(",\n  ")), sql.GetSelectSQL(),
                  names.join(QStringLiteral(", ")));
  // With no axis there is no group by, and the engine returns a single row.
  if (!grouped.isEmpty()) FSQL += QStringLiteral("group by\n  %1\n").arg(grouped.join(",\n  "));

  auto query = DB->CreateIBSQLS();
  query->SetSql(FSQL);
  DebMsg(FSQL);
  sql.SetParams(*query);
  TAxis rows, cols;
  // Keyed by KeyCode, they map each axis key to its index in the order of first appearance.
  std::unordered_map<qint64, int> rowIndex, colIndex;
  std::vector<TCellValue> cells;
  // Reads the axis columns at APos and advances it in the order groupBy added them, which is why
  // row must be placed before col. A missing axis puts every record under one null key.
  const auto place = [](const TAxisCols& AAxis, int& APos, const fb::Statement& AQuery, TAxis& AOut,
                        std::unordered_map<qint64, int>& AIndex) {
    Variant key = Variant::Null(), label = Variant::Null();
    if (AAxis.Fld) {
      if (IsDate(AAxis.Fld)) {
        key = AQuery.Field(APos++);
        label = DateLabel(key, AAxis.Grp);
      } else {
        key = AQuery.Field(APos++);
        label = AQuery.Field(APos++);
      }
    }
    const auto [it, added] = AIndex.try_emplace(KeyCode(key), int(AOut.Keys.size()));
    if (added) {
      AOut.Keys.push_back(key);
      AOut.Labels.push_back(label);
    }
    return it->second;
  };
  {
    query->ExecQuery();
    fb::CloseOnExit closing(*query);
    for (; !query->Eof(); query->Next()) {
      const qint64 count = query->Field(countPos).toInt();
      // Without any grouping the engine answers one row even for no records.
      if (count == 0) continue;
      int pos = 0;
      const int r = place(row, pos, *query, rows, rowIndex);
      const int c = place(col, pos, *query, cols, colIndex);
      // A summed group whose count differs from its non-null count arrives as null.
      cells.push_back({r, c, summed ? query->Field(countPos + 1) : Variant(count)});
    }
  }
  return Assemble(ASettings, rows, cols, cells, AControl);
}

TPivotResult TPivot::Assemble(const TPivotSettings& ASettings, const TAxis& ARows,
                              const TAxis& ACols, const std::vector<TCellValue>& ACells,
                              QObject* AControl) {
  TPivotResult result;
  result.HasRow = ASettings.RowFld != nullptr;
  result.HasCol = ASettings.ColFld != nullptr;
  result.DatCapt = ASettings.DatFld ? ASettings.DatFld->Capt() : QString();
  if (ASettings.DatFld && IsSummed(ASettings.DatFld)) result.DatType = ASettings.DatFld->FldType();
  const std::vector<TAxisEntry> rows =
      OrderAxis(ARows, IsDate(ASettings.RowFld), ASettings.RowGrp, AControl);
  const std::vector<TAxisEntry> cols =
      OrderAxis(ACols, IsDate(ASettings.ColFld), ASettings.ColGrp, AControl);
  // Two header rows plus the axis rows, plus a totals row when there is a row field: three rows
  // give 6.
  const int rowCount = 2 + int(rows.size()) + (result.HasRow ? 1 : 0);
  const int colCount = 2 + int(cols.size()) + (result.HasCol ? 1 : 0);
  TPivotRowList& m = result.RowList;
  m.assign(rowCount, TPivotRow(colCount));
  // Cell [1][1] holds the row field's caption.
  m[1][1] = result.HasRow ? ASettings.RowFld->Capt() : QString();
  // Maps each source index to its matrix row or column.
  std::vector<int> rowPos(ARows.Keys.size()), colPos(ACols.Keys.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    m[i + 2][0] = rows[i].Key;
    m[i + 2][1] = rows[i].Label;
    if (rows[i].Source >= 0) rowPos[rows[i].Source] = int(i) + 2;
  }
  for (size_t i = 0; i < cols.size(); ++i) {
    m[0][i + 2] = cols[i].Key;
    m[1][i + 2] = cols[i].Label;
    if (cols[i].Source >= 0) colPos[cols[i].Source] = int(i) + 2;
  }
  for (const TCellValue& cell : ACells) {
    Variant& target = m[rowPos[cell.Row]][colPos[cell.Col]];
    // The first value lands on an implicit 0; a cell that receives no value stays empty.
    target = Add(target.isEmpty() ? Variant(0) : target, cell.Value);
  }
  // dataCols stops before the totals column, so the column totals do not add up the row totals.
  const int dataCols = 2 + int(cols.size());
  if (result.HasRow) {
    TPivotRow& totals = m[rowCount - 1];
    totals[1] = QStringLiteral("Итого");
    for (int c = 2; c < dataCols; ++c) {
      Variant total = 0;
      // Empty cells are skipped by Add, but a null cell makes the whole total null.
      for (int r = 2; r < rowCount - 1; ++r) total = Add(total, m[r][c]);
      totals[c] = total;
    }
  }
  if (result.HasCol) {
    m[1][colCount - 1] = QStringLiteral("Итого");
    // The range includes the totals row, so its last cell becomes the grand total.
    for (int r = 2; r < rowCount; ++r) {
      Variant total = 0;
      for (int c = 2; c < dataCols; ++c) total = Add(total, m[r][c]);
      m[r][colCount - 1] = total;
    }
  }
  return result;
}
