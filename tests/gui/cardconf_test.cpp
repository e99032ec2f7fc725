// The card designer on the demo deal card: the control tree, the popup menu per node, moving and
// sizing on the live card, placing new controls and saving the card.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <tuple>

#include "cardtest.h"
#include "config/wincardconf.h"
#include "configtest.h"
#include "db/uihooks.h"
#include "layouts/card.h"
#include "meta/obj.h"
#include "ui/winatr.h"
#include "ui/winbtns.h"
#include "ui/wincard.h"
#include "ui/winctrltree.h"

namespace {

QStringList Shape(const TCtrlTree& ANode);

// Fixture that builds the card designer over the CardTest main window, with its panel shown at
// 800×600, and looks up the id of the default deal card.
class CardConf : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    DealCard =
        Int("select CARD_ID from CARD where OBJ_ID = (select OBJ_ID from OBJ where OBJ_TABLE = "
            "'DEAL') and CARD_DEFAULT = 1");
    Conf = std::make_unique<TWinCardConf>(&Main, &Main);
    Conf->Panel->setGeometry(0, 0, 800, 600);
    Conf->Panel->show();
  }
  void TearDown() override {
    Conf.reset();
    CardTest::TearDown();
  }

  QTreeWidgetItem* Node(const QString& AText) {
    const auto found = Conf->vt->findItems(AText, Qt::MatchExactly | Qt::MatchRecursive);
    EXPECT_FALSE(found.isEmpty()) << AText.toStdString();
    return found.isEmpty() ? nullptr : found.first();
  }
  // The popup's item texts for the node, a separator as "-".
  QStringList Menu(QTreeWidgetItem* ANode) {
    // Focus selects the node, and CreatePM then rebuilds the popup for it; the texts are read only
    // after the rebuild.
    Conf->Focus(ANode);
    Conf->CreatePM();
    QStringList texts;
    for (QAction* a : Conf->PM->actions()) texts << (a->isSeparator() ? "-" : a->text());
    return texts;
  }
  QAction* Item(const QString& AText) {
    for (QAction* a : Conf->PM->actions())
      if (a->text() == AText) return a;
    ADD_FAILURE() << "no item " << AText.toStdString();
    return nullptr;
  }
  // The field submenu hangs on the "Добавить поле объекта" item of the popup last built.
  QMenu* Fields() { return Item("Добавить поле объекта")->menu(); }
  // Adds the field captioned ACapt below the focused node.
  void AddField(QTreeWidgetItem* AFocus, const QString& ACapt) {
    Menu(AFocus);
    for (QAction* a : Fields()->actions())
      if (a->text() == ACapt) {
        a->trigger();
        return;
      }
    ADD_FAILURE() << "no field " << ACapt.toStdString();
  }
  // Runs the item AText of the focused node's popup, answering its prompt with AAnswer.
  void Prompted(QTreeWidgetItem* AFocus, const QString& AText, const QString& APrompt,
                const QString& AAnswer) {
    Menu(AFocus);
    ModalScript script;
    script.Then([=](QDialog& ADialog) {
      EXPECT_EQ(ADialog.windowTitle(), APrompt);
      ADialog.findChild<QLineEdit*>("Name")->setText(AAnswer);
      ADialog.findChild<QPushButton*>("btOk")->click();
    });
    Item(AText)->trigger();
  }
  TWinCtrlTree* Data() { return Conf->FocusedData; }
  TWinCtrlTree* ByField(const char* AField) {
    return Conf->WinCard->WinAtr->GetWinCtrlTreeByField(QString::fromLatin1(AField));
  }
  QTreeWidgetItem* FieldNode(const char* AField) { return Conf->NodeOf(ByField(AField)); }
  // The tool buttons on the parameter panel; the first test expects ten of them.
  QList<QToolButton*> Buttons() { return Conf->ParamParel->findChildren<QToolButton*>(); }
  // The first edit bound to a field that has a label and is not a check box.
  TWinCtrlTree* AnEdit() {
    TWinCtrlTree* root = Conf->WinCard->WinAtr->RootWinCtrlTree.get();
    for (int i = 0; i < root->Count(); ++i)
      if (root->Items(i)->CtrlTree->Fld() && root->Items(i)->CtrlTree->HasLabel() &&
          root->Items(i)->CtrlTree->Fld()->Field() != "DEAL_SUM")
        return root->Items(i);
    ADD_FAILURE() << "no edit on the card";
    return nullptr;
  }

  int DealCard = 0;
  std::unique_ptr<TWinCardConf> Conf;
};

