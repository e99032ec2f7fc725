#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QMessageBox>
#include <QPointer>
#include <QSplitter>
#include <QTest>

#include "config/wincardfld.h"
#include "config/winobjtempl.h"
#include "configtest.h"
#include "support/expect.h"
#include "ui/tblmodel.h"
#include "ui/windata.h"

namespace {

class ConfigWindow : public ConfigTest {};

}  // namespace

TEST_F(ConfigWindow, ListsTheObjectsAndShowsTheSixPagesOfTheFocusedOne) {
  Start("zuvard");
  TMDIConfig& config = OpenConfig();
  // The menu item again brings the same window to the front.
  EXPECT_EQ(&OpenConfig(), &config);
  EXPECT_EQ(Form->Area()->subWindowList().size(), 1);

  EXPECT_EQ(config.focusWidget(), config.WinTblObj->vt);
  EXPECT_EQ(config.pcObj->count(), 1);
  EXPECT_EQ(config.pcObj->tabText(0), "Объекты");
  // At least 200 pixels, and wide enough that neither its tool bar nor its columns are cut.
  EXPECT_GE(config.pcObj->width(), 200);
  EXPECT_GE(config.pcObj->width(), config.pcObj->sizeHint().width());
  EXPECT_GE(config.WinTblObj->vt->viewport()->width(),
            config.WinTblObj->vt->horizontalHeader()->length());
  QStringList tabs;
  for (int i = 0; i < config.pc->count(); ++i) tabs << config.pc->tabText(i);
  EXPECT_EQ(tabs.join(", "),
            "Поля, Подчиненные связи, Главные связи, Карточки, Таблицы, Наборы деталей");

  struct Page {
    TWinTbl* Grid;
    const char* Rows;  // the focused object's rows, by hand
  } pages[] = {
      {config.WinTblFld, "select count(*) from FLD where OBJ_ID = :0"},
      {config.WinTblDepChildObj, "select count(*) from DEP where OBJ_ID = :0"},
      {config.WinTblParent,
       "select count(*) from DEP D join FLD F on F.FLD_ID = D.FLD_ID where F.OBJ_ID = :0"},
      {config.WinTblCard, "select count(*) from CARD where OBJ_ID = :0"},
      {config.WinTblTbl, "select count(*) from TBL where OBJ_ID = :0"},
      {config.WinTblDetBook, "select count(*) from DETBOOK where OBJ_ID = :0"},
  };
  std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
  for (TWinTbl* grid : {static_cast<TWinTbl*>(config.WinTblObj), config.WinTblChildTbl})
    testers.push_back(std::make_unique<QAbstractItemModelTester>(
        grid->Model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal));
  // Nothing focused yet: the pages are empty.
  EXPECT_TRUE(config.WinTblObj->Model->Active());
  EXPECT_EQ(config.WinTblObj->CurrentObj, nullptr);
  for (const Page& page : pages) {
    testers.push_back(std::make_unique<QAbstractItemModelTester>(
        page.Grid->Model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal));
    EXPECT_FALSE(page.Grid->Model->Active()) << page.Rows;
  }

  for (const char* table : {"DEAL", "PROD"}) {
    SCOPED_TRACE(table);
    TObj* obj = DB->ObjList->GetObjByTable(table);
    FocusObj(config, obj->Id());
    EXPECT_EQ(config.WinTblObj->CurrentObj, obj);
    for (const Page& page : pages) {
      ASSERT_TRUE(page.Grid->Model->Active()) << page.Rows;
      page.Grid->GotoEnd();
      EXPECT_EQ(page.Grid->Count(), Int(page.Rows, {obj->Id()})) << page.Rows;
      EXPECT_GT(page.Grid->Count(), 0) << page.Rows;
    }
    // Links in which the object is the child are shown, never edited.
    config.WinTblParent->SetRecId(config.WinTblParent->Model->RecIdAt(0));
    ASSERT_FALSE(config.WinTblParent->RecId().isNull());
    for (TBtnType type : {btAdd, btEdit, btDel})
      EXPECT_FALSE(config.WinTblParent->WinToolBar->GetByBtnType(type)->Enabled()) << type;
    EXPECT_TRUE(config.WinTblFld->WinToolBar->GetByBtnType(btAdd)->Enabled());

    // A focused child link shows the layouts of its rows.
    const Variant link = config.WinTblDepChildObj->Model->RecIdAt(0);
    config.WinTblDepChildObj->SetRecId(link);
    ASSERT_TRUE(config.WinTblChildTbl->Model->Active());
    config.WinTblChildTbl->GotoEnd();
    EXPECT_EQ(config.WinTblChildTbl->Count(),
              Int("select count(*) from TBL where DEP_ID = :0", {link}));
    config.WinTblDepChildObj->SetRecId(Variant::Null());
    EXPECT_FALSE(config.WinTblChildTbl->Model->Active());
  }

  // No object focused: the pages close again.
  config.WinTblObj->SetRecId(Variant::Null());
  EXPECT_EQ(config.WinTblObj->CurrentObj, nullptr);
  for (const Page& page : pages) EXPECT_FALSE(page.Grid->Model->Active()) << page.Rows;
}

