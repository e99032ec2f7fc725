// The formula editor and the field card's formula control, on the demo's objects as zuvard.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "cardtest.h"
#include "config/winformula.h"
#include "layouts/card.h"
#include "meta/formula.h"
#include "meta/nestedset.h"
#include "meta/obj.h"
#include "records/atrspecial.h"
#include "support/expect.h"
#include "ui/winatr.h"
#include "ui/winbtns.h"
#include "ui/windata.h"
#include "ui/winselval.h"
#include "ui/wintreeobj.h"

namespace {

using TNode = std::unique_ptr<TFormulaTree>;

// Builds a function node for AFunc and moves AChildren into its argument list in the order given;
// the vector is left holding empty pointers.
TNode Func(TFormulaFunc AFunc, std::vector<TNode> AChildren = {}) {
  auto node = std::make_unique<TFormulaTree>();
  node->SetFunc(AFunc);
  for (auto& child : AChildren) node->FormulaTreeList.Add(std::move(child));
  return node;
}

// Builds a constant node whose value is AText, decoded from UTF-8.
TNode Const(const char* AText) {
  auto node = std::make_unique<TFormulaTree>();
  node->SetValue(QString::fromUtf8(AText));
  return node;
}

// Builds a node that reads the value of field AFld.
TNode Field(TFld* AFld) {
  auto node = std::make_unique<TFormulaTree>();
  node->SetFldValue(AFld);
  return node;
}

// Collects up to three nodes in order A, B, C and drops the null ones, so Nodes(Const("1"),
// Const("2")) gives two arguments. It takes pointers to the by-value parameters so each one can be
// moved out.
std::vector<TNode> Nodes(TNode A, TNode B = nullptr, TNode C = nullptr) {
  std::vector<TNode> nodes;
  for (TNode* node : {&A, &B, &C})
    if (*node) nodes.push_back(std::move(*node));
  return nodes;
}

// Clicks the dialog's push button whose object name is AName. If there is none, the ASSERT fails
// the test and returns before any click.
void Press(QDialog& ADialog, const char* AName) {
  auto* button = ADialog.findChild<QPushButton*>(QString::fromLatin1(AName));
  ASSERT_NE(button, nullptr) << AName;
  button->click();
}

// The texts of the popup menu as it opens on the focused node: its items, and the items of
// "Добавить" after a colon.
std::string MenuText(TWinFormula& AEditor) {
  // The menu is rebuilt first so that PM reflects the node focused right now. For example, a
  // focused sum gives "Добавить:Функция...|Поле...|Значение..., Удалить", and a menu with no items
  // gives "".
  AEditor.BuildPopupMenu();
  QStringList items;
  for (QAction* action : AEditor.PM->actions()) {
    QString text = action->text();
    // An item with a submenu gets its submenu's texts after a colon, joined with '|'. Top-level
    // items are joined with ", ".
    if (action->menu()) {
      QStringList sub;
      for (QAction* item : action->menu()->actions()) sub << item->text();
      text += ":" + sub.join('|');
    }
    items << text;
  }
  return items.join(", ").toStdString();
}

// Opens the popup menu on the focused node and runs its item AName.
void RunMenu(TWinFormula& AEditor, const char* AName) {
  // Rebuilds the menu so that only items offered for the current focus can match.
  AEditor.BuildPopupMenu();
  QAction* action = nullptr;
  // Searches the top level and one level of submenus; if several items carry the same name, the
  // last one found wins.
  for (QAction* item : AEditor.PM->actions()) {
    if (item->objectName() == QLatin1String(AName)) action = item;
    if (item->menu())
      for (QAction* sub : item->menu()->actions())
        if (sub->objectName() == QLatin1String(AName)) action = sub;
  }
  // Inside a void function the ASSERT returns early, so nothing is triggered when the item is not
  // offered.
  ASSERT_NE(action, nullptr) << AName << " is not offered";
  action->trigger();
}

// A null ANode clears the tree's current item; otherwise the node's tree item is located through
// FindNode.
void Focus(TWinFormula& AEditor, const TFormulaTree* ANode) {
  AEditor.vt->setCurrentItem(ANode ? AEditor.FindNode(ANode) : nullptr);
}

// "Выбор поля" answered with the field reached through AFields.
TAnswer ChooseField(std::vector<const char*> AFields) {
  // Walks the picker's tree one name at a time. The first name is looked up among the top-level
  // items, and each later name among the children of the node found before it, which is expanded
  // first. For example, {"CLIENT_ID", "CURR_ID", "CURR_NAME"} goes from the deal's client
  // reference to the client's currency and then to its name. The last node found is selected and
  // confirmed.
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
    Press(ADialog, "btOk");
  };
}

