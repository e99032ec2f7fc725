/*
 * Implements the summary table pane. On the "Параметры" tab the user picks an object and drags
 * fields from the field tree into the row, column and data slots. The "Отчет" tab shows the matrix
 * and a bar chart. The choices live in FSettings: SetSlot and SetGrp change them, and RefreshSlot
 * copies them into the controls. SetId loads a saved table through Atr and the three path tables,
 * and SaveSettings writes them back inside one write bracket. btExecuteClick passes FSettings to
 * TPivot and stores the result in TPivotModel, which shows RowList without its key column and its
 * two header rows.
 */
#include "reports/winst.h"

#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

#include "db/errors.h"
#include "db/fbclient.h"
#include "db/tdb.h"
#include "meta/obj.h"
#include "meta/objlist.h"
#include "meta/uoa.h"
#include "records/atr.h"
#include "records/atritem.h"
#include "records/writebracket.h"
#include "ui/application.h"
#include "ui/gridcommands.h"
#include "ui/griddata.h"
#include "ui/images.h"
#include "ui/tblmodel.h"
#include "ui/winbtns.h"
#include "ui/wintreeobj.h"

namespace {

// Pixel sizes: the height of the settings strip, the width of the left column, the height of a
// slot box, the default report column width and the widest the label column may grow.
constexpr int kParamsHeight = 120;
constexpr int kLeftWidth = 296;
constexpr int kBoxHeight = 60;
constexpr int kColumnWidth = 100;
constexpr int kMaxLabelWidth = 320;

// Listed in slot order (row, column, data). SetId and SaveSettings index these tables in step with
// the three FSettings paths, so the two orders must match.
const char* const kPathTables[] = {"STROWPT", "STCOLPT", "STDATPT"};

// Returns a non-null object or raises, so callers need no null check.
TObj* CatalogueObj(const char* ATable) {
  TObj* obj = DB->ObjList->GetObjByTable(QString::fromLatin1(ATable));
  if (!obj)
    RaiseExceptionPosFmt(QStringLiteral("TWinST.Create: Не найден объект таблицы \"%s\"."),
                         {QString::fromLatin1(ATable)});
  return obj;
}

// Meta objects answer through CanAccMeta(aFull). For the others, access is read first, and a
// missing UOA counts as no right to add.
bool CanAdd(TObj* AObj) {
  if (AObj->Meta()) return AObj->CanAccMeta(aFull);
  AObj->ReadAcc();
  return AObj->UOA() && AObj->UOA()->AddNew();
}

// The built report as export and print see it: the columns shown (the label column only with a
// row field), labels as text, cells as numbers of the data field's type, totals included.
class TPivotGridData : public TGridData {
 public:
  // Takes a copy of the result when built, so export and print work on a fixed snapshot. Hidden
  // columns are skipped, and FModelColumns maps each export column to its model column.
  explicit TPivotGridData(const TWinST& AWinST) : FCaption(AWinST.Caption()) {
    const TPivotModel& model = *AWinST.Model;
    FResult = model.Result();
    for (int c = 0; c < model.columnCount(); ++c) {
      if (AWinST.vt->isColumnHidden(c)) continue;
      FModelColumns.push_back(c);
      FColumns.push_back(
          {model.ColumnCaption(c), c == 0 ? ftString : FResult.DatType, AWinST.vt->columnWidth(c)});
    }
  }
  QString Caption() const override { return FCaption; }
  const std::vector<TGridColumn>& Columns() const override { return FColumns; }
  int RowCount() const override { return FResult.RowCount(); }
  Variant Value(int ARow, int AColumn) const override {
    const int column = FModelColumns[AColumn];
    // Uses the same mapping as TPivotModel: model column c reads RowList column c + 1, and row
    // ARow reads RowList row ARow + 2, past the key and caption rows. For example, export column 0
    // with labels shown is model column 0, which is RowList column 1.
    const Variant& value = FResult.RowList[ARow + 2][column + 1];
    // Labels are exported as text; the cells keep their Variant so that they export as numbers.
    if (column == 0) return Variant(DB->VarToStrByFldType(value, ftString));
    return value;
  }