// The empty state is checked twice: for a fresh designer, and after a card was loaded and focused
// and then cleared with a null id, which must reset the buttons, check boxes, save button and
// popup.
TEST_F(CardConf, WithoutACardEverythingIsDisabledAndThePopupIsEmpty) {
  for (const bool loadedBefore : {false, true}) {
    if (loadedBefore) {
      Conf->SetCardId(DealCard);
      Conf->Focus(Node("Структура"));
      Conf->SetCardId(Variant::Null());
    }
    EXPECT_EQ(Conf->vt->topLevelItemCount(), 0);
    for (QToolButton* b : Buttons()) EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (QCheckBox* cb : {Conf->cbROAdd, Conf->cbROEdt}) {
      EXPECT_FALSE(cb->isEnabled());
      EXPECT_FALSE(cb->isChecked());
    }
    EXPECT_FALSE(Conf->WinToolBar->GetByBtnType(btSave)->Enabled());
    Conf->CreatePM();
    EXPECT_TRUE(Conf->PM->isEmpty());
  }
  EXPECT_EQ(Buttons().size(), 10);
}

TEST_F(CardConf, ThePopupDependsOnTheNodeAndOnDeveloperMode) {
  Conf->SetCardId(DealCard);
  EXPECT_TRUE(Conf->WinToolBar->GetByBtnType(btSave)->Enabled());
  // The live card fills in the right-hand panel.
  EXPECT_TRUE(Conf->WinCard->isVisible());
  EXPECT_EQ(Conf->WinCard->parentWidget(), Conf->ClientPanel);
  EXPECT_FALSE(Conf->WinCard->isWindow());
  EXPECT_GT(Conf->ClientPanel->width(), 0);
  // The embedded card is set to neither post nor cancel.
  EXPECT_TRUE(Conf->WinCard->NoPost && Conf->WinCard->NoCancel);
  // A picture of the card: no "ОК"/"Отмена" row to take room or be cut.
  EXPECT_FALSE(Conf->WinCard->WinBotBtns->isVisible());
  EXPECT_EQ(Conf->vt->topLevelItem(0)->text(0), "Структура");
  // Developer mode is turned on only to build the tab panel, tab, check box and button whose
  // popups are compared below.
  DevMode = true;
  Menu(Node("Структура"));
  Item("Добавить панель вкладок")->trigger();
  Prompted(Node("Вкладки"), "Добавить вкладку...", "Добавление вкладки", "Прочее");
  Prompted(Node("Прочее"), "Добавить флажок...", "Добавление флажка", "Срочно");
  Prompted(Node("Срочно"), "Добавить кнопку...", "Добавление кнопки", "Печать");
  const QStringList devGroup = {"Добавить метку...", "Добавить кнопку...", "Добавить флажок...",
                                "Добавить поле строки..."};
  const QString fields = "Добавить поле объекта";
  struct Case {
    bool Dev;
    QString Node;
    QStringList Items;
  };
  // Each case is the developer-mode flag, a node and its expected popup. In normal mode the
  // developer items and the rename items of check boxes and buttons are missing, while "Добавить
  // метку..." stays.
  const std::vector<Case> cases = {
      {true, "Структура", QStringList{fields, "Добавить панель вкладок"} + devGroup},
      {false, "Структура", {fields, "Добавить панель вкладок", "Добавить метку..."}},
      {false, "Вкладки", {"Добавить вкладку...", "Удалить панель вкладок"}},
      {true, "Вкладки", {"Добавить вкладку...", "Удалить панель вкладок"}},
      {false,
       "Прочее",
       {fields, "Добавить панель вкладок", "Добавить метку...", "Переименовать вкладку...",
        "Удалить вкладку"}},
      {true, "Срочно",
       QStringList{fields} + devGroup +
           QStringList{"-", "Переименовать флажок...", "Удалить флажок"}},
      // The separator stays before the missing rename item.
      {false, "Срочно", {fields, "Добавить метку...", "-", "Удалить флажок"}},
      {false, "Печать", {fields, "Добавить метку...", "-", "Удалить кнопку"}},
      {true, "Печать",
       QStringList{fields} + devGroup +
           QStringList{"-", "Переименовать кнопку...", "Удалить кнопку"}},
  };
  for (const Case& c : cases) {
    // The flag is set per case, and Menu rebuilds the popup, so the cases don't depend on each
    // other.
    DevMode = c.Dev;
    EXPECT_EQ(Menu(Node(c.Node)), c.Items) << c.Node.toStdString() << " dev " << c.Dev;
  }
  DevMode = false;
  EXPECT_EQ(Menu(FieldNode("DEAL_SUM")).last(), "Удалить поле");
}

