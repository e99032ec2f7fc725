// An accountant records a payment of a deal through the real main window: the deal opened from
// "Данные", a payment added in its tab and split over the unpaid products, the products' paid
// amounts and the deal's paid sum seen in the grids.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabWidget>
#include <QTest>

#include "app/mainform.h"
#include "app/registrations.h"
#include "db/fixed.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "deals/wincardpay.h"
#include "deals/wintblprod.h"
#include "guitest.h"
#include "layouts/tbl.h"
#include "meta/obj.h"
#include "support/testdb.h"
#include "ui/mdi.h"
#include "ui/tblmodel.h"
#include "ui/winatr.h"
#include "ui/winbtns.h"
#include "ui/wincard.h"
#include "ui/winctrltree.h"
#include "ui/windata.h"
#include "ui/windet.h"
#include "ui/wintbl.h"

namespace {

TWinCard& Card(QDialog& ADialog) {
  auto* card = qobject_cast<TWinCard*>(&ADialog);
  if (!card) throw std::runtime_error("a card was expected");
  return *card;
}

// The grid of the card's detail tab for the rows of ATable, its tab brought to the front.
TWinTbl* DetailGrid(QDialog& ACard, const char* ATable) {
  auto* book = ACard.findChild<TWinDetBook*>();
  if (!book) return nullptr;
  for (int i = 0; i < book->Count(); ++i) {
    auto* page = static_cast<TWinDetTbl*>(book->Items(i));
    if (page->ObjLink && page->ObjLink->ChildFld()->Obj()->Table() == QLatin1String(ATable)) {
      book->pc->setCurrentIndex(i);
      return page->WinTbl.get();
    }
  }
  return nullptr;
}

// The texts a grid shows in the column of AField, row by row.
QStringList Shown(TWinTbl& AGrid, const char* AField) {
  int column = -1;
  for (int c = 0; c < AGrid.Model->columnCount(); ++c)
    if (AGrid.Model->Columns()[c]->Fld()->Field() == QLatin1String(AField)) column = c;
  QStringList texts;
  if (column < 0) return texts;
  for (int r = 0; r < AGrid.Count(); ++r) texts << AGrid.Model->index(r, column).data().toString();
  return texts;
}

int Int(const QString& ASql, std::initializer_list<Variant> AValues = {}) {
  return VarAsInt(Scalar(ASql, AValues));
}

QStringList Money(const QString& ASql, std::initializer_list<Variant> AValues) {
  auto select = DB->CreateIBSQLS();
  select->SetSql(ASql);
  int i = 0;
  for (const Variant& value : AValues) select->SetParam(i++, value);
  QStringList texts;
  for (select->ExecQuery(); !select->Eof(); select->Next())
    texts << CellText(select->Field(0), ftNum182);
  return texts;
}

class EndToEndDealPay : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterWindowClasses();
    Form = std::make_unique<TMainForm>(File.Path());
    Form->resize(1100, 760);
  }
  void TearDown() override {
    Form.reset();
    ResetProgramFlags();
  }
  void Start(const QString& ALogin) {
    ModalScript script;
    script.Then(LogIn(ALogin, TestPassword(ALogin)));
    RunStartup(*Form);
    ASSERT_TRUE(Form->Inited());
  }
  TWinData& OpenData(const QString& AItem) {
    auto* data = Form->findChild<QMenu*>(QStringLiteral("miData"));
    if (!data) throw std::runtime_error("no \"Данные\" menu");
    QAction* item = nullptr;
    for (QAction* a : data->actions())
      if (a->text() == AItem) item = a;
    if (!item) throw std::runtime_error("\"Данные\" has no " + AItem.toStdString());
    item->trigger();
    auto* window = qobject_cast<TMDIData*>(Form->Area()->currentSubWindow());
    if (!window) throw std::runtime_error("no data window is in front");
    window->showMaximized();
    return *window->WinData;
  }

  TestDatabase File;
  std::unique_ptr<TMainForm> Form;
};

