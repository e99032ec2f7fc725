/*
 * Drives the table window (TWinTbl) through keys, tool-bar actions and scripted modal dialogs,
 * checking which commands are enabled, where the focus lands after add, edit, delete and drop,
 * access refusals, filters, checked rows, number formatting and column widths. Each OpenGrid call
 * builds a fresh grid, wraps its model in a fatal QAbstractItemModelTester and focuses the view so
 * QTest key clicks reach it. Dialogs raised by a key are answered by ModalScript steps queued
 * before that key. Database state is arranged with Write inside InTransaction and checked with Int
 * and Scalar queries.
 */
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QScopeGuard>
#include <QTest>

#include "db/utils.h"
#include "guitest.h"
#include "layouts/tbl.h"
#include "meta/obj.h"
#include "records/delcascade.h"
#include "sql/filter.h"
#include "sql/sqlbuilder.h"
#include "support/expect.h"
#include "ui/application.h"
#include "ui/tblmodel.h"
#include "ui/winatr.h"
#include "ui/winbtns.h"
#include "ui/wincard.h"
#include "ui/winctrltree.h"
#include "ui/wintbl.h"

namespace {

class WinTblTest : public DemoWindowTest {
 protected:
  // The grid is given the same 900 by 600 geometry in OpenGrid.
  WinTblTest() : DemoWindowTest(900, 600) {}
  // The tester watches the grid's model, so it is released before the grid; deleting a null
  // QPointer's data does nothing.
  void TearDown() override {
    Tester.reset();
    delete Grid.data();
    DemoWindowTest::TearDown();
  }

  // The user's grid of an object, open, shown and holding the keyboard focus.
  TWinTbl& OpenGrid(const char* ATable, bool AOpen = true) {
    // Replaces any previous grid in the same order as TearDown, so one test can open several
    // objects in turn.
    Tester.reset();
    delete Grid.data();
    Grid = new TWinTbl(&Main, &Main);
    Grid->setGeometry(0, 0, 900, 600);
    // Uses DB->CurrentUserId, so every test calls LoginAs before OpenGrid.
    Grid->InitByUser(Obj(ATable), nullptr, DB->CurrentUserId, true);
    // Fatal mode stops at the first model inconsistency, so each insert, removal and reset the
    // grid makes is checked as it happens.
    Tester = std::make_unique<QAbstractItemModelTester>(
        Grid->Model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    Grid->show();
    // With AOpen false no select is open, which the command-state tests need to see every command
    // off.
    if (AOpen) Grid->Open();
    // Key clicks reach the view only while the window is active; a timeout fails the test.
    Main.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Main));
    Grid->vt->setFocus();
    return *Grid;
  }
  QAction* Btn(TBtnType AType) { return Grid->WinToolBar->GetByBtnType(AType)->Btn; }
  // Which of the grid's commands are enabled, in tool-bar order.
  QString Enabled() {
    QString result;
    // Example: open with no focused row turns on add, reopen and filter only, giving "+--++".
    for (TBtnType type : {btAdd, btEdit, btDel, btReopen, btFilter})
      result += Btn(type)->isEnabled() ? '+' : '-';
    return result;
  }
  // The tests rely on the view mapping Insert, Delete, F2, F3 and F5 to add, delete, edit, filter
  // and reopen.
  void Key(Qt::Key AKey) { QTest::keyClick(Grid->vt, AKey); }
  int Focused() {
    const QModelIndex current = Grid->vt->currentIndex();
    // A row counts only while the grid reports a focused row and the view has a valid current
    // index; -1 means no focus.
    return Grid->FocusedRow && current.isValid() ? current.row() : -1;
  }
  int Column(const char* AField) {
    for (int c = 0; c < Grid->Model->columnCount(); ++c)
      if (Grid->Model->Columns()[c]->Fld()->Field() == AField) return c;
    // Fails the test without stopping it; the -1 makes any index built from it invalid.
    ADD_FAILURE() << "no column " << AField;
    return -1;
  }
  QString Text(int ARow, const char* AField) {
    return Grid->Model->data(Grid->Model->index(ARow, Column(AField))).toString();
  }
  static TWinCtrlTree* Item(QDialog& ACard, const char* AField) {
    // Cards and filter forms are both reached as TWinCard, so the same helpers fill either.
    auto* card = qobject_cast<TWinCard*>(&ACard);
    EXPECT_NE(card, nullptr) << "a card was expected";
    return card ? card->WinAtr->GetWinCtrlTreeByField(AField) : nullptr;
  }
  static QLineEdit* Edit(QDialog& ACard, const char* AField) {
    return qobject_cast<QLineEdit*>(Item(ACard, AField)->WinControl.data());
  }
  static void Press(QDialog& ACard, TButtonType AType) {
    qobject_cast<TWinCard*>(&ACard)->WinBotBtns->GetButton(AType)->click();
  }

