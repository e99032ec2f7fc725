/*
 * Implements an object's record grid: a tool bar of commands, a table view over TTblModel, and a
 * status bar with the row count and the filter state. A grid is first initialised from a table
 * layout (by id, by SId or the user's), which binds the model and sizes and restores the columns.
 * Open then fetches rows and Close drops them; sorting, filtering and reopening each run as Close
 * then Open, keeping the focused record. Every change of focus or state passes through
 * EnableButtons, which weighs the model's state and the user's rights. Adding, editing and
 * deleting go through cards, then patch the loaded rows instead of refetching.
 */
#include "ui/wintbl.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "db/errors.h"
#include "db/format.h"
#include "db/utils.h"
#include "layouts/card.h"
#include "layouts/tbl.h"
#include "meta/obj.h"
#include "meta/uoa.h"
#include "records/atr.h"
#include "records/atritem.h"
#include "records/delcascade.h"
#include "records/writebracket.h"
#include "sql/filter.h"
#include "sql/sqlbuilder.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/settings.h"
#include "ui/tblmodel.h"
#include "ui/winatr.h"
#include "ui/winbtns.h"
#include "ui/wincard.h"
#include "ui/winctrltree.h"

namespace {

// Searches the layout's column tree depth first: true when AFld is this node's field or the field
// of any descendant.
bool HasFld(const TTblTree& ANode, const TFld* AFld) {
  if (ANode.Fld() == AFld) return true;
  return std::any_of(ANode.TblTreeList.begin(), ANode.TblTreeList.end(),
                     [&](const TTblTree* AChild) { return HasFld(*AChild, AFld); });
}

// The condition a filter-form control adds for a value of its field's type.
TFilterTreeType FilterConditionType(TFldType AFldType) {
  // Keys, integers, booleans, the fixed numeric types and dates get an equality condition; strings
  // and templates get a containing one.
  switch (AFldType) {
    case ftPK:
    case ftFK:
    case ftInt:
    case ftBoolean:
    case ftNum182:
    case ftNum183:
    case ftNum184:
    case ftDate:
      return fttEqual;
    case ftString:
    case ftObjTempl:
      return fttContaining;
    default:
      RaiseExceptionPos(QStringLiteral("TWinTbl.btFilterClick: Неизвестный тип поля."));
  }
}

// Whether the user may add records of AObj, by the settings read last.
bool MayAdd(const TObj& AObj) {
  // Catalogue objects need full meta rights; any other object answers from UOA(), which ReadAcc
  // refreshes.
  return AObj.Meta() ? AObj.CanAccMeta(aFull) : AObj.UOA()->AddNew();
}

// Walks the filter form's control tree depth first. Each control bound to a field, changed by the
// user and holding an assigned value adds one condition to ARoot. Unchanged or cleared controls
// add nothing, so an untouched form leaves ARoot empty.
void AddFormConditions(const TWinCtrlTree& ANode, TFilterTree& ARoot) {
  TFld* fld = ANode.CtrlTree ? ANode.CtrlTree->Fld() : nullptr;
  if (fld && ANode.Modified()) {
    const Variant value = ANode.Value();
    if (value.isAssigned())
      ARoot.AddSomeFilterTree(0, fld, false, FilterConditionType(fld->FldType()), value);
  }
  for (int i = 0; i < ANode.Count(); ++i) AddFormConditions(*ANode.Items(i), ARoot);
}

}  // namespace

TTblView::TTblView(TWinTbl* AWinTbl, QWidget* AParent) : QTableView(AParent), FWinTbl(AWinTbl) {}

