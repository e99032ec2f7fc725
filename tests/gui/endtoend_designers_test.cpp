// Through the configurator's windows only: an administrator changes the deals' table layout and
// the deals' data window, opened again, shows the columns as they were ticked; and a small
// application of stores and their stock is built from nothing, laid out and filled in.
#include <QAbstractItemModel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <functional>

#include "config/wincardconf.h"
#include "config/wincardfld.h"
#include "config/winformula.h"
#include "config/winobjtempl.h"
#include "config/wintreetbl.h"
#include "configtest.h"
#include "layouts/tbl.h"
#include "ui/windata.h"
#include "ui/winselval.h"
#include "ui/wintreeobj.h"

namespace {

// Helpers read a layout back after saving it and read the captions a data window shows, so the
// designer's effect can be checked both in storage and on screen.
class EndToEndDesigners : public ConfigTest {
 protected:
  // The columns stored for layout ATblId as paths of field names ("CLIENT_ID>CLIENT_PHONE").
  static QStringList StoredColumns(int ATblId) {
    // A separate TTbl loaded by id, so the paths reflect what was saved and not the designer's own
    // tree in memory.
    TTbl tbl;
    tbl.LoadById(ATblId, true);
    QStringList paths;
    // std::function lets the lambda call itself, which an auto lambda cannot do while its type is
    // still being deduced. The walk is depth first and writes a parent's path before its children:
    // CLIENT_ID, then CLIENT_ID>CLIENT_PHONE.
    std::function<void(const TTblTree&, const QString&)> walk = [&](const TTblTree& ANode,
                                                                    const QString& APrefix) {
      for (const TTblTree* child : ANode.TblTreeList) {
        const QString path = APrefix + child->Fld()->Field();
        paths << path;
        walk(*child, path + QLatin1Char('>'));
      }
    };
    // The root is only the starting point and adds no path of its own. That is why the TBLTREE row
    // count checked later is the number of paths plus one.
    walk(*tbl.TblTree, QString());
    return paths;
  }

  // The node of field AField under AParent (the tree's top when none).
  static QTreeWidgetItem* Node(QTreeWidget& AVt, QTreeWidgetItem* AParent, const char* AField) {
    // The parent is expanded before its children are counted, so nodes under a reference can be
    // reached the same way as top-level ones.
    if (AParent) AParent->setExpanded(true);
    const int count = AParent ? AParent->childCount() : AVt.topLevelItemCount();
    for (int i = 0; i < count; ++i) {
      QTreeWidgetItem* child = AParent ? AParent->child(i) : AVt.topLevelItem(i);
      if (TWinTreeObj::NodeFld(child)->Field() == QLatin1String(AField)) return child;
    }
    // This is a non-fatal failure with a null result; callers stop on it through their own
    // ASSERT_NE.
    ADD_FAILURE() << "no node for " << AField;
    return nullptr;
  }

  // Opens the object's data window from "Данные"; the header captions of its grid.
  QStringList OpenDataHeaders(TObj* AObj) {
    QAction* item = DataItem(AObj->Capt2());
    if (!item) throw std::runtime_error("no data item " + AObj->Capt2().toStdString());
    item->trigger();
    auto* data = qobject_cast<TMDIData*>(Form->Area()->currentSubWindow());
    if (!data) throw std::runtime_error("no data window is in front");
    // The captions come from the view's model as the user would see them, not from the layout's
    // fields.
    const QAbstractItemModel* model = data->WinData->WinTbl->vt->model();
    QStringList captions;
    for (int i = 0; i < model->columnCount(); ++i)
      captions << model->headerData(i, Qt::Horizontal).toString();
    // The QPointer becomes null once the subwindow is really destroyed, so the wait below ends at
    // that moment; a timeout throws and does not leave a stale window in front.
    QPointer<QMdiSubWindow> window = data;
    window->close();
    // Closed windows go later: the next one must not find this one in front.
    if (!QTest::qWaitFor([&] { return window.isNull(); }))
      throw std::runtime_error("the data window did not close");
    return captions;
  }

  // The copy is taken by value and sorted, because header order depends on the layout and does not
  // matter to the comparison.
  static QStringList Sorted(QStringList AList) {
    AList.sort();
    return AList;
  }
};

}  // namespace