  // QPointer turns null if the grid is destroyed with its parent first.
  QPointer<TWinTbl> Grid;
  std::unique_ptr<QAbstractItemModelTester> Tester;
};

TEST_F(WinTblTest, CommandsFollowTheOpenSelectAndTheFocusedRow) {
  LoginAs("sokolova");
  OpenGrid("DEAL", false);
  // Never opened, the grid offers nothing, and Close stays hidden outside developer mode.
  EXPECT_EQ(Enabled(), "-----");
  EXPECT_FALSE(Btn(btClose)->isVisible());
  // Add can be switched on alone before any select is open.
  Grid->EnableAddBtn();
  EXPECT_EQ(Enabled(), "+----");
  Grid->Open();
  EXPECT_EQ(Enabled(), "+--++");
  EXPECT_TRUE(Grid->RecId().isNull());
  // As the view does when it takes the focus without a current row: the row becomes current
  // without being selected, and the grid shows it selected all the same.
  Grid->vt->selectionModel()->setCurrentIndex(Grid->Model->index(2, 0),
                                              QItemSelectionModel::NoUpdate);
  // The current index alone makes row 2 focused, turning edit and delete on.
  EXPECT_EQ(Enabled(), "+++++");
  EXPECT_EQ(Grid->RecId(), Grid->Model->RecIdAt(2));
  EXPECT_TRUE(Grid->vt->selectionModel()->isRowSelected(2, QModelIndex()));
  // A null key clears the focus and turns edit and delete off again.
  Grid->SetRecId(Variant::Null());
  EXPECT_EQ(Enabled(), "+--++");
  // Closing empties the model and turns off every command, add included.
  Grid->Close();
  EXPECT_EQ(Enabled(), "-----");
  EXPECT_EQ(Grid->Count(), 0);

  // Columns: the layout's leaves, widths by field type.
  Grid->Open();
  EXPECT_EQ(Grid->vt->columnWidth(Column("DEAL_NUM")), 150);
  EXPECT_EQ(Grid->vt->columnWidth(Column("DEAL_DATE")), 70);
  EXPECT_EQ(Grid->vt->columnWidth(Column("DEAL_SUM")), 100);
  // A referenced object's field appears as a column, while DEAL_RATE is not in this layout.
  EXPECT_TRUE(Grid->ColExist(Obj("DEAL")->GetFldByField("CLIENT_ID")));
  EXPECT_TRUE(Grid->ColExist(Obj("CLIENT")->GetFldByField("CLIENT_NAME")));
  EXPECT_FALSE(Grid->ColExist(Obj("DEAL")->GetFldByField("DEAL_RATE")));

  // "Закрыть" only in developer mode, where it follows the select.
  DevMode = true;
  OpenGrid("DEAL");
  EXPECT_TRUE(Btn(btClose)->isVisible());
  EXPECT_TRUE(Btn(btClose)->isEnabled());
  // Triggering Close ends the select, and Close turns itself off with the rest.
  Btn(btClose)->trigger();
  EXPECT_EQ(Enabled(), "-----");
  EXPECT_FALSE(Btn(btClose)->isEnabled());
}

