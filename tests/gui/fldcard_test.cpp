// The configurator's field and link pages: their grids delete with the schema, their cards
// offer what the field's type allows and save with the schema.
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

#include "config/wincardfld.h"
#include "config/winformula.h"
#include "config/wintblfld.h"
#include "configtest.h"
#include "records/writebracket.h"
#include "support/expect.h"
#include "ui/tblmodel.h"
#include "ui/windata.h"
#include "ui/windet.h"
#include "ui/winselval.h"
#include "ui/wintreeobj.h"

namespace {

class FieldPages : public ConfigTest {
 protected:
  static TObj* Obj(const char* ATable) { return DB->ObjList->GetObjByTable(ATable); }
  static TWinAtrFld& FldPanel(QDialog& ACard) {
    auto* panel = dynamic_cast<TWinAtrFld*>(Card(ACard).WinAtr.get());
    if (!panel) throw std::runtime_error("the field card was expected");
    return *panel;
  }
  static bool ReadOnly(QDialog& ACard, const char* AField) {
    return Control(ACard, AField).ReadOnly();
  }
  static QString ReadOnlyOnes(QDialog& ACard, const std::vector<const char*>& AFields) {
    QStringList list;
    for (const char* field : AFields)
      if (ReadOnly(ACard, field)) list << field;
    return list.join(' ');
  }
  // The ids the picker's grid lists.
  static QString Listed(TWinSelVal& APicker) {
    TWinTbl& grid = *APicker.WinData->WinTbl;
    grid.GotoEnd();
    QStringList ids;
    for (int r = 0; r < grid.Count(); ++r) ids << grid.Model->RecIdAt(r).toString();
    ids.sort();
    return ids.join(' ');
  }
  static QString Ids(const QString& ASql, std::initializer_list<Variant> AValues = {}) {
    QStringList ids = Scalar("select list(ID, ' ') from (" + ASql + ")", AValues)
                          .toString()
                          .split(' ', Qt::SkipEmptyParts);
    ids.sort();
    return ids.join(' ');
  }
  static int ForeignKeys(const QString& ATable, const QString& AColumn) {
    return Int(
        "select count(*) from RDB$RELATION_CONSTRAINTS C join RDB$INDEX_SEGMENTS S on "
        "S.RDB$INDEX_NAME = C.RDB$INDEX_NAME where C.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' "
        "and C.RDB$RELATION_NAME = :0 and S.RDB$FIELD_NAME = :1",
        {ATable, AColumn});
  }
  // The triggers the schema's DDL makes (the engine's own keep the foreign keys).
  static int Triggers() {
    return Int("select count(*) from RDB$TRIGGERS where coalesce(RDB$SYSTEM_FLAG, 0) = 0");
  }
  // Answers the selection dialog: checks what it lists, confirms record AId.
  static TAnswer Pick(const QString& AListed, const Variant& AId) {
    return [=](QDialog& ADialog) {
      auto* picker = qobject_cast<TWinSelVal*>(&ADialog);
      ASSERT_NE(picker, nullptr) << "the selection dialog was expected";
      EXPECT_EQ(Listed(*picker), AListed);
      picker->WinData->SetRecId(AId);
      picker->WinBotBtns->GetButton(btOk)->click();
    };
  }
  // Focuses the row of record AId in AGrid.
  static void Focus(TWinTbl& AGrid, const Variant& AId) {
    AGrid.SetRecId(AId);
    ASSERT_EQ(AGrid.RecId(), AId);
  }
};

}  // namespace

