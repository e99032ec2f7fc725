// Typing into cards and filter forms: sized edits stop at the field's size, number edits take
// input in progress and convert when left or saved, the password is never offered as a
// filter, and a refused filter leaves the grid as it was.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "cardtest.h"
#include "layouts/card.h"
#include "meta/obj.h"
#include "records/atr.h"
#include "records/atritem.h"
#include "sql/filter.h"
#include "ui/application.h"
#include "ui/tblmodel.h"
#include "ui/winatr.h"
#include "ui/winbtns.h"
#include "ui/wincard.h"
#include "ui/winctrltree.h"
#include "ui/wintbl.h"

namespace {

class Typing : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    ApplyProgramLocale(QLocale(QLocale::Russian, QLocale::Russia));
  }
  void TearDown() override {
    QLocale::setDefault(QLocale::c());
    CardTest::TearDown();
  }

  std::unique_ptr<TWinCard> Open(const char* ATable, int AId) {
    auto card = CreateWinCard(&Main, &Main, Obj(ATable));
    card->Init();
    card->SetRecId(AId);
    card->show();
    Activate(card.get());
    return card;
  }
  static QLineEdit* Edit(QWidget& AForm, const char* AField) {
    auto* edit = AForm.findChild<QLineEdit*>(QString::fromLatin1(AField));
    EXPECT_NE(edit, nullptr) << AField;
    return edit;
  }
  static void Press(TWinCard& ACard, TButtonType AType) {
    ACard.WinBotBtns->GetButton(AType)->click();
  }
  // A message box shown by a test takes the activation away; focus moves only in the active
  // window.
  static void Activate(QWidget* AWindow) {
    AWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(AWindow));
  }
  // Types into AEdit from its end, as a user who clicked into it.
  static void Type(QLineEdit* AEdit, const QString& AText) {
    Activate(AEdit->window());
    AEdit->setFocus(Qt::MouseFocusReason);
    AEdit->end(false);
    QTest::keyClicks(AEdit, AText);
  }
  // Moves the focus on with Tab and lets the check of the edit left run.
  static void Leave(QLineEdit* AEdit) {
    Activate(AEdit->window());
    ASSERT_EQ(QApplication::focusWidget(), AEdit);
    QTest::keyClick(AEdit, Qt::Key_Tab);
    QCoreApplication::processEvents();
  }
};

TEST_F(Typing, SizedEditsStopAtTheFieldSizeAndTheEditorRefusesLongerText) {
  const int client = FirstId("CLIENT");
  const Variant inn = Scalar("select CLIENT_INN from CLIENT where CLIENT_ID = :0", {client});
  auto card = Open("CLIENT", client);
  struct Case {
    const char* Field;
    int Size;
  };
  for (const Case& c :
       {Case{"CLIENT_INN", 12}, Case{"CLIENT_NAME", 100}, Case{"CLIENT_CITY", 50}}) {
    SCOPED_TRACE(c.Field);
    QLineEdit* edit = Edit(*card, c.Field);
    EXPECT_EQ(edit->maxLength(), c.Size);
    // Typing stops at the size...
    edit->clear();
    Type(edit, QString(c.Size + 4, QChar(u'7')));
    EXPECT_EQ(edit->text(), QString(c.Size, QChar(u'7')));
    // ...and so does pasting.
    edit->clear();
    QGuiApplication::clipboard()->setText(QString(c.Size + 20, QChar(u'Ж')));
    edit->paste();
    EXPECT_EQ(edit->text(), QString(c.Size, QChar(u'Ж')));
    EXPECT_EQ(card->WinAtr->Atr->GetByField(c.Field)->Value(), Variant(edit->text()));
  }
  // A longer value that reached the record another way is refused by name, not cut.
  card->WinAtr->Atr->GetByField("CLIENT_INN")->SetValue("1234567890123456");
  {
    ModalScript script;
    script.Then(ErrorBox(
        "Невозможно изменить запись для объекта \"Клиент\", т.к. значение поля \"ИНН\" длиннее "
        "допустимого (размер поля — 12, длина значения — 16)."));
    Press(*card, btOk);
  }
  EXPECT_TRUE(card->isVisible());
  EXPECT_EQ(card->focusWidget(), Edit(*card, "CLIENT_INN"));
  EXPECT_EQ(Edit(*card, "CLIENT_INN")->text(), "1234567890123456") << "shown whole, not cut";
  EXPECT_EQ(Scalar("select CLIENT_INN from CLIENT where CLIENT_ID = :0", {client}), inn);
  EXPECT_FALSE(DB->InTransaction());

  // The password is stored as its digest: its edit takes a password of any length.
  auto user = Open("USR", FirstId("USR", "USR_LOGIN = 'ivanov'"));
  EXPECT_EQ(Edit(*user, "USR_PAS")->maxLength(), QLineEdit().maxLength());
}