TEST_F(WinTblTest, KeysOfDisabledCommandsDoNothing) {
  LoginAs("sokolova");
  OpenGrid("DEAL", false);
  ModalScript script;  // any dialog fails the test
  // Without an open select none of these keys may act or raise a dialog.
  for (Qt::Key key : {Qt::Key_Insert, Qt::Key_Delete, Qt::Key_F2, Qt::Key_F3, Qt::Key_F5}) Key(key);
  EXPECT_EQ(Grid->Count(), 0);
  Grid->Open();
  const int count = Grid->Count();
  // Open but with nothing focused, delete and edit stay off, so their keys change nothing.
  for (Qt::Key key : {Qt::Key_Delete, Qt::Key_F2}) Key(key);
  EXPECT_EQ(Grid->Count(), count);
  // Enabled, the same keys act.
  Grid->SetRecId(Grid->Model->RecIdAt(1));
  ASSERT_EQ(Focused(), 1);
  // The question is built from the same cascade count the grid uses, so the text must match
  // exactly; No keeps the record.
  script.Then(Box("Подтверждение",
                  DeleteRecordQuestion(CountDeleteCascade(Obj("DEAL"), Grid->RecId())),
                  QMessageBox::No));
  Key(Qt::Key_Delete);
  EXPECT_EQ(script.Pending(), 0);
  script.Then([](QDialog& ACard) { Press(ACard, btCancel); });
  Key(Qt::Key_F2);
  EXPECT_EQ(script.Pending(), 0);
  // Reopening refetches the rows and leaves none focused.
  Key(Qt::Key_F5);
  EXPECT_EQ(Focused(), -1);
}

TEST_F(WinTblTest, AddingWithNoRowFocusedPutsTheNewRowFirstAndFocusesIt) {
  LoginAs("sokolova");
  OpenGrid("DEAL");
  // Kept to show that the new row goes above the former first row instead of replacing it.
  const Variant first = Grid->Model->RecIdAt(0);
  const int client = Int("select min(CLIENT_ID) from CLIENT");
  const int rub = Int("select CURR_ID from CURR where CURR_CODE = 'RUB'");
  ModalScript script;
  script.Then([&](QDialog& ACard) {
    Edit(ACard, "DEAL_NUM")->setText("Н-500");
    Item(ACard, "DEAL_DATE")->SetValue(QDate(2025, 3, 14));
    Item(ACard, "CLIENT_ID")->SetValue(client);
    Item(ACard, "CURR_ID")->SetValue(rub);
    Press(ACard, btOk);
  });
  int changes = 0;
  // One insert must raise exactly one data-change notification.
  Grid->OnChangeData = [&](TWinTbl*) { ++changes; };
  Key(Qt::Key_Insert);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Focused(), 0);
  EXPECT_EQ(Text(0, "DEAL_NUM"), "Н-500");
  EXPECT_EQ(Grid->RecId(), Scalar("select DEAL_ID from DEAL where DEAL_NUM = 'Н-500'"));
  EXPECT_EQ(Grid->Model->RecIdAt(1), first);
}

TEST_F(WinTblTest, EditingKeepsTheRowInPlaceEvenOutsideTheFilter) {
  LoginAs("sokolova");
  OpenGrid("DEAL");
  // Only deals with a note containing "срочно".
  const int id = Int("select min(DEAL_ID) from DEAL");
  InTransaction(
      [&] { Write("update DEAL set DEAL_NOTE = 'Очень срочно' where DEAL_ID = :0", {id}); });
  TFilter& filter = Grid->Model->Filter();
  filter.RootFilterTree = TFilterTree::CreateByParam(0, Obj("DEAL")->GetFldByField("DEAL_NOTE"),
                                                     false, fttContaining, "срочно");
  // Reopen applies the new filter; GotoEnd fetches the remaining rows so Count covers the whole
  // result.
  Grid->btReopenClick();
  Grid->GotoEnd();
  const int rows = Grid->Count();
  ASSERT_GE(rows, 1);
  Grid->SetRecId(id);
  const int row = Focused();
  ASSERT_GE(row, 0);
  ModalScript script;
  script.Then([&](QDialog& ACard) {
    Edit(ACard, "DEAL_NOTE")->setText("Не спешим");
    Press(ACard, btOk);
  });
  // The new note no longer matches the filter, yet the row is updated where it stands instead of
  // being refetched.
  Key(Qt::Key_F2);
  EXPECT_EQ(Focused(), row);
  EXPECT_EQ(Grid->RecId(), Variant(id));
  EXPECT_EQ(Text(row, "DEAL_NOTE"), "Не спешим");
  EXPECT_EQ(Grid->Count(), rows);
  // The next refresh drops it.
  Grid->btReopenClick();
  Grid->GotoEnd();
  EXPECT_EQ(Grid->Count(), rows - 1);
}

