// The card window: opening, editing and saving demo records, cancelling, read-only cards,
// the login card's controls and the one-line input.
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>

#include "cardtest.h"
#include "db/uihooks.h"
#include "layouts/card.h"
#include "meta/obj.h"
#include "records/atr.h"
#include "support/expect.h"
#include "ui/application.h"
#include "ui/cardsnap.h"
#include "ui/winatr.h"
#include "ui/winbtns.h"
#include "ui/wincard.h"
#include "ui/winctrltree.h"
#include "ui/windet.h"

namespace {

// Remembers the default locale at construction, applies the program locale, and sets the old
// default back on destruction, so each loop case starts clean.
class LocaleScope {
 public:
  explicit LocaleScope(const QLocale& ALocale) : FOld(QLocale()) { ApplyProgramLocale(ALocale); }
  ~LocaleScope() { QLocale::setDefault(FOld); }

 private:
  QLocale FOld;
};

class CardWindow : public CardTest {
 protected:
  // The user's card of a demo object, as a grid opens it.
  std::unique_ptr<TWinCard> Open(const char* ATable, int AId = 0) {
    // The factory picks the window class by table. Init must run before the card is loaded. An AId
    // of 0 opens a new record filled with default values instead of an existing row.
    auto card = CreateWinCard(&Main, &Main, Obj(ATable));
    card->Init();
    if (AId)
      card->SetRecId(AId);
    else
      card->InitDefaultValues(nullptr, Variant::Null());
    card->show();
    return card;
  }
  template <class T = QLineEdit>
  static T* Control(TWinCard& ACard, const char* AField) {
    auto* control = ACard.findChild<T*>(QString::fromLatin1(AField));
    EXPECT_NE(control, nullptr) << AField;
    return control;
  }
  static TAtrItem* Item(TWinCard& ACard, const char* AField) {
    return ACard.WinAtr->Atr->GetByField(QString::fromLatin1(AField));
  }
  static void Press(TWinCard& ACard, TButtonType AType) {
    // Clicks the button of the given type in the card's bottom button row.
    ACard.WinBotBtns->GetButton(AType)->click();
  }
  static Variant DealValue(const char* AField, int AId) {
    // The field name is spliced into the SQL text, while the id is bound as parameter :0.
    return Scalar(
        QStringLiteral("select %1 from DEAL where DEAL_ID = :0").arg(QString::fromLatin1(AField)),
        {AId});
  }
  // A new deal with what it needs, on its card.
  void FillNewDeal(TWinCard& ACard) {
    // The client and currency go in through their attribute items because lookup edits are
    // read-only, as the first deal test checks. The currency used is the one with code RUB.
    Control(ACard, "DEAL_NUM")->setText("Т-100");
    ACard.WinAtr->GetWinCtrlTreeByField("DEAL_DATE")->SetValue(QDate(2025, 3, 14));
    Item(ACard, "CLIENT_ID")->SetValue(FirstId("CLIENT"));
    Item(ACard, "CURR_ID")->SetValue(FirstId("CURR", "CURR_CODE = 'RUB'"));
  }
};

}  // namespace

