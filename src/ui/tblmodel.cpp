/*
 * Turns field values into cell text and serves a table grid's rows to Qt's views. SetTbl takes the
 * layout and its leaf columns. Open builds the select, refresh and delete statements from the
 * layout and the filters, runs the select and reads the first batch; the view's fetchMore then
 * pulls further batches while the select stays open. When the read transaction restarts mid-fetch,
 * the statement-holder hook marks the select as cut; the next ReadBatch reruns it and skips the
 * rows already shown. Each change to FRows is bracketed by the model's notifications with
 * FNotifying set, so that no fetch starts inside them.
 */
#include "ui/tblmodel.h"

#include <QColor>
#include <QLocale>
#include <QMimeData>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <algorithm>
#include <iterator>
#include <limits>

#include "db/fbclient.h"
#include "db/tdb.h"
#include "db/uihooks.h"
#include "db/utils.h"
#include "layouts/tbl.h"
#include "meta/obj.h"
#include "records/objconfig.h"
#include "sql/filter.h"
#include "sql/sqlbuilder.h"
#include "ui/application.h"

// Numbers and flags get narrow columns, the decimal types wider ones, dates medium; text,
// references and any other type get 150.
int ColumnWidth(TFldType AFldType) {
  switch (AFldType) {
    case ftPK:
    case ftInt:
    case ftBoolean:
      return 50;
    case ftNum182:
    case ftNum183:
    case ftNum184:
      return 100;
    case ftDate:
      return 70;
    default:
      return 150;
  }
}

int ColumnWidth(TFldType AFldType, int ACaptionWidth) {
  // A date column whose caption is 120 wide gets max(70, min(120, 300)) = 120; a caption 400 wide
  // stops at 300.
  return std::max(ColumnWidth(AFldType), std::min(ACaptionWidth, MaxCaptionColumnWidth));
}

bool IsNumberColumn(TFldType AFldType) {
  switch (AFldType) {
    case ftPK:
    case ftInt:
    case ftNum182:
    case ftNum183:
    case ftNum184:
      return true;
    default:
      return false;
  }
}

namespace {

// The program's locale with its group separator: the conversions leave it out because the
// text must read back, a cell only shows.
QLocale GroupingLocale() {
  QLocale locale;
  // Clearing OmitGroupSeparator turns grouping on, so 1234567 shows with separators between the
  // thousands.
  locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
  return locale;
}

int Decimals(TFldType AFldType) {
  // Any other type, ftNum184 included, gets 4; the callers pass only the decimal types.
  return AFldType == ftNum182 ? 2 : AFldType == ftNum183 ? 3 : 4;
}

// Worked on the fixed-point units, so that no digit of a large amount is lost to a double.
// AValue is rounded to the field's decimals already.
QString GroupedFixed(Fixed4 AValue, TFldType AFldType) {
  const QLocale locale = GroupingLocale();
  const int decimals = Decimals(AFldType);
  const qint64 units = AValue.Units();
  // The sign is kept apart and the division and modulo work on the magnitude; otherwise -0.5 would
  // give an integer part of 0 and lose its minus.
  const qint64 magnitude = units < 0 ? -units : units;
  // The fraction is padded to four digits and cut to the field's decimals: a fraction of 3400
  // units gives "3400", then "340" for ftNum183, then "34" once the zeros are trimmed; for
  // ftNum182, 500 units give "0500", then "05", which stays.
  QString fraction = QString::number(magnitude % Fixed4::kScale).rightJustified(4, u'0');
  fraction.truncate(decimals);
  // Money keeps both decimals; the finer numbers drop trailing zeros as the cards do.
  if (AFldType != ftNum182)
    while (fraction.endsWith(u'0')) fraction.chop(1);
  // Only the integer part goes through the locale, which groups its thousands; the fraction is
  // appended as plain digits.
  QString text = locale.toString(magnitude / Fixed4::kScale);
  if (!fraction.isEmpty()) text += locale.decimalPoint() + fraction;
  return units < 0 ? locale.negativeSign() + text : text;
}

}  // namespace