TEST_F(EndToEndDesigners, TheDataWindowsColumnsFollowTheLayoutDesigner) {
  Start("zuvard");
  TObj* deal = DB->ObjList->GetObjByTable("DEAL");
  // The id of the deal's default layout, the one the data window uses, taken before anything
  // changes.
  const int tbl = Int("select TBL_ID from TBL where OBJ_ID = :0 and TBL_DEFAULT = 1", {deal->Id()});
  const QStringList before = OpenDataHeaders(deal);
  const QStringList storedBefore = StoredColumns(tbl);
  ASSERT_FALSE(storedBefore.isEmpty());

  TMDIConfig& config = OpenConfig();
  FocusObj(config, deal->Id());
  // Switching to the layouts tab and selecting the layout makes the designer load it; the ASSERT
  // below confirms it loaded the same id.
  config.pc->setCurrentWidget(config.findChild<QWidget*>("tsTbl"));
  config.WinTblTbl->SetRecId(tbl);
  TWinTreeTbl& designer = *config.TblTree;
  ASSERT_EQ(designer.TblId(), Variant(tbl));
  QTreeWidget& vt = *designer.vt;

  // Ticks a plain field the layout lacks and a field under a reference; unticks a stored one.
  QTreeWidgetItem* added = nullptr;
  QTreeWidgetItem* removed = nullptr;
  // References are skipped here, as is any node without a check state role, meaning one with no
  // check box. The loop picks the first unticked plain field to add and the first ticked one to
  // remove.
  for (int i = 0; i < vt.topLevelItemCount(); ++i) {
    QTreeWidgetItem* node = vt.topLevelItem(i);
    const TFld* fld = TWinTreeObj::NodeFld(node);
    if (fld->FKObj() || !node->data(0, Qt::CheckStateRole).isValid()) continue;
    if (!added && node->checkState(0) == Qt::Unchecked) added = node;
    if (!removed && node->checkState(0) == Qt::Checked) removed = node;
  }
  ASSERT_NE(added, nullptr);
  ASSERT_NE(removed, nullptr);
  QTreeWidgetItem* client = Node(vt, nullptr, "CLIENT_ID");
  ASSERT_NE(client, nullptr);
  QTreeWidgetItem* phone = Node(vt, client, "CLIENT_PHONE");
  ASSERT_NE(phone, nullptr);
  // The phone must start unticked so that ticking it is a real change to the layout.
  ASSERT_EQ(phone->checkState(0), Qt::Unchecked);
  const TFld* addedFld = TWinTreeObj::NodeFld(added);
  const TFld* removedFld = TWinTreeObj::NodeFld(removed);
  const TFld* clientFld = TWinTreeObj::NodeFld(client);
  const TFld* phoneFld = TWinTreeObj::NodeFld(phone);
  // Changing check states marks the designer modified and enables Save; the save clears the flag
  // again.
  added->setCheckState(0, Qt::Checked);
  removed->setCheckState(0, Qt::Unchecked);
  phone->setCheckState(0, Qt::Checked);
  EXPECT_TRUE(designer.Modified());
  TWinToolBtn* save = designer.WinToolBar->GetByBtnType(btSave);
  ASSERT_TRUE(save->Enabled());
  save->Btn->trigger();
  EXPECT_FALSE(designer.Modified());

  const QStringList stored = StoredColumns(tbl);
  EXPECT_TRUE(stored.contains(addedFld->Field()));
  EXPECT_FALSE(stored.contains(removedFld->Field()));
  // Ticking the phone makes the stored tree hold the client reference as the parent node of the
  // phone's path.
  EXPECT_TRUE(stored.contains(clientFld->Field()));
  EXPECT_TRUE(stored.contains(clientFld->Field() + '>' + phoneFld->Field()));
  // Each stored path is one TBLTREE row and the root is one more: with five paths the table holds
  // six rows.
  EXPECT_EQ(Int("select count(*) from TBLTREE where TBL_ID = :0", {tbl}), stored.size() + 1);

  // The data window opened again shows the new columns and not the unticked one.
  QStringList expected = before;
  expected.removeAll(removedFld->Capt());
  expected << addedFld->Capt() << clientFld->Capt() + '>' + phoneFld->Capt();
  const QStringList after = OpenDataHeaders(deal);
  EXPECT_EQ(Sorted(after), Sorted(expected)) << after.join(", ").toStdString();
  EXPECT_FALSE(after.contains(removedFld->Capt()));
}

