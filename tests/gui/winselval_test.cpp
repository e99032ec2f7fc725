// The value selection dialog: what it answers, where it opens, what it lets the user change,
// and reference values of a card picked through it.
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "cardtest.h"
#include "db/utils.h"
#include "layouts/card.h"
#include "meta/obj.h"
#include "records/atr.h"
#include "support/expect.h"
#include "ui/tblmodel.h"
#include "ui/winatr.h"
#include "ui/winbtns.h"
#include "ui/wincard.h"
#include "ui/winctrltree.h"
#include "ui/windata.h"
#include "ui/winselval.h"

namespace {

// How the user gets from a lookup field to its picker.
enum class TOpenBy { F2, Button };

// The fixture builds pickers and deal cards over Main, and reaches a card's lookup field and its
// picker the way a user does.
class SelValTest : public CardTest {
 protected:
  // A picker on ATable's records, placed over Main.
  std::unique_ptr<TWinSelVal> Picker(const char* ATable, const QString& ATblSId = {},
                                     const QString& ACapt = {}) {
    auto picker = std::make_unique<TWinSelVal>(&Main, &Main);
    // Init raises when the layout id names no layout, or when no id is given and the object has no
    // default layout.
    picker->Init(Obj(ATable), ATblSId, ACapt);
    return picker;
  }
  // The user's card of deal AId, shown.
  std::unique_ptr<TWinCard> DealCard(int AId) {
    auto card = CreateWinCard(&Main, &Main, Obj("DEAL"));
    card->Init();
    card->SetRecId(AId);
    // The card is shown so that key presses and mouse clicks reach its edits.
    card->show();
    return card;
  }
  static TWinCtrlTreeObj* Lookup(TWinCard& ACard, const char* AField) {
    // The static_cast assumes the field is shown by a TWinCtrlTreeObj; nothing here checks that.
    return static_cast<TWinCtrlTreeObj*>(ACard.WinAtr->GetWinCtrlTreeByField(AField));
  }
  static void OpenPicker(TWinCtrlTreeObj* ALookup, TOpenBy AOpenBy) {
    auto* edit = qobject_cast<QLineEdit*>(ALookup->WinControl.data());
    if (AOpenBy == TOpenBy::F2) {
      QTest::keyClick(edit, Qt::Key_F2);
      return;
    }
    // The "…" button the edit shows for its action.
    for (auto* button : edit->findChildren<QToolButton*>())
      if (button->defaultAction() && button->defaultAction()->objectName() == "Button") {
        QTest::mouseClick(button, Qt::LeftButton);
        return;
      }
    ADD_FAILURE() << "the lookup shows no button";
  }
};

TWinTbl& Grid(TWinSelVal& APicker) {
  return *APicker.WinData->WinTbl;
}

// The grid row of record AId; -1 when it is not listed.
int RowOf(TWinSelVal& APicker, const Variant& AId) {
  // Only rows fetched so far are scanned, so a record beyond them also gives -1.
  for (int row = 0; row < Grid(APicker).Model->Count(); ++row)
    if (Grid(APicker).Model->RecIdAt(row) == AId) return row;
  return -1;
}

// A row that holds another record than AId.
int OtherRow(TWinSelVal& APicker, const Variant& AId) {
  // Returns the first row whose key differs; a grid listing only AId records a failure and yields
  // -1.
  for (int row = 0; row < Grid(APicker).Model->Count(); ++row)
    if (Grid(APicker).Model->RecIdAt(row) != AId) return row;
  ADD_FAILURE() << "the grid lists no other record";
  return -1;
}

void FocusRow(TWinSelVal& APicker, int ARow) {
  // Setting the current index moves the focused record without a mouse click.
  Grid(APicker).vt->setCurrentIndex(Grid(APicker).Model->index(ARow, 0));
}

// A double click as the user makes it: press, release, then the second press.
void DoubleClickRow(TWinSelVal& APicker, int ARow) {
  TTblView* vt = Grid(APicker).vt;
  const QPoint at = vt->visualRect(Grid(APicker).Model->index(ARow, 0)).center();
  // The single click comes first, so the view sees press, release and then the second press, as
  // with a real double click.
  QTest::mouseClick(vt->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(vt->viewport(), Qt::LeftButton, {}, at);
}

void Press(TWinSelVal& APicker, TButtonType AType) {
  APicker.WinBotBtns->GetButton(AType)->click();
}

// The shown picker: AAct looks at it and does what the user does.
TAnswer InPicker(std::function<void(TWinSelVal&)> AAct) {
  // Inside the void lambda, ASSERT_NE returns early, so AAct never runs on a dialog that is not
  // the picker.
  return [AAct](QDialog& ADialog) {
    auto* picker = qobject_cast<TWinSelVal*>(&ADialog);
    ASSERT_NE(picker, nullptr) << "the picker was expected, \""
                               << ADialog.windowTitle().toStdString() << "\" came";
    AAct(*picker);
  };
}

// Which of the grid's record commands are enabled: add, edit, delete.
QString Commands(TWinSelVal& APicker) {
  QString result;
  for (TBtnType type : {btAdd, btEdit, btDel})
    result += Grid(APicker).WinToolBar->GetByBtnType(type)->Btn->isEnabled() ? '+' : '-';
  return result;
}

}  // namespace

TEST_F(SelValTest, OpensOnTheStartingValueThroughItsGroup) {
  LoginAs("sokolova");
  struct Case {
    const char* Table;
    const char* Where;  // the record to start on
    int Width;
  };
  // A client may start on any record, while a product starts on one whose group key is above 1, so
  // its group tree has a node to select.
  for (const Case& c : {Case{"CLIENT", "1 = 1", 300}, Case{"PROD", "PRODGRP_ID > 1", 500}}) {
    SCOPED_TRACE(c.Table);
    const int id = FirstId(c.Table, c.Where);
    auto picker = Picker(c.Table);
    EXPECT_EQ(picker->windowTitle(), Obj(c.Table)->Capt());
    EXPECT_EQ(picker->height(), 300);
    EXPECT_GE(picker->width(), c.Width);
    // The group tree exists exactly when the object has a tree.
    EXPECT_EQ(picker->WinData->WinTreeGrp != nullptr, Obj(c.Table)->HasTree());
    picker->Value = id;
    ModalScript script;
    script.Then(InPicker([&](TWinSelVal& APicker) {
      ExpectCentredOver(APicker, Main);
      // Every command shows in its tool bar, none behind the overflow button.
      std::vector<QToolBar*> bars{Grid(APicker).WinToolBar->ToolBar.data()};
      if (APicker.WinData->WinTreeGrp)
        bars.push_back(APicker.WinData->WinTreeGrp->WinToolBar->ToolBar.data());
      for (QToolBar* bar : bars) {
        for (QAction* action : bar->actions()) {
          if (!action->isVisible()) continue;
          // A visible action whose widget is hidden has moved into the tool bar's overflow menu.
          EXPECT_TRUE(bar->widgetForAction(action)->isVisible()) << action->text().toStdString();
        }
      }
      EXPECT_EQ(APicker.WinData->RecId(), Variant(id));
      EXPECT_EQ(Grid(APicker).vt->currentIndex().row(), RowOf(APicker, id));
      if (APicker.WinData->WinTreeGrp) {
        // The tree opens on the group of the starting product.
        EXPECT_EQ(APicker.WinData->WinTreeGrp->RecId(),
                  Scalar("select PRODGRP_ID from PROD where PROD_ID = :0", {id}));
      }
      Press(APicker, btCancel);
    }));
    // Cancel makes Execute answer false.
    EXPECT_FALSE(picker->Execute());
    EXPECT_EQ(picker->Value, Variant(id));  // cancelling leaves the value alone
  }
}

TEST_F(SelValTest, GroupCommandsFollowTheRightOnTheHierarchy) {
  // One login lacks the right to edit the hierarchy and one has it; the flag gives the expected
  // state of every tree command.
  for (const auto& [login, editable] : {std::pair{"ivanov", false}, {"sokolova", true}}) {
    SCOPED_TRACE(login);
    LoginAs(login);
    auto picker = Picker("PROD");
    picker->Value = FirstId("PROD", "PRODGRP_ID > 1");
    ModalScript script;
    // Before C++20 a structured binding cannot be captured directly, hence the init-capture.
    script.Then(InPicker([editable = editable](TWinSelVal& APicker) {
      TWinTreeGrp& tree = *APicker.WinData->WinTreeGrp;
      for (TBtnType type : {btAdd, btEdit, btDel})
        EXPECT_EQ(tree.WinToolBar->GetByBtnType(type)->Btn->isEnabled(), editable);
      // Nor do their keys ask anything.
      if (!editable)
        for (Qt::Key key : {Qt::Key_Insert, Qt::Key_F2, Qt::Key_Delete})
          QTest::keyClick(tree.vt, key);
      Press(APicker, btCancel);
    }));
    picker->Execute();
  }
}

TEST_F(SelValTest, AnswersTheRowFocusedOnOkOrDoubleClickedAndNullWithoutOne) {
  LoginAs("sokolova");
  const int first = FirstId("CLIENT");
  // What the user does in the picker; it answers the key the picker should give back.
  using TAct = std::function<Variant(TWinSelVal&)>;
  struct Case {
    const char* Name;
    bool StartOnFirst;  // else opened without a value, so on no row
    TAct Act;
    bool Ok;
  };
  const Case cases[] = {
      {"ok without a row", false,
       [](TWinSelVal& APicker) {
         EXPECT_EQ(APicker.focusWidget(), Grid(APicker).vt);
         EXPECT_GT(Grid(APicker).Count(), 0);
         EXPECT_TRUE(APicker.WinData->RecId().isNull());
         Press(APicker, btOk);
         // Even with rows listed, OK without a focused row answers null.
         return Variant::Null();
       },
       true},
      {"ok on another row", true,
       [&](TWinSelVal& APicker) {
         const int row = OtherRow(APicker, first);
         FocusRow(APicker, row);
         Press(APicker, btOk);
         return Grid(APicker).Model->RecIdAt(row);
       },
       true},
      {"double click on another row", true,
       [&](TWinSelVal& APicker) {
         const int row = OtherRow(APicker, first);
         DoubleClickRow(APicker, row);
         return Grid(APicker).Model->RecIdAt(row);
       },
       true},
      {"down and enter from no row", false,
       [](TWinSelVal& APicker) {
         QTest::keyClick(Grid(APicker).vt, Qt::Key_Down);
         QTest::keyClick(Grid(APicker).vt, Qt::Key_Return);
         // Down from no row focuses row 0, and Return confirms it, so row 0's key is expected.
         return Grid(APicker).Model->RecIdAt(0);
       },
       true},
      {"cancel", true,
       [](TWinSelVal& APicker) {
         Press(APicker, btCancel);
         // Cancel leaves Value as it was set, here the first client.
         return Variant(APicker.Value);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto picker = Picker("CLIENT", {}, "Клиент сделки");
    EXPECT_EQ(picker->windowTitle(), "Клиент сделки");
    picker->Value = c.StartOnFirst ? Variant(first) : Variant::Null();
    Variant expected;
    ModalScript script;
    // Expected is filled while the dialog is shown and compared once Execute returns.
    script.Then(InPicker([&](TWinSelVal& APicker) { expected = c.Act(APicker); }));
    EXPECT_EQ(picker->Execute(), c.Ok);
    EXPECT_EQ(picker->result(), c.Ok ? mrOk : mrCancel);
    EXPECT_EQ(picker->Value, expected);
  }
}

TEST_F(SelValTest, CatalogueRecordsAreChangedFromAPickerInDeveloperModeOnly) {
  LoginAs("zuvard");
  // Field types are catalogue rows (the field card picks them).
  ASSERT_TRUE(Obj("FLDTYPE")->Meta());
  for (bool dev : {false, true}) {
    SCOPED_TRACE(dev ? "developer mode" : "user mode");
    // Developer mode holds for this iteration only and is reset when the scope ends.
    DevModeScope scope(dev);
    auto picker = Picker("FLDTYPE");
    ModalScript script;
    script.Then(InPicker([&](TWinSelVal& APicker) {
      // Commands are checked on row 1, then on no record, then on row 0, so their state depends on
      // neither the focused row nor its absence.
      FocusRow(APicker, 1);
      EXPECT_EQ(Commands(APicker), dev ? "+++" : "---");
      // Keys of frozen commands do nothing either: no card, no question.
      for (Qt::Key key : {Qt::Key_Insert, Qt::Key_F2, Qt::Key_Delete})
        if (!dev) QTest::keyClick(Grid(APicker).vt, key);
      Grid(APicker).SetRecId(Variant::Null());
      FocusRow(APicker, 0);
      EXPECT_EQ(Commands(APicker), dev ? "+++" : "---");
      Press(APicker, btCancel);
    }));
    picker->Execute();
  }
  // An ordinary object's picker keeps the grid's commands.
  auto picker = Picker("CLIENT");
  ModalScript script;
  script.Then(InPicker([&](TWinSelVal& APicker) {
    FocusRow(APicker, 0);
    EXPECT_EQ(Commands(APicker), "+++");
    Press(APicker, btCancel);
  }));
  picker->Execute();
}

TEST_F(SelValTest, AMissingLayoutRaisesFromInit) {
  LoginAs("sokolova");
  EXPECT_EQ(ErrorOf([&] { Picker("CLIENT", "НетТакой"); }),
            "Для объекта \"Клиент\" не создана таблица.");
  InTransaction([] {
    // Clearing the default flag on every layout of CLIENT makes a picker without a layout id find
    // none.
    Write(
        "update TBL set TBL_DEFAULT = 0 where OBJ_ID = (select OBJ_ID from OBJ where "
        "OBJ_TABLE = 'CLIENT')");
  });
  EXPECT_EQ(ErrorOf([&] { Picker("CLIENT"); }), "Для объекта \"Клиент\" не создана таблица.");

  // Through a deal's lookup: the message, the field as it was, the dialog gone.
  const int deal = FirstId("DEAL");
  auto card = DealCard(deal);
  TWinCtrlTreeObj* client = Lookup(*card, "CLIENT_ID");
  const Variant before = client->GetValue();
  {
    ModalScript script;
    script.Then(ErrorBox("Для объекта \"Клиент\" не создана таблица."));
    // The script answers the error box; the scope ends it before the field is checked.
    OpenPicker(client, TOpenBy::F2);
  }
  EXPECT_EQ(client->GetValue(), before);
  EXPECT_FALSE(card->WinAtr->Modified());
  // After the failure the lookup keeps no picker, and none is left among the card's children.
  EXPECT_EQ(client->WinSelVal, nullptr);
  EXPECT_TRUE(card->findChildren<TWinSelVal*>().isEmpty());
}

TEST_F(SelValTest, ADealsClientIsPickedOnItsCardAndSaved) {
  LoginAs("sokolova");
  const int deal = FirstId("DEAL");
  for (TOpenBy openBy : {TOpenBy::F2, TOpenBy::Button}) {
    SCOPED_TRACE(openBy == TOpenBy::F2 ? "F2" : "button");
    // The value is read again in each pass because the previous pass saved a different client.
    const Variant before = Scalar("select CLIENT_ID from DEAL where DEAL_ID = :0", {deal});
    auto card = DealCard(deal);
    TWinCtrlTreeObj* client = Lookup(*card, "CLIENT_ID");
    Variant chosen;
    ModalScript script;
    script.Then(InPicker([&](TWinSelVal& APicker) {
      EXPECT_EQ(client->WinSelVal, &APicker);
      EXPECT_EQ(APicker.windowTitle(), client->Caption());
      EXPECT_EQ(APicker.parentWidget(), card.get());
      // Opened on the deal's client.
      EXPECT_EQ(APicker.WinData->RecId(), before);
      const int row = OtherRow(APicker, before);
      chosen = Grid(APicker).Model->RecIdAt(row);
      FocusRow(APicker, row);
      Press(APicker, btOk);
    }));
    // The second answer confirms the card that ShowModalCard opens further down.
    script.Then(PressCardButton("btOk"));
    OpenPicker(client, openBy);
    // The picker is destroyed once it closes, so the lookup's pointer is null again.
    EXPECT_EQ(client->WinSelVal, nullptr);
    EXPECT_TRUE(card->findChildren<TWinSelVal*>().isEmpty());
    EXPECT_EQ(client->GetValue(), chosen);
    EXPECT_EQ(qobject_cast<QLineEdit*>(client->WinControl.data())->text(),
              Obj("CLIENT")->GetValueById(VarAsInt(chosen)));
    // The card is only marked modified here; the database changes once the card is confirmed.
    EXPECT_TRUE(card->WinAtr->Modified());
    EXPECT_EQ(card->ShowModalCard(), mrOk);
    EXPECT_EQ(Scalar("select CLIENT_ID from DEAL where DEAL_ID = :0", {deal}), chosen);
  }
}

TEST_F(SelValTest, ConfirmingWithoutARowClearsTheLookup) {
  LoginAs("sokolova");
  auto card = DealCard(FirstId("DEAL"));
  TWinCtrlTreeObj* client = Lookup(*card, "CLIENT_ID");
  ASSERT_FALSE(client->GetValue().isNull());
  ModalScript script;
  script.Then(InPicker([](TWinSelVal& APicker) {
    // Clearing the grid's record leaves no focused row, so OK answers null.
    Grid(APicker).SetRecId(Variant::Null());
    Press(APicker, btOk);
  }));
  OpenPicker(client, TOpenBy::Button);
  EXPECT_TRUE(client->GetValue().isNull());
  EXPECT_TRUE(qobject_cast<QLineEdit*>(client->WinControl.data())->text().isEmpty());
  // The attribute record itself is cleared, not only the edit's text.
  EXPECT_TRUE(card->WinAtr->Atr->GetByField("CLIENT_ID")->Value().isNull());
}

TEST_F(SelValTest, AVirtualReferenceWithoutItsObjectSaysSo) {
  LoginAs("zuvard");
  // The field card's "Внешний объект" is filled by the window that shows it.
  TCard def(Obj("FLD"));
  TCtrlTree* node = AddNode(def, nullptr, ctEditObj, "OBJ_ID_V", 8);
  ASSERT_TRUE(node->Fld()->Virt());
  // The lookup is built straight on the node, with no card window to supply its object to pick.
  TWinCtrlTreeObj lookup(&Main, &Main, node);
  EXPECT_EQ(ErrorOf([&] { lookup.SelectValue(); }),
            "TWinCtrlTreeObj.SelectValue: Для поля \"Внешний объект\" не задан объект выбора.");
  // Because the error is raised first, no picker is created.
  EXPECT_EQ(lookup.WinSelVal, nullptr);
}
