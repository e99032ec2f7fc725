/*
 * Adds context-menu commands to record grids and cards: export to Excel or CSV, print, print
 * preview and save to PDF. A menu action runs through Guarded, asks its source for a fresh
 * TGridData, and FetchRest reads the remaining rows in batches under a progress dialog the user
 * can stop. The rows are then written to a file or painted by RunPrint. Every dialog, including
 * the overwrite question, runs through ExecModal.
 */
#include "ui/gridcommands.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QSplitter>
#include <QStandardPaths>

#include "layouts/tbl.h"
#include "meta/obj.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/gridprint.h"
#include "ui/tblmodel.h"
#include "ui/wincard.h"
#include "ui/wintbl.h"

namespace {

// Rows per fetch while reading to the end.
constexpr int kFetchRows = 1000;

// A progress dialog that the user may stop; shown at once, so that a stop never depends on
// how long the step takes.
class TProgress {
 public:
  TProgress(QWidget* AOwner, const QString& ACaption) : FDialog(AOwner) {
    FDialog.setObjectName(QStringLiteral("ExportProgress"));
    FDialog.setWindowTitle(ACaption);
    FDialog.setCancelButtonText(QStringLiteral("Отмена"));
    FDialog.setWindowModality(Qt::WindowModal);
    // Auto-close and auto-reset are off so that reaching the maximum neither hides nor resets the
    // dialog. It stays open from reading to writing, and wasCanceled stays readable.
    FDialog.setAutoClose(false);
    FDialog.setAutoReset(false);
    FDialog.setMinimumDuration(0);
    FDialog.setMinimumWidth(360);
  }
  // ALabel with ADone of ATotal (0: not known); false when the user stopped.
  bool Step(const QString& ALabel, int ADone, int ATotal) {
    if (!FDialog.isVisible()) FDialog.show();
    FDialog.setLabelText(ALabel);
    FDialog.setMaximum(ATotal);
    // A total of 0 sets the maximum to 0, which shows a busy bar with no known end; the min keeps
    // an overshooting count from passing the maximum.
    FDialog.setValue(ATotal > 0 ? std::min(ADone, ATotal) : 0);
    // Events are processed here so that a click on Cancel is registered before wasCanceled is
    // asked.
    QCoreApplication::processEvents();
    return !FDialog.wasCanceled();
  }