namespace {

// Helpers that answer modal dialogs (TAnswer callbacks fed to ModalScript in the order the dialogs
// open) and that build objects, layouts and cards through the configurator's windows.
class EndToEndApplication : public ConfigTest {
 protected:
  // AId is captured by value because the answer runs later, when the selection dialog opens, after
  // Pick has returned.
  static TAnswer Pick(const Variant& AId) {
    return [=](QDialog& ADialog) {
      auto* picker = qobject_cast<TWinSelVal*>(&ADialog);
      ASSERT_NE(picker, nullptr) << "the selection dialog was expected";
      picker->WinData->SetRecId(AId);
      picker->WinBotBtns->GetButton(btOk)->click();
    };
  }
  // "Выбор поля" answered with the field reached through AFields.
  static TAnswer ChooseField(std::vector<QString> AFields) {
    // Each element goes one level deeper from the previous node. For example, {reference field,
    // "PROD_PRICE"} finds the reference at the top and then the price under it. A missing step
    // stops the answer with a failure.
    return [AFields](QDialog& ADialog) {
      auto* picker = qobject_cast<TWinSelFld*>(&ADialog);
      ASSERT_NE(picker, nullptr) << "the field picker was expected";
      QTreeWidgetItem* node = nullptr;
      QTreeWidget* vt = picker->WinTreeObj->vt;
      for (const QString& field : AFields) {
        if (node) node->setExpanded(true);
        const int count = node ? node->childCount() : vt->topLevelItemCount();
        QTreeWidgetItem* found = nullptr;
        for (int i = 0; i < count && !found; ++i) {
          QTreeWidgetItem* child = node ? node->child(i) : vt->topLevelItem(i);
          if (TWinTreeObj::NodeFld(child)->Field() == field) found = child;
        }
        ASSERT_NE(found, nullptr) << field.toStdString();
        node = found;
      }
      vt->setCurrentItem(node);
      ADialog.findChild<QPushButton*>("btOk")->click();
    };
  }
  static void RunFormulaMenu(TWinFormula& AEditor, const char* AName) {
    // The popup is rebuilt first so it matches the current node. Only actions inside submenus are
    // searched, matched by object name.
    AEditor.BuildPopupMenu();
    for (QAction* item : AEditor.PM->actions())
      if (item->menu())
        for (QAction* sub : item->menu()->actions())
          if (sub->objectName() == QLatin1String(AName)) return sub->trigger();
    ADD_FAILURE() << AName << " is not offered";
  }
  static void Set(QDialog& ACard, const QString& AField, const Variant& AValue) {
    TWinCtrlTree* w = Card(ACard).WinAtr->GetWinCtrlTreeByField(AField);
    ASSERT_NE(w, nullptr) << AField.toStdString();
    w->SetValue(AValue);
  }

