// Summary tables over the demo's deals: grouping along reference paths, date periods with their
// gaps filled, totals, sums and counts, the null rule, and each user's record access.
#include <gtest/gtest.h>

#include <QSet>
#include <map>

#include "db/errors.h"
#include "db/fbclient.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "meta/obj.h"
#include "records/pivot.h"
#include "support/demodb.h"
#include "support/expect.h"
#include "support/testdb.h"

// Readable failures.
inline void PrintTo(const QString& AText, std::ostream* AOut) {
  *AOut << AText.toStdString();
}

namespace {

// A cell or label as text: nothing is "", null is "null".
QString Text(const Variant& AValue) {
  if (AValue.isEmpty()) return QString();
  if (AValue.isNull()) return QStringLiteral("null");
  return AValue.toString();
}

// The matrix from the caption row on, one line per row: label, then the cells, by "|".
QStringList Lines(const TPivotResult& AResult) {
  QStringList lines;
  for (size_t r = 1; r < AResult.RowList.size(); ++r) {
    QStringList cells;
    for (size_t c = 1; c < AResult.RowList[r].size(); ++c) cells << Text(AResult.RowList[r][c]);
    lines << cells.join(QLatin1Char('|'));
  }
  return lines;
}

// The matrix as a map (row key, column key) -> value, for comparing with a select.
using TCells = std::map<std::pair<QString, QString>, QString>;
TCells Cells(const TPivotResult& AResult) {
  TCells cells;
  for (int r = 0; r < AResult.RowCount() - (AResult.HasRow ? 1 : 0); ++r)
    for (int c = 0; c < AResult.ColCount() - (AResult.HasCol ? 1 : 0); ++c)
      if (!AResult.Cell(r, c).isEmpty())
        cells[{Text(AResult.RowKey(r)), Text(AResult.ColKey(c))}] = Text(AResult.Cell(r, c));
  return cells;
}

TCells SelectCells(const QString& ASql) {
  auto select = DB->CreateIBSQLS();
  select->SetSql(ASql);
  TCells cells;
  for (select->ExecQuery(); !select->Eof(); select->Next())
    cells[{Text(select->Field(0)), Text(select->Field(1))}] = Text(select->Field(2));
  return cells;
}

class Pivot : public DemoDbTest {
 protected:
  // Deals of the test's own, without the demo's: a deal may lack a date here.
  void SetUp() override {
    DemoDbTest::SetUp();
    ExecWrite(QStringLiteral("alter table DEAL alter DEAL_DATE drop not null"));
    ExecWrite(QStringLiteral("delete from DEAL"));
    InTransaction([&] {
      Write(
          "insert into CLIENT (CLIENT_ID, CLIENT_NAME, CURR_ID, USR_ID) values "
          "(900, 'Ромашка', (select min(CURR_ID) from CURR), 1)");
      Write(
          "insert into CLIENT (CLIENT_ID, CLIENT_NAME, CURR_ID, USR_ID) values "
          "(901, 'Ромашка', (select min(CURR_ID) from CURR), 1)");
      Write(
          "insert into CLIENT (CLIENT_ID, CLIENT_NAME, CURR_ID, USR_ID) values "
          "(902, 'Астра', (select min(CURR_ID) from CURR), 1)");
    });
    LoginAs(QStringLiteral("zuvard"));
  }

  // Deals: number, date (null for none), client, sum, rate (null for none).
  struct TDeal {
    const char* Num;
    QDate Date;
    int Client;
    double Sum;
    Variant Rate;
  };
  static void AddDeals(const std::vector<TDeal>& ADeals) {
    InTransaction([&] {
      for (const TDeal& d : ADeals)
        Write(
            "insert into DEAL (DEAL_ID, DEAL_NUM, DEAL_DATE, CLIENT_ID, USR_ID, CURR_ID, "
            "DEAL_RATE, DEAL_SUM) values (gen_id(DEAL_ID, 1), :0, :1, :2, 1, "
            "(select min(CURR_ID) from CURR), :3, :4)",
            {d.Num, d.Date.isValid() ? Variant(d.Date) : Variant::Null(), d.Client, d.Rate,
             Fixed4::FromDouble(d.Sum, 2)});
    });
  }

