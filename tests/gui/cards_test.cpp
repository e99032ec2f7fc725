// Card controls, the attribute panel and the card window on the demo database.
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "cardtest.h"
#include "db/errors.h"
#include "db/uihooks.h"
#include "layouts/card.h"
#include "meta/obj.h"
#include "records/atr.h"
#include "support/expect.h"
#include "ui/application.h"
#include "ui/cardsnap.h"
#include "ui/cardwidgets.h"
#include "ui/winatr.h"
#include "ui/winbtns.h"
#include "ui/wincard.h"
#include "ui/winctrltree.h"

namespace {

// Any base colour other than pure white counts as the greyed read-only look, so the tests also
// expect SetReadOnly(false) to bring back exactly white.
bool IsGrey(const QWidget* AControl) {
  return AControl->palette().color(QPalette::Base) != QColor(Qt::white);
}

// An in-memory card with every control type, on a form.
class AllControls : public CardTest {
 protected:
  // Fills the first sheet with one node for each listed editable type and puts a label and a
  // button on the second. Each editable node's SId is the decimal of its type number, which is
  // what Node() searches for. The panel is built and initialised only once the tree is complete.
  void SetUp() override {
    CardTest::SetUp();
    Form.resize(420, 400);
    CardPtr = std::make_unique<TCard>();
    Pages = AddNode(*CardPtr, nullptr, ctPageControl, nullptr, 8);
    Sheet1 = AddNode(*CardPtr, Pages, ctTabSheet, nullptr, 0, "Главная");
    Sheet2 = AddNode(*CardPtr, Pages, ctTabSheet, nullptr, 0, "Прочее");
    int top = 8;
    // The top is pre-incremented before each use, so it runs 30, 52, 74 and so on: ctEditStr sits
    // at 8 + 22 = 30 and the seventh type, ctCheckBx, at 8 + 7 * 22 = 162.
    for (TCtrlType type :
         {ctEditStr, ctEditInt, ctEditNum182, ctEditNum183, ctEditNum184, ctDateEdit, ctCheckBx})
      AddNode(*CardPtr, Sheet1, type, nullptr, top += 22, "Поле")->SetSId(QString::number(type));
    AddNode(*CardPtr, Sheet2, ctLabel, nullptr, 8, "Надпись")->SetSId("label");
    AddNode(*CardPtr, Sheet2, ctButtn, nullptr, 30, "Кнопка")->SetSId("button");
    Panel = std::make_unique<TWinAtr>(&Form, &Form);
    Panel->Init(CardPtr.get());
  }
  void TearDown() override {
    // Their statements close before the session.
    Panel.reset();
    // The card goes after the panel that was initialised from it, and before the base fixture's
    // tear-down.
    CardPtr.reset();
    CardTest::TearDown();
  }

  // Finds a control by the SId that SetUp gave it, the type number as text. Only the types in
  // SetUp's list have such an SId.
  TWinCtrlTree* Node(TCtrlType AType) {
    return Panel->GetWinCtrlTreeByCtrlTreeSId(QString::number(AType));
  }

  // Parent and position widget of the panel; the card's nodes place their controls inside it.
  QWidget Form;
  std::unique_ptr<TCard> CardPtr;
  std::unique_ptr<TWinAtr> Panel;
  // These point into the card's tree, which owns the nodes through each parent's CtrlTreeList.
  TCtrlTree* Pages;
  TCtrlTree* Sheet1;
  TCtrlTree* Sheet2;
};

}  // namespace