TEST_F(ConfigWindow, CatalogueRowsThatMakeTheSchemaOpenOnlyInTheirOwnCards) {
  Start("zuvard");
  MenuItem("miDevMode")->trigger();
  ASSERT_TRUE(DevMode);
  auto rows = [] {
    return Scalar("select list(FLD_ID || FLD_FIELD || FLDTYPE_ID || FLD_SIZE) from FLD")
               .toString() +
           Scalar("select list(OBJ_ID || OBJ_TABLE) from OBJ").toString();
  };
  const QString before = rows();
  const int tables = Int("select count(*) from RDB$RELATIONS");

  // "Поля" and "Объекты" from "Данные" open in their own cards, and the plain grid does not
  // delete them.
  struct Case {
    const char* Item;
    std::vector<TBtnType> Refused;
  } cases[] = {{"Поля", {btDel}}, {"Объекты", {btDel}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Item);
    ASSERT_NE(DataItem(c.Item), nullptr);
    DataItem(c.Item)->trigger();
    auto* window = qobject_cast<TMDIData*>(Form->Area()->currentSubWindow());
    ASSERT_NE(window, nullptr);
    TWinTbl& grid = *window->WinData->WinTbl;
    grid.SetRecId(grid.Model->RecIdAt(grid.Count() - 1));
    ASSERT_FALSE(grid.RecId().isNull());
    const QString refusal = QString(
                                "Записи объекта \"%1\" задают структуру базы данных: здесь "
                                "их нельзя ни изменить, ни удалить.")
                                .arg(c.Item);
    for (TBtnType command : c.Refused) {
      ModalScript script;
      script.Then(ErrorBox(refusal));
      Press(grid, command);
    }
  }
  EXPECT_EQ(rows(), before);
  EXPECT_EQ(Int("select count(*) from RDB$RELATIONS"), tables);

  // The same for links and delete rules; an object opens in the object card.
  for (const char* table : {"OBJ", "FLD", "DEP", "FKRULE"}) {
    SCOPED_TRACE(table);
    TObj* obj = DB->ObjList->GetObjByTable(table);
    if (WinCardRegistry().Find(table)) {
      EXPECT_NE(CreateWinCard(Form.get(), Form.get(), obj), nullptr);
      continue;
    }
    EXPECT_EQ(ErrorOf([&] { CreateWinCard(Form.get(), Form.get(), obj); }),
              QString("Записи объекта \"%1\" задают структуру базы данных: здесь их нельзя ни "
                      "изменить, ни удалить.")
                  .arg(obj->Capt2()));
  }
  EXPECT_NE(qobject_cast<TWinCardObj*>(
                CreateWinCard(Form.get(), Form.get(), DB->ObjList->GetObjByTable("OBJ")).get()),
            nullptr);
  EXPECT_NE(qobject_cast<TWinCardFld*>(
                CreateWinCard(Form.get(), Form.get(), DB->ObjList->GetObjByTable("FLD")).get()),
            nullptr);
  EXPECT_NE(qobject_cast<TWinCardDepChild*>(
                CreateWinCard(Form.get(), Form.get(), DB->ObjList->GetObjByTable("DEP")).get()),
            nullptr);
}

