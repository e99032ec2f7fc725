// An administrator builds a new object of the application inside the running program: through
// "Настройки" → "Конфигуратор" the object and its hierarchy become tables at once, appear in
// "Данные", lose and regain their hierarchy, change their template and go again.
#include <QMessageBox>
#include <QPointer>
#include <QTreeWidget>
#include <algorithm>

#include "config/winobjtempl.h"
#include "configtest.h"
#include "meta/templ.h"
#include "records/atrspecial.h"
#include "ui/winbtns.h"
#include "ui/wintreeobj.h"

namespace {

struct TCounts {
  int Obj, Fld, Dep, ObjValue;
  bool operator==(const TCounts& A) const {
    return Obj == A.Obj && Fld == A.Fld && Dep == A.Dep && ObjValue == A.ObjValue;
  }
};

class EndToEndConfigurator : public ConfigTest {
 protected:
  static TCounts Counts() {
    return {Int("select count(*) from OBJ"), Int("select count(*) from FLD"),
            Int("select count(*) from DEP"), Int("select count(*) from OBJVALUE")};
  }
  // An object of table ATable is in the catalogue in memory.
  static bool Loaded(const QString& ATable) {
    return std::any_of(DB->ObjList->begin(), DB->ObjList->end(),
                       [&](const auto& AObj) { return AObj->Table() == ATable; });
  }
};

}  // namespace

