// The program's road of a typical edit, end to end: the main window as the program builds it
// logs in on the "Auth" card and a record of a demo object is edited and saved on its card.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/mainform.h"
#include "app/registrations.h"
#include "db/tdb.h"
#include "guitest.h"
#include "meta/obj.h"
#include "support/testdb.h"
#include "ui/wincard.h"

TEST(EndToEnd, LogInOpenAClientOnItsCardChangeAndSaveIt) {
  TestDatabase file;
  RegisterWindowClasses();
  TMainForm form(file.Path());
  {
    ModalScript script;
    script.Then(LogIn("zuvard", TestPassword("zuvard")));
    RunStartup(form);
  }
  ASSERT_TRUE(form.Inited());
  TObj* client = DB->ObjList->GetObjByTable("CLIENT");
  const Variant id = Scalar("select min(CLIENT_ID) from CLIENT");
  std::vector<std::pair<int, bool>> saved;
  ModalScript script;
  script.Then([](QDialog& ACard) {
    EXPECT_EQ(ACard.windowTitle(), "Клиент");
    auto* name = ACard.findChild<QLineEdit*>("CLIENT_NAME");
    auto* city = ACard.findChild<QLineEdit*>("CLIENT_CITY");
    ASSERT_TRUE(name && city);
    EXPECT_FALSE(name->text().isEmpty());
    name->setText("ООО \"Северный ветер\"");
    city->clear();
    QTest::keyClicks(city, "Tver");
    ACard.findChild<QPushButton*>("btOk")->click();
  });
  EXPECT_EQ(ShowRecordCard(&form, &form, client, id,
                           [&](int AId, bool ANew) { saved.emplace_back(AId, ANew); }),
            1);
  EXPECT_EQ(saved, (std::vector<std::pair<int, bool>>{{static_cast<int>(id.toInt()), false}}));
  EXPECT_EQ(Scalar("select CLIENT_NAME from CLIENT where CLIENT_ID = :0", {id}),
            Variant("ООО \"Северный ветер\""));
  EXPECT_EQ(Scalar("select CLIENT_CITY from CLIENT where CLIENT_ID = :0", {id}), Variant("Tver"));
  form.close();
  EXPECT_FALSE(DB->Connected());
}