// A data window holds statements on its table and its hierarchy's table and points at their
// objects: a change of their structure waits until the window is closed, and goes through
// once it is.
TEST_F(ConfigWindow, AStructuralChangeWaitsForTheDataWindowThatReadsTheTable) {
  Start("zuvard");
  TObj* prod = DB->ObjList->GetObjByTable("PROD");
  ASSERT_TRUE(prod->HasTree());
  const QString grpTable = prod->GetObjTreeLink()->ParentObj()->Table();
  const QString groupColumn = prod->GetObjTreeLink()->ChildFld()->Field();
  QAction* item = DataItem("Товары (Спр.)");
  ASSERT_NE(item, nullptr);
  item->trigger();
  QPointer<QMdiSubWindow> data = Form->Area()->currentSubWindow();
  ASSERT_NE(qobject_cast<TMDIData*>(data.data()), nullptr);
  TMDIConfig& config = OpenConfig();
  FocusObj(config, prod->Id());
  const QString refusal =
      "Таблица объекта \"Товар\" используется открытым окном \"Товары\". Закройте окно и "
      "повторите.";

  auto switchOff = [&](ModalScript& AScript, bool ARefused) {
    AScript.Then([&, ARefused](QDialog& ACard) {
      Put(ACard, "OBJ_HASTREE", false);
      PressOk(ACard);
      EXPECT_EQ(ACard.isVisible(), ARefused);
      if (ARefused) Card(ACard).DropEdits();
    });
    if (ARefused) AScript.Then(ErrorBox(refusal));
    Press(*config.WinTblObj, btEdit);
  };
  {
    ModalScript script;
    switchOff(script, true);
  }
  EXPECT_TRUE(prod->HasTree());
  EXPECT_TRUE(TableExists(grpTable));
  EXPECT_TRUE(ColumnExists("PROD", groupColumn));
  // Deleting waits for it too.
  {
    ModalScript script;
    script.Then(ErrorBox(refusal));
    Press(*config.WinTblObj, btDel);
  }
  EXPECT_TRUE(TableExists("PROD"));

  data->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return data.isNull(); }));
  {
    ModalScript script;
    switchOff(script, false);
  }
  EXPECT_FALSE(prod->HasTree());
  EXPECT_FALSE(TableExists(grpTable));
  EXPECT_FALSE(ColumnExists("PROD", groupColumn));
  // The window opens again on the new structure.
  DataItem("Товары (Спр.)")->trigger();
  auto* again = qobject_cast<TMDIData*>(Form->Area()->currentSubWindow());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->WinData->WinTreeGrp, nullptr);
  EXPECT_GT(again->WinData->WinTbl->Count(), 0);
}

// The hierarchy is offered for reference books only, and never for the users.
TEST_F(ConfigWindow, TheObjectCardOffersTheHierarchyOnlyForReferenceBooks) {
  Start("zuvard");
  TMDIConfig& config = OpenConfig();
  struct Case {
    const char* Table;
    bool ReadOnly;
  } cases[] = {{"DEAL", true}, {"CLIENT", false}, {"PROD", false}, {"USR", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Table);
    TObj* obj = DB->ObjList->GetObjByTable(c.Table);
    FocusObj(config, obj->Id());
    ModalScript script;
    script.Then([&](QDialog& ACard) {
      auto& panel = static_cast<TWinAtrObj&>(*Card(ACard).WinAtr);
      ASSERT_EQ(panel.WCTHasTree, &Control(ACard, "OBJ_HASTREE"));
      ASSERT_EQ(panel.WCTRef, &Control(ACard, "OBJ_REF"));
      EXPECT_EQ(Control(ACard, "OBJ_HASTREE").Value(), Variant(obj->HasTree()));
      EXPECT_EQ(panel.WCTHasTree->ReadOnly(), c.ReadOnly);
      // The template editor offers the object's own fields.
      auto* templ = dynamic_cast<TWinCtrlTreeObjTempl*>(&Control(ACard, "OBJ_TEMPL"));
      ASSERT_NE(templ, nullptr);
      EXPECT_EQ(templ->Obj, obj);
      // A reference book that stops being one loses its hierarchy at once.
      if (obj->Ref() && !c.ReadOnly) {
        Put(ACard, "OBJ_REF", false);
        EXPECT_TRUE(panel.WCTHasTree->ReadOnly());
        EXPECT_EQ(Control(ACard, "OBJ_HASTREE").Value(), Variant(false));
      }
      Card(ACard).DropEdits();
    });
    Press(*config.WinTblObj, btEdit);
  }
}

