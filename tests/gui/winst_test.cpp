// "Сводная таблица": settings chosen by dragging fields from the object's tree, the report
// built, saved through the ST card, reopened and saved under another name.
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "sttest.h"
#include "ui/tblmodel.h"

namespace {
using WinST = STTest;
}  // namespace

TEST_F(WinST, AReportIsBuiltSavedReopenedAndSavedAs) {
  Start("sokolova");
  const int before = Int("select count(*) from ST");
  TMDIST* window = &OpenST();
  EXPECT_EQ(window->windowTitle(), "Сводная таблица");
  TWinST* st = window->WinST;
  EXPECT_FALSE(st->Id().isAssigned());
  DealsByClientAndMonth(*st);
  EXPECT_EQ(st->beRow->text(), "Клиент>Название");
  EXPECT_EQ(st->beCol->text(), "Дата");
  EXPECT_EQ(st->beDat->text(), "Сумма");
  EXPECT_FALSE(st->cbRowGrp->isVisibleTo(st));
  EXPECT_TRUE(st->cbColGrp->isVisibleTo(st));
  EXPECT_EQ(st->cbColGrp->currentText(), "Месяц");
  EXPECT_FALSE(st->lbColHint->isVisibleTo(st));
  EXPECT_TRUE(st->WinTreeObj->DragMode());

  PressST(*st, btExecute);
  EXPECT_EQ(st->PC->currentIndex(), 1);
  const TPivotResult& result = st->Result();
  ASSERT_TRUE(result.HasRow && result.HasCol);
  EXPECT_TRUE(Headers(*st).startsWith("Название|"));
  EXPECT_TRUE(Headers(*st).endsWith("|Итого"));
  const int last = st->Model->rowCount() - 1;
  EXPECT_EQ(st->Model->CellText(last, 0), "Итого");
  EXPECT_EQ(st->Model->CellText(last, st->Model->columnCount() - 1),
            CellText(Scalar("select sum(DEAL_SUM) from DEAL"), ftNum182));
  // Labels and totals stand out; a plain cell does not.
  EXPECT_TRUE(st->Model->Highlighted(0, 0));
  EXPECT_TRUE(st->Model->Highlighted(last, 1));
  EXPECT_FALSE(st->Model->Highlighted(0, 1));

  // Saving an unsaved table creates its ST row through the card; the settings stay.
  {
    ModalScript script;
    script.Then(NameCard(QStringLiteral("Сделки по клиентам")));
    PressST(*st, btSave);
  }
  ASSERT_EQ(Int("select count(*) from ST"), before + 1);
  const int id = Int("select max(ST_ID) from ST");
  EXPECT_EQ(st->Id(), Variant(id));
  EXPECT_EQ(window->WinTbl->RecId(), Variant(id));
  EXPECT_EQ(st->beRow->text(), "Клиент>Название");
  // The list shows the stored settings of the row at once.
  const auto listed = [&](const QString& AText) {
    const QAbstractItemModel& list = *window->WinTbl->vt->model();
    const int row = window->WinTbl->vt->currentIndex().row();
    for (int c = 0; c < list.columnCount(); ++c)
      if (list.index(row, c).data().toString() == AText) return true;
    return false;
  };
  EXPECT_TRUE(listed("Сделки по клиентам"));
  EXPECT_TRUE(listed("Сделки"));
  EXPECT_TRUE(listed("Месяц"));
  TObj* deal = DB->ObjList->GetObjByTable("DEAL");
  const auto fld = [&](const char* AField) { return deal->GetFldByField(AField)->Id(); };
  const auto stored = [&](int AId, const char* AColumn) {
    return Scalar(QStringLiteral("select %1 from ST where ST_ID = :0").arg(AColumn), {AId});
  };
  const auto checkStored = [&](int AId) {
    EXPECT_EQ(stored(AId, "OBJ_ID"), Variant(deal->Id()));
    EXPECT_EQ(stored(AId, "ROWFLD_ID"),
              Variant(DB->ObjList->GetObjByTable("CLIENT")->GetFldByField("CLIENT_NAME")->Id()));
    EXPECT_EQ(stored(AId, "COLFLD_ID"), Variant(fld("DEAL_DATE")));
    EXPECT_EQ(stored(AId, "DATFLD_ID"), Variant(fld("DEAL_SUM")));
    EXPECT_TRUE(stored(AId, "ROWGRP_ID").isNull());
    EXPECT_EQ(stored(AId, "COLGRP_ID"), DB->DateGrpToCode(dgMonth));
    EXPECT_EQ(Int("select count(*) from STROWPT where ST_ID = :0", {AId}), 1);
    EXPECT_EQ(Int("select FLD_ID from STROWPT where ST_ID = :0", {AId}), fld("CLIENT_ID"));
    EXPECT_EQ(Int("select count(*) from STCOLPT where ST_ID = :0", {AId}), 0);
    EXPECT_EQ(Int("select count(*) from STDATPT where ST_ID = :0", {AId}), 0);
  };
  checkStored(id);

  // Reopened, the stored table comes back with its paths.
  CloseST(*window);
  window = &OpenST();
  st = window->WinST;
  window->WinTbl->SetRecId(id);
  EXPECT_EQ(st->Id(), Variant(id));
  EXPECT_EQ(st->cbObj->currentText(), "Сделка");
  EXPECT_EQ(st->beRow->text(), "Клиент>Название");
  EXPECT_EQ(st->beCol->text(), "Дата");
  EXPECT_EQ(st->cbColGrp->currentText(), "Месяц");
  EXPECT_EQ(st->PC->currentIndex(), 0);
  EXPECT_FALSE(st->ReadOnly());

  // Saved again with the column grouped by quarters: the same row, rewritten.
  st->SetColGrp(dgQuarter);
  PressST(*st, btSave);
  EXPECT_EQ(Int("select count(*) from ST"), before + 1);
  EXPECT_EQ(stored(id, "COLGRP_ID"), DB->DateGrpToCode(dgQuarter));
  st->SetColGrp(dgMonth);

  // "Сохранить как": a second row with the same settings.
  {
    ModalScript script;
    script.Then(NameCard(QStringLiteral("Копия")));
    PressST(*st, btSaveAs);
  }
  ASSERT_EQ(Int("select count(*) from ST"), before + 2);
  const int copy = Int("select max(ST_ID) from ST");
  EXPECT_NE(copy, id);
  EXPECT_EQ(st->Id(), Variant(copy));
  EXPECT_EQ(Scalar("select ST_NAME from ST where ST_ID = :0", {copy}), Variant("Копия"));
  checkStored(copy);
  EXPECT_EQ(stored(id, "COLGRP_ID"), DB->DateGrpToCode(dgQuarter));

  // "Новый": no record focused, empty settings, editable.
  PressST(*st, btNew);
  EXPECT_FALSE(st->Id().isAssigned());
  EXPECT_FALSE(window->WinTbl->RecId().isAssigned());
  EXPECT_EQ(st->Settings().Obj, nullptr);
  EXPECT_TRUE(st->lbRowHint->isVisibleTo(st));
  EXPECT_FALSE(st->ReadOnly());
}

