// "Права доступа": one user's rights on one object, edited in a tree of check boxes, radio
// buttons and level menus and written when the user, the object or the window changes.
#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QSplitter>
#include <QTimer>
#include <csignal>

#include "acctest.h"
#include "app/mdilist.h"
#include "app/termsignals.h"
#include "meta/obj.h"
#include "meta/objlist.h"
#include "ui/mdi.h"

namespace {

using AccWindow = AccTest;

// The rights tree of a user with settings per owner on deals (ivanov's as the demo has them).
const char* const kIvanovDeals =
    "[x] Добавление записей\n"
    "Записи без владельца\n"
    "  (*) Нет доступа\n"
    "  ( ) Просмотр в таблице\n"
    "  ( ) Просмотр карточки\n"
    "  ( ) Изменение\n"
    "  ( ) Полный доступ\n"
    "Записи с владельцем\n"
    "  ( ) Нет доступа\n"
    "  ( ) Просмотр в таблице\n"
    "  ( ) Просмотр карточки\n"
    "  ( ) Изменение\n"
    "  ( ) Полный доступ\n"
    "  (*) По владельцам\n"
    "    [v] (Все пользователи)\n"
    "      [v] (Отдел продаж)\n"
    "        [v] (Руководители продаж)\n"
    "          [v] Соколова Анна Викторовна\n"
    "        [v] (Менеджеры)\n"
    "          [v] Иванов Сергей Петрович: Полный доступ\n"
    "      [v] (Бухгалтерия)\n"
    "        [v] Орлова Елена Николаевна\n"
    "      [v] Администратор\n"
    "Изменение иерархии";

// Opens the window as zuvard and checks that it is unique in the MDI area. It then checks the
// group tree's order, that the root is expanded, and that the object list holds exactly the
// captions of the objects for which Meta() is false, in DB->ObjList order. Last it checks the hint
// label and the tree tooltip.
TEST_F(AccWindow, ShowsGroupsUsersAndDataObjectsOnceAndSaysWhenChangesApply) {
  Start("zuvard");
  TMDIAcc& acc = OpenAcc();
  EXPECT_EQ(acc.windowTitle(), "Права доступа");
  // At most one such window.
  EXPECT_EQ(&OpenAcc(), &acc);
  // Triggering the menu item a second time must bring the existing window to the front; a
  // subwindow count of one shows that no second window was added.
  EXPECT_EQ(Form->Area()->subWindowList().size(), 1);

  QStringList groups;
  // QTreeWidgetItemIterator walks the tree depth first in pre-order, so each group is followed by
  // its subgroups and users before its next sibling, which gives the order of the expected list.
  for (QTreeWidgetItemIterator it(acc.WinTreeGrpUsr->vt); *it; ++it) groups << (*it)->text(0);
  EXPECT_EQ(groups,
            (QStringList{"(Все пользователи)", "(Отдел продаж)", "(Руководители продаж)",
                         "Соколова Анна Викторовна", "(Менеджеры)", "Иванов Сергей Петрович",
                         "(Бухгалтерия)", "Орлова Елена Николаевна", "Администратор"}));
  EXPECT_TRUE(acc.WinTreeGrpUsr->vt->topLevelItem(0)->isExpanded());

  QStringList objects, expected;
  for (int i = 0; i < acc.WinObjAcc->vt->topLevelItemCount(); ++i)
    objects << acc.WinObjAcc->vt->topLevelItem(i)->text(0);
  // The expected list comes from the loaded object list rather than a fixed text, so only the set
  // rule (Meta() false) is fixed; the two lines below pin one object that must be in and one that
  // must stay out.
  for (const auto& obj : *DB->ObjList)
    if (!obj->Meta()) expected << obj->Capt();
  EXPECT_EQ(objects, expected);
  EXPECT_TRUE(objects.contains("Сделка"));
  EXPECT_FALSE(objects.contains("Доступ к объекту"));
  EXPECT_EQ(acc.WinObjAcc->width(), 230);

  // Nothing chosen: the tree without check elements.
  EXPECT_EQ(Shown(*acc.WinUsrObjAcc).split('\n').first(), "Добавление записей");
  const QString hint =
      "Изменения сохраняются при выборе другого пользователя или объекта и при уходе из окна. "
      "Права действуют с очередного запроса пользователя к данным, признак администратора — со "
      "следующего входа в программу.";
  EXPECT_EQ(acc.WinUsrObjAcc->lbHint->text(), hint);
  EXPECT_TRUE(acc.WinUsrObjAcc->lbHint->isVisible());
  EXPECT_EQ(acc.WinUsrObjAcc->vt->toolTip(), hint);
}

// Checks that ivanov's stored deal rights are shown exactly as kIvanovDeals, and that choosing a
// group clears the user id and every check element, so the later switches find nothing to save.
TEST_F(AccWindow, ShowsTheStoredRightsAndAGroupChosenShowsNoCheckElementsAndSavesNothing) {
  Start("zuvard");
  TMDIAcc& acc = OpenAcc();
  TWinUsrObjAcc& win = *acc.WinUsrObjAcc;
  // Snapshot of every UOA, UGA and UUA row, taken before any choice, so the comparison at the end
  // proves that nothing was written.
  const QString stored = AllRights();
  Choose(acc.WinObjAcc->vt, "Сделка");
  Choose(acc.WinTreeGrpUsr->vt, "Иванов Сергей Петрович");
  EXPECT_EQ(Shown(win), kIvanovDeals);
  // The chosen user's id is 3; the later tests use this id in their SQL for ivanov's rows.
  EXPECT_EQ(win.UsrId(), Variant(3));

  // A group: the same tree, no check element anywhere, and the levels of no user.
  Choose(acc.WinTreeGrpUsr->vt, "(Менеджеры)");
  EXPECT_TRUE(win.UsrId().isNull());
  const QString group = Shown(win);
  EXPECT_FALSE(group.contains("[") || group.contains("(*)") || group.contains("( )"))
      << group.toStdString();
  // A user's own level appears as a ": level" suffix on the node text, so no colon means no levels
  // are shown.
  EXPECT_FALSE(group.contains(": ")) << "no levels of a user are shown";
  // Nothing editable; choosing another object and back writes nothing.
  for (QTreeWidgetItemIterator it(win.vt); *it; ++it)
    EXPECT_FALSE((*it)->flags() & Qt::ItemIsUserCheckable) << (*it)->text(0).toStdString();
  // Each of these switches would save the window if it were modified; the comparison after close
  // shows that a group's view leaves nothing to write.
  Choose(acc.WinObjAcc->vt, "Клиент");
  Choose(acc.WinTreeGrpUsr->vt, "Иванов Сергей Петрович");
  acc.close();
  EXPECT_EQ(AllRights(), stored);
}

// Shows a user with no settings row for products, then deal lines, which have no rights of their
// own, then deals, and proves that looking writes nothing.
TEST_F(AccWindow, AUserWithoutSettingsAndObjectsWithoutOwnerOrHierarchy) {
  Start("zuvard");
  const int prod = DB->ObjList->GetObjByTable("PROD")->Id();
  // Removes user 4's settings row for products. Orlova is chosen below and is user 4, as the
  // signal test's query shows, so she has no stored row for this object.
  ExecWrite(QString("delete from UOA where USR_ID = 4 and OBJ_ID = %1").arg(prod));
  // Taken after the delete, so the check at the end compares against the state without that row.
  const QString stored = AllRights();
  TMDIAcc& acc = OpenAcc();
  TWinUsrObjAcc& win = *acc.WinUsrObjAcc;
  Choose(acc.WinTreeGrpUsr->vt, "Орлова Елена Николаевна");
  // Products have a hierarchy and no owner field: the own part has no check elements.
  Choose(acc.WinObjAcc->vt, "Товар");
  // The defaults of a user without a row: adding is unticked and the no-owner radio is on "Нет
  // доступа". The owner section is plain text because products have no owner field. The hierarchy
  // line keeps a check box because products have a hierarchy.
  EXPECT_EQ(Shown(win),
            "[ ] Добавление записей\n"
            "Записи без владельца\n"
            "  (*) Нет доступа\n"
            "  ( ) Просмотр в таблице\n"
            "  ( ) Просмотр карточки\n"
            "  ( ) Изменение\n"
            "  ( ) Полный доступ\n"
            "Записи с владельцем\n"
            "  Нет доступа\n"
            "  Просмотр в таблице\n"
            "  Просмотр карточки\n"
            "  Изменение\n"
            "  Полный доступ\n"
            "  По владельцам\n"
            "    (Все пользователи)\n"
            "      (Отдел продаж)\n"
            "        (Руководители продаж)\n"
            "          Соколова Анна Викторовна\n"
            "        (Менеджеры)\n"
            "          Иванов Сергей Петрович\n"
            "      (Бухгалтерия)\n"
            "        Орлова Елена Николаевна\n"
            "      Администратор\n"
            "[ ] Изменение иерархии");
  // Deal lines follow their deal's rights, which the tree says; deals have an owner field
  // and no hierarchy.
  Choose(acc.WinObjAcc->vt, "Товар сделки");
  const QStringList lines = Shown(win).split('\n');
  // The first line names the parent object, and the last line has no mark because deals have no
  // hierarchy.
  EXPECT_EQ(lines.first(), "Строки следуют правам объекта \"Сделка\"");
  EXPECT_TRUE(win.AccParentNode->toolTip(0).contains("\"Сделка\""));
  EXPECT_EQ(lines.last(), "Изменение иерархии");
  Choose(acc.WinObjAcc->vt, "Сделка");
  EXPECT_EQ(Shown(win).split('\n').first(), "[ ] Добавление записей");
  // Orlova's stored no-owner level for deals is "Просмотр карточки", so that radio is on and the
  // next one is off.
  EXPECT_TRUE(Shown(win).contains("  (*) Просмотр карточки\n  ( ) Изменение"));
  EXPECT_TRUE(Shown(win).contains("    [v] (Все пользователи)"));
  EXPECT_TRUE(Shown(win).endsWith("\nИзменение иерархии"));
  acc.close();
  // Looking wrote nothing, not even for the user without settings.
  EXPECT_EQ(AllRights(), stored);
}

// Radios, the add check box and the owner level menus are edited in turn for ivanov on deals. Each
// switch of user or object must write only the rows whose values changed, must add a row for a
// level that is given back, and must delete the row of a level that is taken away.
TEST_F(AccWindow, RadiosCheckBoxesAndLevelMenusWriteWhatChanged) {
  Start("zuvard");
  TMDIAcc& acc = OpenAcc();
  TWinUsrObjAcc& win = *acc.WinUsrObjAcc;
  const int deal = DB->ObjList->GetObjByTable("DEAL")->Id();
  const QString uga = "select count(*) from UGA",
                uua = "select list(UUA_ID || ':' || ACC_ID) from UUA";
  // The UGA count and the UUA id:level list are taken before any edit, so that the first save can
  // be shown to touch only the UOA settings row.
  const Variant ugaBefore = Scalar(uga), uuaBefore = Scalar(uua);
  Choose(acc.WinObjAcc->vt, "Сделка");
  Choose(acc.WinTreeGrpUsr->vt, "Иванов Сергей Петрович");

  // A radio: the others of its group go off; a click on the one that is on keeps it on.
  Tick(win, win.NoOwnNode, "Просмотр в таблице");
  EXPECT_TRUE(
      Shown(win).contains("  ( ) Нет доступа\n  (*) Просмотр в таблице\n  ( ) Просмотр "
                          "карточки"));
  // A second space on the radio that is already on must not turn it off, since one radio of a
  // group is always on.
  Tick(win, win.NoOwnNode, "Просмотр в таблице");
  EXPECT_TRUE(Shown(win).contains("  (*) Просмотр в таблице"));
  EXPECT_TRUE(win.Modified());
  // Another user: only the settings row changed.
  Choose(acc.WinTreeGrpUsr->vt, "Соколова Анна Викторовна");
  // Switching the user saved the window and cleared its modified flag; the stored no-owner level
  // for user 3 is now the SID "ReadTable".
  EXPECT_FALSE(win.Modified());
  EXPECT_EQ(Scalar("select A.ACC_SID from UOA join ACC A on A.ACC_ID = UOA.NOOWNACC_ID where "
                   "USR_ID = 3 and OBJ_ID = :0",
                   {deal}),
            Variant("ReadTable"));
  EXPECT_EQ(Scalar(uga), ugaBefore);
  EXPECT_EQ(Scalar(uua), uuaBefore);

  // Level menus: a user's offers "Как у группы", a group's "Нет доступа".
  Choose(acc.WinTreeGrpUsr->vt, "Иванов Сергей Петрович");
  // A space on a user node inside the owner part pops up that node's level menu instead of
  // toggling a check, and CheckedButtonNode records which node the menu is for.
  Tick(win, Find(win.vt, "Соколова Анна Викторовна"));
  ASSERT_TRUE(win.pmUsr->isVisible());
  EXPECT_EQ(win.CheckedButtonNode(), Find(win.vt, "Соколова Анна Викторовна"));
  QStringList levels;
  for (QAction* a : win.pmUsr->actions()) levels << a->text();
  EXPECT_EQ(levels, (QStringList{"Как у группы", "Просмотр в таблице", "Просмотр карточки",
                                 "Изменение", "Полный доступ"}));
  // The menu is hidden by hand before the next space, so that SetLevel can tell which of the two
  // menus is open.
  win.pmUsr->hide();
  Tick(win, Find(win.vt, "(Бухгалтерия)"));
  ASSERT_TRUE(win.pmGrp->isVisible());
  EXPECT_EQ(win.pmGrp->actions().first()->text(), "Нет доступа");
  win.pmGrp->hide();
  EXPECT_FALSE(win.Modified()) << "opening a menu is no change";

  SetLevel(win, "Соколова Анна Викторовна", "Просмотр карточки");
  SetLevel(win, "(Бухгалтерия)", "Изменение");
  // "Как у группы" removes ivanov's own level, so his node loses its ": Полный доступ" suffix.
  SetLevel(win, "Иванов Сергей Петрович: Полный доступ", "Как у группы");
  EXPECT_TRUE(Shown(win).contains("          [v] Соколова Анна Викторовна: Просмотр карточки\n"));
  EXPECT_TRUE(Shown(win).contains("      [v] (Бухгалтерия): Изменение\n"));
  EXPECT_TRUE(Shown(win).contains("          [v] Иванов Сергей Петрович\n"));
  // "Добавление записей" was ticked in the stored tree, so this space unticks it.
  Tick(win, win.AddNode);
  EXPECT_TRUE(Shown(win).startsWith("[ ] Добавление записей"));
  // Another object: the rows follow.
  Choose(acc.WinObjAcc->vt, "Клиент");
  // ivanov's UOA row for deals; every following check reads the UUA and UGA rows that hang on it.
  const Variant uoa = Scalar("select UOA_ID from UOA where USR_ID = 3 and OBJ_ID = :0", {deal});
  EXPECT_EQ(Int("select UOA_ADD from UOA where UOA_ID = :0", {uoa}), 0);
  // Only Sokolova's row is left, user 2 at "ReadCard"; ivanov's "Полный доступ" row was deleted
  // when his level went back to the group's.
  EXPECT_EQ(Scalar("select list(U.USR_ID || '=' || A.ACC_SID) from UUA U join ACC A on "
                   "A.ACC_ID = U.ACC_ID where U.UOA_ID = :0",
                   {uoa}),
            Variant("2=ReadCard"));
  // The new group row for the accounting group (group id 5) at "Edit".
  EXPECT_EQ(Scalar("select list(G.USRGRP_ID || '=' || A.ACC_SID) from UGA G join ACC A on "
                   "A.ACC_ID = G.ACC_ID where G.UOA_ID = :0",
                   {uoa}),
            Variant("5=Edit"));

  // Given back, a level makes a new row; taken away, it deletes it.
  Choose(acc.WinObjAcc->vt, "Сделка");
  EXPECT_TRUE(Shown(win).contains("[v] Соколова Анна Викторовна: Просмотр карточки"));
  SetLevel(win, "Иванов Сергей Петрович", "Изменение");
  // "Нет доступа" on a group takes its level away, so the UGA row written above must be deleted at
  // the next switch.
  SetLevel(win, "(Бухгалтерия): Изменение", "Нет доступа");
  Choose(acc.WinObjAcc->vt, "Клиент");
  EXPECT_EQ(Scalar("select list(U.USR_ID || '=' || A.ACC_SID) from UUA U join ACC A on "
                   "A.ACC_ID = U.ACC_ID where U.UOA_ID = :0 and U.USR_ID = 3",
                   {uoa}),
            Variant("3=Edit"));
  // The group's only row for this UOA is gone, which shows the delete as well as the new user row
  // above.
  EXPECT_EQ(Int("select count(*) from UGA where UOA_ID = :0", {uoa}), 0);
}

// Ticking alone writes nothing. Making another MDI window active saves the change, and closing the
// rights window saves the next change too.
TEST_F(AccWindow, ChangesAreSavedWhenTheWindowIsLeftAndWhenItCloses) {
  Start("zuvard");
  TMDIAcc& acc = OpenAcc();
  TWinUsrObjAcc& win = *acc.WinUsrObjAcc;
  const int curr = DB->ObjList->GetObjByTable("CURR")->Id();
  // UOA_ADD of user 2 (Sokolova) for currencies, read after each step to see when the tick reaches
  // the database.
  const QString add = QString("select UOA_ADD from UOA where USR_ID = 2 and OBJ_ID = %1").arg(curr);
  Choose(acc.WinObjAcc->vt, "Валюта");
  Choose(acc.WinTreeGrpUsr->vt, "Соколова Анна Викторовна");
  ASSERT_EQ(Int(add), 0);
  Tick(win, win.AddNode);
  EXPECT_EQ(Int(add), 0);
  // Another window in front.
  QPointer<TMDI> deals = MDIList->Show(mtData, DB->ObjList->GetObjByTable("DEAL"));
  Form->Area()->setActiveSubWindow(deals);
  // Activating the other window wrote the tick (0 → 1) and cleared the modified flag.
  EXPECT_EQ(Int(add), 1);
  EXPECT_FALSE(win.Modified());

  Form->Area()->setActiveSubWindow(&acc);
  Tick(win, win.AddNode);
  QPointer<TMDIAcc> window(&acc);
  window->close();
  // The close completes asynchronously, so the test waits until the QPointer is null before it
  // reads the stored value.
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }));
  EXPECT_EQ(Int(add), 0);
}

