// The table layout designer and the detail checklist on the demo's objects as zuvard, alone
// and in the configurator.
#include <QAbstractItemModelTester>
#include <QTreeWidget>
#include <set>

#include "cardtest.h"
#include "config/windetchecklist.h"
#include "config/wintreetbl.h"
#include "configtest.h"
#include "db/fbclient.h"
#include "layouts/tbl.h"
#include "meta/obj.h"
#include "ui/winbtns.h"
#include "ui/wintreeobj.h"

namespace {

// The node reached from the tree's top through the fields named (FLD_FIELD) in order,
// opening the references on the way as the user does.
QTreeWidgetItem* NodeAt(const QTreeWidget& AVt, const std::vector<const char*>& AFields) {
  // Each step expands the node reached so far and then searches only its direct children; the
  // first field is looked up among the top-level items.
  QTreeWidgetItem* node = nullptr;
  for (const char* field : AFields) {
    if (node) node->setExpanded(true);
    const int count = node ? node->childCount() : AVt.topLevelItemCount();
    QTreeWidgetItem* found = nullptr;
    for (int i = 0; i < count && !found; ++i) {
      QTreeWidgetItem* child = node ? node->child(i) : AVt.topLevelItem(i);
      if (TWinTreeObj::NodeFld(child)->Field() == QLatin1String(field)) found = child;
    }
    if (!found) {
      ADD_FAILURE() << "no node for " << field;
      return nullptr;
    }
    node = found;
  }
  return node;
}

bool HasCheckBox(const QTreeWidgetItem* ANode) {
  // A node has a check box exactly when its check-state data is set; an unticked box holds
  // Qt::Unchecked, which is still valid data.
  return ANode->data(0, Qt::CheckStateRole).isValid();
}

// The stored columns of layout ATblId as paths of field names ("CLIENT_ID>CLIENT_NAME"),
// inner nodes included, in stored order.
QStringList StoredColumns(int ATblId) {
  TTbl tbl;
  // The layout is read back from the database by id, so the paths show what was stored rather than
  // what a designer holds.
  tbl.LoadById(ATblId, true);
  QStringList paths;
  // Depth first, each node's path comes before its children's paths, so CLIENT_ID precedes
  // CLIENT_ID>CLIENT_PHONE; the root itself adds no path.
  std::function<void(const TTblTree&, const QString&)> walk = [&](const TTblTree& ANode,
                                                                  const QString& APrefix) {
    for (const TTblTree* child : ANode.TblTreeList) {
      const QString path = APrefix + child->Fld()->Field();
      paths << path;
      walk(*child, path + QLatin1Char('>'));
    }
  };
  walk(*tbl.TblTree, QString());
  return paths;
}

// The ticked nodes of a designer's tree as the same paths.
QStringList TickedColumns(QTreeWidget& AVt) {
  QStringList paths;
  std::function<void(QTreeWidgetItem*, const QString&)> walk = [&](QTreeWidgetItem* ANode,
                                                                   const QString& APrefix) {
    const QString path = APrefix + TWinTreeObj::NodeFld(ANode)->Field();
    // Only ticked boxes are collected, but a node without a box still passes its prefix down to
    // its children.
    if (HasCheckBox(ANode) && ANode->checkState(0) == Qt::Checked) paths << path;
    for (int i = 0; i < ANode->childCount(); ++i) walk(ANode->child(i), path + QLatin1Char('>'));
  };
  for (int i = 0; i < AVt.topLevelItemCount(); ++i) walk(AVt.topLevelItem(i), QString());
  return paths;
}

QStringList Sorted(QStringList AList) {
  AList.sort();
  return AList;
}

// A path is a leaf when no other path extends it with '>'; from CLIENT_ID and
// CLIENT_ID>CLIENT_PHONE only the second remains.
QStringList Leaves(const QStringList& APaths) {
  QStringList leaves;
  for (const QString& path : APaths)
    if (std::none_of(APaths.begin(), APaths.end(),
                     [&](const QString& p) { return p.startsWith(path + QLatin1Char('>')); }))
      leaves << path;
  return leaves;
}

bool SaveEnabled(const TWinToolBar& AToolBar) {
  return AToolBar.GetByBtnType(btSave)->Enabled();
}

class Designers : public CardTest {
 protected:
  // The lowest layout id stored for AObj.
  static int FirstTbl(TObj* AObj) {
    return Int("select min(TBL_ID) from TBL where OBJ_ID = :0", {AObj->Id()});
  }
};

}  // namespace

