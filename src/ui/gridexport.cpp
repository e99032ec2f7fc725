/*
 * Writes a grid's fetched rows to a CSV or .xlsx file, and supplies the cell formatting that both
 * writers and the shared helpers use. WriteGridFile picks the writer. WriteCsv writes through a
 * QSaveFile that replaces the target only on commit. WriteXlsx builds the workbook in a hidden
 * temporary file beside the target and renames it over the target once the workbook is closed.
 * Both writers ask AStep at row 0 and then every kStepRows rows, and a false answer drops the
 * partial file; errors raise through RaiseWriteError.
 */
#include "ui/gridexport.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "db/errors.h"
#include "db/fixed.h"
#include "ui/tblmodel.h"

namespace {

// Rows between two progress steps: often enough for a responsive stop, rarely enough to cost
// nothing.
constexpr int kStepRows = 500;

// These are the three fixed-point types, with 2, 3 and 4 fraction digits as FractionDigits gives
// them.
bool IsFixedColumn(TFldType AFldType) {
  return AFldType == ftNum182 || AFldType == ftNum183 || AFldType == ftNum184;
}

bool IsIntColumn(TFldType AFldType) {
  return AFldType == ftInt || AFldType == ftPK;
}

// Callers rely on this never returning, for example the TWorkbook constructor after a failed
// workbook_new_opt.
[[noreturn]] void RaiseWriteError(const QString& APath, const QString& AReason) {
  RaiseExceptionPos(QStringLiteral("Не удалось записать файл \"%1\": %2")
                        .arg(QDir::toNativeSeparators(APath), AReason));
}

// With no step function set, the write never stops.
bool Step(const TProgressStep& AStep, int ADone, int ATotal) {
  return !AStep || AStep(ADone, ATotal);
}

// An uncommitted QSaveFile discards its data, so a raise or a cancel leaves an existing APath as
// it was.
bool WriteCsv(const TGridData& AData, const QString& APath, const TProgressStep& AStep) {
  QSaveFile file(APath);
  if (!file.open(QIODevice::WriteOnly)) RaiseWriteError(APath, file.errorString());
  const auto& columns = AData.Columns();
  auto writeLine = [&](const QStringList& AFields) {
    const QByteArray line = (AFields.join(u';') + QStringLiteral("\r\n")).toUtf8();
    if (file.write(line) != line.size()) RaiseWriteError(APath, file.errorString());
  };
  // The UTF-8 BOM comes before the header line so that spreadsheets read the text as UTF-8.
  file.write("\xEF\xBB\xBF");
  QStringList fields;
  for (const TGridColumn& column : columns) fields << CsvField(column.Caption, ftString);
  writeLine(fields);
  const int rows = AData.RowCount();
  for (int r = 0; r < rows; ++r) {
    // For 1200 rows, the step is called with (0, 1200), (500, 1200) and (1000, 1200), but never
    // with the final count.
    if (r % kStepRows == 0 && !Step(AStep, r, rows)) {
      file.cancelWriting();
      return false;
    }
    fields.clear();
    for (int c = 0; c < static_cast<int>(columns.size()); ++c)
      fields << CsvField(AData.Value(r, c), columns[static_cast<std::size_t>(c)].FldType);
    writeLine(fields);
  }
  if (!file.commit()) RaiseWriteError(APath, file.errorString());
  return true;
}

// Sheet names are at most 31 characters, without the few that workbooks reserve.
QByteArray SheetName(const QString& ACaption) {
  QString name = ACaption;
  for (QChar c : QStringLiteral("[]:*?/\\")) name.replace(c, u' ');
  // Blanks are trimmed before the 31-character cut, so a caption like " Заказы " becomes "Заказы".
  name = name.trimmed().left(31);
  return (name.isEmpty() ? QStringLiteral("Лист1") : name).toUtf8();
}

// ftNum183 gets "#,##0.000" and ftInt gets "#,##0". ftPK gets "0", so keys show without group
// separators.
QByteArray NumberFormat(TFldType AFldType) {
  if (AFldType == ftPK) return "0";
  const int digits = FractionDigits(AFldType);
  return digits == 0 ? QByteArray("#,##0") : "#,##0." + QByteArray(digits, '0');
}

// The workbook of one export, closed (and so written) exactly once.
class TWorkbook {
 public:
  // In constant-memory mode the rows have to be written in order, row by row, which is what
  // WriteXlsx's loop does.
  TWorkbook(const QString& APath, const QString& ATmpDir) : FPath(APath) {
    const QByteArray tmpDir = QFile::encodeName(ATmpDir);
    lxw_workbook_options options{};
    // Rows go straight to disk: an export of a million rows needs no more memory than one.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmpDir.constData());
    Book = workbook_new_opt(QFile::encodeName(APath).constData(), &options);
    if (!Book) RaiseWriteError(APath, QStringLiteral("не удалось создать книгу"));
  }
  // If Close was never reached, as after a stop or a raise, the workbook is still closed here and
  // its error is not reported.
  ~TWorkbook() {
    if (Book) workbook_close(Book);
  }
  // Book is cleared before raising so that the destructor does not close the workbook a second
  // time.
  void Close() {
    const lxw_error error = workbook_close(Book);
    Book = nullptr;
    if (error != LXW_NO_ERROR) RaiseWriteError(FPath, QString::fromUtf8(lxw_strerror(error)));
  }
  void Check(lxw_error AError) const {
    if (AError != LXW_NO_ERROR) RaiseWriteError(FPath, QString::fromUtf8(lxw_strerror(AError)));
  }
  lxw_workbook* Book = nullptr;