// A field is offered exactly when it is not on the card and NoCrd() is false. Deleting a field
// offers it again, and adding all fields in turn disables the submenu.
TEST_F(CardConf, TheFieldSubmenuOffersOnlyFieldsNotOnTheCardUntilNoneIsLeft) {
  Conf->SetCardId(DealCard);
  TObj* deal = Obj("DEAL");
  Menu(Node("Структура"));
  QStringList offered;
  for (QAction* a : Fields()->actions()) offered << a->text();
  for (TFld* fld : deal->FldList) {
    // A field counts as on the card when the card's attribute window has a control bound to it.
    const bool onCard = ByField(fld->Field().toLatin1().constData()) != nullptr;
    EXPECT_EQ(offered.contains(fld->Capt()), !onCard && !fld->NoCrd()) << fld->Capt().toStdString();
  }
  // Deleting a field offers it again.
  Menu(FieldNode("DEAL_SUM"));
  Item("Удалить поле")->trigger();
  EXPECT_EQ(ByField("DEAL_SUM"), nullptr);
  Menu(Node("Структура"));
  EXPECT_TRUE(Fields()->menuAction()->isEnabled());
  // Adding every offered field leaves the submenu disabled.
  for (int guard = 0; guard < 100; ++guard) {
    Menu(Node("Структура"));
    if (!Fields()->menuAction()->isEnabled()) break;
    Fields()->actions().first()->trigger();
  }
  Menu(Node("Структура"));
  EXPECT_FALSE(Fields()->menuAction()->isEnabled());
  EXPECT_TRUE(Fields()->isEmpty());
}

// After DEAL_SUM is deleted and re-added, the new control's read-only-on-add box is ticked and
// disabled, and the read-only-on-edit box follows the field's RoEdtAcc().
TEST_F(CardConf, AFieldWithItsOwnReadOnlyOnAddShowsItTickedAndDisabled) {
  Conf->SetCardId(DealCard);
  const QString sumCapt = Obj("DEAL")->GetFldByField("DEAL_SUM")->Capt();
  Menu(FieldNode("DEAL_SUM"));
  Item("Удалить поле")->trigger();
  AddField(Node("Структура"), sumCapt);
  ASSERT_NE(Data(), nullptr);
  EXPECT_EQ(Data()->CtrlTree->Fld()->Field(), "DEAL_SUM");
  EXPECT_TRUE(Conf->cbROAdd->isChecked());
  EXPECT_FALSE(Conf->cbROAdd->isEnabled());
  const TFld* sum = Data()->CtrlTree->Fld();
  EXPECT_EQ(Conf->cbROEdt->isEnabled(), !sum->RoEdtAcc());
  EXPECT_EQ(Conf->cbROEdt->isChecked(), sum->RoEdtAcc());
}