TEST_F(EndToEndConfigurator, AnAdministratorBuildsAnObjectWithItsHierarchyAndRemovesIt) {
  Start("zuvard");
  TMDIConfig& config = OpenConfig();
  EXPECT_EQ(config.windowTitle(), "Конфигуратор");
  const TCounts before = Counts();
  const int admins = Int("select count(*) from USR where USR_ADMIN = 1");
  ASSERT_GT(admins, 0);

  // A new reference book with a hierarchy, through the object card.
  {
    ModalScript script;
    script.Then([&](QDialog& ACard) {
      EXPECT_EQ(ACard.windowTitle(), "Объект");
      EXPECT_NE(qobject_cast<TWinCardObj*>(&ACard), nullptr);
      Put(ACard, "OBJ_CAPT", QStringLiteral("Склад"));
      Put(ACard, "OBJ_CAPT2", QStringLiteral("Склады"));
      Put(ACard, "OBJ_TABLE", QStringLiteral("STORE"));
      // The hierarchy is offered only once the object is a reference book.
      EXPECT_TRUE(Control(ACard, "OBJ_HASTREE").ReadOnly());
      Put(ACard, "OBJ_REF", true);
      EXPECT_FALSE(Control(ACard, "OBJ_HASTREE").ReadOnly());
      Put(ACard, "OBJ_HASTREE", true);
      PressOk(ACard);
    });
    Press(*config.WinTblObj, btAdd);
  }
  const int store = Int("select OBJ_ID from OBJ where OBJ_TABLE = 'STORE'");
  TObj* obj = DB->ObjList->GetObjById(store);
  ASSERT_TRUE(obj->HasTree());
  TObjLink* treeLink = obj->GetObjTreeLink();
  ASSERT_NE(treeLink, nullptr);
  TObj* grp = treeLink->ParentObj();
  const QString grpTable = grp->Table();
  const QString groupColumn = treeLink->ChildFld()->Field();
  EXPECT_EQ(config.WinTblObj->RecId(), Variant(store));
  EXPECT_EQ(config.WinTblObj->CurrentObj, obj);

  const TCounts created = Counts();
  EXPECT_EQ(created.Obj, before.Obj + 2);
  EXPECT_EQ(created.Fld, before.Fld + 6);
  EXPECT_EQ(created.Dep, before.Dep + 1);
  EXPECT_EQ(created.ObjValue, before.ObjValue + 1);
  for (const QString& table : {QStringLiteral("STORE"), grpTable}) {
    EXPECT_TRUE(TableExists(table)) << table.toStdString();
    const TObj* o = DB->ObjList->GetObjByTable(table);
    EXPECT_TRUE(SequenceExists(o->PKFld->Field())) << table.toStdString();
  }
  EXPECT_TRUE(ColumnExists("STORE", groupColumn));
  EXPECT_EQ(Scalar(QString("select list(%1 || ':' || %2 || ':' || %3) from %4")
                       .arg(grp->GetFldBySId("Lft")->Field(), grp->GetFldBySId("Rgt")->Field(),
                            grp->GetFldBySId("Name")->Field(), grpTable)),
            Variant(QStringLiteral("1:2:Корень")));
  EXPECT_EQ(Int("select count(*) from UOA U join USR S on S.USR_ID = U.USR_ID where U.OBJ_ID = "
                ":0 and S.USR_ADMIN = 1",
                {store}),
            admins);

  // It is in "Данные" at once; its data window waits for a table layout.
  QAction* item = DataItem("Склады (Спр.)");
  ASSERT_NE(item, nullptr);
  {
    ModalScript script;
    script.Then(ErrorBox("Для объекта \"Склад\" не создана таблица."));
    item->trigger();
  }

  // The hierarchy off: its table, its object and the group column go.
  auto editHierarchy = [&](bool AOn) {
    ModalScript script;
    script.Then([&](QDialog& ACard) {
      EXPECT_EQ(Control(ACard, "OBJ_HASTREE").Value(), Variant(!AOn));
      EXPECT_FALSE(Control(ACard, "OBJ_HASTREE").ReadOnly());
      Put(ACard, "OBJ_HASTREE", AOn);
      PressOk(ACard);
    });
    Press(*config.WinTblObj, btEdit);
  };
  editHierarchy(false);
  EXPECT_FALSE(obj->HasTree());
  EXPECT_TRUE(std::none_of(obj->ParentList.begin(), obj->ParentList.end(),
                           [](TObjLink* ALink) { return ALink->ParentObj()->Tree(); }));
  EXPECT_FALSE(TableExists(grpTable));
  EXPECT_FALSE(ColumnExists("STORE", groupColumn));
  EXPECT_FALSE(Loaded(grpTable));
  const TCounts off = Counts();
  EXPECT_EQ(off.Obj, before.Obj + 1);
  EXPECT_EQ(off.Fld, before.Fld + 1);
  EXPECT_EQ(off.Dep, before.Dep);
  EXPECT_EQ(off.ObjValue, before.ObjValue);

  // And on again: a new hierarchy object with its root.
  editHierarchy(true);
  EXPECT_TRUE(obj->HasTree());
  ASSERT_NE(obj->GetObjTreeLink(), nullptr);
  const QString grpTable2 = obj->GetObjTreeLink()->ParentObj()->Table();
  EXPECT_TRUE(TableExists(grpTable2));
  EXPECT_EQ(Counts(), created);

  // A changed template replaces the object's OBJVALUE rows: a field is added through the
  // template control's editor and its field picker, each time one more.
  auto templRows = [&] {
    return Scalar(
        "select list(OBJVALUE_ID || ':' || FLD_ID, ' ') from (select * from OBJVALUE "
        "where OBJ_ID = :0 order by OBJVALUE_ID)",
        {store});
  };
  EXPECT_TRUE(templRows().isNull());
  TFld* const picks[] = {obj->PKFld, obj->GetObjTreeLink()->ChildFld()};
  QStringList fields;
  for (TFld* fld : picks) {
    fields << QString::number(fld->Id());
    ModalScript script;
    script
        .Then([&](QDialog& ACard) {
          auto* templ = dynamic_cast<TWinCtrlTreeObjTempl*>(&Control(ACard, "OBJ_TEMPL"));
          ASSERT_NE(templ, nullptr);
          templ->SelectValue();
          PressOk(ACard);
        })
        .Then([](QDialog& AEditor) {
          auto* editor = qobject_cast<TWinObjTempl*>(&AEditor);
          ASSERT_NE(editor, nullptr);
          editor->WinToolBar->GetByBtnType(btAdd)->Btn->trigger();
          editor->WinBotBtns->GetButton(btOk)->click();
        })
        .Then([&](QDialog& APicker) {
          auto* picker = qobject_cast<TWinSelFld*>(&APicker);
          ASSERT_NE(picker, nullptr);
          QTreeWidget* tree = picker->WinTreeObj->vt;
          for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (TWinTreeObj::NodeFld(tree->topLevelItem(i)) == fld)
              tree->setCurrentItem(tree->topLevelItem(i));
          ASSERT_EQ(picker->WinTreeObj->Fld(), fld);
          picker->WinBotBtns->GetButton(btOk)->click();
        });
    const Variant previous = templRows();
    Press(*config.WinTblObj, btEdit);
    // New rows, none of the previous ones, the fields in the order chosen.
    const QStringList now = templRows().toString().split(' ');
    QStringList nowFields;
    for (const QString& row : now) {
      EXPECT_FALSE(previous.toString().split(' ').contains(row)) << row.toStdString();
      nowFields << row.section(':', 1);
    }
    EXPECT_EQ(nowFields, fields);
    EXPECT_EQ(obj->TemplFldList().Count(), fields.size());
  }

  // The object goes with both tables.
  {
    ModalScript script;
    script.Then(Box("Подтверждение", "Удалить запись?", QMessageBox::Yes));
    Press(*config.WinTblObj, btDel);
  }
  EXPECT_FALSE(TableExists("STORE"));
  EXPECT_FALSE(TableExists(grpTable2));
  EXPECT_FALSE(Loaded("STORE"));
  EXPECT_FALSE(Loaded(grpTable2));
  EXPECT_EQ(Counts(), before);
  EXPECT_EQ(DataItem("Склады (Спр.)"), nullptr);
}