 private:
  QString FPath;
};

bool WriteXlsx(const TGridData& AData, const QString& APath, const TProgressStep& AStep) {
  const QFileInfo target(APath);
  // The workbook is zipped into a temporary file beside the target; only a complete one is
  // renamed onto it.
  QTemporaryFile tmp(target.absolutePath() + QStringLiteral("/.") + target.completeBaseName() +
                     QStringLiteral(".XXXXXX.xlsx"));
  if (!tmp.open()) RaiseWriteError(APath, tmp.errorString());
  // The file is closed so the workbook can write to it by name. tmp still owns it and removes it
  // on return unless auto-removal is turned off.
  tmp.close();
  const QString tmpPath = tmp.fileName();

  TWorkbook book(tmpPath, QDir::tempPath());
  lxw_worksheet* sheet = workbook_add_worksheet(book.Book, SheetName(AData.Caption()).constData());
  if (!sheet) RaiseWriteError(APath, QStringLiteral("не удалось добавить лист"));
  lxw_format* header = workbook_add_format(book.Book);
  format_set_bold(header);
  const auto& columns = AData.Columns();
  std::vector<lxw_format*> formats;
  // formats stays parallel to columns and holds null for text columns. In the width below, the
  // default 100 pixels gives about 14.3 characters, and anything up to 28 pixels gets the floor of
  // 4.
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const TFldType type = columns[c].FldType;
    lxw_format* format = nullptr;
    if (IsFixedColumn(type) || IsIntColumn(type)) {
      format = workbook_add_format(book.Book);
      format_set_num_format(format, NumberFormat(type).constData());
    } else if (type == ftDate) {
      format = workbook_add_format(book.Book);
      format_set_num_format(format, "dd.mm.yyyy");
    }
    formats.push_back(format);
    // Screen pixels to the sheet's character widths, roughly.
    book.Check(worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                    std::max(4.0, columns[c].Width / 7.0), nullptr));
  }
  for (std::size_t c = 0; c < columns.size(); ++c)
    book.Check(worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c),
                                      columns[c].Caption.toUtf8().constData(), header));
  // This freezes the header row only, with no columns frozen.
  worksheet_freeze_panes(sheet, 1, 0);

  const int rows = AData.RowCount();
  for (int r = 0; r < rows; ++r) {
    if (r % kStepRows == 0 && !Step(AStep, r, rows)) return false;  // tmp removes the file
    // Data row r goes to sheet row r + 1, under the captions.
    const auto row = static_cast<lxw_row_t>(r + 1);
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const auto col = static_cast<lxw_col_t>(c);
      const TFldType type = columns[c].FldType;
      const Variant value = AData.Value(r, static_cast<int>(c));
      // Null cells stay empty on the sheet.
      if (!value.isAssigned()) continue;
      // A non-numeric value in a number column falls through to text via CellText.
      if ((IsFixedColumn(type) || IsIntColumn(type)) && value.isNumeric()) {
        const double number = IsFixedColumn(type) ? value.toFixed(FractionDigits(type)).ToDouble()
                                                  : static_cast<double>(value.toInt());
        book.Check(worksheet_write_number(sheet, row, col, number, formats[c]));
      } else if (type == ftDate && value.type() == Variant::Type::Date) {
        // Dates are written as day numbers under the "dd.mm.yyyy" format, so they stay dates in
        // the sheet.
        book.Check(
            worksheet_write_number(sheet, row, col, SpreadsheetDay(value.toDate()), formats[c]));
      } else {
        const QString text = CellText(value, type);
        // Empty text is not written, so the cell stays blank instead of holding an empty string.
        if (!text.isEmpty())
          book.Check(worksheet_write_string(sheet, row, col, text.toUtf8().constData(), nullptr));
      }
    }
  }
  // The workbook has to be closed before the rename so that the renamed file is complete. A raise
  // here still leaves tmp to remove the file.
  book.Close();
  // rename() replaces an existing target in one step.
  if (std::rename(QFile::encodeName(tmpPath).constData(), QFile::encodeName(APath).constData()) !=
      0)
    RaiseWriteError(APath, QString::fromLocal8Bit(std::strerror(errno)));
  // The temporary path no longer exists after the rename, so tmp must not try to remove it.
  tmp.setAutoRemove(false);
  return true;
}

}  // namespace