TEST_F(EndToEndDealPay, AnAccountantSplitsAPaymentOverTheUnpaidProductsOfADeal) {
  Start("orlova");
  // A deal half paid: every line owes its other half.
  const int deal = Int(
      "select min(D.DEAL_ID) from DEAL D where D.DEAL_PAID > 0 and D.DEAL_PAID < D.DEAL_SUM and "
      "not exists (select 1 from DEALPROD L where L.DEAL_ID = D.DEAL_ID and "
      "L.DEALPROD_PAID >= L.DEALPROD_PAY)");
  ASSERT_GT(deal, 0);
  const QStringList due =
      Money("select DEALPROD_PAY from DEALPROD where DEAL_ID = :0 order by DEALPROD_ID", {deal});
  const Variant rest = Scalar("select DEAL_SUM - DEAL_PAID from DEAL where DEAL_ID = :0", {deal});
  const QString dealSum = Money("select DEAL_SUM from DEAL where DEAL_ID = :0", {deal}).at(0);

  TWinData& deals = OpenData(QStringLiteral("Сделки"));
  deals.SetRecId(deal);
  ASSERT_EQ(deals.RecId(), Variant(deal));

  QStringList checkedOnCard, paidInTab;
  Variant paidOnCard;
  ModalScript script;
  script
      .Then([&](QDialog& ADeal) {
        TWinTbl* payments = DetailGrid(ADeal, "DEALPAYM");
        ASSERT_NE(payments, nullptr);
        ADeal.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ADeal));
        payments->vt->setFocus();
        QTest::keyClick(payments->vt, Qt::Key_Insert);
        // Back on the deal: its paid sum re-read, its products' paid amounts after "Обновить".
        paidOnCard = Card(ADeal).WinAtr->GetWinCtrlTreeByField("DEAL_PAID")->Value();
        TWinTbl* products = DetailGrid(ADeal, "DEALPROD");
        ASSERT_NE(products, nullptr);
        products->vt->setFocus();
        QTest::keyClick(products->vt, Qt::Key_F5);
        paidInTab = Shown(*products, "DEALPROD_PAID");
        Card(ADeal).WinBotBtns->GetButton(btCancel)->click();
      })
      .Then([&](QDialog& APayment) {
        auto* card = qobject_cast<TWinCardPay*>(&APayment);
        ASSERT_NE(card, nullptr);
        TWinTblProd* products = card->WinTblProd();
        ASSERT_NE(products, nullptr);
        for (int r = 0; r < products->Count(); ++r)
          checkedOnCard << (products->IsRowChecked(r) ? "x" : "-");
        card->WinAtr->GetWinCtrlTreeByField("DEALPAYM_DATE")->SetValue(QDate(2026, 6, 1));
        card->WinAtr->GetWinCtrlTreeByField("DEALPAYM_SUM")->SetValue(rest);
        card->WinBotBtns->GetButton(btOk)->click();
      });
  deals.WinTbl->btEditClick();
  EXPECT_EQ(script.Pending(), 0);

  // Every line was unpaid and checked; the rest of the deal paid them in full.
  EXPECT_EQ(checkedOnCard, QStringList(due.size(), QStringLiteral("x")));
  EXPECT_EQ(paidInTab, due);
  EXPECT_EQ(
      Money("select DEALPROD_PAID from DEALPROD where DEAL_ID = :0 order by DEALPROD_ID", {deal}),
      due);
  EXPECT_EQ(Money("select DEAL_PAID from DEAL where DEAL_ID = :0", {deal}).at(0), dealSum);
  EXPECT_EQ(paidOnCard.toFixed(),
            Scalar("select DEAL_SUM from DEAL where DEAL_ID = :0", {deal}).toFixed());
  // The deals' grid shows the paid sum after "Обновить".
  deals.WinTbl->btReopenClick();
  deals.SetRecId(deal);
  const int row = deals.WinTbl->vt->currentIndex().row();
  ASSERT_GE(row, 0);
  EXPECT_EQ(Shown(*deals.WinTbl, "DEAL_PAID").at(row), dealSum);
  EXPECT_FALSE(DB->InTransaction());
}

}  // namespace