TEST_F(EndToEndConfigurator, RefusalsLeaveTheDatabaseAsItWas) {
  Start("zuvard");
  TMDIConfig& config = OpenConfig();
  const TCounts before = Counts();

  // A system object is not deleted outside developer mode.
  FocusObj(config, DB->ObjList->GetObjByTable("USR")->Id());
  {
    ModalScript script;
    script.Then(ErrorBox("Системный объект удалить нельзя."));
    Press(*config.WinTblObj, btDel);
  }
  EXPECT_TRUE(TableExists("USR"));
  // In developer mode it may be deleted: the question comes, and No keeps it.
  MenuItem("miDevMode")->trigger();
  ASSERT_TRUE(DevMode);
  {
    ModalScript script;
    script.Then(Box("Подтверждение", "Удалить запись?", QMessageBox::No));
    Press(*config.WinTblObj, btDel);
  }
  EXPECT_TRUE(TableExists("USR"));
  EXPECT_EQ(config.WinTblObj->RecId(), Variant(DB->ObjList->GetObjByTable("USR")->Id()));
  MenuItem("miDevMode")->trigger();
  ASSERT_FALSE(DevMode);

  // A table name the engine would not take unquoted is refused on its control.
  {
    QPointer<QWidget> tableEdit;
    ModalScript script;
    script
        .Then([&](QDialog& ACard) {
          Put(ACard, "OBJ_CAPT", QStringLiteral("Склад"));
          Put(ACard, "OBJ_TABLE", QStringLiteral("1STORE"));
          tableEdit = Control(ACard, "OBJ_TABLE").WinControl;
          PressOk(ACard);
          EXPECT_TRUE(ACard.isVisible());
          EXPECT_EQ(ACard.focusWidget(), tableEdit.data());
          Card(ACard).DropEdits();
        })
        .Then(ErrorBox("Имя \"1STORE\" нельзя дать таблице базы данных: имя должно начинаться с "
                       "латинской буквы и состоять из латинских букв, цифр и знаков \"_\" и "
                       "\"$\".",
                       [&](QMessageBox& ABox) {
                         ASSERT_FALSE(tableEdit.isNull());
                         ExpectCentredOver(ABox, *tableEdit);
                       }));
    Press(*config.WinTblObj, btAdd);
  }
  EXPECT_EQ(Counts(), before);
  EXPECT_FALSE(TableExists("1STORE"));
}

TEST_F(EndToEndConfigurator, AManagerCannotOpenTheConfigurator) {
  Start("ivanov");
  EXPECT_FALSE(VisibleMenus(*Form).contains("&Настройки"));
  {
    ModalScript script;
    script.Then(ErrorBox("Это окно доступно только администратору."));
    MenuItem("miConf")->trigger();
  }
  EXPECT_TRUE(Form->Area()->subWindowList().isEmpty());
}
