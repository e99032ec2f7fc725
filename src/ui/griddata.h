#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "db/codetypes.h"
#include "db/variant.h"

// One column of a grid as it is shown: its caption, the type of its field and its width on
// screen.
struct TGridColumn {
  QString Caption;
  TFldType FldType = ftString;
  int Width = 100;
};

// What a grid shows, for export and print: the columns as shown and the rows of its current
// select, which may still have rows to fetch. Data windows, detail pages and the summary
// table's report each answer it for their own grid.
class TGridData {
 public:
  virtual ~TGridData() = default;
  // The window's caption (the objects' plural caption): file names and page headers.
  virtual QString Caption() const = 0;
  virtual const std::vector<TGridColumn>& Columns() const = 0;
  // Rows fetched so far.
  virtual int RowCount() const = 0;
  virtual bool HasMore() const { return false; }
  // Fetches up to ACount more rows; answers how many came.
  virtual int FetchMore(int /*ACount*/) { return 0; }
  // The value of a cell as stored (null for none), in the column's field type.
  virtual Variant Value(int ARow, int AColumn) const = 0;
};

// Progress of a long step: ADone of ATotal (ATotal 0 while the total is not known); false
// stops the step.
using TProgressStep = std::function<bool(int ADone, int ATotal)>;
