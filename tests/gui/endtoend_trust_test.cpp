// The rights on deals reach their lines, payments and shipments through the real main window:
// a sales manager finds in no window a row of a deal hidden from him and changes none; an
// accountant records a payment of a deal she may only read.
#include <QAbstractItemModelTester>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSet>
#include <QTabWidget>
#include <QTest>

#include "app/mainform.h"
#include "app/registrations.h"
#include "db/fbclient.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "guitest.h"
#include "layouts/tbl.h"
#include "meta/obj.h"
#include "records/atr.h"
#include "records/atritem.h"
#include "support/expect.h"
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

// The query's single value as an int, for counts and ids looked up by hand.
int Int(const QString& ASql, std::initializer_list<Variant> AValues = {}) {
  return VarAsInt(Scalar(ASql, AValues));
}

// Binds AValues to the parameters in list order (:0, :1, …) and gathers the first column of every
// row; duplicates collapse and row order is lost, so an empty result gives an empty set.
QSet<int> Ids(const QString& ASql, std::initializer_list<Variant> AValues = {}) {
  auto select = DB->CreateIBSQLS();
  select->SetSql(ASql);
  int i = 0;
  for (const Variant& value : AValues) select->SetParam(i++, value);
  QSet<int> ids;
  for (select->ExecQuery(); !select->Eof(); select->Next()) ids.insert(select->Field(0).toInt());
  return ids;
}

// Every row a grid lists, fetched to the end.
QSet<int> Listed(TWinTbl& AGrid) {
  // GotoEnd comes first so that Count and RecIdAt cover every row of the grid, not only those
  // fetched so far.
  AGrid.GotoEnd();
  QSet<int> ids;
  for (int r = 0; r < AGrid.Count(); ++r) ids.insert(AGrid.Model->RecIdAt(r).toInt());
  return ids;
}

TWinCard& Card(QDialog& ADialog) {
  auto* card = qobject_cast<TWinCard*>(&ADialog);
  // Throws so that a script step handed some other dialog fails with a message rather than through
  // a null pointer.
  if (!card) throw std::runtime_error("a card was expected");
  return *card;
}

// The grid of the card's detail tab for the rows of ATable.
TWinTbl* DetailGrid(QDialog& ACard, const char* ATable) {
  auto* book = ACard.findChild<TWinDetBook*>();
  if (!book) return nullptr;
  for (int i = 0; i < book->Count(); ++i) {
    auto* page = static_cast<TWinDetTbl*>(book->Items(i));
    // Pages without an object link are skipped; a page matches when its link's child field belongs
    // to the object stored in ATable.
    if (page->ObjLink && page->ObjLink->ChildFld()->Obj()->Table() == QLatin1String(ATable)) {
      // The tab is switched to the matched page so the grid returned is the one on screen; null
      // comes back when the card has no book or no page matches.
      book->pc->setCurrentIndex(i);
      return page->WinTbl.get();
    }
  }
  return nullptr;
}

class EndToEndTrust : public ::testing::Test {
 protected:
  void SetUp() override {
    // Window classes are registered before the main form is built; File is a member, so each test
    // starts on its own test database.
    RegisterWindowClasses();
    Form = std::make_unique<TMainForm>(File.Path());
    Form->resize(1100, 760);
  }
  void TearDown() override {
    // The form goes first, closing its windows, and only then are the program flags reset for the
    // next test.
    Form.reset();
    ResetProgramFlags();
  }

  void Start(const QString& ALogin) {
    ModalScript script;
    // The login answer is queued before RunStartup shows the modal login card, and the script
    // lives only until startup returns.
    script.Then(LogIn(ALogin, TestPassword(ALogin)));
    RunStartup(*Form);
    ASSERT_TRUE(Form->Inited());
  }

