/*
 * Gives the deal-products grid the buttons of the payment and shipment cards and the row
 * operations they call, and makes new payment and shipment records open in those cards. Each
 * operation that reads a column looks up its field through Fld, which raises with the object and
 * field names before any row is touched. SetShip relies on MemCount having filled CountList first.
 */
#include "deals/wintblprod.h"

#include "db/errors.h"
#include "deals/wincardpay.h"
#include "meta/obj.h"
#include "ui/tblmodel.h"
#include "ui/winbtns.h"

TFld* TWinTblProd::Fld(const char* AField) const {
  TFld* fld = Obj()->GetFldByField(QString::fromLatin1(AField));
  if (!fld)
    RaiseExceptionPosFmt(QStringLiteral("TWinTblProd: У объекта \"%s\" нет поля \"%s\"."),
                         {Obj()->Capt(), QString::fromLatin1(AField)}, vt);
  return fld;
}

void TWinTblProd::AddPaymBtns() {
  WinToolBar->AddBtn(btOther, QStringLiteral("Отметить неоплаченные"), [this] { SetPaym(); });
  WinToolBar->AddBtn(btOther, QStringLiteral("Снять все отметки"), [this] { UncheckAll(); });
}

void TWinTblProd::AddShipBtns() {
  WinToolBar->AddBtn(btOther, QStringLiteral("Установить остатки"), [this] { SetShip(); });
  WinToolBar->AddBtn(btOther, QStringLiteral("Сбросить все в ноль"), [this] { ResetShipToZero(); });
}

void TWinTblProd::SetPaym() {
  const TFld* pay = Fld("DEALPROD_PAY");
  const TFld* paid = Fld("DEALPROD_PAID");
  for (int i = 0; i < Count(); ++i) {
    const Variant due = GetDataByIndexFld(i, pay);
    const Variant done = GetDataByIndexFld(i, paid);
    // A line without an amount has nothing due.
    SetRowChecked(i, due.isAssigned() && done.isAssigned() && done.toFixed() < due.toFixed());
  }
  vt->viewport()->update();
}

void TWinTblProd::UncheckAll() {
  for (int i = 0; i < Count(); ++i)
    if (IsRowChecked(i)) SetRowChecked(i, false);
  vt->viewport()->update();
}

void TWinTblProd::MemCount() {
  const TFld* shipped = Fld("DEALPROD_SHPD");
  CountList.clear();
  for (int i = 0; i < Count(); ++i) {
    const Variant value = GetDataByIndexFld(i, shipped);
    CountList.push_back(value.isAssigned() ? value.toFixed() : Fixed4());
  }
}

void TWinTblProd::SetShip() {
  const TFld* toShip = Fld("DEALPROD_SHIP");
  const TFld* shipped = Fld("DEALPROD_SHPD");
  for (int i = 0; i < Count(); ++i) {
    const Variant quantity = GetDataByIndexFld(i, toShip);
    // Rows past the end of CountList count as nothing shipped before: 10 to ship with 4 remembered
    // offers 6, and a null quantity to ship offers null.
    const Fixed4 before = static_cast<std::size_t>(i) < CountList.size() ? CountList[i] : Fixed4();
    SetDataByIndexFld(
        i, shipped, quantity.isAssigned() ? Variant(quantity.toFixed() - before) : Variant::Null());
  }
  vt->viewport()->update();
}

void TWinTblProd::ResetShipToZero() {
  const TFld* shipped = Fld("DEALPROD_SHPD");
  // Every row gets zero, not null.
  for (int i = 0; i < Count(); ++i) SetDataByIndexFld(i, shipped, Variant(Fixed4()));
  vt->viewport()->update();
}

namespace {

template <class TCard>
std::unique_ptr<TWinCard> CreateDealCard(TWinTbl& AGrid, QWidget* AOwner, QWidget* APosition) {
  // The card is built on the grid's object and is initialized before the caller receives it.
  auto card = std::make_unique<TCard>(AOwner, APosition, AGrid.Obj());
  card->Init();
  return card;
}

}  // namespace

std::unique_ptr<TWinCard> TWinTblPay::CreateCard(bool ANew) {
  // Only a new record gets the special card; an existing one opens in the base card.
  if (!ANew) return TWinTbl::CreateCard(false);
  return CreateDealCard<TWinCardPay>(*this, Owner, vt);
}

std::unique_ptr<TWinCard> TWinTblShip::CreateCard(bool ANew) {
  if (!ANew) return TWinTbl::CreateCard(false);
  return CreateDealCard<TWinCardShip>(*this, Owner, vt);
}