// Each arrow button shifts the stored definition and the live widgets by the same step: 8 pixels
// sideways, 22 down or up, 8 in width. The label buttons move only the label.
TEST_F(CardConf, ArrowButtonsMoveAndSizeTheDefinitionAndTheLiveControls) {
  Conf->SetCardId(DealCard);
  DevMode = true;
  Prompted(Node("Структура"), "Добавить флажок...", "Добавление флажка", "Срочно");
  TWinCtrlTree* check = Data();
  TWinCtrlTree* edit = AnEdit();
  ASSERT_NE(edit, nullptr);
  struct Case {
    TWinCtrlTree* Ctrl;
    QToolButton* Button;
    int Dx, Dy, Dw, LDx, LDy;
  };
  // Dx, Dy and Dw apply to the control, LDx and LDy to its label. Example: btBottom on the edit
  // moves CTop and the control down by 22, and its label by (0, 22).
  const std::vector<Case> cases = {
      {edit, Conf->btRigth, 8, 0, 0, 8, 0},      {edit, Conf->btLeft, -8, 0, 0, -8, 0},
      {edit, Conf->btBottom, 0, 22, 0, 0, 22},   {edit, Conf->btTop, 0, -22, 0, 0, -22},
      {edit, Conf->btWidthUp, 0, 0, 8, 0, 0},    {edit, Conf->btWidthDown, 0, 0, -8, 0, 0},
      {edit, Conf->btLabelLeft, 0, 0, 0, -8, 0}, {edit, Conf->btLabelRigth, 0, 0, 0, 8, 0},
      {check, Conf->btRigth, 8, 0, 0, 0, 0},     {check, Conf->btBottom, 0, 22, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Conf->Focus(Conf->NodeOf(c.Ctrl));
    TCtrlTree* n = c.Ctrl->CtrlTree;
    const QRect control = c.Ctrl->WinControl->geometry();
    const auto defn = std::make_tuple(CtrlCoord(n->CLeft()), CtrlCoord(n->CTop()));
    const QPoint label = c.Ctrl->LabelControl ? c.Ctrl->LabelControl->pos() : QPoint();
    const int lleft = c.Ctrl->LabelControl ? CtrlCoord(n->LLeft()) : 0;
    c.Button->click();
    const std::string what = c.Button->objectName().toStdString();
    EXPECT_EQ(CtrlCoord(n->CLeft()), std::get<0>(defn) + c.Dx) << what;
    EXPECT_EQ(CtrlCoord(n->CTop()), std::get<1>(defn) + c.Dy) << what;
    // adjusted(Dx, Dy, Dx + Dw, Dy) moves the rectangle by (Dx, Dy) and widens its right edge by
    // Dw; with Dw = 8 and no move the control only gets 8 pixels wider.
    EXPECT_EQ(c.Ctrl->WinControl->geometry(), control.adjusted(c.Dx, c.Dy, c.Dx + c.Dw, c.Dy))
        << what;
    if (c.Ctrl->LabelControl) {
      EXPECT_EQ(c.Ctrl->LabelControl->pos(), label + QPoint(c.LDx, c.LDy)) << what;
      EXPECT_EQ(CtrlCoord(n->LLeft()), lleft + c.LDx) << what;
    }
  }
  // A check box has no label and cannot be resized.
  Conf->Focus(Conf->NodeOf(check));
  for (QToolButton* b : {Conf->btWidthUp, Conf->btWidthDown, Conf->btHeightUp, Conf->btHeightDown,
                         Conf->btLabelLeft, Conf->btLabelRigth})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  EXPECT_TRUE(Conf->btLeft->isEnabled());
  EXPECT_TRUE(Conf->cbROAdd->isEnabled());
}

// A field added from an edit's node takes the same left, width, label left and parent, one row
// (22) lower. A tab panel starts at left 8 with height 154, and a label in an empty sheet starts
// at 8, 11.
TEST_F(CardConf, NewControlsArePlacedRelativeToTheFocusedOne) {
  Conf->SetCardId(DealCard);
  TWinCtrlTree* edit = AnEdit();
  ASSERT_NE(edit, nullptr);
  const TCtrlTree* f = edit->CtrlTree;
  // Free a field to add: the sum.
  Menu(FieldNode("DEAL_SUM"));
  Item("Удалить поле")->trigger();
  AddField(Conf->NodeOf(edit), Obj("DEAL")->GetFldByField("DEAL_SUM")->Capt());
  const TCtrlTree* n = Data()->CtrlTree;
  EXPECT_EQ(CtrlCoord(n->CLeft()), CtrlCoord(f->CLeft()));
  EXPECT_EQ(CtrlCoord(n->CTop()), CtrlCoord(f->CTop()) + 22);
  EXPECT_EQ(CtrlCoord(n->CWidth()), CtrlCoord(f->CWidth()));
  EXPECT_EQ(CtrlCoord(n->LLeft()), CtrlCoord(f->LLeft()));
  EXPECT_EQ(CtrlCoord(n->LTop()), CtrlCoord(f->LTop()) + 22);
  EXPECT_EQ(n->Parent, f->Parent);
  EXPECT_EQ(Data()->WinControl->pos(), QPoint(CtrlCoord(f->CLeft()), CtrlCoord(f->CTop()) + 22));
  // Into an empty tab sheet: the first row.
  Menu(Node("Структура"));
  Item("Добавить панель вкладок")->trigger();
  EXPECT_EQ(CtrlCoord(Data()->CtrlTree->CLeft()), 8);
  EXPECT_EQ(CtrlCoord(Data()->CtrlTree->CHeight()), 154);
  Prompted(Node("Вкладки"), "Добавить вкладку...", "Добавление вкладки", "Прочее");
  Prompted(Node("Прочее"), "Добавить метку...", "Добавление метки", "Метка склада");
  EXPECT_EQ(CtrlCoord(Data()->CtrlTree->LLeft()), 8);
  EXPECT_EQ(CtrlCoord(Data()->CtrlTree->LTop()), 11);
  EXPECT_EQ(Data()->LabelControl->text(), "Метка склада");
}

// Type, caption, positions and read-only flags of every node in tree order.
QStringList Shape(const TCtrlTree& ANode) {
  QStringList rows;
  // One row per node: type | field or caption | CLeft, CTop, CWidth, CHeight | LLeft, LTop | ROAdd
  // and ROEdt written side by side.
  rows << QStringLiteral("%1|%2|%3,%4,%5,%6|%7,%8|%9%10")
              .arg(ANode.CtrlTreeType())
              .arg(ANode.Fld() ? ANode.Fld()->Field() : ANode.Capt())
              .arg(ANode.CLeft().toString(), ANode.CTop().toString(), ANode.CWidth().toString(),
                   ANode.CHeight().toString(), ANode.LLeft().toString(), ANode.LTop().toString())
              .arg(ANode.ROAdd())
              .arg(ANode.ROEdt());
  // The children are added after their parent, so the rows are in pre-order and a reload with the
  // same tree gives the same list.
  for (const TCtrlTree* child : ANode.CtrlTreeList) rows << Shape(*child);
  return rows;
}

// Moves, a read-only change, a new tab panel with a tab and a label, and a rename are saved, then
// reloaded; the reloaded tree must match row for row.
TEST_F(CardConf, SaveThenReloadGivesTheSameCard) {
  Conf->SetCardId(DealCard);
  TWinCtrlTree* edit = AnEdit();
  ASSERT_NE(edit, nullptr);
  Conf->Focus(Conf->NodeOf(edit));
  Conf->btBottom->click();
  Conf->btLabelLeft->click();
  Conf->cbROEdt->click();
  Menu(Node("Структура"));
  Item("Добавить панель вкладок")->trigger();
  Prompted(Node("Вкладки"), "Добавить вкладку...", "Добавление вкладки", "Прочее");
  Prompted(Node("Прочее"), "Добавить метку...", "Добавление метки", "Метка склада");
  Prompted(Node("Метка склада"), "Переименовать метку...", "Переименование метки", "Заметка");
  EXPECT_NE(Conf->NodeOf(Data()), nullptr);
  EXPECT_EQ(Conf->vt->currentItem()->text(0), "Заметка");
  // Snapshot of the edited tree before saving, used both for the row count and for the comparison
  // after the reload.
  const QStringList before = Shape(*Conf->WinCard->Card->RootCtrlTree);
  // Nothing reaches the database before saving.
  const int rows = Int("select count(*) from CTRLTREE where CARD_ID = :0", {DealCard});
  // The three new nodes (panel, tab, label) are not yet stored, so the table is three rows short.
  EXPECT_EQ(rows + 3, before.size());
  Conf->WinToolBar->GetByBtnType(btSave)->Btn->trigger();
  EXPECT_EQ(Int("select count(*) from CTRLTREE where CARD_ID = :0", {DealCard}), before.size());
  // Setting the same id again reloads the card from the database.
  Conf->SetCardId(DealCard);
  EXPECT_EQ(Shape(*Conf->WinCard->Card->RootCtrlTree), before);
  EXPECT_NE(Node("Заметка"), nullptr);
}

// Switching with no edits asks nothing. After a move, the switch asks, and the stored top of
// DEAL_SUM changes by 22 only when the answer is "Yes".
TEST_F(CardConf, UnsavedWorkIsAskedAboutBeforeAnotherCardIsShown) {
  const int otherCard =
      Int("select CARD_ID from CARD where OBJ_ID = (select OBJ_ID from OBJ where OBJ_TABLE = "
          "'PROD') and CARD_DEFAULT = 1");
  const QString top = QString(
                          "select CTRLTREE_CTOP from CTRLTREE where CARD_ID = %1 and FLD_ID = "
                          "(select FLD_ID from FLD where FLD_FIELD = 'DEAL_SUM')")
                          .arg(DealCard);
  const int stored = Int(top);
  // The first pass answers No and the second Yes; each pass reloads the deal card, so the first
  // pass's dropped move doesn't carry over.
  for (const bool save : {false, true}) {
    Conf->SetCardId(DealCard);
    // Looking around asks nothing: no answer is scripted.
    Conf->SetCardId(otherCard);
    Conf->SetCardId(DealCard);
    EXPECT_FALSE(Conf->Modified());
    Conf->Focus(FieldNode("DEAL_SUM"));
    Conf->btBottom->click();
    EXPECT_TRUE(Conf->Modified());
    {
      ModalScript script;
      script.Then(
          Box("Подтверждение", "Сохранить изменения?", save ? QMessageBox::Yes : QMessageBox::No));
      Conf->SetCardId(otherCard);
    }
    EXPECT_EQ(VarAsInt(Conf->CardId()), otherCard);
    EXPECT_FALSE(Conf->Modified());
    EXPECT_EQ(Int(top), save ? stored + 22 : stored) << "save " << save;
  }
}

// With a caption the database rejects, a confirmed save throws out of SetCardId. The designer
// keeps its card, its modified flag and the edited tree, and a fresh TCard loaded from the
// database still has the stored shape.
TEST_F(CardConf, AFailedSaveKeepsTheUnsavedWorkOnItsCard) {
  Conf->SetCardId(DealCard);
  const QStringList stored = Shape(*Conf->WinCard->Card->RootCtrlTree);
  Conf->Focus(FieldNode("DEAL_SUM"));
  Conf->btBottom->click();
  // A caption longer than its column: the engine refuses the row.
  Data()->CtrlTree->SetCapt(QString(300, QChar('x')));
  const QStringList edited = Shape(*Conf->WinCard->Card->RootCtrlTree);
  {
    ModalScript script;
    script.Then(Box("Подтверждение", "Сохранить изменения?", QMessageBox::Yes));
    EXPECT_ANY_THROW(Conf->SetCardId(Variant::Null()));
  }
  EXPECT_EQ(VarAsInt(Conf->CardId()), DealCard);
  EXPECT_TRUE(Conf->Modified());
  EXPECT_EQ(Shape(*Conf->WinCard->Card->RootCtrlTree), edited);
  // An independent TCard reads the stored rows, proving that none of the failed save reached the
  // database.
  TCard reloaded;
  reloaded.LoadById(DealCard);
  EXPECT_EQ(Shape(*reloaded.RootCtrlTree), stored);
}

class CardConfInConfigurator : public ConfigTest {};

// The configurator drives the designer through its card table. The focused card loads into it, and
// a refused save keeps the table on that card with the work still modified. Closing asks again,
// and "Нет" drops the edits.
TEST_F(CardConfInConfigurator, TheFocusedCardIsDesignedAndAFailedSaveKeepsItsRow) {
  Start("zuvard");
  TMDIConfig& config = OpenConfig();
  TWinCardConf& conf = *config.WinCardConf;
  EXPECT_TRUE(conf.CardId().isNull());
  EXPECT_FALSE(conf.WinToolBar->GetByBtnType(btSave)->Enabled());
  TObj* deal = DB->ObjList->GetObjByTable("DEAL");
  FocusObj(config, deal->Id());
  const int card = Int("select min(CARD_ID) from CARD where OBJ_ID = :0", {deal->Id()});
  // Moving the card table to a record is what loads that card into the designer.
  config.WinTblCard->SetRecId(card);
  ASSERT_EQ(conf.CardId(), Variant(card));
  EXPECT_EQ(conf.vt->topLevelItem(0)->text(0), "Структура");
  EXPECT_TRUE(conf.WinToolBar->GetByBtnType(btSave)->Enabled());

  // Unsaved work whose save the engine refuses.
  conf.Focus(conf.vt->topLevelItem(0)->child(0));
  conf.btBottom->click();
  const QString capt = conf.FocusedData->CtrlTree->Capt();
  conf.FocusedData->CtrlTree->SetCapt(QString(300, QChar('x')));
  {
    ModalScript script;
    script.Then(Box("Подтверждение", "Сохранить изменения?", QMessageBox::Yes));
    // After "Yes", the failed save shows an error box, which the second step checks and closes.
    script.Then([](QDialog& ADialog) {
      auto* box = qobject_cast<QMessageBox*>(&ADialog);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->windowTitle(), "Ошибка");
      box->button(QMessageBox::Ok)->click();
    });
    config.WinTblCard->SetRecId(Variant::Null());
  }
  // The table record did not change to null, because the designer's failed save cancelled the
  // switch.
  EXPECT_EQ(config.WinTblCard->RecId(), Variant(card));
  EXPECT_EQ(conf.CardId(), Variant(card));
  EXPECT_TRUE(conf.Modified());

  // Closing asks too; Нет drops the work.
  conf.FocusedData->CtrlTree->SetCapt(capt);
  {
    ModalScript script;
    script.Then(Box("Подтверждение", "Сохранить изменения?", QMessageBox::No));
    config.close();
  }
}

}  // namespace