// Edits an existing deal and saves it with OK. The saved rate comes back from the database as
// "1.2345" even though the edit shows a comma. OnCardChange fires once, with false marking an
// update.
TEST_F(CardWindow, ADealIsChangedOnItsCardAndSavedWithOk) {
  const int id = FirstId("DEAL");
  auto card = Open("DEAL", id);
  EXPECT_EQ(card->windowTitle(), "Сделка");
  EXPECT_EQ(card->width(), 760);  // the demo card's width
  EXPECT_EQ(Control(*card, "DEAL_NUM")->text(), DealValue("DEAL_NUM", id).toString());
  EXPECT_FALSE(card->WinAtr->Modified());
  // The lookup shows the client's text and holds its id.
  auto* client = static_cast<TWinCtrlTreeObj*>(card->WinAtr->GetWinCtrlTreeByField("CLIENT_ID"));
  EXPECT_EQ(client->GetValue(), DealValue("CLIENT_ID", id));
  EXPECT_FALSE(Control(*card, "CLIENT_ID")->text().isEmpty());
  // The lookup's edit accepts no typing; its value changes only through the item or the lookup
  // itself.
  EXPECT_TRUE(Control(*card, "CLIENT_ID")->isReadOnly());

  Control(*card, "DEAL_NOTE")->setText("Срочно");
  // The date first: it recalculates the rate.
  card->WinAtr->GetWinCtrlTreeByField("DEAL_DATE")->SetValue(QDate(2025, 1, 31));
  auto* rate = Control(*card, "DEAL_RATE");
  // The edit is cleared first so the typed keys replace the rate that the date change computed;
  // the typed period shows as a comma.
  rate->clear();
  QTest::keyClicks(rate, "1.2345");
  EXPECT_EQ(rate->text(), "1,2345");
  EXPECT_TRUE(card->WinAtr->Modified());
  std::vector<std::pair<int, bool>> changes;
  // The handler is attached only after the edits so that it records just the save.
  card->OnCardChange = [&](int AId, bool ANew) { changes.emplace_back(AId, ANew); };
  Press(*card, btOk);
  EXPECT_EQ(card->result(), mrOk);
  EXPECT_EQ(DealValue("DEAL_NOTE", id), Variant("Срочно"));
  EXPECT_EQ(DealValue("DEAL_RATE", id).toString(), "1.2345");
  EXPECT_EQ(DealValue("DEAL_DATE", id), Variant(QDate(2025, 1, 31)));
  EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{id, false}}));
  // A save must leave no transaction open, whether it commits or not.
  EXPECT_FALSE(DB->InTransaction());
}

// The first OK inserts the row and flags it as new. The card then holds the new key, so the second
// OK on the same card updates that row rather than inserting again, giving one extra row and the
// sequence {id, true}, {id, false}.
TEST_F(CardWindow, OkTwiceOnANewRecordInsertsOnceThenUpdates) {
  // The manager may edit only the deals he manages: the second save is judged by the access
  // values of the row just inserted.
  for (const char* user : {"zuvard", "ivanov"}) {
    SCOPED_TRACE(user);
    // Repeats the fixture's login on the first pass and switches user on the second.
    LoginAs(user);
    const Variant before = Scalar("select count(*) from DEAL");
    auto card = Open("DEAL");
    std::vector<std::pair<int, bool>> changes;
    card->OnCardChange = [&](int AId, bool ANew) { changes.emplace_back(AId, ANew); };
    FillNewDeal(*card);
    Press(*card, btOk);
    // RecId is read after the first save, once the inserted key is known.
    const int id = card->RecId();
    Control(*card, "DEAL_NOTE")->setText("Вторая запись");
    Press(*card, btOk);
    EXPECT_EQ(Scalar("select count(*) from DEAL").toInt(), before.toInt() + 1);
    EXPECT_EQ(DealValue("DEAL_NUM", id), Variant("Т-100"));
    EXPECT_EQ(DealValue("DEAL_NOTE", id), Variant("Вторая запись"));
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{id, true}, {id, false}}));
  }
}

