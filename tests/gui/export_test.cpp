// Export and print of grids and cards on the demo database: files read back, a stopped export
// that leaves nothing behind, pages counted from the PDF files.
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMdiArea>
#include <QMenu>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include "app/mdilist.h"
#include "db/errors.h"
#include "db/fbclient.h"
#include "db/fixed.h"
#include "db/tdb.h"
#include "guitest.h"
#include "meta/obj.h"
#include "ui/gridcommands.h"
#include "ui/gridexport.h"
#include "ui/gridprint.h"
#include "ui/mdi.h"
#include "ui/tblmodel.h"
#include "ui/windata.h"
#include "ui/windet.h"
#include "ui/winselval.h"
#include "ui/wintbl.h"

namespace {

// The contents of entry AName of a zip archive, found through its central directory; stored
// and deflated entries only.
QByteArray ZipEntry(const QByteArray& AZip, const QString& AName) {
  // The reads follow the ZIP layout: the end-of-central-directory record, found by its signature
  // searched from the end, gives the entry count at +10 and the directory offset at +16. Each
  // central header gives the method, packed and unpacked sizes, name length and local header
  // offset.
  auto u16 = [&](qsizetype AAt) { return qFromLittleEndian<quint16>(AZip.constData() + AAt); };
  auto u32 = [&](qsizetype AAt) { return qFromLittleEndian<quint32>(AZip.constData() + AAt); };
  const qsizetype end = AZip.lastIndexOf(QByteArray("PK\x05\x06", 4));
  if (end < 0) return QByteArray();
  qsizetype at = u32(end + 16);
  for (int i = 0, n = u16(end + 10); i < n; ++i) {
    const int method = u16(at + 10);
    const quint32 packed = u32(at + 20), size = u32(at + 24);
    const int nameLength = u16(at + 28);
    const QByteArray name = AZip.mid(at + 46, nameLength);
    const qsizetype local = u32(at + 42);
    // Steps to the next central header past this one's name, extra field and comment, so the walk
    // continues even when this entry is not the one wanted.
    at += 46 + nameLength + u16(at + 30) + u16(at + 32);
    if (QString::fromUtf8(name) != AName) continue;
    // The data starts after the 30-byte local header and that header's own name and extra field,
    // whose lengths may differ from the central copy's.
    const qsizetype data = local + 30 + u16(local + 26) + u16(local + 28);
    // Method 0 is stored, so the packed bytes are the contents; any other method is inflated as
    // deflate below.
    if (method == 0) return AZip.mid(data, packed);
    QByteArray out(static_cast<qsizetype>(size), '\0');
    z_stream zs{};
    // A negative window size makes zlib read a raw deflate stream with no zlib header, as zip
    // entries are stored.
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return QByteArray();
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AZip.constData() + data));
    zs.avail_in = packed;
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = size;
    // One call with Z_FINISH into a buffer of the declared size; anything but Z_STREAM_END gives
    // an empty result.
    const int result = inflate(&zs, Z_FINISH);
    inflateEnd(&zs);
    return result == Z_STREAM_END ? out : QByteArray();
  }
  return QByteArray();
}

