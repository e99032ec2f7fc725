// What the demo users may reach: a record editor never writes a record its user may not see
// or one that is gone, catalogue rows are changed by administrators only, and password digests
// never leave the database.
#include <gtest/gtest.h>

#include <functional>

#include "db/fbclient.h"
#include "db/password.h"
#include "db/tdb.h"
#include "db/uihooks.h"
#include "db/utils.h"
#include "layouts/tbl.h"
#include "layouts/tree.h"
#include "meta/obj.h"
#include "meta/templ.h"
#include "meta/uoa.h"
#include "records/atr.h"
#include "records/atritem.h"
#include "records/atrspecial.h"
#include "records/writebracket.h"
#include "sql/filter.h"
#include "sql/sqlbuilder.h"
#include "support/debugmessages.h"
#include "support/demodb.h"
#include "support/expect.h"
#include "support/testdb.h"

namespace {

// Each test starts from the demo database and loads the catalogue into DB right after the base
// fixture's own setup, so editors, Obj lookups and rights checks run against a loaded catalogue.
class Rights : public DemoDbTest {
 protected:
  void SetUp() override {
    DemoDbTest::SetUp();
    DB->Load();
  }

  // Looks up a user's key by login, because tests name users by login while catalogue rows refer
  // to them by key.
  static int UserId(const char* ALogin) {
    return VarAsInt(Scalar("select USR_ID from USR where USR_LOGIN = :0", {ALogin}));
  }
  // A client of ivanov's and one that is hidden from him (neither his nor a head of sales').
  static int OwnClient() {
    // min() picks one client the same way on every run; the test asserts the result is nonzero
    // before relying on it.
    return VarAsInt(
        Scalar("select min(CLIENT_ID) from CLIENT where USR_ID = :0", {UserId("ivanov")}));
  }
  static int HiddenClient() {
    // The left join and coalesce keep clients with no owner or an owner without a group, and "is
    // distinct from" also keeps clients whose USR_ID is null, which a plain <> would drop.
    return VarAsInt(
        Scalar("select min(C.CLIENT_ID) from CLIENT C left join USR U on U.USR_ID = C.USR_ID "
               "where C.USR_ID is distinct from :0 and coalesce(U.USRGRP_ID, 0) <> 3",
               {UserId("ivanov")}));
  }
};

// ---------------------------------------------------------------- one record by key

TEST_F(Rights, ARefusedLoadLeavesTheEditorOnTheRecordItHad) {
  // ivanov loads his own client first and then a hidden one; the refused load must leave key,
  // field values and edit right as they were, or the later commit would write to the wrong row.
  LoginAs("ivanov");
  const int own = OwnClient(), hidden = HiddenClient();
  ASSERT_NE(own, 0);
  ASSERT_NE(hidden, 0);
  // The hidden row's phone is read before any write, so the last check can show that the hidden
  // row was not touched.
  const Variant hiddenPhone =
      Scalar("select CLIENT_PHONE from CLIENT where CLIENT_ID = :0", {hidden});
  auto client = Editor("CLIENT");
  client->SetRecId(own);
  // This value is read before the refused load, to compare with the value read after it.
  const Variant ownName = V(*client, "CLIENT_NAME");
  EXPECT_EQ(
      ErrorOf([&] { client->SetRecId(hidden); }),
      QString("TAtr.SetRecId: Запись объекта \"Клиент\" с кодом \"%1\" не найдена.").arg(hidden));
  EXPECT_EQ(client->RecId(), own);
  EXPECT_EQ(V(*client, "CLIENT_NAME"), ownName);
  EXPECT_TRUE(client->CanAcc(aEdit));

  // The commit after the refusal proves the editor still writes to the record it had: the new
  // phone lands on the own row only.
  client->GetByField("CLIENT_PHONE")->SetValue("+7 000 000-00-00");
  Commit(*client);
  EXPECT_EQ(Scalar("select CLIENT_PHONE from CLIENT where CLIENT_ID = :0", {own}),
            Variant("+7 000 000-00-00"));
  EXPECT_EQ(Scalar("select CLIENT_PHONE from CLIENT where CLIENT_ID = :0", {hidden}), hiddenPhone);
}

TEST_F(Rights, WritingARecordThatIsGoneIsAnError) {
  // The test runs as the administrator, so any refusal comes from the missing row and not from
  // rights.
  LoginAs("zuvard");
  // A client with nothing referring to it, deleted behind the editor's back.
  auto newClient = [&] {
    // Builds a client with defaults, a name and the lowest currency key, and returns its new key;
    // it is called twice, for the vanishing record and for the one deleted normally.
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
  // The delete goes straight to the database, so the editor still holds the record it loaded.
  ExecWrite(QString("delete from CLIENT where CLIENT_ID = %1").arg(id));

  client->GetByField("CLIENT_CITY")->SetValue("Тверь");
  const QString gone =
      QString("Запись объекта \"Клиент\" с кодом %1 не найдена: возможно, ее уже удалили.").arg(id);
  // Committing a change to a row that is gone must raise the "not found, perhaps deleted" text
  // rather than update nothing.
  EXPECT_EQ(ErrorOf([&] { Commit(*client); }), gone);
  // The failed commit must also close its transaction and not leave it open.
  EXPECT_FALSE(DB->InTransaction());

  // The same for a delete by key, as a grid runs it.
  TSQL del;
  // The key filter is an equality on the primary key; the same prepared statement is reused for
  // the second client after only the filter's value changes.
  TFilter key;
  key.RootFilterTree = TFilterTree::CreateByType(fttEqual);
  key.RootFilterTree->SetFld(Obj("CLIENT")->PKFld);
  key.RootFilterTree->SetValue(id);
  // Read access is skipped for this statement, so the error below can come only from the vanished
  // row.
  del.SkipReadAcc = true;
  del.SetObj(Obj("CLIENT"));
  del.AddFilter(&key);
  auto statement = DB->CreateIBSQLC();
  statement->SetSql(del.GetDeleteSQL());
  // The grid-style delete by key of the vanished id gives the same text as the editor's commit.
  EXPECT_EQ(ErrorOf([&] { InTransaction([&] { del.ExecRecord(*statement, id); }); }), gone);
  // A record that is there is deleted as before.
  const int other = newClient();
  // The filter value is moved to the new key; ExecRecord gets the same key, and the row must then
  // be gone.
  key.RootFilterTree->SetValue(other);
  InTransaction([&] { del.ExecRecord(*statement, other); });
  EXPECT_EQ(Scalar("select count(*) from CLIENT where CLIENT_ID = :0", {other}), Variant(0));
}

// ---------------------------------------------------------------- catalogue rows

TEST_F(Rights, OnlyAnAdministratorChangesCatalogueRows) {
  // The UOA setting is read before any attempt, so the test can show that the refused saves
  // changed nothing.
  const int ivanov = UserId("ivanov");
  const Variant client = Obj("CLIENT")->Id();
  const Variant before =
      Scalar("select NOOWNACC_ID from UOA where USR_ID = :0 and OBJ_ID = :1", {ivanov, client});
  // Counts the CLIENT rows that a plain select returns under the current login; an unchanged count
  // shows the refused attempts did not widen ivanov's view.
  auto visibleClients = [&] {
    TSQL select;
    select.SetObj(Obj("CLIENT"));
    select.AddFld(Obj("CLIENT")->PKFld);
    auto s = DB->CreateIBSQLS();
    s->SetSql(select.GetSelectSQL());
    int n = 0;
    for (s->ExecQuery(); !s->Eof(); s->Next()) ++n;
    return n;
  };
  LoginAs("ivanov");
  const int visible = visibleClients();

  // His own rights: neither through their settings nor through a record editor.
  TUOA uoa;
  uoa.Load(ivanov, client);
  uoa.SetNoOwn(aFull);
  EXPECT_EQ(ErrorOf([&] { InTransaction([&] { uoa.Save(); }); }),
            "У вас нет доступа редактировать эту запись объекта \"Доступ к объекту\".");
  // Adding a new UOA row through an editor is refused as well, with the "may not add records" text
  // instead of the "may not edit" one.
  auto added = Editor("UOA");
  added->SetDefaultValues();
  added->GetByField("USR_ID")->SetValue(ivanov);
  added->GetByField("OBJ_ID")->SetValue(Obj("DEALPROD")->Id());
  EXPECT_EQ(ErrorOf([&] { Commit(*added); }),
            "У вас нет доступа добавлять записи в объект \"Доступ к объекту\".");
  EXPECT_EQ(
      Scalar("select NOOWNACC_ID from UOA where USR_ID = :0 and OBJ_ID = :1", {ivanov, client}),
      before);
  EXPECT_EQ(visibleClients(), visible);

  // Catalogue rows his windows show are his to read, not to change.
  auto user = Editor("USR");
  user->SetRecId(ivanov);
  EXPECT_TRUE(user->CanAcc(aReadCard));
  EXPECT_FALSE(user->CanAcc(aEdit));
  EXPECT_FALSE(user->CanAcc(aFull));
  user->GetByField("USR_NAME")->SetValue("Иванов-главный");
  EXPECT_EQ(ErrorOf([&] { Commit(*user); }),
            "У вас нет доступа редактировать эту запись объекта \"Пользователь\".");

  // Summary tables are kept by every user.
  auto report = Editor("ST");
  report->SetDefaultValues();
  report->GetByField("ST_NAME")->SetValue("Мои сделки");
  Commit(*report);
  EXPECT_EQ(Scalar("select ST_NAME from ST where ST_ID = :0", {report->RecId()}),
            Variant("Мои сделки"));

  // The administrator changes them.
  LoginAs("zuvard");
  InTransaction([&] { uoa.Save(); });
  EXPECT_EQ(
      Scalar("select NOOWNACC_ID from UOA where USR_ID = :0 and OBJ_ID = :1", {ivanov, client}),
      DB->AccToCode(aFull));
}

// For each login the PRODGRP row count is taken before a group is added under the root, and after
// it must have grown by exactly the case's added count.
TEST_F(Rights, TheGroupsOfAHierarchyAreKeptByWhoMayEditTheHierarchy) {
  // Product groups are catalogue rows; the right on the products' hierarchy decides.
  struct Case {
    const char* login;
    const char* error;
    // 0 for a refused add, 1 for one that succeeds; "<no error>" is the text the test expects when
    // Add does not throw.
    int added;
  } cases[] = {
      {"ivanov", "У вас нет доступа добавлять записи в объект \"Группа товаров\".", 0},
      {"sokolova", "<no error>", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.login);
    LoginAs(c.login);
    const Variant before = Scalar("select count(*) from PRODGRP");
    // A fresh tree is loaded for each login, so the second case does not see the first case's
    // item.
    TTree tree;
    tree.Load(Obj("PRODGRP"));
    auto item = tree.CreateTreeItem();
    item->SetCapt("Кабели");
    // The item's ownership moves into Add, so a new one is created on each pass.
    EXPECT_EQ(ErrorOf([&] { tree.Add(tree.RootTreeItem.get(), std::move(item)); }), c.error);
    EXPECT_EQ(Scalar("select count(*) from PRODGRP").toInt(), before.toInt() + c.added);
  }
}

TEST_F(Rights, TheFirstUserIsTheOnlyAdministratorOfTheDemo) {
  // Before anyone logs in, nobody is an administrator.
  EXPECT_FALSE(DB->IsAdmin());
  struct Case {
    const char* Login;
    bool Admin;
  };
  // zuvard comes first and last, so the flag must be set again after the other logins and not be a
  // leftover from the first one.
  for (const Case& c : {Case{"zuvard", true}, Case{"sokolova", false}, Case{"ivanov", false},
                        Case{"orlova", false}, Case{"zuvard", true}}) {
    LoginAs(c.Login);
    EXPECT_EQ(DB->IsAdmin(), c.Admin) << c.Login;
  }
  // Ties the administrator above to the user with the lowest key, which is 1.
  EXPECT_EQ(Scalar("select min(USR_ID) from USR"), Variant(1));
  // A failed login, even with the administrator's own login, must leave no administrator behind.
  EXPECT_FALSE(DB->Login("zuvard", "не тот"));
  EXPECT_FALSE(DB->IsAdmin());
  LoginAs("zuvard");
  // Disconnecting also clears the flag; the reconnect lets the checks below query the catalogue
  // again.
  DB->Disconnect();
  EXPECT_FALSE(DB->IsAdmin());
  DB->Connect();

  // The flag is a field of the catalogue, off by default, on the user card and in no table.
  TFld* flag = Obj("USR")->GetFldByField("USR_ADMIN");
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(flag->FldType(), ftBoolean);
  EXPECT_TRUE(flag->Def0());
  EXPECT_TRUE(flag->NoTbl());
  EXPECT_FALSE(flag->NoCrd());
  // Exactly one control on USR's default card is bound to the flag, and none on the 'Auth' card.
  EXPECT_EQ(Scalar("select count(*) from CTRLTREE T join CARD C on C.CARD_ID = T.CARD_ID "
                   "where C.OBJ_ID = :0 and C.CARD_DEFAULT = 1 and T.FLD_ID = :1",
                   {Obj("USR")->Id(), flag->Id()}),
            Variant(1));
  EXPECT_EQ(Scalar("select count(*) from CTRLTREE T join CARD C on C.CARD_ID = T.CARD_ID "
                   "where C.CARD_SID = 'Auth' and T.FLD_ID = :0",
                   {flag->Id()}),
            Variant(0));
  // A raw insert that leaves USR_ADMIN out still stores 0, so the default holds in the database as
  // well as in the catalogue.
  ExecWrite("insert into USR (USR_ID, USR_LOGIN) values (100, 'new')");
  EXPECT_EQ(Scalar("select USR_ADMIN from USR where USR_ID = 100"), Variant(0));
}

// ---------------------------------------------------------------- password digests

TEST_F(Rights, PasswordDigestsStayInTheDatabase) {
  // Collects the messages and errors shown from this point on; it is created before the first
  // login so that every text of the test can be searched at the end.
  DebugMessages shown;
  LoginAs("zuvard");
  const int ivanov = UserId("ivanov");
  // The old digest is kept so the test can prove that a commit without a typed password leaves it
  // unchanged, and so it can be searched for in the collected messages.
  const QString oldDigest =
      Scalar("select USR_PAS from USR where USR_ID = :0", {ivanov}).toString();
  const QString newPassword = QStringLiteral("новый-пароль-7");

  // The user editor: the card's password control never receives the digest; a password is
  // written only when typed.
  auto usr = Editor<TAtrUsr>("USR");
  usr->SetRecId(ivanov);
  // Right after the load the password field holds null, not the stored digest.
  EXPECT_TRUE(V(*usr, "USR_PAS").isNull());
  EXPECT_EQ(V(*usr, "USR_LOGIN"), Variant("ivanov"));
  usr->GetByField("USR_NAME")->SetValue("Иванов С. П.");
  // Only USR_NAME has changed, so the commit must write the old digest back unchanged.
  Commit(*usr);
  EXPECT_EQ(Scalar("select USR_PAS from USR where USR_ID = :0", {ivanov}), Variant(oldDigest));
  // A typed password is stored as a digest that CheckPassword accepts; reloading empties the field
  // again, and the new password logs in.
  usr->GetByField("USR_PAS")->SetValue(newPassword);
  Commit(*usr);
  const QString newDigest =
      Scalar("select USR_PAS from USR where USR_ID = :0", {ivanov}).toString();
  EXPECT_EQ(CheckPassword(newPassword, newDigest), TPasswordMatch::Yes);
  usr->SetRecId(ivanov);
  EXPECT_TRUE(V(*usr, "USR_PAS").isNull());
  EXPECT_TRUE(DB->Login("ivanov", newPassword));

  // No statement reads the column, whichever way it is reached, as any user.
  TObj* user = Obj("USR");
  TFld* pas = user->GetFldByField("USR_PAS");
  TObj* client = Obj("CLIENT");
  const QString notRead =
      QStringLiteral("Поле \"Пароль\" объекта \"Пользователь\" хранит пароль и не читается.");
  struct Case {
    const char* Name;
    std::function<void()> Select;
    const char* Method;
  };
  const Case cases[] = {
      {"a column of a user grid",
       [&] {
         TSQL sql;
         sql.SetObj(user);
         sql.AddFld(pas);
         sql.GetSelectSQL();
       },
       "TSQL.GetSelectSQL"},
      {"a column through the manager of a client",
       [&] {
         TSQL sql;
         sql.SetObj(client);
         TFldList path;
         path.Add(client->GetFldByField("USR_ID"));
         // AddJoin follows the path from CLIENT through its USR_ID field, and the password field
         // is selected over that join.
         sql.AddSelFld(pas, sql.AddJoin(pas, path, false));
         sql.GetSelectSQL();
       },
       "TSQL.GetSelectSQL"},
      {"a filter condition",
       [&] {
         TSQL sql;
         sql.SetObj(user);
         sql.AddFld(user->PKFld);
         TFilter filter;
         // The filter compares the digest against a constant; merely naming the field in a
         // condition must be refused before any SQL is run.
         filter.RootFilterTree = TFilterTree::CreateByParam(0, pas, false, fttGreater, "8");
         sql.AddFilter(&filter);
         sql.GetSelectSQL();
       },
       "TSQL.AddSQLFilterTree"},
      {"a value template",
       [&] {
         auto value = std::make_unique<TObjValue>();
         value->SetObj(user);
         value->SetFld(pas);
         // The USR template list is replaced by a single value reading USR_PAS, so that
         // GetValueById has to build a select on it.
         user->TemplFldList().Clear();
         user->TemplFldList().Add(std::move(value));
         user->GetValueById(ivanov);
       },
       "TSQL.GetSelectSQL"},
  };
  // Each case runs as the administrator and as ivanov; ivanov's password was changed above, so he
  // logs in with the new one.
  for (const char* login : {"zuvard", "ivanov"}) {
    if (QString(login) == "ivanov")
      ASSERT_TRUE(DB->Login(login, newPassword));
    else
      LoginAs(login);
    for (const Case& c : cases)
      EXPECT_EQ(ErrorOf(c.Select), QString("%1: %2").arg(c.Method, notRead))
          << c.Name << " " << login;
  }

  // Nothing shown on the way names a digest or the password.
  for (const QString& text : shown.Messages + shown.Errors)
    for (const QString& secret : {oldDigest, newDigest, newPassword})
      EXPECT_FALSE(text.contains(secret, Qt::CaseInsensitive)) << text.toStdString();
  // The list must hold at least one message, or the search above would pass without checking
  // anything.
  EXPECT_FALSE(shown.Messages.isEmpty());

  // The catalogue binds the column to the two cards with a password control and nowhere else.
  EXPECT_EQ(Scalar("select count(*) from TBLTREE where FLD_ID = :0", {pas->Id()}), Variant(0));
  // Besides the card controls, no grid column, object value, filter or formula in the catalogue
  // refers to the password field.
  EXPECT_EQ(Scalar("select count(*) from OBJVALUE where FLD_ID = :0", {pas->Id()}), Variant(0));
  EXPECT_EQ(Scalar("select count(*) from FLTRTREE where FLD_ID = :0", {pas->Id()}), Variant(0));
  EXPECT_EQ(Scalar("select count(*) from FRMLTREE where FLD_ID_VALUE = :0", {pas->Id()}),
            Variant(0));
  // Only the 'Auth' card and default cards may hold a control bound to the password field.
  EXPECT_EQ(Scalar("select count(*) from CTRLTREE T join CARD C on C.CARD_ID = T.CARD_ID "
                   "where T.FLD_ID = :0 and not (C.CARD_SID = 'Auth' or C.CARD_DEFAULT = 1)",
                   {pas->Id()}),
            Variant(0));
}

}  // namespace