// Handles only tooltip events and returns true for them, so the view's own tooltip never shows;
// any other event returns false and goes on to the caller's handling.
bool ShowCutTextToolTip(QAbstractItemView& AView, QEvent* AEvent) {
  if (AEvent->type() != QEvent::ToolTip) return false;
  // Only a cut text gets its tooltip.
  auto* help = static_cast<QHelpEvent*>(AEvent);
  const QModelIndex index = AView.indexAt(help->pos());
  const QString text = index.isValid() ? index.data().toString() : QString();
  const QRect rect = AView.visualRect(index);
  // The margin counts the focus frame on both sides plus a pixel each. For example, a frame margin
  // of 2 gives 2*(2+1)=6, so 95 px of text in a 100 px cell counts as cut.
  const int margin =
      2 * (AView.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &AView) + 1);
  if (!text.isEmpty() && AView.fontMetrics().horizontalAdvance(text) + margin > rect.width())
    QToolTip::showText(help->globalPos(), text, AView.viewport(), rect);
  else
    QToolTip::hideText();
  return true;
}

bool TTblView::viewportEvent(QEvent* AEvent) {
  // Tooltip events end here; all others fall through to the table view.
  return ShowCutTextToolTip(*this, AEvent) || QTableView::viewportEvent(AEvent);
}

void TTblView::startDrag(Qt::DropActions AActions) {
  bool allowed = false;
  // allowed stays false unless CanDrag returns true inside Guarded, so no drag starts otherwise.
  Guarded([&] { allowed = FWinTbl->CanDrag(); })();
  if (allowed) QTableView::startDrag(AActions);
}

void TTblView::keyPressEvent(QKeyEvent* AEvent) {
  const bool enter = AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter;
  // The keypad flag is masked out, so the keypad's Enter counts as plain Enter.
  const Qt::KeyboardModifiers mods = AEvent->modifiers() & ~Qt::KeypadModifier;
  // Enter on a row does what a double click does; an open cell editor keeps its own Enter.
  if (enter && mods == Qt::NoModifier && state() != EditingState && currentIndex().isValid()) {
    AEvent->accept();
    Guarded([this] { FWinTbl->DblClick(); })();
    return;
  }
  QTableView::keyPressEvent(AEvent);
}

