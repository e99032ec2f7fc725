// A working session end to end: a deal opened from its grid, a product line added and changed
// in the deal's tab, the deal saved; the grid's row follows without reopening.
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include "db/utils.h"
#include "guitest.h"
#include "layouts/tbl.h"
#include "meta/obj.h"
#include "ui/tblmodel.h"
#include "ui/winatr.h"
#include "ui/winbtns.h"
#include "ui/wincard.h"
#include "ui/winctrltree.h"
#include "ui/windet.h"
#include "ui/wintbl.h"

namespace {

class EndToEndDeal : public DemoWindowTest {
 protected:
  EndToEndDeal() : DemoWindowTest(1000, 700) {}
  static TWinCard& Card(QDialog& ADialog) {
    auto* card = qobject_cast<TWinCard*>(&ADialog);
    if (!card) throw std::runtime_error("a card was expected");
    return *card;
  }
  static TWinCtrlTree* Item(QDialog& ACard, const char* AField) {
    return Card(ACard).WinAtr->GetWinCtrlTreeByField(AField);
  }
  static void Press(QDialog& ACard, TButtonType AType) {
    Card(ACard).WinBotBtns->GetButton(AType)->click();
  }
};

TEST_F(EndToEndDeal, ADealLineAddedAndChangedInItsTabUpdatesTheDealRowInTheGrid) {
  LoginAs("sokolova");
  const Variant deal = Scalar("select min(DEAL_ID) from DEAL");
  const Variant product = Scalar("select min(PROD_ID) from PROD where PROD_PRICE > 0");
  const double price =
      Scalar("select PROD_PRICE from PROD where PROD_ID = :0", {product}).toDouble();
  const double sumBefore =
      Scalar("select DEAL_SUM from DEAL where DEAL_ID = :0", {deal}).toDouble();

  TWinTbl grid(&Main, &Main);
  grid.setGeometry(0, 0, 1000, 700);
  grid.InitByUser(DB->ObjList->GetObjByTable("DEAL"), nullptr, DB->CurrentUserId, true);
  grid.show();
  grid.Open();
  grid.SetRecId(deal);
  ASSERT_EQ(grid.RecId(), deal);
  const int row = grid.vt->currentIndex().row();
  int sumColumn = -1;
  for (int c = 0; c < grid.Model->columnCount(); ++c)
    if (grid.Model->Columns()[c]->Fld()->Field() == "DEAL_SUM") sumColumn = c;
  ASSERT_GE(sumColumn, 0);
  auto shownSum = [&] { return grid.Model->index(row, sumColumn).data().toString(); };
  EXPECT_EQ(shownSum(), CellText(Variant(sumBefore), ftNum182));

  TWinTbl* lines = nullptr;
  QString sumOnCard;
  ModalScript script;
  script
      .Then([&](QDialog& ADeal) {
        // The deal's card with its tabs; the products tab first.
        auto* book = ADeal.findChild<TWinDetBook*>();
        ASSERT_NE(book, nullptr);
        ASSERT_GE(book->Count(), 1);
        lines = static_cast<TWinDetTbl*>(book->Items(0))->WinTbl.get();
        ASSERT_NE(lines, nullptr);
        const int before = lines->Count();
        ADeal.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ADeal));
        lines->vt->setFocus();
        QTest::keyClick(lines->vt, Qt::Key_Insert);
        ASSERT_EQ(lines->Count(), before + 1);
        // The new line is focused; its quantity is changed on its card.
        QTest::keyClick(lines->vt, Qt::Key_F2);
        sumOnCard = Item(ADeal, "DEAL_SUM")->Value().toString();
        Press(ADeal, btOk);
      })
      .Then([&](QDialog& ALine) {
        Item(ALine, "PROD_ID")->SetValue(product);
        Item(ALine, "DEALPROD_SHIP")->SetValue(2.0);
        Press(ALine, btOk);
      })
      .Then([&](QDialog& ALine) {
        Item(ALine, "DEALPROD_SHIP")->SetValue(3.0);
        Press(ALine, btOk);
      });
  grid.btEditClick();
  EXPECT_EQ(script.Pending(), 0);

  const double sumAfter = Scalar("select DEAL_SUM from DEAL where DEAL_ID = :0", {deal}).toDouble();
  EXPECT_DOUBLE_EQ(sumAfter, sumBefore + 3 * price);
  // The card re-read the sum after each change of its lines, the grid after the save.
  EXPECT_EQ(sumOnCard, Variant(sumAfter).toString());
  EXPECT_EQ(grid.RecId(), deal);
  EXPECT_EQ(shownSum(), CellText(Variant(sumAfter), ftNum182));
  EXPECT_FALSE(DB->InTransaction());
}

}  // namespace