 private:
  QProgressDialog FDialog;
};

bool FetchRest(TGridData& AData, TProgress& AProgress) {
  while (AData.HasMore()) {
    if (!AProgress.Step(QStringLiteral("Чтение строк: %1").arg(AData.RowCount()), AData.RowCount(),
                        0))
      return false;
    // A fetch that brings no rows ends the loop even if HasMore still answers true, so the loop
    // cannot spin forever.
    if (AData.FetchMore(kFetchRows) == 0) break;
  }
  return true;
}

// The save dialog: the proposed name in the user's documents folder.
QString AskFileName(QWidget* AOwner, const QString& AProposed, const QString& AFilter) {
  QFileDialog dialog(AOwner, QStringLiteral("Сохранить как"));
  dialog.setObjectName(QStringLiteral("SaveDialog"));
  // The question for an existing file is ours, through the one modal seam.
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(AFilter);
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  dialog.setDirectory(folder.isEmpty() ? QDir::homePath() : folder);
  dialog.selectFile(AProposed);
  // An empty path means the user cancelled, and every caller stops on it.
  if (ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  const QString path = dialog.selectedFiles().constFirst();
  // Answering No, or closing the question, counts as a cancel and returns an empty path.
  if (QFileInfo::exists(path) &&
      MsgDlgPos(QStringLiteral("Файл \"%1\" уже существует. Заменить его?")
                    .arg(QDir::toNativeSeparators(path)),
                TMsgDlgType::Confirmation, TMsgDlgBtn::Yes | TMsgDlgBtn::No, AOwner) != mrYes)
    return QString();
  return path;
}

// The columns of a record grid as shown: in the order of the header, hidden ones left out.
class TWinTblGridData : public TGridData {
 public:
  explicit TWinTblGridData(TWinTbl& AWinTbl) : FWinTbl(AWinTbl) {
    const QHeaderView& header = *AWinTbl.vt->horizontalHeader();
    TTblModel& model = *AWinTbl.Model;
    // Columns go in visual order. For example, with logical column 2 dragged to the front and
    // logical 1 hidden, the visual order 2, 0, 1 gives FLogical {2, 0}, so exported column 0 reads
    // model column 2.
    for (int visual = 0; visual < header.count(); ++visual) {
      const int logical = header.logicalIndex(visual);
      if (header.isSectionHidden(logical)) continue;
      FColumns.push_back({model.headerData(logical, Qt::Horizontal).toString(),
                          model.ColumnFldType(logical), header.sectionSize(logical)});
      FLogical.push_back(logical);
    }
  }
  QString Caption() const override {
    // A grid without an object uses its window title as the caption.
    return FWinTbl.Obj() ? FWinTbl.Obj()->Capt2() : FWinTbl.windowTitle();
  }
  const std::vector<TGridColumn>& Columns() const override { return FColumns; }
  int RowCount() const override { return FWinTbl.Model->Count(); }
  bool HasMore() const override { return FWinTbl.Model->HasMore(); }
  int FetchMore(int ACount) override { return FWinTbl.Model->FetchRows(ACount); }
  Variant Value(int ARow, int AColumn) const override {
    return FWinTbl.Model->CellValue(ARow, FLogical[static_cast<std::size_t>(AColumn)]);
  }

 private:
  TWinTbl& FWinTbl;
  std::vector<TGridColumn> FColumns;
  std::vector<int> FLogical;
};

void RunPrint(QWidget* AOwner, TPrintMode AMode, const QString& AProposed,
              const std::function<void(QPrinter&)>& APaint) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(AProposed);
  switch (AMode) {
    case TPrintMode::Print: {
      QPrintDialog dialog(&printer, AOwner);
      if (ExecModal(dialog) == QDialog::Accepted) APaint(printer);
      break;
    }
    case TPrintMode::Preview: {
      QPrintPreviewDialog dialog(&printer, AOwner);
      dialog.setObjectName(QStringLiteral("PrintPreview"));
      dialog.setWindowTitle(QStringLiteral("Предварительный просмотр: ") + AProposed);
      dialog.resize(900, 700);
      // The preview repaints on every change of its settings; an error shows once per paint.
      QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                       [&](QPrinter* APrinter) { Guarded([&] { APaint(*APrinter); })(); });
      ExecModal(dialog);
      break;
    }
    case TPrintMode::Pdf: {
      const QString path = AskFileName(AOwner, AProposed + QStringLiteral(".pdf"),
                                       QStringLiteral("Документ PDF (*.pdf)"));
      // A cancelled save dialog returns before anything is painted.
      if (path.isEmpty()) return;
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(path);
      APaint(printer);
      break;
    }
  }
}

QString DatedName(const QString& ACaption) {
  QString name = ExportFileName(ACaption, QDate::currentDate(), TExportFormat::Csv);
  // The dated name comes from the CSV form of the name without its four-character extension. It
  // serves as the document name, the preview title, and, with ".pdf" added, the proposed PDF file.
  name.chop(4);  // ".csv"
  return name;
}

}  // namespace

bool FetchAllRows(TGridData& AData, QWidget* AOwner) {
  // When every row is already loaded, no progress dialog is shown at all.
  if (!AData.HasMore()) return true;
  TProgress progress(AOwner, AData.Caption());
  return FetchRest(AData, progress);
}

bool ExportGrid(TGridData& AData, TExportFormat AFormat, QWidget* AOwner) {
  const QString path = AskFileName(
      AOwner, ExportFileName(AData.Caption(), QDate::currentDate(), AFormat),
      AFormat == TExportFormat::Xlsx ? QStringLiteral("Книга Excel (*.xlsx)")
                                     : QStringLiteral("Текст CSV, разделитель \";\" (*.csv)"));
  // The file name is asked first, so cancelling the save dialog reads no rows.
  if (path.isEmpty()) return false;
  TProgress progress(AOwner, AData.Caption());
  // Stopping while rows are read writes nothing and returns false.
  if (!FetchRest(AData, progress)) return false;
  // The same dialog then shows the writing with a known total, and a stop there returns false
  // through the callback.
  return WriteGridFile(AData, AFormat, path, [&](int ADone, int ATotal) {
    return progress.Step(QStringLiteral("Запись строк: %1 из %2").arg(ADone).arg(ATotal), ADone,
                         ATotal);
  });
}

void PrintGrid(TGridData& AData, TPrintMode AMode, QWidget* AOwner) {
  // Printing starts only after all rows are read; a stop during reading prints nothing.
  if (!FetchAllRows(AData, AOwner)) return;
  // The page header is made once, so every repaint of the preview uses the same header.
  const TPageHeader header = CurrentPageHeader(AData.Caption());
  RunPrint(AOwner, AMode, DatedName(AData.Caption()),
           [&](QPrinter& APrinter) { PrintGridPages(AData, header, APrinter); });
}

