#pragma once

#include <QPointer>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <memory>

#include "db/codetypes.h"
#include "db/variant.h"

class QLabel;
class QStatusBar;
class TTbl;
class TTblModel;
class TObj;
class TObjLink;
class TFld;
class TWinCard;
class TWinToolBar;
class TWinTbl;

using TTblEvent = std::function<void(TWinTbl* AWinTbl)>;
using TTblNotify = std::function<void()>;

// Shows a cell's text as its tooltip when the text is cut; true when AEvent was a tooltip event.
bool ShowCutTextToolTip(QAbstractItemView& AView, QEvent* AEvent);

// The grid control of a table grid: full-row selection, grid lines, a tooltip for a cell whose
// text is cut, rows dragged only when the grid allows it.
class TTblView : public QTableView {
  Q_OBJECT
 public:
  explicit TTblView(TWinTbl* AWinTbl, QWidget* AParent);

 protected:
  bool viewportEvent(QEvent* AEvent) override;
  void startDrag(Qt::DropActions AActions) override;
  void keyPressEvent(QKeyEvent* AEvent) override;

 private:
  TWinTbl* FWinTbl;
};

// The records of one object as a grid whose columns come from a table layout, with the record
// commands: add and edit through the card window, delete, refresh, the filter form and close.
// It can be limited to the children of one parent record (detail pages) or to one group of a
// group tree, show check boxes and editable cells, and be a drag source for moving records
// between groups.
class TWinTbl : public QWidget {
  Q_OBJECT
 public:
  TWinTbl(QWidget* AOwner, QWidget* AParent);
  ~TWinTbl() override;

  void InitById(int AId);
  void InitBySId(TObj* AObj, TObjLink* AObjLink, const QString& ATblSId);
  bool InitByUser(TObj* AObj, TObjLink* AObjLink, int AUserId, bool ARaise);

  void Open();
  void Close();
  void GotoEnd();
  bool Add();
  // Enables adding on a closed grid (the details of a record not saved yet).
  void EnableAddBtn();
  // Rows fetched so far.
  int Count() const;
  void SetFocus();
  bool ColExist(const TFld* AFld) const;
  // Whether the user has AAcc on the focused record.
  bool CanAcc(TAcc AAcc) const;
  bool EditableColumn(const TFld* AFld, bool AEditable);
  Variant GetFirstChecked();
  Variant GetNextChecked();

  Variant ParentId() const;
  virtual void SetParentId(const Variant& AValue);
  // Key of the focused record, null when none; writing positions within the first 100 rows.
  Variant RecId() const;
  void SetRecId(const Variant& AValue);
  void SetCheckSupport(bool AValue);
  bool DragFrom() const;
  void SetDragFrom(bool AValue);

  // The grid lists one group of a group tree: the parent filter reads the object's tree link
  // field; Open restricts the rows to AGroupId, or to records without group when it is null.
  void AttachGroupTree();
  bool GroupAttached() const { return FGroupAttached; }
  void SetGroupId(const Variant& AGroupId) { FGroupId = AGroupId; }
  // A row was dropped on group AGroupId: the focused record moves there (nothing happens for
  // the group the grid shows).
  void DropOnGroup(int AGroupId);
  // A drag may start: the user may edit the focused record.
  bool CanDrag() const;

  // Row values for subclasses.
  Variant GetDataByIndexFld(int AIndex, const TFld* AFld) const;
  void SetDataByIndexFld(int AIndex, const TFld* AFld, const Variant& AValue);
  bool IsRowChecked(int AIndex) const;
  void SetRowChecked(int AIndex, bool AValue);
  void RemoveFocusedRow();

  // A header click: ascending by the column, again descending, a third time the default order
  // (the record key). The focused record stays focused when it is among the first rows.
  void SortByColumn(int AColumn);
  // Orders the rows by AColumn (-1: by the record key) and reopens an open grid.
  void Sort(int AColumn, bool ADesc);
  // The one-line status bar under the grid (data windows): whether a filter is applied and
  // how many rows are fetched.
  void SetStatusBarVisible(bool AValue);

  // The commands of the tool bar.
  void btEditClick();
  // The configurator's grids delete with the schema in a bracket of their own.
  virtual void btDelClick();
  void btReopenClick();
  void btFilterClick();
  // A double click on a row, or Enter: OnDblClick when set, else editing the record.
  void DblClick();
  // The card saved record AId (inserted when ANew).
  void CardChange(int AId, bool ANew);

  TObj* Obj() const;
  QWidget* Owner;
  std::unique_ptr<TWinToolBar> WinToolBar;
  TTblView* vt;
  QStatusBar* StatusBar = nullptr;
  QLabel* FilterLabel = nullptr;
  QLabel* CountLabel = nullptr;
  std::unique_ptr<TTbl> Tbl;
  std::unique_ptr<TTblModel> Model;
  std::unique_ptr<TWinCard> FilterWinCard;
  bool FocusedRow = false;
  bool Deleting = false;
  int LastFindChecked = -1;
  TTblEvent OnChangeData;
  TTblNotify OnAddClick;
  TTblNotify OnChangeFocus;
  // Double click on a row; editing unless replaced.
  TTblNotify OnDblClick;

 protected:
  virtual void DeleteRec();
  virtual void ChangeFocus();
  virtual void AfterInit();
  virtual bool ConfirmDelete();
  virtual std::unique_ptr<TWinCard> CreateCard(bool ANew);
  virtual void AfterDelete() {}

 private:
  void EnableButtons();
  void ShowSortIndicator();
  void UpdateStatus();
  void FocusRow(int ARow);
  int FocusedIndex() const;
  void CurrentRowChanged();
  int SelIndexOfFld(const TFld* AFld, const char* AMethod) const;
  void AddFilterConditions();

  // The column widths of the layout as the user left them (by layout node), remembered per
  // login; an empty group remembers nothing.
  void RestoreColumnWidths();
  void SaveColumnWidths() const;

  bool FGroupAttached = false;
  Variant FGroupId = Variant::Null();
  QString FWidthsGroup;
};
