// The payment and shipment cards of a deal: what they offer when they open, what they refuse
// before anything is written, what they store, and the ordinary card for an existing payment.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QTabWidget>

#include "app/registrations.h"
#include "db/fixed.h"
#include "db/utils.h"
#include "deals/wincardpay.h"
#include "deals/wintblprod.h"
#include "guitest.h"
#include "meta/obj.h"
#include "support/expect.h"
#include "ui/tblmodel.h"
#include "ui/winatr.h"
#include "ui/winbtns.h"
#include "ui/winctrltree.h"
#include "ui/windet.h"

namespace {

// A data change of the test's own, committed at once.
void Change(const QString& ASql, std::initializer_list<Variant> AValues = {}) {
  // Runs ASql in a transaction of its own and commits it, so cards opened afterwards see the
  // change and no transaction is left open.
  InTransaction([&] { Write(ASql, AValues); });
}

class DealCards : public DemoWindowTest {
 protected:
  DealCards() : DemoWindowTest(1000, 700) {}
  void SetUp() override {
    DemoWindowTest::SetUp();
    // The window classes are registered only after the base set-up has run.
    RegisterWindowClasses();
  }

  // The deal's detail grid of link ALinkSId, as the deal card's tab makes it, open.
  std::unique_ptr<TWinTbl> DetailGrid(const char* ALinkSId, int ADeal) {
    // The link is found by its SId among the DEAL object's child links.
    TObjLink* link = Obj("DEAL")->ChildList.GetBySId(QString::fromLatin1(ALinkSId));
    std::unique_ptr<TWinTbl> grid = CreateDetWinTbl(&Main, &Main, link);
    grid->setGeometry(0, 0, 900, 300);
    EXPECT_TRUE(grid->InitByUser(nullptr, link, DB->CurrentUserId, true));
    grid->show();
    // Open comes last, after the parent id is set, so the rows read are those of deal ADeal.
    grid->SetParentId(ADeal);
    grid->Open();
    return grid;
  }
  static TWinCard& Card(QDialog& ADialog) {
    auto* card = qobject_cast<TWinCard*>(&ADialog);
    if (!card) throw std::runtime_error("a card was expected");
    return *card;
  }
  static TWinTblProd& Products(QDialog& ADialog) {
    // The products grid exists only when the card's detail book is a TWinDetBookPay; for any other
    // card this throws.
    auto* book = qobject_cast<TWinDetBookPay*>(Card(ADialog).WinDetBook.data());
    TWinTblProd* grid = book ? book->WinTblProd() : nullptr;
    if (!grid) throw std::runtime_error("the card has no products");
    return *grid;
  }
  static void Set(QDialog& ACard, const char* AField, const Variant& AValue) {
    Card(ACard).WinAtr->GetWinCtrlTreeByField(QString::fromLatin1(AField))->SetValue(AValue);
  }
  static void Ok(QDialog& ACard) { Card(ACard).WinBotBtns->GetButton(btOk)->click(); }
  // Triggers the products' button captioned ACaption.
  static void Press(TWinTbl& AGrid, const QString& ACaption) {
    for (int i = 0; i < AGrid.WinToolBar->Count(); ++i)
      if (AGrid.WinToolBar->Items(i)->Btn->text() == ACaption) {
        AGrid.WinToolBar->Items(i)->Btn->trigger();
        return;
      }
    ADD_FAILURE() << "no button " << ACaption.toStdString();
  }
  // Captions of the visible and enabled commands of a tool bar.
  static QStringList Offered(TWinTbl& AGrid) {
    QStringList offered;
    for (int i = 0; i < AGrid.WinToolBar->Count(); ++i) {
      TWinToolBtn* btn = AGrid.WinToolBar->Items(i);
      // A button counts only when it is both visible and enabled.
      if (btn->Btn->isVisible() && btn->Enabled()) offered << btn->Btn->text();
    }
    return offered;
  }
  // Reads each row's value of AField through the grid, renders it in the fixed-point text form
  // (for example "50") and an unassigned value as "null", so the result compares directly with
  // Query's output.
  static std::vector<QString> Column(TWinTbl& AGrid, const char* AField) {
    std::vector<QString> texts;
    const TFld* fld = AGrid.Obj()->GetFldByField(QString::fromLatin1(AField));
    for (int i = 0; i < AGrid.Count(); ++i) {
      const Variant value = AGrid.GetDataByIndexFld(i, fld);
      texts.push_back(value.isAssigned() ? value.toFixed().ToString() : QStringLiteral("null"));
    }
    return texts;
  }
  // One flag for each fetched row, in row order.
  static std::vector<bool> Checks(TWinTbl& AGrid) {
    std::vector<bool> checks;
    for (int i = 0; i < AGrid.Count(); ++i) checks.push_back(AGrid.IsRowChecked(i));
    return checks;
  }
  // Binds AValues to :0, :1 and so on in order, then collects the first column of every row as
  // fixed-point text; the first column has to be numeric.
  static std::vector<QString> Query(const QString& ASql, std::initializer_list<Variant> AValues) {
    std::vector<QString> texts;
    auto select = DB->CreateIBSQLS();
    select->SetSql(ASql);
    int i = 0;
    for (const Variant& value : AValues) select->SetParam(i++, value);
    for (select->ExecQuery(); !select->Eof(); select->Next())
      texts.push_back(select->Field(0).toFixed().ToString());
    return texts;
  }
  static int Count(const char* ATable) {
    return Int(QStringLiteral("select count(*) from %1").arg(QLatin1String(ATable)));
  }
  // The lowest id of a deal that has nothing paid and exactly three product lines; the payment
  // tests depend on those three lines.
  static int UnpaidDealOfThreeLines() {
    return Int(
        "select min(D.DEAL_ID) from DEAL D where coalesce(D.DEAL_PAID, 0) = 0 and "
        "(select count(*) from DEALPROD L where L.DEAL_ID = D.DEAL_ID) = 3");
  }
};

TEST_F(DealCards, ANewPaymentIsSplitOverTheCheckedProducts) {
  LoginAs("orlova");
  const int deal = UnpaidDealOfThreeLines();
  // Three lines of 10.00 due, the first already paid in full.
  Change("update DEALPROD set DEALPROD_PAY = 10, DEALPROD_PAID = 0 where DEAL_ID = :0", {deal});
  // The earliest line gets DEALPROD_PAID 10, so it owes 0 while the other two owe 10 each.
  Change(
      "update DEALPROD set DEALPROD_PAID = 10 where DEALPROD_ID = (select min(DEALPROD_ID) "
      "from DEALPROD where DEAL_ID = :0)",
      {deal});
  const auto payments = DetailGrid("DealPaym", deal);
  // The payments tab has to be the payment grid, whose Add opens the payment card checked below.
  ASSERT_NE(qobject_cast<TWinTblPay*>(payments.get()), nullptr);
  const int before = payments->Count();
  // Queued steps answer the modal dialogs in the order they open; Add below runs the card modally,
  // and the first step fills it in.
  ModalScript script;
  script.Then([&](QDialog& ACard) {
    ASSERT_NE(qobject_cast<TWinCardPay*>(&ACard), nullptr);
    TWinTblProd& products = Products(ACard);
    // The tester checks the products model's contract for as long as this step runs, and any
    // breach fails the test at once.
    QAbstractItemModelTester tester(products.Model.get(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    // One tab, every line fetched, the unpaid ones checked, only the card's own commands.
    EXPECT_EQ(Card(ACard).WinDetBook->pc->count(), 1);
    EXPECT_EQ(products.Count(), 3);
    EXPECT_EQ(Checks(products), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(Offered(products), (QStringList{QStringLiteral("Отметить неоплаченные"),
                                              QStringLiteral("Снять все отметки")}));
    EXPECT_FALSE(products.WinToolBar->GetByBtnType(btAdd)->Enabled());
    // The paid line is checked as well, to show that a checked line owing nothing takes no share.
    products.SetRowChecked(0, true);
    Set(ACard, "DEALPAYM_DATE", QDate(2026, 5, 4));
    Set(ACard, "DEALPAYM_SUM", 100.0);
    Ok(ACard);
  });
  // Add returns true only when the card was accepted and the payment stored.
  ASSERT_TRUE(payments->Add());
  EXPECT_EQ(script.Pending(), 0);
  EXPECT_EQ(payments->Count(), before + 1);
  const int payment = Int("select max(DEALPAYM_ID) from DEALPAYM where DEAL_ID = :0", {deal});
  // The paid line owes nothing and gets nothing; the others share the payment.
  EXPECT_EQ(Query("select PRODPAYM_SUM from PRODPAYM where DEALPAYM_ID = :0 order by "
                  "DEALPROD_ID",
                  {payment}),
            (std::vector<QString>{"0", "50", "50"}));
  // With 100 paid over lines owing 0, 10 and 10, each share follows what its line owes: 0,
  // 100·10/20 = 50 and 50. DEALPROD_PAID becomes 10, 0+50 and 0+50, and DEAL_PAID becomes 0+100.
  EXPECT_EQ(
      Query("select DEALPROD_PAID from DEALPROD where DEAL_ID = :0 order by DEALPROD_ID", {deal}),
      (std::vector<QString>{"10", "50", "50"}));
  EXPECT_EQ(Query("select DEAL_PAID from DEAL where DEAL_ID = :0", {deal}),
            (std::vector<QString>{"100"}));
  // Storing the payment has to end its transaction.
  EXPECT_FALSE(DB->InTransaction());
}

TEST_F(DealCards, APaymentIsRefusedBeforeAnythingIsWritten) {
  LoginAs("orlova");
  const int deal = UnpaidDealOfThreeLines();
  const auto payments = DetailGrid("DealPaym", deal);
  // Both counts are taken before the card opens; every refusal below has to leave them unchanged.
  const int paymentsBefore = Count("DEALPAYM"), sharesBefore = Count("PRODPAYM");
  const QString nothingToDivide = QStringLiteral(
      "Сумма к оплате по отмеченным продуктам равна нулю: платеж не на что распределить.");
  ModalScript script;
  // Each Ok inside the first step opens an error box while that step is still running, and the
  // next queued step answers it, so the boxes are queued in the order of the refused Ok presses.
  script
      .Then([&](QDialog& ACard) {
        TWinTblProd& products = Products(ACard);
        Set(ACard, "DEALPAYM_DATE", QDate(2026, 5, 4));
        // An empty sum and then a zero sum are refused before the products are looked at.
        Set(ACard, "DEALPAYM_SUM", Variant::Null());
        Ok(ACard);
        Set(ACard, "DEALPAYM_SUM", 0.0);
        Ok(ACard);
        Set(ACard, "DEALPAYM_SUM", 100.0);
        // With every row unchecked, the next Ok fails because no product is checked.
        Press(products, QStringLiteral("Снять все отметки"));
        EXPECT_EQ(Checks(products), (std::vector<bool>{false, false, false}));
        Ok(ACard);
        // Checked lines owing nothing in sum: the second overpaid by what the first owes.
        const TFld* paid = products.Obj()->GetFldByField(QStringLiteral("DEALPROD_PAID"));
        const TFld* pay = products.Obj()->GetFldByField(QStringLiteral("DEALPROD_PAY"));
        const Fixed4 due0 = products.GetDataByIndexFld(0, pay).toFixed();
        const Fixed4 due1 = products.GetDataByIndexFld(1, pay).toFixed();
        // With dues of 10 and 10, for example, the second line is marked as paid 20 and owes −10,
        // so the checked lines owe 10 + (−10) = 0 and there is nothing to divide the payment over.
        products.SetDataByIndexFld(1, paid, Variant(due1 + due0));
        products.SetRowChecked(0, true);
        products.SetRowChecked(1, true);
        Ok(ACard);
        // The overpaid second line counts as paid, so only rows 0 and 2 are checked again.
        Press(products, QStringLiteral("Отметить неоплаченные"));
        EXPECT_EQ(Checks(products), (std::vector<bool>{true, false, true}));
        EXPECT_TRUE(Card(ACard).isVisible());
        // DropEdits discards the card's input, so the card ends without storing anything and Add
        // reports false.
        Card(ACard).DropEdits();
      })
      .Then(ErrorBox(QStringLiteral("Не указана сумма платежа.")))
      .Then(ErrorBox(QStringLiteral("Сумма платежа не может быть равна нулю.")))
      .Then(ErrorBox(QStringLiteral("Не отмечен ни один продукт.")))
      .Then(ErrorBox(nothingToDivide));
  EXPECT_FALSE(payments->Add());
  EXPECT_EQ(script.Pending(), 0);
  EXPECT_EQ(Count("DEALPAYM"), paymentsBefore);
  EXPECT_EQ(Count("PRODPAYM"), sharesBefore);
  EXPECT_FALSE(DB->InTransaction());
}

TEST_F(DealCards, AFailingSecondShareRollsThePaymentBack) {
  LoginAs("orlova");
  const int deal = UnpaidDealOfThreeLines();
  const auto payments = DetailGrid("DealPaym", deal);
  const int paymentsBefore = Count("DEALPAYM"), sharesBefore = Count("PRODPAYM");
  const QString paidBefore =
      Query("select coalesce(DEAL_PAID, 0) from DEAL where DEAL_ID = :0", {deal}).at(0);
  ModalScript script;
  script
      .Then([&](QDialog& ACard) {
        TWinTblProd& products = Products(ACard);
        Set(ACard, "DEALPAYM_DATE", QDate(2026, 5, 4));
        Set(ACard, "DEALPAYM_SUM", 100.0);
        // The second line is deleted while the card is open: the engine refuses its share.
        Change("delete from DEALPROD where DEALPROD_ID = :0", {products.Model->RecIdAt(1)});
        Ok(ACard);
        // After the failure the card is still a new record, so nothing counts as stored.
        EXPECT_TRUE(Card(ACard).WinAtr->Atr->New);
        Card(ACard).DropEdits();
      })
      .Then([](QDialog& ABox) {
        auto* box = qobject_cast<QMessageBox*>(&ABox);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Ошибка");
        box->button(QMessageBox::Ok)->click();
      });
  // Nothing of the payment may remain: no payment row, no share and no change to the deal's paid
  // sum.
  EXPECT_FALSE(payments->Add());
  EXPECT_EQ(script.Pending(), 0);
  EXPECT_EQ(Count("DEALPAYM"), paymentsBefore);
  EXPECT_EQ(Count("PRODPAYM"), sharesBefore);
  EXPECT_EQ(Query("select coalesce(DEAL_PAID, 0) from DEAL where DEAL_ID = :0", {deal}).at(0),
            paidBefore);
  EXPECT_FALSE(DB->InTransaction());
}

TEST_F(DealCards, AShipmentOffersWhatIsLeftToShip) {
  LoginAs("sokolova");
  // Shipped half, with no second shipment.
  const int deal =
      Int("select min(D.DEAL_ID) from DEAL D where (select count(*) from DEALSHIP S where "
          "S.DEAL_ID = D.DEAL_ID) = 1 and exists (select 1 from DEALPROD L where L.DEAL_ID = "
          "D.DEAL_ID and L.DEALPROD_SHPD < L.DEALPROD_SHIP)");
  // What each line has left to ship, as fixed-point text in line order; the card is expected to
  // offer exactly these values in its DEALPROD_SHPD column.
  const std::vector<QString> rest = Query(
      "select DEALPROD_SHIP - DEALPROD_SHPD from DEALPROD where DEAL_ID = :0 order by "
      "DEALPROD_ID",
      {deal});
  const auto shipments = DetailGrid("DealShip", deal);
  ASSERT_NE(qobject_cast<TWinTblShip*>(shipments.get()), nullptr);
  const int linesBefore = Count("PRODSHIP");
  ModalScript script;
  script
      .Then([&](QDialog& ACard) {
        ASSERT_NE(qobject_cast<TWinCardShip*>(&ACard), nullptr);
        TWinTblProd& products = Products(ACard);
        QAbstractItemModelTester tester(products.Model.get(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        EXPECT_EQ(Column(products, "DEALPROD_SHPD"), rest);
        EXPECT_EQ(Offered(products), (QStringList{QStringLiteral("Установить остатки"),
                                                  QStringLiteral("Сбросить все в ноль")}));
        // The quantity column is the one to type in.
        const QModelIndex first = products.Model->index(0, products.Model->columnCount() - 1);
        EXPECT_TRUE(products.Model->flags(first) & Qt::ItemIsEditable);
        Set(ACard, "DEALSHIP_DATE", QDate(2026, 5, 4));
        // With every quantity at zero, Ok is refused by the box queued second; restoring the
        // remainders then lets the next Ok succeed.
        Press(products, QStringLiteral("Сбросить все в ноль"));
        EXPECT_EQ(Column(products, "DEALPROD_SHPD"), std::vector<QString>(rest.size(), "0"));
        Ok(ACard);
        Press(products, QStringLiteral("Установить остатки"));
        EXPECT_EQ(Column(products, "DEALPROD_SHPD"), rest);
        Ok(ACard);
      })
      .Then(ErrorBox(QStringLiteral("Укажите количество для отгрузки.")));
  ASSERT_TRUE(shipments->Add());
  EXPECT_EQ(script.Pending(), 0);
  // One PRODSHIP row is expected for each line with a non-zero remainder; for example, remainders
  // 3, 0 and 2 give two new rows.
  int nonZero = 0;
  for (const QString& r : rest) nonZero += r != "0";
  EXPECT_EQ(Count("PRODSHIP"), linesBefore + nonZero);
  // Shipping every remainder leaves no line whose shipped quantity differs from the ordered one.
  EXPECT_EQ(Int("select count(*) from DEALPROD where DEAL_ID = :0 and DEALPROD_SHPD <> "
                "DEALPROD_SHIP",
                {deal}),
            0);
  EXPECT_FALSE(DB->InTransaction());
}

TEST_F(DealCards, AShipmentOfADealWithoutProductsIsRefused) {
  LoginAs("sokolova");
  const int deal = Int("select min(DEAL_ID) from DEAL");
  // All product lines of the lowest deal are deleted first, so the card opens with an empty
  // products grid.
  Change("delete from DEALPROD where DEAL_ID = :0", {deal});
  const auto shipments = DetailGrid("DealShip", deal);
  const int shipmentsBefore = Count("DEALSHIP");
  ModalScript script;
  script
      .Then([&](QDialog& ACard) {
        EXPECT_EQ(Products(ACard).Count(), 0);
        Set(ACard, "DEALSHIP_DATE", QDate(2026, 5, 4));
        Ok(ACard);
        Card(ACard).DropEdits();
      })
      .Then(ErrorBox(QStringLiteral("Нет продуктов для отгрузки.")));
  // The refused card is dropped, so no shipment row is written.
  EXPECT_FALSE(shipments->Add());
  EXPECT_EQ(script.Pending(), 0);
  EXPECT_EQ(Count("DEALSHIP"), shipmentsBefore);
}

TEST_F(DealCards, AnExistingPaymentOpensInTheOrdinaryCardAndKeepsItsShares) {
  LoginAs("orlova");
  const int payment = Int("select min(DEALPAYM_ID) from DEALPAYM");
  const int deal = Int("select DEAL_ID from DEALPAYM where DEALPAYM_ID = :0", {payment});
  const QString sharesSql = QStringLiteral(
      "select PRODPAYM_SUM from PRODPAYM where DEALPAYM_ID = :0 order by PRODPAYM_ID");
  const std::vector<QString> shares = Query(sharesSql, {payment});
  const auto payments = DetailGrid("DealPaym", deal);
  // The grid's current row has to be the payment for btEditClick to open it.
  payments->SetRecId(payment);
  ASSERT_EQ(payments->RecId(), Variant(payment));
  ModalScript script;
  script.Then([&](QDialog& ACard) {
    // A stored payment opens in the ordinary card, not in the payment card.
    EXPECT_EQ(qobject_cast<TWinCardPay*>(&ACard), nullptr);
    // Its own lines in its tab, as a payment's card shows them.
    ASSERT_NE(Card(ACard).WinDetBook, nullptr);
    EXPECT_EQ(Card(ACard).WinDetBook->pc->tabText(0), Obj("PRODPAYM")->Capt2());
    Set(ACard, "DEALPAYM_NOTE", QStringLiteral("Исправлено"));
    Ok(ACard);
  });
  payments->btEditClick();
  EXPECT_EQ(script.Pending(), 0);
  EXPECT_EQ(
      Scalar("select DEALPAYM_NOTE from DEALPAYM where DEALPAYM_ID = :0", {payment}).toString(),
      "Исправлено");
  // Changing only the note has to leave the shares, in PRODPAYM_ID order, exactly as they were.
  EXPECT_EQ(Query(sharesSql, {payment}), shares);
}

}  // namespace

namespace {

TEST_F(DealCards, ACardRefusesALayoutWithoutTheColumnsItWorksOn) {
  LoginAs("sokolova");
  const int deal = Int("select min(DEAL_ID) from DEAL");
  // The layout is the lowest TBL row whose DEP_ID is the DealProd link, which is the grid whose
  // columns the cards work on.
  const int layout = Int("select min(TBL_ID) from TBL where DEP_ID = :0",
                         {Obj("DEAL")->ChildList.GetBySId("DealProd")->Id()});
  const struct {
    const char* Link;
    const char* Field;
  } cases[] = {{"DealPaym", "DEALPROD_PAY"},
               {"DealPaym", "DEALPROD_PAID"},
               {"DealShip", "DEALPROD_SHIP"},
               {"DealShip", "DEALPROD_SHPD"}};
  // Each case swaps one needed column for the line's key, checks the refusal, and then restores
  // the column so the next case starts from the full layout.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Field);
    const TFld* fld = Obj("DEALPROD")->GetFldByField(QString::fromLatin1(c.Field));
    const int node = Int("select TBLTREE_ID from TBLTREE where TBL_ID = :0 and FLD_ID = :1",
                         {layout, fld->Id()});
    // The column shows the line's key instead.
    Change("update TBLTREE set FLD_ID = :0 where TBLTREE_ID = :1",
           {Obj("DEALPROD")->PKFld->Id(), node});
    const auto grid = DetailGrid(c.Link, deal);
    const int before = Count("DEALPAYM") + Count("DEALSHIP");
    // ErrorOf runs the call and returns the error text it raised; Add has to raise it before any
    // payment or shipment is written.
    EXPECT_EQ(ErrorOf([&] { grid->Add(); }),
              QStringLiteral("Для таблицы объекта \"%1\" не включен столбец \"%2\".")
                  .arg(Obj("DEALPROD")->Capt(), fld->Capt()));
    EXPECT_EQ(Count("DEALPAYM") + Count("DEALSHIP"), before);
    Change("update TBLTREE set FLD_ID = :0 where TBLTREE_ID = :1", {fld->Id(), node});
  }
}

}  // namespace
