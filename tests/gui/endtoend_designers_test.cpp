// An administrator changes the deals' table layout in the configurator's layout designer, and
// the deals' data window, opened again, shows the columns as they were ticked.
#include <QAbstractItemModel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <functional>

#include "config/wintreeobj.h"
#include "config/wintreetbl.h"
#include "configtest.h"
#include "layouts/tbl.h"
#include "ui/windata.h"

namespace {

class EndToEndDesigners : public ConfigTest {
 protected:
  // The columns stored for layout ATblId as paths of field names ("CLIENT_ID>CLIENT_PHONE").
  static QStringList StoredColumns(int ATblId) {
    TTbl tbl;
    tbl.LoadById(ATblId, true);
    QStringList paths;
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

  // The node of field AField under AParent (the tree's top when none).
  static QTreeWidgetItem* Node(QTreeWidget& AVt, QTreeWidgetItem* AParent, const char* AField) {
    if (AParent) AParent->setExpanded(true);
    const int count = AParent ? AParent->childCount() : AVt.topLevelItemCount();
    for (int i = 0; i < count; ++i) {
      QTreeWidgetItem* child = AParent ? AParent->child(i) : AVt.topLevelItem(i);
      if (TWinTreeObj::NodeFld(child)->Field() == QLatin1String(AField)) return child;
    }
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
    const QAbstractItemModel* model = data->WinData->WinTbl->vt->model();
    QStringList captions;
    for (int i = 0; i < model->columnCount(); ++i)
      captions << model->headerData(i, Qt::Horizontal).toString();
    QPointer<QMdiSubWindow> window = data;
    window->close();
    // Closed windows go later: the next one must not find this one in front.
    if (!QTest::qWaitFor([&] { return window.isNull(); }))
      throw std::runtime_error("the data window did not close");
    return captions;
  }

  static QStringList Sorted(QStringList AList) {
    AList.sort();
    return AList;
  }
};

}  // namespace

TEST_F(EndToEndDesigners, TheDataWindowsColumnsFollowTheLayoutDesigner) {
  Start("zuvard");
  TObj* deal = DB->ObjList->GetObjByTable("DEAL");
  const int tbl = Int("select TBL_ID from TBL where OBJ_ID = :0 and TBL_DEFAULT = 1", {deal->Id()});
  const QStringList before = OpenDataHeaders(deal);
  const QStringList storedBefore = StoredColumns(tbl);
  ASSERT_FALSE(storedBefore.isEmpty());

  TMDIConfig& config = OpenConfig();
  FocusObj(config, deal->Id());
  config.pc->setCurrentWidget(config.findChild<QWidget*>("tsTbl"));
  config.WinTblTbl->SetRecId(tbl);
  TWinTreeTbl& designer = *config.TblTree;
  ASSERT_EQ(designer.TblId(), Variant(tbl));
  QTreeWidget& vt = *designer.vt;

  // Ticks a plain field the layout lacks and a field under a reference; unticks a stored one.
  QTreeWidgetItem* added = nullptr;
  QTreeWidgetItem* removed = nullptr;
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
  ASSERT_EQ(phone->checkState(0), Qt::Unchecked);
  const TFld* addedFld = TWinTreeObj::NodeFld(added);
  const TFld* removedFld = TWinTreeObj::NodeFld(removed);
  const TFld* clientFld = TWinTreeObj::NodeFld(client);
  const TFld* phoneFld = TWinTreeObj::NodeFld(phone);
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
  EXPECT_TRUE(stored.contains(clientFld->Field()));
  EXPECT_TRUE(stored.contains(clientFld->Field() + '>' + phoneFld->Field()));
  EXPECT_EQ(Int("select count(*) from TBLTREE where TBL_ID = :0", {tbl}), stored.size() + 1);

  // The data window opened again shows the new columns and not the unticked one.
  QStringList expected = before;
  expected.removeAll(removedFld->Capt());
  expected << addedFld->Capt() << clientFld->Capt() + '>' + phoneFld->Capt();
  const QStringList after = OpenDataHeaders(deal);
  EXPECT_EQ(Sorted(after), Sorted(expected)) << after.join(", ").toStdString();
  EXPECT_FALSE(after.contains(removedFld->Capt()));
}
