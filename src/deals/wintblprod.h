#pragma once

#include <memory>
#include <vector>

#include "db/fixed.h"
#include "ui/wintbl.h"

class TWinCard;

// The grid of a deal's products. Under a payment or shipment card it gets the buttons of that
// card: the unpaid lines checked, or the quantities still to ship offered in the editable
// column of quantities shipped. The buttons change the rows in memory only, never the
// database.
class TWinTblProd : public TWinTbl {
  Q_OBJECT
 public:
  using TWinTbl::TWinTbl;

  void AddPaymBtns();
  void AddShipBtns();
  // Every row checked when less is paid on it than is due, unchecked otherwise.
  void SetPaym();
  // Every row's quantity shipped becomes what is left of the quantity to ship after the
  // quantities remembered by MemCount.
  void SetShip();
  // Remembers every row's quantity shipped.
  void MemCount();
  void UncheckAll();
  void ResetShipToZero();

  // One remembered quantity shipped per row.
  std::vector<Fixed4> CountList;

 private:
  TFld* Fld(const char* AField) const;
};

// The grids of a deal's payments and shipments: a new record opens the card that splits it over
// the deal's products; an existing one opens in the ordinary card.
class TWinTblPay : public TWinTbl {
  Q_OBJECT
 public:
  using TWinTbl::TWinTbl;

 protected:
  std::unique_ptr<TWinCard> CreateCard(bool ANew) override;
};

class TWinTblShip : public TWinTbl {
  Q_OBJECT
 public:
  using TWinTbl::TWinTbl;

 protected:
  std::unique_ptr<TWinCard> CreateCard(bool ANew) override;
};