// System fields and links stay outside developer mode; the grids know the row they show.
TEST_F(FieldPages, TheGridsRefuseToDeleteSystemFieldsAndLinks) {
  Start("zuvard");
  TMDIConfig& config = OpenConfig();
  TObj* prod = Obj("PROD");
  TObjLink* tree = prod->GetObjTreeLink();
  ASSERT_NE(tree, nullptr);
  TFld* group = tree->ChildFld();
  ASSERT_TRUE(group->Sys());
  ASSERT_TRUE(tree->Sys());
  const int fields = Int("select count(*) from FLD");

  FocusObj(config, prod->Id());
  EXPECT_EQ(config.WinTblFld->ParentObj, prod);
  Focus(*config.WinTblFld, group->Id());
  EXPECT_EQ(config.WinTblFld->CurrentFld, group);
  {
    ModalScript script;
    script.Then(ErrorBox("Системное поле удалить нельзя."));
    Press(*config.WinTblFld, btDel);
  }
  FocusObj(config, tree->ParentObj()->Id());
  EXPECT_EQ(config.WinTblDepChildObj->ParentObj, tree->ParentObj());
  Focus(*config.WinTblDepChildObj, tree->Id());
  EXPECT_EQ(config.WinTblDepChildObj->CurrentObjLink, tree);
  {
    ModalScript script;
    script.Then(ErrorBox("Системную связь удалить нельзя."));
    Press(*config.WinTblDepChildObj, btDel);
  }
  EXPECT_EQ(Int("select count(*) from FLD"), fields);
  EXPECT_TRUE(ColumnExists("PROD", group->Field()));
  EXPECT_EQ(prod->GetObjTreeLink(), tree);
}