QString CellText(const Variant& AValue, TFldType AFldType) {
  if (!AValue.isAssigned()) return QString();
  // Only a value equal to 1 counts as true; 0 or any other value shows an empty cell.
  if (AFldType == ftBoolean) return AValue == Variant(1) ? QStringLiteral("да") : QString();
  if (AValue.isNumeric()) {
    switch (AFldType) {
      case ftInt:
        // An ftInt value held as another numeric variant type skips this branch and shows its
        // plain, ungrouped text.
        if (AValue.type() == Variant::Type::Int) return GroupingLocale().toString(AValue.toInt());
        break;
      case ftNum182:
      case ftNum183:
      case ftNum184:
        // Rounds to the field's decimals first, as GroupedFixed expects.
        return GroupedFixed(AValue.toFixed(Decimals(AFldType)), AFldType);
      default:
        break;
    }
  }
  return AValue.toString();
}

QString CellEditText(const Variant& AValue, TFldType AFldType) {
  if (AValue.isAssigned() && AValue.isNumeric()) {
    switch (AFldType) {
      case ftInt:
        return AValue.toString();
      case ftNum182:
      case ftNum183:
      case ftNum184:
        // Uses the locale's decimal point but no grouping, so the text can go back through
        // DB->StrToVarByFldType in setData.
        return AValue.toFixed(Decimals(AFldType)).ToString(QLocale().decimalPoint());
      default:
        break;
    }
  }
  // Nulls, booleans, text and numbers of other types start as they are shown; a true boolean
  // starts as "да".
  return CellText(AValue, AFldType);
}

namespace {

void AddLeaves(TTblTree& ANode, std::vector<TTblTree*>& AColumns) {
  for (TTblTree* child : ANode.TblTreeList) {
    // A node with children is a band of captions and is descended into; only childless nodes
    // become columns, in depth-first order.
    if (child->TblTreeList.Empty())
      AColumns.push_back(child);
    else
      AddLeaves(*child, AColumns);
  }
}

// A filter of one fttEqual node on a field not known yet.
std::unique_ptr<TFilter> OneNodeFilter() {
  auto filter = std::make_unique<TFilter>();
  filter->RootFilterTree =
      TFilterTree::CreateByParam(Variant::Null(), nullptr, false, fttEqual, Variant::Null());
  return filter;
}

}  // namespace

std::vector<TTblTree*> LayoutColumns(const TTbl& ATbl) {
  std::vector<TTblTree*> columns;
  // A layout without a column tree yields no columns.
  if (ATbl.TblTree) AddLeaves(*ATbl.TblTree, columns);
  return columns;
}

TTblModel::TTblModel(QObject* AParent)
    : QAbstractTableModel(AParent),
      FSelectSQL(std::make_unique<TSQL>()),
      FRefreshSQL(std::make_unique<TSQL>()),
      FDeleteSQL(std::make_unique<TSQL>()),
      FPKFilter(OneNodeFilter()),
      FParentFilter(OneNodeFilter()),
      FFilter(std::make_unique<TFilter>()),
      FFilterList(std::make_unique<TFilterList>()),
      FIBSQLSelect(DB->CreateIBSQLS()),
      FIBSQLRefresh(DB->CreateIBSQLS()),
      FIBSQLDelete(DB->CreateIBSQLC()) {
  FRefreshSQL->SkipReadAcc = true;
  FDeleteSQL->SkipReadAcc = true;
  FHolderKey = AddStatementHolder([this](const QStringList&) {
    // Only a select that is open, unbroken and not yet at its end is marked: one already at its
    // end lost no rows.
    if (FActive && !FBroken && !FIBSQLSelect->Eof()) FCut = true;
  });
}

TTblModel::~TTblModel() {
  // Unregisters the hook so that it never runs on a destroyed model.
  RemoveStatementHolder(FHolderKey);
}

void TTblModel::SetTbl(TTbl* ATbl) {
  // FNotifying stays true until this scope ends, so canFetchMore answers false throughout the
  // reset.
  const QScopedValueRollback changing(FNotifying, true);
  beginResetModel();
  FTbl = ATbl;
  FColumns = ATbl ? LayoutColumns(*ATbl) : std::vector<TTblTree*>();
  // The sort is dropped because column indexes belong to the previous layout.
  FSortColumn = -1;
  FSortDesc = false;
  if (ATbl) {
    FPKFilter->RootFilterTree->SetFld(ATbl->GetObj()->PKFld);
    // Only a layout belonging to a link gives the parent filter a field.
    if (ATbl->ObjLink()) FParentFilter->RootFilterTree->SetFld(ATbl->ObjLink()->ChildFld());
    // Loaded once with the layout, so that a picker can fill a stored filter's values before
    // the grid opens.
    FFilterList->Load(*ATbl);
    // Remembering the mode lets Open reload the list only when DevMode has changed since.
    FFilterListDevMode = DevMode;
  } else {
    FFilterList->Clear();
  }
  endResetModel();
}