// Builds a card whose number field is on the second sheet and saves it as a CARD row. A failed
// save must then keep the card open with result mrNone, bring the number's sheet forward and focus
// it, and leave the DEAL count unchanged.
TEST_F(CardWindow, AFailingSaveKeepsTheCardOpenAndFocusesTheFieldOnItsSheet) {
  // A deal card whose number sits on the second sheet.
  TCard def(Obj("DEAL"));
  TCtrlTree* pages = AddNode(def, nullptr, ctPageControl, nullptr, 8);
  TCtrlTree* main = AddNode(def, pages, ctTabSheet, nullptr, 0, "Главная");
  AddNode(def, main, ctEditStr, "DEAL_NOTE", 8);
  AddNode(def, main, ctDateEdit, "DEAL_DATE", 30);
  TCtrlTree* more = AddNode(def, pages, ctTabSheet, nullptr, 0, "Номер");
  AddNode(def, more, ctEditStr, "DEAL_NUM", 8);
  // The key is taken from the generator before the insert so the same value can be set on def
  // before SaveTree.
  const int cardId = DB->GetGenId("CARD_ID");
  InTransaction([&] {
    Write(
        "insert into CARD (CARD_ID, OBJ_ID, CARD_CAPT, CARD_DEFAULT, CARD_DEV, CARD_WIDTH, "
        "CARD_HEIGHTATR, CARD_HEIGHTDET) values (:0, :1, 'Листы', 0, 0, 408, 192, 0)",
        {cardId, Obj("DEAL")->Id()});
    def.Set(QStringLiteral("CARD_ID"), cardId);
    def.SaveTree();
  });
  const Variant before = Scalar("select count(*) from DEAL");
  TWinCard card(&Main, &Main, Obj("DEAL"));
  // Loads the card from the rows just saved rather than from the in-memory def.
  card.InitById(cardId);
  card.InitDefaultValues(nullptr, Variant::Null());
  card.show();
  Control(card, "DEAL_NOTE")->setText("Без номера");
  Item(card, "CLIENT_ID")->SetValue(FirstId("CLIENT"));
  Item(card, "CURR_ID")->SetValue(FirstId("CURR"));
  card.WinAtr->GetWinCtrlTreeByField("DEAL_DATE")->SetValue(QDate(2025, 3, 1));
  auto* tabs = card.AtrPanel->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->currentIndex(), 0);
  {
    ModalScript script;
    // The box's callback checks that it is centred over the number edit before it answers.
    script.Then(ErrorBox(
        "Невозможно добавить запись для объекта \"Сделка\", т.к. для поля \"Номер\" не указано "
        "значение.",
        [&](QMessageBox& ABox) { ExpectCentredOver(ABox, *Control(card, "DEAL_NUM")); }));
    Press(card, btOk);
  }
  EXPECT_TRUE(card.isVisible());
  EXPECT_EQ(card.result(), mrNone);
  EXPECT_EQ(tabs->currentIndex(), 1);
  EXPECT_EQ(card.focusWidget(), Control(card, "DEAL_NUM"));
  EXPECT_FALSE(DB->InTransaction());
  EXPECT_EQ(Scalar("select count(*) from DEAL"), before);

  // An engine error (a client that does not exist) rolls back too; the values stay.
  Control(card, "DEAL_NUM")->setText("Т-200");
  Item(card, "CLIENT_ID")->SetValue(999999);
  Item(card, "CURR_ID")->SetValue(FirstId("CURR"));  // the client's currency went with it
  {
    ModalScript script;
    // Only the title and the constraint name are checked, since the rest of the text comes from
    // the database engine.
    script.Then([](QDialog& ADialog) {
      auto* box = qobject_cast<QMessageBox*>(&ADialog);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->windowTitle(), "Ошибка");
      EXPECT_TRUE(box->text().contains("FK_DEAL_CLIENT_ID")) << box->text().toStdString();
      box->button(QMessageBox::Ok)->click();
    });
    Press(card, btOk);
  }
  EXPECT_TRUE(card.isVisible());
  EXPECT_FALSE(DB->InTransaction());
  EXPECT_EQ(Scalar("select count(*) from DEAL"), before);
  EXPECT_EQ(Control(card, "DEAL_NUM")->text(), "Т-200");
  // Put right, the same card saves.
  Item(card, "CLIENT_ID")->SetValue(FirstId("CLIENT"));
  Press(card, btOk);
  EXPECT_EQ(card.result(), mrOk);
  EXPECT_EQ(Scalar("select count(*) from DEAL").toInt(), before.toInt() + 1);
}

