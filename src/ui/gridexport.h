#pragma once

#include <QString>

#include "ui/griddata.h"

class Fixed4;

// Export of a grid's rows to files that spreadsheets open: CSV as Russian-locale spreadsheets
// read it (UTF-8 with a BOM, ";" between fields, "," before the fraction) and .xlsx. Numbers
// stay numbers with their field's fraction digits, dates stay dates, booleans are "да" or empty.
// No widgets here: the commands of the grids add the dialogs.

enum class TExportFormat { Csv, Xlsx };

// The extension of a format's files, without the dot.
QString ExportExtension(TExportFormat AFormat);
// The file name a save dialog proposes: "<caption> <date>.<extension>", without characters
// that file systems refuse.
QString ExportFileName(const QString& ACaption, const QDate& ADate, TExportFormat AFormat);

// Fraction digits of a number column (ftInt and ftPK: none).
int FractionDigits(TFldType AFldType);
// A fixed-point number with exactly ADigits fraction digits after ADecimalPoint, no grouping.
QString FixedText(Fixed4 AValue, int ADigits, QChar ADecimalPoint);
// The text of one CSV field for a cell value of a column of type AFldType, quoted where needed.
QString CsvField(const Variant& AValue, TFldType AFldType);
// The day number spreadsheets keep a date as (1 is 1900-01-01, with their 29 February 1900).
double SpreadsheetDay(const QDate& ADate);

// Writes every fetched row of AData to APath. The file is written under a temporary name
// beside it and takes APath only when complete: a failure or a stop by AStep (called every
// few hundred rows) leaves no file behind and an existing APath as it was. Answers false when
// AStep stopped it; errors raise.
bool WriteGridFile(const TGridData& AData, TExportFormat AFormat, const QString& APath,
                   const TProgressStep& AStep);