  // A new object through the object card.
  TObj* AddObj(TMDIConfig& AConfig, const QString& ACapt, const QString& ACapt2,
               const QString& ATable, bool ARef) {
    ModalScript script;
    script.Then([&](QDialog& ACard) {
      Put(ACard, "OBJ_CAPT", ACapt);
      Put(ACard, "OBJ_CAPT2", ACapt2);
      Put(ACard, "OBJ_TABLE", ATable);
      if (ARef) {
        Put(ACard, "OBJ_REF", true);
        Put(ACard, "OBJ_HASTREE", true);
      }
      PressOk(ACard);
    });
    Press(*AConfig.WinTblObj, btAdd);
    return DB->ObjList->GetObjByTable(ATable);
  }
  // A layout ticking every plain field at the top of AObj's tree, made default.
  static void AddLayout(TMDIConfig& AConfig, TObj* AObj) {
    FocusObj(AConfig, AObj->Id());
    AConfig.pc->setCurrentWidget(AConfig.findChild<QWidget*>("tsTbl"));
    {
      ModalScript script;
      script.Then([&](QDialog& ACard) {
        Put(ACard, "TBL_CAPT", QStringLiteral("Основная"));
        Put(ACard, "TBL_DEFAULT", true);
        PressOk(ACard);
      });
      Press(*AConfig.WinTblTbl, btAdd);
    }
    // The layout just added is taken as the object's highest TBL_ID; selecting it loads it into
    // the designer.
    AConfig.WinTblTbl->SetRecId(Int("select max(TBL_ID) from TBL where OBJ_ID = :0", {AObj->Id()}));
    TWinTreeTbl& designer = *AConfig.TblTree;
    ASSERT_FALSE(designer.TblId().isNull());
    for (int i = 0; i < designer.vt->topLevelItemCount(); ++i) {
      QTreeWidgetItem* node = designer.vt->topLevelItem(i);
      // Every top-level node with a check box is ticked, whatever its field.
      if (node->data(0, Qt::CheckStateRole).isValid()) node->setCheckState(0, Qt::Checked);
    }
    designer.WinToolBar->GetByBtnType(btSave)->Btn->trigger();
    ASSERT_FALSE(designer.Modified());
  }
  // A default card with the fields AFields, each below the one before.
  static void AddCard(TMDIConfig& AConfig, TObj* AObj, const std::vector<TFld*>& AFields) {
    FocusObj(AConfig, AObj->Id());
    AConfig.pc->setCurrentWidget(AConfig.findChild<QWidget*>("tsCard"));
    {
      ModalScript script;
      script.Then([&](QDialog& ACard) {
        Put(ACard, "CARD_CAPT", AObj->Capt());
        Put(ACard, "CARD_DEFAULT", true);
        PressOk(ACard);
      });
      Press(*AConfig.WinTblCard, btAdd);
    }
    AConfig.WinTblCard->SetRecId(
        Int("select max(CARD_ID) from CARD where OBJ_ID = :0", {AObj->Id()}));
    TWinCardConf& conf = *AConfig.WinCardConf;
    ASSERT_FALSE(conf.CardId().isNull());
    QTreeWidgetItem* at = conf.vt->topLevelItem(0);
    for (TFld* fld : AFields) {
      conf.Focus(at);
      conf.CreatePM();
      QAction* found = nullptr;
      for (QAction* a : conf.PM->actions())
        if (QMenu* sub = a->menu())
          for (QAction* f : sub->actions())
            if (f->text() == fld->Capt()) found = f;
      ASSERT_NE(found, nullptr) << fld->Capt().toStdString();
      found->trigger();
      at = conf.vt->currentItem();
    }
    conf.WinToolBar->GetByBtnType(btSave)->Btn->trigger();
    ASSERT_FALSE(conf.Modified());
  }
  // Unlike OpenDataHeaders, the window is left open so rows can be added in it.
  TWinTbl& OpenData(const QString& ACapt2) {
    QAction* item = DataItem(ACapt2);
    if (!item) throw std::runtime_error("no data item " + ACapt2.toStdString());
    item->trigger();
    auto* data = qobject_cast<TMDIData*>(Form->Area()->currentSubWindow());
    if (!data) throw std::runtime_error("no data window is in front");
    return *data->WinData->WinTbl;
  }
};

}  // namespace