TFldType TTblModel::ColumnFldType(int AColumn) const {
  // at() throws for a column out of range.
  const TFld* fld = FColumns.at(static_cast<std::size_t>(AColumn))->Fld();
  return fld ? fld->FldType() : ftNone;
}

bool TTblModel::SetColumnEditable(const TFld* AFld, bool AEditable) {
  const auto column = std::find_if(FColumns.begin(), FColumns.end(),
                                   [&](const TTblTree* ANode) { return ANode->Fld() == AFld; });
  // Only the first column showing AFld is changed.
  if (column == FColumns.end()) return false;
  (*column)->Editable = AEditable;
  // Editable cells look different.
  const int c = static_cast<int>(column - FColumns.begin());
  // On an empty model there is nothing to repaint, and index(-1, c) would be invalid.
  if (Count() > 0) emit dataChanged(index(0, c), index(Count() - 1, c));
  return true;
}

int TTblModel::SelIndex(int AColumn) const {
  // A negative ColNum means the column reads no select column; CanSortBy and the data roles test
  // for it.
  return FColumns[static_cast<std::size_t>(AColumn)]->ColNum;
}

void TTblModel::SetSort(int AColumn, bool ADesc) {
  // An unusable column falls back to -1, and the direction is then always ascending: SetSort(-1,
  // true) stores ascending.
  FSortColumn = CanSortBy(AColumn) ? AColumn : -1;
  FSortDesc = FSortColumn >= 0 && ADesc;
}

bool TTblModel::CanSortBy(int AColumn) const {
  return AColumn >= 0 && AColumn < columnCount() && SelIndex(AColumn) >= 0;
}

bool TTblModel::Filtered() const {
  return FFilter->RootFilterTree != nullptr;
}

void TTblModel::Open(bool AWithParent) {
  TObj* obj = FTbl->GetObj();
  FSelectSQL->SetObj(obj);
  FSelectSQL->AddTbl(*FTbl);
  // Without a chosen column the rows come in the order of entry, not in whatever order the
  // engine's plan gives; the key closes every order so that fetching stays repeatable. A
  // reference column reads the shown field through its join, so it sorts by what it shows.
  FSelectSQL->Ordered = true;
  if (CanSortBy(FSortColumn)) FSelectSQL->OrderList.push_back({SelIndex(FSortColumn), FSortDesc});
  FRefreshSQL->SetObj(obj);
  FRefreshSQL->AddTbl(*FTbl);
  // The refresh reads through the key filter alone, so it returns just the record with that key.
  FRefreshSQL->AddFilter(FPKFilter.get());
  FIBSQLRefresh->SetSql(FRefreshSQL->GetSelectSQL());
  FDeleteSQL->SetObj(obj);
  FDeleteSQL->AddFilter(FPKFilter.get());
  FIBSQLDelete->SetSql(FDeleteSQL->GetDeleteSQL());
  // Developer mode skips the developers' filters: a switch since loading reloads them.
  if (FFilterListDevMode != DevMode) {
    FFilterList->Load(*FTbl);
    FFilterListDevMode = DevMode;
  }
  // The parent, the stored filters and the user's filter are all added to the select; the user's
  // filter only when it has a tree.
  if (AWithParent) FSelectSQL->AddFilter(FParentFilter.get());
  for (TFilter* filter : *FFilterList) FSelectSQL->AddFilter(filter);
  if (FFilter->RootFilterTree) FSelectSQL->AddFilter(FFilter.get());
  FIBSQLSelect->SetSql(FSelectSQL->GetSelectSQL());
  DebMsgFmt(QStringLiteral("Запрос ВЫБОРКИ для таблицы объекта \"%s\"\r\r%s\r\rЗапрос РЕФРЕША "
                           "записи для объекта \"%s\"\r\r%s\r\rЗапрос УДАЛЕНИЯ записи для "
                           "объекта \"%s\"\r\r%s"),
            {obj->Capt(), FIBSQLSelect->Sql(), obj->Capt(), FIBSQLRefresh->Sql(), obj->Capt(),
             FIBSQLDelete->Sql()});
  // The parameters are set once the text is in place, since they belong to the statement just
  // prepared.
  FSelectSQL->SetParams(*FIBSQLSelect);
  const QScopedValueRollback changing(FNotifying, true);
  beginResetModel();
  // The guard ends the reset on every path, including the rethrow below, so the view never stays
  // inside a reset.
  const auto reset = qScopeGuard([this] { endResetModel(); });
  FRows.clear();
  // Flags from an earlier fetch are cleared before the new select runs.
  FBroken = false;
  FCut = false;
  FActive = false;
  try {
    FIBSQLSelect->ExecQuery();
    // FActive becomes true only after ExecQuery succeeds; a failing first batch resets it in the
    // catch.
    FActive = true;
    FRows = ReadBatch(BatchSize);
  } catch (...) {
    // A failed open leaves the grid closed and empty.
    FIBSQLSelect->Close();
    FActive = false;
    throw;
  }
}