// Empty when the file cannot be opened, so a missing export fails the comparisons that follow
// rather than throwing.
QByteArray ReadAll(const QString& APath) {
  QFile file(APath);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Pages of a PDF file: its page objects (not the page tree's nodes).
int PdfPages(const QString& APath) {
  // The negative lookahead keeps "/Type /Pages" from matching, so only page objects are counted.
  static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
  return static_cast<int>(QString::fromLatin1(ReadAll(APath)).count(page));
}

// A paint device that keeps the texts painted on it.
class TextRecorder : public QPaintDevice {
 public:
  // Filled by the engine through references; declared before FEngine so both lists exist when the
  // engine is built.
  QStringList Texts;
  QList<QSize> Pictures;
  // The engine is mutable because this override is const yet must hand out a writable engine.
  QPaintEngine* paintEngine() const override { return &FEngine; }

 protected:
  // A page of 9000 by 13000 device pixels at 1200 dpi, the same rectangle and resolution the card
  // test paints into.
  int metric(PaintDeviceMetric AMetric) const override {
    switch (AMetric) {
      case PdmWidth:
        return 9000;
      case PdmHeight:
        return 13000;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 1200;
      case PdmDepth:
        return 32;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
      default:
        return QPaintDevice::metric(AMetric);
    }
  }

 private:
  class Engine : public QPaintEngine {
   public:
    Engine(QStringList& ATexts, QList<QSize>& APictures)
        : QPaintEngine(AllFeatures), FTexts(ATexts), FPictures(APictures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    // Only sizes of pixmaps and images are kept, so a test can check how many pictures were drawn
    // and how large they were.
    void drawPixmap(const QRectF&, const QPixmap& APixmap, const QRectF&) override {
      FPictures << APixmap.size();
    }
    void drawImage(const QRectF&, const QImage& AImage, const QRectF&,
                   Qt::ImageConversionFlags) override {
      FPictures << AImage.size();
    }
    // Each text item's string is kept as one entry; paths and polygons below are dropped, so lines
    // and frames leave no trace.
    void drawTextItem(const QPointF&, const QTextItem& AItem) override { FTexts << AItem.text(); }
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    Type type() const override { return User; }

   private:
    QStringList& FTexts;
    QList<QSize>& FPictures;
  };
  mutable Engine FEngine{Texts, Pictures};
};

// The save dialog of a command: checks the proposed file name and answers APath.
TAnswer SaveAs(const QString& AProposed, const QString& APath) {
  // The returned answer runs when the save dialog comes up; the fatal assertions only end this
  // lambda, leaving the dialog open.
  return [=](QDialog& ADialog) {
    auto* dialog = qobject_cast<QFileDialog*>(&ADialog);
    ASSERT_NE(dialog, nullptr) << ADialog.windowTitle().toStdString();
    ASSERT_FALSE(dialog->selectedFiles().isEmpty());
    // Compares only the file name part, since the dialog's proposal may carry a directory.
    EXPECT_EQ(QFileInfo(dialog->selectedFiles().constFirst()).fileName(), AProposed);
    dialog->selectFile(APath);
    static_cast<QDialog*>(dialog)->accept();  // as the "Save" button does
  };
}

// Runs command AName of the context menu AMenuName that a right click on AWidget opens.
void RunContextCommand(QWidget& AWidget, const char* AMenuName, const char* AName) {
  // Emitting the signal stands in for a right click; the slot it reaches must pop up the named
  // menu, which the visibility check confirms.
  emit AWidget.customContextMenuRequested(QPoint(4, 4));
  auto* menu = AWidget.findChild<QMenu*>(QString::fromLatin1(AMenuName));
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  QAction* action = menu->findChild<QAction*>(QString::fromLatin1(AName));
  ASSERT_NE(action, nullptr) << AName;
  // The menu is hidden before the action runs, as choosing an item closes it, and trigger then
  // runs the command with its dialogs answered by any active ModalScript.
  menu->hide();
  action->trigger();
}

class ExportTest : public DemoGuiTest {
 protected:
  // The area is shown and made the main window before any test opens a window, and the temporary
  // directory must exist before files are saved into it.
  void SetUp() override {
    DemoGuiTest::SetUp();
    Area.resize(1000, 700);
    Area.show();
    SetMainWindow(&Area);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Area));
    ASSERT_TRUE(Dir.isValid());
  }
  void TearDown() override {
    // The window list is released before the main window is cleared and the base class tears down.
    List.reset();
    SetMainWindow(nullptr);
    DemoGuiTest::TearDown();
  }

  // ACount more rates of the dollar, a day apart from 2030 on, in one statement.
  static void AddRates(int ACount) {
    // The rates start at 90 and rise by 0.01 per row, wrapping every 1000. With i = 9 the rate is
    // 90 + 9 * 0.01 = 90.09, the line the CSV check looks for.
    const QString sql = QStringLiteral(
                            "execute block as\n"
                            "declare i integer = 0;\n"
                            "declare c integer;\n"
                            "begin\n"
                            "  select CURR_ID from CURR where CURR_CODE = 'USD' into :c;\n"
                            "  while (i < %1) do\n"
                            "  begin\n"
                            "    insert into CURRATE (CURRATE_ID, CURR_ID, CURRATE_DATE, "
                            "CURRATE_VALUE) values (next value for CURRATE_ID, :c, "
                            "dateadd(:i day to date '2030-01-01'), 90 + mod(:i, 1000) * 0.01);\n"
                            "    i = i + 1;\n"
                            "  end\n"
                            "end")
                            .arg(ACount);
    // The whole block runs as one statement inside a single transaction, so even 100000 rows take
    // one round trip.
    InTransaction([&] {
      auto s = DB->CreateIBSQLC();
      s->SetSql(sql, false);
      s->ExecQuery();
    });
  }
  // The rates' data window, open on its first rows.
  TWinTbl& OpenRates() {
    // A null result records a failure, but the dereference below still follows.
    auto* window = qobject_cast<TMDIData*>(List->Show(mtData, Obj("CURRATE")));
    EXPECT_NE(window, nullptr);
    return *window->WinData->WinTbl;
  }
  QString Path(const QString& AName) const { return Dir.filePath(AName); }
  // The caption, a space, today as dd.MM.yyyy, a dot and the extension: the name the save dialog
  // is expected to propose.
  static QString Proposed(const QString& ACaption, const char* AExtension) {
    return ACaption + ' ' + QDate::currentDate().toString("dd.MM.yyyy") + '.' + AExtension;
  }

  QTemporaryDir Dir;
  QMdiArea Area;
  // Built on the area, so the windows it shows open inside the MDI area.
  std::unique_ptr<TMDIList> List = std::make_unique<TMDIList>(&Area);
};

TEST(ExportFormat, CsvFieldsAreWhatRussianSpreadsheetsRead) {
  const struct {
    Variant Value;
    TFldType FldType;
    const char* Text;
  } cases[] = {
      {Variant(Fixed4::FromUnits(12345678)), ftNum182, "1234,57"},
      {Variant(Fixed4::FromUnits(-5)), ftNum184, "-0,0005"},
      {Variant(Fixed4::FromUnits(20000)), ftNum183, "2,000"},
      {Variant(1234567), ftInt, "1234567"},
      {Variant(QDate(2026, 2, 1)), ftDate, "01.02.2026"},
      {Variant(1), ftBoolean, "да"},
      {Variant(0), ftBoolean, ""},
      {Variant::Null(), ftNum182, ""},
      {Variant("ООО \"Ромашка\"; склад"), ftString, "\"ООО \"\"Ромашка\"\"; склад\""},
      {Variant("две\nстроки"), ftString, "\"две\nстроки\""},
      {Variant("просто"), ftString, "просто"},
  };
  // Fixed4 counts ten-thousandths, so 12345678 units is 1234.5678, which ftNum182 writes with two
  // decimals as "1234,57". A value holding ";", a quote or a line break is quoted with its inner
  // quotes doubled.
  for (const auto& c : cases)
    EXPECT_EQ(CsvField(c.Value, c.FldType), QString::fromUtf8(c.Text)) << c.Text;
  EXPECT_EQ(SpreadsheetDay(QDate(2026, 2, 1)), 46054.0);
  // The colon is dropped from the caption when the file name is built.
  EXPECT_EQ(ExportFileName("Курсы: валют", QDate(2026, 12, 13), TExportFormat::Xlsx),
            "Курсы валют 13.12.2026.xlsx");
}

// Two rows of three columns, all fetched.
class SmallGrid : public TGridData {
 public:
  QString Caption() const override { return "Проба"; }
  const std::vector<TGridColumn>& Columns() const override { return FColumns; }
  int RowCount() const override { return 2; }
  // Column 2 holds 12345 and 24690 units, 1.2345 and 2.469, which ftNum182 writes as "1,23" and
  // "2,47".
  Variant Value(int ARow, int AColumn) const override {
    if (AColumn == 0) return Variant(QString("строка %1").arg(ARow));
    if (AColumn == 1) return Variant(QDate(2026, 1, 1 + ARow));
    return Variant(Fixed4::FromUnits(12345 * (ARow + 1)));
  }

 private:
  std::vector<TGridColumn> FColumns{
      {"Имя", ftString, 150}, {"Дата", ftDate, 70}, {"Сумма", ftNum182, 100}};
};

TEST(ExportFormat, AFileThatCannotBeWrittenEndsInAClearMessageAndLeavesNothing) {
  QTemporaryDir dir;
  // The subdirectory "нет" does not exist, so every write below must fail to create its file.
  const QString missing = dir.filePath("нет/такой");
  const SmallGrid grid;
  for (TExportFormat format : {TExportFormat::Csv, TExportFormat::Xlsx}) {
    const QString path = missing + "." + ExportExtension(format);
    try {
      WriteGridFile(grid, format, path, {});
      ADD_FAILURE() << "written: " << path.toStdString();
    } catch (const Exception& e) {
      // A file error names the native path and is followed by a reason after ": "; the PDF error
      // below instead ends the message with a full stop.
      EXPECT_TRUE(e.Message().startsWith("Не удалось записать файл \"" +
                                         QDir::toNativeSeparators(path) + "\": "))
          << e.Message().toStdString();
    }
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(missing + ".pdf");
  try {
    PrintGridPages(grid, CurrentPageHeader(grid.Caption()), printer);
    ADD_FAILURE() << "printed";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              "Не удалось записать файл \"" + QDir::toNativeSeparators(missing) + ".pdf\".");
  }
  // Hidden entries are listed too, so any temporary file left by a failed write would show up
  // here.
  EXPECT_TRUE(
      QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
  // Written where it can be: both complete, nothing else beside them.
  for (TExportFormat format : {TExportFormat::Csv, TExportFormat::Xlsx})
    EXPECT_TRUE(WriteGridFile(grid, format, dir.filePath("проба." + ExportExtension(format)), {}));
  // Exactly the two finished files, with no leftover working files beside them.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            (QStringList{"проба.csv", "проба.xlsx"}));
  EXPECT_EQ(ReadAll(dir.filePath("проба.csv")),
            "\xEF\xBB\xBFИмя;Дата;Сумма\r\nстрока 0;01.01.2026;1,23\r\n"
            "строка 1;02.01.2026;2,47\r\n");
}

TEST_F(ExportTest, TheRatesGridExportsEveryRowToCsvAndXlsxAsShown) {
  LoginAs("orlova");
  AddRates(120);
  TWinTbl& grid = OpenRates();
  const int rows = Int("select count(*) from CURRATE");
  // The model has not fetched every row yet, so the export itself must fetch the rest; the count
  // check below proves it did.
  ASSERT_LT(grid.Count(), rows);  // rows are still to be fetched
  const QString caption = Obj("CURRATE")->Capt2();
  QStringList captions;
  for (int c = 0; c < grid.Model->columnCount(); ++c)
    captions << grid.Model->headerData(c, Qt::Horizontal).toString();
  ASSERT_EQ(captions.size(), 3);

  ModalScript script;
  // The script answers the two save dialogs in the order the commands open them, CSV first.
  script.Then(SaveAs(Proposed(caption, "csv"), Path("rates.csv")))
      .Then(SaveAs(Proposed(caption, "xlsx"), Path("rates.xlsx")));
  RunContextCommand(*grid.vt, "GridMenu", "miExportCsv");
  RunContextCommand(*grid.vt, "GridMenu", "miExportXlsx");
  EXPECT_EQ(script.Pending(), 0);
  EXPECT_EQ(grid.Count(), rows);

  // CSV: a BOM, ";" between the captions as shown, a line per row, numbers with their digits.
  const QByteArray csv = ReadAll(Path("rates.csv"));
  ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
  // The BOM is three bytes, so it is cut off before decoding.
  QStringList lines = QString::fromUtf8(csv.mid(3)).split("\r\n");
  // The last row ends with "\r\n" too, so the split leaves one empty string at the end, and the
  // header plus one line per row remain.
  ASSERT_EQ(lines.takeLast(), "");
  ASSERT_EQ(lines.size(), rows + 1);
  EXPECT_EQ(lines[0], captions.join(';'));
  EXPECT_TRUE(lines.contains("USD;01.02.2026;80,1500")) << lines.mid(0, 5).join('|').toStdString();
  EXPECT_TRUE(lines.contains("USD;10.01.2030;90,0900"));

  // xlsx: the sheet's rows, a number, a date as its day number and the Cyrillic captions.
  const QByteArray xlsx = ReadAll(Path("rates.xlsx"));
  ASSERT_FALSE(xlsx.isEmpty());
  const QString sheet = QString::fromUtf8(ZipEntry(xlsx, "xl/worksheets/sheet1.xml"));
  ASSERT_FALSE(sheet.isEmpty());
  const QString strings = QString::fromUtf8(ZipEntry(xlsx, "xl/sharedStrings.xml"));
  // One sheet row for the captions plus one per table row.
  EXPECT_EQ(sheet.count("<row "), rows + 1);
  // Numbers are written with all the digits a double has.
  static const QRegularExpression rate(QStringLiteral("<v>(80\\.1[0-9]*)</v>"));
  const QRegularExpressionMatch number = rate.match(sheet);
  ASSERT_TRUE(number.hasMatch());
  EXPECT_DOUBLE_EQ(number.captured(1).toDouble(), 80.15);
  EXPECT_TRUE(sheet.contains("<v>46054</v>"));  // 01.02.2026
  for (const QString& text : captions)
    EXPECT_TRUE(sheet.contains(">" + text.toHtmlEscaped() + "<") ||
                strings.contains(">" + text.toHtmlEscaped() + "<"))
        << text.toStdString();
  // Only the two exports are in the directory, with no working files left behind.
  EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(ExportTest, AnExportOfAHundredThousandRowsStoppedHalfwayLeavesNoFile) {
  LoginAs("orlova");
  AddRates(100000);
  // Each format runs on a fresh window over the same 100000 added rows.
  for (const auto& [menu, file] :
       {std::pair{"miExportXlsx", "rates.xlsx"}, std::pair{"miExportCsv", "rates.csv"}}) {
    SCOPED_TRACE(file);
    TWinTbl& grid = OpenRates();
    // An older file of the same name stays as it was.
    {
      QFile old(Path(file));
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("old");
    }
    int stoppedAt = -1, total = -1;
    QTimer watch;
    // A zero interval fires at every turn of the event loop, which keeps turning while the modal
    // progress dialog runs.
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* progress = Area.findChild<QProgressDialog*>("ExportProgress");
      // Stopped while writing, halfway through the rows.
      if (!progress || progress->maximum() == 0 || progress->value() < progress->maximum() / 2)
        return;
      stoppedAt = progress->value();
      total = progress->maximum();
      // Stopped first so the click fires once even though the loop keeps turning.
      watch.stop();
      auto* cancel = progress->findChild<QPushButton*>();
      ASSERT_NE(cancel, nullptr);
      QTest::mouseClick(cancel, Qt::LeftButton);
    });
    watch.start();
    ModalScript script;
    // Because the file already exists, the save dialog is followed by a replace confirmation that
    // is answered Yes.
    script
        .Then(SaveAs(Proposed(Obj("CURRATE")->Capt2(), QFileInfo(file).suffix().toLatin1()),
                     Path(file)))
        .Then(Box(
            "Подтверждение",
            "Файл \"" + QDir::toNativeSeparators(Path(file)) + "\" уже существует. Заменить его?",
            QMessageBox::Yes));
    RunContextCommand(*grid.vt, "GridMenu", menu);
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_EQ(total, Int("select count(*) from CURRATE"));
    EXPECT_GT(stoppedAt, 0);
    EXPECT_LT(stoppedAt, total);
    // A stopped export keeps the earlier file's contents, so the result must be written somewhere
    // else until it is finished.
    EXPECT_EQ(ReadAll(Path(file)), "old");
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{file});
    // Removed so the next format's directory check starts again from one file.
    QFile::remove(Path(file));
  }
}