 private:
  QString FCaption;
  TPivotResult FResult;
  std::vector<int> FModelColumns;
  std::vector<TGridColumn> FColumns;
};

QFrame* Panel(QWidget* AParent, const char* AName) {
  auto* panel = new QFrame(AParent);
  panel->setObjectName(QString::fromLatin1(AName));
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setFrameShadow(QFrame::Raised);
  return panel;
}

// Line n of a slot panel: the label at the left, the control after it.
QLabel* LineLabel(QWidget* APanel, const char* AName, const QString& AText, int ALine) {
  auto* label = new QLabel(AText, APanel);
  label->setObjectName(QString::fromLatin1(AName));
  // Lines are 22 pixels apart, so label 1 sits at y 11 and label 2 at y 33. PlaceControl puts
  // controls 3 pixels higher, so they line up with the label text.
  label->setGeometry(8, 22 * ALine - 11, 86, 16);
  return label;
}

void PlaceControl(QWidget* AControl, int ALine) {
  AControl->setGeometry(96, 22 * ALine - 14, 192, 21);
}

}  // namespace

// ---------------------------------------------------------------- TPivotModel

void TPivotModel::SetResult(TPivotResult AResult) {
  // The model is reset as a whole because each build can change both the row count and the column
  // count.
  beginResetModel();
  FResult = std::move(AResult);
  endResetModel();
}

int TPivotModel::rowCount(const QModelIndex& AParent) const {
  return AParent.isValid() ? 0 : FResult.RowCount();
}

int TPivotModel::columnCount(const QModelIndex& AParent) const {
  if (AParent.isValid() || FResult.RowList.empty()) return 0;
  // One column fewer than RowList, because the key column 0 is never shown. For example, three
  // column values plus the "Итого" column give RowList rows 6 wide, so the model has 5 columns:
  // the labels and 4 data columns.
  return int(FResult.RowList[0].size()) - 1;
}

QString TPivotModel::CellText(int ARow, int AColumn) const {
  const Variant& value = FResult.RowList[ARow + 2][AColumn + 1];
  // The labels read as text; the cells as the grids show numbers (grouped, money with kopecks).
  if (AColumn == 0) return DB->VarToStrByFldType(value, ftString);
  return ::CellText(value, FResult.DatType);
}

QString TPivotModel::ColumnCaption(int AColumn) const {
  // Without a column field the only data column carries the data field's caption.
  if (!FResult.HasCol && AColumn == 1) return FResult.DatCapt;
  return DB->VarToStrByFldType(FResult.RowList[1][AColumn + 1], ftString);
}

bool TPivotModel::Highlighted(int ARow, int AColumn) const {
  // With a column field, the label column and the last column (the column totals) are shaded. With
  // a row field, the last row (the row totals) is shaded as well.
  if (FResult.HasCol && (AColumn == 0 || AColumn == columnCount() - 1)) return true;
  return FResult.HasRow && ARow == rowCount() - 1;
}

QVariant TPivotModel::data(const QModelIndex& AIndex, int ARole) const {
  // Indexes outside the result return an empty QVariant for every role.
  if (!AIndex.isValid() || AIndex.row() >= rowCount() || AIndex.column() >= columnCount())
    return {};
  switch (ARole) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return CellText(AIndex.row(), AIndex.column());
    case Qt::BackgroundRole:
      if (Highlighted(AIndex.row(), AIndex.column()))
        return QApplication::palette().brush(QPalette::Button);
      return {};
    case Qt::TextAlignmentRole:
      return AIndex.column() == 0 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                  : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default:
      return {};
  }
}

QVariant TPivotModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
  // Only horizontal display captions come from the result; everything else goes to the base class.
  if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole || ASection < 0 ||
      ASection >= columnCount())
    return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
  return ColumnCaption(ASection);
}

// ---------------------------------------------------------------- TWinST

