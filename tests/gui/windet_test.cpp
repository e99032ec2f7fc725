/*
 * Tests the detail book on a deal's card, which shows one tab per child link of the deal object,
 * each tab holding a grid of that deal's child rows. The fixture logs in with one fixed account
 * before each test. DealCard builds a card either on an existing record or as a new record filled
 * with default values, and Grid reaches the table inside a book page. The tests check tab
 * captions, page margins and row counts against the database. They also check that a page stays
 * empty once its layout rows are deleted. Finally, adding a product line to an unsaved deal must
 * first save the deal, and a refused save adds nothing.
 */
#include <QLayout>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>

#include "db/utils.h"
#include "guitest.h"
#include "layouts/detbook.h"
#include "meta/obj.h"
#include "ui/application.h"
#include "ui/tblmodel.h"
#include "ui/winatr.h"
#include "ui/winbtns.h"
#include "ui/wincard.h"
#include "ui/winctrltree.h"
#include "ui/windet.h"
#include "ui/wintbl.h"

namespace {

class WinDetTest : public DemoWindowTest {
 protected:
  WinDetTest() : DemoWindowTest(900, 700) {}
  void SetUp() override {
    DemoWindowTest::SetUp();
    LoginAs("sokolova");
  }
  // The deal card (of record AId, or of a new deal).
  std::unique_ptr<TWinCard> DealCard(int AId = 0) {
    std::unique_ptr<TWinCard> card = CreateWinCard(&Main, &Main, Obj("DEAL"));
    card->Init();
    // With a nonzero id the card loads that record; with zero it becomes a new record, so id 0 can
    // never address an existing deal.
    if (AId)
      card->SetRecId(AId);
    else
      card->InitDefaultValues(nullptr, Variant::Null());
    return card;
  }
  static TWinTbl* Grid(TWinDetBook& ABook, int APage) {
    // The static_cast assumes the page is a TWinDetTbl; the result is null when that page has no
    // grid.
    return static_cast<TWinDetTbl*>(ABook.Items(APage))->WinTbl.get();
  }
};

TEST_F(WinDetTest, ADealShowsItsChildrenInOneTabPerLinkOfItsBook) {
  const int deal = VarAsInt(Scalar("select min(DEAL_ID) from DEAL"));
  auto card = DealCard(deal);
  TWinDetBook* book = card->WinDetBook;
  ASSERT_NE(book, nullptr);
  ASSERT_FALSE(card->Sp.isNull());
  const QStringList children{"DEALPROD", "DEALPAYM", "DEALSHIP"};
  ASSERT_EQ(book->Count(), children.size());
  ASSERT_EQ(book->pc->count(), children.size());
  card->show();
  // activate applies the layout at once; without it the tab widget's geometry could still be unset
  // when it is measured below.
  book->layout()->activate();
  EXPECT_EQ(book->pc->geometry().topLeft(), QPoint(8, 8));
  // right() is inclusive, hence the minus one: a book 884 wide with right() at 875 leaves 884 -
  // 875 - 1 = 8 pixels of margin.
  EXPECT_EQ(book->width() - book->pc->geometry().right() - 1, 8);
  for (int i = 0; i < book->Count(); ++i) {
    SCOPED_TRACE(children[i].toStdString());
    EXPECT_EQ(book->pc->tabText(i), Obj(children[i].toLatin1())->Capt2());
    TWinTbl* grid = Grid(*book, i);
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->Model->Active());
    // GotoEnd fetches every row, so Count matches the full database count rather than only the
    // first fetched part.
    grid->GotoEnd();
    EXPECT_EQ(
        grid->Count(),
        VarAsInt(Scalar("select count(*) from " + children[i] + " where DEAL_ID = :0", {deal})));
  }
}

TEST_F(WinDetTest, ATabWithoutALayoutForTheUserStaysEmpty) {
  TObjLink* ships = Obj("DEAL")->ChildList.GetByChiObjTable("DEALSHIP");
  // Deleting the TBL rows tied to the link leaves the tab with no layout for this user.
  InTransaction([&] { Write("delete from TBL where DEP_ID = :0", {ships->Id()}); });
  auto card = DealCard(VarAsInt(Scalar("select min(DEAL_ID) from DEAL")));
  TWinDetBook* book = card->WinDetBook;
  ASSERT_EQ(book->Count(), 3);
  EXPECT_EQ(book->pc->tabText(2), Obj("DEALSHIP")->Capt2());
  EXPECT_EQ(Grid(*book, 2), nullptr);
  EXPECT_TRUE(book->pc->widget(2)->findChildren<QWidget*>().isEmpty());
  // Every operation passes the empty page by.
  book->Close();
  // Page 2 holds no grid, so each of these calls must step over it; page 0 is checked afterwards
  // to confirm it was reopened.
  book->SetParentId(1);
  book->EnableAddBtn();
  book->Open();
  EXPECT_TRUE(Grid(*book, 0)->Model->Active());
}

TEST_F(WinDetTest, ANewDealIsSavedBeforeItsFirstProductLine) {
  auto card = DealCard();
  TWinTbl* lines = Grid(*card->WinDetBook, 0);
  // Closed until the deal exists, adding enabled.
  EXPECT_FALSE(lines->Model->Active());
  EXPECT_TRUE(lines->WinToolBar->GetByBtnType(btAdd)->Enabled());
  qobject_cast<QLineEdit*>(card->WinAtr->GetWinCtrlTreeByField("DEAL_NUM")->WinControl.data())
      ->setText("Н-900");
  card->WinAtr->GetWinCtrlTreeByField("DEAL_DATE")->SetValue(QDate(2025, 3, 14));
  card->WinAtr->GetWinCtrlTreeByField("CLIENT_ID")
      ->SetValue(Scalar("select min(CLIENT_ID) from CLIENT"));
  card->WinAtr->GetWinCtrlTreeByField("CURR_ID")->SetValue(
      Scalar("select CURR_ID from CURR where CURR_CODE = 'RUB'"));
  std::vector<std::pair<int, bool>> changes;
  card->OnCardChange = [&](int AId, bool ANew) { changes.emplace_back(AId, ANew); };
  Variant lineParent;
  ModalScript script;
  script.Then([&](QDialog& ALine) {
    auto* line = qobject_cast<TWinCard*>(&ALine);
    ASSERT_NE(line, nullptr);
    lineParent = line->WinAtr->GetWinCtrlTreeByField("DEAL_ID")->Value();
    line->WinBotBtns->GetButton(btCancel)->click();
  });
  // The line card is cancelled, so Add answers false; by then the deal must already be stored.
  EXPECT_FALSE(lines->Add());
  const Variant saved = Scalar("select DEAL_ID from DEAL where DEAL_NUM = 'Н-900'");
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{VarAsInt(saved), true}}));
  EXPECT_EQ(lineParent, saved);
  EXPECT_EQ(card->RecId(), VarAsInt(saved));
  EXPECT_TRUE(lines->Model->Active());
  EXPECT_EQ(lines->ParentId(), saved);
  EXPECT_FALSE(DB->InTransaction());

  // A save that fails opens no detail card and saves nothing.
  auto second = DealCard();
  ModalScript refused;
  refused.Then([](QDialog& ABox) {
    EXPECT_NE(qobject_cast<QMessageBox*>(&ABox), nullptr);
    ABox.reject();
  });
  Guarded([&] { Grid(*second->WinDetBook, 0)->Add(); })();
  EXPECT_EQ(VarAsInt(Scalar("select count(*) from DEAL where DEAL_NUM = 'Н-900'")), 1);
}

}  // namespace
