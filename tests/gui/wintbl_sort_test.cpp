#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTest>

#include "db/fbclient.h"
#include "db/utils.h"
#include "guitest.h"
#include "layouts/tbl.h"
#include "meta/obj.h"
#include "sql/filter.h"
#include "sql/sqlbuilder.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/mdi.h"
#include "ui/tblmodel.h"
#include "ui/winatr.h"
#include "ui/winbtns.h"
#include "ui/wincard.h"
#include "ui/winctrltree.h"
#include "ui/windata.h"
#include "ui/wintbl.h"

namespace {

class WinTblSortTest : public DemoWindowTest {
 protected:
  WinTblSortTest() : DemoWindowTest(900, 600) {}
  void TearDown() override {
    Tester.reset();
    delete Grid.data();
    DemoWindowTest::TearDown();
  }

  TWinTbl& OpenGrid(const char* ATable) {
    Tester.reset();
    delete Grid.data();
    Grid = new TWinTbl(&Main, &Main);
    Grid->setGeometry(0, 0, 900, 600);
    Grid->InitByUser(Obj(ATable), nullptr, DB->CurrentUserId, true);
    Tester = std::make_unique<QAbstractItemModelTester>(
        Grid->Model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    Grid->show();
    Grid->Open();
    return *Grid;
  }
  int Column(const char* AField) {
    for (int c = 0; c < Grid->Model->columnCount(); ++c)
      if (Grid->Model->Columns()[c]->Fld()->Field() == AField) return c;
    ADD_FAILURE() << "no column " << AField;
    return -1;
  }
  // A click on the column's header, as the user makes it.
  void ClickHeader(int AColumn) {
    QHeaderView* header = Grid->vt->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(AColumn) + header->sectionSize(AColumn) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
  }
  // The arrow in the header: the column and "asc"/"desc", or "none".
  QString Arrow() {
    QHeaderView* header = Grid->vt->horizontalHeader();
    if (!header->isSortIndicatorShown() || header->sortIndicatorSection() < 0)
      return QStringLiteral("none");
    return QString::number(header->sortIndicatorSection()) +
           (header->sortIndicatorOrder() == Qt::AscendingOrder ? " asc" : " desc");
  }
  Variant Value(int ARow, const TFld* AFld) { return Grid->GetDataByIndexFld(ARow, AFld); }
  int Focused() {
    const QModelIndex current = Grid->vt->currentIndex();
    return Grid->FocusedRow && current.isValid() ? current.row() : -1;
  }
  // Copies of deal AId (its owner, client and sum) after every demo deal in the order of entry.
  void AddDealsLike(int AId, int ACount) {
    InTransaction([&] {
      for (int i = 0; i < ACount; ++i)
        Write(
            "insert into DEAL (DEAL_ID, DEAL_NUM, DEAL_DATE, CLIENT_ID, USR_ID, CURR_ID, "
            "DEAL_SUM) select next value for DEAL_ID, 'Д-' || :1, DEAL_DATE, CLIENT_ID, USR_ID, "
            "CURR_ID, DEAL_SUM from DEAL where DEAL_ID = :0",
            {AId, i});
    });
  }

  QPointer<TWinTbl> Grid;
  std::unique_ptr<QAbstractItemModelTester> Tester;
};

TEST_F(WinTblSortTest, TheDefaultSelectOfTheDealsReadsTheKeyIndexInOrder) {
  const QString pkIndex =
      Scalar(
          "select RDB$INDEX_NAME from RDB$RELATION_CONSTRAINTS where RDB$RELATION_NAME = 'DEAL' "
          "and RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'")
          .toString()
          .trimmed();
  ASSERT_FALSE(pkIndex.isEmpty());
  for (const char* user : {"zuvard", "ivanov"}) {
    SCOPED_TRACE(user);
    LoginAs(user);
    OpenGrid("DEAL");
    const QString sql = Grid->Model->IBSQLSelect().Sql();
    EXPECT_TRUE(sql.endsWith("order by\r\n  T0.DEAL_ID\r\n")) << sql.toStdString();
    const QString plan = Grid->Model->IBSQLSelect().Plan();
    EXPECT_TRUE(plan.contains("T0 ORDER " + pkIndex)) << plan.toStdString();
    EXPECT_FALSE(plan.contains("SORT")) << plan.toStdString();
    // The rows come in the order of entry.
    ASSERT_GE(Grid->Count(), 2);
    for (int i = 1; i < Grid->Count(); ++i)
      EXPECT_LT(VarAsInt(Grid->Model->RecIdAt(i - 1)), VarAsInt(Grid->Model->RecIdAt(i)));
  }
}

TEST_F(WinTblSortTest, HeaderClicksSortAscendingDescendingAndBackKeepingTheFocusedRecord) {
  LoginAs("sokolova");
  TObj* deal = Obj("DEAL");
  const TFld* sum = deal->GetFldByField("DEAL_SUM");
  // More deals than one screen, all with the sum of the record to be focused, which comes
  // before them among equal sums since the key closes every order.
  OpenGrid("DEAL");
  const int focused = VarAsInt(Grid->Model->RecIdAt(0));
  AddDealsLike(focused, 150);
  Grid->btReopenClick();
  Grid->GotoEnd();
  const int total = Grid->Count();
  Grid->btReopenClick();
  ASSERT_LT(Grid->Count(), total);
  Grid->SetRecId(focused);
  ASSERT_GE(Focused(), 0);
  EXPECT_EQ(Arrow(), "none");

  // The cursor while the grid reopens in the new order.
  std::vector<Qt::CursorShape> cursors;
  QObject::connect(Grid->Model.get(), &QAbstractItemModel::modelReset, Grid, [&] {
    cursors.push_back(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape()
                                                     : Qt::ArrowCursor);
  });
  const int sumCol = Column("DEAL_SUM");
  struct Step {
    const char* Arrow;
    int Order;  // 1 ascending by sum, -1 descending, 0 by the key
  };
  const Step steps[] = {{"asc", 1}, {"desc", -1}, {"none", 0}, {"asc", 1}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Arrow);
    cursors.clear();
    ClickHeader(sumCol);
    EXPECT_EQ(cursors, (std::vector<Qt::CursorShape>{Qt::WaitCursor, Qt::WaitCursor}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Arrow(), step.Order ? QString::number(sumCol) + " " + step.Arrow : "none");
    // The focused record stays focused; only a screen or so of rows was fetched.
    EXPECT_EQ(Grid->RecId(), Variant(focused));
    EXPECT_GE(Focused(), 0);
    EXPECT_LT(Grid->Count(), total);
    EXPECT_TRUE(Grid->Model->HasMore());
    for (int i = 1; i < Grid->Count(); ++i) {
      const double before = Value(i - 1, sum).toDouble(), after = Value(i, sum).toDouble();
      const int beforeId = VarAsInt(Grid->Model->RecIdAt(i - 1));
      const int afterId = VarAsInt(Grid->Model->RecIdAt(i));
      if (step.Order == 0 || before == after)
        ASSERT_LT(beforeId, afterId) << i;
      else
        ASSERT_EQ(before<after, step.Order> 0) << i;
    }
  }

  // A reference column sorts by what it shows: the client's name; the key keeps equal names
  // in the order of entry.
  const TFld* name = Obj("CLIENT")->GetFldByField("CLIENT_NAME");
  ClickHeader(Column("CLIENT_NAME"));
  EXPECT_EQ(Arrow(), QString::number(Column("CLIENT_NAME")) + " asc");
  EXPECT_TRUE(Grid->Model->IBSQLSelect().Sql().contains(
      QRegularExpression("order by\r\n  T[1-9]\\d*\\.CLIENT_NAME,\r\n  T0\\.DEAL_ID\r\n$")));
  EXPECT_EQ(Grid->RecId(), Variant(focused));
  Grid->GotoEnd();
  EXPECT_EQ(Grid->Count(), total);
  // The engine's own order of the names (their collation), among the rows the grid shows.
  QList<Variant> shown, expected;
  for (int i = 0; i < Grid->Count(); ++i) shown.append(Grid->Model->RecIdAt(i));
  auto all = DB->CreateIBSQLS();
  all->SetSql(
      "select D.DEAL_ID from DEAL D join CLIENT C on C.CLIENT_ID = D.CLIENT_ID "
      "order by C.CLIENT_NAME, D.DEAL_ID");
  all->ExecQuery();
  for (; !all->Eof(); all->Next())
    if (shown.contains(all->Field(0))) expected.append(all->Field(0));
  all->Close();
  EXPECT_EQ(shown, expected);
  EXPECT_NE(Value(0, name), Value(Grid->Count() - 1, name));

  // A refresh and a reopening keep the chosen order.
  Grid->btReopenClick();
  EXPECT_EQ(Arrow(), QString::number(Column("CLIENT_NAME")) + " asc");
  EXPECT_TRUE(Grid->Model->IBSQLSelect().Sql().contains("CLIENT_NAME,\r\n  T0.DEAL_ID\r\n"));
}

TEST_F(WinTblSortTest, TheDataWindowShowsTheAppliedFilterAndTheFetchedRows) {
  LoginAs("sokolova");
  QMdiArea area;
  area.resize(1000, 700);
  area.show();
  SetMainWindow(&area);
  const auto unset = qScopeGuard([] { SetMainWindow(nullptr); });
  OpenGrid("DEAL");
  AddDealsLike(VarAsInt(Grid->Model->RecIdAt(0)), 60);
  Grid->btReopenClick();
  Grid->GotoEnd();
  const int total = Grid->Count();
  auto* window = new TMDIData(&area, Obj("DEAL"));
  window->show();
  TWinTbl& grid = *window->WinData->WinTbl;
  ASSERT_TRUE(grid.StatusBar->isVisible());
  EXPECT_GT(grid.StatusBar->geometry().top(), grid.vt->geometry().bottom());
  QAction* filterBtn = grid.WinToolBar->GetByBtnType(btFilter)->Btn;
  const auto count = [&] { return grid.CountLabel->text(); };
  const auto shown = [&] {
    return grid.FilterLabel->isVisible() ? grid.FilterLabel->text() : QString();
  };
  EXPECT_EQ(count(), "Строк: " + QString::number(grid.Count()));
  EXPECT_LT(grid.Count(), total);
  EXPECT_EQ(shown(), "");
  EXPECT_FALSE(filterBtn->isChecked());
  grid.GotoEnd();
  EXPECT_EQ(count(), "Строк: " + QString::number(total) + " (все)");

  // A filter from the form: the command is pressed and the bar says so.
  ModalScript script;
  script.Then([&](QDialog& ACard) {
    auto* card = qobject_cast<TWinCard*>(&ACard);
    ASSERT_NE(card, nullptr);
    qobject_cast<QLineEdit*>(card->WinAtr->GetWinCtrlTreeByField("DEAL_NUM")->WinControl.data())
        ->setText("Д-1");
    card->WinBotBtns->GetButton(btOk)->click();
  });
  filterBtn->trigger();
  EXPECT_EQ(script.Pending(), 0);
  EXPECT_TRUE(filterBtn->isChecked());
  EXPECT_EQ(shown(), "Фильтр включен");
  grid.GotoEnd();
  EXPECT_GE(grid.Count(), 11);
  EXPECT_LT(grid.Count(), total);
  EXPECT_EQ(count(), "Строк: " + QString::number(grid.Count()) + " (все)");

  // Left with "Отмена", the filter stays, and so does its indication.
  script.Then([](QDialog& ACard) {
    qobject_cast<TWinCard*>(&ACard)->WinBotBtns->GetButton(btCancel)->click();
  });
  filterBtn->trigger();
  EXPECT_EQ(script.Pending(), 0);
  EXPECT_TRUE(filterBtn->isChecked());
  EXPECT_EQ(shown(), "Фильтр включен");

  // Cleared: all rows again, nothing pressed.
  script.Then([&](QDialog& ACard) {
    auto* card = qobject_cast<TWinCard*>(&ACard);
    card->WinBotBtns->GetButton(btClear)->click();
    card->WinBotBtns->GetButton(btOk)->click();
  });
  filterBtn->trigger();
  EXPECT_EQ(script.Pending(), 0);
  EXPECT_FALSE(filterBtn->isChecked());
  EXPECT_EQ(shown(), "");
  EXPECT_EQ(count(), "Строк: " + QString::number(grid.Count()));
  delete window;
}

}  // namespace