TWinST::TWinST(QWidget* AOwner, QWidget* AParent) : QWidget(AParent), Owner(AOwner) {
  setObjectName(QStringLiteral("WinST"));
  TObj* st = CatalogueObj("ST");
  // Atr holds the ST record that SetId reads and SaveSettings posts. Its six setting fields are
  // marked ForCard before either of those runs.
  Atr = std::make_unique<TAtr>();
  Atr->SetObj(st);
  for (const char* field :
       {"OBJ_ID", "ROWFLD_ID", "COLFLD_ID", "DATFLD_ID", "ROWGRP_ID", "COLGRP_ID"})
    Atr->GetByField(QString::fromLatin1(field))->ForCard = true;

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  pnMain = new QFrame(this);
  pnMain->setObjectName(QStringLiteral("pnMain"));
  outer->addWidget(pnMain);
  auto* mainLayout = new QVBoxLayout(pnMain);
  mainLayout->setContentsMargins(0, 0, 0, 0);
  PC = new QTabWidget(pnMain);
  PC->setObjectName(QStringLiteral("PC"));
  mainLayout->addWidget(PC);

  // "Параметры": tool bar, the object and the three slots, the field tree.
  auto* params = new QWidget;
  params->setObjectName(QStringLiteral("tsParams"));
  auto* paramsLayout = new QVBoxLayout(params);
  paramsLayout->setContentsMargins(0, 0, 0, 0);
  paramsLayout->setSpacing(0);
  PC->addTab(params, QStringLiteral("Параметры"));
  WinToolBar = std::make_unique<TWinToolBar>(this, params);
  WinToolBar->AddBtn(btExecute, QStringLiteral("Построить"), [this] { btExecuteClick(); });
  WinToolBar->AddBtn(btNew, QStringLiteral("Новый"), [this] { btNewClick(); });
  WinToolBar->AddBtn(btSave, QStringLiteral("Сохранить"), [this] { btSaveClick(); });
  WinToolBar->AddBtn(btSaveAs, QStringLiteral("Сохранить как"), [this] { btSaveAsClick(); });
  // "Новый" and "Сохранить как" both create an ST record, so both follow the add right.
  // "Сохранить" follows SetReadOnly instead.
  const bool canAdd = CanAdd(st);
  WinToolBar->GetByBtnType(btNew)->SetEnabled(canAdd);
  WinToolBar->GetByBtnType(btSaveAs)->SetEnabled(canAdd);
  paramsLayout->addWidget(WinToolBar->ToolBar.data());

  auto* top = new QWidget(params);
  top->setObjectName(QStringLiteral("pnParams"));
  top->setFixedHeight(kParamsHeight);
  paramsLayout->addWidget(top);
  auto* topLayout = new QHBoxLayout(top);
  topLayout->setContentsMargins(0, 0, 0, 0);
  topLayout->setSpacing(0);
  auto* left = new QWidget(top);
  left->setFixedWidth(kLeftWidth);
  topLayout->addWidget(left);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->setSpacing(0);
  auto* right = new QWidget(top);
  topLayout->addWidget(right, 1);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->setSpacing(0);

  auto* pnObj = Panel(left, "pnObj");
  pnObj->setFixedHeight(kBoxHeight);
  leftLayout->addWidget(pnObj);
  lbObj = LineLabel(pnObj, "lbObj", CatalogueObj("OBJ")->Capt(), 1);
  cbObj = new QComboBox(pnObj);
  cbObj->setObjectName(QStringLiteral("cbObj"));
  PlaceControl(cbObj, 1);
  std::vector<TObj*> objs;
  for (const auto& obj : *DB->ObjList)
    if (!obj->Meta()) objs.push_back(obj.get());
  // Only non-meta objects are offered, ordered by caption regardless of case. The stable sort
  // keeps the list's own order for equal captions.
  std::stable_sort(objs.begin(), objs.end(), [](TObj* A, TObj* B) {
    return QString::compare(A->Capt(), B->Capt(), Qt::CaseInsensitive) < 0;
  });
  // Each item carries its TObj pointer, which SetObj and SetId look up again with findData.
  for (TObj* obj : objs) cbObj->addItem(obj->Capt(), QVariant::fromValue<void*>(obj));
  // No object is selected until SetObj or SetId picks one.
  cbObj->setCurrentIndex(-1);
  // QComboBox emits activated only for user choices, so the setCurrentIndex calls in SetObj and
  // SetId do not come back here.
  connect(cbObj, &QComboBox::activated, this, [this](int AIndex) {
    Guarded(
        [this, AIndex] { SetObj(static_cast<TObj*>(cbObj->itemData(AIndex).value<void*>())); })();
  });

  const QString hint = QStringLiteral("Перетащите сюда поле ");
  const auto slotPanel = [&](QWidget* AParent, const char* AName, const char* AHintName,
                             const QString& AHint, QLabel*& AHintLabel) {
    QFrame* panel = Panel(AParent, AName);
    AHintLabel = new QLabel(hint + AHint, panel);
    AHintLabel->setObjectName(QString::fromLatin1(AHintName));
    AHintLabel->setAlignment(Qt::AlignCenter);
    QPalette palette = AHintLabel->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Dark));
    AHintLabel->setPalette(palette);
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(AHintLabel);
    panel->setAcceptDrops(true);
    // The window filters the panel's drag and drop events, and eventFilter decides for each target
    // widget.
    panel->installEventFilter(this);
    return panel;
  };
  const auto fieldEdit = [&](QFrame* APanel, const char* AName, QAction*& AClear, TSlot ASlot) {
    auto* edit = new QLineEdit(APanel);
    edit->setObjectName(QString::fromLatin1(AName));
    edit->setReadOnly(true);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    edit->setPalette(palette);
    PlaceControl(edit, 1);
    AClear = edit->addAction(MainImage(imCross), QLineEdit::TrailingPosition);
    AClear->setObjectName(QStringLiteral("%1Clear").arg(QString::fromLatin1(AName)));
    // Clearing passes no field to SetSlot, which also drops the slot's grouping to dgNone.
    connect(AClear, &QAction::triggered, this,
            Guarded([this, ASlot] { SetSlot(ASlot, nullptr, nullptr); }));
    return edit;
  };
  const auto grpCombo = [&](QFrame* APanel, const char* AName, TSlot ASlot) {
    auto* combo = new QComboBox(APanel);
    combo->setObjectName(QString::fromLatin1(AName));
    PlaceControl(combo, 2);
    for (TDateGrp grp : {dgDay, dgWeek, dgDecade, dgMonth, dgQuarter, dgHalfyear, dgYear})
      combo->addItem(DB->DateGrpToName(grp), DB->DateGrpToCode(grp).toInt());
    connect(combo, &QComboBox::activated, this, [this, combo, ASlot](int AIndex) {
      Guarded([this, combo, ASlot, AIndex] {
        SetGrp(ASlot, DB->CodeToDateGrp(Variant(combo->itemData(AIndex).toLongLong())));
      })();
    });
    return combo;
  };

  pnRow = slotPanel(left, "pnRow", "lbRowHint", QStringLiteral("строк"), lbRowHint);
  leftLayout->addWidget(pnRow);
  lbRowFld = LineLabel(pnRow, "lbRowFld", QStringLiteral("Поле строк"), 1);
  beRow = fieldEdit(pnRow, "beRow", acRowClear, slRow);
  lbRowGrp = LineLabel(pnRow, "lbRowGrp", QStringLiteral("Группировать"), 2);
  cbRowGrp = grpCombo(pnRow, "cbRowGrp", slRow);

  pnCol = slotPanel(right, "pnCol", "lbColHint", QStringLiteral("столбцов"), lbColHint);
  pnCol->setFixedHeight(kBoxHeight);
  rightLayout->addWidget(pnCol);
  lbColFld = LineLabel(pnCol, "lbColFld", QStringLiteral("Поле столбцов"), 1);
  beCol = fieldEdit(pnCol, "beCol", acColClear, slCol);
  lbColGrp = LineLabel(pnCol, "lbColGrp", QStringLiteral("Группировать"), 2);
  cbColGrp = grpCombo(pnCol, "cbColGrp", slCol);

  pnDat = slotPanel(right, "pnDat", "lbDatHint", QStringLiteral("данных"), lbDatHint);
  rightLayout->addWidget(pnDat);
  lbDatFld = LineLabel(pnDat, "lbDatFld", QStringLiteral("Поле данных"), 1);
  beDat = fieldEdit(pnDat, "beDat", acDatClear, slDat);

  // A drop anywhere on a panel counts as a drop on the panel.
  for (QFrame* panel : {pnRow, pnCol, pnDat})
    for (QWidget* child : panel->findChildren<QWidget*>()) {
      // This must come after the slot controls are created, because findChildren sees only the
      // labels, edits and combos that exist at this point.
      child->setAcceptDrops(true);
      child->installEventFilter(this);
    }

  WinTreeObj = new TWinTreeObj(this, params);
  paramsLayout->addWidget(WinTreeObj, 1);
  // Dragging starts enabled; SetReadOnly switches it off and on later.
  WinTreeObj->SetDragMode(true);

  // "Отчет": the matrix.
  auto* report = new QWidget;
  report->setObjectName(QStringLiteral("tsReport"));
  auto* reportLayout = new QVBoxLayout(report);
  reportLayout->setContentsMargins(0, 0, 0, 0);
  PC->addTab(report, QStringLiteral("Отчет"));
  vt = new QTableView(report);
  vt->setObjectName(QStringLiteral("vt"));
  // The model takes vt as its parent, so it is deleted with the view.
  Model = new TPivotModel(vt);
  vt->setModel(Model);
  vt->setShowGrid(true);
  vt->setWordWrap(false);
  vt->verticalHeader()->hide();
  vt->verticalHeader()->setDefaultSectionSize(vt->fontMetrics().height() + 6);
  vt->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
  vt->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  vt->setSelectionMode(QAbstractItemView::ExtendedSelection);
  vt->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Export and print build a fresh TPivotGridData each time, from the current result and column
  // layout.
  AddGridCommands(*vt, [this] { return std::make_unique<TPivotGridData>(*this); });
  // The view starts with an empty chart, which ShowChart replaces on every build.
  ChartView = new QChartView(new QChart);
  ChartView->setObjectName(QStringLiteral("ChartView"));
  ChartView->setRenderHint(QPainter::Antialiasing);
  ChartView->setMinimumHeight(160);
  ReportSplitter = new QSplitter(Qt::Vertical, report);
  ReportSplitter->setChildrenCollapsible(false);
  ReportSplitter->addWidget(vt);
  ReportSplitter->addWidget(ChartView);
  reportLayout->addWidget(ReportSplitter);

  // Starts with no table: the object, the slots and the controls are all cleared.
  SetId(Variant::Null());
}

