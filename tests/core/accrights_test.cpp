// Loading and saving one user's rights on one object as the access window edits them: the UOA
// row, and a UGA or UUA row per group or user that gets a level on the user's owned records.
#include <gtest/gtest.h>

#include <functional>

#include "db/fbclient.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "layouts/accrights.h"
#include "meta/obj.h"
#include "support/demodb.h"
#include "support/expect.h"
#include "support/testdb.h"

namespace {

// Each test starts on the demo database, logged in as one demo user, with one user's settings on
// the products removed, and with a rights object built over a freshly read group and user tree.
class AccRights : public DemoDbTest {
 public:
  void SetUp() override {
    DemoDbTest::SetUp();
    LoginAs("zuvard");
    // Every demo user has settings on every object: orlova's on the products go, so that she
    // is a user without them.
    ExecWrite(
        "delete from UOA where USR_ID = 4 and OBJ_ID = (select OBJ_ID from OBJ where "
        "OBJ_TABLE = 'PROD')");
    // Tests that change users reread the tree and rebuild Rights, since owners are listed from the
    // tree read here.
    Root = LoadGrpUsrTree();
    Rights = std::make_unique<TUsrObjAccRights>(*Root);
  }
  void TearDown() override {
    // Its statements go before the session.
    Rights.reset();
    DemoDbTest::TearDown();
  }

  // Ids are looked up by login so the tests name users rather than fixed keys.
  static Variant UserId(const char* ALogin) {
    return Scalar("select USR_ID from USR where USR_LOGIN = :0", {ALogin});
  }
  // The owner entry of a group (by id) or a user (by login).
  int GroupIndex(int AGroupId) const { return Index(guntGrp, AGroupId); }
  int UserIndex(const char* ALogin) const { return Index(guntUsr, VarAsInt(UserId(ALogin))); }
  // Linear search by node type and id; a miss records a failure and returns -1 so the test goes on
  // to report its own expectations.
  int Index(TGrpUsrNodeType AType, int AId) const {
    const auto& owners = Rights->Owners();
    for (size_t i = 0; i < owners.size(); ++i)
      if (owners[i].GrpUsrNode->NodeType == AType && owners[i].GrpUsrNode->Id == Variant(AId))
        return static_cast<int>(i);
    ADD_FAILURE() << "no owner " << AId;
    return -1;
  }
  void Load(const char* ALogin, const char* ATable) { Rights->Load(UserId(ALogin), Obj(ATable)); }

  // What is stored for the user on the object: the UOA row by level SIds (null reads
  // "null") and the UGA and UUA rows as "group or user = level".
  static QString Stored(const char* ALogin, const char* ATable) {
    // The UOA row comes out as one line, then a "; UGA" and a "; UUA" part with one " id=level"
    // per row, for example "ReadTable Detail add=1 tree=0; UGA 5=ReadTable; UUA 2=ReadCard".
    auto s = DB->CreateIBSQLS();
    s->SetSql(
        "select coalesce(N.ACC_SID, 'null') || ' ' || coalesce(O.ACC_SID, 'null') || ' add=' || "
        "UOA.UOA_ADD || ' tree=' || UOA.UOA_TREE from UOA left join ACC N on N.ACC_ID = "
        "UOA.NOOWNACC_ID left join ACC O on O.ACC_ID = UOA.OWNACC_ID where UOA.USR_ID = :U and "
        "UOA.OBJ_ID = :O");
    s->SetParam("U", UserId(ALogin));
    s->SetParam("O", Obj(ATable)->Id());
    s->ExecQuery();
    // Without a UOA row the UGA and UUA parts are not read.
    if (s->Eof()) return "no row";
    QString text = s->Field(0).toString();
    s->Close();
    for (const char* table : {"UGA", "UUA"}) {
      // Group rows are keyed by USRGRP_ID, user rows by USR_ID; ordering by the key keeps the text
      // stable.
      const QString key = QString(table) == "UGA" ? "USRGRP_ID" : "USR_ID";
      s->SetSql(QString("select R.%1, A.ACC_SID from %2 R join UOA on UOA.UOA_ID = R.UOA_ID "
                        "join ACC A on A.ACC_ID = R.ACC_ID where UOA.USR_ID = :U and "
                        "UOA.OBJ_ID = :O order by R.%1")
                    .arg(key, table));
      s->SetParam("U", UserId(ALogin));
      s->SetParam("O", Obj(ATable)->Id());
      text += QString("; %1").arg(table);
      for (s->ExecQuery(); !s->Eof(); s->Next())
        text += QString(" %1=%2").arg(s->Field(0).toString(), s->Field(1).toString());
      s->Close();
    }
    return text;
  }

