// A sales manager builds his deals by client and month in "Отчеты" → "Сводная таблица": the
// matrix holds exactly what a hand-written query over his own deals gives, and the report is
// kept under a name for the next time.
#include <map>

#include "sttest.h"
#include "ui/tblmodel.h"

namespace {

using EndToEndPivot = STTest;

// (client key, month start) → sum as the grid shows money, and the per-client and per-month totals.
struct TExpected {
  std::map<std::pair<qint64, QDate>, QString> Cells;
  std::map<qint64, QString> RowTotals;
  std::map<QDate, QString> ColTotals;
  QString Total;
};

TExpected MineByHand() {
  const QString mine = QStringLiteral(
      "from DEAL where USR_ID = (select USR_ID from USR where USR_LOGIN = 'ivanov')");
  const QString month = QStringLiteral("dateadd(1 - extract(day from DEAL_DATE) day to DEAL_DATE)");
  TExpected e;
  auto select = DB->CreateIBSQLS();
  select->SetSql("select CLIENT_ID, " + month + ", sum(DEAL_SUM) " + mine + " group by 1, 2");
  for (select->ExecQuery(); !select->Eof(); select->Next())
    e.Cells[{select->Field(0).toInt(), select->Field(1).toDate()}] =
        CellText(select->Field(2), ftNum182);
  select->SetSql("select CLIENT_ID, sum(DEAL_SUM) " + mine + " group by 1");
  for (select->ExecQuery(); !select->Eof(); select->Next())
    e.RowTotals[select->Field(0).toInt()] = CellText(select->Field(1), ftNum182);
  select->SetSql("select " + month + ", sum(DEAL_SUM) " + mine + " group by 1");
  for (select->ExecQuery(); !select->Eof(); select->Next())
    e.ColTotals[select->Field(0).toDate()] = CellText(select->Field(1), ftNum182);
  e.Total = CellText(Scalar("select sum(DEAL_SUM) " + mine), ftNum182);
  return e;
}

}  // namespace

TEST_F(EndToEndPivot, AManagerBuildsHisDealsByClientAndMonthAndKeepsTheReport) {
  Start("ivanov");
  const TExpected expected = MineByHand();
  ASSERT_FALSE(expected.Cells.empty());
  ASSERT_LT(Int("select count(*) from DEAL where USR_ID = (select USR_ID from USR where "
                "USR_LOGIN = 'ivanov')"),
            Int("select count(*) from DEAL"));

  TMDIST& window = OpenST();
  TWinST& st = *window.WinST;
  DealsByClientAndMonth(st);
  PressST(st, btExecute);
  ASSERT_EQ(st.PC->currentIndex(), 1);

  // What the grid shows, read back through its model: row labels, column captions and cells.
  const TPivotModel& model = *st.Model;
  const TPivotResult result = model.Result();
  const int rows = model.rowCount() - 1, cols = model.columnCount() - 2;
  std::map<std::pair<qint64, QDate>, QString> shown;
  std::map<qint64, QString> rowTotals;
  std::map<QDate, QString> colTotals;
  for (int r = 0; r < rows; ++r) {
    const qint64 client = result.RowKey(r).toInt();
    EXPECT_EQ(model.CellText(r, 0),
              Scalar("select CLIENT_NAME from CLIENT where CLIENT_ID = :0", {client}).toString());
    for (int c = 0; c < cols; ++c)
      if (!model.CellText(r, c + 1).isEmpty())
        shown[{client, result.ColKey(c).toDate()}] = model.CellText(r, c + 1);
    rowTotals[client] = model.CellText(r, cols + 1);
  }
  QDate previous;
  for (int c = 0; c < cols; ++c) {
    const QDate start = result.ColKey(c).toDate();
    // Every month from the first to the last, each once, in order.
    if (previous.isValid()) {
      EXPECT_EQ(start, previous.addMonths(1));
    }
    previous = start;
    EXPECT_EQ(
        model.ColumnCaption(c + 1),
        QStringLiteral("%1 мес. %2").arg(start.month(), 2, 10, QLatin1Char('0')).arg(start.year()));
    // A month without deals is filled in with a zero total.
    const auto total = expected.ColTotals.find(start);
    EXPECT_EQ(model.CellText(rows, c + 1),
              total == expected.ColTotals.end() ? QStringLiteral("0,00") : total->second);
    colTotals[start] = model.CellText(rows, c + 1);
  }
  EXPECT_EQ(shown, expected.Cells);
  EXPECT_EQ(rowTotals, expected.RowTotals);
  EXPECT_EQ(colTotals.size(), size_t(cols));
  EXPECT_EQ(model.CellText(rows, 0), "Итого");
  EXPECT_EQ(model.ColumnCaption(cols + 1), "Итого");
  EXPECT_EQ(model.CellText(rows, cols + 1), expected.Total);

  // Kept under a name; opened again the next time, it builds the same matrix.
  {
    ModalScript script;
    script.Then([](QDialog& ACard) {
      Put(ACard, "ST_NAME", QStringLiteral("Мои сделки по месяцам"));
      PressOk(ACard);
    });
    PressST(st, btSave);
  }
  const Variant id = Scalar("select ST_ID from ST where ST_NAME = 'Мои сделки по месяцам'");
  ASSERT_TRUE(id.isAssigned());
  CloseST(window);
  TMDIST& again = OpenST();
  again.WinTbl->SetRecId(id);
  ASSERT_EQ(again.WinST->Id(), id);
  PressST(*again.WinST, btExecute);
  EXPECT_EQ(again.WinST->Result().RowList, result.RowList);
}