// A level is set for a user who is then deleted, so the save can't be written. Both a user switch
// and an object switch must show an error, roll back, keep the edits and leave the previous choice
// selected.
TEST_F(AccWindow, AFailedSaveRollsBackKeepsTheChangesAndCancelsTheSwitch) {
  Start("zuvard");
  // A user who is deleted while the window shows him: his row can no longer be written.
  ExecWrite(
      "insert into USR (USR_ID, USR_LOGIN, USR_NAME, USRGRP_ID) values "
      "(next value for USR_ID, 'gone', 'Ушедший Пользователь', 4)");
  TMDIAcc& acc = OpenAcc();
  TWinUsrObjAcc& win = *acc.WinUsrObjAcc;
  Choose(acc.WinObjAcc->vt, "Клиент");
  Choose(acc.WinTreeGrpUsr->vt, "Иванов Сергей Петрович");
  Tick(win, win.NoOwnNode, "Просмотр карточки");
  SetLevel(win, "(Бухгалтерия)", "Просмотр в таблице");
  SetLevel(win, "Ушедший Пользователь", "Полный доступ");
  ExecWrite("delete from USR where USR_LOGIN = 'gone'");
  // Snapshot after the delete: a failed save must leave exactly these rows.
  const QString stored = AllRights();

  // The same failure is checked for each of the two choices that trigger a save.
  for (const char* target : {"user", "object"}) {
    SCOPED_TRACE(target);
    {
      ModalScript script;
      // The script answers the error box that the failed save shows, and checks its title.
      script.Then([](QDialog& ADialog) {
        auto* box = qobject_cast<QMessageBox*>(&ADialog);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Ошибка");
        box->button(QMessageBox::Ok)->click();
      });
      if (QString(target) == "user")
        Choose(acc.WinTreeGrpUsr->vt, "Соколова Анна Викторовна");
      else
        Choose(acc.WinObjAcc->vt, "Сделка");
    }
    // No transaction is left open, and the rows match the snapshot: the radio and group edits that
    // came before the failing row were rolled back too.
    EXPECT_FALSE(DB->InTransaction());
    EXPECT_EQ(AllRights(), stored);
    // The previous user and object stay chosen with their changes.
    EXPECT_EQ(acc.WinTreeGrpUsr->vt->currentItem()->text(0), "Иванов Сергей Петрович");
    // Both the tree's current item and the node that GrpUsrNode reports stay on ivanov, so a later
    // save still writes for user 3.
    EXPECT_EQ(acc.WinTreeGrpUsr->GrpUsrNode()->Capt, "Иванов Сергей Петрович");
    EXPECT_EQ(acc.WinObjAcc->vt->currentItem()->text(0), "Клиент");
    EXPECT_EQ(acc.WinObjAcc->Obj()->Table(), "CLIENT");
    EXPECT_EQ(win.UsrId(), Variant(3));
    EXPECT_TRUE(win.Modified());
    EXPECT_TRUE(Shown(win).contains("(*) Просмотр карточки"));
    EXPECT_TRUE(Shown(win).contains("[v] (Бухгалтерия): Просмотр в таблице"));
  }

  // Without the lost user's level the same changes are written at the next switch.
  SetLevel(win, "Ушедший Пользователь: Полный доступ", "Как у группы");
  Choose(acc.WinTreeGrpUsr->vt, "Соколова Анна Викторовна");
  EXPECT_FALSE(win.Modified());
  const int client = DB->ObjList->GetObjByTable("CLIENT")->Id();
  const Variant uoa = Scalar("select UOA_ID from UOA where USR_ID = 3 and OBJ_ID = :0", {client});
  // The radio edit reached UOA ("ReadCard"), and the accounting group row (group 5) was written on
  // the same UOA.
  EXPECT_EQ(Scalar("select A.ACC_SID from UOA join ACC A on A.ACC_ID = UOA.NOOWNACC_ID where "
                   "UOA_ID = :0",
                   {uoa}),
            Variant("ReadCard"));
  EXPECT_EQ(Int("select count(*) from UGA where UOA_ID = :0 and USRGRP_ID = 5", {uoa}), 1);
}