// Cancel and the close box ask for confirmation only when a field has changed. A No answer keeps
// the card and its text, while Yes closes it with mrCancel. Nothing is written to CLIENT in either
// case.
TEST_F(CardWindow, CancelAsksOnlyAfterAChange) {
  const int id = FirstId("CLIENT");
  {
    auto card = Open("CLIENT", id);
    ModalScript script;  // no question
    Press(*card, btCancel);
    EXPECT_EQ(card->result(), mrCancel);
  }
  auto card = Open("CLIENT", id);
  const QString name = Control(*card, "CLIENT_NAME")->text();
  Control(*card, "CLIENT_NAME")->setText("Новое имя");
  {
    ModalScript script;
    // Two answers are scripted: one for the Cancel button and one for the Escape key below.
    script.Then(Box("Подтверждение", "Отменить изменения?", QMessageBox::No));
    script.Then(Box("Подтверждение", "Отменить изменения?", QMessageBox::No));
    Press(*card, btCancel);
    EXPECT_TRUE(card->isVisible());
    // Escape is the cancel button: it asks too.
    QTest::keyClick(Control(*card, "CLIENT_NAME"), Qt::Key_Escape);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(Control(*card, "CLIENT_NAME")->text(), "Новое имя");
  }
  {
    ModalScript script;
    script.Then(Box("Подтверждение", "Отменить изменения?", QMessageBox::Yes));
    Press(*card, btCancel);
    EXPECT_EQ(card->result(), mrCancel);
  }
  // The cancelled edit never reached the database.
  EXPECT_EQ(Scalar("select CLIENT_NAME from CLIENT where CLIENT_ID = :0", {id}), Variant(name));
  // The title-bar close box asks the same question: No keeps the card and its edits, Yes
  // drops them; an untouched card closes without a question.
  auto closing = Open("CLIENT", id);
  {
    ModalScript script;
    closing->close();
    EXPECT_FALSE(closing->isVisible());
  }
  closing = Open("CLIENT", id);
  Control(*closing, "CLIENT_NAME")->setText("Другое имя");
  {
    ModalScript script;
    script.Then(Box("Подтверждение", "Отменить изменения?", QMessageBox::No));
    // close() returns false when the question is answered No.
    EXPECT_FALSE(closing->close());
    EXPECT_TRUE(closing->isVisible());
    EXPECT_EQ(Control(*closing, "CLIENT_NAME")->text(), "Другое имя");
  }
  {
    ModalScript script;
    script.Then(Box("Подтверждение", "Отменить изменения?", QMessageBox::Yes));
    EXPECT_TRUE(closing->close());
    EXPECT_FALSE(closing->isVisible());
    // Closing through the title bar gives the same mrCancel result as the button.
    EXPECT_EQ(closing->result(), mrCancel);
  }
  EXPECT_EQ(Scalar("select CLIENT_NAME from CLIENT where CLIENT_ID = :0", {id}), Variant(name));
}

// Under a restricted login the currency card is read-only: edits are greyed and read-only, and the
// checkbox is disabled. Developer mode lifts the restriction for a card opened inside its scope.
TEST_F(CardWindow, ACardOfARecordTheUserMayNotEditIsReadOnlyExceptInDeveloperMode) {
  LoginAs("sokolova");
  const int usd = FirstId("CURR", "CURR_CODE = 'USD'");
  {
    auto card = Open("CURR", usd);
    for (const char* field : {"CURR_CODE", "CURR_NAME"}) {
      EXPECT_TRUE(Control(*card, field)->isReadOnly()) << field;
      EXPECT_NE(Control(*card, field)->palette().color(QPalette::Base), QColor(Qt::white));
    }
    EXPECT_FALSE(Control<QCheckBox>(*card, "CURR_BASE")->isEnabled());
  }
  DevModeScope dev(true);
  auto card = Open("CURR", usd);
  EXPECT_FALSE(Control(*card, "CURR_NAME")->isReadOnly());
  EXPECT_TRUE(Control<QCheckBox>(*card, "CURR_BASE")->isEnabled());
}

