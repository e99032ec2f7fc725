// An administrator lays out the deals' card in the configurator's card designer (two fields
// taken off and put back lower, one moved, a tab panel with a tab), saves it, and the deals'
// data window then opens a deal on the card as it was laid out.
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "config/wincardconf.h"
#include "configtest.h"
#include "layouts/card.h"
#include "ui/windata.h"

namespace {

class EndToEndCardDesign : public ConfigTest {
 protected:
  // Runs the item AText of ANode's popup menu (or of its field submenu).
  static void Command(TWinCardConf& AConf, QTreeWidgetItem* ANode, const QString& AText) {
    AConf.Focus(ANode);
    AConf.CreatePM();
    for (QAction* a : AConf.PM->actions()) {
      if (a->text() == AText) return a->trigger();
      if (QMenu* sub = a->menu())
        for (QAction* f : sub->actions())
          if (f->text() == AText) return f->trigger();
    }
    ADD_FAILURE() << "no command " << AText.toStdString();
  }
};

}  // namespace

TEST_F(EndToEndCardDesign, TheDataWindowOpensARecordOnTheCardAsItWasLaidOut) {
  Start("zuvard");
  TMDIConfig& config = OpenConfig();
  TObj* deal = DB->ObjList->GetObjByTable("DEAL");
  FocusObj(config, deal->Id());
  config.pc->setCurrentIndex(3);
  const int card =
      Int("select CARD_ID from CARD where OBJ_ID = :0 and CARD_DEFAULT = 1", {deal->Id()});
  config.WinTblCard->SetRecId(card);
  TWinCardConf& conf = *config.WinCardConf;
  ASSERT_EQ(conf.CardId(), Variant(card));
  QTreeWidgetItem* root = conf.vt->topLevelItem(0);
  // The edits of fields on the card, in order: the last two are taken off and put back.
  std::vector<TWinCtrlTree*> edits;
  for (int i = 0; i < root->childCount(); ++i) {
    conf.Focus(root->child(i));
    if (conf.FocusedData->CtrlTree->Fld() && conf.FocusedData->CtrlTree->HasLabel())
      edits.push_back(conf.FocusedData);
  }
  ASSERT_GE(edits.size(), 3u);
  const QString first = edits[0]->CtrlTree->Fld()->Field();
  QStringList moved;
  for (size_t i = edits.size() - 2; i < edits.size(); ++i) {
    moved << edits[i]->CtrlTree->Fld()->Field();
    Command(conf, conf.NodeOf(edits[i]), "Удалить поле");
  }
  QTreeWidgetItem* below = conf.NodeOf(conf.WinCard->WinAtr->GetWinCtrlTreeByField(first));
  for (const QString& field : moved) {
    Command(conf, below, deal->GetFldByField(field)->Capt());
    below = conf.vt->currentItem();
  }
  // The last one a column to the right.
  conf.btRigth->click();
  Command(conf, root, "Добавить панель вкладок");
  {
    ModalScript script;
    script.Then([](QDialog& ADialog) {
      ADialog.findChild<QLineEdit*>("Name")->setText("Прочее");
      ADialog.findChild<QPushButton*>("btOk")->click();
    });
    Command(conf, conf.vt->currentItem(), "Добавить вкладку...");
  }
  // Where each control was placed.
  std::map<QString, QPoint> placed;
  for (const QString& field : QStringList{first} + moved) {
    const TCtrlTree* n = conf.WinCard->WinAtr->GetWinCtrlTreeByField(field)->CtrlTree;
    placed[field] = QPoint(CtrlCoord(n->CLeft()), CtrlCoord(n->CTop()));
  }
  EXPECT_EQ(placed[moved[0]], placed[first] + QPoint(0, 22));
  EXPECT_EQ(placed[moved[1]], placed[first] + QPoint(8, 44));
  conf.WinToolBar->GetByBtnType(btSave)->Btn->trigger();
  EXPECT_FALSE(conf.Modified());

  QAction* deals = DataItem(deal->Capt2());
  ASSERT_NE(deals, nullptr) << deal->Capt2().toStdString();
  deals->trigger();
  auto* data = qobject_cast<TMDIData*>(Form->Area()->currentSubWindow());
  ASSERT_NE(data, nullptr);
  data->WinData->WinTbl->SetRecId(Scalar("select min(DEAL_ID) from DEAL"));
  bool shown = false;
  {
    ModalScript script;
    script.Then([&](QDialog& ACard) {
      shown = true;
      for (const auto& [field, pos] : placed) {
        auto* control = ACard.findChild<QWidget*>(field);
        ASSERT_NE(control, nullptr) << field.toStdString();
        EXPECT_EQ(control->pos(), pos) << field.toStdString();
      }
      // The new tab panel, beside the detail book's own.
      QStringList tabs;
      for (auto* t : ACard.findChildren<QTabWidget*>()) tabs << t->tabText(0);
      EXPECT_TRUE(tabs.contains("Прочее")) << tabs.join(", ").toStdString();
      ACard.findChild<QPushButton*>("btCancel")->click();
    });
    Press(*data->WinData->WinTbl, btEdit);
  }
  EXPECT_TRUE(shown);
}
