/*
 * Provides a gtest fixture that builds the real main window over a test database, logs in through
 * the scripted login dialog and opens the configurator from its menu action. SetUp registers the
 * window classes before the main form is made from the database file's path, and TearDown destroys
 * the form before resetting the program flags. Start has to run before any menu or configurator
 * helper, because they all reach into an inited form. The remaining helpers query the engine's
 * system tables for tables, columns and sequences, reach a card's controls by field name, and
 * drive grids and tool bars as a user's click would.
 */
#pragma once
// The configurator driven through the real main window, as an administrator drives it.

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>
#include <memory>
#include <stdexcept>

#include "app/mainform.h"
#include "app/registrations.h"
#include "config/mdiconfig.h"
#include "config/wincardobj.h"
#include "config/wintblobj.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "guitest.h"
#include "meta/obj.h"
#include "meta/objlist.h"
#include "support/testdb.h"
#include "ui/winatr.h"
#include "ui/winbtns.h"
#include "ui/wincard.h"
#include "ui/winctrltree.h"
#include "ui/wintbl.h"

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterWindowClasses();
    Form = std::make_unique<TMainForm>(File.Path());
    Form->resize(1100, 760);
  }
  void TearDown() override {
    // The form is destroyed first, then the program-wide flags are reset, so each test starts from
    // the same state.
    Form.reset();
    ResetProgramFlags();
  }

  void Start(const QString& ALogin) {
    // The script has to exist before RunStartup, because the login dialog opens modally inside it
    // and is answered by the queued step with the password TestPassword gives for that login.
    ModalScript script;
    script.Then(LogIn(ALogin, TestPassword(ALogin)));
    RunStartup(*Form);
    // A fatal failure here returns from Start only; the calling test carries on unless it checks
    // for a fatal failure itself.
    ASSERT_TRUE(Form->Inited());
  }

  QAction* MenuItem(const char* AName) {
    auto* item = Form->findChild<QAction*>(QString::fromLatin1(AName));
    if (!item) throw std::runtime_error(std::string("no menu item ") + AName);
    return item;
  }

  // "Настройки" → "Конфигуратор"; the window in front.
  TMDIConfig& OpenConfig() {
    MenuItem("miConf")->trigger();
    // Triggering the action is expected to bring the configurator to the front of the MDI area at
    // once; a failed cast means another window, or none, is current.
    auto* window = qobject_cast<TMDIConfig*>(Form->Area()->currentSubWindow());
    if (!window) throw std::runtime_error("no configurator is in front");
    window->showMaximized();
    return *window;
  }

  // The item of "Данные" captioned AText; none when there is none.
  QAction* DataItem(const QString& AText) {
    auto* data = Form->findChild<QMenu*>(QStringLiteral("miData"));
    // The first action whose caption equals AText exactly is returned.
    for (QAction* a : data->actions())
      if (a->text() == AText) return a;
    return nullptr;
  }

  // Runs a one-value query with the positional parameters :0, :1 and so on bound from AValues in
  // order, and converts the result to int.
  static int Int(const QString& ASql, std::initializer_list<Variant> AValues = {}) {
    return VarAsInt(Scalar(ASql, AValues));
  }
  static bool TableExists(const QString& ATable) {
    return Int("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = :0", {ATable}) == 1;
  }
  static bool ColumnExists(const QString& ATable, const QString& AColumn) {
    return Int("select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = :0 and "
               "RDB$FIELD_NAME = :1",
               {ATable, AColumn}) == 1;
  }
  static bool SequenceExists(const QString& AName) {
    return Int("select count(*) from RDB$GENERATORS where RDB$GENERATOR_NAME = :0", {AName}) == 1;
  }

  static TWinCard& Card(QDialog& ADialog) {
    auto* card = qobject_cast<TWinCard*>(&ADialog);
    // A message box that came up in place of the card is reported with its text, so a refused open
    // shows why in the failure.
    if (auto* box = qobject_cast<QMessageBox*>(&ADialog); !card && box)
      throw std::runtime_error("a card was expected, a box came: " + box->text().toStdString());
    if (!card) throw std::runtime_error("a card was expected");
    return *card;
  }
  static TWinCtrlTree& Control(QDialog& ACard, const char* AField) {
    // Controls are found by field name (FLD_FIELD) through the card's attribute pane.
    TWinCtrlTree* w = Card(ACard).WinAtr->GetWinCtrlTreeByField(QString::fromLatin1(AField));
    if (!w) throw std::runtime_error(std::string("the card has no control of ") + AField);
    return *w;
  }
  // Puts AValue into the control as typing or a click would.
  static void Put(QDialog& ACard, const char* AField, const Variant& AValue) {
    Control(ACard, AField).SetValue(AValue);
  }
  static void PressOk(QDialog& ACard) { Card(ACard).WinBotBtns->GetButton(btOk)->click(); }

  // Focuses the row of object AId in the object grid.
  static void FocusObj(TMDIConfig& AConfig, int AId) {
    // The object grid's record id is set directly rather than by clicking a row; the assertion
    // fails if no row has that id.
    AConfig.WinTblObj->SetRecId(AId);
    ASSERT_EQ(AConfig.WinTblObj->RecId(), Variant(AId));
  }
  static void Press(TWinTbl& AGrid, TBtnType AType) {
    // Triggers the tool bar action of that button type, as a click on the button would.
    AGrid.WinToolBar->GetByBtnType(AType)->Btn->trigger();
  }

  TestDatabase File;
  std::unique_ptr<TMainForm> Form;
};