// A structural change lets go of what the session reads (the read transaction restarts): a
// data window of another object goes on fetching its rows after those it shows, none twice.
TEST_F(ConfigWindow, AnotherDataWindowGoesOnFetchingAfterAStructuralChange) {
  Start("zuvard");
  DataItem("Сделки")->trigger();
  auto* data = qobject_cast<TMDIData*>(Form->Area()->currentSubWindow());
  ASSERT_NE(data, nullptr);
  TWinTbl& deals = *data->WinData->WinTbl;
  QAbstractItemModelTester tester(deals.Model.get(),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
  // A few rows at a time, so that the select stays open.
  deals.Model->Close();
  deals.Model->BatchSize = 3;
  deals.Model->Open(false);
  ASSERT_LT(deals.Count(), Int("select count(*) from DEAL"));
  ASSERT_TRUE(deals.Model->HasMore());

  // A new reference book with a hierarchy, then its hierarchy off: a change of existing tables.
  TMDIConfig& config = OpenConfig();
  {
    ModalScript script;
    script.Then([&](QDialog& ACard) {
      Put(ACard, "OBJ_CAPT", QStringLiteral("Склад"));
      Put(ACard, "OBJ_REF", true);
      Put(ACard, "OBJ_HASTREE", true);
      PressOk(ACard);
    });
    Press(*config.WinTblObj, btAdd);
  }
  TObj* store = config.WinTblObj->CurrentObj;
  ASSERT_NE(store, nullptr);
  ASSERT_TRUE(store->HasTree());
  {
    ModalScript script;
    script.Then([&](QDialog& ACard) {
      Put(ACard, "OBJ_HASTREE", false);
      PressOk(ACard);
    });
    Press(*config.WinTblObj, btEdit);
  }
  ASSERT_FALSE(store->HasTree());

  EXPECT_TRUE(deals.Model->HasMore());
  deals.GotoEnd();
  QStringList listed;
  for (int r = 0; r < deals.Count(); ++r) listed << deals.Model->RecIdAt(r).toString();
  EXPECT_EQ(listed.join(' '),
            Scalar("select list(DEAL_ID, ' ') from (select DEAL_ID from DEAL order by DEAL_ID)")
                .toString());
}

// The switch fails at its last statement (the name of the group column's foreign key is taken):
// everything it made goes back, the card stays open with the edit, and OK saves it once the
// name is free.
TEST_F(ConfigWindow, AFailedHierarchySwitchKeepsTheCardOpenAndChangesNothing) {
  Start("zuvard");
  MenuItem("miDevMode")->trigger();
  ASSERT_TRUE(DevMode);
  auto exec = [](const char* ASql) {
    TWriteBracket bracket;
    auto statement = DB->CreateIBSQLC();
    statement->SetSql(ASql);
    statement->ExecQuery();
    statement.reset();
    bracket.Commit();
  };
  TMDIConfig& config = OpenConfig();
  {
    ModalScript script;
    script.Then([&](QDialog& ACard) {
      Put(ACard, "OBJ_CAPT", QStringLiteral("Склад"));
      Put(ACard, "OBJ_TABLE", QStringLiteral("STORE"));
      Put(ACard, "OBJ_REF", true);
      PressOk(ACard);
    });
    Press(*config.WinTblObj, btAdd);
  }
  TObj* store = config.WinTblObj->CurrentObj;
  ASSERT_NE(store, nullptr);
  exec(
      "create table CLASH (CLASH_ID integer not null, constraint FK_STORE_STOREGRP_ID unique "
      "(CLASH_ID))");
  const int objects = DB->ObjList->Count();
  const int rows = Int("select count(*) from OBJ") + Int("select count(*) from FLD") +
                   Int("select count(*) from DEP");
  {
    ModalScript script;
    script
        .Then([&](QDialog& ACard) {
          Put(ACard, "OBJ_HASTREE", true);
          PressOk(ACard);
          EXPECT_TRUE(ACard.isVisible());
          EXPECT_FALSE(DB->InTransaction());
          EXPECT_FALSE(store->HasTree());
          EXPECT_EQ(DB->ObjList->Count(), objects);
          EXPECT_EQ(Int("select count(*) from OBJ") + Int("select count(*) from FLD") +
                        Int("select count(*) from DEP"),
                    rows);
          EXPECT_FALSE(TableExists("STOREGRP"));
          EXPECT_FALSE(ColumnExists("STORE", "STOREGRP_ID"));
          exec("drop table CLASH");
          PressOk(ACard);
          EXPECT_FALSE(ACard.isVisible());
        })
        .Then([](QDialog& ABox) {
          EXPECT_EQ(ABox.windowTitle(), "Ошибка");
          ABox.accept();
        });
    Press(*config.WinTblObj, btEdit);
  }
  EXPECT_TRUE(store->HasTree());
  EXPECT_TRUE(TableExists("STOREGRP"));
  EXPECT_EQ(Int("select count(*) from STOREGRP"), 1);
}