// The value selection dialog over the functions, answered with AFunc.
TAnswer ChooseFunc(TFormulaFunc AFunc) {
  // Checks that the picker lists the FRMLFUNC table, then selects the record whose id is AFunc's
  // code and confirms.
  return [AFunc](QDialog& ADialog) {
    auto* picker = qobject_cast<TWinSelVal*>(&ADialog);
    ASSERT_NE(picker, nullptr) << "the value selection dialog was expected";
    EXPECT_EQ(picker->Obj()->Table(), "FRMLFUNC");
    picker->WinData->SetRecId(DB->FormulaFuncToCode(AFunc));
    Press(ADialog, "btOk");
  };
}

// The constant's card, answered with AText.
TAnswer EnterValue(const char* AText) {
  // The constant's card is recognised by its FRMLTREE_VALUE line edit; its text is replaced and
  // then confirmed.
  return [AText](QDialog& ADialog) {
    auto* edit = ADialog.findChild<QLineEdit*>("FRMLTREE_VALUE");
    ASSERT_NE(edit, nullptr) << "the constant's card was expected";
    edit->setText(QString::fromUtf8(AText));
    Press(ADialog, "btOk");
  };
}

// Fixture over the card test's database. Deal is looked up only after the base set-up has run, so
// each test starts with it set.
class FormulaTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    Deal = Obj("DEAL");
  }

  TObj* Deal = nullptr;
};