TEST_F(WinST, PreconditionsSlotsAndReadOnly) {
  Start("sokolova");
  TMDIST& window = OpenST();
  TWinST& st = *window.WinST;
  EXPECT_TRUE(st.lbRowHint->isVisibleTo(&st));
  EXPECT_EQ(st.lbRowHint->text(), "Перетащите сюда поле строк");
  EXPECT_EQ(st.lbColHint->text(), "Перетащите сюда поле столбцов");
  EXPECT_EQ(st.lbDatHint->text(), "Перетащите сюда поле данных");
  {
    ModalScript script;
    script.Then(ErrorBox("Для построения отчета необходимо выбрать объект."));
    PressST(st, btExecute);
  }
  ChooseObj(st, QStringLiteral("Сделка"));
  {
    ModalScript script;
    script.Then(ErrorBox("Для построения отчета необходимо выбрать поле данных."));
    PressST(st, btExecute);
  }
  EXPECT_EQ(st.PC->currentIndex(), 0);

  // A date field offers its grouping preset to months; a text field hides it again.
  Drop(st, st.lbRowHint, {"DEAL_DATE"});
  EXPECT_TRUE(st.cbRowGrp->isVisibleTo(&st));
  EXPECT_EQ(st.cbRowGrp->currentText(), "Месяц");
  EXPECT_EQ(st.Settings().RowGrp, dgMonth);
  Drop(st, st.pnRow, {"DEAL_NUM"});
  EXPECT_FALSE(st.cbRowGrp->isVisibleTo(&st));
  EXPECT_EQ(st.Settings().RowGrp, dgNone);
  EXPECT_FALSE(st.AcceptsDrag(st.pnRow, st.cbObj));
  EXPECT_FALSE(st.AcceptsDrag(st.WinTreeObj, st.WinTreeObj->vt));

  // Without a column field the one data column carries the data field's caption; without a
  // row field the label column is hidden.
  Drop(st, st.pnCol, {"DEAL_DATE"});
  Drop(st, st.pnDat, {"DEAL_NUM"});
  st.acColClear->trigger();
  EXPECT_EQ(st.Settings().ColFld, nullptr);
  EXPECT_TRUE(st.lbColHint->isVisibleTo(&st));
  st.acRowClear->trigger();
  PressST(st, btExecute);
  EXPECT_EQ(Headers(st), "Номер");
  ASSERT_EQ(st.Model->rowCount(), 1);
  EXPECT_EQ(st.Model->CellText(0, 1), Scalar("select count(*) from DEAL").toString());

  // Read-only: settings are fixed and cannot be saved, the report can still be built.
  st.SetReadOnly(true);
  EXPECT_FALSE(st.cbObj->isEnabled());
  EXPECT_FALSE(st.WinTreeObj->DragMode());
  EXPECT_FALSE(st.acDatClear->isVisible());
  EXPECT_FALSE(st.WinToolBar->GetByBtnType(btSave)->Enabled());
  EXPECT_TRUE(st.WinToolBar->GetByBtnType(btExecute)->Enabled());
  st.ShowFirstPage();
  PressST(st, btExecute);
  EXPECT_EQ(st.PC->currentIndex(), 1);
}