// SIGTERM arrives while the level menu is up and a nested QMenu::exec loop runs. The test checks
// that the menu object survives until exec returns, that the main form closes and disconnects, and
// that the pending radio edit was saved.
TEST_F(AccWindow, ASignalWithALevelMenuOpenSavesAndEndsCleanly) {
  Start("zuvard");
  // TTerminateSignals calls Form->Terminate() when a termination signal is handled.
  TTerminateSignals terminate([this] { Form->Terminate(); });
  TMDIAcc& acc = OpenAcc();
  TWinUsrObjAcc& win = *acc.WinUsrObjAcc;
  const int deal = DB->ObjList->GetObjByTable("DEAL")->Id();
  Choose(acc.WinObjAcc->vt, "Сделка");
  Choose(acc.WinTreeGrpUsr->vt, "Орлова Елена Николаевна");
  Tick(win, win.NoOwnNode, "Изменение");
  Tick(win, Find(win.vt, "Соколова Анна Викторовна"));
  ASSERT_TRUE(win.pmUsr->isVisible());

  // A menu that runs an event loop of its own (exec) over the window is closed first, and
  // the window goes only once it has returned.
  QPointer<QMenu> menu = new QMenu(&win);
  menu->addAction("Пункт");
  // The zero-delay timer fires only once exec's own loop is running, so the signal arrives inside
  // it.
  QTimer::singleShot(0, [] { std::raise(SIGTERM); });
  QAction* chosen = menu->exec(win.vt->viewport()->mapToGlobal(QPoint(10, 10)));
  // exec returns null because the menu was closed without a choice.
  EXPECT_EQ(chosen, nullptr);
  EXPECT_FALSE(menu.isNull()) << "the menu was freed while its event loop ran";
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Form->isVisible(); }));
  EXPECT_FALSE(Form->Inited());
  EXPECT_FALSE(DB->Connected());
  // The form disconnected on the way out, so the test reconnects only to read the saved level, and
  // disconnects again.
  DB->Connect();
  EXPECT_EQ(Scalar("select A.ACC_SID from UOA join ACC A on A.ACC_ID = UOA.NOOWNACC_ID where "
                   "USR_ID = 4 and OBJ_ID = :0",
                   {deal}),
            Variant("Edit"));
  DB->Disconnect();
}

}  // namespace