TEST_F(WinTblTest, DeletingTheLastRowFocusesThePreviousOneAndTheOnlyRowLeavesNoFocus) {
  LoginAs("sokolova");
  OpenGrid("DEAL");
  // Two deals of their own number.
  const int a = Int("select min(DEAL_ID) from DEAL"), b = Int("select max(DEAL_ID) from DEAL");
  InTransaction([&] {
    Write("update DEAL set DEAL_NOTE = 'на удаление' where DEAL_ID in (:0, :1)", {a, b});
  });
  Grid->Model->Filter().RootFilterTree = TFilterTree::CreateByParam(
      0, Obj("DEAL")->GetFldByField("DEAL_NOTE"), false, fttEqual, "на удаление");
  Grid->btReopenClick();
  Grid->GotoEnd();
  // Both marked deals are the whole result, so row 1 is the last row.
  ASSERT_EQ(Grid->Count(), 2);
  Grid->SetRecId(Grid->Model->RecIdAt(1));
  const Variant last = Grid->RecId(), other = Grid->Model->RecIdAt(0);
  // A deal's question names what goes with it (its lines, payments and shipments).
  const auto question = [](const Variant& AId) {
    return DeleteRecordQuestion(CountDeleteCascade(Obj("DEAL"), AId));
  };
  ModalScript script;
  // Answered in order: the last row's question first, then the remaining row's, each built for its
  // own record.
  script.Then(Box("Подтверждение", question(last), QMessageBox::Yes))
      .Then(Box("Подтверждение", question(other), QMessageBox::Yes));
  int changes = 0;
  Grid->OnChangeData = [&](TWinTbl*) { ++changes; };
  Key(Qt::Key_Delete);
  EXPECT_TRUE(Scalar("select DEAL_ID from DEAL where DEAL_ID = :0", {last}).isNull());
  EXPECT_EQ(Grid->Count(), 1);
  // Deleting the last row moves the focus to the row before it, here row 0.
  EXPECT_EQ(Focused(), 0);
  EXPECT_EQ(Grid->RecId(), other);
  Key(Qt::Key_Delete);
  EXPECT_EQ(Grid->Count(), 0);
  // With the only row gone, nothing is focused, the key is null and the commands return to the
  // open, unfocused state.
  EXPECT_EQ(Focused(), -1);
  EXPECT_TRUE(Grid->RecId().isNull());
  EXPECT_EQ(Enabled(), "+--++");
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(DB->InTransaction());
}

TEST_F(WinTblTest, PositioningFindsOnlyRecordsAmongTheFirstHundredRows) {
  LoginAs("sokolova");
  OpenGrid("DEALPROD");
  // GotoEnd loads every row, so the keys at rows 60 and 150 can be read before the reopen.
  Grid->GotoEnd();
  ASSERT_GT(Grid->Count(), 150);
  const Variant row60 = Grid->Model->RecIdAt(60), row150 = Grid->Model->RecIdAt(150);
  Grid->btReopenClick();
  Grid->SetRecId(row60);
  EXPECT_EQ(Focused(), 60);
  Grid->SetRecId(row150);
  // Row 150 is not among the rows fetched after the reopen, so the focus and key stay on the
  // row-60 record.
  EXPECT_EQ(Focused(), 60);
  EXPECT_EQ(Grid->RecId(), row60);
}

TEST_F(WinTblTest, BooleanCellsShowYesForTrueOnly) {
  LoginAs("zuvard");
  OpenGrid("CURR");
  Grid->GotoEnd();
  int yes = 0, empty = 0;
  for (int i = 0; i < Grid->Count(); ++i) {
    const QString text = Text(i, "CURR_BASE");
    const Variant base =
        Scalar("select CURR_BASE from CURR where CURR_ID = :0", {Grid->Model->RecIdAt(i)});
    // Only a stored 1 shows the yes text; any other value shows an empty cell.
    EXPECT_EQ(text, base == Variant(1) ? "да" : "") << i;
    (text.isEmpty() ? empty : yes) += 1;
  }
  EXPECT_EQ(yes, 1);
  EXPECT_GT(empty, 0);
}