// Every format other than Xlsx is treated as CSV.
QString ExportExtension(TExportFormat AFormat) {
  return AFormat == TExportFormat::Xlsx ? QStringLiteral("xlsx") : QStringLiteral("csv");
}

QString ExportFileName(const QString& ACaption, const QDate& ADate, TExportFormat AFormat) {
  QString name = ACaption;
  // "Заказы: итоги" becomes "Заказы итоги" after the colon is blanked and the spaces are
  // simplified, then the date and extension are appended.
  for (QChar c : QStringLiteral("/\\:*?\"<>|")) name.replace(c, u' ');
  return name.simplified() + u' ' + ADate.toString(QStringLiteral("dd.MM.yyyy")) + u'.' +
         ExportExtension(AFormat);
}

// ftInt, ftPK and every non-number type get 0.
int FractionDigits(TFldType AFldType) {
  switch (AFldType) {
    case ftNum182:
      return 2;
    case ftNum183:
      return 3;
    case ftNum184:
      return 4;
    default:
      return 0;
  }
}

QString FixedText(Fixed4 AValue, int ADigits, QChar ADecimalPoint) {
  const qint64 units = AValue.Round(ADigits).Units();
  // The sign is handled apart from the magnitude, so a value between -1 and 0 still gets its
  // minus, because its whole part alone prints as "0".
  const qint64 magnitude = units < 0 ? -units : units;
  QString text = QString::number(magnitude / Fixed4::kScale);
  if (ADigits > 0)
    text += ADecimalPoint +
            QString::number(magnitude % Fixed4::kScale).rightJustified(4, u'0').left(ADigits);
  return units < 0 ? u'-' + text : text;
}

QString CsvField(const Variant& AValue, TFldType AFldType) {
  // A null cell becomes an empty field with no quotes.
  if (!AValue.isAssigned()) return QString();
  QString text;
  if (IsFixedColumn(AFldType) && AValue.isNumeric())
    text = FixedText(AValue.toFixed(FractionDigits(AFldType)), FractionDigits(AFldType), u',');
  else if (IsIntColumn(AFldType) && AValue.isNumeric())
    text = QString::number(AValue.toInt());
  else if (AFldType == ftDate && AValue.type() == Variant::Type::Date)
    text = AValue.toDate().toString(QStringLiteral("dd.MM.yyyy"));
  else
    text = CellText(AValue, AFldType);
  // A value like a;b"c becomes "a;b""c" in the file.
  if (text.contains(u';') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r'))
    text = u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
  return text;
}

// 1900-03-01 gives 61, matching the spreadsheets' count after their extra 29 February.
double SpreadsheetDay(const QDate& ADate) {
  // Day 0 of the spreadsheets' count lies on 30 December 1899 for every date from March 1900.
  return static_cast<double>(QDate(1899, 12, 30).daysTo(ADate));
}

bool WriteGridFile(const TGridData& AData, TExportFormat AFormat, const QString& APath,
                   const TProgressStep& AStep) {
  // Every format other than Xlsx goes to the CSV writer.
  return AFormat == TExportFormat::Xlsx ? WriteXlsx(AData, APath, AStep)
                                        : WriteCsv(AData, APath, AStep);
}