TWinST::~TWinST() = default;

void TWinST::ShowFirstPage() {
  PC->setCurrentIndex(0);
}

void TWinST::SetObj(TObj* AObj) {
  FSettings.Obj = AObj;
  // A null object selects no item; any other object is found by its pointer.
  cbObj->setCurrentIndex(AObj ? cbObj->findData(QVariant::fromValue<void*>(AObj)) : -1);
  WinTreeObj->Init(AObj);
  // Changing the object drops all three fields, because their paths start from the previous
  // object.
  for (TSlot slot : {slRow, slCol, slDat}) SetSlot(slot, nullptr, nullptr);
}

void TWinST::SetRowFld(TFld* AFld, const TFldList* APath) {
  SetSlot(slRow, AFld, APath);
}
void TWinST::SetColFld(TFld* AFld, const TFldList* APath) {
  SetSlot(slCol, AFld, APath);
}
void TWinST::SetDatFld(TFld* AFld, const TFldList* APath) {
  SetSlot(slDat, AFld, APath);
}
void TWinST::SetRowGrp(TDateGrp AValue) {
  SetGrp(slRow, AValue);
}
void TWinST::SetColGrp(TDateGrp AValue) {
  SetGrp(slCol, AValue);
}

void TWinST::SetSlot(TSlot ASlot, TFld* AFld, const TFldList* APath) {
  // fld and path refer to the slot's own members, so the assignments below change FSettings
  // directly. Any slot other than row or column means the data slot.
  TFld*& fld = ASlot == slRow   ? FSettings.RowFld
               : ASlot == slCol ? FSettings.ColFld
                                : FSettings.DatFld;
  TFldList& path = ASlot == slRow   ? FSettings.RowFldPath
                   : ASlot == slCol ? FSettings.ColFldPath
                                    : FSettings.DatFldPath;
  fld = AFld;
  path.Clear();
  if (APath) path.Assign(*APath);
  if (ASlot != slDat) {
    TDateGrp& grp = ASlot == slRow ? FSettings.RowGrp : FSettings.ColGrp;
    // Grouping is kept only for date fields. For example, dropping a date field on the row slot
    // while RowGrp is dgNone sets dgMonth, a grouping already chosen stays, and replacing the date
    // field with a text field resets RowGrp to dgNone.
    const bool dated = AFld && AFld->FldType() == ftDate;
    if (!dated)
      grp = dgNone;
    else if (grp == dgNone)
      grp = dgMonth;
  }
  RefreshSlot(ASlot);
}