TEST_F(WinTblTest, AManagerIsRefusedOthersRecordsWithTheExactMessages) {
  LoginAs("ivanov");
  OpenGrid("CLIENT");
  Grid->GotoEnd();
  const int ivanov = Int("select USR_ID from USR where USR_LOGIN = 'ivanov'");
  int own = -1, other = -1;
  for (int i = 0; i < Grid->Count(); ++i) {
    const Variant owner =
        Scalar("select USR_ID from CLIENT where CLIENT_ID = :0", {Grid->Model->RecIdAt(i)});
    (owner == Variant(ivanov) ? own : other) = i;
  }
  ASSERT_GE(own, 0);
  ASSERT_GE(other, 0);
  Grid->SetRecId(Grid->Model->RecIdAt(other));
  ASSERT_EQ(Focused(), other);
  // On another user's client even the card is refused, and dragging is off.
  EXPECT_FALSE(Grid->CanAcc(aReadCard));
  EXPECT_FALSE(Grid->CanDrag());
  // Deleting is not offered, so its key does nothing; asked all the same, the grid refuses.
  EXPECT_FALSE(Btn(btDel)->isEnabled());
  ModalScript script;
  const QString capt = Obj("CLIENT")->Capt();
  script.Then(ErrorBox("У вас нет доступа видеть карточку этой записи объекта \"" + capt + "\"."));
  // F2 gets the refusal box; Delete, being disabled, raises nothing, so exactly one queued box is
  // used.
  Key(Qt::Key_F2);
  Key(Qt::Key_Delete);
  EXPECT_EQ(script.Pending(), 0);
  // Called directly, the delete handler checks access itself, and ErrorOf captures the refusal's
  // text.
  EXPECT_EQ(ErrorOf([&] { Grid->btDelClick(); }),
            "У вас нет доступа удалить эту запись объекта \"" + capt + "\".");
  EXPECT_EQ(Focused(), other);
  Grid->SetRecId(Grid->Model->RecIdAt(own));
  // On the user's own record full access returns with delete and drag.
  EXPECT_TRUE(Grid->CanAcc(aFull));
  EXPECT_TRUE(Btn(btDel)->isEnabled());
  EXPECT_TRUE(Grid->CanDrag());
}

TEST_F(WinTblTest, CheckedRowsEditableCellsAndRowValues) {
  LoginAs("sokolova");
  OpenGrid("DEAL");
  TFld* sum = Obj("DEAL")->GetFldByField("DEAL_SUM");
  Grid->SetCheckSupport(true);
  EXPECT_TRUE(Grid->GetFirstChecked().isNull());
  Grid->SetRowChecked(1, true);
  Grid->SetRowChecked(4, true);
  // GetFirstChecked restarts the walk and GetNextChecked continues it in row order, returning null
  // past the last checked row.
  EXPECT_EQ(Grid->GetFirstChecked(), Grid->Model->RecIdAt(1));
  EXPECT_EQ(Grid->GetNextChecked(), Grid->Model->RecIdAt(4));
  EXPECT_TRUE(Grid->GetNextChecked().isNull());
  EXPECT_TRUE(Grid->IsRowChecked(4));

  EXPECT_TRUE(Grid->EditableColumn(sum, true));
  EXPECT_FALSE(Grid->EditableColumn(Obj("DEAL")->GetFldByField("DEAL_RATE"), true));
  const QModelIndex cell = Grid->Model->index(0, Column("DEAL_SUM"));
  EXPECT_TRUE(Grid->Model->flags(cell) & Qt::ItemIsEditable);
  // Writes the field's value into row 0 and reads back the same Variant.
  Grid->SetDataByIndexFld(0, sum, 99.5);
  EXPECT_EQ(Grid->GetDataByIndexFld(0, sum), Variant(99.5));
  ModalScript script;
  script.Then(ErrorBox("GetDataByIndexFld: В таблице объекта \"" + Obj("DEAL")->Capt() +
                       "\" не найдено поле \"" + Obj("DEAL")->GetFldByField("DEAL_RATE")->Capt() +
                       "\"."));
  // Asking for a field with no column raises an error, which must appear as the queued error box.
  Guarded([&] { Grid->GetDataByIndexFld(0, Obj("DEAL")->GetFldByField("DEAL_RATE")); })();
}

