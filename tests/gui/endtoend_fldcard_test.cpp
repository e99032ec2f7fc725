// An administrator gives the clients a field that sums their deals, inside the running
// program: through "Настройки" → "Конфигуратор" the field card makes the column with its first
// sums and its triggers; the column follows a deal added in the deals window; deleting the
// field takes the column and the triggers away again.
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <algorithm>

#include "config/wincardfld.h"
#include "config/wintblfld.h"
#include "configtest.h"
#include "ui/tblmodel.h"
#include "ui/windata.h"
#include "ui/windet.h"
#include "ui/winselval.h"

namespace {

class EndToEndFieldCard : public ConfigTest {
 protected:
  // Clients whose total differs from the sum of their deals.
  static int WrongTotals(const QString& AColumn) {
    return Int("select count(*) from CLIENT C where C." + AColumn +
               " is distinct from coalesce((select sum(D.DEAL_SUM) from DEAL D where "
               "D.CLIENT_ID = C.CLIENT_ID), 0)");
  }
  static int TriggersOf(const QString& AColumn) {
    return Int("select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME in (:0, :1, :2)",
               {AColumn + "_AI", AColumn + "_AU", AColumn + "_AD"});
  }
  static TAnswer Pick(const Variant& AId) {
    return [=](QDialog& ADialog) {
      auto* picker = qobject_cast<TWinSelVal*>(&ADialog);
      ASSERT_NE(picker, nullptr) << "the selection dialog was expected";
      picker->WinData->SetRecId(AId);
      picker->WinBotBtns->GetButton(btOk)->click();
    };
  }
};

}  // namespace

