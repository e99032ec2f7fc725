// What the demo users may reach: a record editor never writes a record its user may not see
// or one that is gone, catalogue rows are changed by administrators only, and password digests
// never leave the database.
#include <gtest/gtest.h>

#include "db/fbclient.h"
#include "db/tdb.h"
#include "db/uihooks.h"
#include "db/utils.h"
#include "layouts/tbl.h"
#include "meta/obj.h"
#include "meta/templ.h"
#include "meta/uoa.h"
#include "records/atr.h"
#include "records/atritem.h"
#include "records/atrspecial.h"
#include "records/writebracket.h"
#include "sql/filter.h"
#include "sql/sqlbuilder.h"
#include "support/expect.h"
#include "support/testdb.h"

namespace {

class Rights : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    DB->Load();
  }

  static void LoginAs(const char* ALogin) {
    ASSERT_TRUE(DB->Login(ALogin, MD5Hex(TestPassword(ALogin)))) << ALogin;
  }
  static int UserId(const char* ALogin) {
    return VarAsInt(Scalar("select USR_ID from USR where USR_LOGIN = :0", {ALogin}));
  }
  static TObj* Obj(const char* ATable) { return DB->ObjList->GetObjByTable(ATable); }
  template <class T = TAtr>
  static std::unique_ptr<T> Editor(const char* ATable) {
    auto atr = std::make_unique<T>();
    atr->SetObj(Obj(ATable));
    for (const auto& item : *atr) item->ForCard = true;
    return atr;
  }
  static Variant V(const TAtr& AAtr, const char* AField) {
    return AAtr.GetByField(AField)->Value();
  }
  static void Commit(TAtr& AAtr) {
    TWriteBracket bracket;
    AAtr.Post();
    bracket.Commit();
  }
  // A client of ivanov's and one that is hidden from him (neither his nor a head of sales').
  static int OwnClient() {
    return VarAsInt(
        Scalar("select min(CLIENT_ID) from CLIENT where USR_ID = :0", {UserId("ivanov")}));
  }
  static int HiddenClient() {
    return VarAsInt(
        Scalar("select min(C.CLIENT_ID) from CLIENT C left join USR U on U.USR_ID = C.USR_ID "
               "where C.USR_ID is distinct from :0 and coalesce(U.USRGRP_ID, 0) <> 3",
               {UserId("ivanov")}));
  }
};

// ---------------------------------------------------------------- one record by key

TEST_F(Rights, ARefusedLoadLeavesTheEditorOnTheRecordItHad) {
  LoginAs("ivanov");
  const int own = OwnClient(), hidden = HiddenClient();
  ASSERT_NE(own, 0);
  ASSERT_NE(hidden, 0);
  const Variant hiddenPhone =
      Scalar("select CLIENT_PHONE from CLIENT where CLIENT_ID = :0", {hidden});
  auto client = Editor("CLIENT");
  client->SetRecId(own);
  const Variant ownName = V(*client, "CLIENT_NAME");
  EXPECT_EQ(
      ErrorOf([&] { client->SetRecId(hidden); }),
      QString("TAtr.SetRecId: Запись объекта \"Клиент\" с кодом \"%1\" не найдена.").arg(hidden));
  EXPECT_EQ(client->RecId(), own);
  EXPECT_EQ(V(*client, "CLIENT_NAME"), ownName);
  EXPECT_TRUE(client->CanAcc(aEdit));

  client->GetByField("CLIENT_PHONE")->SetValue("+7 000 000-00-00");
  Commit(*client);
  EXPECT_EQ(Scalar("select CLIENT_PHONE from CLIENT where CLIENT_ID = :0", {own}),
            Variant("+7 000 000-00-00"));
  EXPECT_EQ(Scalar("select CLIENT_PHONE from CLIENT where CLIENT_ID = :0", {hidden}), hiddenPhone);
}

TEST_F(Rights, WritingARecordThatIsGoneIsAnError) {
  LoginAs("zuvard");
  // A client with nothing referring to it, deleted behind the editor's back.
  auto newClient = [&] {
    auto fresh = Editor("CLIENT");
    fresh->SetDefaultValues();
    fresh->GetByField("CLIENT_NAME")->SetValue("Исчезающий");
    fresh->GetByField("CURR_ID")->SetValue(Scalar("select min(CURR_ID) from CURR"));
    Commit(*fresh);
    return fresh->RecId();
  };
  const int id = newClient();
  auto client = Editor("CLIENT");
  client->SetRecId(id);
  ExecWrite(QString("delete from CLIENT where CLIENT_ID = %1").arg(id));

  client->GetByField("CLIENT_CITY")->SetValue("Тверь");
  const QString gone =
      QString("Запись объекта \"Клиент\" с кодом %1 не найдена: возможно, ее уже удалили.").arg(id);
  EXPECT_EQ(ErrorOf([&] { Commit(*client); }), gone);
  EXPECT_FALSE(DB->InTransaction());

  // The same for a delete by key, as a grid runs it.
  TSQL del;
  TFilter key;
  key.RootFilterTree = TFilterTree::CreateByType(fttEqual);
  key.RootFilterTree->SetFld(Obj("CLIENT")->PKFld);
  key.RootFilterTree->SetValue(id);
  del.SkipReadAcc = true;
  del.SetObj(Obj("CLIENT"));
  del.AddFilter(&key);
  auto statement = DB->CreateIBSQLC();
  statement->SetSql(del.GetDeleteSQL());
  EXPECT_EQ(ErrorOf([&] { InTransaction([&] { del.ExecRecord(*statement, id); }); }), gone);
  // A record that is there is deleted as before.
  const int other = newClient();
  key.RootFilterTree->SetValue(other);
  InTransaction([&] { del.ExecRecord(*statement, other); });
  EXPECT_EQ(Scalar("select count(*) from CLIENT where CLIENT_ID = :0", {other}), Variant(0));
}

}  // namespace