TEST_F(WinTblTest, TheFilterFormMakesContainingAndEqualConditionsFromWhatWasChanged) {
  LoginAs("sokolova");
  OpenGrid("DEAL");
  Grid->GotoEnd();
  const int all = Grid->Count();
  // Any positive sum in the data serves as the value of the equal condition.
  const Variant sum = Scalar("select first 1 DEAL_SUM from DEAL where DEAL_SUM > 0");
  auto filterRoot = [&] { return Grid->Model->Filter().RootFilterTree.get(); };
  ModalScript script;
  // Untouched: no filter.
  script.Then([](QDialog& AForm) { Press(AForm, btOk); });
  // Confirming an untouched form leaves no filter and the full row count.
  Key(Qt::Key_F3);
  EXPECT_EQ(filterRoot(), nullptr);
  Grid->GotoEnd();
  EXPECT_EQ(Grid->Count(), all);

  // Text contains, a number equals.
  script.Then([&](QDialog& AForm) {
    Edit(AForm, "DEAL_NUM")->setText("0");
    Item(AForm, "DEAL_SUM")->SetValue(sum);
    Press(AForm, btOk);
  });
  Key(Qt::Key_F3);
  ASSERT_NE(filterRoot(), nullptr);
  // The two changed fields join under an And node: DEAL_NUM as containing first, then DEAL_SUM as
  // equal.
  EXPECT_EQ(filterRoot()->FilterTreeType(), fttAnd);
  ASSERT_EQ(filterRoot()->FilterTreeList.Count(), 2);
  const TFilterTree* num = filterRoot()->FilterTreeList[0];
  const TFilterTree* equal = filterRoot()->FilterTreeList[1];
  EXPECT_EQ(num->Fld()->Field(), "DEAL_NUM");
  EXPECT_EQ(num->FilterTreeType(), fttContaining);
  EXPECT_EQ(num->Value(), Variant("0"));
  EXPECT_EQ(equal->Fld()->Field(), "DEAL_SUM");
  EXPECT_EQ(equal->FilterTreeType(), fttEqual);
  EXPECT_EQ(equal->Value(), sum);
  Grid->GotoEnd();
  // The grid's count must match the same conditions written as SQL.
  EXPECT_EQ(
      Grid->Count(),
      Int("select count(*) from DEAL where DEAL_NUM containing '0' and DEAL_SUM = :0", {sum}));
  // The form keeps what was entered; "Очистить" empties it and removes the filter.
  script.Then([&](QDialog& AForm) {
    EXPECT_EQ(Edit(AForm, "DEAL_NUM")->text(), "0");
    Press(AForm, btClear);
    Press(AForm, btOk);
  });
  Key(Qt::Key_F3);
  EXPECT_EQ(filterRoot(), nullptr);
  // Cancel changes nothing.
  script.Then([&](QDialog& AForm) {
    Edit(AForm, "DEAL_NUM")->setText("1");
    Press(AForm, btCancel);
  });
  Key(Qt::Key_F3);
  EXPECT_EQ(filterRoot(), nullptr);
}

TEST_F(WinTblTest, AGrayedCheckBoxOfTheFilterFormGivesNoCondition) {
  LoginAs("zuvard");
  OpenGrid("CURR");
  ModalScript script;
  script.Then([&](QDialog& AForm) {
    auto* base = qobject_cast<QCheckBox*>(Item(AForm, "CURR_BASE")->WinControl.data());
    ASSERT_NE(base, nullptr);
    // The box starts grayed; checking it and graying it again must add no condition.
    EXPECT_EQ(base->checkState(), Qt::PartiallyChecked);
    base->setCheckState(Qt::Checked);
    base->setCheckState(Qt::PartiallyChecked);
    Edit(AForm, "CURR_CODE")->setText("U");
    Press(AForm, btOk);
  });
  Key(Qt::Key_F3);
  const TFilterTree* root = Grid->Model->Filter().RootFilterTree.get();
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->FilterTreeList.Count(), 1);
  // Only the typed code becomes a condition.
  EXPECT_EQ(root->FilterTreeList[0]->Fld()->Field(), "CURR_CODE");
}