void PrintContent(QWidget& AContent, const QString& ACaption, TPrintMode AMode, QWidget* AOwner) {
  const TPageHeader header = CurrentPageHeader(ACaption);
  RunPrint(AOwner, AMode, DatedName(ACaption),
           [&](QPrinter& APrinter) { PrintWidgetPage(AContent, header, APrinter); });
}

namespace {

void AddPrintActions(QMenu& AMenu, const std::function<void(TPrintMode)>& ARun) {
  const std::pair<TPrintMode, QString> items[] = {
      {TPrintMode::Print, QStringLiteral("Печать…")},
      {TPrintMode::Preview, QStringLiteral("Предварительный просмотр…")},
      {TPrintMode::Pdf, QStringLiteral("Сохранить в PDF…")}};
  // Object names are matched to items by position and must stay in the same order.
  const char* names[] = {"miPrint", "miPrintPreview", "miPrintPdf"};
  int i = 0;
  for (const auto& [mode, text] : items) {
    QAction* action = AMenu.addAction(text);
    action->setObjectName(QString::fromLatin1(names[i++]));
    QObject::connect(action, &QAction::triggered, &AMenu,
                     Guarded([ARun, mode = mode] { ARun(mode); }));
  }
}

}  // namespace

void AddGridCommands(QAbstractItemView& AView, TGridDataSource ASource) {
  // The menu is a child of the view and is destroyed with it, which also drops its connections.
  auto* menu = new QMenu(&AView);
  menu->setObjectName(QStringLiteral("GridMenu"));
  QWidget* owner = &AView;
  const std::pair<TExportFormat, QString> exports[] = {
      {TExportFormat::Xlsx, QStringLiteral("Экспорт в Excel (.xlsx)…")},
      {TExportFormat::Csv, QStringLiteral("Экспорт в CSV (.csv)…")}};
  for (const auto& [format, text] : exports) {
    QAction* action = menu->addAction(text);
    action->setObjectName(format == TExportFormat::Xlsx ? QStringLiteral("miExportXlsx")
                                                        : QStringLiteral("miExportCsv"));
    // The source is called on each trigger, so every export sees the header order and hidden
    // columns as they are at that moment.
    QObject::connect(action, &QAction::triggered, menu, Guarded([ASource, owner, format = format] {
                       ExportGrid(*ASource(), format, owner);
                     }));
  }
  menu->addSeparator();
  AddPrintActions(*menu,
                  [ASource, owner](TPrintMode AMode) { PrintGrid(*ASource(), AMode, owner); });
  AView.setContextMenuPolicy(Qt::CustomContextMenu);
  // The requested position is in viewport coordinates for an item view, so it is mapped from the
  // viewport, not from the view.
  QObject::connect(
      &AView, &QWidget::customContextMenuRequested, menu,
      [menu, &AView](const QPoint& APos) { menu->popup(AView.viewport()->mapToGlobal(APos)); });
}

std::unique_ptr<TGridData> WinTblGridData(TWinTbl& AWinTbl) {
  return std::make_unique<TWinTblGridData>(AWinTbl);
}

void AddWinTblCommands(TWinTbl& AWinTbl) {
  TWinTbl* grid = &AWinTbl;
  // The data object is rebuilt from the grid's current model and header each time a command runs.
  AddGridCommands(*AWinTbl.vt, [grid] { return WinTblGridData(*grid); });
}

void AddCardPrintCommands(TWinCard& ACard) {
  QWidget* area = ACard.AtrPanel;
  // A card without an attribute panel gets no print menu.
  if (!area) return;
  auto* menu = new QMenu(area);
  menu->setObjectName(QStringLiteral("CardMenu"));
  TWinCard* card = &ACard;
  AddPrintActions(*menu, [card](TPrintMode AMode) {
    // The record as shown: the fields with the detail pages under them, without the buttons.
    QWidget* content = card->Sp ? static_cast<QWidget*>(card->Sp) : card->AtrPanel;
    // The card is the owner, so the print dialogs and the overwrite question are parented to it.
    PrintContent(*content, card->windowTitle(), AMode, card);
  });
  area->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(area, &QWidget::customContextMenuRequested, menu,
                   [menu, area](const QPoint& APos) { menu->popup(area->mapToGlobal(APos)); });
}