TEST_F(Designers, LayoutDesignerBreaksARepeatedReferenceAndTicksTheStoredColumns) {
  TWinTreeTbl designer(&Main, &Main);
  QAbstractItemModelTester tester(designer.vt->model(),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
  // A field's summed field is a field again: the catalogue's reference from FLD to itself.
  TObj* fldObj = Obj("FLD");
  TFld* agr = fldObj->GetFldByField("FLD_ID_AGR");
  // With no layout bound, the tree is built but nothing can be saved or ticked.
  designer.Init(fldObj);
  EXPECT_FALSE(SaveEnabled(*designer.WinToolBar));
  QTreeWidgetItem* top = NodeAt(*designer.vt, {"FLD_ID_AGR"});
  EXPECT_EQ(top->text(0), agr->Capt());
  EXPECT_FALSE(HasCheckBox(NodeAt(*designer.vt, {"FLD_FIELD"})));

  // Binding a layout enables saving, and ticking the stored columns while binding does not count
  // as a change.
  designer.SetTblId(FirstTbl(fldObj));
  EXPECT_TRUE(SaveEnabled(*designer.WinToolBar));
  EXPECT_FALSE(designer.Modified());
  QTreeWidgetItem* again = NodeAt(*designer.vt, {"FLD_ID_AGR", "FLD_ID_AGR"});
  // Opening the reference again under itself stops there: the node is captioned with " (break)"
  // and stays childless even when expanded, so the tree cannot grow without end.
  EXPECT_EQ(again->text(0), agr->Capt() + " (break)");
  EXPECT_EQ(again->childCount(), 0);
  again->setExpanded(true);
  EXPECT_EQ(again->childCount(), 0);
  EXPECT_FALSE(HasCheckBox(again));
  // References have no check box of their own; only plain fields are ticked.
  EXPECT_FALSE(HasCheckBox(top));
  // Fields opened after the layout was shown get their check boxes too.
  EXPECT_TRUE(HasCheckBox(NodeAt(*designer.vt, {"FLD_ID_AGR", "FLD_FIELD"})));

  // Every stored column of a demo layout is ticked, references opened only as far as needed.
  TObj* deal = Obj("DEAL");
  const int tbl = FirstTbl(deal);
  designer.Init(deal);
  designer.SetTblId(tbl);
  const QStringList stored = StoredColumns(tbl);
  // Only leaves are ticked, because the stored inner nodes are references without boxes.
  EXPECT_EQ(Sorted(TickedColumns(*designer.vt)), Sorted(Leaves(stored)));
  // A top-level node is expanded only when it is itself a stored column and has children to show.
  for (int i = 0; i < designer.vt->topLevelItemCount(); ++i) {
    QTreeWidgetItem* node = designer.vt->topLevelItem(i);
    const bool inLayout = stored.contains(TWinTreeObj::NodeFld(node)->Field());
    EXPECT_EQ(node->isExpanded(), inLayout && node->childCount() > 0)
        << node->text(0).toStdString();
  }
  EXPECT_FALSE(designer.Modified());

  // Unbinding clears every tick and removes the boxes again.
  designer.SetTblId(Variant::Null());
  EXPECT_FALSE(SaveEnabled(*designer.WinToolBar));
  EXPECT_TRUE(TickedColumns(*designer.vt).isEmpty());
  EXPECT_FALSE(HasCheckBox(NodeAt(*designer.vt, {"DEAL_NUM"})));
}

TEST_F(Designers, LayoutDesignerStoresAReferenceOnlyWhileSomethingUnderItIsTicked) {
  TObj* deal = Obj("DEAL");
  const int tbl = FirstTbl(deal);
  TWinTreeTbl designer(&Main, &Main);
  designer.Init(deal);
  designer.SetTblId(tbl);
  const QStringList before = StoredColumns(tbl);
  // The added column has to be new to the layout for the leaf count to rise by exactly one.
  ASSERT_FALSE(before.contains("CLIENT_ID>CLIENT_PHONE"));
  NodeAt(*designer.vt, {"CLIENT_ID", "CLIENT_PHONE"})->setCheckState(0, Qt::Checked);
  EXPECT_TRUE(designer.Modified());
  // Saving stores the ticked field under its reference: CLIENT_ID becomes an inner node and
  // CLIENT_ID>CLIENT_PHONE its child.
  designer.SaveClick();
  EXPECT_FALSE(designer.Modified());
  QStringList after = StoredColumns(tbl);
  EXPECT_TRUE(after.contains("CLIENT_ID"));
  EXPECT_TRUE(after.contains("CLIENT_ID>CLIENT_PHONE"));
  EXPECT_EQ(Leaves(after).size(), Leaves(before).size() + 1);

  // Shown again, and every field under the reference unticked: the reference goes.
  TWinTreeTbl again(&Main, &Main);
  again.Init(deal);
  again.SetTblId(tbl);
  QTreeWidgetItem* client = NodeAt(*again.vt, {"CLIENT_ID"});
  EXPECT_TRUE(client->isExpanded());
  // Only children that have a box are unticked.
  for (int i = 0; i < client->childCount(); ++i)
    if (HasCheckBox(client->child(i))) client->child(i)->setCheckState(0, Qt::Unchecked);
  again.SaveClick();
  after = StoredColumns(tbl);
  for (const QString& path : after)
    EXPECT_FALSE(path.startsWith("CLIENT_ID")) << path.toStdString();
  // TBLTREE holds one row more than there are paths, the extra row being the root node.
  EXPECT_EQ(Int("select count(*) from TBLTREE where TBL_ID = :0", {tbl}), after.size() + 1);
}

TEST_F(Designers, LayoutDesignerDropsVirtualAndNoTblColumnsOnSave) {
  struct Case {
    const char* Table;
    const char* Field;
  } cases[] = {{"FLD", "OBJ_ID_V"}, {"PRODGRP", "PRODGRP_LFT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Field);
    TObj* obj = Obj(c.Table);
    TFld* fld = obj->GetFldByField(c.Field);
    // Each case has to be a virtual or no-table field, which the designer does not keep.
    ASSERT_TRUE(fld->Virt() || fld->NoTbl());
    const int tbl = FirstTbl(obj);
    const QStringList before = StoredColumns(tbl);
    // A layout that holds the column, as one made before the field was marked would.
    {
      TTbl stored;
      stored.LoadById(tbl, true);
      auto column = std::make_unique<TTblTree>();
      column->SetFld(fld);
      column->Parent = stored.TblTree.get();
      stored.TblTree->TblTreeList.Add(std::move(column));
      // The column is written through TTbl::SaveTree in a committed write bracket, without going
      // through the designer.
      TWriteBracket bracket;
      stored.SaveTree();
      bracket.Commit();
    }
    ASSERT_TRUE(StoredColumns(tbl).contains(c.Field));

    TWinTreeTbl designer(&Main, &Main);
    designer.Init(obj);
    designer.SetTblId(tbl);
    // Saving without touching anything drops the injected column, leaving the layout as it was.
    designer.SaveClick();
    EXPECT_EQ(Sorted(StoredColumns(tbl)), Sorted(before));
  }
}

TEST_F(Designers, ChecklistTicksOnlyTheFocusedBooksLinksAndSavesJustThose) {
  TObj* deal = Obj("DEAL");
  const int first = Int("select min(DETBOOK_ID) from DETBOOK where OBJ_ID = :0", {deal->Id()});
  // A second detail book of DEAL is committed through a card editor, so two books exist with
  // different links.
  auto book = Editor("DETBOOK");
  book->SetDefaultValues();
  book->GetByField("OBJ_ID")->SetValue(deal->Id());
  book->GetByField("DETBOOK_CAPT")->SetValue("Второй");
  Commit(*book);
  const int second = VarAsInt(book->RecId());
  // Collects the link ids stored in DETDEP for book ABook; CloseOnExit closes the query when the
  // lambda returns.
  auto links = [](int ABook) {
    std::set<int> ids;
    auto s = DB->CreateIBSQLS();
    fb::CloseOnExit closer(*s);
    s->SetSql("select DEP_ID from DETDEP where DETBOOK_ID = :0");
    s->SetParam(0, ABook);
    for (s->ExecQuery(); !s->Eof(); s->Next()) ids.insert(VarAsInt(s->Field(0)));
    return ids;
  };
  // Top-level item i stands for Items[i], so the ticked items map to link ids by position.
  auto ticked = [](TWinDetCheckList& AList) {
    std::set<int> ids;
    for (int i = 0; i < AList.vt->topLevelItemCount(); ++i)
      if (AList.vt->topLevelItem(i)->checkState(0) == Qt::Checked)
        ids.insert(AList.Items[i]->ObjLink->Id());
    return ids;
  };

  TWinDetCheckList list(&Main, &Main);
  list.SetObj(deal);
  QStringList expected, shown;
  // Only detail links (Det) are listed, in ChildList order, each under its child object's Capt2
  // caption.
  for (TObjLink* link : deal->ChildList)
    if (link->Det()) expected << link->ChildFld()->Obj()->Capt2();
  for (int i = 0; i < list.vt->topLevelItemCount(); ++i) shown << list.vt->topLevelItem(i)->text(0);
  ASSERT_GE(shown.size(), 2);
  EXPECT_EQ(shown, expected);
  // Before a book is bound, the items have no boxes and saving is off.
  EXPECT_FALSE(HasCheckBox(list.vt->topLevelItem(0)));
  EXPECT_FALSE(SaveEnabled(*list.WinToolBar));

  list.SetDetBookId(first);
  EXPECT_TRUE(SaveEnabled(*list.WinToolBar));
  ASSERT_FALSE(links(first).empty());
  EXPECT_EQ(ticked(list), links(first));
  list.SetDetBookId(second);
  // The new book has no links, so binding it clears the first book's ticks.
  EXPECT_TRUE(ticked(list).empty());
  EXPECT_FALSE(list.Modified());
  list.vt->topLevelItem(1)->setCheckState(0, Qt::Checked);
  EXPECT_TRUE(list.Modified());
  list.SaveClick();
  EXPECT_FALSE(list.Modified());
  EXPECT_EQ(links(second), std::set<int>{list.Items[1]->ObjLink->Id()});
  // Binding another book and then this one again reads the ticks back from DETDEP, so the check
  // covers what was saved and not just the widget state.
  list.SetDetBookId(first);
  list.SetDetBookId(second);
  EXPECT_EQ(ticked(list), links(second));

  // No ticks: no rows, the other book untouched.
  const std::set<int> firstLinks = links(first);
  // Saving with nothing ticked deletes this book's rows and leaves the other book's rows alone.
  list.vt->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
  list.SaveClick();
  EXPECT_TRUE(links(second).empty());
  EXPECT_EQ(links(first), firstLinks);
}

namespace {

class DesignersInConfig : public ConfigTest {
 protected:
  // Answers with AButton the confirmation that asks whether to save changes.
  static TAnswer SaveQuestion(QMessageBox::StandardButton AButton) {
    return Box("Подтверждение", "Сохранить изменения?", AButton);
  }
  // The error box of a refused write, whatever the engine said.
  static TAnswer AnyError() {
    // Accepts with OK any error box titled "Ошибка", whatever its text.
    return [](QDialog& ADialog) {
      auto* box = qobject_cast<QMessageBox*>(&ADialog);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->windowTitle(), "Ошибка");
      box->button(QMessageBox::Ok)->click();
    };
  }
};

}  // namespace

TEST_F(DesignersInConfig, UnsavedTicksAreAskedAboutBeforeTheDesignersAreRebound) {
  Start("zuvard");
  TMDIConfig& config = OpenConfig();
  TObj* deal = DB->ObjList->GetObjByTable("DEAL");
  TObj* prod = DB->ObjList->GetObjByTable("PROD");
  const int tbl = Int("select min(TBL_ID) from TBL where OBJ_ID = :0", {deal->Id()});
  auto rows = [tbl] { return Int("select count(*) from TBLTREE where TBL_ID = :0", {tbl}); };
  const int stored = rows();

  FocusObj(config, deal->Id());
  // Nothing unsaved: focusing a layout, another object and back asks nothing.
  config.WinTblTbl->SetRecId(tbl);
  EXPECT_EQ(config.TblTree->TblId(), Variant(tbl));
  FocusObj(config, prod->Id());
  // Focusing another object unbinds the layout designer.
  EXPECT_TRUE(config.TblTree->TblId().isNull());
  FocusObj(config, deal->Id());

  struct Case {
    QMessageBox::StandardButton Answer;
    bool Saved;
  } cases[] = {{QMessageBox::No, false}, {QMessageBox::Yes, true}};
  // No has to drop the tick and Yes has to store it; either way the designer ends unmodified and
  // unbound, with the other object in focus.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Answer);
    config.WinTblTbl->SetRecId(tbl);
    ASSERT_EQ(config.TblTree->TblId(), Variant(tbl));
    NodeAt(*config.TblTree->vt, {"CLIENT_ID", "CLIENT_PHONE"})->setCheckState(0, Qt::Checked);
    ModalScript script;
    script.Then(SaveQuestion(c.Answer));
    FocusObj(config, prod->Id());
    EXPECT_EQ(script.Pending(), 0);
    EXPECT_FALSE(config.TblTree->Modified());
    EXPECT_TRUE(config.TblTree->TblId().isNull());
    EXPECT_EQ(StoredColumns(tbl).contains("CLIENT_ID>CLIENT_PHONE"), c.Saved);
    // Saving adds a single TBLTREE row for the phone column, because CLIENT_ID is already a node
    // of this layout.
    EXPECT_EQ(rows(), c.Saved ? stored + 1 : stored);
    FocusObj(config, deal->Id());
  }

  // A failed save keeps the work bound to its layout and the focus on its object.
  config.WinTblTbl->SetRecId(tbl);
  NodeAt(*config.TblTree->vt, {"CLIENT_ID", "CLIENT_INN"})->setCheckState(0, Qt::Checked);
  // Deleting the layout from under the designer makes the save fail once the question is answered
  // Yes.
  ExecWrite(QStringLiteral("delete from TBL where TBL_ID = %1").arg(tbl));
  {
    ModalScript script;
    script.Then(SaveQuestion(QMessageBox::Yes)).Then(AnyError());
    // The focus change is refused: the object grid returns to DEAL, and the designer keeps its
    // ticks and its layout.
    config.WinTblObj->SetRecId(prod->Id());
    EXPECT_EQ(script.Pending(), 0);
  }
  EXPECT_EQ(config.WinTblObj->RecId(), Variant(deal->Id()));
  EXPECT_EQ(config.WinTblObj->CurrentObj, deal);
  EXPECT_TRUE(config.TblTree->Modified());
  EXPECT_EQ(config.TblTree->TblId(), Variant(tbl));
  EXPECT_EQ(NodeAt(*config.TblTree->vt, {"CLIENT_ID", "CLIENT_INN"})->checkState(0), Qt::Checked);
  // The failed work is discarded so that leaving the layout later asks nothing.
  config.TblTree->Discard();

  // The checklist's unsaved ticks are asked about as the configurator closes.
  const int book = Int("select min(DETBOOK_ID) from DETBOOK where OBJ_ID = :0", {deal->Id()});
  // Focusing a detail book binds the checklist to it.
  config.WinTblDetBook->SetRecId(book);
  ASSERT_EQ(config.WinDetCheckList->DetBookId(), Variant(book));
  for (int i = 0; i < config.WinDetCheckList->vt->topLevelItemCount(); ++i)
    config.WinDetCheckList->vt->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
  {
    ModalScript script;
    script.Then(SaveQuestion(QMessageBox::Yes));
    // Closing the configurator asks about the checklist's unsaved unticks; answering Yes stores
    // them, which leaves the book with no DETDEP rows.
    config.close();
    EXPECT_EQ(script.Pending(), 0);
  }
  EXPECT_EQ(Int("select count(*) from DETDEP where DETBOOK_ID = :0", {book}), 0);
}