TWinTbl::TWinTbl(QWidget* AOwner, QWidget* AParent)
    : QWidget(AParent),
      Owner(AOwner),
      Tbl(std::make_unique<TTbl>()),
      Model(std::make_unique<TTblModel>()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  WinToolBar = std::make_unique<TWinToolBar>(this, this);
  WinToolBar->AddBtn(btAdd, QStringLiteral("Добавить"), [this] { Add(); });
  WinToolBar->AddBtn(btEdit, QStringLiteral("Изменить"), [this] { btEditClick(); });
  WinToolBar->AddBtn(btDel, QStringLiteral("Удалить"), [this] { btDelClick(); });
  WinToolBar->AddBtn(btReopen, QStringLiteral("Обновить"), [this] { btReopenClick(); });
  WinToolBar->AddBtn(btFilter, QStringLiteral("Фильтр"), [this] { btFilterClick(); });
  // The close command is shown only in DevMode; the other commands always stay on the bar and are
  // enabled by EnableButtons.
  WinToolBar->AddBtn(btClose, QStringLiteral("Закрыть"), [this] { Close(); })->SetVisible(DevMode);
  layout->addWidget(WinToolBar->ToolBar.data());

  vt = new TTblView(this, this);
  vt->setObjectName(QStringLiteral("vt"));
  layout->addWidget(vt);
  vt->setModel(Model.get());
  vt->setSelectionBehavior(QAbstractItemView::SelectRows);
  vt->setSelectionMode(QAbstractItemView::SingleSelection);
  vt->setShowGrid(true);
  vt->setWordWrap(false);
  vt->setTextElideMode(Qt::ElideRight);
  // An editor opens on a cell becoming current, on a click on a selected cell, or on typing.
  // Dragging stays off until SetDragFrom turns it on.
  vt->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                      QAbstractItemView::AnyKeyPressed);
  vt->setDragDropMode(QAbstractItemView::DragOnly);
  vt->setDragEnabled(false);
  vt->verticalHeader()->hide();
  // Uniform rows: the view never measures a million of them.
  vt->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Rows are one text line plus 4 px high; Open sizes its fetch batch by this height.
  vt->verticalHeader()->setDefaultSectionSize(vt->fontMetrics().height() + 4);
  vt->horizontalHeader()->setHighlightSections(false);
  vt->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  vt->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  vt->horizontalHeader()->setSectionsClickable(true);
  setFocusProxy(vt);

  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setSizeGripEnabled(false);
  FilterLabel = new QLabel(StatusBar);
  FilterLabel->setObjectName(QStringLiteral("FilterLabel"));
  CountLabel = new QLabel(StatusBar);
  CountLabel->setObjectName(QStringLiteral("CountLabel"));
  StatusBar->addWidget(CountLabel);
  StatusBar->addWidget(FilterLabel);
  // Hidden until SetStatusBarVisible, and UpdateStatus leaves the labels alone while it is hidden.
  StatusBar->hide();
  layout->addWidget(StatusBar);
  // Checkable so that its pressed state can show whether a filter is applied.
  WinToolBar->GetByBtnType(btFilter)->Btn->setCheckable(true);

  // Keys of the commands act only while the command is enabled: the actions' own shortcuts.
  const std::pair<TBtnType, QKeySequence> keys[] = {{btAdd, Qt::Key_Insert},
                                                    {btDel, Qt::Key_Delete},
                                                    {btEdit, Qt::Key_F2},
                                                    {btFilter, Qt::Key_F3},
                                                    {btReopen, Qt::Key_F5}};
  for (const auto& [type, key] : keys) {
    QAction* action = WinToolBar->GetByBtnType(type)->Btn;
    action->setShortcut(key);
    // With this context the keys work while the view or one of its children, such as a cell
    // editor, has the focus.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    vt->addAction(action);
  }

  connect(vt->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          Guarded([this] { CurrentRowChanged(); }));
  connect(vt->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int ASection) { Guarded([this, ASection] { SortByColumn(ASection); })(); });
  // The status bar follows every fetch, reset and removal.
  connect(Model.get(), &TTblModel::modelReset, this, [this] { UpdateStatus(); });
  for (auto signal : {&TTblModel::rowsInserted, &TTblModel::rowsRemoved})
    connect(Model.get(), signal, this, [this] { UpdateStatus(); });
  connect(vt, &QAbstractItemView::doubleClicked, this, Guarded([this] { DblClick(); }));
  EnableButtons();
}

TWinTbl::~TWinTbl() {
  // Widths are saved while the view still exists; SaveColumnWidths does nothing once vt is null.
  SaveColumnWidths();
  // The view and the filter form point into the model, the layout and the catalogue.
  FilterWinCard.reset();
  // Deleted here because, left to QWidget, the child view would be destroyed only after the Model
  // and Tbl members are gone.
  delete vt;
  vt = nullptr;
}

TObj* TWinTbl::Obj() const {
  return Tbl->GetObj();
}

void TWinTbl::InitById(int AId) {
  Tbl->LoadById(AId, true);
  AfterInit();
}

void TWinTbl::InitBySId(TObj* AObj, TObjLink* AObjLink, const QString& ATblSId) {
  Tbl->LoadBySId(AObj, AObjLink, ATblSId, true);
  AfterInit();
}

bool TWinTbl::InitByUser(TObj* AObj, TObjLink* AObjLink, int AUserId, bool ARaise) {
  // With no layout for the user and ARaise false, the grid stays uninitialised and the caller gets
  // false.
  if (!Tbl->LoadByUser(AObj, AObjLink, AUserId, ARaise)) return false;
  AfterInit();
  return true;
}

void TWinTbl::AfterInit() {
  // Binding the layout fixes the model's columns. Widths then come from each field type and header
  // hint, and saved widths override them.
  Model->SetTbl(Tbl.get());
  ShowSortIndicator();
  // The header's own measure of a caption, so that room for a sort arrow counts too.
  for (int c = 0; c < Model->columnCount(); ++c)
    vt->setColumnWidth(
        c, ColumnWidth(Model->ColumnFldType(c), vt->horizontalHeader()->sectionSizeHint(c)));
  RestoreColumnWidths();
  EnableButtons();
}

