// The field tree and its picker, the value template editor and the object card's template
// control, on the demo's objects as zuvard.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "cardtest.h"
#include "config/winobjtempl.h"
#include "layouts/card.h"
#include "meta/obj.h"
#include "meta/templ.h"
#include "records/atrspecial.h"
#include "support/expect.h"
#include "ui/winatr.h"
#include "ui/winbtns.h"
#include "ui/wintreeobj.h"

namespace {

// The node reached from the tree's top through the fields named (FLD_FIELD) in order,
// opening the references on the way as the user does.
QTreeWidgetItem* NodeAt(const QTreeWidget& AVt, const std::vector<const char*>& AFields) {
  QTreeWidgetItem* node = nullptr;
  for (const char* field : AFields) {
    // A null node stands for the tree's top, so the first name is looked up among the top-level
    // items. Each node is opened before its children are read because a reference builds its
    // children only when first expanded.
    if (node) node->setExpanded(true);
    const int count = node ? node->childCount() : AVt.topLevelItemCount();
    QTreeWidgetItem* found = nullptr;
    for (int i = 0; i < count && !found; ++i) {
      QTreeWidgetItem* child = node ? node->child(i) : AVt.topLevelItem(i);
      // The match is on the field's FLD_FIELD name, and the first child with that name wins.
      if (TWinTreeObj::NodeFld(child)->Field() == QLatin1String(field)) found = child;
    }
    // A missing name records a non-fatal failure and returns null, so the test goes on and its
    // later checks fail rather than stop it here.
    if (!found) {
      ADD_FAILURE() << "no node for " << field;
      return nullptr;
    }
    node = found;
  }
  return node;
}

// Copies the list's field pointers into a vector so that EXPECT_EQ can compare a path with a
// braced list of fields.
std::vector<TFld*> Fields(const TFldList& AList) {
  return {AList.begin(), AList.end()};
}

// The button is found by its object name among the dialog's children. If it is absent, ASSERT_NE
// returns from this void helper without clicking.
void Press(QDialog& ADialog, const char* AName) {
  auto* button = ADialog.findChild<QPushButton*>(QString::fromLatin1(AName));
  ASSERT_NE(button, nullptr) << AName;
  button->click();
}

// Fires the toolbar action of the given type as a click would, so any dialog it opens is answered
// by the running ModalScript.
void Trigger(TWinObjTempl& AEditor, TBtnType AType) {
  AEditor.WinToolBar->GetByBtnType(AType)->Btn->trigger();
}

// "Выбор поля" answered with the field reached through AFields.
TAnswer ChooseField(std::vector<const char*> AFields) {
  // The names are captured by value because the answer runs later, when the picker opens, after
  // the caller's argument is gone.
  return [AFields](QDialog& ADialog) {
    // The cast checks that the modal that came is the picker. Otherwise the assertion fails and
    // nothing is pressed.
    auto* picker = qobject_cast<TWinSelFld*>(&ADialog);
    ASSERT_NE(picker, nullptr) << "the field picker was expected";
    // Focusing the node is what makes the picker's Fld and Path report that field once OK is
    // pressed.
    picker->WinTreeObj->vt->setCurrentItem(NodeAt(*picker->WinTreeObj->vt, AFields));
    Press(ADialog, "btOk");
  };
}

// The fixture holds the chain DEAL.CLIENT_ID, CLIENT.CURR_ID, CURR.CURR_NAME, which the tests use
// as the deep path and its leaf.
class TemplTest : public CardTest {
 protected:
  void SetUp() override {
    // The base setup runs first so that Obj can find the catalogue's objects.
    CardTest::SetUp();
    Deal = Obj("DEAL");
    Client = Deal->GetFldByField("CLIENT_ID");
    ClientCurr = Obj("CLIENT")->GetFldByField("CURR_ID");
    CurrName = Obj("CURR")->GetFldByField("CURR_NAME");
  }

