#pragma once

#include "ui/wincard.h"
#include "ui/windet.h"

class TWinTblProd;

// The single tab of the payment and shipment cards: the products of the deal the new record
// belongs to, with the standard commands hidden and frozen and the card's own buttons added.
class TWinDetBookPay : public TWinDetBook {
  Q_OBJECT
 public:
  using TWinDetBook::TWinDetBook;

  // Not a stored book: the deal's link "DealProd".
  void LoadDetBook(TObj* AObj, int AUserId) override;
  void Init(TObj* AObj, int AUserId) override;
  // The products' grid; none when the user has no layout for it.
  TWinTblProd* WinTblProd() const;

 protected:
  // Raises the message of a column the card needs that the layout lacks.
  void CheckColumn(const char* AField);
  // Hides and freezes the grid's standard commands.
  void FreezeButtons();
};

class TWinDetBookShip : public TWinDetBookPay {
  Q_OBJECT
 public:
  using TWinDetBookPay::TWinDetBookPay;

  void Init(TObj* AObj, int AUserId) override;
};

// The card of a new payment: the deal's products below its fields, the unpaid ones checked;
// "ОК" stores the payment split over the checked products, each share a line of the payment.
// An existing payment is saved the ordinary way.
class TWinCardPay : public TWinCard {
  Q_OBJECT
 public:
  using TWinCard::TWinCard;

  void InitDefaultValues(TObjLink* AObjLink, const Variant& AParentId) override;
  TWinTblProd* WinTblProd() const;

 protected:
  void btOkClick() override;
  void CreateWinDetBook() override;
};

// The card of a new shipment: the deal's products with the quantities still to ship offered;
// "ОК" stores the shipment with a line per product whose quantity is not zero.
class TWinCardShip : public TWinCard {
  Q_OBJECT
 public:
  using TWinCard::TWinCard;

  void InitDefaultValues(TObjLink* AObjLink, const Variant& AParentId) override;
  TWinTblProd* WinTblProd() const;

 protected:
  void btOkClick() override;
  void CreateWinDetBook() override;
};
