/*
 * Builds the cards for new payments and shipments of a deal. Each card's only tab holds the deal's
 * DealProd link, shown in a TWinTblProd grid; InitDefaultValues opens it for the parent deal and
 * prepares the rows. The tab's Init checks that the layout shows the columns the card reads,
 * freezes the grid's own commands and then adds the card's buttons. On OK a new payment is split
 * over the checked rows, and a new shipment's quantities are turned into lines; both are stored by
 * PostWithDealLines, then AfterPost. An existing record goes through the base card's OK.
 */
#include "deals/wincardpay.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTabWidget>

#include "db/errors.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "deals/wintblprod.h"
#include "layouts/card.h"
#include "layouts/detbook.h"
#include "meta/obj.h"
#include "meta/objlist.h"
#include "records/atr.h"
#include "records/dealpay.h"
#include "ui/cardsnap.h"
#include "ui/dialogs.h"
#include "ui/tblmodel.h"
#include "ui/winatr.h"
#include "ui/winbtns.h"
#include "ui/winctrltree.h"

namespace {

TObj* DealObj() {
  // Callers receive a non-null object, because a missing DEAL raises.
  TObj* deal = DB->ObjList->GetObjByTable(QStringLiteral("DEAL"));
  if (!deal) RaiseExceptionPos(QStringLiteral("TWinDetBookPay.LoadDetBook: Нет объекта \"DEAL\"."));
  return deal;
}

int UserIdOf(const TWinCard& ACard) {
  // An empty or null user id counts as 0; an id outside int's range raises through VarAsInt.
  return ACard.UserId.isAssigned() ? VarAsInt(ACard.UserId) : 0;
}

}  // namespace

// Both arguments are ignored: whatever the card shows, the book holds exactly one link, DEAL's
// DealProd, since the list is cleared before adding.
void TWinDetBookPay::LoadDetBook(TObj* /*AObj*/, int /*AUserId*/) {
  TObj* deal = DealObj();
  TObjLink* link = deal->ChildList.GetBySId(QStringLiteral("DealProd"));
  if (!link)
    RaiseExceptionPosFmt(
        QStringLiteral("TWinDetBookPay.LoadDetBook: У объекта \"%s\" нет связи \"DealProd\"."),
        {deal->Capt()});
  DetBook->Obj = deal;
  DetBook->ObjLinkList.Clear();
  DetBook->ObjLinkList.Add(link);
}

TWinTblProd* TWinDetBookPay::WinTblProd() const {
  // With no tab or no grid the result is null, but a grid of another class raises.
  if (Count() == 0) return nullptr;
  TWinTbl* grid = static_cast<TWinDetTbl*>(Items(0))->WinTbl.get();
  if (!grid) return nullptr;
  auto* products = qobject_cast<TWinTblProd*>(grid);
  // The detail-grid factory makes it once app registered the deal grids.
  if (!products)
    RaiseExceptionPos(
        QStringLiteral("TWinDetBookPay.WinTblProd: Таблица продуктов сделки не зарегистрирована."));
  return products;
}

void TWinDetBookPay::CheckColumn(const char* AField) {
  // Any missing piece (link, object, field, grid or column) gives the same message; when the field
  // itself is missing its raw name stands in the text.
  TObjLink* link = DetBook->ObjLinkList.First();
  TObj* obj = link ? link->ChildFld()->Obj() : nullptr;
  TFld* fld = obj ? obj->GetFldByField(QString::fromLatin1(AField)) : nullptr;
  TWinTblProd* grid = WinTblProd();
  if (grid && fld && grid->ColExist(fld)) return;
  RaiseExceptionPosFmt(
      QStringLiteral("Для таблицы объекта \"%s\" не включен столбец \"%s\"."),
      {obj ? obj->Capt() : QString(), fld ? fld->Capt() : QString::fromLatin1(AField)},
      parentWidget());
}

void TWinDetBookPay::FreezeButtons() {
  // Needs the products grid to exist, since the result of WinTblProd() is dereferenced.
  TWinToolBar& bar = *WinTblProd()->WinToolBar;
  for (int i = 0; i < bar.Count(); ++i) {
    TWinToolBtn* btn = bar.Items(i);
    btn->SetVisible(false);
    btn->SetEnabled(false);
    btn->AlwaysDisable = true;
  }
}

