// Tool bars and bottom button rows.
#include <QDialog>
#include <QTest>
#include <QToolBar>
#include <stdexcept>

#include "db/errors.h"
#include "guitest.h"
#include "ui/winbtns.h"

TEST_F(GuiTest, ToolButtonsAreFoundByKindAndAlwaysDisabledOnesStayOff) {
  QWidget window;
  TWinToolBar bar(&window, &window);
  int edits = 0;
  TWinToolBtn* add = bar.AddBtn(btAdd, "Добавить", {});
  TWinToolBtn* first = bar.AddBtn(btOther, "Отметить неоплаченные", {});
  bar.AddBtn(btOther, "Снять все отметки", {});
  TWinToolBtn* edit = bar.AddBtn(btEdit, "Изменить", [&] { ++edits; });
  // GetByBtnType returns the first button added with the kind, so of the two btOther buttons the
  // earlier one comes back; no btDel button was added, so that lookup yields null.
  EXPECT_EQ(bar.GetByBtnType(btOther), first);
  EXPECT_EQ(bar.GetByBtnType(btDel), nullptr);
  // The action gets an object name taken from its kind, so it can be found under the window as
  // "btAdd".
  EXPECT_EQ(window.findChild<QAction*>("btAdd"), add->Btn);
  edit->Btn->trigger();
  EXPECT_EQ(edits, 1);

  // The add button is switched off and marked AlwaysDisable before the bar goes off and on again,
  // so re-enabling the bar brings back the edit button but not this one.
  add->SetEnabled(false);
  add->AlwaysDisable = true;
  bar.SetEnabled(false);
  bar.SetEnabled(true);
  EXPECT_FALSE(add->Enabled());
  EXPECT_TRUE(edit->Enabled());
  EXPECT_TRUE(bar.Enabled());
  // A disabled command does nothing.
  edit->SetEnabled(false);
  edit->Btn->trigger();
  EXPECT_EQ(edits, 1);
}

TEST_F(GuiTest, BottomButtonsSitInStepsOfEightyFromEitherEdge) {
  QDialog form;
  form.resize(400, 200);
  TWinBotBtns row(&form, &form);
  row.SetShowLine(true);
  row.AddOkCancel({}, {});
  TWinBotBtn* third = row.AddButton("Третья", {}, 2, baRight, btNone);
  TWinBotBtn* clear = row.AddButton("Очистить", {}, 0, baLeft, btClear);
  // With the separator line shown the row is 41 pixels high and sits at the dialog's bottom: 200 -
  // 41 = 159.
  EXPECT_EQ(row.Height(), 41);
  EXPECT_EQ(row.geometry(), QRect(0, 159, 400, 41));
  TWinBotBtn* ok = row.GetButton(btOk);
  TWinBotBtn* cancel = row.GetButton(btCancel);
  ASSERT_TRUE(ok && cancel);
  EXPECT_EQ(ok->text(), QString::fromUtf8("\u041E\u041A"));  // Cyrillic О and К
  EXPECT_EQ(cancel->text(), "Отмена");
  // Slots are 80 pixels wide and counted from the right: Cancel takes the first, 400 - 80 = 320,
  // and OK the second, 400 - 160 = 240; each button is 72 wide.
  EXPECT_EQ(cancel->geometry(), QRect(320, 8, 72, 25));
  EXPECT_EQ(ok->geometry(), QRect(240, 8, 72, 25));
  // Slot index 2 from the right puts the third button at 400 - 3 * 80 = 160.
  EXPECT_EQ(third->x(), 400 - 240);
  EXPECT_EQ(clear->geometry(), QRect(8, 8, 72, 25));
  EXPECT_TRUE(ok->isDefault());
  // Four slots of 80 plus an 8-pixel margin give 328.
  EXPECT_EQ(row.minimumWidth(), 4 * 80 + 8);
  // Right-aligned buttons keep their distance from the right edge.
  form.show();
  form.resize(480, 200);
  // Widening to 480 moves Cancel from 320 to 480 - 80 = 400, while the left-aligned button stays
  // at 8.
  EXPECT_EQ(cancel->x(), 400);
  EXPECT_EQ(clear->x(), 8);
  EXPECT_EQ(row.y(), 159);
}

TEST_F(GuiTest, AFailingOkHandlerKeepsTheDialogOpenAndReportsTheError) {
  QDialog form;
  form.resize(300, 120);
  TWinBotBtns row(&form, &form);
  bool fail = true;
  int cancels = 0;
  row.AddOkCancel(
      [&] {
        if (fail) RaiseExceptionPos("Нельзя сохранить.");
      },
      [&] {
        ++cancels;
        Abort();
      });
  ModalScript script;
  script.Then(ErrorBox("Нельзя сохранить."));
  form.show();
  // The handler raises, the scripted error box answers the message, and the dialog neither closes
  // nor gets a result.
  row.GetButton(btOk)->click();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.result(), mrNone);
  // The silent abort keeps it open without a message; Escape presses the cancel button.
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_EQ(cancels, 1);
  EXPECT_TRUE(form.isVisible());
  // Once the handler stops raising, the same OK button closes the dialog with mrOk.
  fail = false;
  row.GetButton(btOk)->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), mrOk);
}