TEST_F(FormulaTest, PopupMenuOffersByTheFocusedNode) {
  // The expected "Добавить" item and its three submenu entries, in the format MenuText produces.
  const QString add = "Добавить:Функция...|Поле...|Значение...";
  {
    // An empty formula offers only "Добавить".
    TWinFormula editor(&Main, &Main, "Формула");
    // The script step runs inside Execute's modal loop. Cancel on an untouched editor closes it,
    // and Execute returns false.
    ModalScript script;
    script.Then([&](QDialog& ADialog) {
      EXPECT_EQ(MenuText(editor), add.toStdString());
      Press(ADialog, "btCancel");
    });
    EXPECT_FALSE(editor.Execute());
  }

  TWinFormula editor(&Main, &Main, "Формула");
  editor.Obj = Deal;
  editor.Formula.FormulaTreeRoot = Func(ffAdd);
  TFormulaTree* root = editor.Formula.FormulaTreeRoot.get();
  // Appends ANode to the root and returns the pointer Add gives back. Because the array below
  // calls it element by element, the root's arguments follow the order of the cases.
  auto child = [&](TNode ANode) { return root->FormulaTreeList.Add(std::move(ANode)); };
  struct Case {
    const char* Name;
    TFormulaTree* Node;
    QString Menu;
  };
  const QString del = "Удалить";
  // A focused function that can still take arguments offers "Добавить"; a rate already holding two
  // arguments, argument-less functions, constants and fields offer only "Удалить". With a root
  // present and nothing focused, the menu is empty.
  const Case cases[] = {
      {"nothing focused", nullptr, ""},
      {"sum", root, add + ", " + del},
      {"difference", child(Func(ffDed)), add + ", " + del},
      {"product", child(Func(ffMul)), add + ", " + del},
      {"quotient", child(Func(ffDiv)), add + ", " + del},
      {"rate without arguments", child(Func(ffRate)), add + ", " + del},
      {"rate with one", child(Func(ffRate, Nodes(Const("1")))), add + ", " + del},
      {"rate with two", child(Func(ffRate, Nodes(Const("1"), Const("2")))), del},
      {"today", child(Func(ffCurD)), del},
      {"user", child(Func(ffCurU)), del},
      {"parent's key", child(Func(ffParId)), del},
      {"constant", child(Const("5")), del},
      {"field", child(Field(Deal->GetFldByField("DEAL_NUM"))), del},
  };
  ModalScript script;
  script.Then([&](QDialog& ADialog) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.Name);
      Focus(editor, c.Node);
      EXPECT_EQ(editor.FocusedFormulaTree(), c.Node);
      EXPECT_EQ(MenuText(editor), c.Menu.toStdString());
    }
    // A right click focuses the node under the mouse, or none on empty space, and opens the
    // menu when it has items.
    QWidget* viewport = editor.vt->viewport();
    // cases[7] is the rate with two arguments, whose menu holds only "Удалить", so a visible menu
    // here comes from the right click itself.
    const TFormulaTree* rate = cases[7].Node;
    // The signal is emitted directly with the centre of the node's row, in the same way a right
    // click over that row would emit it.
    emit editor.vt->customContextMenuRequested(
        editor.vt->visualItemRect(editor.FindNode(rate)).center());
    EXPECT_EQ(editor.FocusedFormulaTree(), rate);
    EXPECT_TRUE(editor.PM->isVisible());
    EXPECT_EQ(MenuText(editor), "Удалить");
    editor.PM->hide();
    // Collapsing the root leaves a single row, so the point near the viewport's bottom-left corner
    // hits no item.
    editor.vt->topLevelItem(0)->setExpanded(false);
    emit editor.vt->customContextMenuRequested(QPoint(5, viewport->height() - 5));
    EXPECT_EQ(editor.FocusedFormulaTree(), nullptr);
    EXPECT_FALSE(editor.PM->isVisible());
    Press(ADialog, "btCancel");
  });
  EXPECT_FALSE(editor.Execute());
}