void TWinST::SetGrp(TSlot ASlot, TDateGrp AValue) {
  (ASlot == slRow ? FSettings.RowGrp : FSettings.ColGrp) = AValue;
  RefreshSlot(ASlot);
}

void TWinST::RefreshSlot(TSlot ASlot) {
  TFld* fld = ASlot == slRow   ? FSettings.RowFld
              : ASlot == slCol ? FSettings.ColFld
                               : FSettings.DatFld;
  const TFldList& path = ASlot == slRow   ? FSettings.RowFldPath
                         : ASlot == slCol ? FSettings.ColFldPath
                                          : FSettings.DatFldPath;
  QLabel* label = ASlot == slRow ? lbRowFld : ASlot == slCol ? lbColFld : lbDatFld;
  QLineEdit* edit = ASlot == slRow ? beRow : ASlot == slCol ? beCol : beDat;
  QLabel* hint = ASlot == slRow ? lbRowHint : ASlot == slCol ? lbColHint : lbDatHint;
  // The caption and edit appear only when the slot holds a field; otherwise the drop hint is shown
  // in their place.
  label->setVisible(fld);
  edit->setVisible(fld);
  hint->setVisible(!fld);
  // The edit shows the path text followed by the field caption. Putting the cursor at 0 shows the
  // start of a long path, and the tooltip holds the whole text.
  edit->setText(fld ? path.TextPath() + fld->Capt() : QString());
  edit->setCursorPosition(0);
  edit->setToolTip(edit->text());
  if (ASlot == slDat) return;
  QLabel* grpLabel = ASlot == slRow ? lbRowGrp : lbColGrp;
  QComboBox* combo = ASlot == slRow ? cbRowGrp : cbColGrp;
  const TDateGrp grp = ASlot == slRow ? FSettings.RowGrp : FSettings.ColGrp;
  const bool dated = fld && fld->FldType() == ftDate;
  grpLabel->setVisible(dated);
  combo->setVisible(dated);
  // Index -1 leaves the combo blank when there is no grouping.
  combo->setCurrentIndex(grp == dgNone ? -1 : combo->findData(DB->DateGrpToCode(grp).toInt()));
}