// A typed period or comma becomes the program locale's decimal separator: Russian shows "2,5" for
// either key, and US English turns "2,5" into "2.5". The stored value is 2.5 each time, and the
// date text follows the same locale.
TEST_F(CardWindow, DecimalKeysFollowTheProgramLocale) {
  struct Case {
    QLocale Locale;
    const char* Typed;
    QString Shown;
    QString Date;
  };
  const Case cases[] = {
      {QLocale(QLocale::Russian, QLocale::Russia), "2.5", "2,5", "14.03.2025"},
      {QLocale(QLocale::Russian, QLocale::Russia), "2,5", "2,5", "14.03.2025"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "2,5", "2.5", "3/14/2025"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed);
    // Declared before the card, so the card is destroyed while this case's locale is still in
    // force.
    LocaleScope locale(c.Locale);
    auto card = Open("DEAL");
    auto* rate = Control(*card, "DEAL_RATE");
    QTest::keyClicks(rate, c.Typed);
    EXPECT_EQ(rate->text(), c.Shown);
    EXPECT_EQ(Item(*card, "DEAL_RATE")->Value(), Variant(2.5));
    // A string edit takes the key as typed.
    auto* note = Control(*card, "DEAL_NOTE");
    QTest::keyClicks(note, "a.b,c");
    EXPECT_EQ(note->text(), "a.b,c");
    card->WinAtr->GetWinCtrlTreeByField("DEAL_DATE")->SetValue(QDate(2025, 3, 14));
    EXPECT_EQ(card->findChild<QDateEdit*>()->text(), c.Date);
  }
}

// Typing "x" after "100" is not reported until the edit hands its text over. On CommitEdits the
// error box appears, the edit reverts to "100", and the item keeps 100 with no change type and no
// modified flag.
TEST_F(CardTest, TextThatDoesNotConvertIsReportedAndLeavesTheAttribute) {
  QWidget form;
  TCard def(Obj("FLD"));
  AddNode(def, nullptr, ctEditInt, "FLD_SIZE", 8);
  TWinAtr panel(&form, &form);
  panel.Init(&def);
  panel.SetRecId(FirstId("FLD", "FLD_SIZE = 100"));
  auto* edit = form.findChild<QLineEdit*>("FLD_SIZE");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), "100");
  TAtrItem* item = panel.Atr->GetByField("FLD_SIZE");
  ModalScript script;
  edit->setFocus();
  // Moves the cursor to the end without selecting, so the typed key appends instead of replacing.
  edit->end(false);
  QTest::keyClicks(edit, "x");
  // Input in progress is reported when the edit hands it over (left, or the card saved).
  EXPECT_EQ(script.Pending(), 0);
  script.Then(ErrorBox("Значение \"100x\" не является целым числом."));
  Guarded([&] { panel.CommitEdits(); })();
  EXPECT_EQ(edit->text(), "100");
  EXPECT_EQ(item->Value(), Variant(100));
  EXPECT_EQ(item->ChangeType, TChangeType::ctNone);
  EXPECT_FALSE(item->Modified);
}

// The user table gets its own card class. Its password edit masks input and holds 1 to 6
// characters that differ from the stored USR_PAS. Loading the record leaves the panel unmodified.
TEST_F(CardWindow, TheUserCardMasksThePasswordAndNeverShowsTheDigest) {
  const int id = FirstId("USR", "USR_LOGIN = 'ivanov'");
  auto card = CreateWinCard(&Main, &Main, Obj("USR"));
  EXPECT_NE(qobject_cast<TWinCardUsr*>(card.get()), nullptr);
  card->Init();
  card->SetRecId(id);
  auto* pas = Control(*card, "USR_PAS");
  EXPECT_EQ(pas->echoMode(), QLineEdit::Password);
  EXPECT_GE(pas->text().size(), 1);
  EXPECT_LE(pas->text().size(), 6);
  EXPECT_NE(pas->text(), Scalar("select USR_PAS from USR where USR_ID = :0", {id}).toString());
  EXPECT_FALSE(card->WinAtr->Modified());
}