TEST_F(FormulaTest, AFunctionFieldAndConstantAddedThroughTheMenuAreNumberedOnOk) {
  TWinFormula editor(&Main, &Main, "Формула поля");
  editor.Obj = Deal;
  TFld* client = Deal->GetFldByField("CLIENT_ID");
  TFld* clientCurr = Obj("CLIENT")->GetFldByField("CURR_ID");
  TFld* currName = Obj("CURR")->GetFldByField("CURR_NAME");
  ModalScript script;
  script.Then([&](QDialog& ADialog) {
    EXPECT_EQ(ADialog.windowTitle(), "Формула поля");
    // The editor opens at 300 by 300, centred over its owner.
    EXPECT_EQ(ADialog.size(), QSize(300, 300));
    ExpectCentredOver(ADialog, Main);
    EXPECT_FALSE(editor.Modified);
    // On an empty formula, adding a function creates the root. The function picker that opens is
    // answered by the script's ChooseFunc(ffMul) step; the later steps answer the field and value
    // dialogs in turn.
    RunMenu(editor, "miAddFRMLFUNC_ID");
    TFormulaTree* root = editor.Formula.FormulaTreeRoot.get();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Func(), ffMul);
    ASSERT_EQ(editor.vt->topLevelItemCount(), 1);
    EXPECT_TRUE(editor.Modified);
    // With a root, nothing is added without a focused node.
    Focus(editor, nullptr);
    EXPECT_EQ(MenuText(editor), "");

    Focus(editor, root);
    // The field comes through two references: FldValue is the final field, and Path holds the
    // client reference and the client's currency reference, in the order they were passed.
    RunMenu(editor, "miAddFLD_ID_VALUE");
    Focus(editor, root);
    RunMenu(editor, "miAddFRMLTREE_VALUE");
    ASSERT_EQ(root->FormulaTreeList.Count(), 2);
    const TFormulaTree* fld = root->FormulaTreeList[0];
    EXPECT_EQ(fld->FldValue(), currName);
    EXPECT_TRUE(fld->HasPath());
    EXPECT_EQ(std::vector<TFld*>(fld->Path.begin(), fld->Path.end()),
              (std::vector<TFld*>{client, clientCurr}));
    const TFormulaTree* value = root->FormulaTreeList[1];
    EXPECT_EQ(value->Value(), Variant(QStringLiteral("2")));
    // A constant carries only its value: FuncId is null.
    EXPECT_EQ(value->FuncId(), Variant::Null());

    // Expanded, a function shows its caption; collapsed, its whole expression.
    QTreeWidgetItem* top = editor.vt->topLevelItem(0);
    ASSERT_EQ(top->childCount(), 2);
    EXPECT_TRUE(top->isExpanded());
    EXPECT_EQ(top->text(0), DB->FormulaFuncToCapt(ffMul));
    EXPECT_EQ(top->child(0)->text(0), "Клиент>Валюта расчетов>Название");
    EXPECT_EQ(top->child(1)->text(0), "2");
    // Collapsed, the function's row shows its arguments joined by the function's sign, here " * ".
    top->setExpanded(false);
    EXPECT_EQ(top->text(0), "Клиент>Валюта расчетов>Название * 2");
    Press(ADialog, "btOk");
  });
  script.Then(ChooseFunc(ffMul));
  script.Then(ChooseField({"CLIENT_ID", "CURR_ID", "CURR_NAME"}));
  script.Then(EnterValue("2"));
  // OK on a valid formula closes the editor with a true result.
  ASSERT_TRUE(editor.Execute());
  const TFormulaTree* root = editor.Formula.FormulaTreeRoot.get();
  ASSERT_NE(root, nullptr);
  auto bounds = [](const TFormulaTree* ANode) {
    return std::pair<int, int>(ANode->Lft(), ANode->Rgt());
  };
  // The nested-set numbering runs depth-first: the root opens at 1, the field takes 2–3, the
  // constant 4–5, and the root closes at 6.
  EXPECT_EQ(bounds(root), std::make_pair(1, 6));
  EXPECT_EQ(bounds(root->FormulaTreeList[0]), std::make_pair(2, 3));
  EXPECT_EQ(bounds(root->FormulaTreeList[1]), std::make_pair(4, 5));
}

