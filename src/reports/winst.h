#pragma once

#include <QAbstractTableModel>
#include <QWidget>
#include <functional>
#include <memory>

#include "db/variant.h"
#include "records/pivot.h"

class QAction;
class QChartView;
class QSplitter;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableView;
class TAtr;
class TWinToolBar;
class TWinTreeObj;

// The summary matrix as the "Отчет" grid shows it: the label column, the data columns and the
// totals, captioned and coloured as a report. The matrix itself stays reachable (Result).
class TPivotModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;

  void SetResult(TPivotResult AResult);
  const TPivotResult& Result() const { return FResult; }

  int rowCount(const QModelIndex& AParent = QModelIndex()) const override;
  int columnCount(const QModelIndex& AParent = QModelIndex()) const override;
  QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
  QVariant headerData(int ASection, Qt::Orientation AOrientation,
                      int ARole = Qt::DisplayRole) const override;

  // The text of a grid cell; empty for an empty or null one.
  QString CellText(int ARow, int AColumn) const;
  QString ColumnCaption(int AColumn) const;
  // Whether the cell is painted in the button-face colour (labels and totals).
  bool Highlighted(int ARow, int AColumn) const;

 private:
  TPivotResult FResult;
};

// The settings and result of one summary table: the "Параметры" tab, where the object and the
// row, column and data fields (dragged from the object's field tree) are chosen, and the
// "Отчет" tab with the matrix. Saved tables live in ST and the paths in STROWPT, STCOLPT and
// STDATPT.
class TWinST : public QWidget {
  Q_OBJECT
 public:
  TWinST(QWidget* AOwner, QWidget* AParent);
  ~TWinST() override;

  // The ST record shown, null for an unsaved table; writing loads it.
  const Variant& Id() const { return FId; }
  void SetId(const Variant& AValue);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool AValue);
  void ShowFirstPage();

  // The settings as chosen.
  const TPivotSettings& Settings() const { return FSettings; }
  void SetObj(TObj* AObj);
  // The slots: field (none empties the slot) and the path leading to it.
  void SetRowFld(TFld* AFld, const TFldList* APath = nullptr);
  void SetColFld(TFld* AFld, const TFldList* APath = nullptr);
  void SetDatFld(TFld* AFld, const TFldList* APath = nullptr);
  void SetRowGrp(TDateGrp AValue);
  void SetColGrp(TDateGrp AValue);

  // Drag and drop from the field tree onto a slot panel or one of its controls.
  bool AcceptsDrag(QObject* ATarget, QObject* ASource) const;
  void DragDrop(QObject* ATarget, QObject* ASource);

  // The last built matrix, for the report's views.
  const TPivotResult& Result() const { return Model->Result(); }
  // The window's caption, for exported files and printed pages.
  QString Caption() const;

  void btExecuteClick();
  void btNewClick();
  void btSaveClick();
  void btSaveAsClick();

  std::function<void(Variant& AId)> OnNeedId;
  std::function<void()> OnNewClick;
  // The settings of record Id were stored: a list showing the record reads it again.
  std::function<void()> OnSaved;

  QWidget* Owner;
  QFrame* pnMain;
  QTabWidget* PC;
  std::unique_ptr<TWinToolBar> WinToolBar;
  QFrame *pnRow, *pnCol, *pnDat;
  QLabel *lbObj, *lbRowFld, *lbColFld, *lbDatFld, *lbRowGrp, *lbColGrp;
  QLabel *lbRowHint, *lbColHint, *lbDatHint;
  QLineEdit *beRow, *beCol, *beDat;
  QAction *acRowClear, *acColClear, *acDatClear;
  QComboBox *cbObj, *cbRowGrp, *cbColGrp;
  TWinTreeObj* WinTreeObj;
  QTableView* vt;
  TPivotModel* Model;
  // Bars per row label, a series per column, totals left out; drawn anew at every build.
  QChartView* ChartView;
  QSplitter* ReportSplitter;

 protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

 private:
  enum TSlot { slRow, slCol, slDat };
  void SetSlot(TSlot ASlot, TFld* AFld, const TFldList* APath);
  void SetGrp(TSlot ASlot, TDateGrp AValue);
  void RefreshSlot(TSlot ASlot);
  QFrame* SlotPanel(QObject* ATarget) const;
  void SaveSettings();
  void ShowResult();
  void ShowChart();

  Variant FId = Variant::Null();
  bool FReadOnly = false;
  bool FChartPlaced = false;
  TPivotSettings FSettings;
  std::unique_ptr<TAtr> Atr;
};