void TWinTbl::RestoreColumnWidths() {
  const QString user = UserSettingsGroup();
  // Widths are stored per user and layout id, each keyed by its column's id, so reordering the
  // layout keeps them. For example, group U and layout 12 give U/Layouts/12. With no user group,
  // nothing is read or saved.
  FWidthsGroup =
      user.isEmpty() ? QString() : Format(QStringLiteral("%s/Layouts/%d"), {user, Tbl->Id()});
  if (FWidthsGroup.isEmpty()) return;
  std::unique_ptr<QSettings> settings = ProgramSettings();
  settings->beginGroup(FWidthsGroup);
  const auto& columns = Model->Columns();
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    bool ok = false;
    const int width = settings->value(QString::number(columns[c]->Id())).toInt(&ok);
    // A missing, non-numeric or zero value keeps the computed width.
    if (ok && width > 0) vt->setColumnWidth(c, width);
  }
}

void TWinTbl::SaveColumnWidths() const {
  // FWidthsGroup is set only by RestoreColumnWidths, so a grid that was never initialised saves
  // nothing.
  if (FWidthsGroup.isEmpty() || !vt) return;
  std::unique_ptr<QSettings> settings = ProgramSettings();
  settings->beginGroup(FWidthsGroup);
  const auto& columns = Model->Columns();
  for (int c = 0; c < static_cast<int>(columns.size()); ++c)
    if (vt->columnWidth(c) > 0)
      settings->setValue(QString::number(columns[c]->Id()), vt->columnWidth(c));
}

void TWinTbl::Open() {
  // withParent is true only when a group tree is attached or the layout belongs to a link.
  const bool withParent = FGroupAttached || Tbl->ObjLink();
  if (FGroupAttached) {
    // No group shown: the records without a group.
    TFilterTree& group = *Model->ParentFilter().RootFilterTree;
    group.SetFilterTreeType(FGroupId.isNull() ? fttEmpty : fttEqual);
    group.SetValue(FGroupId);
  }
  // The batch is the rows that fit the viewport plus one, at least 50. For example, a 600 px
  // viewport with 20 px rows gives 31, so 50 is used; a 2000 px viewport gives 101.
  Model->BatchSize =
      std::max(50, vt->viewport()->height() / vt->verticalHeader()->defaultSectionSize() + 1);
  // Cleared before the fetch, so RecId answers null until the view reports a current row.
  FocusedRow = false;
  Model->Open(withParent);
  EnableButtons();
}

void TWinTbl::Close() {
  Model->Close();
  FocusedRow = false;
  EnableButtons();
}

void TWinTbl::GotoEnd() {
  Model->GotoEnd();
}

int TWinTbl::Count() const {
  return Model->Count();
}

void TWinTbl::SetFocus() {
  if (vt->isVisible() && vt->isEnabled()) vt->setFocus();
}

void TWinTbl::EnableButtons() {
  const bool active = Model->Active();
  for (TBtnType type : {btReopen, btFilter, btClose})
    WinToolBar->GetByBtnType(type)->SetEnabled(active);
  // Edit needs only a focused record; rights are checked when it is clicked.
  const bool record = !RecId().isNull();
  WinToolBar->GetByBtnType(btEdit)->SetEnabled(record);
  // Commands the user's rights forbid are not offered; the open select read the settings.
  const TObj* obj = active || record ? Obj() : nullptr;
  WinToolBar->GetByBtnType(btAdd)->SetEnabled(active && MayAdd(*obj));
  WinToolBar->GetByBtnType(btDel)->SetEnabled(
      record && (obj->Meta() ? obj->CanAccMeta(aFull) : CanAcc(aFull)));
}