// A new field: the type decides what else may be filled in; the target decides the owner
// flag; the summing pickers list the object's links and the link's fields of the same type.
TEST_F(FieldPages, TheNewFieldCardOffersWhatTheTypeAllowsAndItsPickersFilter) {
  Start("zuvard");
  TMDIConfig& config = OpenConfig();
  TObj* client = Obj("CLIENT");
  TObjLink* deals = client->ChildList.GetByChiObjTable("DEAL");
  ASSERT_NE(deals, nullptr);
  FocusObj(config, client->Id());
  const int fields = Int("select count(*) from FLD");
  const std::vector<const char*> typed = {"OBJ_ID_V",   "FKRULE_ID_V", "FLD_SIZE", "DEP_ID_AGR",
                                          "FLD_ID_AGR", "FLD_FRML_V",  "FLD_ACC"};
  auto type = [](TFldType AType) { return Variant(DB->FldTypeToCode(AType)); };

  ModalScript script;
  script.Then([&](QDialog& ACard) {
    ASSERT_NE(qobject_cast<TWinCardFld*>(&ACard), nullptr);
    TWinAtrFld& panel = FldPanel(ACard);
    EXPECT_EQ(panel.CurrentObj(), client);
    EXPECT_EQ(panel.WinCtrlTreeObj, &Control(ACard, "OBJ_ID_V"));
    EXPECT_EQ(panel.WinCtrlTreeFldType, &Control(ACard, "FLDTYPE_ID"));
    EXPECT_EQ(panel.WinCtrlTreeFKRule, &Control(ACard, "FKRULE_ID_V"));
    EXPECT_EQ(panel.WinCtrlTreeFldSize, &Control(ACard, "FLD_SIZE"));
    EXPECT_EQ(panel.WinCtrlTreeAgrLink, &Control(ACard, "DEP_ID_AGR"));
    EXPECT_EQ(panel.WinCtrlTreeAgrField, &Control(ACard, "FLD_ID_AGR"));
    ASSERT_EQ(panel.WinCtrlTreeFormula, &Control(ACard, "FLD_FRML_V"));
    EXPECT_EQ(panel.WinCtrlTreeFormula->Obj, client);
    EXPECT_EQ(panel.WinCtrlTreeAgrLink->ObjId, Variant(client->Id()));
    EXPECT_EQ(panel.WinCtrlTreeObj->Obj, Obj("OBJ"));
    EXPECT_EQ(panel.WinCtrlTreeFKRule->Obj, Obj("FKRULE"));

    // No type yet: nothing that depends on it.
    EXPECT_EQ(ReadOnlyOnes(ACard, typed),
              "OBJ_ID_V FKRULE_ID_V FLD_SIZE DEP_ID_AGR FLD_ID_AGR FLD_FRML_V FLD_ACC");
    Put(ACard, "FLD_CAPT", QStringLiteral("Примечание"));
    Put(ACard, "FLDTYPE_ID", type(ftString));
    EXPECT_EQ(ReadOnlyOnes(ACard, typed), "OBJ_ID_V FKRULE_ID_V DEP_ID_AGR FLD_ID_AGR FLD_ACC");
    // A text needs its size: refused before anything is written, the card stays.
    {
      ModalScript refusal;
      refusal.Then(ErrorBox("Размер поля не может быть 0."));
      PressOk(ACard);
    }
    EXPECT_TRUE(ACard.isVisible());
    EXPECT_EQ(Int("select count(*) from FLD"), fields);

    Put(ACard, "FLDTYPE_ID", type(ftFK));
    EXPECT_EQ(ReadOnlyOnes(ACard, typed), "FLD_SIZE DEP_ID_AGR FLD_ID_AGR FLD_ACC");
    // Only a reference to the users may name a record's owner.
    Put(ACard, "OBJ_ID_V", Obj("USR")->Id());
    EXPECT_FALSE(ReadOnly(ACard, "FLD_ACC"));
    Put(ACard, "OBJ_ID_V", Obj("CURR")->Id());
    EXPECT_TRUE(ReadOnly(ACard, "FLD_ACC"));

    Put(ACard, "FLDTYPE_ID", type(ftNum182));
    EXPECT_EQ(ReadOnlyOnes(ACard, typed), "OBJ_ID_V FKRULE_ID_V FLD_SIZE FLD_ID_AGR FLD_ACC");
    EXPECT_EQ(panel.WinCtrlTreeAgrField->FldTypeId, type(ftNum182));
    // The summed field waits for its link.
    EXPECT_EQ(ErrorOf([&] { panel.WinCtrlTreeAgrField->SelectValue(); }), "Variant is empty");
    panel.WinCtrlTreeAgrLink->SelectValue();
    EXPECT_EQ(Control(ACard, "DEP_ID_AGR").Value(), Variant(deals->Id()));
    EXPECT_EQ(ReadOnlyOnes(ACard, typed), "OBJ_ID_V FKRULE_ID_V FLD_SIZE FLD_FRML_V FLD_ACC");
    EXPECT_EQ(panel.WinCtrlTreeAgrField->ObjId, Variant(Obj("DEAL")->Id()));
    panel.WinCtrlTreeAgrField->SelectValue();
    EXPECT_EQ(Control(ACard, "FLD_ID_AGR").Value(),
              Variant(Obj("DEAL")->GetFldByField("DEAL_SUM")->Id()));
    // Without the link again, the summed field goes and the formula is offered.
    Put(ACard, "DEP_ID_AGR", Variant::Null());
    EXPECT_EQ(ReadOnlyOnes(ACard, typed), "OBJ_ID_V FKRULE_ID_V FLD_SIZE FLD_ID_AGR FLD_ACC");
    EXPECT_EQ(panel.WinCtrlTreeAgrField->ObjId, Variant());
    // A typed column name passes the identifier check before anything is written.
    Put(ACard, "FLDTYPE_ID", type(ftString));
    Put(ACard, "FLD_SIZE", 20);
    Put(ACard, "FLD_FIELD", QStringLiteral("select"));
    {
      ModalScript refusal;
      refusal.Then(ErrorBox(
          "Имя \"SELECT\" — зарезервированное слово сервера базы данных. Выберите другое имя."));
      PressOk(ACard);
    }
    EXPECT_TRUE(ACard.isVisible());
    Card(ACard).DropEdits();
  });
  // The links under the client, then the client's deals' stored two-decimal fields.
  script.Then(
      Pick(Ids("select DEP_ID as ID from DEP where OBJ_ID = :0", {client->Id()}), deals->Id()));
  script.Then(Pick(Ids("select FLD_ID as ID from FLD where OBJ_ID = :0 and FLDTYPE_ID = :1 and "
                       "FLD_VIRT = 0",
                       {Obj("DEAL")->Id(), type(ftNum182)}),
                   Obj("DEAL")->GetFldByField("DEAL_SUM")->Id()));
  Press(*config.WinTblFld, btAdd);
  EXPECT_EQ(script.Pending(), 0);
  EXPECT_EQ(Int("select count(*) from FLD"), fields);
}