// Walks up the parent chain from the target, so a drop on a hint label or an edit counts for its
// panel. Returns nullptr outside all three panels.
QFrame* TWinST::SlotPanel(QObject* ATarget) const {
  for (QFrame* panel : {pnRow, pnCol, pnDat})
    for (QObject* o = ATarget; o; o = o->parent())
      if (o == panel) return panel;
  return nullptr;
}

bool TWinST::AcceptsDrag(QObject* ATarget, QObject* ASource) const {
  // Accepts only drags from the field tree's own view, and only while drag mode is on; read-only
  // mode switches it off.
  return SlotPanel(ATarget) && WinTreeObj->SelfVT(ASource) && WinTreeObj->DragMode();
}

void TWinST::DragDrop(QObject* ATarget, QObject* ASource) {
  if (!WinTreeObj->SelfVT(ASource)) return;
  QFrame* panel = SlotPanel(ATarget);
  if (!panel) RaiseExceptionPos(QStringLiteral("Неизвестный приемник DragDrop."), pnMain);
  const TSlot slot = panel == pnRow ? slRow : panel == pnCol ? slCol : slDat;
  // The slot receives the field and path that are current in the tree at the moment of the drop.
  SetSlot(slot, WinTreeObj->Fld(), &WinTreeObj->Path());
}

bool TWinST::eventFilter(QObject* AWatched, QEvent* AEvent) {
  switch (AEvent->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* event = static_cast<QDragMoveEvent*>(AEvent);
      if (AcceptsDrag(AWatched, event->source()))
        event->acceptProposedAction();
      else
        event->ignore();
      // Returns true in every case, so the watched widget's own drag handling never sees these
      // events.
      return true;
    }
    case QEvent::Drop: {
      auto* event = static_cast<QDropEvent*>(AEvent);
      QObject* source = event->source();
      Guarded([this, AWatched, source] { DragDrop(AWatched, source); })();
      // The drop is accepted whatever DragDrop did.
      event->acceptProposedAction();
      return true;
    }
    default:
      return QWidget::eventFilter(AWatched, AEvent);
  }
}

void TWinST::SetId(const Variant& AValue) {
  // SetObj(nullptr) clears the object, the tree and all three slots first, so a null id leaves an
  // empty table.
  SetObj(nullptr);
  FSettings.RowGrp = FSettings.ColGrp = dgNone;
  if (AValue.isAssigned()) {
    Atr->SetRecId(int(AValue.toInt()));
    const auto value = [this](const char* AField) {
      return Atr->GetByField(QString::fromLatin1(AField))->Value();
    };
    const auto fld = [&](const char* AField) -> TFld* {
      const Variant id = value(AField);
      return id.isAssigned() ? DB->ObjList->GetFldById(int(id.toInt())) : nullptr;
    };
    if (value("OBJ_ID").isAssigned()) {
      // The object is assigned directly rather than through SetObj, so the tree is initialised
      // only once, after the paths are loaded.
      TObj* obj = DB->ObjList->GetObjById(int(value("OBJ_ID").toInt()));
      FSettings.Obj = obj;
      cbObj->setCurrentIndex(cbObj->findData(QVariant::fromValue<void*>(obj)));
    }
    FSettings.RowFld = fld("ROWFLD_ID");
    FSettings.ColFld = fld("COLFLD_ID");
    FSettings.DatFld = fld("DATFLD_ID");
    // Stored groupings are taken as they are, without going through SetSlot's date rule.
    if (value("ROWGRP_ID").isAssigned()) FSettings.RowGrp = DB->CodeToDateGrp(value("ROWGRP_ID"));
    if (value("COLGRP_ID").isAssigned()) FSettings.ColGrp = DB->CodeToDateGrp(value("COLGRP_ID"));
    auto select = DB->CreateIBSQLS();
    TFldList* paths[] = {&FSettings.RowFldPath, &FSettings.ColFldPath, &FSettings.DatFldPath};
    for (int i = 0; i < 3; ++i) {
      // Each path is read from its table in the order of that table's id column, into the path at
      // the same index.
      const QString table = QString::fromLatin1(kPathTables[i]);
      select->SetSql(
          QStringLiteral("select FLD_ID from %1 where ST_ID = :ST_ID order by %1_ID").arg(table));
      select->SetParam(QStringLiteral("ST_ID"), Variant(int(AValue.toInt())));
      select->ExecQuery();
      fb::CloseOnExit closing(*select);
      for (; !select->Eof(); select->Next())
        paths[i]->Add(DB->ObjList->GetFldById(int(select->Field(0).toInt())));
    }
  }
  WinTreeObj->Init(FSettings.Obj);
  // Any unassigned value is normalised to null, which btSaveClick reads as a table that has never
  // been saved.
  FId = AValue.isAssigned() ? AValue : Variant::Null();
  for (TSlot slot : {slRow, slCol, slDat}) RefreshSlot(slot);
}