void TWinTbl::SortByColumn(int AColumn) {
  // A column the model can't sort by keeps the order as it was; only the indicator is put back.
  if (!Model->CanSortBy(AColumn)) {
    ShowSortIndicator();
    return;
  }
  // Clicks cycle a column through ascending, descending and no sort. For example, three clicks on
  // column 2 give (2, ascending), (2, descending), then (-1).
  if (Model->SortColumn() != AColumn)
    Sort(AColumn, false);
  else if (!Model->SortDesc())
    Sort(AColumn, true);
  else
    Sort(-1, false);
}

void TWinTbl::Sort(int AColumn, bool ADesc) {
  // A column without an index makes the engine sort every row before the first one comes.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  const int previousColumn = Model->SortColumn();
  const bool previousDesc = Model->SortDesc();
  Model->SetSort(AColumn, ADesc);
  ShowSortIndicator();
  // A closed grid keeps the new order for its next Open.
  if (!Model->Active()) return;
  // The record is found again after reopening, since its row number may change.
  const Variant focused = RecId();
  Close();
  try {
    Open();
  } catch (...) {
    // A refused order leaves the grid as it was.
    Model->SetSort(previousColumn, previousDesc);
    ShowSortIndicator();
    Close();
    Open();
    SetRecId(focused);
    // The grid is restored, yet the error still reaches the caller.
    throw;
  }
  SetRecId(focused);
}