// An existing field keeps what its column holds: the card shows its column, type, target and
// sums read-only; its size only grows, and the column grows with it.
TEST_F(FieldPages, AnExistingFieldShowsItsStructureReadOnlyAndItsSizeOnlyGrows) {
  Start("zuvard");
  MenuItem("miDevMode")->trigger();
  ASSERT_TRUE(DevMode);
  TMDIConfig& config = OpenConfig();
  TObj* client = Obj("CLIENT");
  TFld* name = client->GetFldByField("CLIENT_NAME");
  const int size = name->Size();
  ASSERT_GT(size, 10);
  auto length = [] {
    return Int(
        "select F.RDB$CHARACTER_LENGTH from RDB$RELATION_FIELDS R join RDB$FIELDS F on "
        "F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE where R.RDB$RELATION_NAME = 'CLIENT' and "
        "R.RDB$FIELD_NAME = 'CLIENT_NAME'");
  };
  ASSERT_EQ(length(), size);
  ASSERT_TRUE(name->NotNull());
  FocusObj(config, client->Id());
  Focus(*config.WinTblFld, name->Id());
  {
    ModalScript script;
    script.Then([&](QDialog& ACard) {
      ASSERT_NE(qobject_cast<TWinCardFld*>(&ACard), nullptr);
      EXPECT_EQ(FldPanel(ACard).CurrentObj(), client);
      EXPECT_EQ(ReadOnlyOnes(ACard, {"OBJ_ID", "FLD_FIELD", "FLDTYPE_ID", "OBJ_ID_V", "FKRULE_ID_V",
                                     "DEP_ID_AGR", "FLD_ID_AGR", "FLD_NOTNULL", "FLD_DEF0",
                                     "FLD_ACC", "FLD_SIZE", "FLD_CAPT", "FLD_FRML_V"}),
                "OBJ_ID FLD_FIELD FLDTYPE_ID OBJ_ID_V FKRULE_ID_V DEP_ID_AGR FLD_ID_AGR "
                "FLD_DEF0 FLD_ACC");
      // Smaller: refused on the card, which stays open.
      Put(ACard, "FLD_SIZE", size - 10);
      {
        ModalScript refusal;
        refusal.Then(ErrorBox(QString("Размер поля нельзя уменьшить: было %1.").arg(size)));
        PressOk(ACard);
      }
      EXPECT_TRUE(ACard.isVisible());
      EXPECT_EQ(length(), size);
      Put(ACard, "FLD_SIZE", size + 20);
      Put(ACard, "FLD_NOTNULL", false);
      PressOk(ACard);
      EXPECT_FALSE(ACard.isVisible());
    });
    Press(*config.WinTblFld, btEdit);
  }
  EXPECT_EQ(length(), size + 20);
  EXPECT_EQ(name->Size(), size + 20);
  EXPECT_EQ(Int("select FLD_SIZE from FLD where FLD_ID = :0", {name->Id()}), size + 20);
  // The column became optional with the field.
  EXPECT_FALSE(name->NotNull());
  EXPECT_EQ(Int("select coalesce(RDB$NULL_FLAG, 0) from RDB$RELATION_FIELDS where "
                "RDB$RELATION_NAME = 'CLIENT' and RDB$FIELD_NAME = 'CLIENT_NAME'"),
            0);
}