void TTblModel::Close() {
  // Cleared before the select closes, so HasMore and the holder hook ignore a select that is going
  // away.
  FActive = false;
  FCut = false;
  const QScopedValueRollback changing(FNotifying, true);
  beginResetModel();
  FRows.clear();
  endResetModel();
  FIBSQLSelect->Close();
}

bool TTblModel::HasMore() const {
  // A cut select still counts as having rows even though its rerun has not happened yet.
  return FActive && !FBroken && (FCut || !FIBSQLSelect->Eof());
}

void TTblModel::ResumeCut() {
  FCut = false;
  fb::Statement& select = *FIBSQLSelect;
  // The rows come in a repeatable order: those shown are passed over up to the last one; when
  // that one is gone meanwhile, as many rows as are shown.
  const Variant last = FRows.empty() ? Variant::Null() : RecIdAt(Count() - 1);
  select.ExecQuery();
  bool found = last.isNull();
  while (!found && !select.Eof()) {
    // Next runs after the match too: with keys 3, 7, 9 shown, reading up to 9 leaves the select on
    // the row after it.
    found = select.Row().at(FSelectSQL->PKSQLFldIndex) == last;
    select.Next();
  }
  if (found) return;
  // The last key is gone, so the rerun skips Count() rows: with 50 shown, the 51st row comes next.
  select.ExecQuery();
  for (int i = 0; i < Count() && !select.Eof(); ++i) select.Next();
}

std::vector<TRow> TTblModel::ReadBatch(int ACount) {
  std::vector<TRow> batch;
  fb::Statement& select = *FIBSQLSelect;
  try {
    // Resuming runs inside the try, so a failing rerun also marks the model broken.
    if (FCut) ResumeCut();
    for (int i = 0; i < ACount && !select.Eof(); ++i) {
      batch.emplace_back(select.Row());
      select.Next();
    }
  } catch (...) {
    // Once broken, HasMore answers false and the view stops asking; the error goes on to the
    // caller.
    FBroken = true;
    throw;
  }
  return batch;
}

void TTblModel::AppendRows(std::vector<TRow> ABatch) {
  // An empty batch sends no insert notification, whose last row would be less than its first.
  if (ABatch.empty()) return;
  const int at = Count();
  const QScopedValueRollback changing(FNotifying, true);
  // With 50 rows shown, a batch of 50 inserts rows 50..99.
  beginInsertRows(QModelIndex(), at, at + static_cast<int>(ABatch.size()) - 1);
  FRows.insert(FRows.end(), std::make_move_iterator(ABatch.begin()),
               std::make_move_iterator(ABatch.end()));
  endInsertRows();
}

int TTblModel::FetchRows(int ACount) {
  // A closed, broken or exhausted select fetches nothing.
  if (!HasMore()) return 0;
  std::vector<TRow> batch = ReadBatch(ACount);
  const int fetched = static_cast<int>(batch.size());
  AppendRows(std::move(batch));
  return fetched;
}

