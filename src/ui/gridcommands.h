#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "ui/griddata.h"
#include "ui/gridexport.h"

class QAbstractItemView;
class QWidget;
class TWinCard;
class TWinTbl;

// The commands a grid's context menu adds to every grid that lists records: export to .xlsx
// and .csv, print, print preview and PDF, each over all rows of the grid's current select.

// Builds the data of a grid when a command runs.
using TGridDataSource = std::function<std::unique_ptr<TGridData>()>;

enum class TPrintMode { Print, Preview, Pdf };

// Fetches the rows of AData's select not fetched yet, with a progress dialog whose "Отмена"
// stops it; false when the user stopped it (the rows fetched so far stay).
bool FetchAllRows(TGridData& AData, QWidget* AOwner);
// Asks for a file ("<caption> <date>.<ext>" proposed), fetches every row and writes them; a
// stop on the way leaves no file. Answers whether a file was written.
bool ExportGrid(TGridData& AData, TExportFormat AFormat, QWidget* AOwner);
// Prints every row, shows them in the print preview, or writes them to a PDF file asked for.
void PrintGrid(TGridData& AData, TPrintMode AMode, QWidget* AOwner);
// Prints AContent as shown on one page under a header with ACaption.
void PrintContent(QWidget& AContent, const QString& ACaption, TPrintMode AMode, QWidget* AOwner);

// Gives AView a context menu with the export and print commands over what ASource builds.
void AddGridCommands(QAbstractItemView& AView, TGridDataSource ASource);
// The grid data of a record grid: its columns as shown and the rows of its select.
std::unique_ptr<TGridData> WinTblGridData(TWinTbl& AWinTbl);
// The record grid's context menu (data windows and detail pages; not the selection dialog).
void AddWinTblCommands(TWinTbl& AWinTbl);
// A card's context menu with the print commands over its record as shown.
void AddCardPrintCommands(TWinCard& ACard);