// A link added on the object's page gives the child its reference column and foreign key; a
// save that leaves the delete trigger alone issues no trigger DDL; the grid deletes the link
// with the child's column and field, in the catalogue and in memory.
TEST_F(FieldPages, ALinkCardAddsTheChildsReferenceAndTheGridDeletesIt) {
  Start("zuvard");
  TMDIConfig& config = OpenConfig();
  TObj* client = Obj("CLIENT");
  TObj* prod = Obj("PROD");
  FocusObj(config, client->Id());
  const int links = client->ChildList.Count();
  const int prodFields = prod->FldList.Count();
  const int triggers = Triggers();
  {
    ModalScript script;
    script.Then([&](QDialog& ACard) {
      ASSERT_NE(qobject_cast<TWinCardDepChild*>(&ACard), nullptr);
      auto& child = dynamic_cast<TWinCtrlTreeObj&>(Control(ACard, "OBJ_ID_V"));
      EXPECT_EQ(child.Obj, Obj("OBJ"));
      EXPECT_EQ(Control(ACard, "OBJ_ID").Value(), Variant(client->Id()));
      EXPECT_EQ(Control(ACard, "FLD_CAPT_V").Value(), Variant(client->Capt()));
      Put(ACard, "OBJ_ID_V", prod->Id());
      Put(ACard, "FLD_CAPT_V", QStringLiteral("Поставщик"));
      // A column the child has already is refused before anything is written.
      Put(ACard, "FLD_FIELD_V", QStringLiteral("prod_name"));
      {
        ModalScript refusal;
        refusal.Then(
            ErrorBox("Поле \"PROD_NAME\" уже есть в таблице \"PROD\". Выберите другое имя."));
        PressOk(ACard);
      }
      EXPECT_TRUE(ACard.isVisible());
      EXPECT_EQ(client->ChildList.Count(), links);
      Put(ACard, "FLD_FIELD_V", Variant::Null());
      PressOk(ACard);
      EXPECT_FALSE(ACard.isVisible());
    });
    Press(*config.WinTblDepChildObj, btAdd);
  }
  ASSERT_EQ(client->ChildList.Count(), links + 1);
  TObjLink* link = config.WinTblDepChildObj->CurrentObjLink;
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link, client->ChildList.GetById(VarAsInt(config.WinTblDepChildObj->RecId())));
  TFld* column = link->ChildFld();
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->Obj(), prod);
  EXPECT_EQ(column->Capt(), "Поставщик");
  EXPECT_EQ(prod->FldList.Count(), prodFields + 1);
  EXPECT_EQ(prod->ParentList.GetByFld(column), link);
  const QString field = column->Field();
  const int fieldId = column->Id();
  EXPECT_TRUE(ColumnExists("PROD", field));
  EXPECT_EQ(ForeignKeys("PROD", field), 1);
  EXPECT_EQ(Triggers(), triggers);

  // Again, changing only its caption: the objects and the column are shown, not changed.
  {
    ModalScript script;
    script.Then([&](QDialog& ACard) {
      EXPECT_EQ(ReadOnlyOnes(ACard, {"OBJ_ID", "OBJ_ID_V", "FLD_FIELD_V", "FLD_CAPT_V",
                                     "FLD_NOTNULL_V", "DEP_CAPT", "DEP_DELTR"}),
                "OBJ_ID OBJ_ID_V FLD_FIELD_V FLD_CAPT_V FLD_NOTNULL_V");
      Put(ACard, "DEP_CAPT", QStringLiteral("Поставки клиента"));
      PressOk(ACard);
      EXPECT_FALSE(ACard.isVisible());
    });
    Press(*config.WinTblDepChildObj, btEdit);
  }
  EXPECT_EQ(link->Capt(), "Поставки клиента");
  EXPECT_EQ(Triggers(), triggers);

  {
    ModalScript script;
    script.Then(Box("Подтверждение", "Удалить запись?", QMessageBox::Yes));
    Press(*config.WinTblDepChildObj, btDel);
  }
  // The grid goes on with the row that took the deleted one's place.
  const Variant focused = config.WinTblDepChildObj->RecId();
  EXPECT_EQ(config.WinTblDepChildObj->CurrentObjLink,
            focused.isNull() ? nullptr : client->ChildList.GetById(VarAsInt(focused)));
  EXPECT_EQ(client->ChildList.Count(), links);
  EXPECT_EQ(prod->FldList.Count(), prodFields);
  EXPECT_EQ(prod->ParentList.Count(), Int("select count(*) from DEP D join FLD F on "
                                          "F.FLD_ID = D.FLD_ID where F.OBJ_ID = :0",
                                          {prod->Id()}));
  EXPECT_FALSE(ColumnExists("PROD", field));
  EXPECT_EQ(Int("select count(*) from FLD where FLD_ID = :0", {fieldId}), 0);
  EXPECT_EQ(Int("select count(*) from DEP where FLD_ID = :0", {fieldId}), 0);
}

