// The administrator lets a sales manager see the deals of the head of sales through "Права
// доступа", and takes it back: the manager's deals window follows at his next login.
#include <QAbstractItemModelTester>
#include <QSet>

#include "acctest.h"
#include "meta/obj.h"
#include "ui/mdi.h"
#include "ui/tblmodel.h"
#include "ui/winatr.h"
#include "ui/wincard.h"
#include "ui/winctrltree.h"
#include "ui/windata.h"
#include "ui/wintbl.h"

namespace {

class EndToEndAccess : public AccTest {
 protected:
  // "Данные" → "Сделки": the ids its grid lists, fetched to the end.
  QSet<int> DealsListed() {
    // Finds the menu item by its text; if several match, the last one wins, and a missing item
    // throws rather than returning an empty set.
    auto* data = Form->findChild<QMenu*>(QStringLiteral("miData"));
    QAction* item = nullptr;
    for (QAction* a : data->actions())
      if (a->text() == "Сделки") item = a;
    if (!item) throw std::runtime_error("no \"Сделки\" in \"Данные\"");
    item->trigger();
    auto* window = qobject_cast<TMDIData*>(Form->Area()->currentSubWindow());
    if (!window) throw std::runtime_error("no data window is in front");
    TWinTbl& grid = *window->WinData->WinTbl;
    // While it lives, the tester stops the test fatally on any model inconsistency, including
    // during the fetching that GotoEnd causes.
    QAbstractItemModelTester tester(grid.Model.get(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Fetches every row first, so Count covers the whole list and not just the first loaded rows.
    grid.GotoEnd();
    QSet<int> ids;
    for (int r = 0; r < grid.Count(); ++r) ids.insert(grid.Model->RecIdAt(r).toInt());
    return ids;
  }
  static QSet<int> Deals(const char* ALogin) {
    // Reads ownership straight from the database, so the expected sets do not depend on the grid
    // under test.
    auto s = DB->CreateIBSQLS();
    s->SetSql(
        "select D.DEAL_ID from DEAL D join USR U on U.USR_ID = D.USR_ID where "
        "U.USR_LOGIN = :L");
    s->SetParam("L", QString(ALogin));
    QSet<int> ids;
    for (s->ExecQuery(); !s->Eof(); s->Next()) ids.insert(s->Field(0).toInt());
    return ids;
  }
  // As zuvard: ivanov's level on sokolova's deals, chosen in her level menu.
  void SetSokolovasLevel(const QString& AFrom, const QString& ALevel) {
    TMDIAcc& acc = OpenAcc();
    TWinUsrObjAcc& win = *acc.WinUsrObjAcc;
    Choose(acc.WinTreeGrpUsr->vt, "Иванов Сергей Петрович");
    Choose(acc.WinObjAcc->vt, "Сделка");
    EXPECT_TRUE(Shown(win).contains("  (*) По владельцам\n"));
    SetLevel(win, AFrom, ALevel);
    acc.close();
  }
};

TEST_F(EndToEndAccess, IvanovSeesSokolovasDealsReadOnlyUntilTheyAreSetBackToHisGroups) {
  Start("zuvard");
  const QSet<int> his = Deals("ivanov"), hers = Deals("sokolova");
  ASSERT_FALSE(his.isEmpty());
  ASSERT_FALSE(hers.isEmpty());
  SetSokolovasLevel("Соколова Анна Викторовна", "Просмотр карточки");
  // Exactly one stored access row of the read-card kind must now link the two users on deal
  // records.
  EXPECT_EQ(Int("select count(*) from UUA U join UOA O on O.UOA_ID = U.UOA_ID join OBJ on "
                "OBJ.OBJ_ID = O.OBJ_ID join ACC A on A.ACC_ID = U.ACC_ID where O.USR_ID = 3 and "
                "OBJ.OBJ_TABLE = 'DEAL' and U.USR_ID = 2 and A.ACC_SID = 'ReadCard'"),
            1);

  Relogin("ivanov");
  // The manager now lists both his own deals and hers.
  EXPECT_EQ(DealsListed(), his + hers);
  // Her deal opens, and nothing on it can be changed.
  auto* window = qobject_cast<TMDIData*>(Form->Area()->currentSubWindow());
  TWinTbl& grid = *window->WinData->WinTbl;
  // Any one of her deals will do, because all of them share the same level.
  const int deal = *hers.begin();
  grid.SetRecId(deal);
  ASSERT_EQ(grid.RecId(), Variant(deal));
  {
    ModalScript script;
    script.Then([](QDialog& ADialog) {
      auto* card = qobject_cast<TWinCard*>(&ADialog);
      ASSERT_NE(card, nullptr);
      EXPECT_TRUE(card->WinAtr->GetWinCtrlTreeByField("DEAL_NOTE")->ReadOnly());
      PressCardButton("btCancel")(ADialog);
    });
    // Opens the card modally; the queued answer checks the note field and then cancels.
    grid.btEditClick();
  }
  // His own stay his to change.
  grid.SetRecId(*his.begin());
  {
    ModalScript script;
    script.Then([](QDialog& ADialog) {
      auto* card = qobject_cast<TWinCard*>(&ADialog);
      ASSERT_NE(card, nullptr);
      EXPECT_FALSE(card->WinAtr->GetWinCtrlTreeByField("DEAL_NOTE")->ReadOnly());
      PressCardButton("btCancel")(ADialog);
    });
    grid.btEditClick();
  }

  Relogin("zuvard");
  // The item text now carries the level she was given, so it is looked up under that longer name.
  SetSokolovasLevel("Соколова Анна Викторовна: Просмотр карточки", "Как у группы");
  // Setting the level back to the group's removes the stored rows instead of storing a group
  // level.
  EXPECT_EQ(Int("select count(*) from UUA U join UOA O on O.UOA_ID = U.UOA_ID join OBJ on "
                "OBJ.OBJ_ID = O.OBJ_ID where O.USR_ID = 3 and OBJ.OBJ_TABLE = 'DEAL' and "
                "U.USR_ID = 2"),
            0);
  Relogin("ivanov");
  EXPECT_EQ(DealsListed(), his);
}

}  // namespace
