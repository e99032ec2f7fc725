// The history of records through the real main window: the head of sales changes a deal and a
// line and deletes a payment; the deal's manager and the administrator look at what happened.
#include <QAbstractItemModelTester>
#include <QTableView>
#include <QTest>
#include <QToolBar>

#include "configtest.h"
#include "db/utils.h"
#include "layouts/tbl.h"
#include "records/atr.h"
#include "records/atritem.h"
#include "support/expect.h"
#include "ui/mdi.h"
#include "ui/windata.h"
#include "ui/windet.h"
#include "ui/winhist.h"

namespace {

// The grid of the card's detail tab for the rows of ATable.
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

// The card's bottom button captioned ACapt.
QPushButton* CardButton(QDialog& ACard, const QString& ACapt) {
  auto* card = qobject_cast<TWinCard*>(&ACard);
  if (!card) throw std::runtime_error("a card was expected");
  for (int i = 0; i < card->WinBotBtns->Count(); ++i)
    if (card->WinBotBtns->Items(i)->text() == ACapt) return card->WinBotBtns->Items(i);
  return nullptr;
}

// What the history window shows, a line per row: the cells from the user's on, joined by "|".
QStringList Shown(QDialog& ADialog) {
  auto* window = qobject_cast<TWinHist*>(&ADialog);
  if (!window) throw std::runtime_error("the history window was expected");
  QAbstractItemModelTester tester(window->View->model(),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
  QAbstractItemModel& model = *window->View->model();
  QStringList lines;
  for (int r = 0; r < model.rowCount(); ++r) {
    QStringList cells;
    for (int c = 1; c < model.columnCount(); ++c) cells << model.index(r, c).data().toString();
    lines << cells.join('|');
  }
  return lines;
}

class EndToEndHistory : public ConfigTest {
 protected:
  // A new session of the program for ALogin.
  void Restart(const QString& ALogin) {
    Form.reset();
    ResetProgramFlags();
    Form = std::make_unique<TMainForm>(File.Path());
    Form->resize(1100, 760);
    Start(ALogin);
  }
  TWinData& OpenData(const QString& AItem) {
    QAction* item = DataItem(AItem);
    if (!item) throw std::runtime_error("\"Данные\" has no " + AItem.toStdString());
    item->trigger();
    auto* window = qobject_cast<TMDIData*>(Form->Area()->currentSubWindow());
    if (!window) throw std::runtime_error("no data window is in front");
    window->showMaximized();
    return *window->WinData;
  }
  // Opens the deal's card from "Сделки" and lets AInCard work in it.
  void InDealCard(int ADeal, const TAnswer& AInCard) {
    TWinData& deals = OpenData("Сделки");
    deals.SetRecId(ADeal);
    ASSERT_EQ(deals.RecId(), Variant(ADeal));
    ModalScript script;
    script.Then(AInCard);
    deals.WinTbl->btEditClick();
    EXPECT_EQ(script.Pending(), 0);
  }
};

TEST_F(EndToEndHistory, ChangesAreSeenWithTheirAuthorByWhoMayReadTheRecord) {
  Start("sokolova");
  const int ivanov = Int("select USR_ID from USR where USR_LOGIN = 'ivanov'");
  const int deal =
      Int("select min(D.DEAL_ID) from DEAL D join CLIENT C on C.CLIENT_ID = "
          "D.CLIENT_ID where D.USR_ID = :0 and C.USR_ID = :0 and exists (select * "
          "from DEALPROD L where L.DEAL_ID = D.DEAL_ID) and exists (select * from "
          "DEALPAYM P where P.DEAL_ID = D.DEAL_ID)",
          {ivanov});
  ASSERT_NE(deal, 0);
  const int oldClient = Int("select CLIENT_ID from DEAL where DEAL_ID = :0", {deal});
  const QString oldName =
      Scalar("select CLIENT_NAME from CLIENT where CLIENT_ID = :0", {oldClient}).toString();
  // A client without a manager, whom ivanov may not read.
  const int newClient = Int("select min(CLIENT_ID) from CLIENT where USR_ID is null");
  const int line = Int("select min(DEALPROD_ID) from DEALPROD where DEAL_ID = :0", {deal});
  const int payment = Int("select min(DEALPAYM_ID) from DEALPAYM where DEAL_ID = :0", {deal});

  // sokolova: the deal's client, a line's quantity and a payment deleted, in the deal's card.
  InDealCard(deal, [&](QDialog& ADeal) {
    Put(ADeal, "CLIENT_ID", newClient);
    TWinTbl* lines = DetailGrid(ADeal, "DEALPROD");
    ASSERT_NE(lines, nullptr);
    lines->SetRecId(line);
    ASSERT_EQ(lines->RecId(), Variant(line));
    {
      ModalScript inner;
      inner.Then([&](QDialog& ALine) {
        Put(ALine, "DEALPROD_SHIP", Fixed4::FromInt(9));
        PressOk(ALine);
      });
      lines->btEditClick();
      EXPECT_EQ(inner.Pending(), 0);
    }
    TWinTbl* payments = DetailGrid(ADeal, "DEALPAYM");
    ASSERT_NE(payments, nullptr);
    payments->SetRecId(payment);
    ASSERT_EQ(payments->RecId(), Variant(payment));
    {
      ModalScript inner;
      // The question names what goes with the payment (its shares of the lines).
      inner.Then([](QDialog& AQuestion) {
        auto* box = qobject_cast<QMessageBox*>(&AQuestion);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->text().startsWith("Удалить запись?")) << box->text().toStdString();
        box->button(QMessageBox::Yes)->click();
      });
      Press(*payments, btDel);
      EXPECT_EQ(inner.Pending(), 0);
    }
    PressOk(ADeal);
  });
  ASSERT_EQ(Int("select CLIENT_ID from DEAL where DEAL_ID = :0", {deal}), newClient);
  ASSERT_EQ(Int("select DEALPROD_SHIP from DEALPROD where DEALPROD_ID = :0", {line}), 9);
  ASSERT_EQ(Int("select count(*) from DEALPAYM where DEALPAYM_ID = :0", {payment}), 0);
  const QString sokolova = QStringLiteral("Соколова Анна Викторовна");
  const QString clientChange =
      QStringLiteral("%1|Изменение|Клиент|%2|%3").arg(sokolova, oldName).arg(newClient);

  // ivanov: his deal's history shows sokolova's change; the client he may not read by its key.
  Restart("ivanov");
  InDealCard(deal, [&](QDialog& ADeal) {
    QPushButton* history = CardButton(ADeal, QStringLiteral("История"));
    ASSERT_NE(history, nullptr);
    ModalScript inner;
    inner.Then([&](QDialog& AHistory) {
      EXPECT_EQ(AHistory.windowTitle(), "История: Сделка");
      EXPECT_TRUE(Shown(AHistory).contains(clientChange))
          << Shown(AHistory).join('\n').toStdString();
      AHistory.reject();
    });
    history->click();
    EXPECT_EQ(inner.Pending(), 0);
    Card(ADeal).WinBotBtns->GetButton(btCancel)->click();
  });

  // zuvard: both changes with sokolova's name, and the payment among the deletions.
  Restart("zuvard");
  InDealCard(deal, [&](QDialog& ADeal) {
    ModalScript inner;
    inner.Then([&](QDialog& AHistory) {
      const QStringList shown = Shown(AHistory);
      const QString newName =
          Scalar("select CLIENT_NAME from CLIENT where CLIENT_ID = :0", {newClient}).toString();
      EXPECT_TRUE(shown.contains(
          QStringLiteral("%1|Изменение|Клиент|%2|%3").arg(sokolova, oldName, newName)))
          << shown.join('\n').toStdString();
      EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const QString& ARow) {
        return ARow.startsWith(QStringLiteral("%1|Изменение|Товар сделки %2: Количество|")
                                   .arg(sokolova)
                                   .arg(line)) &&
               ARow.endsWith(QStringLiteral("|9"));
      })) << shown.join('\n').toStdString();
      AHistory.reject();
    });
    CardButton(ADeal, QStringLiteral("История"))->click();
    EXPECT_EQ(inner.Pending(), 0);
    Card(ADeal).WinBotBtns->GetButton(btCancel)->click();
  });
  TMDIConfig& config = OpenConfig();
  FocusObj(config, DB->ObjList->GetObjByTable("DEALPAYM")->Id());
  {
    ModalScript script;
    script.Then([&](QDialog& ADeletions) {
      EXPECT_EQ(ADeletions.windowTitle(), "История удалений: Платежи");
      const QStringList shown = Shown(ADeletions);
      EXPECT_TRUE(shown.contains(QStringLiteral("%1|Удаление|%2||").arg(sokolova).arg(payment)))
          << shown.join('\n').toStdString();
      ADeletions.reject();
    });
    for (QAction* a : config.WinTblObj->WinToolBar->ToolBar->actions())
      if (a->text() == QStringLiteral("История удалений")) a->trigger();
    EXPECT_EQ(script.Pending(), 0);
  }
  EXPECT_FALSE(DB->InTransaction());
}