  static TFld* DealFld(const char* AField) { return Obj("DEAL")->GetFldByField(AField); }
  static TFld* ClientFld(const char* AField) { return Obj("CLIENT")->GetFldByField(AField); }

  // Deals by AData, rows by ARow of the deal or its client, columns by ACol of the deal.
  static TPivotSettings Settings(const char* AData, const char* ARow = nullptr,
                                 TDateGrp ARowGrp = dgNone, const char* ACol = nullptr,
                                 TDateGrp AColGrp = dgNone, bool ARowOfClient = false) {
    TPivotSettings s;
    s.Obj = Obj("DEAL");
    s.DatFld = DealFld(AData);
    if (ARow) {
      s.RowFld = ARowOfClient ? ClientFld(ARow) : DealFld(ARow);
      if (ARowOfClient) s.RowFldPath.Add(DealFld("CLIENT_ID"));
      s.RowGrp = ARowGrp;
    }
    if (ACol) {
      s.ColFld = DealFld(ACol);
      s.ColGrp = AColGrp;
    }
    return s;
  }
};

TEST_F(Pivot, DatePeriodsAreFilledLabelledAndTotalled) {
  AddDeals({{"1", QDate(2024, 1, 5), 902, 100, 1},
            {"2", QDate(2024, 1, 15), 902, 10, 1},
            {"3", QDate(2024, 1, 25), 902, 1, 1},
            {"4", QDate(2024, 1, 31), 902, 1000, 1},
            {"5", QDate(2024, 4, 2), 902, 0.5, 1},
            {"6", QDate(), 902, 7, 1},
            {"7", QDate(2024, 12, 31), 902, 2, 1},
            {"8", QDate(2025, 1, 2), 902, 3, 1},
            {"9", QDate(2024, 1, 1), 902, 4, 1}});
  struct TCase {
    TDateGrp Grp;
    QStringList Lines;
  };
  const TCase cases[] = {
      // January and April fill February and March; the deal without a date comes first.
      {dgMonth,
       {"Дата|null", "null|7", "01 мес. 2024|1115", "02 мес. 2024|", "03 мес. 2024|",
        "04 мес. 2024|0.5", "05 мес. 2024|", "06 мес. 2024|", "07 мес. 2024|", "08 мес. 2024|",
        "09 мес. 2024|", "10 мес. 2024|", "11 мес. 2024|", "12 мес. 2024|2", "01 мес. 2025|3",
        "Итого|1127.5"}},
      {dgQuarter,
       {"Дата|null", "null|7", "1 кв. 2024|1115", "2 кв. 2024|0.5", "3 кв. 2024|", "4 кв. 2024|2",
        "1 кв. 2025|3", "Итого|1127.5"}},
      {dgHalfyear,
       {"Дата|null", "null|7", "1 пол. 2024|1115.5", "2 пол. 2024|2", "1 пол. 2025|3",
        "Итого|1127.5"}},
      {dgYear, {"Дата|null", "null|7", "2024|1117.5", "2025|3", "Итого|1127.5"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(DB->DateGrpToName(c.Grp).toStdString());
    TPivot pivot;
    EXPECT_EQ(Lines(pivot.Build(Settings("DEAL_SUM", "DEAL_DATE", c.Grp))), c.Lines);
  }

  // Decades: the 5th, 15th, 25th and 31st fall into 1, 2, 3 and 3; after the 21st comes the 1st
  // of the next month. Counted, as the data field is text.
  TPivot pivot;
  const TPivotResult decades = pivot.Build(Settings("DEAL_NUM", "DEAL_DATE", dgDecade));
  const QStringList lines = Lines(decades);
  ASSERT_GE(lines.size(), 7);
  EXPECT_EQ(lines.mid(0, 7),
            (QStringList{"Дата|null", "null|1", "1 дек. 1.2024|2", "2 дек. 1.2024|1",
                         "3 дек. 1.2024|2", "1 дек. 2.2024|", "2 дек. 2.2024|"}));
  EXPECT_EQ(lines.last(), "Итого|9");
  EXPECT_EQ(GetNextDate(dgDecade, QDate(2024, 2, 21)), QDate(2024, 3, 1));
  EXPECT_EQ(GetNextDate(dgDecade, QDate(2024, 2, 11)), QDate(2024, 2, 21));

  // Weeks: the week of Monday 30 December 2024 is week 01 of 2025 and no other week shares a
  // label; the first week of 2024 starts on Monday 1 January.
  const TPivotResult weeks = pivot.Build(Settings("DEAL_NUM", "DEAL_DATE", dgWeek));
  const QStringList weekLines = Lines(weeks);
  ASSERT_EQ(weeks.RowCount(), 1 + 53 + 1);
  EXPECT_EQ(weekLines[1], "null|1");
  EXPECT_EQ(weekLines[2], "01 нед. 2024|2");
  EXPECT_EQ(weeks.RowKey(1), Variant(QDate(2024, 1, 1)));
  EXPECT_EQ(weekLines[54], "01 нед. 2025|2");
  EXPECT_EQ(weeks.RowKey(53), Variant(QDate(2024, 12, 30)));
  QSet<QString> labels;
  for (int r = 0; r < weeks.RowCount(); ++r) labels.insert(Text(weeks.RowLabel(r)));
  EXPECT_EQ(labels.size(), weeks.RowCount());

  // Days: one row per day between the first and the last.
  const TPivotResult days = pivot.Build(Settings("DEAL_SUM", "DEAL_DATE", dgDay));
  EXPECT_EQ(days.RowCount(), 1 + 368 + 1);
  EXPECT_EQ(days.RowLabel(1), DateLabel(QDate(2024, 1, 1), dgDay));
  EXPECT_EQ(Text(days.Cell(5, 0)), "100");
}

TEST_F(Pivot, SumsCountsNullsAndTotalsByRowAndColumn) {
  AddDeals({{"1", QDate(2024, 1, 10), 900, 100.25, 2},
            {"2", QDate(2024, 2, 10), 900, 50, Variant::Null()},
            {"3", QDate(2024, 1, 20), 901, 10, 3},
            {"4", QDate(2024, 1, 21), 902, 1, 4},
            {"5", QDate(2024, 3, 1), 902, 2, 5}});
  struct TCase {
    const char* Name;
    TPivotSettings Settings;
    QStringList Lines;
  };
  const TCase cases[] = {
      // No row and no column field: one cell under no caption.
      {"no row, no column", Settings("DEAL_SUM"), {"|null", "null|163.25"}},
      // Two clients named alike are two rows; the text data field counts.
      {"count by client",
       Settings("DEAL_NUM", "CLIENT_NAME", dgNone, nullptr, dgNone, true),
       {"Название|null", "Астра|2", "Ромашка|2", "Ромашка|1", "Итого|5"}},
      {"sum by client and month",
       Settings("DEAL_SUM", "CLIENT_NAME", dgNone, "DEAL_DATE", dgMonth, true),
       {"Название|01 мес. 2024|02 мес. 2024|03 мес. 2024|Итого", "Астра|1||2|3",
        "Ромашка|100.25|50||150.25", "Ромашка|10|||10", "Итого|111.25|50|2|163.25"}},
      // One null rate nulls its cell, its row's and column's totals and the grand total.
      {"null rate",
       Settings("DEAL_RATE", "CLIENT_NAME", dgNone, "DEAL_DATE", dgMonth, true),
       {"Название|01 мес. 2024|02 мес. 2024|03 мес. 2024|Итого", "Астра|4||5|9",
        "Ромашка|2|null||null", "Ромашка|3|||3", "Итого|9|null|5|null"}},
      // A field of the deal itself groups by deal.
      {"own field",
       Settings("DEAL_SUM", "DEAL_NUM"),
       {"Номер|null", "1|100.25", "2|50", "3|10", "4|1", "5|2", "Итого|163.25"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPivot pivot;
    const TPivotResult result = pivot.Build(c.Settings);
    EXPECT_EQ(Lines(result), c.Lines);
    EXPECT_EQ(result.HasRow, c.Settings.RowFld != nullptr);
    EXPECT_EQ(result.HasCol, c.Settings.ColFld != nullptr);
  }
  // The two Ромашка rows are the two clients.
  TPivot pivot;
  const TPivotResult byClient =
      pivot.Build(Settings("DEAL_NUM", "CLIENT_NAME", dgNone, nullptr, dgNone, true));
  EXPECT_EQ(byClient.RowKey(1), Variant(900));
  EXPECT_EQ(byClient.RowKey(2), Variant(901));
}

TEST_F(Pivot, PreconditionsAreTold) {
  TPivot pivot;
  TPivotSettings s;
  EXPECT_EQ(ErrorOf([&] { pivot.Build(s); }), "Для построения отчета необходимо выбрать объект.");
  s.Obj = Obj("DEAL");
  EXPECT_EQ(ErrorOf([&] { pivot.Build(s); }),
            "Для построения отчета необходимо выбрать поле данных.");
  EXPECT_EQ(ErrorOf([] { GetNextDate(dgNone, QDate(2024, 1, 1)); }),
            "WinST.btExecuteClick.GetNextDate: Неизвестный индекс группировки дат.");
}

// ivanov's reports count only the deals he may see, and the lines of those deals only.
class PivotRights : public DemoDbTest {};

TEST_F(PivotRights, AManagerCountsOnlyWhatHeMaySee) {
  LoginAs(QStringLiteral("ivanov"));
  TObj* deal = Obj("DEAL");
  TObj* line = Obj("DEALPROD");
  const QString mine = QStringLiteral("(select USR_ID from USR where USR_LOGIN = 'ivanov')");

  TPivotSettings byClient;
  byClient.Obj = deal;
  byClient.RowFld = deal->GetFldByField("CLIENT_ID")->FKObj()->GetFldByField("CLIENT_NAME");
  byClient.RowFldPath.Add(deal->GetFldByField("CLIENT_ID"));
  byClient.ColFld = deal->GetFldByField("DEAL_DATE");
  byClient.ColGrp = dgMonth;
  byClient.DatFld = deal->GetFldByField("DEAL_SUM");
  TPivot pivot;
  const TPivotResult deals = pivot.Build(byClient);
  const TCells expected = SelectCells(
      "select CLIENT_ID, dateadd(1 - extract(day from DEAL_DATE) day to DEAL_DATE), "
      "sum(DEAL_SUM) from DEAL where USR_ID = " +
      mine + " group by 1, 2");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(Cells(deals), expected);
  EXPECT_LT(VarAsInt(Scalar("select count(*) from DEAL where USR_ID = " + mine)),
            VarAsInt(Scalar("select count(*) from DEAL")));

  TPivotSettings lines;
  lines.Obj = line;
  lines.RowFld = deal->GetFldByField("CLIENT_ID");
  lines.RowFldPath.Add(line->GetFldByField("DEAL_ID"));
  lines.DatFld = line->GetFldByField("PROD_ID");
  const TPivotResult counted = pivot.Build(lines);
  TCells own = SelectCells(
      "select D.DEAL_ID, null, count(*) from DEALPROD L join DEAL D on D.DEAL_ID = L.DEAL_ID "
      "where D.USR_ID = " +
      mine + " group by 1");
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(Cells(counted), own);
}

}  // namespace
