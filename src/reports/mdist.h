#pragma once

#include "db/variant.h"
#include "ui/mdi.h"

class QMdiArea;
class QSplitter;
class TObj;
class TWinST;
class TWinTbl;

// "Сводная таблица": the saved summary tables on the left, the chosen one on the right.
class TMDIST : public TMDI {
  Q_OBJECT
 public:
  explicit TMDIST(QMdiArea* AOwner);
  ~TMDIST() override;

  TWinTbl* WinTbl = nullptr;
  TWinST* WinST = nullptr;
  QSplitter* Splitter = nullptr;
  TObj* STObj = nullptr;
  bool NoChangeId = false;

 private:
  void StFocusChange();
  void StNeedId(Variant& AId);
  void StNewClick();
};