void TWinST::SetReadOnly(bool AValue) {
  FReadOnly = AValue;
  // Read-only mode disables the combos, hides the clear buttons, stops dragging and disables
  // "Сохранить". "Построить" stays active, so a read-only table can still be built.
  cbObj->setEnabled(!AValue);
  cbRowGrp->setEnabled(!AValue);
  cbColGrp->setEnabled(!AValue);
  for (QAction* clear : {acRowClear, acColClear, acDatClear}) clear->setVisible(!AValue);
  WinTreeObj->SetDragMode(!AValue);
  WinToolBar->GetByBtnType(btSave)->SetEnabled(!AValue);
}

void TWinST::btExecuteClick() {
  TPivot pivot;
  // pnMain is where TPivot shows its precondition messages.
  Model->SetResult(pivot.Build(FSettings, pnMain));
  ShowResult();
}

void TWinST::ShowResult() {
  const TPivotResult& result = Model->Result();
  // Widths are reset on every build, because the number of columns changes from one build to the
  // next.
  for (int c = 0; c < Model->columnCount(); ++c) vt->setColumnWidth(c, kColumnWidth);
  // The label column means something only with a row field; without one, only data columns are
  // shown.
  vt->setColumnHidden(0, !result.HasRow);
  // Labels are read whole: the label column grows to the longest one, within reason.
  if (result.HasRow) {
    vt->resizeColumnToContents(0);
    vt->setColumnWidth(0, std::clamp(vt->columnWidth(0), kColumnWidth, kMaxLabelWidth));
  }
  ShowChart();
  PC->setCurrentIndex(1);
  // The matrix first: three fifths of the tab, once it has a height; later the user's split.
  if (!FChartPlaced && ReportSplitter->height() > 0) {
    const int height = ReportSplitter->height();
    ReportSplitter->setSizes({height * 3 / 5, height - height * 3 / 5});
    FChartPlaced = true;
  }
}

void TWinST::ShowChart() {
  const TPivotResult& result = Model->Result();
  // A chart of its own for every build: no axis or series of the last report stays behind.
  auto* chart = new QChart;
  chart->legend()->setAlignment(Qt::AlignBottom);
  // QChartView::setChart releases the old chart without deleting it. The unique_ptr deletes it
  // when the function ends, including on the early return.
  const std::unique_ptr<QChart> previous(ChartView->chart());
  ChartView->setChart(chart);
  // The totals are not bars: the last row and column are left out where they are totals.
  const int rows = result.RowCount() - (result.HasRow ? 1 : 0);
  const int cols = result.ColCount() - (result.HasCol ? 1 : 0);
  if (rows <= 0 || cols <= 0) return;
  // Categories are told apart by their text: two rows of one label (two clients of one name)
  // get a number each.
  QStringList categories;
  for (int r = 0; r < rows; ++r) {
    const QString label =
        result.HasRow ? DB->VarToStrByFldType(result.RowLabel(r), ftString) : result.DatCapt;
    QString category = label;
    // For example, two rows labelled "Иванов" become the categories "Иванов" and "Иванов (2)".
    for (int n = 2; categories.contains(category); ++n)
      category = QStringLiteral("%1 (%2)").arg(label).arg(n);
    categories << category;
  }
  auto* series = new QBarSeries;
  for (int c = 0; c < cols; ++c) {
    auto* set = new QBarSet(result.HasCol ? DB->VarToStrByFldType(result.ColLabel(c), ftString)
                                          : result.DatCapt);
    // An empty or null cell is no bar.
    for (int r = 0; r < rows; ++r) {
      const Variant& cell = result.Cell(r, c);
      *set << (cell.isAssigned() && cell.isNumeric() ? cell.toDouble() : 0.0);
    }
    series->append(set);
  }
  chart->addSeries(series);
  auto* axisX = new QBarCategoryAxis;
  axisX->append(categories);
  chart->addAxis(axisX, Qt::AlignBottom);
  series->attachAxis(axisX);
  auto* axisY = new QValueAxis;
  axisY->setLabelFormat(QStringLiteral("%.0f"));
  chart->addAxis(axisY, Qt::AlignLeft);
  series->attachAxis(axisY);
  // The axis range is rounded only after the series is attached, so the range is already known;
  // the labels show whole numbers.
  axisY->applyNiceNumbers();
}