void TWinDetBookPay::Init(TObj* AObj, int AUserId) {
  // The base Init builds the tab and its grid, which CheckColumn and WinTblProd read.
  TWinDetBook::Init(AObj, AUserId);
  CheckColumn("DEALPROD_PAY");
  CheckColumn("DEALPROD_PAID");
  TWinTblProd* grid = WinTblProd();
  // Row check marks are what SetPaym sets and the payment card's OK reads.
  grid->SetCheckSupport(true);
  // Freezing comes before the new buttons are added, so only the grid's standard commands are
  // hidden and the card's own stay usable.
  FreezeButtons();
  grid->AddPaymBtns();
}

void TWinDetBookShip::Init(TObj* AObj, int AUserId) {
  TWinDetBook::Init(AObj, AUserId);
  CheckColumn("DEALPROD_SHIP");
  TWinTblProd* grid = WinTblProd();
  TFld* shipped = grid->Obj()->GetFldByField(QStringLiteral("DEALPROD_SHPD"));
  // The shipped column is checked only when its field is missing or EditableColumn rejects it;
  // CheckColumn then raises unless the grid shows that column.
  if (!shipped || !grid->EditableColumn(shipped, true)) CheckColumn("DEALPROD_SHPD");
  FreezeButtons();
  grid->AddShipBtns();
}

namespace {

// Opens the deal's products under a new payment or shipment of deal ADealId, every row fetched.
TWinTblProd& OpenProducts(TWinCard& ACard, const Variant& ADealId) {
  // Both card types create a book derived from TWinDetBookPay, which makes the cast valid.
  auto* book = static_cast<TWinDetBookPay*>(ACard.WinDetBook.data());
  TWinTblProd* grid = book ? book->WinTblProd() : nullptr;
  if (!grid)
    RaiseExceptionPos(QStringLiteral("TWinCardPay.InitDefaultValues: Нет таблицы продуктов."),
                      &ACard);
  // The parent id is set before Open so that only the deal's products are loaded.
  book->SetParentId(VarAsInt(ADealId));
  book->Open();
  grid->GotoEnd();
  return *grid;
}

// The card grows to show every column of the products: what is due, paid and shipped stands
// at their right end, and a card designed narrower would hide it behind a scroll bar.
void FitProducts(TWinCard& ACard, TWinTblProd& AGrid) {
  int columns = 0;
  // For example, columns totalling 600 with a frame of 1 and a 17-pixel scroll bar need 600 + 2 +
  // 17 + 16 + 8 = 643; a card 640 wide is resized to SnapCardWidth(0, 650).
  for (int c = 0; c < AGrid.Model->columnCount(); ++c) columns += AGrid.vt->columnWidth(c);
  // The book's margins and the tab's frame around the grid's frame and scroll bar.
  const int needed = columns + 2 * AGrid.vt->frameWidth() +
                     AGrid.vt->verticalScrollBar()->sizeHint().width() + 2 * 8 + 8;
  if (needed <= ACard.width()) return;
  ACard.resize(SnapCardWidth(0, needed + 7), ACard.height());
  // Only a card without a parent widget is re-centred after growing.
  if (!ACard.Parent) CenterFormOnControl(ACard.ParentPosition, &ACard);
}

TWinTblProd* ProductsOf(const TWinCard& ACard) {
  auto* book = static_cast<TWinDetBookPay*>(ACard.WinDetBook.data());
  return book ? book->WinTblProd() : nullptr;
}

}  // namespace

void TWinCardPay::CreateWinDetBook() {
  WinDetBook = new TWinDetBookPay(Owner, this);
  WinDetBook->Init(Card->Obj(), UserIdOf(*this));
}

TWinTblProd* TWinCardPay::WinTblProd() const {
  return ProductsOf(*this);
}

void TWinCardPay::InitDefaultValues(TObjLink* AObjLink, const Variant& AParentId) {
  TWinCard::InitDefaultValues(AObjLink, AParentId);
  // The products open only after the base defaults, and the width is fitted last, once the rows
  // are loaded and checked.
  TWinTblProd& grid = OpenProducts(*this, AParentId);
  grid.SetPaym();
  FitProducts(*this, grid);
}