TEST_F(WinST, ACancelledCardSavesNothing) {
  Start("sokolova");
  const int before = Int("select count(*) from ST");
  TWinST& st = *OpenST().WinST;
  DealsByClientAndMonth(st);
  {
    ModalScript script;
    script.Then(PressCardButton("btCancel"));
    PressST(st, btSave);
  }
  EXPECT_EQ(Int("select count(*) from ST"), before);
  EXPECT_FALSE(st.Id().isAssigned());
  EXPECT_EQ(st.beRow->text(), "Клиент>Название");
}

// The report's other views follow every build: the chart has a bar set per column and a bar
// per row label, totals left out; the context menu exports the matrix as shown.
TEST_F(WinST, TheChartAndTheExportFollowTheBuiltReport) {
  Start("sokolova");
  TWinST& st = *OpenST().WinST;
  DealsByClientAndMonth(st);
  PressST(st, btExecute);
  const TPivotResult& result = st.Result();
  const int rows = result.RowCount() - 1, cols = result.ColCount() - 1;
  ASSERT_GT(rows, 1);
  ASSERT_GT(cols, 1);
  QChart* chart = st.ChartView->chart();
  ASSERT_EQ(chart->series().size(), 1);
  auto* series = qobject_cast<QBarSeries*>(chart->series().constFirst());
  ASSERT_NE(series, nullptr);
  ASSERT_EQ(series->count(), cols);
  for (int c = 0; c < cols; ++c) {
    const QBarSet* set = series->barSets().at(c);
    EXPECT_EQ(set->label(), st.Model->ColumnCaption(c + 1));
    ASSERT_EQ(set->count(), rows);
    for (int r = 0; r < rows; ++r) {
      const Variant& cell = result.Cell(r, c);
      EXPECT_DOUBLE_EQ(set->at(r), cell.isAssigned() ? cell.toDouble() : 0.0);
    }
  }
  const auto* axis = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).constFirst());
  ASSERT_NE(axis, nullptr);
  EXPECT_EQ(axis->count(), rows);
  EXPECT_EQ(axis->at(0), st.Model->CellText(0, 0));

  // Exported as shown: the caption row, every row with the totals, money with its kopecks.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("report.csv"));
  {
    ModalScript script;
    script.Then([&](QDialog& ADialog) {
      auto* dialog = qobject_cast<QFileDialog*>(&ADialog);
      ASSERT_NE(dialog, nullptr);
      dialog->selectFile(path);
      static_cast<QDialog*>(dialog)->accept();
    });
    emit st.vt->customContextMenuRequested(QPoint(4, 4));
    auto* menu = st.vt->findChild<QMenu*>(QStringLiteral("GridMenu"));
    ASSERT_NE(menu, nullptr);
    menu->hide();
    menu->findChild<QAction*>(QStringLiteral("miExportCsv"))->trigger();
    EXPECT_EQ(script.Pending(), 0);
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList lines =
      QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1 + result.RowCount());
  EXPECT_TRUE(lines.constFirst().endsWith(QStringLiteral(";Итого")));
  EXPECT_TRUE(lines.constLast().startsWith(QStringLiteral("Итого;")));
  const Variant total = Scalar("select sum(DEAL_SUM) from DEAL");
  EXPECT_TRUE(lines.constLast().endsWith(u';' + total.toFixed(2).ToString(u",")));

  // Without a column field the chart has the one set of the data field.
  st.SetColFld(nullptr);
  PressST(st, btExecute);
  series = qobject_cast<QBarSeries*>(st.ChartView->chart()->series().constFirst());
  ASSERT_NE(series, nullptr);
  ASSERT_EQ(series->count(), 1);
  EXPECT_EQ(series->barSets().constFirst()->label(), "Сумма");
  EXPECT_EQ(series->barSets().constFirst()->count(), st.Result().RowCount() - 1);
}