TEST_F(WinTblTest, ARowDroppedOnAnotherGroupMovesThereAndLeavesTheGrid) {
  LoginAs("sokolova");
  // A group with at least two products, so a row remains after one is moved out.
  const int group =
      Int("select first 1 PRODGRP_ID from PROD group by PRODGRP_ID "
          "having count(*) > 1 order by PRODGRP_ID");
  const int other = Int("select min(PRODGRP_ID) from PRODGRP where PRODGRP_ID <> :0", {group});
  OpenGrid("PROD", false);
  // Attaching the group tree makes the grid a drag source and lets it be limited to one group
  // before opening.
  Grid->AttachGroupTree();
  EXPECT_TRUE(Grid->DragFrom());
  Grid->SetGroupId(group);
  Grid->Open();
  Grid->GotoEnd();
  const int count = Grid->Count();
  EXPECT_EQ(count, Int("select count(*) from PROD where PRODGRP_ID = :0", {group}));
  Grid->SetRecId(Grid->Model->RecIdAt(0));
  const Variant moved = Grid->RecId();
  ASSERT_TRUE(Grid->CanDrag());
  // Onto its own group: nothing happens.
  Grid->DropOnGroup(group);
  EXPECT_EQ(Grid->Count(), count);
  // Dropping on another group rewrites the product's group in the database, removes the row and
  // focuses the new first row.
  Grid->DropOnGroup(other);
  EXPECT_EQ(Scalar("select PRODGRP_ID from PROD where PROD_ID = :0", {moved}), Variant(other));
  EXPECT_EQ(Grid->Count(), count - 1);
  EXPECT_EQ(Focused(), 0);
  EXPECT_NE(Grid->RecId(), moved);
  EXPECT_FALSE(DB->InTransaction());
  // The dragged row carries its record's key.
  std::unique_ptr<QMimeData> mime(Grid->Model->mimeData({Grid->Model->index(0, 0)}));
  // The payload is the key's string form in Latin-1, under the model's record-key type.
  EXPECT_EQ(mime->data(TTblModel::kRecIdMime), Grid->RecId().toString().toLatin1());
}

TEST_F(WinTblTest, DeletingADealLineSaysWhatGoesWithIt) {
  LoginAs("sokolova");
  // The lowest deal line with both payments and shipments, so the question names both.
  const int line =
      Int("select min(L.DEALPROD_ID) from DEALPROD L "
          "where exists (select * from PRODPAYM P where P.DEALPROD_ID = L.DEALPROD_ID) "
          "and exists (select * from PRODSHIP S where S.DEALPROD_ID = L.DEALPROD_ID)");
  const QString shares = " where DEALPROD_ID = :0";
  const int paid = Int("select count(*) from PRODPAYM" + shares, {line});
  const int shipped = Int("select count(*) from PRODSHIP" + shares, {line});
  // Filled with counts read before deleting; for example, 2 payments and 1 shipment put 2 and 1 in
  // the two places.
  const QString question = QStringLiteral(
                               "Удалить запись? Вместе с ней будут удалены: \"Оплаты товаров\" — "
                               "%1, \"Отгрузки товаров\" — %2.")
                               .arg(paid)
                               .arg(shipped);
  OpenGrid("DEALPROD");
  Grid->Model->Filter().RootFilterTree = TFilterTree::CreateByParam(
      0, Obj("DEALPROD")->GetFldByField("DEALPROD_ID"), false, fttEqual, line);
  Grid->btReopenClick();
  Grid->SetRecId(line);
  ASSERT_EQ(Grid->RecId(), Variant(line));
  {
    ModalScript script;
    script.Then(Box("Подтверждение", question, QMessageBox::No));
    // Each script is scoped to one key, so its step is used by that delete alone.
    Key(Qt::Key_Delete);
  }
  EXPECT_EQ(Int("select count(*) from PRODPAYM" + shares, {line}), paid) << "No keeps them";
  {
    ModalScript script;
    script.Then(Box("Подтверждение", question, QMessageBox::Yes));
    Key(Qt::Key_Delete);
  }
  // Yes removes the line together with its payment and shipment rows.
  EXPECT_EQ(Int("select count(*) from DEALPROD" + shares, {line}), 0);
  EXPECT_EQ(Int("select count(*) from PRODPAYM" + shares, {line}), 0);
  EXPECT_EQ(Int("select count(*) from PRODSHIP" + shares, {line}), 0);
  // A shipment share takes nothing: the question is the plain one.
  OpenGrid("PRODSHIP");
  Grid->SetRecId(Grid->Model->RecIdAt(0));
  ModalScript script;
  // With nothing depending on the row, the question carries no list.
  script.Then(Box("Подтверждение", "Удалить запись?", QMessageBox::No));
  Key(Qt::Key_Delete);
}

}  // namespace