QString TWinST::Caption() const {
  return QStringLiteral("Сводная таблица");
}

void TWinST::btNewClick() {
  // The owner clears the grid's current record first, and then the pane starts an empty, editable
  // table.
  if (OnNewClick) OnNewClick();
  SetId(Variant::Null());
  SetReadOnly(false);
}

void TWinST::btSaveClick() {
  // A table that has never been saved asks the owner for a new record id. Nothing is saved if no
  // id comes back, either because there is no handler or because adding failed.
  if (!FId.isAssigned()) {
    Variant id = Variant::Null();
    if (OnNeedId) OnNeedId(id);
    if (id.isAssigned()) {
      // Atr is pointed at the new record, so the Post in SaveSettings writes to that record.
      Atr->SetRecId(int(id.toInt()));
      FId = id;
    }
  }
  if (!FId.isAssigned()) return;
  SaveSettings();
}

void TWinST::btSaveAsClick() {
  Variant id = Variant::Null();
  // Always saves to a new record, even when a saved table is loaded. The current settings go to
  // the new id, and the pane becomes editable because the user just created it.
  if (OnNeedId) OnNeedId(id);
  if (!id.isAssigned()) return;
  FId = id;
  Atr->SetRecId(int(id.toInt()));
  SaveSettings();
  SetReadOnly(false);
}

void TWinST::SaveSettings() {
  const auto set = [this](const char* AField, const Variant& AValue) {
    Atr->GetByField(QString::fromLatin1(AField))->SetValue(AValue);
  };
  const auto fldId = [](TFld* AFld) { return AFld ? Variant(AFld->Id()) : Variant::Null(); };
  const auto grpCode = [](TDateGrp AGrp) {
    return AGrp == dgNone ? Variant::Null() : DB->DateGrpToCode(AGrp);
  };
  // The bracket rolls back unless Commit is reached, so if a Post or a path insert fails, neither
  // the ST record nor its paths are left half-written.
  TWriteBracket bracket;
  set("OBJ_ID", FSettings.Obj ? Variant(FSettings.Obj->Id()) : Variant::Null());
  set("ROWFLD_ID", fldId(FSettings.RowFld));
  set("COLFLD_ID", fldId(FSettings.ColFld));
  set("DATFLD_ID", fldId(FSettings.DatFld));
  set("ROWGRP_ID", grpCode(FSettings.RowGrp));
  set("COLGRP_ID", grpCode(FSettings.ColGrp));
  Atr->Post();
  const TFldList* paths[] = {&FSettings.RowFldPath, &FSettings.ColFldPath, &FSettings.DatFldPath};
  // Paths are rewritten whole: each table's rows for this ST are deleted, and then one row is
  // inserted per path step, in path order.
  auto del = DB->CreateIBSQLC();
  for (int i = 0; i < 3; ++i) {
    const QString table = QString::fromLatin1(kPathTables[i]);
    del->SetSql(QStringLiteral("delete from %1 where ST_ID = :ST_ID").arg(table));
    del->SetParam(QStringLiteral("ST_ID"), FId);
    del->ExecQuery();
    TAtr row;
    row.SetObj(CatalogueObj(kPathTables[i]));
    for (const auto& item : row) item->ForCard = true;
    for (TFld* fld : *paths[i]) {
      // Each step starts from default values and then receives the table id and the field id.
      row.SetDefaultValues();
      row.GetByField(QStringLiteral("ST_ID"))->SetValue(FId);
      row.GetByField(QStringLiteral("FLD_ID"))->SetValue(fld->Id());
      row.Post();
    }
  }
  bracket.Commit();
  // Called after the commit, so the grid refresh reads the committed record.
  if (OnSaved) OnSaved();
}