TEST_F(Typing, NumberEditsTakeInputInProgressAndConvertWhenLeftOrSaved) {
  const int deal = FirstId("DEAL");
  auto card = Open("DEAL", deal);
  QLineEdit* rate = Edit(*card, "DEAL_RATE");
  TAtrItem* item = card->WinAtr->Atr->GetByField("DEAL_RATE");
  struct Case {
    const char* Typed;
    QString ShownWhileTyping;  // the key filter turns "." into the locale's separator
    Variant Value;             // what the attribute holds once the edit is left
    QString Shown;             // what the edit shows then
    QString Refusal;           // the message on leaving; empty for none
  };
  const Case cases[] = {
      {"-5", "-5", Variant(-5), "-5", ""},
      {"1,5e3", "1,5e3", Variant(1500), "1500", ""},
      {"2.00005", "2,00005", Variant(2.0001), "2,0001", ""},
      // What does not convert keeps the last value that did.
      {"12,5.3", "12,5,3", Variant(12.5), "12,5", "Значение \"12,5,3\" не является числом."},
      {"1,5e", "1,5e", Variant(1.5), "1,5", "Значение \"1,5e\" не является числом."},
      {"999999999999999", "999999999999999", Variant(qint64(99999999999999)), "99999999999999",
       "Число \"999999999999999\" вне допустимого диапазона: от -922337203685477,5807 до "
       "922337203685477,5807."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed);
    rate->clear();
    ModalScript script;
    // No message while typing, whatever the text is on the way.
    Type(rate, QString::fromLatin1(c.Typed));
    EXPECT_EQ(rate->text(), c.ShownWhileTyping);
    EXPECT_EQ(script.Pending(), 0);
    if (!c.Refusal.isEmpty()) script.Then(ErrorBox(c.Refusal));
    Leave(rate);
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_EQ(item->Value(), c.Value);
    EXPECT_EQ(rate->text(), c.Shown);
    EXPECT_EQ(item->ChangeType, TChangeType::ctNone);
  }

  // "ОК" with text that does not convert: refused over the edit, the card stays open and the
  // edit shows what the attribute holds; nothing is written.
  const Variant stored = Scalar("select DEAL_RATE from DEAL where DEAL_ID = :0", {deal});
  rate->clear();
  Type(rate, "3,25x");
  {
    ModalScript script;
    script.Then(ErrorBox("Значение \"3,25x\" не является числом."));
    Press(*card, btOk);
  }
  EXPECT_TRUE(card->isVisible());
  EXPECT_EQ(rate->text(), "3,25");
  EXPECT_EQ(item->Value(), Variant(3.25));
  EXPECT_EQ(Scalar("select DEAL_RATE from DEAL where DEAL_ID = :0", {deal}), stored);
  EXPECT_FALSE(DB->InTransaction());
  // Now it saves what it shows.
  Press(*card, btOk);
  EXPECT_EQ(Scalar("select DEAL_RATE from DEAL where DEAL_ID = :0", {deal}), Variant(3.25));
}

