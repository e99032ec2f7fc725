// Export and print end to end: a manager opens his deals from "Данные", exports them to CSV
// from the grid's context menu and looks at their print preview.
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMdiArea>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app/mainform.h"
#include "app/registrations.h"
#include "db/tdb.h"
#include "guitest.h"
#include "meta/obj.h"
#include "support/testdb.h"
#include "ui/mdi.h"
#include "ui/tblmodel.h"
#include "ui/windata.h"
#include "ui/wintbl.h"

namespace {

class EndToEndExport : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterWindowClasses();
    // The form is built on the fresh database file that the fixture creates for each test, after
    // the window classes have been registered.
    Form = std::make_unique<TMainForm>(File.Path());
    Form->resize(1100, 760);
    ASSERT_TRUE(Dir.isValid());
  }
  void TearDown() override {
    // The form is destroyed before the program flags are reset, so the next test starts with
    // neither the old window nor its flags.
    Form.reset();
    ResetProgramFlags();
  }

  // A right click on the grid's second row, then a click on the menu's item AText.
  static void ContextCommand(TWinTbl& AGrid, const QString& AText) {
    QWidget* viewport = AGrid.vt->viewport();
    // Row 1 is the second row. Its cell centre is in viewport coordinates, which the event takes
    // as its local position, and it is mapped to global for the menu.
    const QPoint at = AGrid.vt->visualRect(AGrid.Model->index(1, 0)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    // sendEvent delivers the event synchronously, so the menu is expected to be visible as soon as
    // the call returns.
    QApplication::sendEvent(viewport, &event);
    auto* menu = AGrid.vt->findChild<QMenu*>(QStringLiteral("GridMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isVisible());
    QAction* item = nullptr;
    // If several actions carry the same text, the last one found is clicked.
    for (QAction* a : menu->actions())
      if (a->text() == AText) item = a;
    ASSERT_NE(item, nullptr) << AText.toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
  }

  TestDatabase File;
  QTemporaryDir Dir;
  std::unique_ptr<TMainForm> Form;
};

TEST_F(EndToEndExport, AManagerExportsAndPreviewsHisOwnDealsFromTheGridsContextMenu) {
  {
    // The script lives only for the startup, answering its login dialog, and is gone before the
    // export script below is built.
    ModalScript script;
    script.Then(LogIn("ivanov", TestPassword("ivanov")));
    RunStartup(*Form);
    ASSERT_TRUE(Form->Inited());
  }
  Form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  auto* data = Form->findChild<QMenu*>(QStringLiteral("miData"));
  ASSERT_NE(data, nullptr);
  QAction* dealsItem = nullptr;
  for (QAction* a : data->actions())
    if (a->text() == "Сделки") dealsItem = a;
  ASSERT_NE(dealsItem, nullptr);
  dealsItem->trigger();
  auto* window = qobject_cast<TMDIData*>(Form->Area()->currentSubWindow());
  ASSERT_NE(window, nullptr);
  window->showMaximized();
  TWinTbl& grid = *window->WinData->WinTbl;
  ASSERT_GE(grid.Count(), 2);

  const QString path = Dir.filePath("deals.csv");
  // The export dialog is expected to propose the window's caption plus today's date as
  // day.month.four-digit year.
  const QString proposed = "Сделки " + QDate::currentDate().toString("dd.MM.yyyy") + ".csv";
  int previewPages = 0;
  // The answers run in order: the file dialog opened by the export first, then the print preview.
  ModalScript script;
  script
      .Then([&](QDialog& ADialog) {
        auto* dialog = qobject_cast<QFileDialog*>(&ADialog);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(QFileInfo(dialog->selectedFiles().value(0)).fileName(), proposed);
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
      })
      .Then([&](QDialog& ADialog) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(&ADialog);
        ASSERT_NE(preview, nullptr);
        auto* widget = preview->findChild<QPrintPreviewWidget*>();
        ASSERT_NE(widget, nullptr);
        previewPages = widget->pageCount();
        ADialog.reject();
      });
  ContextCommand(grid, "Экспорт в CSV (.csv)…");
  ContextCommand(grid, "Предварительный просмотр…");
  // Zero pending answers means both dialogs actually appeared.
  EXPECT_EQ(script.Pending(), 0);

  // Every deal he may see and none other, a line each under the captions.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Three leading bytes are skipped before decoding, and lines are split on CRLF with the empty
  // tail dropped.
  QStringList lines = QString::fromUtf8(file.readAll().mid(3)).split("\r\n", Qt::SkipEmptyParts);
  // There is one caption line plus one line per grid row, so five rows give six lines.
  EXPECT_EQ(lines.size(), grid.Count() + 1);
  const int own =
      VarAsInt(Scalar("select count(*) from DEAL where USR_ID = :0", {DB->CurrentUserId}));
  EXPECT_EQ(grid.Count(), own);
  // Having fewer own deals than all deals shows the grid is filtered to the user, not merely
  // complete.
  EXPECT_LT(own, VarAsInt(Scalar("select count(*) from DEAL")));
  const QString number = grid.Model->index(0, 0).data().toString();
  // The first data line must hold the first column of the grid's first row.
  EXPECT_TRUE(lines[1].contains(number)) << lines[1].toStdString();
  EXPECT_GE(previewPages, 1);
}

}  // namespace