TEST_F(ExportTest, AGridOfThreePagesPrintsToAPdfOfThreePagesWithItsHeaderOnEach) {
  LoginAs("orlova");
  TWinTbl& grid = OpenRates();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  // Rows per page are measured with a throwaway header; this count is what the three-page layout
  // is built from.
  const int perPage =
      TGridPages(*WinTblGridData(grid), CurrentPageHeader("x"), printer).RowsPerPage();
  ASSERT_GT(perPage, 10);
  // Two full pages and half of a third: with 40 rows a page, 100 rows print as 40, 40 and 20.
  const int rows = 2 * perPage + perPage / 2;
  // Adds only the rows missing beyond the demo table's own count, and the reopen then shows them.
  AddRates(rows - Int("select count(*) from CURRATE"));
  grid.btReopenClick();

  ModalScript script;
  script.Then(SaveAs(Proposed(Obj("CURRATE")->Capt2(), "pdf"), Path("rates.pdf")));
  RunContextCommand(*grid.vt, "GridMenu", "miPrintPdf");
  EXPECT_EQ(script.Pending(), 0);
  EXPECT_EQ(grid.Count(), rows);
  EXPECT_EQ(PdfPages(Path("rates.pdf")), 3);

  // Each page: the window's caption, the user, the date and the captions' row.
  auto data = WinTblGridData(grid);
  // The same layout is rebuilt with the real caption so that each page can be painted again and
  // its texts read.
  const TGridPages pages(*data, CurrentPageHeader(Obj("CURRATE")->Capt2()), printer);
  ASSERT_EQ(pages.PageCount(), 3);
  for (int page = 0; page < 3; ++page) {
    TextRecorder recorder;
    QPainter painter(&recorder);
    pages.PaintPage(painter, page);
    painter.end();
    EXPECT_TRUE(recorder.Texts.contains(Obj("CURRATE")->Capt2()));
    EXPECT_TRUE(recorder.Texts.contains("Пользователь: " + DB->CurrentUserName));
    EXPECT_TRUE(recorder.Texts.contains(QDate::currentDate().toString("dd.MM.yyyy")));
    for (const TGridColumn& column : data->Columns())
      EXPECT_TRUE(recorder.Texts.join(' ').remove(QChar(0x200B)).contains(column.Caption)) << page;
    // What fits on screen fits on paper: no date or amount is cut.
    EXPECT_FALSE(recorder.Texts.join('|').contains(QChar(0x2026)))
        << recorder.Texts.join('|').toStdString();
    EXPECT_TRUE(recorder.Texts.contains(QString("Страница %1 из 3").arg(page + 1)));
  }
}