TEST_F(EndToEndFieldCard, AClientsSumOfDealsFollowsANewDealAndGoesWithItsTriggers) {
  Start("zuvard");
  TMDIConfig& config = OpenConfig();
  TObj* client = DB->ObjList->GetObjByTable("CLIENT");
  TObj* deal = DB->ObjList->GetObjByTable("DEAL");
  TObjLink* deals = client->ChildList.GetByChiObjTable("DEAL");
  ASSERT_NE(deals, nullptr);
  const int clientId =
      Int("select min(CLIENT_ID) from CLIENT C where exists (select * from "
          "DEAL D where D.CLIENT_ID = C.CLIENT_ID)");
  FocusObj(config, client->Id());

  // The field card: a two-decimal field summing the deals' sums, both picked.
  {
    ModalScript script;
    script
        .Then([&](QDialog& ACard) {
          EXPECT_EQ(ACard.windowTitle(), "Поле");
          auto& panel = dynamic_cast<TWinAtrFld&>(*Card(ACard).WinAtr);
          Put(ACard, "FLDTYPE_ID", DB->FldTypeToCode(ftNum182));
          panel.WinCtrlTreeAgrLink->SelectValue();
          panel.WinCtrlTreeAgrField->SelectValue();
          EXPECT_EQ(Control(ACard, "FLD_ID_AGR").Value(),
                    Variant(deal->GetFldByField("DEAL_SUM")->Id()));
          // The caption follows the summed field; the administrator gives it a better one.
          EXPECT_EQ(Control(ACard, "FLD_CAPT").Value(),
                    Variant(deal->GetFldByField("DEAL_SUM")->Capt()));
          Put(ACard, "FLD_CAPT", QStringLiteral("Сумма сделок"));
          PressOk(ACard);
          EXPECT_FALSE(ACard.isVisible());
        })
        .Then(Pick(deals->Id()))
        .Then(Pick(deal->GetFldByField("DEAL_SUM")->Id()));
    Press(*config.WinTblFld, btAdd);
  }
  TFld* total = config.WinTblFld->CurrentFld;
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(total->Capt(), "Сумма сделок");
  EXPECT_EQ(total->Obj(), client);
  EXPECT_EQ(total->AgrObjLink(), deals);
  EXPECT_EQ(total->AgrFld(), deal->GetFldByField("DEAL_SUM"));
  const QString column = total->Field();
  const int totalId = total->Id();
  ASSERT_TRUE(ColumnExists("CLIENT", column));
  EXPECT_EQ(TriggersOf(column), 3);
  // The first fill: every client holds the sum of its deals at once.
  EXPECT_EQ(WrongTotals(column), 0);
  const double before =
      Scalar("select " + column + " from CLIENT where CLIENT_ID = :0", {clientId}).toDouble();
  EXPECT_GT(before, 0);

  // A deal of that client with one line, in the deals window.
  DataItem("Сделки")->trigger();
  QPointer<QMdiSubWindow> window = Form->Area()->currentSubWindow();
  auto* data = qobject_cast<TMDIData*>(window.data());
  ASSERT_NE(data, nullptr);
  const Variant product = Scalar("select min(PROD_ID) from PROD where PROD_PRICE > 0");
  ASSERT_FALSE(product.isNull());
  {
    ModalScript script;
    script
        .Then([&](QDialog& ADeal) {
          EXPECT_EQ(ADeal.windowTitle(), "Сделка");
          Put(ADeal, "DEAL_NUM", QStringLiteral("26/200"));
          Put(ADeal, "CLIENT_ID", clientId);
          auto* book = ADeal.findChild<TWinDetBook*>();
          ASSERT_NE(book, nullptr);
          book->pc->setCurrentIndex(0);
          TWinTbl* lines = static_cast<TWinDetTbl*>(book->Items(0))->WinTbl.get();
          ASSERT_NE(lines, nullptr);
          ASSERT_EQ(lines->Obj()->Table(), "DEALPROD");
          Press(*lines, btAdd);
          EXPECT_EQ(lines->Count(), 1);
          PressOk(ADeal);
          EXPECT_FALSE(ADeal.isVisible());
        })
        .Then([&](QDialog& ALine) {
          Put(ALine, "PROD_ID", product);
          Put(ALine, "DEALPROD_SHIP", 2);
          PressOk(ALine);
          EXPECT_FALSE(ALine.isVisible());
        });
    Press(*data->WinData->WinTbl, btAdd);
  }
  const Variant added = Scalar("select max(DEAL_ID) from DEAL");
  const double sum = Scalar("select DEAL_SUM from DEAL where DEAL_ID = :0", {added}).toDouble();
  EXPECT_GT(sum, 0);
  EXPECT_EQ(Scalar("select CLIENT_ID from DEAL where DEAL_ID = :0", {added}), Variant(clientId));
  EXPECT_NEAR(
      Scalar("select " + column + " from CLIENT where CLIENT_ID = :0", {clientId}).toDouble(),
      before + sum, 0.005);
  EXPECT_EQ(WrongTotals(column), 0);

  // Deleting the field waits for the deals window, which reads the clients.
  config.WinTblFld->SetRecId(totalId);
  ASSERT_EQ(config.WinTblFld->CurrentFld, total);
  {
    ModalScript script;
    script.Then(ErrorBox(
        "Таблица объекта \"Клиент\" используется открытым окном \"Сделки\". Закройте окно и "
        "повторите."));
    Press(*config.WinTblFld, btDel);
  }
  EXPECT_TRUE(ColumnExists("CLIENT", column));
  window->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }));
  {
    ModalScript script;
    script.Then(Box("Подтверждение", "Удалить запись?", QMessageBox::Yes));
    Press(*config.WinTblFld, btDel);
  }
  EXPECT_FALSE(ColumnExists("CLIENT", column));
  EXPECT_EQ(TriggersOf(column), 0);
  EXPECT_EQ(Int("select count(*) from FLD where FLD_ID = :0", {totalId}), 0);
  EXPECT_TRUE(std::none_of(client->FldList.begin(), client->FldList.end(),
                           [&](const TFld* AFld) { return AFld->Field() == column; }));
  EXPECT_LT(config.WinTblFld->Model->FindRow(totalId, 1000), 0);
  // The deals go on being saved without it.
  DataItem("Сделки")->trigger();
  EXPECT_NE(qobject_cast<TMDIData*>(Form->Area()->currentSubWindow()), nullptr);
}