void TWinCardPay::btOkClick() {
  if (!WinAtr->Atr->New) {
    TWinCard::btOkClick();
    return;
  }
  // Edits still pending in the fields are committed first, so that Value reads what was typed.
  WinAtr->CommitEdits();
  TWinCtrlTree* sum = WinAtr->GetWinCtrlTreeByField(QStringLiteral("DEALPAYM_SUM"));
  if (!sum)
    RaiseExceptionPos(QStringLiteral("На карточке нет поля для внесения суммы платежа."), this);
  const Variant value = sum->Value();
  if (value.isNull() || value.isEmpty()) {
    sum->SetFocus();
    RaiseExceptionPos(QStringLiteral("Не указана сумма платежа."), this);
  }
  // The default four places; a zero payment raises with focus on the sum, while any other amount
  // goes on to be split.
  const Fixed4 payment = value.toFixed();
  if (payment == Fixed4()) {
    sum->SetFocus();
    RaiseExceptionPos(QStringLiteral("Сумма платежа не может быть равна нулю."), this);
  }
  TWinTblProd* grid = WinTblProd();
  TDealProdSumList shares;
  if (grid) {
    TObj* prod = grid->Obj();
    const TFld* pay = prod->GetFldByField(QStringLiteral("DEALPROD_PAY"));
    const TFld* paid = prod->GetFldByField(QStringLiteral("DEALPROD_PAID"));
    // Each checked row contributes its id and what is still owed on it: due 100.00 with 30.00 paid
    // gives 70.00. Unchecked rows take no share.
    for (int i = 0; i < grid->Count(); ++i) {
      if (!grid->IsRowChecked(i)) continue;
      // A line without an amount owes nothing; what is paid is never null.
      const Variant due = grid->GetDataByIndexFld(i, pay);
      const Variant done = grid->GetDataByIndexFld(i, paid);
      shares.push_back({VarAsInt(grid->Model->RecIdAt(i)),
                        (due.isAssigned() ? due.toFixed() : Fixed4()) -
                            (done.isAssigned() ? done.toFixed() : Fixed4()),
                        Fixed4()});
    }
  }
  // With no grid or no checked row there is nothing to split the payment over.
  if (shares.empty()) RaiseExceptionPos(QStringLiteral("Не отмечен ни один продукт."), this);
  SplitPayment(shares, payment, this);
  std::vector<TDealLine> lines;
  // SplitPayment has filled DealProdPaid of each share, and that amount becomes the line's value.
  for (const TDealProdSum& share : shares)
    lines.push_back({share.DealProdId, Variant(share.DealProdPaid)});
  // The card's own post is passed as a callback, together with the link the lines belong to and
  // the field their amounts go to.
  PostWithDealLines(
      *WinAtr->Atr, [this] { WinAtr->Post(); }, QStringLiteral("Paym-ProdPaym"),
      QStringLiteral("PRODPAYM_SUM"), lines);
  AfterPost();
}

void TWinCardShip::CreateWinDetBook() {
  WinDetBook = new TWinDetBookShip(Owner, this);
  WinDetBook->Init(Card->Obj(), UserIdOf(*this));
}

TWinTblProd* TWinCardShip::WinTblProd() const {
  return ProductsOf(*this);
}

void TWinCardShip::InitDefaultValues(TObjLink* AObjLink, const Variant& AParentId) {
  TWinCard::InitDefaultValues(AObjLink, AParentId);
  TWinTblProd& grid = OpenProducts(*this, AParentId);
  // MemCount must run before SetShip: it remembers the quantities shipped as loaded, so SetShip
  // offers the quantity to ship minus them. In the other order nothing would be remembered and the
  // full quantity would be offered.
  grid.MemCount();
  grid.SetShip();
  FitProducts(*this, grid);
}

void TWinCardShip::btOkClick() {
  if (!WinAtr->Atr->New) {
    TWinCard::btOkClick();
    return;
  }
  WinAtr->CommitEdits();
  TWinTblProd* grid = WinTblProd();
  if (!grid || grid->Count() == 0)
    RaiseExceptionPos(QStringLiteral("Нет продуктов для отгрузки."), this);
  const TFld* shipped = grid->Obj()->GetFldByField(QStringLiteral("DEALPROD_SHPD"));
  std::vector<int> ids;
  std::vector<Variant> quantities;
  // Every row is passed, not only checked ones, with ids and quantities matched by position;
  // ShipmentLines decides which become lines, and an empty result raises.
  for (int i = 0; i < grid->Count(); ++i) {
    ids.push_back(VarAsInt(grid->Model->RecIdAt(i)));
    quantities.push_back(grid->GetDataByIndexFld(i, shipped));
  }
  const std::vector<TDealLine> lines = ShipmentLines(ids, quantities);
  if (lines.empty()) RaiseExceptionPos(QStringLiteral("Укажите количество для отгрузки."), this);
  PostWithDealLines(
      *WinAtr->Atr, [this] { WinAtr->Post(); }, QStringLiteral("Ship-ProdShip"),
      QStringLiteral("PRODSHIP_CNT"), lines);
  AfterPost();
}
