/*
 * Shows either a record's change history or an object's deletions in a modal, read-only grid.
 * THistModel keeps the rows it is given and a column list built once from AWithRecord. data()
 * picks each cell's text by that column's caption, so a column is found by name, not by position.
 * TWinHist builds the view over the model. The two static Show functions read the rows, build the
 * window on the stack, run it modally and return the dialog's result.
 */
#include "ui/winhist.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include "meta/obj.h"
#include "ui/dialogs.h"
#include "ui/tblmodel.h"

THistModel::THistModel(std::vector<THistRow> ARows, bool AWithRecord, QObject* AParent)
    : QAbstractTableModel(AParent), FRows(std::move(ARows)) {
  // Either mode has six columns. A record's history ends in Поле, Было, Стало. Deletions put
  // Запись before Поле and end in Было.
  FColumns << QStringLiteral("Время") << QStringLiteral("Пользователь")
           << QStringLiteral("Действие");
  if (AWithRecord) FColumns << QStringLiteral("Запись");
  FColumns << QStringLiteral("Поле") << QStringLiteral("Было");
  // A deleted record has no new values.
  if (!AWithRecord) FColumns << QStringLiteral("Стало");
}

int THistModel::rowCount(const QModelIndex& AParent) const {
  // The table is flat: only the invisible root has rows or columns, so a view never looks for
  // children.
  return AParent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int THistModel::columnCount(const QModelIndex& AParent) const {
  return AParent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

QVariant THistModel::data(const QModelIndex& AIndex, int ARole) const {
  // An index from another model, or one past the current rows or columns, shows nothing.
  if (!AIndex.isValid() || AIndex.model() != this || AIndex.row() >= rowCount() ||
      AIndex.column() >= columnCount())
    return QVariant();
  const THistRow& row = FRows[static_cast<std::size_t>(AIndex.row())];
  const QString& column = FColumns[AIndex.column()];
  // Only the old and new values are aligned by field type. A number field's values go right; every
  // other cell keeps the view's default alignment.
  const bool value = column == QStringLiteral("Было") || column == QStringLiteral("Стало");
  if (ARole == Qt::TextAlignmentRole)
    return value && IsNumberColumn(row.FldType)
               ? QVariant(static_cast<int>(Qt::AlignRight | Qt::AlignVCenter))
               : QVariant();
  // The tooltip carries the same text as the cell, so a value cut off in a narrow column can still
  // be read.
  if (ARole != Qt::DisplayRole && ARole != Qt::ToolTipRole) return QVariant();
  if (column == QStringLiteral("Время"))
    return row.Time.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
  if (column == QStringLiteral("Пользователь")) return row.User;
  if (column == QStringLiteral("Действие")) return row.KindText;
  if (column == QStringLiteral("Запись")) return row.RecId;
  if (column == QStringLiteral("Поле")) return row.FieldCapt;
  if (column == QStringLiteral("Было")) return CellText(row.Old, row.FldType);
  // Any column not matched above is Стало, the only one left.
  return CellText(row.New, row.FldType);
}

QVariant THistModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
  // Captions only go to the column header; the vertical header is hidden anyway.
  if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole || ASection < 0 ||
      ASection >= FColumns.size())
    return QVariant();
  return FColumns[ASection];
}

TWinHist::TWinHist(QWidget* AOwner, const QString& ACaption, std::vector<THistRow> ARows,
                   bool AWithRecord)
    : QDialog(AOwner) {
  setWindowTitle(ACaption);
  auto* layout = new QVBoxLayout(this);
  View = new QTableView(this);
  View->setObjectName(QStringLiteral("HistView"));
  Model = new THistModel(std::move(ARows), AWithRecord, this);
  View->setModel(Model);
  View->setEditTriggers(QAbstractItemView::NoEditTriggers);
  View->setSelectionBehavior(QAbstractItemView::SelectRows);
  View->verticalHeader()->hide();
  View->horizontalHeader()->setStretchLastSection(true);
  // Widths are measured on the rows already in the model, before the dialog shows; the stretched
  // last column then takes the rest.
  View->resizeColumnsToContents();
  layout->addWidget(View);
  resize(980, 440);
}

int TWinHist::ShowRecord(QWidget* AOwner, TObj& AObj, int ARecId) {
  // The window lives on the stack only for the modal run; false drops Запись and keeps Стало.
  TWinHist window(AOwner, QStringLiteral("История: %1").arg(AObj.Capt()),
                  ReadRecordHistory(AObj, ARecId), false);
  return ExecModal(window);
}

int TWinHist::ShowDeletions(QWidget* AOwner, TObj& AObj) {
  // true adds Запись, since the deletions of one object span many records, and drops Стало.
  TWinHist window(AOwner, QStringLiteral("История удалений: %1").arg(AObj.Capt2()),
                  ReadDeletions(AObj), true);
  return ExecModal(window);
}