  // Chooses AItem in "Данные"; the data window it opened, captioned with the object's plural.
  TWinData& OpenData(const QString& AItem) {
    auto* data = Form->findChild<QMenu*>(QStringLiteral("miData"));
    if (!data) throw std::runtime_error("no \"Данные\" menu");
    QAction* item = nullptr;
    for (QAction* a : data->actions())
      if (a->text() == AItem) item = a;
    if (!item) throw std::runtime_error("\"Данные\" has no " + AItem.toStdString());
    item->trigger();
    // The window just opened is the current subwindow; any other kind in front makes the cast
    // yield null.
    auto* window = qobject_cast<TMDIData*>(Form->Area()->currentSubWindow());
    if (!window) throw std::runtime_error("no data window is in front");
    // startsWith, because an item's text can be longer than the window caption, as "Товары (Спр.)"
    // opens "Товары".
    EXPECT_TRUE(AItem.startsWith(window->windowTitle())) << AItem.toStdString();
    window->showMaximized();
    return *window->WinData;
  }

  TestDatabase File;
  std::unique_ptr<TMainForm> Form;
};

TEST_F(EndToEndTrust, AManagerFindsAndChangesOnlyTheRowsOfHisOwnDeals) {
  Start("ivanov");
  const int ivanov = DB->CurrentUserId;
  const QSet<int> hisDeals = Ids("select DEAL_ID from DEAL where USR_ID = :0", {ivanov});
  ASSERT_FALSE(hisDeals.isEmpty());
  // Some deals must belong to others, or an equal listing would not show that anything is
  // filtered.
  ASSERT_LT(hisDeals.size(), Int("select count(*) from DEAL"));

  // The windows of "Данные" list the rows of his deals, no more and no fewer.
  struct Window {
    const char* Item;
    // Rows takes his user id as :0; All counts the table's rows of every owner.
    const char* Rows;  // the rows of his deals, by hand
    const char* All;
  } windows[] = {
      {"Товары сделок",
       "select P.DEALPROD_ID from DEALPROD P join DEAL D on D.DEAL_ID = P.DEAL_ID "
       "where D.USR_ID = :0",
       "select count(*) from DEALPROD"},
      {"Платежи",
       "select P.DEALPAYM_ID from DEALPAYM P join DEAL D on D.DEAL_ID = P.DEAL_ID "
       "where D.USR_ID = :0",
       "select count(*) from DEALPAYM"},
      {"Отгрузки",
       "select S.DEALSHIP_ID from DEALSHIP S join DEAL D on D.DEAL_ID = S.DEAL_ID "
       "where D.USR_ID = :0",
       "select count(*) from DEALSHIP"},
  };
  TWinTbl* lineGrid = nullptr;
  std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
  for (const Window& w : windows) {
    SCOPED_TRACE(w.Item);
    TWinTbl& grid = *OpenData(w.Item).WinTbl;
    testers.push_back(std::make_unique<QAbstractItemModelTester>(
        grid.Model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal));
    const QSet<int> expected = Ids(w.Rows, {ivanov});
    EXPECT_FALSE(expected.isEmpty());
    // The table must also hold rows of other users' deals, so equality below proves the filter.
    EXPECT_LT(expected.size(), Int(w.All));
    EXPECT_EQ(Listed(grid), expected);
    // The deal lines grid is kept for the hidden-line and move steps below.
    if (QString(w.Item) == "Товары сделок") lineGrid = &grid;
  }
  ASSERT_NE(lineGrid, nullptr);

  // A line of a deal hidden from him cannot be focused in the grid nor loaded into a card.
  const int hiddenLine =
      Int("select min(P.DEALPROD_ID) from DEALPROD P join DEAL D on D.DEAL_ID = P.DEAL_ID "
          "where D.USR_ID is distinct from :0",
          {ivanov});
  // The hidden line's shipped quantity is read now so the end of the test can show it unchanged.
  const Variant hiddenBefore =
      Scalar("select DEALPROD_SHIP from DEALPROD where DEALPROD_ID = :0", {hiddenLine});
  lineGrid->SetRecId(hiddenLine);
  // Asking for an unlisted record leaves the focus on some other row.
  EXPECT_NE(lineGrid->RecId(), Variant(hiddenLine));
  {
    // A card built straight on the grid's view and the line object, bypassing the grid, must still
    // refuse to load the hidden record.
    TWinCard card(Form.get(), lineGrid->vt, DB->ObjList->GetObjByTable("DEALPROD"));
    card.Init();
    EXPECT_EQ(ErrorOf([&] { card.SetRecId(hiddenLine); }),
              QString("TAtr.SetRecId: Запись объекта \"Товар сделки\" с кодом \"%1\" не найдена.")
                  .arg(hiddenLine));
  }
  // His own line, moved to a hidden deal behind the card's read-only control, is refused.
  const int ownLine = *Ids("select P.DEALPROD_ID from DEALPROD P join DEAL D on D.DEAL_ID = "
                           "P.DEAL_ID where D.USR_ID = :0",
                           {ivanov})
                           .begin();
  const Variant ownDeal = Scalar("select DEAL_ID from DEALPROD where DEALPROD_ID = :0", {ownLine});
  // The hidden line's deal is one he may not see; his line is pointed at it below.
  const int hiddenDeal = Int("select DEAL_ID from DEALPROD where DEALPROD_ID = :0", {hiddenLine});
  lineGrid->SetRecId(ownLine);
  ASSERT_EQ(lineGrid->RecId(), Variant(ownLine));
  {
    ModalScript script;
    // Steps run in order: the line card first, then the error box that appears while OK is being
    // pressed inside that card.
    script
        .Then([&](QDialog& ALine) {
          TAtr& atr = *Card(ALine).WinAtr->Atr;
          atr.GetByField("DEAL_ID")->SetValue(hiddenDeal);
          Card(ALine).WinBotBtns->GetButton(btOk)->click();
          // Still open after the refusal; left without saving.
          EXPECT_TRUE(ALine.isVisible());
          atr.GetByField("DEAL_ID")->SetValue(ownDeal);
          // The deal is set back and the modified mark cleared before rejecting, so the card
          // closes holding his original deal and no pending change.
          atr.SetModifiedFalse();
          ALine.reject();
        })
        .Then(ErrorBox("Невозможно сохранить запись объекта \"Товар сделки\": запись, указанная в "
                       "поле \"Сделка\", вам недоступна."));
    lineGrid->btEditClick();
    // Zero pending answers shows both the card and the error box were met.
    EXPECT_EQ(script.Pending(), 0);
  }
  EXPECT_EQ(Scalar("select DEAL_ID from DEALPROD where DEALPROD_ID = :0", {ownLine}), ownDeal);
  EXPECT_EQ(Scalar("select DEALPROD_SHIP from DEALPROD where DEALPROD_ID = :0", {hiddenLine}),
            hiddenBefore);

  // A product sold in his deals and in others: its card's sales tab lists his sales only.
  const int product =
      Int("select min(P.PROD_ID) from PROD P where "
          "exists (select * from DEALPROD L join DEAL D on D.DEAL_ID = L.DEAL_ID "
          "        where L.PROD_ID = P.PROD_ID and D.USR_ID = :0) and "
          "exists (select * from DEALPROD L join DEAL D on D.DEAL_ID = L.DEAL_ID "
          "        where L.PROD_ID = P.PROD_ID and D.USR_ID is distinct from :0)",
          {ivanov});
  // Stops the test when no product is sold both in his deals and in others'.
  ASSERT_NE(product, 0);
  const QSet<int> hisSales =
      Ids("select L.DEALPROD_ID from DEALPROD L join DEAL D on D.DEAL_ID = L.DEAL_ID "
          "where L.PROD_ID = :0 and D.USR_ID = :1",
          {product, ivanov});
  TWinData& products = OpenData("Товары (Спр.)");
  products.SetRecId(product);
  ASSERT_EQ(products.RecId(), Variant(product));
  {
    ModalScript script;
    script.Then([&](QDialog& ACard) {
      // DetailGrid also switches the card to the sales tab.
      TWinTbl* sales = DetailGrid(ACard, "DEALPROD");
      ASSERT_NE(sales, nullptr);
      QAbstractItemModelTester tester(sales->Model.get(),
                                      QAbstractItemModelTester::FailureReportingMode::Fatal);
      EXPECT_EQ(Listed(*sales), hisSales);
      // The hidden line cannot be focused in the tab either.
      sales->SetRecId(hiddenLine);
      EXPECT_NE(sales->RecId(), Variant(hiddenLine));
      Card(ACard).WinBotBtns->GetButton(btCancel)->click();
    });
    products.WinTbl->btEditClick();
    EXPECT_EQ(script.Pending(), 0);
  }
  // The testers are dropped here, before TearDown resets the form that holds the grids they watch.
  testers.clear();
  EXPECT_FALSE(DB->InTransaction());
}