namespace {

void PressButton(QDialog& ADialog, const char* AName) {
  auto* button = ADialog.findChild<QPushButton*>(QString::fromLatin1(AName));
  ASSERT_NE(button, nullptr) << AName;
  button->click();
}

// Runs the formula editor's menu item AName on its focused node.
void RunMenu(TWinFormula& AEditor, const char* AName) {
  AEditor.BuildPopupMenu();
  QAction* action = nullptr;
  for (QAction* item : AEditor.PM->actions())
    if (item->menu())
      for (QAction* sub : item->menu()->actions())
        if (sub->objectName() == QLatin1String(AName)) action = sub;
  ASSERT_NE(action, nullptr) << AName << " is not offered";
  action->trigger();
}

// "Выбор поля" answered with the field reached through AFields.
TAnswer ChooseField(std::vector<const char*> AFields) {
  return [AFields](QDialog& ADialog) {
    auto* picker = qobject_cast<TWinSelFld*>(&ADialog);
    ASSERT_NE(picker, nullptr) << "the field picker was expected";
    QTreeWidgetItem* node = nullptr;
    for (const char* field : AFields) {
      if (node) node->setExpanded(true);
      const int count = node ? node->childCount() : picker->WinTreeObj->vt->topLevelItemCount();
      QTreeWidgetItem* found = nullptr;
      for (int i = 0; i < count && !found; ++i) {
        QTreeWidgetItem* child = node ? node->child(i) : picker->WinTreeObj->vt->topLevelItem(i);
        if (TWinTreeObj::NodeFld(child)->Field() == QLatin1String(field)) found = child;
      }
      ASSERT_NE(found, nullptr) << field;
      node = found;
    }
    picker->WinTreeObj->vt->setCurrentItem(node);
    PressButton(ADialog, "btOk");
  };
}

}  // namespace

