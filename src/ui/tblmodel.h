#pragma once

#include <QAbstractTableModel>
#include <memory>
#include <vector>

#include "db/codetypes.h"
#include "db/variant.h"
#include "ui/tblrow.h"

namespace fb {
class Statement;
}
class TTbl;
class TTblTree;
class TSQL;
class TFilter;
class TFilterList;
class TFld;

// Width of a grid column by the type of its field.
int ColumnWidth(TFldType AFldType);
// Width of a grid column that should show its whole caption, ACaptionWidth wide: at least the
// width by type, wider up to MaxCaptionColumnWidth.
constexpr int MaxCaptionColumnWidth = 300;
int ColumnWidth(TFldType AFldType, int ACaptionWidth);
// The text a grid cell shows: nothing for null, "да" for a true boolean field, numbers in the
// program's locale with grouped thousands (two-decimal numbers always with both decimals),
// otherwise the value's plain text.
QString CellText(const Variant& AValue, TFldType AFldType);
// The text a cell's editor starts with: numbers as plain digits that read back through the
// field-type conversion; otherwise as the cell shows it.
QString CellEditText(const Variant& AValue, TFldType AFldType);
// Numbers stand right in their cells.
bool IsNumberColumn(TFldType AFldType);
// The leaves of a layout's column tree, depth-first in order: the grid's columns.
std::vector<TTblTree*> LayoutColumns(const TTbl& ATbl);

// The rows of a table grid: owns the row store, the three statements of the grid (the open
// select, the one-row refresh and the delete) with their builders and filters. Rows are fetched
// from the open select in batches as the view asks for them; the select stays open on the read
// transaction meanwhile.
class TTblModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Mime type of a dragged row: the record's key as decimal text.
  static constexpr const char* kRecIdMime = "application/x-korvalen-recid";

  explicit TTblModel(QObject* AParent = nullptr);
  ~TTblModel() override;

  // The layout whose leaves become the columns (the caller keeps it); the key filter gets the
  // object's key, the parent filter the link's child field when the layout belongs to a link;
  // the layout's always-on filters are loaded (FilterList), Open applies them as they are.
  void SetTbl(TTbl* ATbl);
  TTbl* Tbl() const { return FTbl; }
  const std::vector<TTblTree*>& Columns() const { return FColumns; }
  // Field type of a column (ftNone for a column without a field).
  TFldType ColumnFldType(int AColumn) const;
  // Lets the cells of the first column showing AFld be edited, or no longer; answers whether
  // there is such a column.
  bool SetColumnEditable(const TFld* AFld, bool AEditable);

  // The column the rows are ordered by, -1 for the record key (the order of entry), and its
  // direction; the next Open uses it.
  void SetSort(int AColumn, bool ADesc);
  int SortColumn() const { return FSortColumn; }
  bool SortDesc() const { return FSortDesc; }
  // A column the rows can be ordered by: it reads a column of the select.
  bool CanSortBy(int AColumn) const;
  // The user's filter is applied.
  bool Filtered() const;

  // Builds the three statements, opens the select and fetches the first batch. With
  // AWithParent the parent filter restricts the rows.
  void Open(bool AWithParent);
  // Closes the select and drops every row.
  void Close();
  bool Active() const { return FActive; }
  // The select has rows not fetched yet.
  bool HasMore() const;
  // Fetches up to ACount more rows; answers how many came.
  int FetchRows(int ACount);
  // Fetches every remaining row.
  void GotoEnd();
  // Rows per fetch as the view asks for more: about one screen.
  int BatchSize = 50;

  int Count() const { return static_cast<int>(FRows.size()); }
  const TRow& Row(int ARow) const { return FRows.at(static_cast<std::size_t>(ARow)); }
  // The record key of a row (select column PKSQLFldIndex).
  Variant RecIdAt(int ARow) const;
  Variant ValueAt(int ARow, int ASelIndex) const { return Row(ARow).Value(ASelIndex); }
  // The stored value a cell shows (null for a column without a field).
  Variant CellValue(int ARow, int AColumn) const;
  void SetValueAt(int ARow, int ASelIndex, const Variant& AValue);
  bool IsRowChecked(int ARow) const { return Row(ARow).Checked(); }
  void SetRowChecked(int ARow, bool AValue);
  // The first row among the first ALimit whose key equals AId, fetching further rows as the
  // search reaches the end of those fetched; -1 when there is none.
  int FindRow(const Variant& AId, int ALimit);
  // Re-reads record AId into row ARow with the refresh statement. A record the refresh no
  // longer returns leaves the row as it was; answers whether it was read.
  bool RefreshRow(int ARow, int AId);
  // Reads record AId with the refresh statement into a new row at AAt; answers whether the
  // record was returned (no row is added otherwise).
  bool InsertRow(int AAt, int AId);
  void RemoveRow(int ARow);
  // Runs the delete statement for record AId on the write transaction (the caller brackets it).
  void DeleteRec(const Variant& AId);

  // Check boxes on every row; rows may be dragged.
  void SetCheckSupport(bool AValue);
  bool CheckSupport() const { return FCheckSupport; }
  bool DragFrom = false;

  TSQL& SelectSQL() const { return *FSelectSQL; }
  TSQL& RefreshSQL() const { return *FRefreshSQL; }
  TSQL& DeleteSQL() const { return *FDeleteSQL; }
  fb::Statement& IBSQLSelect() const { return *FIBSQLSelect; }
  TFilter& PKFilter() const { return *FPKFilter; }
  TFilter& ParentFilter() const { return *FParentFilter; }
  TFilter& Filter() const { return *FFilter; }
  TFilterList& FilterList() const { return *FFilterList; }

  int rowCount(const QModelIndex& AParent = QModelIndex()) const override;
  int columnCount(const QModelIndex& AParent = QModelIndex()) const override;
  QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& AIndex, const QVariant& AValue, int ARole) override;
  Qt::ItemFlags flags(const QModelIndex& AIndex) const override;
  QVariant headerData(int ASection, Qt::Orientation AOrientation,
                      int ARole = Qt::DisplayRole) const override;
  bool canFetchMore(const QModelIndex& AParent) const override;
  void fetchMore(const QModelIndex& AParent) override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& AIndexes) const override;
  Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }

 private:
  std::vector<TRow> ReadBatch(int ACount);
  void ResumeCut();
  void AppendRows(std::vector<TRow> ABatch);
  bool ReadRecord(int AId, TRow& ARow);
  int SelIndex(int AColumn) const;
  bool ValidIndex(const QModelIndex& AIndex) const;

  TTbl* FTbl = nullptr;
  std::vector<TTblTree*> FColumns;
  std::vector<TRow> FRows;
  bool FActive = false;
  bool FBroken = false;  // a fetch failed: the error was shown once, no more fetching
  bool FCheckSupport = false;
  bool FFilterListDevMode = false;  // developer mode when FFilterList was loaded
  int FSortColumn = -1;
  bool FSortDesc = false;
  bool FNotifying = false;  // a change is being notified: no fetch may start inside it
  // A change of the structure restarted the read transaction, which closed the open select
  // before its last row: the next fetch runs it again and goes on after the rows shown.
  bool FCut = false;
  int FHolderKey = 0;
  std::unique_ptr<TSQL> FSelectSQL, FRefreshSQL, FDeleteSQL;
  std::unique_ptr<TFilter> FPKFilter, FParentFilter, FFilter;
  std::unique_ptr<TFilterList> FFilterList;
  std::unique_ptr<fb::Statement> FIBSQLSelect, FIBSQLRefresh, FIBSQLDelete;
};