TEST_F(EndToEndTrust, AnAccountantRecordsAPaymentOfADealSheMayOnlyRead) {
  Start("orlova");
  // A deal with something left to pay: a new payment is split over its unpaid products.
  const int deal =
      Int("select min(D.DEAL_ID) from DEAL D where D.USR_ID is not null and exists (select 1 from "
          "DEALPROD L where L.DEAL_ID = D.DEAL_ID and L.DEALPROD_PAID < L.DEALPROD_PAY)");
  const int paymentsBefore = Int("select count(*) from DEALPAYM where DEAL_ID = :0", {deal});
  TWinData& deals = OpenData("Сделки");
  deals.SetRecId(deal);
  ASSERT_EQ(deals.RecId(), Variant(deal));
  // She may read the deal's card but not edit it; btEditClick below still opens the card for
  // reading.
  EXPECT_FALSE(deals.WinTbl->CanAcc(aEdit));
  EXPECT_TRUE(deals.WinTbl->CanAcc(aReadCard));

  ModalScript script;
  script
      .Then([&](QDialog& ADeal) {
        TWinTbl* payments = DetailGrid(ADeal, "DEALPAYM");
        ASSERT_NE(payments, nullptr);
        // The payments tab lists the payments already stored.
        EXPECT_EQ(payments->Count(), paymentsBefore);
        ADeal.activateWindow();
        // The card must be the active window, or the Insert key below would not reach the payments
        // grid.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ADeal));
        payments->vt->setFocus();
        // Insert opens the payment card, answered by the next step while this key press is still
        // running; once it returns the payment is saved and listed.
        QTest::keyClick(payments->vt, Qt::Key_Insert);
        EXPECT_EQ(payments->Count(), paymentsBefore + 1);
        // The deal card is cancelled, yet the payment saved from its tab stays stored, as the
        // counts below show.
        Card(ADeal).WinBotBtns->GetButton(btCancel)->click();
      })
      .Then([&](QDialog& APayment) {
        TWinCard& card = Card(APayment);
        // The payment card arrives with its deal already filled in.
        EXPECT_EQ(card.WinAtr->GetWinCtrlTreeByField("DEAL_ID")->Value(), Variant(deal));
        card.WinAtr->GetWinCtrlTreeByField("DEALPAYM_DATE")->SetValue(QDate(2026, 3, 2));
        card.WinAtr->GetWinCtrlTreeByField("DEALPAYM_SUM")->SetValue(125.5);
        card.WinBotBtns->GetButton(btOk)->click();
      });
  deals.WinTbl->btEditClick();
  EXPECT_EQ(script.Pending(), 0);
  // Exactly one payment was added to the deal.
  EXPECT_EQ(Int("select count(*) from DEALPAYM where DEAL_ID = :0", {deal}), paymentsBefore + 1);
  EXPECT_EQ(Scalar("select max(DEALPAYM_SUM) from DEALPAYM where DEAL_ID = :0 and "
                   "DEALPAYM_DATE = '2026-03-02'",
                   {deal})
                .toDouble(),
            125.5);
  // The payment's product shares, found by its date, add up to its whole sum of 125.5.
  EXPECT_EQ(Scalar("select sum(S.PRODPAYM_SUM) from PRODPAYM S join DEALPAYM P on "
                   "P.DEALPAYM_ID = S.DEALPAYM_ID where P.DEAL_ID = :0 and P.DEALPAYM_DATE = "
                   "'2026-03-02'",
                   {deal})
                .toDouble(),
            125.5);
  // Saving from a read-only deal card leaves no transaction open.
  EXPECT_FALSE(DB->InTransaction());
}

}  // namespace