// The same user record is opened under an administrator login and a non-administrator one; the
// USR_ADMIN control is visible only for the first.
TEST_F(CardWindow, TheAdministratorFlagShowsOnTheUserCardToAdministratorsOnly) {
  const int id = FirstId("USR", "USR_LOGIN = 'ivanov'");
  for (const bool admin : {true, false}) {
    LoginAs(admin ? QStringLiteral("zuvard") : QStringLiteral("sokolova"));
    auto card = CreateWinCard(&Main, &Main, Obj("USR"));
    card->Init();
    card->SetRecId(id);
    // isVisible is only meaningful once the card itself is shown.
    card->show();
    auto* flag = card->findChild<QWidget*>(QStringLiteral("USR_ADMIN"));
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->isVisible(), admin);
  }
}

// CARD and TBL get their own classes, while DEAL falls back to plain TWinCard. A factory
// registered for DEAL takes over, and the counter shows it ran exactly once.
TEST_F(CardWindow, TheFactoryChoosesTheCardClassByTable) {
  EXPECT_NE(qobject_cast<TWinCardCard*>(CreateWinCard(&Main, &Main, Obj("CARD")).get()), nullptr);
  EXPECT_NE(qobject_cast<TWinCardTbl*>(CreateWinCard(&Main, &Main, Obj("TBL")).get()), nullptr);
  EXPECT_STREQ(CreateWinCard(&Main, &Main, Obj("DEAL"))->metaObject()->className(), "TWinCard");
  // A class registered from above for a table wins.
  int made = 0;
  WinCardRegistry().Register("DEAL",
                             [&](QWidget* AOwner, QWidget* APos, TObj* AObj, QWidget* AParent) {
                               ++made;
                               return std::make_unique<TWinCardTbl>(AOwner, APos, AObj, AParent);
                             });
  EXPECT_NE(qobject_cast<TWinCardTbl*>(CreateWinCard(&Main, &Main, Obj("DEAL")).get()), nullptr);
  // Clearing the registry gives later tests in the same process the default classes back.
  WinCardRegistry().Clear();
  EXPECT_EQ(made, 1);
}

// OK returns true and writes the edited text back into value. Cancel, confirmed by the scripted
// Yes, returns false and leaves value as it was.
TEST_F(CardWindow, InputStrCardGivesTheTextOnOkAndKeepsTheValueOnCancel) {
  QString value = "Старое";
  {
    ModalScript script;
    script.Then([](QDialog& ADialog) {
      EXPECT_EQ(ADialog.windowTitle(), "Имя раскладки");
      auto* edit = ADialog.findChild<QLineEdit*>("Name");
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(edit->text(), "Старое");
      edit->setText("Новое");
      ADialog.findChild<QPushButton*>("btOk")->click();
    });
    EXPECT_TRUE(InputStrCard("Имя раскладки", value, &Main, &Main));
  }
  EXPECT_EQ(value, "Новое");
  {
    ModalScript script;
    script.Then([](QDialog& ADialog) {
      ADialog.findChild<QLineEdit*>("Name")->setText("Третье");
      // Changed text, yet no question: the value was marked as not modified only at start.
      ADialog.findChild<QPushButton*>("btCancel")->click();
    });
    script.Then(Box("Подтверждение", "Отменить изменения?", QMessageBox::Yes));
    EXPECT_FALSE(InputStrCard("Имя раскладки", value, &Main, &Main));
  }
  EXPECT_EQ(value, "Новое");
}

TEST(CardSnap, WidthsSnapToEightAndTheControlsAreaToRowsOf22) {
  struct Case {
    int Frame, Requested, Expected;
  };
  // Widths snap to the nearest multiple of 8 above the frame, a half step rounding up: 411 goes to
  // 408, 412 to 416, and with frame 8, 419 - 8 = 411 goes to 408 + 8 = 416. Heights without
  // details work the same way in rows of 22 above 57 (16 plus the 41-pixel button row): an extra
  // 54 is under 2.5 rows and keeps 44, while 55 is 2.5 rows and rounds to 66.
  for (const Case& c : {Case{0, 408, 408}, Case{0, 411, 408}, Case{0, 412, 416}, Case{8, 419, 416}})
    EXPECT_EQ(SnapCardWidth(c.Frame, c.Requested), c.Expected) << c.Requested;
  // Without details: 16 plus whole rows of 22 above the 41-pixel button row.
  for (const Case& c : {Case{0, 57 + 44, 57 + 44}, Case{0, 57 + 54, 57 + 44},
                        Case{0, 57 + 55, 57 + 66}, Case{20, 20 + 57 + 22, 20 + 57 + 22}})
    EXPECT_EQ(SnapCardHeight(c.Frame, c.Requested, 41, false), c.Expected) << c.Requested;
  EXPECT_EQ(SnapCardHeight(0, 203, 41, true), 200 + 1);
  // Splitter positions snap to 16 plus whole rows of 22, half a row rounding up: 10 past three
  // rows drops back, and 11 moves on to four.
  EXPECT_EQ(SnapCardSplitter(16 + 22 * 3 + 10), 16 + 22 * 3);
  EXPECT_EQ(SnapCardSplitter(16 + 22 * 3 + 11), 16 + 22 * 4);
}