// A formula field made in the field card (the quantity times the product's price, read
// through the reference) is stored with its tree and computes on a new line of a deal.
TEST_F(FieldPages, AFormulaFieldMadeInTheCardComputesOnANewRecord) {
  Start("zuvard");
  TMDIConfig& config = OpenConfig();
  TObj* lines = Obj("DEALPROD");
  FocusObj(config, lines->Id());
  {
    ModalScript script;
    script
        .Then([&](QDialog& ACard) {
          TWinAtrFld& panel = FldPanel(ACard);
          EXPECT_EQ(panel.WinCtrlTreeFormula->Obj, lines);
          Put(ACard, "FLDTYPE_ID", DB->FldTypeToCode(ftNum182));
          panel.WinCtrlTreeFormula->SelectValue();
          EXPECT_EQ(Control(ACard, "FLD_HASFRML").Value(), Variant(true));
          Put(ACard, "FLD_CAPT", QStringLiteral("По прайсу"));
          PressOk(ACard);
          EXPECT_FALSE(ACard.isVisible());
        })
        .Then([&](QDialog& ADialog) {
          auto& editor = static_cast<TWinFormula&>(ADialog);
          RunMenu(editor, "miAddFRMLFUNC_ID");
          TFormulaTree* root = editor.Formula.FormulaTreeRoot.get();
          ASSERT_NE(root, nullptr);
          for (int i = 0; i < 2; ++i) {
            editor.vt->setCurrentItem(editor.FindNode(root));
            RunMenu(editor, "miAddFLD_ID_VALUE");
          }
          PressButton(ADialog, "btOk");
        })
        .Then([](QDialog& ADialog) {
          auto* picker = qobject_cast<TWinSelVal*>(&ADialog);
          ASSERT_NE(picker, nullptr) << "the function picker was expected";
          picker->WinData->SetRecId(DB->FormulaFuncToCode(ffMul));
          PressButton(ADialog, "btOk");
        })
        .Then(ChooseField({"DEALPROD_SHIP"}))
        .Then(ChooseField({"PROD_ID", "PROD_PRICE"}));
    Press(*config.WinTblFld, btAdd);
  }
  TFld* byPrice = config.WinTblFld->CurrentFld;
  ASSERT_NE(byPrice, nullptr);
  EXPECT_EQ(byPrice->Capt(), "По прайсу");
  EXPECT_EQ(byPrice->Formula().Text(), lines->GetFldByField("DEALPROD_SHIP")->Capt() + " * " +
                                           lines->GetFldByField("PROD_ID")->Capt() + ">" +
                                           Obj("PROD")->GetFldByField("PROD_PRICE")->Capt());
  EXPECT_EQ(Int("select count(*) from FRMLTREE where FLD_ID = :0", {byPrice->Id()}), 3);
  EXPECT_EQ(Int("select count(*) from FRMLTRPT P join FRMLTREE T on T.FRMLTREE_ID = "
                "P.FRMLTREE_ID where T.FLD_ID = :0",
                {byPrice->Id()}),
            1);
  const QString column = byPrice->Field();
  ASSERT_TRUE(ColumnExists("DEALPROD", column));

  // A deal with one line, in the deals window.
  const int client = Int("select min(CLIENT_ID) from CLIENT");
  const Variant product = Scalar("select min(PROD_ID) from PROD where PROD_PRICE > 0");
  DataItem("Сделки")->trigger();
  auto* data = qobject_cast<TMDIData*>(Form->Area()->currentSubWindow());
  ASSERT_NE(data, nullptr);
  {
    ModalScript script;
    script
        .Then([&](QDialog& ADeal) {
          Put(ADeal, "DEAL_NUM", QStringLiteral("26/300"));
          Put(ADeal, "CLIENT_ID", client);
          auto* book = ADeal.findChild<TWinDetBook*>();
          ASSERT_NE(book, nullptr);
          TWinTbl* grid = static_cast<TWinDetTbl*>(book->Items(0))->WinTbl.get();
          ASSERT_EQ(grid->Obj(), lines);
          Press(*grid, btAdd);
          PressOk(ADeal);
        })
        .Then([&](QDialog& ALine) {
          Put(ALine, "PROD_ID", product);
          Put(ALine, "DEALPROD_SHIP", 3);
          PressOk(ALine);
        });
    Press(*data->WinData->WinTbl, btAdd);
  }
  const Variant line = Scalar("select max(DEALPROD_ID) from DEALPROD");
  const double price =
      Scalar("select PROD_PRICE from PROD where PROD_ID = :0", {product}).toDouble();
  EXPECT_EQ(Scalar("select PROD_ID from DEALPROD where DEALPROD_ID = :0", {line}), product);
  EXPECT_NEAR(
      Scalar("select " + column + " from DEALPROD where DEALPROD_ID = :0", {line}).toDouble(),
      3 * price, 0.005);
}

// Outside an object's page ("Поля" in "Данные", developer mode) the field card learns its
// object from its own object control.
TEST_F(FieldPages, AFieldAddedFromTheDataMenuTakesItsObjectFromTheCard) {
  Start("zuvard");
  MenuItem("miDevMode")->trigger();
  ASSERT_TRUE(DevMode);
  ASSERT_NE(DataItem("Поля"), nullptr);
  DataItem("Поля")->trigger();
  auto* window = qobject_cast<TMDIData*>(Form->Area()->currentSubWindow());
  ASSERT_NE(window, nullptr);
  TObj* client = Obj("CLIENT");
  ModalScript script;
  script.Then([&](QDialog& ACard) {
    TWinAtrFld& panel = FldPanel(ACard);
    EXPECT_EQ(panel.CurrentObj(), nullptr);
    EXPECT_EQ(panel.WinCtrlTreeFormula->Obj, nullptr);
    EXPECT_EQ(panel.WinCtrlTreeAgrLink->ObjId, Variant());
    Put(ACard, "OBJ_ID", client->Id());
    EXPECT_EQ(panel.CurrentObj(), client);
    EXPECT_EQ(panel.WinCtrlTreeFormula->Obj, client);
    EXPECT_EQ(panel.WinCtrlTreeAgrLink->ObjId, Variant(client->Id()));
    Card(ACard).DropEdits();
  });
  Press(*window->WinData->WinTbl, btAdd);
  EXPECT_EQ(script.Pending(), 0);
}