// Every case uses the one node of its type, so the checkbox node is exercised twice. Setting the
// value back to null and clearing Modified at the end of each pass keeps one pass from leaking
// into the next.
TEST_F(AllControls, EveryControlTypeShowsReadsBackAndTurnsReadOnly) {
  struct Case {
    TCtrlType Type;
    Variant Value;
    QString Shown;  // the edit's text; empty for the others
  };
  // Line edits show numbers with a comma as the decimal separator, for example 1234.5 shows as
  // "1234,5".
  const Case cases[] = {
      {ctEditStr, "Строка 1.5", "Строка 1.5"},
      {ctEditInt, 42, "42"},
      {ctEditNum182, 1234.5, "1234,5"},
      {ctEditNum183, -0.125, "-0,125"},
      {ctEditNum184, 3.1416, "3,1416"},
      {ctDateEdit, QDate(2024, 2, 29), ""},
      {ctCheckBx, true, ""},
      {ctCheckBx, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Type);
    TWinCtrlTree* w = Node(c.Type);
    ASSERT_NE(w, nullptr);
    // Left 152 comes from AddNode, and the top is the node's stored top passed through CtrlCoord.
    EXPECT_EQ(w->WinControl->geometry().topLeft(), QPoint(152, CtrlCoord(w->CtrlTree->CTop())));
    w->SetValue(c.Value);
    EXPECT_EQ(w->GetValue(), c.Value);
    if (auto* edit = qobject_cast<QLineEdit*>(w->WinControl)) {
      EXPECT_EQ(edit->text(), c.Shown);
      EXPECT_EQ(edit->height(), 21);
      ASSERT_NE(w->LabelControl, nullptr);
      EXPECT_EQ(w->LabelControl->text(), "Поле");
      // The label follows its edit by the 3 pixels that AddNode puts between LTop and the
      // control's top.
      EXPECT_EQ(w->LabelControl->y(), w->WinControl->y() + 3);
    }
    w->SetValue(Variant::Null());
    EXPECT_TRUE(w->GetValue().isNull());
    // Unbound controls only raise their own flag.
    EXPECT_TRUE(w->Modified());
    w->SetModified(false);

    // Read-only shows in two ways: line edits stay enabled but refuse input and turn grey, while
    // every other control is disabled.
    w->SetReadOnly(true);
    EXPECT_TRUE(w->ReadOnly());
    if (auto* edit = qobject_cast<QLineEdit*>(w->WinControl)) {
      EXPECT_TRUE(edit->isReadOnly());
      EXPECT_TRUE(IsGrey(edit));
    } else {
      EXPECT_FALSE(w->WinControl->isEnabled());
    }
    w->SetReadOnly(false);
    if (auto* edit = qobject_cast<QLineEdit*>(w->WinControl)) {
      EXPECT_FALSE(edit->isReadOnly());
      EXPECT_FALSE(IsGrey(edit));
    } else {
      EXPECT_TRUE(w->WinControl->isEnabled());
    }
  }
  // A date shows in the program's format; unchecking it gives null.
  auto* date = Node(ctDateEdit)->WinControl->findChild<QDateEdit*>();
  Node(ctDateEdit)->SetValue(QDate(2024, 2, 29));
  EXPECT_EQ(date->text(), "29.02.2024");
  Node(ctDateEdit)->WinControl->findChild<QCheckBox*>()->click();
  EXPECT_TRUE(Node(ctDateEdit)->GetValue().isNull());

  // A label node's visible widget is LabelControl; a button's is WinControl.
  TWinCtrlTree* label = Panel->GetWinCtrlTreeByCtrlTreeSId("label");
  TWinCtrlTree* button = Panel->GetWinCtrlTreeByCtrlTreeSId("button");
  label->SetReadOnly(true);
  EXPECT_FALSE(label->LabelControl->isEnabled());
  button->SetReadOnly(true);
  EXPECT_FALSE(button->WinControl->isEnabled());
  EXPECT_EQ(static_cast<QPushButton*>(button->WinControl.data())->text(), "Кнопка");
  // Page controls and sheets ignore the flag and hold no value.
  TWinCtrlTree* pages = Panel->GetWinCtrlTreeByCtrlTree(Pages);
  pages->SetReadOnly(true);
  EXPECT_TRUE(pages->WinControl->isEnabled());
  EXPECT_TRUE(pages->GetValue().isEmpty());
  // Tab order follows the order of the AddNode calls, so index 1 is the second sheet.
  EXPECT_EQ(static_cast<QTabWidget*>(pages->WinControl.data())->tabText(1), "Прочее");
}

