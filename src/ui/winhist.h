#pragma once
// The history windows: a record's changes ("История") and an object's deletions
// ("История удалений"), read-only, newest first.

#include <QAbstractTableModel>
#include <QDialog>
#include <vector>

#include "records/histrows.h"

class QTableView;
class TObj;

class THistModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // AWithRecord adds the record's key and leaves out the new values (the deletions of a whole
  // object).
  THistModel(std::vector<THistRow> ARows, bool AWithRecord, QObject* AParent = nullptr);

  int rowCount(const QModelIndex& AParent = QModelIndex()) const override;
  int columnCount(const QModelIndex& AParent = QModelIndex()) const override;
  QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
  QVariant headerData(int ASection, Qt::Orientation AOrientation,
                      int ARole = Qt::DisplayRole) const override;

  const std::vector<THistRow>& Rows() const { return FRows; }

 private:
  std::vector<THistRow> FRows;
  QStringList FColumns;
};

class TWinHist : public QDialog {
  Q_OBJECT
 public:
  TWinHist(QWidget* AOwner, const QString& ACaption, std::vector<THistRow> ARows, bool AWithRecord);

  // "История" of record ARecId of AObj; refused when the user may not read the record.
  static int ShowRecord(QWidget* AOwner, TObj& AObj, int ARecId);
  // "История удалений" of AObj; administrators only.
  static int ShowDeletions(QWidget* AOwner, TObj& AObj);

  QTableView* View = nullptr;
  THistModel* Model = nullptr;
};