  // Root is declared before Rights, so the members are destroyed in the other order and Rights
  // goes first.
  std::unique_ptr<TGrpUsrNode> Root;
  std::unique_ptr<TUsrObjAccRights> Rights;
};

TEST_F(AccRights, TheOwnersTreeListsEachGroupsSubgroupsThenItsUsers) {
  QStringList lines;
  // Two spaces of indent per level; group captions are in parentheses, users are not.
  std::function<void(const TGrpUsrNode&, int)> walk = [&](const TGrpUsrNode& ANode, int ADepth) {
    lines << QString(ADepth * 2, ' ') + ANode.Capt;
    for (const auto& child : ANode.Children) walk(*child, ADepth + 1);
  };
  walk(*Root, 0);
  EXPECT_EQ(lines.join('\n').toStdString(),
            "(Все пользователи)\n"
            "  (Отдел продаж)\n"
            "    (Руководители продаж)\n"
            "      Соколова Анна Викторовна\n"
            "    (Менеджеры)\n"
            "      Иванов Сергей Петрович\n"
            "  (Бухгалтерия)\n"
            "    Орлова Елена Николаевна\n"
            "  Администратор");
  // The owners are listed depth first, parents before children.
  ASSERT_EQ(Rights->Owners().size(), 9u);
  EXPECT_EQ(Rights->Owners()[3].GrpUsrNode->Capt, "Соколова Анна Викторовна");
  EXPECT_EQ(Rights->Owners()[8].GrpUsrNode->Capt, "Администратор");
}

TEST_F(AccRights, AUserWithoutSettingsStartsWithNoAccessAndWritesNothingUntilChanged) {
  ASSERT_EQ(Stored("orlova", "PROD"), "no row");
  Load("orlova", "PROD");
  EXPECT_TRUE(Rights->Active());
  EXPECT_TRUE(Rights->UOAId().isNull());
  EXPECT_EQ(Rights->NoOwn(), aNoAcc);
  EXPECT_EQ(Rights->Own(), aNoAcc);
  EXPECT_FALSE(Rights->AddNew());
  EXPECT_FALSE(Rights->Tree());
  for (const TAccOwner& owner : Rights->Owners()) {
    // With nothing stored, each user owner defaults to as-group and each group owner to no access.
    EXPECT_EQ(owner.Acc, owner.GrpUsrNode->NodeType == guntUsr ? aAsGroup : aNoAcc);
    EXPECT_TRUE(owner.RecId.isNull());
  }
  EXPECT_FALSE(Rights->Modified());
  // The count around Save shows that an unchanged new settings set inserts no UOA row.
  const int rows = Int("select count(*) from UOA");
  Rights->Save();
  EXPECT_EQ(Int("select count(*) from UOA"), rows);
  // A group chosen instead of a user: nothing is read, nothing is saved.
  Rights->Load(Variant::Null(), Obj("DEAL"));
  EXPECT_FALSE(Rights->Active());
  Rights->SetNoOwn(aFull);
  Rights->Save();
  EXPECT_EQ(Int("select count(*) from UOA"), rows);
}

TEST_F(AccRights, EditsAreStoredRowByRow) {
  struct Case {
    const char* Name;
    const char* Login;
    const char* Table;
    std::function<void(AccRights&)> Edit;
    const char* Before;
    const char* After;
  };
  // The cases run in order on one database and build on each other: each case's Before is what the
  // previous case on the same user and object left.
  const Case cases[] = {
      {"only the not-own level: only the UOA row", "ivanov", "DEAL",
       [](AccRights& t) { t.Rights->SetNoOwn(aReadTable); },
       "null Detail add=1 tree=0; UGA; UUA 3=Full",
       "ReadTable Detail add=1 tree=0; UGA; UUA 3=Full"},
      {"a user set to as-group loses his row", "ivanov", "DEAL",
       [](AccRights& t) { t.Rights->SetOwnerAcc(t.UserIndex("ivanov"), aAsGroup); },
       "ReadTable Detail add=1 tree=0; UGA; UUA 3=Full", "ReadTable Detail add=1 tree=0; UGA; UUA"},
      {"levels of a group and a user without rows make rows", "ivanov", "DEAL",
       [](AccRights& t) {
         t.Rights->SetOwnerAcc(t.GroupIndex(5), aReadTable);
         t.Rights->SetOwnerAcc(t.UserIndex("sokolova"), aReadCard);
       },
       "ReadTable Detail add=1 tree=0; UGA; UUA",
       "ReadTable Detail add=1 tree=0; UGA 5=ReadTable; UUA 2=ReadCard"},
      {"no access is stored as null", "sokolova", "CURR",
       [](AccRights& t) { t.Rights->SetNoOwn(aNoAcc); }, "ReadCard null add=0 tree=0; UGA; UUA",
       "null null add=0 tree=0; UGA; UUA"},
      {"a group set to no access loses its row", "ivanov", "CLIENT",
       [](AccRights& t) { t.Rights->SetOwnerAcc(t.GroupIndex(3), aNoAcc); },
       "null Detail add=1 tree=0; UGA 3=ReadTable; UUA 3=Full",
       "null Detail add=1 tree=0; UGA; UUA 3=Full"},
      {"a level set back to what is stored is written as it is", "ivanov", "CLIENT",
       [](AccRights& t) {
         t.Rights->SetOwnerAcc(t.UserIndex("ivanov"), aEdit);
         t.Rights->SetOwnerAcc(t.UserIndex("ivanov"), aFull);
       },
       "null Detail add=1 tree=0; UGA; UUA 3=Full", "null Detail add=1 tree=0; UGA; UUA 3=Full"},
      {"a new settings row with its owners' rows", "orlova", "PROD",
       [](AccRights& t) {
         t.Rights->SetAddNew(true);
         t.Rights->SetTree(true);
         t.Rights->SetOwn(aDetail);
         t.Rights->SetOwnerAcc(t.GroupIndex(1), aEdit);
       },
       "no row", "null Detail add=1 tree=1; UGA 1=Edit; UUA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(Stored(c.Login, c.Table), c.Before);
    const int uoaRows = Int("select count(*) from UOA");
    // Rows of other users and objects are counted so a save that touched them would show.
    const int uoaOthers = Int("select count(*) from UOA where not (USR_ID = :0 and OBJ_ID = :1)",
                              {UserId(c.Login), Obj(c.Table)->Id()});
    Load(c.Login, c.Table);
    c.Edit(*this);
    EXPECT_TRUE(Rights->Modified());
    Rights->Save();
    EXPECT_FALSE(Rights->Modified());
    EXPECT_EQ(Stored(c.Login, c.Table), c.After);
    EXPECT_EQ(Int("select count(*) from UOA where not (USR_ID = :0 and OBJ_ID = :1)",
                  {UserId(c.Login), Obj(c.Table)->Id()}),
              uoaOthers);
    // The bool adds one: a new UOA row only for a user who had none.
    EXPECT_EQ(Int("select count(*) from UOA"), uoaRows + (QString(c.Before) == "no row"));
    // What is loaded again is what was saved, ids included.
    std::vector<Variant> ids;
    for (const TAccOwner& owner : Rights->Owners()) ids.push_back(owner.RecId);
    const Variant uoaId = Rights->UOAId();
    Load(c.Login, c.Table);
    EXPECT_EQ(Rights->UOAId(), uoaId);
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(Rights->Owners()[i].RecId, ids[i]) << i;
  }
}

TEST_F(AccRights, AnUpdatedLevelKeepsItsRowAndARemovedOneComesBackAsANewRow) {
  Load("ivanov", "CLIENT");
  const int group = GroupIndex(3);
  const Variant row = Rights->Owners()[group].RecId;
  ASSERT_FALSE(row.isNull());
  // Updating a level keeps the same UGA row and id.
  Rights->SetOwnerAcc(group, aEdit);
  Rights->Save();
  EXPECT_EQ(Rights->Owners()[group].RecId, row);
  EXPECT_EQ(Scalar("select A.ACC_SID from UGA join ACC A on A.ACC_ID = UGA.ACC_ID where "
                   "UGA_ID = :0",
                   {row}),
            Variant("Edit"));
  // No access deletes the group's row and clears its id; a later level inserts a row with a new id
  // under the same UOA row.
  Rights->SetOwnerAcc(group, aNoAcc);
  Rights->Save();
  EXPECT_TRUE(Rights->Owners()[group].RecId.isNull());
  EXPECT_EQ(Int("select count(*) from UGA where UGA_ID = :0", {row}), 0);
  Rights->SetOwnerAcc(group, aReadCard);
  Rights->Save();
  const Variant again = Rights->Owners()[group].RecId;
  ASSERT_FALSE(again.isNull());
  EXPECT_NE(again, row);
  EXPECT_EQ(
      Int("select count(*) from UGA where UGA_ID = :0 and UOA_ID = :1", {again, Rights->UOAId()}),
      1);
  // Levels a group or a user cannot have are refused.
  EXPECT_NE(ErrorOf([&] { Rights->SetOwnerAcc(group, aAsGroup); }), "<no error>");
  EXPECT_NE(ErrorOf([&] { Rights->SetOwnerAcc(UserIndex("ivanov"), aDetail); }), "<no error>");
}

TEST_F(AccRights, AStoredRowOfAnOwnerMissingFromTheTreeStopsTheLoadNamingIt) {
  // A user whose group was deleted has none (the reference is set to null) and is in no group.
  ExecWrite("update USR set USRGRP_ID = null where USR_LOGIN = 'ivanov'");
  Root = LoadGrpUsrTree();
  Rights = std::make_unique<TUsrObjAccRights>(*Root);
  const Variant row = Scalar(
      "select UUA_ID from UUA join UOA on UOA.UOA_ID = UUA.UOA_ID where UOA.USR_ID = 3 and "
      "UOA.OBJ_ID = :0",
      {Obj("DEAL")->Id()});
  ASSERT_FALSE(row.isNull());
  EXPECT_EQ(ErrorOf([&] { Load("ivanov", "DEAL"); }),
            QString("Права доступа не загружены: запись UUA с кодом %1 относится к пользователю "
                    "с кодом 3, которого нет в дереве групп и пользователей (у пользователя не "
                    "указана группа).")
                .arg(row.toString()));
  // Nothing half-read can be saved over the stored settings.
  EXPECT_FALSE(Rights->Active());
  Rights->SetNoOwn(aFull);
  Rights->Save();
  EXPECT_EQ(Stored("ivanov", "DEAL"), "null Detail add=1 tree=0; UGA; UUA 3=Full");
}

TEST_F(AccRights, AFailedSaveRollsBackAndKeepsTheChangesAndTheIds) {
  // A user who is deleted after the tree was read: his row can no longer be written.
  ExecWrite(
      "insert into USR (USR_ID, USR_LOGIN, USR_NAME, USRGRP_ID) values "
      "(next value for USR_ID, 'gone', 'Ушедший', 4)");
  Root = LoadGrpUsrTree();
  Rights = std::make_unique<TUsrObjAccRights>(*Root);
  const int gone = UserIndex("gone");
  // The owner entry outlives the user, so saving a row for it fails inside the save.
  ExecWrite("delete from USR where USR_LOGIN = 'gone'");

  Load("orlova", "PROD");
  Rights->SetNoOwn(aReadCard);
  Rights->SetOwn(aDetail);
  Rights->SetOwnerAcc(GroupIndex(4), aReadTable);
  Rights->SetOwnerAcc(gone, aFull);
  const int uoaRows = Int("select count(*) from UOA"), ugaRows = Int("select count(*) from UGA");
  EXPECT_NE(ErrorOf([&] { Rights->Save(); }), "<no error>");
  // Rolled back: no transaction is left open and the row counts are unchanged.
  EXPECT_FALSE(DB->InTransaction());
  EXPECT_EQ(Int("select count(*) from UOA"), uoaRows);
  EXPECT_EQ(Int("select count(*) from UGA"), ugaRows);
  // The settings row and the group's row went with the rollback: they are new ones again.
  EXPECT_TRUE(Rights->UOAId().isNull());
  EXPECT_TRUE(Rights->Owners()[GroupIndex(4)].RecId.isNull());
  EXPECT_TRUE(Rights->Modified());
  EXPECT_TRUE(Rights->NoOwnModified);
  EXPECT_TRUE(Rights->Owners()[GroupIndex(4)].Modified);
  EXPECT_EQ(Rights->NoOwn(), aReadCard);

  // Without the lost user the same changes are saved in full.
  Rights->SetOwnerAcc(gone, aAsGroup);
  Rights->Save();
  EXPECT_EQ(Stored("orlova", "PROD"), "ReadCard Detail add=0 tree=0; UGA 4=ReadTable; UUA");
}

}  // namespace