TEST_F(FormulaTest, OkRefusesABrokenRuleWithTheNodeFocusedAndStaysOpen) {
  TFld* agr = Deal->GetFldByField("DEAL_SUM");
  ASSERT_NE(agr->AgrObjLink(), nullptr);
  const QString sum = DB->FormulaFuncToCapt(ffAdd);
  struct Case {
    const char* Name;
    // Make returns the whole formula and, through ABad, the node the check should focus.
    std::function<TNode(TFormulaTree*&)> Make;  // the formula; sets the offending node
    QString Message;
  };
  const Case cases[] = {
      {"the parent's key below the root",
       [](TFormulaTree*& ABad) {
         auto bad = Func(ffParId);
         ABad = bad.get();
         return Func(ffAdd, Nodes(Const("1"), std::move(bad)));
       },
       "Функция \"" + DB->FormulaFuncToCapt(ffParId) +
           "\" может быть только корневым элементом дерева формулы."},
      {"a sum with one argument",
       [](TFormulaTree*& ABad) {
         auto bad = Func(ffAdd, Nodes(Const("1")));
         ABad = bad.get();
         return Func(ffMul, Nodes(Const("2"), std::move(bad)));
       },
       "У функции \"" + sum + "\" должно быть 2 параметра или больше."},
      {"a rate with one argument",
       [](TFormulaTree*& ABad) {
         auto bad = Func(ffRate, Nodes(Const("1")));
         ABad = bad.get();
         return bad;
       },
       "У функции \"" + DB->FormulaFuncToCapt(ffRate) + "\" должно быть 2 параметра."},
      {"a summing field",
       [&](TFormulaTree*& ABad) {
         auto bad = Field(agr);
         ABad = bad.get();
         return Func(ffAdd, Nodes(Const("1"), std::move(bad)));
       },
       "Поле \"" + agr->Capt() + "\" нельзя использовать в формуле - оно суммирующее."},
      {"a tree deeper than the limit",
       [](TFormulaTree*& ABad) {
         // The depth case has no single offending node, so ABad stays null and the focus checks
         // below are skipped.
         ABad = nullptr;
         TNode top = Func(ffAdd, Nodes(Const("1"), Const("2")));
         // The starting sum is two levels deep (the function and its constants). Each pass wraps
         // it in another sum, so the result is MaxTreeDepth + 2 levels deep.
         for (int level = 1; level <= MaxTreeDepth; ++level)
           top = Func(ffAdd, Nodes(std::move(top), Const("1")));
         return top;
       },
       QString("Формула глубже %1 уровней вложенности: ее нельзя сохранить.").arg(MaxTreeDepth)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TWinFormula editor(&Main, &Main, "Формула");
    editor.Obj = Deal;
    TFormulaTree* bad = nullptr;
    editor.Formula.FormulaTreeRoot = c.Make(bad);
    ModalScript script;
    script.Then([&](QDialog& ADialog) {
      // Focusing the root first means a focus on the bad node afterwards proves that OK moved it
      // there.
      Focus(editor, editor.Formula.FormulaTreeRoot.get());
      Press(ADialog, "btOk");
      EXPECT_TRUE(ADialog.isVisible());
      // A result still at mrNone means the refusal did not close the dialog.
      EXPECT_EQ(ADialog.result(), mrNone);
      if (bad) {
        EXPECT_EQ(editor.FocusedFormulaTree(), bad);
        EXPECT_NE(editor.FindNode(bad), nullptr);
      }
      // Nothing changed: leaving asks nothing.
      Press(ADialog, "btCancel");
    });
    script.Then(ErrorBox(c.Message));
    EXPECT_FALSE(editor.Execute());
  }
}

TEST_F(FormulaTest, CancellingAChangedFormulaAsksAndStaysOnNo) {
  TWinFormula editor(&Main, &Main, "Формула");
  // Three constants, so deleting the middle one leaves "1" and "3".
  editor.Formula.FormulaTreeRoot = Func(ffAdd, Nodes(Const("1"), Const("2"), Const("3")));
  TFormulaTree* root = editor.Formula.FormulaTreeRoot.get();
  ModalScript script;
  script.Then([&](QDialog& ADialog) {
    Focus(editor, root->FormulaTreeList[1]);
    RunMenu(editor, "miDel");
    ASSERT_EQ(root->FormulaTreeList.Count(), 2);
    EXPECT_EQ(editor.vt->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(root->FormulaTreeList[1]->Value(), Variant(QStringLiteral("3")));
    EXPECT_TRUE(editor.Modified);
    // The first of the three queued questions answers No, so the editor stays open.
    Press(ADialog, "btCancel");
    EXPECT_TRUE(ADialog.isVisible());
    // The close box asks the same.
    ADialog.reject();
    EXPECT_TRUE(ADialog.isVisible());
    // Deleting the root leaves no formula.
    Focus(editor, root);
    // Deleting the root removes the whole tree and its rows.
    RunMenu(editor, "miDel");
    EXPECT_EQ(editor.Formula.FormulaTreeRoot, nullptr);
    EXPECT_EQ(editor.vt->topLevelItemCount(), 0);
    // The third answer is Yes: the changes are dropped and Execute returns false.
    Press(ADialog, "btCancel");
  });
  script.Then(Box("Подтверждение", "Отменить изменения?", QMessageBox::No));
  script.Then(Box("Подтверждение", "Отменить изменения?", QMessageBox::No));
  script.Then(Box("Подтверждение", "Отменить изменения?", QMessageBox::Yes));
  EXPECT_FALSE(editor.Execute());
}

// A panel that creates the formula control for its ctFormula node, as the field card does.
class FormulaPanel : public TWinAtr {
 public:
  using TWinAtr::TWinAtr;
  // Makes a formula control for ctFormula nodes and leaves every other node type to the base
  // panel.
  std::unique_ptr<TWinCtrlTree> CreateWinCtrlTree(QObject* AOwner, QWidget* AParent,
                                                  TCtrlTree* ACtrlTree) override {
    if (ACtrlTree->CtrlTreeType() == ctFormula)
      return std::make_unique<TWinCtrlTreeFormula>(AOwner, AParent, ACtrlTree);
    return TWinAtr::CreateWinCtrlTree(AOwner, AParent, ACtrlTree);
  }
  // Uses field attributes so that each item can carry a Formula, which the control reads and
  // replaces.
  std::unique_ptr<TAtr> CreateAtr() override { return std::make_unique<TAtrFld>(); }
};

TEST_F(FormulaTest, ControlEditsACopyAndHandsItToTheAttributeOnOk) {
  TObj* dealProd = Obj("DEALPROD");
  TFld* pay = dealProd->GetFldByField("DEALPROD_PAY");
  const QString stored = pay->Formula().Text();
  ASSERT_FALSE(stored.isEmpty());
  QWidget form;
  // A real geometry gives the centring check a place on screen to measure against.
  form.setGeometry(200, 200, 640, 480);
  // The field card as the catalogue defines it.
  TCard card(Obj("FLD"));
  ASSERT_TRUE(card.LoadByUser(DB->CurrentUserId));
  FormulaPanel panel(&form, &form);
  panel.Init(&card);
  panel.SetRecId(pay->Id());
  form.show();
  // The control is found through the field it edits; a missing one or one of another class fails
  // here.
  auto* control = dynamic_cast<TWinCtrlTreeFormula*>(panel.GetWinCtrlTreeByField("FLD_FRML_V"));
  ASSERT_NE(control, nullptr);
  auto* edit = qobject_cast<QLineEdit*>(control->WinControl.data());
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->isReadOnly());
  EXPECT_EQ(edit->text(), stored);
  EXPECT_EQ(control->Value(), Variant(stored));
  TAtrItem& item = *panel.Atr->GetByField("FLD_FRML_V");
  TAtrItem& hasFormula = *panel.Atr->GetByField("FLD_HASFRML");
  EXPECT_FALSE(panel.Modified());
  // The field card names the field's object.
  control->Obj = dealProd;

  // F2 in the read-only edit opens the editor. While it is open, WinFormula points at the dialog,
  // and it is reset to null once the dialog closes.
  auto open = [&](TAnswer AAnswer) {
    ModalScript script;
    script.Then([&](QDialog& ADialog) {
      EXPECT_EQ(ADialog.windowTitle(), control->Caption());
      ExpectCentredOver(ADialog, *edit);
      EXPECT_EQ(control->WinFormula, &ADialog);
      AAnswer(ADialog);
    });
    QTest::keyClick(edit, Qt::Key_F2);
    EXPECT_EQ(control->WinFormula, nullptr);
  };

  // Cancel hands nothing over, whatever was changed.
  open([&](QDialog& ADialog) {
    auto& editor = static_cast<TWinFormula&>(ADialog);
    Focus(editor, editor.Formula.FormulaTreeRoot.get());
    RunMenu(editor, "miDel");
    // The tree was changed, but Modified is cleared so that Cancel closes without asking. This
    // shows that Cancel hands nothing back even after an edit.
    editor.Modified = false;
    Press(ADialog, "btCancel");
  });
  EXPECT_EQ(item.Formula->Text(), stored);
  EXPECT_FALSE(item.Modified);
  EXPECT_FALSE(panel.Modified());

  // "ОК" on an unchanged formula hands it over too: the attribute now holds the numbered copy.
  open([&](QDialog& ADialog) { Press(ADialog, "btOk"); });
  EXPECT_EQ(edit->text(), stored);
  EXPECT_TRUE(item.Modified);
  EXPECT_TRUE(panel.Modified());

  // A changed one: the shipped quantity times a constant.
  item.Modified = false;
  {
    ModalScript script;
    script.Then([&](QDialog& ADialog) {
      auto& editor = static_cast<TWinFormula&>(ADialog);
      TFormulaTree* root = editor.Formula.FormulaTreeRoot.get();
      // Replaces the stored formula's second argument with the constant 3, keeping the first
      // argument.
      Focus(editor, root->FormulaTreeList[1]);
      RunMenu(editor, "miDel");
      Focus(editor, root);
      RunMenu(editor, "miAddFRMLTREE_VALUE");
      Press(ADialog, "btOk");
    });
    script.Then(EnterValue("3"));
    QTest::keyClick(edit, Qt::Key_F2);
  }
  // The expected text is built from the first argument's own text, so the check does not depend on
  // what that argument is.
  const QString changed = pay->Formula().FormulaTreeRoot->FormulaTreeList[0]->Text(true) + " * 3";
  EXPECT_EQ(item.Formula->Text(), changed);
  EXPECT_EQ(edit->text(), changed);
  EXPECT_EQ(item.Value(), Variant(changed));
  EXPECT_TRUE(item.Modified);
  EXPECT_EQ(hasFormula.Value(), Variant(true));
  const TFormulaTree* root = item.Formula->FormulaTreeRoot.get();
  // The numbered copy runs: root 1, first argument 2–3, the new constant 4–5, root closing at 6.
  EXPECT_EQ(root->Rgt(), 6);
  EXPECT_EQ(root->FormulaTreeList[1]->Lft(), 4);
  // The catalogue's formula stays as it was until the field is saved.
  EXPECT_EQ(pay->Formula().Text(), stored);

  // Without a root the field has no formula.
  {
    ModalScript script;
    script.Then([&](QDialog& ADialog) {
      auto& editor = static_cast<TWinFormula&>(ADialog);
      Focus(editor, editor.Formula.FormulaTreeRoot.get());
      // OK on an emptied tree leaves the item without a root, the edit blank, the value null and
      // FLD_HASFRML false.
      RunMenu(editor, "miDel");
      Press(ADialog, "btOk");
    });
    QTest::keyClick(edit, Qt::Key_F2);
  }
  EXPECT_EQ(item.Formula->FormulaTreeRoot, nullptr);
  EXPECT_EQ(edit->text(), "");
  EXPECT_TRUE(item.Value().isNull());
  EXPECT_EQ(hasFormula.Value(), Variant(false));
}

TEST_F(FormulaTest, FormulaControlRefusesOtherNodeTypes) {
  QWidget form;
  TCard card(Obj("FLD"));
  // A string edit node: the formula control accepts only formula nodes, so both get and set raise
  // an error naming the node type's caption.
  TCtrlTree* node = AddNode(card, nullptr, ctEditStr, "FLD_CAPT", 8);
  TWinCtrlTreeFormula control(&form, &form, node);
  const QString type = DB->CtrlTreeTypeToCapt(ctEditStr);
  EXPECT_EQ(ErrorOf([&] { control.GetValue(); }),
            "TWinCtrlTreeFormula.GetValue: Неизвестный тип контрола \"" + type + "\".");
  EXPECT_EQ(ErrorOf([&] { control.SetValue(Variant(QStringLiteral("x"))); }),
            "TWinCtrlTreeFormula.SetValue: Неизвестный тип контрола \"" + type + "\".");
}

}  // namespace