TEST_F(Typing, AnIntegerEditRefusesLettersWhenLeftInRussian) {
  TCard def(Obj("FLD"));
  AddNode(def, nullptr, ctEditInt, "FLD_SIZE", 8);
  AddNode(def, nullptr, ctEditStr, "FLD_CAPT", 30);
  QWidget form;
  TWinAtr panel(&form, &form);
  panel.Init(&def);
  panel.SetRecId(FirstId("FLD", "FLD_SIZE = 100"));
  form.show();
  QLineEdit* size = Edit(form, "FLD_SIZE");
  TAtrItem* item = panel.Atr->GetByField("FLD_SIZE");
  ModalScript script;
  Type(size, "x");
  EXPECT_EQ(size->text(), "100x");
  EXPECT_EQ(item->Value(), Variant(100));
  EXPECT_FALSE(item->Modified);
  script.Then(ErrorBox("Значение \"100x\" не является целым числом."));
  Leave(size);
  EXPECT_EQ(size->text(), "100");
  EXPECT_EQ(item->Value(), Variant(100));
  EXPECT_EQ(item->ChangeType, TChangeType::ctNone);
  EXPECT_FALSE(item->Modified);
  // A sign first, then the number.
  size->clear();
  Type(size, "-");
  EXPECT_EQ(size->text(), "-");
  Type(size, "7");
  EXPECT_EQ(item->Value(), Variant(-7));
}

class FilterForm : public DemoWindowTest {
 protected:
  FilterForm() : DemoWindowTest(900, 600) {}
  void TearDown() override {
    Tester.reset();
    delete Grid.data();
    DemoWindowTest::TearDown();
  }
  TWinTbl& OpenGrid(const char* ATable) {
    Grid = new TWinTbl(&Main, &Main);
    Grid->setGeometry(0, 0, 900, 600);
    Grid->InitByUser(Obj(ATable), nullptr, DB->CurrentUserId, true);
    Tester = std::make_unique<QAbstractItemModelTester>(
        Grid->Model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    Grid->show();
    Grid->Open();
    return *Grid;
  }
  static TWinCtrlTree* Item(QDialog& AForm, const char* AField) {
    return qobject_cast<TWinCard*>(&AForm)->WinAtr->GetWinCtrlTreeByField(AField);
  }
  QString Enabled() {
    QString result;
    for (TBtnType type : {btAdd, btEdit, btDel, btReopen, btFilter})
      result += Grid->WinToolBar->GetByBtnType(type)->Btn->isEnabled() ? '+' : '-';
    return result;
  }

  QPointer<TWinTbl> Grid;
  std::unique_ptr<QAbstractItemModelTester> Tester;
};

TEST_F(FilterForm, ThePasswordIsNotOfferedAndARefusedFilterLeavesTheGridAsItWas) {
  LoginAs("zuvard");
  OpenGrid("USR");
  Grid->GotoEnd();
  const int all = Grid->Count();
  ASSERT_GT(all, 1);
  const Variant focused = Grid->Model->RecIdAt(1);
  Grid->SetRecId(focused);
  const QString enabled = Enabled();
  ModalScript script;
  script.Then([&](QDialog& AForm) {
    TWinCtrlTree* pas = Item(AForm, "USR_PAS");
    ASSERT_NE(pas, nullptr);
    EXPECT_FALSE(pas->WinControl->isVisible());
    EXPECT_FALSE(pas->LabelControl && pas->LabelControl->isVisible());
    EXPECT_TRUE(pas->ReadOnly());
    EXPECT_TRUE(Item(AForm, "USR_LOGIN")->WinControl->isVisible());
    // A value that reaches the hidden control all the same makes a filter the builder refuses.
    pas->SetValue("secret");
    pas->SetModified(true);
    qobject_cast<TWinCard*>(&AForm)->WinBotBtns->GetButton(btOk)->click();
  });
  script.Then(
      ErrorBox("TSQL.AddSQLFilterTree: Поле \"Пароль\" объекта \"Пользователь\" хранит пароль и не "
               "читается."));
  Guarded([&] { Grid->btFilterClick(); })();
  EXPECT_EQ(script.Pending(), 0);
  // Open as before: no filter, its rows, its focus, its commands.
  EXPECT_TRUE(Grid->Model->Active());
  EXPECT_EQ(Grid->Model->Filter().RootFilterTree, nullptr);
  Grid->GotoEnd();
  EXPECT_EQ(Grid->Count(), all);
  EXPECT_EQ(Grid->RecId(), focused);
  EXPECT_EQ(Enabled(), enabled);
}

}  // namespace