TEST_F(WinTblTest, NumberCellsStandRightInTheProgramLocaleAndEditAsPlainDigits) {
  LoginAs("sokolova");
  const int deal = Int("select min(DEAL_ID) from DEAL");
  InTransaction([&] {
    // 12345675000 units read as 1234567.5, which the cases below show with two decimals.
    Write("update DEAL set DEAL_SUM = :0 where DEAL_ID = :1",
          {Variant(Fixed4::FromUnits(12345675000)), deal});
  });
  // The locale is changed for the whole process, so the previous default is restored when the test
  // ends, even after a failed assertion.
  const auto restore = qScopeGuard([before = QLocale()] { QLocale::setDefault(before); });
  const struct {
    QLocale Locale;
    const char* Shown;
  } cases[] = {{QLocale(QLocale::Russian, QLocale::Russia), "1\u00a0234\u00a0567,50"},
               {QLocale(QLocale::English, QLocale::UnitedStates), "1,234,567.50"},
               {QLocale(QLocale::German, QLocale::Germany), "1.234.567,50"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Shown);
    // The grid is reopened after each switch so its cells are formatted in the new locale.
    ApplyProgramLocale(c.Locale);
    OpenGrid("DEAL");
    Grid->GotoEnd();
    int row = -1;
    for (int i = 0; i < Grid->Count() && row < 0; ++i)
      if (Grid->Model->RecIdAt(i) == Variant(deal)) row = i;
    ASSERT_GE(row, 0);
    const QModelIndex sum = Grid->Model->index(row, Column("DEAL_SUM"));
    EXPECT_EQ(sum.data().toString(), QString::fromUtf8(c.Shown));
    EXPECT_EQ(sum.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    // Typing starts from digits that read back as they are.
    const QString edit = sum.data(Qt::EditRole).toString();
    // The edit text has no group separators, uses the locale's decimal point and drops trailing
    // zeros, e.g. "1234567,5" in the Russian case.
    EXPECT_EQ(edit, QString("1234567") + c.Locale.decimalPoint() + "5");
    // Parsing the edit text for this numeric type gives back the exact stored value.
    EXPECT_EQ(DB->StrToVarByFldType(edit, ftNum182), Variant(Fixed4::FromUnits(12345675000)));
    // Texts stay at the left.
    EXPECT_FALSE(Grid->Model->index(row, Column("DEAL_NUM")).data(Qt::TextAlignmentRole).isValid());
  }
}

TEST_F(WinTblTest, AColumnIsAsWideAsItsCaptionUpToALimit) {
  LoginAs("zuvard");
  OpenGrid("DEALPROD");
  QHeaderView* header = Grid->vt->horizontalHeader();
  int widened = 0;
  for (int c = 0; c < Grid->Model->columnCount(); ++c) {
    const QString caption = Grid->Model->headerData(c, Qt::Horizontal).toString();
    // The width the field type alone would give.
    const int byType = ColumnWidth(Grid->Model->ColumnFldType(c));
    const int width = Grid->vt->columnWidth(c);
    EXPECT_GE(width, byType) << caption.toStdString();
    // Never below the type width, at least the caption's hint unless that exceeds the cap, and
    // never wider than the larger of the two. E.g. type width 70, cap 200 and hint 120 allow 120
    // to 200.
    EXPECT_GE(width, std::min(header->sectionSizeHint(c), MaxCaptionColumnWidth))
        << caption.toStdString();
    EXPECT_LE(width, std::max(byType, MaxCaptionColumnWidth)) << caption.toStdString();
    // The caption's text itself fits beside the header's margins.
    if (header->sectionSizeHint(c) <= MaxCaptionColumnWidth) {
      EXPECT_GT(width, header->fontMetrics().horizontalAdvance(caption)) << caption.toStdString();
    }
    if (width > byType) ++widened;
  }
  // At least one caption must widen its column, so the widening is exercised.
  EXPECT_GT(widened, 0);
}
