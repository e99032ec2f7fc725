// Ending the program by a termination signal (the desktop session logging out, Ctrl+C) while a
// card is open over a data window.
#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <csignal>

#include "app/mainform.h"
#include "app/mdilist.h"
#include "app/registrations.h"
#include "app/termsignals.h"
#include "db/tdb.h"
#include "guitest.h"
#include "meta/obj.h"
#include "support/testdb.h"
#include "ui/mdi.h"
#include "ui/wintbl.h"

TEST(Termination, ASignalWithACardOpenDropsItsEditsAndEndsCleanly) {
  TestDatabase file;
  RegisterWindowClasses();
  TMainForm form(file.Path());
  {
    ModalScript script;
    script.Then(LogIn("zuvard", TestPassword("zuvard")));
    RunStartup(form);
  }
  ASSERT_TRUE(form.Inited());
  TTerminateSignals terminate([&form] { form.Terminate(); });
  const Variant id = Scalar("select min(DEAL_ID) from DEAL");
  const Variant note = Scalar("select DEAL_NOTE from DEAL where DEAL_ID = :0", {id});
  QPointer<TMDI> window = MDIList->Show(mtData, DB->ObjList->GetObjByTable("DEAL"));
  auto* grid = window->findChild<TWinTbl*>();
  ASSERT_NE(grid, nullptr);
  grid->SetRecId(id);
  ASSERT_EQ(grid->RecId(), id);

  QPointer<QDialog> card;
  {
    // No question may come: the edits are dropped as they are.
    ModalScript script;
    script.Then([&](QDialog& ACard) {
      card = &ACard;
      auto* edit = ACard.findChild<QLineEdit*>("DEAL_NOTE");
      ASSERT_NE(edit, nullptr);
      edit->setText("Не сохранять");
      // The card's own event loop, as exec() runs it, is where the signal arrives.
      QEventLoop loop;
      QObject::connect(&ACard, &QDialog::finished, &loop, &QEventLoop::quit);
      QObject::connect(&ACard, &QObject::destroyed, &loop, &QEventLoop::quit);
      ASSERT_EQ(std::raise(SIGTERM), 0);
      loop.exec();
      ASSERT_FALSE(card.isNull()) << "the card was freed while its caller still held it";
      EXPECT_FALSE(ACard.isVisible());
    });
    grid->btEditClick();
  }
  // Once the card has returned, the program logs out, disconnects and closes its window.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }));
  EXPECT_TRUE(window.isNull());
  EXPECT_TRUE(card.isNull());
  EXPECT_FALSE(form.Inited());
  EXPECT_FALSE(DB->Connected());
  DB->Connect();
  EXPECT_EQ(Scalar("select DEAL_NOTE from DEAL where DEAL_ID = :0", {id}), note);
  DB->Disconnect();
}