// The object card's flag: for administrators, never on a catalogue object; switching it makes
// the triggers with the catalogue row.
class HistoryCard : public ConfigTest {};

TEST_F(HistoryCard, TheObjectCardSwitchesHistoryForDataObjectsOnly) {
  Start("zuvard");
  TMDIConfig& config = OpenConfig();
  struct Case {
    const char* Table;
    bool ReadOnly;
  };
  for (const Case& c : {Case{"CLIENT", false}, Case{"DEAL", false}, Case{"FLD", true}}) {
    SCOPED_TRACE(c.Table);
    TObj* obj = DB->ObjList->GetObjByTable(c.Table);
    FocusObj(config, obj->Id());
    ModalScript script;
    script.Then([&](QDialog& ACard) {
      auto& panel = static_cast<TWinAtrObj&>(*Card(ACard).WinAtr);
      ASSERT_EQ(panel.WCTHist, &Control(ACard, "OBJ_HIST"));
      EXPECT_EQ(Control(ACard, "OBJ_HIST").Value(), Variant(obj->Hist()));
      EXPECT_EQ(panel.WCTHist->ReadOnly(), c.ReadOnly);
      if (c.ReadOnly || obj->Hist()) {
        Card(ACard).DropEdits();
        return;
      }
      Put(ACard, "OBJ_HIST", true);
      PressOk(ACard);
    });
    Press(*config.WinTblObj, btEdit);
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_EQ(Int("select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME starting with :0",
                  {QStringLiteral("HIST%1_").arg(obj->Id())}),
              c.ReadOnly ? 0 : 3);
    EXPECT_EQ(obj->Hist(), !c.ReadOnly);
  }
}

}  // namespace