void TTblModel::GotoEnd() {
  // The count is only a bound; ReadBatch stops at the select's end.
  FetchRows(std::numeric_limits<int>::max());
}

bool TTblModel::canFetchMore(const QModelIndex& AParent) const {
  // The table is flat: only the root may fetch, and never while a change is being notified.
  return !AParent.isValid() && !FNotifying && HasMore();
}

void TTblModel::fetchMore(const QModelIndex& AParent) {
  if (!canFetchMore(AParent)) return;
  Guarded([this] { FetchRows(BatchSize); })();
}

Variant TTblModel::RecIdAt(int ARow) const {
  return Row(ARow).Value(FSelectSQL->PKSQLFldIndex);
}

Variant TTblModel::CellValue(int ARow, int AColumn) const {
  const int sel = SelIndex(AColumn);
  // A column that reads no select column gives null.
  return sel < 0 ? Variant::Null() : ValueAt(ARow, sel);
}

void TTblModel::SetValueAt(int ARow, int ASelIndex, const Variant& AValue) {
  FRows.at(static_cast<std::size_t>(ARow)).SetValue(ASelIndex, AValue);
  // Each column showing that select column is repainted, as one field may appear in several
  // columns.
  for (int c = 0; c < columnCount(); ++c)
    if (SelIndex(c) == ASelIndex) emit dataChanged(index(ARow, c), index(ARow, c));
}

void TTblModel::SetRowChecked(int ARow, bool AValue) {
  FRows.at(static_cast<std::size_t>(ARow)).SetChecked(AValue);
  // The check box lives in column 0 only.
  emit dataChanged(index(ARow, 0), index(ARow, 0), {Qt::CheckStateRole});
}

int TTblModel::FindRow(const Variant& AId, int ALimit) {
  for (int i = 0; i < ALimit; ++i) {
    // Rows are fetched only as the search runs past those already read; the search stops at ALimit
    // even when more rows exist.
    if (i >= Count() && FetchRows(BatchSize) == 0) break;
    if (RecIdAt(i) == AId) return i;
  }
  return -1;
}

bool TTblModel::ReadRecord(int AId, TRow& ARow) {
  // The key filter gets its value first; SetParams then passes it to the refresh statement.
  FPKFilter->RootFilterTree->SetValue(AId);
  FRefreshSQL->SetParams(*FIBSQLRefresh);
  FIBSQLRefresh->ExecQuery();
  // Closes the refresh on every return from here, found or not.
  fb::CloseOnExit close(*FIBSQLRefresh);
  if (FIBSQLRefresh->Eof()) return false;
  ARow = TRow(FIBSQLRefresh->Row());
  return true;
}

bool TTblModel::RefreshRow(int ARow, int AId) {
  TRow row;
  if (!ReadRecord(AId, row)) return false;
  // The check mark is not part of the record, so it is carried over from the old row.
  row.SetChecked(IsRowChecked(ARow));
  FRows.at(static_cast<std::size_t>(ARow)) = std::move(row);
  emit dataChanged(index(ARow, 0), index(ARow, columnCount() - 1));
  return true;
}

// AAt runs from 0 to Count(); Count() appends.
bool TTblModel::InsertRow(int AAt, int AId) {
  TRow row;
  if (!ReadRecord(AId, row)) return false;
  const QScopedValueRollback changing(FNotifying, true);
  beginInsertRows(QModelIndex(), AAt, AAt);
  FRows.insert(FRows.begin() + AAt, std::move(row));
  endInsertRows();
  return true;
}

void TTblModel::RemoveRow(int ARow) {
  const QScopedValueRollback changing(FNotifying, true);
  beginRemoveRows(QModelIndex(), ARow, ARow);
  FRows.erase(FRows.begin() + ARow);
  endRemoveRows();
}

void TTblModel::DeleteRec(const Variant& AId) {
  // The key filter is shared with the refresh statement; its value is set here for the delete.
  FPKFilter->RootFilterTree->SetValue(AId);
  // A record deleted meanwhile is an error, never a silent success.
  FDeleteSQL->ExecRecord(*FIBSQLDelete, VarAsInt(AId));
}

void TTblModel::SetCheckSupport(bool AValue) {
  // Setting the same value again emits nothing.
  if (FCheckSupport == AValue) return;
  FCheckSupport = AValue;
  if (Count() > 0) emit dataChanged(index(0, 0), index(Count() - 1, 0), {Qt::CheckStateRole});
}