void TWinTbl::ShowSortIndicator() {
  QHeaderView* header = vt->horizontalHeader();
  const int column = Model->SortColumn();
  // The header flips its own indicator on a click before the grid decides.
  header->setSortIndicatorShown(column >= 0);
  header->setSortIndicator(column, Model->SortDesc() ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TWinTbl::SetStatusBarVisible(bool AValue) {
  StatusBar->setVisible(AValue);
  UpdateStatus();
}

void TWinTbl::UpdateStatus() {
  // The filter button follows the filter even while the status bar is hidden.
  const bool filtered = Model->Filtered();
  WinToolBar->GetByBtnType(btFilter)->Btn->setChecked(filtered);
  if (StatusBar->isHidden()) return;
  FilterLabel->setText(filtered ? QStringLiteral("Фильтр включен") : QString());
  FilterLabel->setVisible(filtered);
  if (!Model->Active()) {
    CountLabel->clear();
    return;
  }
  QString text = QStringLiteral("Строк: ") + ProgramLocale().toString(Model->Count());
  // For example, 1234 fetched rows show Строк: 1234 in the program's locale; once the model has no
  // more rows to fetch, (все) is appended.
  if (!Model->HasMore()) text += QStringLiteral(" (все)");
  CountLabel->setText(text);
}

void TWinTbl::EnableAddBtn() {
  TObj* obj = Obj();
  // Access settings are reread first, so a change of rights counts now; catalogue objects use
  // their meta rights instead.
  if (obj && !obj->Meta()) obj->ReadAcc();
  WinToolBar->GetByBtnType(btAdd)->SetEnabled(obj && MayAdd(*obj));
}

int TWinTbl::FocusedIndex() const {
  const QModelIndex current = vt->selectionModel()->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void TWinTbl::CurrentRowChanged() {
  // No row counts as focused while a row is being removed, since the current index may still point
  // at the row going away.
  FocusedRow = FocusedIndex() >= 0 && !Deleting;
  // A view taking the focus makes a row current without selecting it; the commands act on
  // the current row, so it is shown selected.
  const QModelIndex current = vt->currentIndex();
  if (current.isValid() && !vt->selectionModel()->isRowSelected(current.row(), QModelIndex()))
    vt->selectionModel()->select(current,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  ChangeFocus();
}

void TWinTbl::ChangeFocus() {
  EnableButtons();
  if (OnChangeFocus) OnChangeFocus();
}

void TWinTbl::FocusRow(int ARow) {
  const QModelIndex index = Model->index(ARow, 0);
  // The single selected row stays in step with the current index, and scrollTo brings the row into
  // view.
  vt->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  vt->scrollTo(index);
}

Variant TWinTbl::RecId() const {
  // Null unless a row counts as focused, which hides the current index during opening and removal.
  if (!FocusedRow) return Variant::Null();
  return Model->RecIdAt(FocusedIndex());
}

void TWinTbl::SetRecId(const Variant& AValue) {
  if (AValue.isNull()) {
    vt->selectionModel()->clear();
    return;
  }
  // An empty grid can't hold the record; a record that is not found leaves the focus where it was.
  if (Count() == 0) return;
  const int row = Model->FindRow(AValue, 100);
  if (row >= 0) FocusRow(row);
}

Variant TWinTbl::ParentId() const {
  return Model->ParentFilter().RootFilterTree->Value();
}

void TWinTbl::SetParentId(const Variant& AValue) {
  // Only the value changes; the rows follow on the next Open.
  Model->ParentFilter().RootFilterTree->SetValue(AValue);
}

void TWinTbl::SetCheckSupport(bool AValue) {
  Model->SetCheckSupport(AValue);
}

bool TWinTbl::DragFrom() const {
  return Model->DragFrom;
}

void TWinTbl::SetDragFrom(bool AValue) {
  Model->DragFrom = AValue;
  // Both the model flag and the view are switched; TTblView::startDrag still asks CanDrag on each
  // drag.
  vt->setDragEnabled(AValue);
}

bool TWinTbl::ColExist(const TFld* AFld) const {
  // False for a layout without a column tree.
  return Tbl->TblTree && HasFld(*Tbl->TblTree, AFld);
}

bool TWinTbl::CanAcc(TAcc AAcc) const {
  // Rights are per row: the focused row's values for the select's access columns go to the
  // object's check. No focused row means no access.
  if (!FocusedRow) return false;
  const TSQL& sql = Model->SelectSQL();
  const int row = FocusedIndex();
  return Obj()->CanAccRow(sql.AccValues([&](int AIndex) { return Model->ValueAt(row, AIndex); }),
                          AAcc);
}

bool TWinTbl::EditableColumn(const TFld* AFld, bool AEditable) {
  return Model->SetColumnEditable(AFld, AEditable);
}

Variant TWinTbl::GetFirstChecked() {
  // Restarts the scan before row 0. Each GetNextChecked goes on after the last hit; past the last
  // checked row it returns null and stays at the end. For example, with rows 1 and 4 checked out
  // of 6, the calls give 1, 4, then null.
  LastFindChecked = -1;
  return GetNextChecked();
}

Variant TWinTbl::GetNextChecked() {
  for (int i = LastFindChecked + 1; i < Count(); ++i) {
    if (Model->IsRowChecked(i)) {
      LastFindChecked = i;
      return Model->RecIdAt(i);
    }
  }
  LastFindChecked = Count();
  return Variant::Null();
}

int TWinTbl::SelIndexOfFld(const TFld* AFld, const char* AMethod) const {
  // Finds AFld's select column by identity in the select's field list. A field outside the select
  // raises with the caller's method name.
  const auto& fields = Model->SelectSQL().SQLFldList;
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].Fld == AFld) return static_cast<int>(i);
  RaiseExceptionPosFmt(QString::fromUtf8(AMethod) +
                           QStringLiteral(": В таблице объекта \"%s\" не найдено поле \"%s\"."),
                       {Obj()->Capt(), AFld ? AFld->Capt() : QString()}, vt);
}

Variant TWinTbl::GetDataByIndexFld(int AIndex, const TFld* AFld) const {
  return Model->ValueAt(AIndex, SelIndexOfFld(AFld, "GetDataByIndexFld"));
}

void TWinTbl::SetDataByIndexFld(int AIndex, const TFld* AFld, const Variant& AValue) {
  Model->SetValueAt(AIndex, SelIndexOfFld(AFld, "SetDataByIndexFld"), AValue);
}

bool TWinTbl::IsRowChecked(int AIndex) const {
  return Model->IsRowChecked(AIndex);
}

void TWinTbl::SetRowChecked(int AIndex, bool AValue) {
  Model->SetRowChecked(AIndex, AValue);
}

void TWinTbl::RemoveFocusedRow() {
  const int row = FocusedIndex();
  if (row < 0) return;
  // The next row takes the focus, else the previous one.
  const int next = row + 1 < Count() ? row : row - 1;
  {
    // True only across RemoveRow, so a currentRowChanged raised by the removal marks no row
    // focused.
    const QScopedValueRollback deleting(Deleting, true);
    Model->RemoveRow(row);
  }
  if (next >= 0) {
    FocusRow(next);
    // The view may have moved the focus there already, without telling again.
    if (!FocusedRow) CurrentRowChanged();
  } else {
    // The grid is empty now, so the commands are reset with no record.
    vt->selectionModel()->clear();
    FocusedRow = false;
    ChangeFocus();
  }
}

std::unique_ptr<TWinCard> TWinTbl::CreateCard(bool /*ANew*/) {
  // The card is placed over the view and belongs to the caller; ANew is not used here.
  std::unique_ptr<TWinCard> card = CreateWinCard(Owner, vt, Obj());
  card->Init();
  return card;
}

bool TWinTbl::Add() {
  TObj* obj = Obj();
  // Rights are reread and passed through CheckAdd before OnAddClick runs or any card is created.
  obj->ReadAcc();
  obj->CheckAdd();
  if (OnAddClick) OnAddClick();
  std::unique_ptr<TWinCard> card = CreateCard(true);
  // The new record belongs to the group shown, or to the parent record of a detail grid.
  if (FGroupAttached && !FGroupId.isNull())
    card->InitDefaultValues(obj->GetObjTreeLink(), FGroupId);
  else if (!FGroupAttached && Tbl->ObjLink())
    card->InitDefaultValues(Tbl->ObjLink(), ParentId());
  else
    card->InitDefaultValues(nullptr, Variant::Null());
  // CardChange patches the grid when the card saves, so the new row shows without a reopen.
  card->OnCardChange = [this](int AId, bool ANew) { CardChange(AId, ANew); };
  const bool ok = card->ShowModalCard() == mrOk;
  if (ok && OnChangeData) OnChangeData(this);
  return ok;
}

void TWinTbl::DblClick() {
  // A handler set by the owner replaces editing.
  if (OnDblClick)
    OnDblClick();
  else
    btEditClick();
}

void TWinTbl::btEditClick() {
  // Enter and double clicks also land here, so the button's state and the focus are checked again.
  if (!WinToolBar->GetByBtnType(btEdit)->Enabled() || !FocusedRow) return;
  if (!Obj()->Meta() && !CanAcc(aReadCard))
    RaiseExceptionPosFmt(
        QStringLiteral("У вас нет доступа видеть карточку этой записи объекта \"%s\"."),
        {Obj()->Capt()}, vt);
  std::unique_ptr<TWinCard> card = CreateCard(false);
  card->SetRecId(VarAsInt(RecId()));
  card->OnCardChange = [this](int AId, bool ANew) { CardChange(AId, ANew); };
  if (card->ShowModalCard() == mrOk && OnChangeData) OnChangeData(this);
}

void TWinTbl::CardChange(int AId, bool ANew) {
  // A new record goes in at the focused row, or at the top when none is focused, and is focused if
  // the model takes it. An edited record refreshes its focused row.
  if (ANew) {
    const int at = FocusedRow ? FocusedIndex() : 0;
    if (Model->InsertRow(at, AId)) FocusRow(at);
  } else if (FocusedRow) {
    Model->RefreshRow(FocusedIndex(), AId);
  } else {
    RaiseExceptionPos(QStringLiteral("TWinTbl.CardChange: Запись не выделена."), vt);
  }
  // Repaints the cells that were changed in place.
  vt->viewport()->update();
}

bool TWinTbl::ConfirmDelete() {
  // The question says what the cascading links and delete triggers take with the record.
  return MsgDlgPos(DeleteRecordQuestion(CountDeleteCascade(Obj(), RecId())),
                   TMsgDlgType::Confirmation, TMsgDlgBtn::Yes | TMsgDlgBtn::No, vt) == mrYes;
}

void TWinTbl::DeleteRec() {
  Model->DeleteRec(RecId());
}

void TWinTbl::btDelClick() {
  // Nothing happens without a record. Schema rows and rights raise before the question is asked,
  // and only a confirmed delete writes.
  if (RecId().isNull()) return;
  CheckSchemaRowsWritable(Obj(), vt);
  if (Obj()->Meta() ? !Obj()->CanAccMeta(aFull) : !CanAcc(aFull))
    RaiseExceptionPosFmt(QStringLiteral("У вас нет доступа удалить эту запись объекта \"%s\"."),
                         {Obj()->Capt()}, vt);
  if (!ConfirmDelete()) return;
  // The delete counts only after Commit. An exception before Commit skips AfterDelete and the row
  // removal.
  TWriteBracket bracket;
  DeleteRec();
  bracket.Commit();
  // Runs while the deleted row is still focused, so RecId still names it.
  AfterDelete();
  RemoveFocusedRow();
  if (OnChangeData) OnChangeData(this);
}

void TWinTbl::btReopenClick() {
  Close();
  Open();
}

void TWinTbl::btFilterClick() {
  // Triggering the command toggled it; it shows whether a filter is applied.
  const auto pressed = qScopeGuard([this] { UpdateStatus(); });
  // The filter form is built once and kept, so it shows the last conditions on the next click. It
  // has no details, posting or cancel, allows grayed check boxes, and disables fields that can't
  // filter.
  if (!FilterWinCard) {
    auto card = std::make_unique<TWinCard>(Owner, vt, Obj());
    card->NoDetail = true;
    card->NoPost = true;
    card->NoCancel = true;
    card->Init();
    card->AddClearButton();
    card->SetAllowGrayed(true);
    card->DisableNotFilterFields();
    FilterWinCard = std::move(card);
  }
  if (FilterWinCard->ShowModalCard() != mrOk) return;
  auto conditions = TFilterTree::CreateByType(fttAnd);
  if (FilterWinCard->WinAtr && FilterWinCard->WinAtr->RootWinCtrlTree)
    AddFormConditions(*FilterWinCard->WinAtr->RootWinCtrlTree, *conditions);
  // An empty form removes the filter rather than applying an empty AND.
  if (conditions->FilterTreeList.Empty()) conditions.reset();
  TFilter& filter = Model->Filter();
  // The previous conditions are set aside so that a failing Open can restore them.
  std::unique_ptr<TFilterTree> previous = std::move(filter.RootFilterTree);
  filter.RootFilterTree = std::move(conditions);
  const Variant focused = RecId();
  Close();
  try {
    Open();
  } catch (...) {
    // A refused filter leaves the grid as it was: its filter, its rows, its focused record.
    filter.RootFilterTree = std::move(previous);
    Close();
    Open();
    SetRecId(focused);
    throw;
  }
}

void TWinTbl::AttachGroupTree() {
  // The group link's child field becomes the parent filter's field, and Open later sets its
  // condition from FGroupId. A group tree also turns on dragging rows onto groups.
  TObjLink* link = Obj()->GetObjTreeLink();
  Model->ParentFilter().RootFilterTree->SetFld(link->ChildFld());
  FGroupAttached = true;
  SetDragFrom(true);
}

bool TWinTbl::CanDrag() const {
  return CanAcc(aEdit);
}

void TWinTbl::DropOnGroup(int AGroupId) {
  // Dropping onto the group already shown, or without a focused row, does nothing.
  if (!FocusedRow || FGroupId == Variant(AGroupId)) return;
  TObj* obj = Obj();
  TAtr atr;
  atr.SetObj(obj);
  atr.SetRecId(VarAsInt(RecId()));
  // Only the group field is set and posted. The row then leaves this grid, which shows a single
  // group.
  atr.GetByFld(obj->GetObjTreeLink()->ChildFld())->SetValue(AGroupId);
  TWriteBracket bracket;
  atr.Post();
  bracket.Commit();
  RemoveFocusedRow();
}