TEST_F(ExportTest, ADealsCardPrintsToAPdfOfOnePageUnderItsCaptionAndItsTabsExport) {
  LoginAs("sokolova");
  auto* deals = qobject_cast<TMDIData*>(List->Show(mtData, Obj("DEAL")));
  ASSERT_NE(deals, nullptr);
  TWinTbl& grid = *deals->WinData->WinTbl;
  grid.vt->setCurrentIndex(grid.Model->index(0, 0));
  const QString caption = Obj("DEAL")->Capt();
  QSize contentSize;
  TextRecorder recorder;
  ModalScript script;
  script
      .Then([&](QDialog& ACard) {
        EXPECT_EQ(ACard.windowTitle(), caption);
        // The deal's lines on the first tab export like any grid.
        auto* book = ACard.findChild<TWinDetBook*>();
        ASSERT_NE(book, nullptr);
        // Item 0 is the first tab, which here is a detail grid.
        TWinTbl* lines = static_cast<TWinDetTbl*>(book->Items(0))->WinTbl.get();
        ASSERT_NE(lines, nullptr);
        RunContextCommand(*lines->vt, "GridMenu", "miExportCsv");
        auto* panel = ACard.findChild<QWidget*>("AtrPanel");
        ASSERT_NE(panel, nullptr);
        RunContextCommand(*panel, "CardMenu", "miPrintPdf");
        // What the page shows, painted again on a device that keeps the texts.
        QPainter painter(&recorder);
        auto* content = ACard.findChild<QWidget*>("Sp");
        ASSERT_NE(content, nullptr);
        contentSize = content->size();
        // The card's content is painted into a page of the recorder's own size and resolution, so
        // the recorder captures what the PDF page holds.
        PaintWidgetPage(painter, QRect(0, 0, 9000, 13000), 1200, *content,
                        CurrentPageHeader(ACard.windowTitle()));
        painter.end();
        // Cancelling closes the card without saving, after both commands have run.
        PressCardButton("btCancel")(ACard);
      })
      .Then(SaveAs(Proposed(Obj("DEALPROD")->Capt2(), "csv"), Path("lines.csv")))
      .Then(SaveAs(Proposed(caption, "pdf"), Path("deal.pdf")));
  // Read before the card opens, so the line count below uses the deal that was current.
  const Variant deal = grid.RecId();
  grid.btEditClick();
  EXPECT_EQ(script.Pending(), 0);
  const QStringList lines =
      QString::fromUtf8(ReadAll(Path("lines.csv")).mid(3)).split("\r\n", Qt::SkipEmptyParts);
  // One header line plus one line for each of the deal's lines in the database.
  EXPECT_EQ(lines.size(), 1 + Int("select count(*) from DEALPROD where DEAL_ID = :0", {deal}));
  EXPECT_EQ(PdfPages(Path("deal.pdf")), 1);
  EXPECT_TRUE(recorder.Texts.contains(caption)) << recorder.Texts.join('|').toStdString();
  EXPECT_TRUE(recorder.Texts.contains("Пользователь: " + DB->CurrentUserName));
  // The record as shown, fields and detail pages, is one sharp picture on the page.
  ASSERT_EQ(recorder.Pictures.size(), 1);
  // The whole content is drawn as one image, three times the widget's size in each direction.
  EXPECT_EQ(recorder.Pictures[0], contentSize * 3);
}

TEST_F(ExportTest, TheSelectionDialogsGridHasNoExportMenu) {
  LoginAs("orlova");
  TWinTbl& rates = OpenRates();
  EXPECT_EQ(rates.vt->contextMenuPolicy(), Qt::CustomContextMenu);
  TWinSelVal picker(&Area, nullptr);
  picker.Init(Obj("CURRATE"), QString(), QString());
  // The selection dialog's grid does not use the custom context menu, so no right click can reach
  // an export command.
  EXPECT_NE(picker.WinData->WinTbl->vt->contextMenuPolicy(), Qt::CustomContextMenu);
  EXPECT_EQ(picker.WinData->WinTbl->vt->findChild<QMenu*>("GridMenu"), nullptr);
}

}  // namespace