bool TTblModel::ValidIndex(const QModelIndex& AIndex) const {
  // Rejects indexes of another model and those left beyond the rows after a removal.
  return AIndex.isValid() && AIndex.model() == this && AIndex.row() < Count() &&
         AIndex.column() < columnCount();
}

int TTblModel::rowCount(const QModelIndex& AParent) const {
  // The table is flat: no index has children.
  return AParent.isValid() ? 0 : Count();
}

int TTblModel::columnCount(const QModelIndex& AParent) const {
  return AParent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

QVariant TTblModel::data(const QModelIndex& AIndex, int ARole) const {
  if (!ValidIndex(AIndex)) return QVariant();
  const int col = AIndex.column();
  switch (ARole) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
      const int sel = SelIndex(col);
      // A column that reads no select column shows empty text.
      if (sel < 0) return QString();
      const Variant value = Row(AIndex.row()).Value(sel);
      // The edit role gets ungrouped number text, so the editor's value can be read back in
      // setData.
      return ARole == Qt::EditRole ? CellEditText(value, ColumnFldType(col))
                                   : CellText(value, ColumnFldType(col));
    }
    case Qt::TextAlignmentRole:
      if (IsNumberColumn(ColumnFldType(col)))
        return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
      return QVariant();
    case Qt::CheckStateRole:
      if (FCheckSupport && col == 0)
        return IsRowChecked(AIndex.row()) ? Qt::Checked : Qt::Unchecked;
      return QVariant();
    case Qt::BackgroundRole:
      // Editable columns get a fixed tint.
      if (FColumns[static_cast<std::size_t>(col)]->Editable) return QColor(223, 223, 255);
      return QVariant();
    default:
      return QVariant();
  }
}

bool TTblModel::setData(const QModelIndex& AIndex, const QVariant& AValue, int ARole) {
  if (!ValidIndex(AIndex)) return false;
  bool done = false;
  Guarded([&] {
    // Only a check in column 0 with check support, or an edit in an editable column, changes
    // anything; any other role or cell answers false.
    if (ARole == Qt::CheckStateRole && FCheckSupport && AIndex.column() == 0) {
      SetRowChecked(AIndex.row(), AValue.value<Qt::CheckState>() == Qt::Checked);
      done = true;
    } else if (ARole == Qt::EditRole &&
               FColumns[static_cast<std::size_t>(AIndex.column())]->Editable) {
      const int sel = SelIndex(AIndex.column());
      // Leaves only the lambda, so done stays false.
      if (sel < 0) return;
      const Variant value =
          DB->StrToVarByFldType(AValue.toString(), ColumnFldType(AIndex.column()));
      SetValueAt(AIndex.row(), sel, value);
      done = true;
    }
  })();
  return done;
}

Qt::ItemFlags TTblModel::flags(const QModelIndex& AIndex) const {
  if (!ValidIndex(AIndex)) return Qt::NoItemFlags;
  Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (FColumns[static_cast<std::size_t>(AIndex.column())]->Editable) result |= Qt::ItemIsEditable;
  if (FCheckSupport && AIndex.column() == 0) result |= Qt::ItemIsUserCheckable;
  // Any cell may start a drag, but mimeData carries only the key of the first dragged index's row.
  if (DragFrom) result |= Qt::ItemIsDragEnabled;
  return result;
}

QVariant TTblModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
  if (AOrientation != Qt::Horizontal || ASection < 0 || ASection >= columnCount())
    return QVariant();
  // Column widths follow the field type, so a long caption may be cut: its tooltip shows it.
  if (ARole == Qt::DisplayRole || ARole == Qt::ToolTipRole)
    return FColumns[static_cast<std::size_t>(ASection)]->LongCapt;
  return QVariant();
}

QStringList TTblModel::mimeTypes() const {
  return {QString::fromLatin1(kRecIdMime)};
}

QMimeData* TTblModel::mimeData(const QModelIndexList& AIndexes) const {
  if (AIndexes.isEmpty()) return nullptr;
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(kRecIdMime),
                RecIdAt(AIndexes.first().row()).toString().toLatin1());
  return mime;
}