// Requests 413 wide and 12 pixels past five rows; the card snaps to 416 wide and six rows, since
// 12 is more than half of 22.
TEST_F(CardWindow, ResizingACardSnapsItsControlsAreaToWholeRows) {
  // Without details (a detail book with links but NoDetail set is the same case).
  auto card = CreateWinCard(&Main, &Main, Obj("CLIENT"));
  // NoDetail has to be set before Init, which builds the panels; without details there is no
  // splitter.
  card->NoDetail = true;
  card->Init();
  card->SetRecId(FirstId("CLIENT"));
  card->show();
  EXPECT_TRUE(card->Sp.isNull());
  card->resize(413, 41 + 16 + 22 * 5 + 12);
  EXPECT_EQ(card->size(), QSize(416, 41 + 16 + 22 * 6));
  EXPECT_EQ(card->HeightAtr(), 16 + 22 * 6);
}

// Resizing a card with details moves only the detail book: the fields' panel keeps its height, and
// the detail tabs fill the rest above the buttons.
TEST_F(CardWindow, ATallerOrShorterCardChangesItsDetailsNotItsFields) {
  auto card = Open("DEAL", FirstId("DEAL"));
  ASSERT_FALSE(card->Sp.isNull());
  const int fields = card->HeightAtr();
  // The detail tabs take whatever the fields' panel, the splitter and the buttons leave.
  auto rest = [&] {
    return card->height() - fields - card->Sp->handleWidth() - card->WinBotBtns->Height();
  };
  const int height = card->height();
  EXPECT_EQ(card->WinDetBook->height(), rest());
  // Heights in whole steps of the card's snapping.
  for (const int change : {96, 48, 200}) {
    SCOPED_TRACE(change);
    card->resize(card->width(), height + change);
    // The window must keep the requested height exactly, without snapping it to another value.
    ASSERT_EQ(card->height(), height + change);
    EXPECT_EQ(card->HeightAtr(), fields);
    EXPECT_EQ(card->WinDetBook->height(), rest());
  }
}

// With and without details, the snapped card ends in a full-width button row. The upper widget,
// which is the splitter or the attribute panel, fills everything from the top down to that row.
TEST_F(CardWindow, TheButtonRowEndsACardAndThePanelsReachIt) {
  // Designed heights off the snapping grid: the window snaps as it is shown.
  for (const bool details : {true, false}) {
    SCOPED_TRACE(details);
    auto card = CreateWinCard(&Main, &Main, Obj(details ? "DEAL" : "CLIENT"));
    card->NoDetail = !details;
    card->Init();
    card->SetRecId(FirstId(details ? "DEAL" : "CLIENT"));
    card->show();
    const QRect buttons = card->WinBotBtns->geometry();
    // QRect's bottom is inclusive, so a row flush with the window's bottom edge ends at height -
    // 1.
    EXPECT_EQ(buttons.bottom(), card->height() - 1);
    EXPECT_EQ(buttons.width(), card->width());
    QWidget* upper = details ? static_cast<QWidget*>(card->Sp) : card->AtrPanel;
    EXPECT_EQ(upper->geometry(), QRect(0, 0, card->width(), buttons.top()));
  }
}