namespace {

// A mouse click on the indicator area of a radio or of a level button node must act as a space on
// it.
TEST_F(AccWindow, AMouseClickOnARadioOrALevelButtonActsAsTheSpaceKey) {
  Start("zuvard");
  TMDIAcc& acc = OpenAcc();
  TWinUsrObjAcc& win = *acc.WinUsrObjAcc;
  Choose(acc.WinObjAcc->vt, "Сделка");
  Choose(acc.WinTreeGrpUsr->vt, "Орлова Елена Николаевна");
  // The radio and the button are drawn where a check box would be, and answer there.
  auto click = [&](QTreeWidgetItem* AItem) {
    const QRect rect = win.vt->visualItemRect(AItem);
    const int size = win.vt->style()->pixelMetric(QStyle::PM_IndicatorWidth);
    QTest::mouseClick(win.vt->viewport(), Qt::LeftButton, {},
                      QPoint(rect.left() + 2 + size / 2, rect.center().y()));
  };
  // child(4) is the fifth radio of the no-owner group, "Полный доступ".
  click(win.NoOwnNode->child(4));
  EXPECT_TRUE(
      Shown(win).contains("  ( ) Просмотр карточки\n  ( ) Изменение\n  (*) Полный доступ\n"
                          "Записи с владельцем"));
  EXPECT_TRUE(win.Modified());
  // A group node's click opens the group menu; it is hidden again so that no popup stays open
  // after the test.
  click(Find(win.vt, "(Отдел продаж)"));
  EXPECT_TRUE(win.pmGrp->isVisible());
  win.pmGrp->hide();
}

// Stored rights that name a user missing from the group tree must stop the load with an error that
// names the UUA row. The view then shows no check elements and has no changes.
TEST_F(AccWindow, AStoredRowOfAUserOutsideTheTreeIsNamedAndNothingIsEditable) {
  Start("zuvard");
  // A user whose group was deleted belongs to none and is missing from the tree.
  ExecWrite("update USR set USRGRP_ID = null where USR_LOGIN = 'ivanov'");
  const int deal = DB->ObjList->GetObjByTable("DEAL")->Id();
  // Copies a UUA row for user 3 onto user 2's deal settings row, with the no-owner level as its
  // access.
  ExecWrite(QString("insert into UUA (UUA_ID, UOA_ID, USR_ID, ACC_ID) select next value for "
                    "UUA_ID, UOA_ID, 3, NOOWNACC_ID from UOA where USR_ID = 2 and OBJ_ID = %1")
                .arg(deal));
  // The id of the row just inserted, which the expected error text quotes.
  const Variant row = Scalar("select max(UUA_ID) from UUA");
  TMDIAcc& acc = OpenAcc();
  TWinUsrObjAcc& win = *acc.WinUsrObjAcc;
  Choose(acc.WinObjAcc->vt, "Сделка");
  {
    ModalScript script;
    script.Then(ErrorBox(QString("Права доступа не загружены: запись UUA с кодом %1 относится к "
                                 "пользователю с кодом 3, которого нет в дереве групп и "
                                 "пользователей (у пользователя не указана группа).")
                             .arg(row.toString())));
    // Loading Sokolova's deal rights meets the orphan row; the script checks the error box it
    // raises.
    Choose(acc.WinTreeGrpUsr->vt, "Соколова Анна Викторовна");
  }
  // After the failed load nothing can be edited and nothing is marked modified.
  const QString shown = Shown(win);
  EXPECT_FALSE(shown.contains("[") || shown.contains("(*)")) << shown.toStdString();
  EXPECT_FALSE(win.Modified());
}

}  // namespace