// The order matters: objects, then fields, template, layouts and cards, and only then data. A data
// window without a layout reports that no table was created.
TEST_F(EndToEndApplication, StoresSumTheirStockAndTheStockPricesItself) {
  Start("zuvard");
  TMDIConfig& config = OpenConfig();
  TObj* prod = DB->ObjList->GetObjByTable("PROD");
  TObj* store = AddObj(config, "Склад", "Склады", "STORE", true);
  ASSERT_NE(store, nullptr);
  ASSERT_TRUE(store->HasTree());
  TObj* stock = AddObj(config, "Остаток", "Остатки", "STOCK", false);
  ASSERT_NE(stock, nullptr);
  // A new field of AObj through the field card and the dialogs it opens.
  auto addField = [&](TObj* AObj, const std::function<void(QDialog&)>& ACard,
                      std::vector<TAnswer> AMore) {
    FocusObj(config, AObj->Id());
    ModalScript script;
    script.Then(ACard);
    for (TAnswer& a : AMore) script.Then(std::move(a));
    Press(*config.WinTblFld, btAdd);
    return config.WinTblFld->CurrentFld;
  };
  // The stock's references to its store and its product, made in the field card.
  auto addRef = [&](TObj* ATarget, const QString& ACapt) {
    return addField(stock,
                    [&](QDialog& ACard) {
                      Put(ACard, "FLDTYPE_ID", DB->FldTypeToCode(ftFK));
                      Put(ACard, "OBJ_ID_V", ATarget->Id());
                      Put(ACard, "FLD_CAPT", ACapt);
                      PressOk(ACard);
                    },
                    {});
  };
  TFld* storeRef = addRef(store, QStringLiteral("Склад"));
  TFld* prodRef = addRef(prod, QStringLiteral("Товар"));
  ASSERT_NE(storeRef, nullptr);
  ASSERT_NE(prodRef, nullptr);
  ASSERT_EQ(storeRef->FKObj(), store);
  ASSERT_EQ(prodRef->FKObj(), prod);
  // The product reference is also a parent link of the stock, and the formula below reaches the
  // price through it.
  ASSERT_NE(stock->ParentList.GetByFld(prodRef), nullptr);

  // The quantity, its worth by the product's price, and the stores' total quantity.
  TFld* qty = addField(stock,
                       [&](QDialog& ACard) {
                         Put(ACard, "FLDTYPE_ID", DB->FldTypeToCode(ftNum182));
                         Put(ACard, "FLD_CAPT", QStringLiteral("Количество"));
                         PressOk(ACard);
                       },
                       {});
  ASSERT_NE(qty, nullptr);
  ASSERT_EQ(qty->Obj(), stock);
  TFld* worth =
      addField(stock,
               [&](QDialog& ACard) {
                 Put(ACard, "FLDTYPE_ID", DB->FldTypeToCode(ftNum182));
                 // SelectValue opens the formula editor while the card is still open; the first
                 // answer in AMore handles that editor.
                 dynamic_cast<TWinAtrFld&>(*Card(ACard).WinAtr).WinCtrlTreeFormula->SelectValue();
                 Put(ACard, "FLD_CAPT", QStringLiteral("Стоимость"));
                 PressOk(ACard);
               },
               {[&](QDialog& ADialog) {
                  auto& editor = static_cast<TWinFormula&>(ADialog);
                  RunFormulaMenu(editor, "miAddFRMLFUNC_ID");
                  // The function node added by the menu becomes the root. It is selected again
                  // before each operand, so both values go under the multiplication rather than
                  // under each other.
                  TFormulaTree* root = editor.Formula.FormulaTreeRoot.get();
                  ASSERT_NE(root, nullptr);
                  for (int i = 0; i < 2; ++i) {
                    editor.vt->setCurrentItem(editor.FindNode(root));
                    RunFormulaMenu(editor, "miAddFLD_ID_VALUE");
                  }
                  ADialog.findChild<QPushButton*>("btOk")->click();
                },
                Pick(DB->FormulaFuncToCode(ffMul)), ChooseField({qty->Field()}),
                ChooseField({prodRef->Field(), "PROD_PRICE"})});
  ASSERT_NE(worth, nullptr);
  ASSERT_TRUE(worth->HasFormula());
  // The store's child link to STOCK exists because of the stock's reference to the store. The
  // aggregate is built over that link.
  TObjLink* stockLink = store->ChildList.GetByChiObjTable("STOCK");
  ASSERT_NE(stockLink, nullptr);
  TFld* total = addField(store,
                         [&](QDialog& ACard) {
                           auto& panel = dynamic_cast<TWinAtrFld&>(*Card(ACard).WinAtr);
                           Put(ACard, "FLDTYPE_ID", DB->FldTypeToCode(ftNum182));
                           panel.WinCtrlTreeAgrLink->SelectValue();
                           panel.WinCtrlTreeAgrField->SelectValue();
                           Put(ACard, "FLD_CAPT", QStringLiteral("Всего на складе"));
                           PressOk(ACard);
                         },
                         {Pick(stockLink->Id()), Pick(qty->Id())});
  ASSERT_NE(total, nullptr);
  ASSERT_EQ(total->AgrFld(), qty);

  // The stores' name.
  TFld* name = addField(store,
                        [&](QDialog& ACard) {
                          Put(ACard, "FLDTYPE_ID", DB->FldTypeToCode(ftString));
                          Put(ACard, "FLD_SIZE", 40);
                          Put(ACard, "FLD_CAPT", QStringLiteral("Наименование"));
                          PressOk(ACard);
                        },
                        {});
  ASSERT_NE(name, nullptr);
  ASSERT_EQ(name->Obj(), store);

  // The stores are shown by their name wherever they are referred to.
  {
    FocusObj(config, store->Id());
    ModalScript script;
    script
        .Then([&](QDialog& ACard) {
          auto* templ = dynamic_cast<TWinCtrlTreeObjTempl*>(&Control(ACard, "OBJ_TEMPL"));
          ASSERT_NE(templ, nullptr);
          // The template editor opens first. Its Add opens the field picker, answered by the third
          // step, and "%s" is put into the control after the editor closes.
          templ->SelectValue();
          Put(ACard, "OBJ_TEMPL", QStringLiteral("%s"));
          PressOk(ACard);
        })
        .Then([](QDialog& AEditor) {
          auto* editor = qobject_cast<TWinObjTempl*>(&AEditor);
          ASSERT_NE(editor, nullptr);
          editor->WinToolBar->GetByBtnType(btAdd)->Btn->trigger();
          editor->WinBotBtns->GetButton(btOk)->click();
        })
        .Then(ChooseField({name->Field()}));
    Press(*config.WinTblObj, btEdit);
  }
  ASSERT_EQ(store->TemplFldList().Count(), 1);
  ASSERT_EQ(store->Templ(), "%s");

  // Layouts and cards, so the data windows open.
  AddLayout(config, store);
  AddLayout(config, stock);
  // The stock card lists its fields in this order: store, product, quantity.
  AddCard(config, store, {name});
  AddCard(config, stock, {storeRef, prodRef, qty});

  // A store and two stock rows of it, entered in the data windows.
  {
    ModalScript script;
    script.Then([&](QDialog& ACard) {
      Set(ACard, name->Field(), QStringLiteral("Главный"));
      PressOk(ACard);
    });
    Press(OpenData("Склады (Спр.)"), btAdd);
  }
  // The store just entered is taken as the highest primary key in STORE.
  const Variant storeId = Scalar("select max(" + store->PKFld->Field() + ") from STORE");
  ASSERT_FALSE(storeId.isNull());
  const Variant p1 = Scalar("select min(PROD_ID) from PROD where PROD_PRICE > 0");
  const Variant p2 = Scalar("select max(PROD_ID) from PROD where PROD_PRICE > 0");
  TWinTbl& stocks = OpenData("Остатки");
  // Two rows with quantities 3 and 4. If only one product has a price, p1 and p2 are the same
  // product and both rows use it.
  for (const auto& [product, count] : {std::pair{p1, 3}, std::pair{p2, 4}}) {
    ModalScript script;
    script.Then([&](QDialog& ACard) {
      Set(ACard, storeRef->Field(), storeId);
      Set(ACard, prodRef->Field(), product);
      Set(ACard, qty->Field(), count);
      PressOk(ACard);
    });
    Press(stocks, btAdd);
  }
  // The aggregate over the store's stock rows is 3 + 4 = 7.
  EXPECT_EQ(
      Scalar("select " + total->Field() + " from STORE where " + store->PKFld->Field() + " = :0",
             {storeId})
          .toDouble(),
      7.0);
  // "is distinct from" also counts a null worth against a non-null product as a mismatch, so every
  // row must hold exactly quantity × price.
  EXPECT_EQ(
      Int("select count(*) from STOCK S join PROD P on P.PROD_ID = S." + prodRef->Field() +
          " where S." + worth->Field() + " is distinct from S." + qty->Field() + " * P.PROD_PRICE"),
      0);
  EXPECT_EQ(Int("select count(*) from STOCK"), 2);
  // Prices above zero and positive quantities must give a positive total; a null sum would read as
  // 0 and fail here.
  EXPECT_GT(Scalar("select sum(" + worth->Field() + ") from STOCK").toDouble(), 0);
}