  TObj* Deal = nullptr;
  TFld* Client = nullptr;
  TFld* ClientCurr = nullptr;
  TFld* CurrName = nullptr;
};

TEST_F(TemplTest, FieldTreeShowsWhatAnObjectReachesAndReportsTheFocusedPath) {
  TWinTreeObj tree(&Main, &Main);
  // In fatal mode, any inconsistency the model shows during Init or the lazy building of children
  // stops the test at once.
  QAbstractItemModelTester tester(tree.vt->model(),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
  tree.Init(Deal);
  // The top level: the deal's stored fields in list order.
  QStringList expected, shown;
  // Only fields that are not virtual, not NoTbl and not secret are expected at the top, in FldList
  // order.
  for (TFld* fld : Deal->FldList)
    if (!fld->Virt() && !fld->NoTbl() && !fld->Secret()) expected << fld->Capt();
  for (int i = 0; i < tree.vt->topLevelItemCount(); ++i) shown << tree.vt->topLevelItem(i)->text(0);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(NodeAt(*tree.vt, {"DEAL_NUM"})->childCount(), 0);
  // A reference holds the fields of its object, built when it is first opened.
  QTreeWidgetItem* client = NodeAt(*tree.vt, {"CLIENT_ID"});
  EXPECT_EQ(client->childCount(), 0);
  // With the indicator forced, the model reports children for a reference that has none built yet,
  // so the expand arrow shows.
  EXPECT_EQ(client->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  EXPECT_TRUE(tree.vt->model()->hasChildren(
      tree.vt->model()->index(tree.vt->indexOfTopLevelItem(client), 0)));
  client->setExpanded(true);
  const int clientFields = client->childCount();
  EXPECT_GT(clientFields, 0);
  // The children of a reference belong to the object it points at.
  EXPECT_EQ(TWinTreeObj::NodeFld(client->child(0))->Obj(), Client->FKObj());
  // Opened again, it is not built twice.
  client->setExpanded(false);
  client->setExpanded(true);
  EXPECT_EQ(client->childCount(), clientFields);

  // Focusing CURR_NAME two references deep gives that leaf as Fld, while Path holds only the
  // references crossed: Client, then ClientCurr.
  tree.vt->setCurrentItem(NodeAt(*tree.vt, {"CLIENT_ID", "CURR_ID", "CURR_NAME"}));
  EXPECT_EQ(tree.Fld(), CurrName);
  EXPECT_EQ(Fields(tree.Path()), (std::vector<TFld*>{Client, ClientCurr}));
  // A reference field itself may be the focused one.
  tree.vt->setCurrentItem(NodeAt(*tree.vt, {"CLIENT_ID"}));
  // For a top-level reference, Fld is the reference itself and the path is empty.
  EXPECT_EQ(tree.Fld(), Client);
  EXPECT_TRUE(tree.Path().Empty());
  tree.vt->setCurrentItem(nullptr);
  EXPECT_EQ(tree.Fld(), nullptr);
  EXPECT_TRUE(tree.Path().Empty());

  tree.vt->setCurrentItem(NodeAt(*tree.vt, {"CLIENT_ID", "CURR_ID"}));
  // Init(nullptr) empties the tree and clears what Fld and Path report, even though a deep node
  // was focused before.
  tree.Init(nullptr);
  EXPECT_EQ(tree.vt->topLevelItemCount(), 0);
  EXPECT_EQ(tree.Fld(), nullptr);
  EXPECT_TRUE(tree.Path().Empty());
}

TEST_F(TemplTest, AReferenceAlreadyInThePathIsMarkedAndNotFollowed) {
  // A field's summed field is a field again: the catalogue's reference from FLD to itself.
  TObj* fldObj = Obj("FLD");
  TFld* agr = fldObj->GetFldByField("FLD_ID_AGR");
  ASSERT_NE(fldObj->ParentList.GetByFld(agr), nullptr);
  // FLD_ID_AGR's parent object is FLD itself, so without marking, the tree could be opened without
  // end.
  ASSERT_EQ(fldObj->ParentList.GetByFld(agr)->ParentObj(), fldObj);
  TWinTreeObj tree(&Main, &Main);
  tree.Init(fldObj);

  QTreeWidgetItem* top = NodeAt(*tree.vt, {"FLD_ID_AGR"});
  EXPECT_EQ(top->text(0), agr->Capt());
  EXPECT_FALSE(TWinTreeObj::NodeInPath(top));
  top->setExpanded(true);
  EXPECT_GT(top->childCount(), 0);
  // At the second level the same reference is already in the path above, so it gets a trailing "*"
  // and NodeInPath.
  QTreeWidgetItem* again = NodeAt(*tree.vt, {"FLD_ID_AGR", "FLD_ID_AGR"});
  EXPECT_EQ(again->text(0), agr->Capt() + "*");
  EXPECT_TRUE(TWinTreeObj::NodeInPath(again));
  again->setExpanded(true);
  // A marked node stays empty when expanded, which is what ends the self-reference.
  EXPECT_EQ(again->childCount(), 0);
  // Other references under it are still followed.
  QTreeWidgetItem* obj = NodeAt(*tree.vt, {"FLD_ID_AGR", "OBJ_ID"});
  obj->setExpanded(true);
  EXPECT_GT(obj->childCount(), 0);

  // Everywhere: a node is marked exactly when its field is a reference above it, and a marked
  // node has no children.
  int marked = 0;
  // std::function is used so that the lambda can call itself for each child.
  std::function<void(QTreeWidgetItem*, std::vector<TFld*>&)> walk =
      [&](QTreeWidgetItem* ANode, std::vector<TFld*>& AAbove) {
        TFld* fld = TWinTreeObj::NodeFld(ANode);
        const bool above = std::find(AAbove.begin(), AAbove.end(), fld) != AAbove.end();
        EXPECT_EQ(TWinTreeObj::NodeInPath(ANode), above) << fld->Field().toStdString();
        if (above) {
          ++marked;
          EXPECT_EQ(ANode->childCount(), 0);
          EXPECT_TRUE(ANode->text(0).endsWith('*'));
        }
        // The field is pushed before descending and popped after, so AAbove holds only the current
        // node's ancestors. Expanding builds each level lazily, and the walk ends because marked
        // nodes have no children.
        AAbove.push_back(fld);
        ANode->setExpanded(true);
        for (int i = 0; i < ANode->childCount(); ++i) walk(ANode->child(i), AAbove);
        AAbove.pop_back();
      };
  std::vector<TFld*> above;
  for (int i = 0; i < tree.vt->topLevelItemCount(); ++i) walk(tree.vt->topLevelItem(i), above);
  // At least one mark must be met, so the check above is not vacuous.
  EXPECT_GT(marked, 0);
}

TEST_F(TemplTest, PickerRefusesOkWithoutAFieldAndAnswersTheChosenOne) {
  TWinSelFld picker(&Main, &Main);
  picker.Init(Deal);
  {
    ModalScript script;
    // The script answers the modals in the order of its Then calls: first the picker, then the
    // error box that its refused OK raises.
    script.Then([&](QDialog& ADialog) {
      EXPECT_EQ(ADialog.windowTitle(), "Выбор поля");
      EXPECT_EQ(ADialog.size(), QSize(300, 300));
      ExpectCentredOver(ADialog, Main);
      // Nothing is focused when it opens; "ОК" refuses and the dialog stays.
      EXPECT_EQ(picker.WinTreeObj->vt->currentItem(), nullptr);
      // OK with nothing focused brings up the error box, which is answered within this click. The
      // picker stays open with mrNone.
      Press(ADialog, "btOk");
      EXPECT_TRUE(ADialog.isVisible());
      EXPECT_EQ(ADialog.result(), mrNone);
      // The same dialog is then answered with the deep field, and its OK closes it.
      ChooseField({"CLIENT_ID", "CURR_ID", "CURR_NAME"})(ADialog);
    });
    script.Then(ErrorBox("Нужно выделить поле."));
    ASSERT_TRUE(picker.Execute());
  }
  EXPECT_EQ(picker.Fld(), CurrName);
  EXPECT_EQ(Fields(picker.Path()), (std::vector<TFld*>{Client, ClientCurr}));

  // Cancel answers nothing, whatever was focused.
  TWinSelFld other(&Main, &Main);
  other.Init(Deal);
  ModalScript script;
  script.Then([&](QDialog& ADialog) {
    // A field is focused before Cancel, yet Fld stays null afterwards.
    other.WinTreeObj->vt->setCurrentItem(NodeAt(*other.WinTreeObj->vt, {"DEAL_NUM"}));
    Press(ADialog, "btCancel");
  });
  EXPECT_FALSE(other.Execute());
  EXPECT_EQ(other.Fld(), nullptr);
}

TEST_F(TemplTest, EditorAddsEntriesThroughThePickerAndDeletesOnlyAfterYes) {
  const int before = Deal->TemplFldList().Count();
  TWinObjTempl editor(&Main, &Main, "Шаблон значения");
  editor.Obj = Deal;
  // The editor gets a copy through Assign, and the last check shows that the deal's own list is
  // untouched.
  editor.TemplFldList.Assign(Deal->TemplFldList());
  ModalScript script;
  script.Then([&](QDialog& ADialog) {
    EXPECT_EQ(ADialog.windowTitle(), "Шаблон значения");
    ExpectCentredOver(ADialog, Main);
    ASSERT_EQ(editor.vt->topLevelItemCount(), before);
    for (int i = 0; i < before; ++i)
      EXPECT_EQ(editor.vt->topLevelItem(i)->text(0),
                TWinObjTempl::NodeText(*editor.TemplFldList[i]));

    // Each btAdd opens the picker, which takes the next scripted answer: first the deep path, then
    // DEAL_NUM.
    Trigger(editor, btAdd);
    ASSERT_EQ(editor.TemplFldList.Count(), before + 1);
    // The new entry's ObjId and FldId match its Obj and Fld, and Path records the references
    // crossed on the way.
    const TObjValue* deep = editor.TemplFldList.Last();
    EXPECT_EQ(deep->Fld(), CurrName);
    EXPECT_EQ(deep->Obj(), Deal);
    EXPECT_EQ(deep->ObjId(), Deal->Id());
    EXPECT_EQ(deep->FldId(), CurrName->Id());
    EXPECT_TRUE(deep->HasPath());
    EXPECT_EQ(Fields(deep->Path), (std::vector<TFld*>{Client, ClientCurr}));
    QTreeWidgetItem* last = editor.vt->topLevelItem(before);
    // The node's text joins the captions of the path and the leaf with ">".
    EXPECT_EQ(last->text(0), "Клиент>Валюта расчетов>Название");
    EXPECT_EQ(editor.vt->currentItem(), last);

    Trigger(editor, btAdd);
    ASSERT_EQ(editor.TemplFldList.Count(), before + 2);
    EXPECT_FALSE(editor.TemplFldList.Last()->HasPath());
    EXPECT_TRUE(editor.TemplFldList.Last()->Path.Empty());
    EXPECT_EQ(editor.vt->topLevelItem(before + 1)->text(0), "Номер");

    // The two-deep entry is deleted: No keeps it, Yes removes entry and node.
    editor.vt->setCurrentItem(last);
    Trigger(editor, btDel);
    EXPECT_EQ(editor.TemplFldList.Count(), before + 2);
    EXPECT_EQ(editor.vt->topLevelItemCount(), before + 2);
    Trigger(editor, btDel);
    ASSERT_EQ(editor.TemplFldList.Count(), before + 1);
    EXPECT_EQ(editor.vt->topLevelItemCount(), before + 1);
    // Once the deep entry is removed, the DEAL_NUM entry added after it becomes the last.
    EXPECT_EQ(editor.TemplFldList.Last()->Fld(), Deal->GetFldByField("DEAL_NUM"));
    Press(ADialog, "btOk");
  });
  script.Then(ChooseField({"CLIENT_ID", "CURR_ID", "CURR_NAME"}));
  script.Then(ChooseField({"DEAL_NUM"}));
  script.Then(Box("Подтверждение", "Удалить поле?", QMessageBox::No));
  script.Then(Box("Подтверждение", "Удалить поле?", QMessageBox::Yes));
  EXPECT_TRUE(editor.Execute());
  // The editor worked on its own list.
  EXPECT_EQ(Deal->TemplFldList().Count(), before);
}

// A panel that creates the template control for its ctObjTempl node, as the object card does.
class TemplPanel : public TWinAtr {
 public:
  using TWinAtr::TWinAtr;
  // Nodes of type ctObjTempl get the template control; every other node type goes to the base
  // factory.
  std::unique_ptr<TWinCtrlTree> CreateWinCtrlTree(QObject* AOwner, QWidget* AParent,
                                                  TCtrlTree* ACtrlTree) override {
    if (ACtrlTree->CtrlTreeType() == ctObjTempl)
      return std::make_unique<TWinCtrlTreeObjTempl>(AOwner, AParent, ACtrlTree);
    return TWinAtr::CreateWinCtrlTree(AOwner, AParent, ACtrlTree);
  }
  // A TAtrObj attribute lets the test cast panel.Atr and reach its TemplItem.
  std::unique_ptr<TAtr> CreateAtr() override { return std::make_unique<TAtrObj>(); }
};

TEST_F(TemplTest, ControlEditsACopyAndHandsItToTheAttributeOnOk) {
  QWidget form;
  form.setGeometry(200, 200, 640, 480);
  // The object card as the catalogue defines it.
  TCard card(Obj("OBJ"));
  ASSERT_TRUE(card.LoadByUser(DB->CurrentUserId));
  TemplPanel panel(&form, &form);
  panel.Init(&card);
  panel.SetRecId(Deal->Id());
  form.show();
  // The dynamic_cast gives null if the OBJ_TEMPL node got any other control.
  auto* control = dynamic_cast<TWinCtrlTreeObjTempl*>(panel.GetWinCtrlTreeByField("OBJ_TEMPL"));
  ASSERT_NE(control, nullptr);
  auto* edit = qobject_cast<QLineEdit*>(control->WinControl.data());
  ASSERT_NE(edit, nullptr);
  EXPECT_FALSE(edit->isReadOnly());
  EXPECT_EQ(edit->text(), Deal->Templ());
  EXPECT_EQ(control->Value(), Variant(Deal->Templ()));
  // TemplItem holds the attribute's template list, which the control copies into the editor it
  // opens.
  auto& item = static_cast<TAtrObj&>(*panel.Atr).TemplItem();
  const int before = item.TemplFldList.Count();
  ASSERT_EQ(before, Deal->TemplFldList().Count());
  EXPECT_FALSE(panel.Modified());

  // The owning panel names the object of an existing record.
  control->Obj = Deal;
  {
    ModalScript script;
    script.Then([&](QDialog& ADialog) {
      EXPECT_EQ(ADialog.windowTitle(), Obj("OBJVALUE")->Capt());
      ExpectCentredOver(ADialog, *edit);
      // While the editor is open, the control keeps it in WinObjTempl; it is null again once the
      // editor returns.
      EXPECT_EQ(control->WinObjTempl, &ADialog);
      Trigger(static_cast<TWinObjTempl&>(ADialog), btAdd);
      Press(ADialog, "btCancel");
    });
    script.Then(ChooseField({"DEAL_NUM"}));
    // F2 in the edit opens the editor modally, and the script then answers the editor and its
    // picker in order.
    QTest::keyClick(edit, Qt::Key_F2);
  }
  EXPECT_EQ(control->WinObjTempl, nullptr);
  // Cancel drops the added entry: the attribute's list keeps its count and nothing is marked
  // modified.
  EXPECT_EQ(item.TemplFldList.Count(), before);
  EXPECT_FALSE(item.TemplFldList.Modified);
  EXPECT_FALSE(panel.Modified());

  {
    ModalScript script;
    script.Then([&](QDialog& ADialog) {
      Trigger(static_cast<TWinObjTempl&>(ADialog), btAdd);
      Press(ADialog, "btOk");
    });
    script.Then(ChooseField({"CLIENT_ID", "CURR_ID", "CURR_NAME"}));
    QTest::keyClick(edit, Qt::Key_F2);
  }
  ASSERT_EQ(item.TemplFldList.Count(), before + 1);
  EXPECT_EQ(item.TemplFldList.Last()->Fld(), CurrName);
  EXPECT_EQ(Fields(item.TemplFldList.Last()->Path), (std::vector<TFld*>{Client, ClientCurr}));
  // OK hands the edited copy back, and the Modified flag spreads from the list to the attribute
  // and the panel.
  EXPECT_TRUE(item.TemplFldList.Modified);
  EXPECT_TRUE(panel.Atr->Modified());
  EXPECT_TRUE(panel.Modified());
  // The catalogue's template stays as it was until the object is saved.
  EXPECT_EQ(Deal->TemplFldList().Count(), before);

  // The text is typed in place.
  edit->setText("%s, %s");
  // Typed text goes straight into the item's value, without the editor.
  EXPECT_EQ(item.Value(), Variant(QStringLiteral("%s, %s")));
}

TEST_F(TemplTest, TemplateControlRefusesOtherNodeTypes) {
  QWidget form;
  TCard card(Obj("OBJ"));
  // An ctEditStr node, a type the template control does not handle.
  TCtrlTree* node = AddNode(card, nullptr, ctEditStr, "OBJ_CAPT", 8);
  TWinCtrlTreeObjTempl control(&form, &form, node);
  const QString type = DB->CtrlTreeTypeToCapt(ctEditStr);
  // Both GetValue and SetValue raise an error that names the method and the node type's caption;
  // ErrorOf returns that message.
  EXPECT_EQ(ErrorOf([&] { control.GetValue(); }),
            "TWinCtrlTreeObjTempl.GetValue: Неизвестный тип контрола \"" + type + "\".");
  EXPECT_EQ(ErrorOf([&] { control.SetValue(Variant(QStringLiteral("x"))); }),
            "TWinCtrlTreeObjTempl.SetValue: Неизвестный тип контрола \"" + type + "\".");
}

}  // namespace