// With no value set, the box starts partially checked. User clicks only cycle between true and
// false until SetAllowGrayed(true) adds null to the cycle after false.
TEST_F(AllControls, ACheckBoxShowsNullGrayedButTheUserOnlyChecksAndUnchecks) {
  TWinCtrlTree* w = Node(ctCheckBx);
  auto* box = static_cast<QCheckBox*>(w->WinControl.data());
  EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
  EXPECT_TRUE(w->GetValue().isNull());
  box->click();
  EXPECT_EQ(w->GetValue(), Variant(true));
  box->click();
  EXPECT_EQ(w->GetValue(), Variant(false));
  box->click();
  EXPECT_EQ(w->GetValue(), Variant(true));
  // Allowed, the grayed state follows unchecked.
  Panel->SetAllowGrayed(true);
  box->click();
  EXPECT_EQ(w->GetValue(), Variant(false));
  box->click();
  EXPECT_TRUE(w->GetValue().isNull());
}

// A value that cannot convert throws EVariantError and leaves the previous date in place. The
// control's link to user edits must survive the throw.
TEST_F(AllControls, AValueThatIsNoDateRaisesAndTheDateStillHearsTheUser) {
  TWinCtrlTree* w = Node(ctDateEdit);
  w->SetValue(QDate(2024, 2, 29));
  EXPECT_THROW(w->SetValue(Variant("не дата")), EVariantError);
  EXPECT_EQ(w->GetValue(), Variant(QDate(2024, 2, 29)));
  w->SetModified(false);
  // Setting the child QDateEdit directly stands in for the user editing it.
  w->WinControl->findChild<QDateEdit*>()->setDate(QDate(2024, 3, 1));
  EXPECT_TRUE(w->Modified());
  EXPECT_EQ(w->GetValue(), Variant(QDate(2024, 3, 1)));
}

// The button sits on the second sheet, so focusing it must switch the tab widget from index 0 to
// 1.
TEST_F(AllControls, FocusActivatesTheSheetOfTheControl) {
  // The form is shown because focusWidget only reports focus on a visible window.
  Form.show();
  TWinCtrlTree* inner = Panel->GetWinCtrlTreeByCtrlTreeSId("button");
  auto* tabs = static_cast<QTabWidget*>(Panel->GetWinCtrlTreeByCtrlTree(Pages)->WinControl.data());
  EXPECT_EQ(tabs->currentIndex(), 0);
  inner->SetFocus();
  EXPECT_EQ(tabs->currentIndex(), 1);
  EXPECT_EQ(Form.focusWidget(), inner->WinControl);
}

// Deleting the page control also removes its sheet and the field control under it. The attribute
// item then loses its change callback, so setting its value no longer reaches a deleted widget.
TEST_F(CardTest, DeletingAPageControlUnbindsTheFieldsOnItsSheets) {
  QWidget form;
  TCard def(Obj("FLD"));
  TCtrlTree* pages = AddNode(def, nullptr, ctPageControl, nullptr, 8);
  TCtrlTree* sheet = AddNode(def, pages, ctTabSheet, nullptr, 0, "Главная");
  AddNode(def, sheet, ctEditInt, "FLD_SIZE", 8);
  TWinAtr panel(&form, &form);
  panel.Init(&def);
  TAtrItem* item = panel.Atr->GetByField("FLD_SIZE");
  ASSERT_TRUE(item->OnChangeForWinCtrlTree);
  panel.DeleteWinCtrlTree(panel.GetWinCtrlTreeByCtrlTree(pages));
  EXPECT_EQ(panel.GetWinCtrlTreeByField("FLD_SIZE"), nullptr);
  EXPECT_FALSE(item->OnChangeForWinCtrlTree);
  // With the callback cleared, the value is only stored on the item.
  item->SetValue(5);
  EXPECT_EQ(item->Value(), Variant(5));
}

// Init throws with the control's name and the card caption from CARD_CAPT, then the underlying
// variant error after a CRLF.
TEST_F(CardTest, NullCoordinatesFailTheCardNamingControlAndCard) {
  QWidget form;
  TCard card(Obj("DEAL"));
  card.Set(QStringLiteral("CARD_CAPT"), QStringLiteral("Сделка"));
  AddNode(card, nullptr, ctEditStr, "DEAL_NUM", 8)->SetCTop(Variant::Null());
  TWinAtr panel(&form, &form);
  EXPECT_EQ(ErrorTextOf([&] { panel.Init(&card); }),
            "У контрола \"Номер\" карточки \"Сделка\" не заданы координаты или они не являются "
            "числами.\r\nVariant is null");
}
