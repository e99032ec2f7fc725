// A sales manager's session through the real main window: she opens the deals, sorts them by
// sum from the largest, opens the first one with Enter, changes its note and saves it; the row
// stays focused with the new note. She changes a column's width and the window's size, closes the
// program, starts it again and finds them as she left them.
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QTest>

#include "app/mainform.h"
#include "app/registrations.h"
#include "db/tdb.h"
#include "guitest.h"
#include "layouts/tbl.h"
#include "meta/obj.h"
#include "support/testdb.h"
#include "ui/mdi.h"
#include "ui/tblmodel.h"
#include "ui/winatr.h"
#include "ui/wincard.h"
#include "ui/winctrltree.h"
#include "ui/windata.h"
#include "ui/wintbl.h"

namespace {

class EndToEndComforts : public ::testing::Test {
 protected:
  void SetUp() override { RegisterWindowClasses(); }
  void TearDown() override {
    Form.reset();
    ResetProgramFlags();
  }

  void Start(const QString& APreset) {
    Form = std::make_unique<TMainForm>(File.Path());
    ModalScript script;
    script.Then([&](QDialog& ACard) {
      auto* login = ACard.findChild<QLineEdit*>(QStringLiteral("USR_LOGIN"));
      ASSERT_NE(login, nullptr);
      EXPECT_EQ(login->text(), APreset);
      LogIn("sokolova", TestPassword("sokolova"))(ACard);
    });
    RunStartup(*Form);
    ASSERT_TRUE(Form->Inited());
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  }

  // "Данные" › "Сделки": the deals window in front.
  TMDIData& OpenDeals() {
    auto* data = Form->findChild<QMenu*>(QStringLiteral("miData"));
    if (!data) throw std::runtime_error("no \"Данные\" menu");
    for (QAction* a : data->actions())
      if (a->text() == "Сделки") a->trigger();
    auto* window = qobject_cast<TMDIData*>(Form->Area()->currentSubWindow());
    if (!window || window->windowTitle() != "Сделки") throw std::runtime_error("no deals window");
    return *window;
  }

  TestDatabase File;
  std::unique_ptr<TMainForm> Form;
};

int Column(const TWinTbl& AGrid, const QString& AField) {
  for (int c = 0; c < AGrid.Model->columnCount(); ++c)
    if (AGrid.Model->Columns()[c]->Fld()->Field() == AField) return c;
  ADD_FAILURE() << "no column " << AField.toStdString();
  return -1;
}

TEST_F(EndToEndComforts, SokolovaChangesADealAndFindsTheGridAsSheLeftIt) {
  Start("zuvard");
  TMDIData& deals = OpenDeals();
  TWinTbl& grid = *deals.WinData->WinTbl;
  ASSERT_GT(grid.Count(), 1);

  // Sorted by sum, largest first: two clicks on the header.
  const int sumColumn = Column(grid, "DEAL_SUM");
  QHeaderView* header = grid.vt->horizontalHeader();
  for (int click = 0; click < 2; ++click)
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(sumColumn) + header->sectionSize(sumColumn) / 2,
               header->height() / 2));
  EXPECT_EQ(header->sortIndicatorSection(), sumColumn);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  // She sees every deal: the first row has the largest sum of all.
  EXPECT_EQ(Scalar("select DEAL_SUM from DEAL where DEAL_ID = :0", {grid.Model->RecIdAt(0)}),
            Scalar("select max(DEAL_SUM) from DEAL"));

  // The first deal, opened with Enter.
  const int row = 0;
  QTest::mouseClick(grid.vt->viewport(), Qt::LeftButton, {},
                    grid.vt->visualRect(grid.Model->index(row, 0)).center());
  const Variant deal = grid.RecId();
  ASSERT_FALSE(deal.isNull());
  const QString note = QStringLiteral("Перезвонить в пятницу");
  {
    ModalScript script;
    script.Then([&](QDialog& ACard) {
      auto* card = qobject_cast<TWinCard*>(&ACard);
      ASSERT_NE(card, nullptr);
      EXPECT_EQ(Variant(card->RecId()), deal);
      auto* edit = ACard.findChild<QLineEdit*>(QStringLiteral("DEAL_NOTE"));
      ASSERT_NE(edit, nullptr);
      edit->setFocus();
      edit->selectAll();
      QTest::keyClick(edit, Qt::Key_Delete);
      for (const QChar c : note)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
      PressCardButton("btOk")(ACard);
    });
    grid.vt->setFocus();
    QTest::keyClick(grid.vt, Qt::Key_Return);
    EXPECT_EQ(script.Pending(), 0);
  }
  // Saved, and the row stays where it was, focused, with the new note.
  EXPECT_EQ(Scalar("select DEAL_NOTE from DEAL where DEAL_ID = :0", {deal}).toString(), note);
  EXPECT_EQ(grid.RecId(), deal);
  EXPECT_EQ(grid.vt->currentIndex().row(), row);
  EXPECT_EQ(grid.Model->index(row, Column(grid, "DEAL_NOTE")).data().toString(), note);

  // Her own widths and size, then the program ends.
  const int noteColumn = Column(grid, "DEAL_NOTE");
  const int numColumn = Column(grid, "DEAL_NUM");
  grid.vt->horizontalHeader()->resizeSection(noteColumn, 231);
  grid.vt->horizontalHeader()->resizeSection(numColumn, 64);
  deals.resize(711, 377);
  Form->close();
  Form.reset();

  // The next start: her login is offered, and the deals come back as she left them.
  Start("sokolova");
  TMDIData& again = OpenDeals();
  EXPECT_EQ(again.size(), QSize(711, 377));
  TWinTbl& grid2 = *again.WinData->WinTbl;
  EXPECT_EQ(grid2.vt->columnWidth(noteColumn), 231);
  EXPECT_EQ(grid2.vt->columnWidth(numColumn), 64);
  Form->close();
}

}  // namespace
