// Objects saved and deleted in the configurator's core: catalogue rows, schema and the loaded
// catalogue change together or not at all.
#include <gtest/gtest.h>

#include <functional>

#include "db/uihooks.h"
#include "meta/obj.h"
#include "meta/templ.h"
#include "meta/uoa.h"
#include "records/atrspecial.h"
#include "records/objconfig.h"
#include "support/demodb.h"
#include "support/expect.h"

namespace {

class ObjConfig : public DemoDbTest {
 protected:
  void SetUp() override {
    DemoDbTest::SetUp();
    LoginAs("zuvard");
  }

  static int Exists(const QString& ARelation) {
    return Int("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = :0", {ARelation});
  }
  static int Sequence(const QString& AName) {
    return Int("select count(*) from RDB$GENERATORS where RDB$GENERATOR_NAME = :0", {AName});
  }
  static int Column(const QString& ATable, const QString& AField) {
    return Int(
        "select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = :0 and "
        "RDB$FIELD_NAME = :1",
        {ATable, AField});
  }
  static int Rows(const char* ATable, int AObjId) {
    return Int(QStringLiteral("select count(*) from %1 where OBJ_ID = :0").arg(ATable), {AObjId});
  }
  static TObj* Find(int AObjId) {
    for (const auto& obj : *DB->ObjList)
      if (obj->Id() == AObjId) return obj.get();
    return nullptr;
  }
  // A new object being edited, with its captions.
  static std::unique_ptr<TAtrObj> NewObj(const QString& ACapt, const Variant& ATable,
                                         bool AHierarchy) {
    auto atr = Editor<TAtrObj>("OBJ");
    atr->SetDefaultValues();
    atr->GetByField("OBJ_CAPT")->SetValue(ACapt);
    atr->GetByField("OBJ_CAPT2")->SetValue(ACapt + "ы");
    atr->GetByField("OBJ_REF")->SetValue(true);
    if (ATable.isAssigned()) atr->GetByField("OBJ_TABLE")->SetValue(ATable);
    if (AHierarchy) atr->GetByField("OBJ_HASTREE")->SetValue(true);
    return atr;
  }
  static TObj* Create(const QString& ACapt, const Variant& ATable, bool AHierarchy) {
    auto atr = NewObj(ACapt, ATable, AHierarchy);
    PostObj(*atr);
    return DB->ObjList->GetObjById(atr->RecId());
  }
  // The editor of an existing object, as its card loads it.
  static std::unique_ptr<TAtrObj> Edit(const TObj* AObj) {
    auto atr = Editor<TAtrObj>("OBJ");
    atr->SetRecId(AObj->Id());
    return atr;
  }
  static void SwitchTree(TObj* AObj, bool AOn) {
    auto atr = Edit(AObj);
    atr->GetByField("OBJ_HASTREE")->SetValue(AOn);
    PostObj(*atr);
  }
  // Adds a record to AObj as its card does.
  static int AddRecord(TObj* AObj) {
    TAtr atr;
    atr.SetObj(AObj);
    atr.SetDefaultValues();
    Commit(atr);
    return atr.RecId();
  }
  // The objects of the loaded catalogue with their fields and links, to compare a state.
  static std::vector<const void*> Snapshot() {
    std::vector<const void*> items;
    for (const auto& obj : *DB->ObjList) {
      items.push_back(obj.get());
      for (const TFld* f : obj->FldList) items.push_back(f);
      for (const TObjLink* l : obj->ChildList) items.push_back(l);
      for (const TObjLink* l : obj->ParentList) items.push_back(l);
      for (const TObjValue* v : obj->TemplFldList()) items.push_back(v);
    }
    return items;
  }
  static int CatalogueRows() {
    return Int(
        "select (select count(*) from OBJ) + (select count(*) from FLD) + (select "
        "count(*) from DEP) + (select count(*) from OBJVALUE) + (select count(*) from "
        "UOA) from RDB$DATABASE");
  }
};

// Creating a reference book with a hierarchy: two objects with their fields, link, template,
// tables and root record, rights for the administrators, and the loaded catalogue wired.
TEST_F(ObjConfig, ANewObjectWithAHierarchyIsCreatedWholeAndUsableAtOnce) {
  // A second administrator gets the same rights as the one who makes the object.
  ExecWrite("update USR set USR_ADMIN = 1 where USR_LOGIN = 'sokolova'");
  const int admins = Int("select count(*) from USR where USR_ADMIN = 1");
  ASSERT_EQ(admins, 2);
  for (const bool dev : {true, false}) {
    SCOPED_TRACE(dev ? "developer mode" : "generated names");
    DevModeScope scope(dev);
    LoginAs("zuvard");
    TObj* city = Create(dev ? "Город" : "Склад", dev ? Variant("city") : Variant::Null(), true);
    ASSERT_TRUE(city);
    const int id = city->Id();
    const QString table = dev ? "CITY" : QString("TBL%1").arg(id);
    EXPECT_EQ(city->Table(), table);
    EXPECT_EQ(city->PKFld->Field(), dev ? "CITY_ID" : QString("FLD%1").arg(city->PKFld->Id()));
    EXPECT_TRUE(city->HasTree());

    TObj* hier = city->GetObjTreeLink()->ParentObj();
    EXPECT_EQ(DB->ObjList->GetObjById(hier->Id()), hier);
    const QString hierTable = hier->Table();
    EXPECT_EQ(hierTable, dev ? "CITYGRP" : QString("TBL%1").arg(hier->Id()));
    EXPECT_EQ(Int("select count(*) from OBJ where OBJ_ID = :0 and OBJ_TREE = 1 and OBJ_SYS = 1 "
                  "and OBJ_META = 1 and OBJ_CAPT = 'Иерархия' and OBJ_CAPT2 = 'Иерархия' and "
                  "OBJ_TEMPL = '%s'",
                  {hier->Id()}),
              1);
    EXPECT_EQ(Int("select count(*) from OBJ where OBJ_ID in (:0, :1)", {id, hier->Id()}), 2);
    EXPECT_EQ(Int("select count(*) from FLD where OBJ_ID in (:0, :1)", {id, hier->Id()}), 6);
    EXPECT_EQ(Rows("DEP", hier->Id()), 1);
    EXPECT_EQ(Rows("DEP", id), 0);
    EXPECT_EQ(Rows("OBJVALUE", hier->Id()), 1);
    EXPECT_EQ(
        Int("select count(*) from DEP where OBJ_ID = :0 and FLD_ID = :1 and DEP_SYS = 1 "
            "and FKRULE_ID = :2",
            {hier->Id(), city->GetObjTreeLink()->ChildFld()->Id(), DB->FKRuleToCode(fkNoAction)}),
        1);
    struct Field {
      TObj* Obj;
      const char* SId;
      const char* Capt;
      TFldType Type;
      int Size, NotNull, Meta;
    };
    TFld* group = city->GetObjTreeLink()->ChildFld();
    const Field fields[] = {{city, "", "Код", ftPK, 0, 1, 0},
                            {hier, "", "Код", ftPK, 0, 1, 0},
                            {hier, "Lft", "Левый код", ftInt, 0, 1, 1},
                            {hier, "Rgt", "Правый код", ftInt, 0, 1, 1},
                            {hier, "Name", "Название", ftString, 50, 0, 0}};
    for (const Field& f : fields) {
      const TFld* fld = *f.SId ? f.Obj->GetFldBySId(f.SId) : f.Obj->PKFld;
      EXPECT_EQ(Int("select count(*) from FLD where FLD_ID = :0 and FLD_CAPT = :1 and FLDTYPE_ID "
                    "= :2 and FLD_SIZE = :3 and FLD_NOTNULL = :4 and FLD_META = :5 and FLD_SYS = "
                    "1",
                    {fld->Id(), f.Capt, DB->FldTypeToCode(f.Type), f.Size, f.NotNull, f.Meta}),
                1)
          << f.Capt;
      EXPECT_EQ(Column(f.Obj->Table(), fld->Field()), 1) << f.Capt;
    }
    EXPECT_EQ(Int("select count(*) from FLD where FLD_ID = :0 and FLD_CAPT = 'Группа' and "
                  "FLDTYPE_ID = :1 and FLD_ROADDACC = 1 and FLD_ROEDTACC = 1 and FLD_SYS = 1",
                  {group->Id(), DB->FldTypeToCode(ftFK)}),
              1);
    if (dev) {
      EXPECT_EQ(group->Field(), "CITYGRP_ID");
      EXPECT_EQ(hier->GetFldBySId("Lft")->Field(), "CITYGRP_LFT");
      EXPECT_EQ(hier->GetFldBySId("Name")->Field(), "CITYGRP_NAME");
    }
    EXPECT_EQ(Exists(table) + Exists(hierTable), 2);
    EXPECT_EQ(Sequence(city->PKFld->Field()) + Sequence(hier->PKFld->Field()), 2);
    EXPECT_EQ(Int("select count(*) from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = :0",
                  {QString("FK_%1_%2").arg(table, group->Field())}),
              1);

    // The loaded catalogue: the group field leads to the hierarchy, whose template names a
    // group; the root group came in the second transaction.
    EXPECT_EQ(city->FldList.Count(), 2);
    EXPECT_EQ(group->FKObj(), hier);
    EXPECT_EQ(hier->ChildList.Count(), 1);
    EXPECT_EQ(hier->TemplFldList().Count(), 1);
    EXPECT_EQ(hier->GetValueById(1), "Корень");
    EXPECT_EQ(Int(QString("select count(*) from %1 where %2 = 1 and %3 = 2")
                      .arg(hierTable, hier->GetFldBySId("Lft")->Field(),
                           hier->GetFldBySId("Rgt")->Field())),
              1);

    // Every administrator may do everything with it, at once.
    EXPECT_EQ(Int("select count(*) from UOA where OBJ_ID = :0 and NOOWNACC_ID = :1 and OWNACC_ID "
                  "= :1 and UOA_ADD = 1 and UOA_TREE = 1 and USR_ID in (select USR_ID from USR "
                  "where USR_ADMIN = 1)",
                  {id, DB->AccToCode(aFull)}),
              admins);
    EXPECT_EQ(Rows("UOA", id), admins);
    const int record = AddRecord(city);
    city->ReadAcc();
    EXPECT_TRUE(city->CanAcc(Variant::Null(), Variant::Null(), Variant::Null(), aFull));
    EXPECT_TRUE(city->UOA()->Tree());
    EXPECT_EQ(Int(QString("select count(*) from %1 where %2 = :0").arg(table, city->PKFld->Field()),
                  {record}),
              1);
    LoginAs("sokolova");
    EXPECT_NE(AddRecord(city), record);
  }
}

// The engine does not let a transaction use a table or column it created: the root record
// needs its second transaction, while the catalogue rows of the first bracket (rights,
// template) name only keys and go with the table.
TEST_F(ObjConfig, RowsOfANewTableWaitForTheCommitOfItsTable) {
  EXPECT_ANY_THROW({
    TWriteBracket bracket;
    DB->CreateTable("PROBE", "PROBE_ID");
    Write("insert into PROBE (PROBE_ID) values (1)");
  });
  EXPECT_ANY_THROW({
    TWriteBracket bracket;
    DB->CreateField("CLIENT", "CLIENT_PROBE", false, false, ftInt, 0);
    Write("update CLIENT set CLIENT_PROBE = 1");
  });
  EXPECT_EQ(Exists("PROBE") + Column("CLIENT", "CLIENT_PROBE"), 0);
}

// Switching the hierarchy on files every record in the root group; off takes the hierarchy
// away in the schema, the catalogue and memory; on again makes a new one. Records read and
// written in this session, a cached template select and a registered editor do not keep the
// tables from their change.
TEST_F(ObjConfig, TheHierarchyIsSwitchedOnOffAndOnAgainOverExistingRecords) {
  DevModeScope scope(true);
  TObj* obj = Create("Склад", "STORE", false);
  EXPECT_EQ(Rows("DEP", obj->Id()), 0);
  const int first = AddRecord(obj);
  const int second = AddRecord(obj);
  EXPECT_EQ(Int("select count(*) from STORE"), 2);
  auto held = std::make_unique<TAtr>();
  held->SetObj(obj);
  held->SetRecId(first);
  const int holder = AddStatementHolder([&](const QStringList& ATables) {
    if (ATables.contains("STORE")) held.reset();
  });

  SwitchTree(obj, true);
  RemoveStatementHolder(holder);
  EXPECT_FALSE(held);
  TObjLink* link = obj->GetObjTreeLink();
  TObj* hier = link->ParentObj();
  const int hierId = hier->Id();
  EXPECT_EQ(hier->Table(), "STOREGRP");
  EXPECT_EQ(obj->FldList.Count(), 2);
  EXPECT_EQ(obj->GetFldByField("STOREGRP_ID")->FKObj(), hier);
  EXPECT_EQ(Int("select count(*) from STORE where STOREGRP_ID = 1 and STORE_ID in (:0, :1)",
                {first, second}),
            2);
  EXPECT_EQ(Scalar("select STOREGRP_NAME from STOREGRP where STOREGRP_LFT = 1 and STOREGRP_RGT = 2")
                .toString(),
            "Корень");
  // A record added now may be filed in the root group.
  {
    TAtr atr;
    atr.SetObj(obj);
    atr.SetDefaultValues();
    atr.GetByField("STOREGRP_ID")->SetValue(1);
    Commit(atr);
  }

  SwitchTree(obj, false);
  EXPECT_FALSE(obj->HasTree());
  EXPECT_EQ(Column("STORE", "STOREGRP_ID"), 0);
  EXPECT_EQ(Exists("STOREGRP") + Sequence("STOREGRP_ID"), 0);
  EXPECT_EQ(Int("select count(*) from OBJ where OBJ_ID = :0", {hierId}), 0);
  EXPECT_EQ(Rows("FLD", hierId) + Rows("DEP", hierId) + Rows("OBJVALUE", hierId), 0);
  EXPECT_EQ(Rows("FLD", obj->Id()), 1);
  EXPECT_EQ(Find(hierId), nullptr);
  EXPECT_EQ(obj->FldList.Count(), 1);
  EXPECT_EQ(obj->ParentList.Count(), 0);
  EXPECT_EQ(Int("select count(*) from STORE"), 3);

  SwitchTree(obj, true);
  TObj* again = obj->GetObjTreeLink()->ParentObj();
  EXPECT_NE(again->Id(), hierId);
  EXPECT_EQ(again->Table(), "STOREGRP");
  EXPECT_EQ(Int("select count(*) from STORE where STOREGRP_ID = 1"), 3);
  EXPECT_EQ(again->GetValueById(1), "Корень");
}

// An untouched template list leaves the template rows alone; a changed one replaces them all,
// in the database and in memory.
TEST_F(ObjConfig, TheTemplateRowsAreReplacedOnlyWhenTheListChanged) {
  TObj* client = Obj("CLIENT");
  const int id = client->Id();
  const QString before =
      Scalar("select list(OBJVALUE_ID) from OBJVALUE where OBJ_ID = :0", {id}).toString();
  ASSERT_FALSE(before.isEmpty());
  {
    // The card writes the row through its own panel.
    auto atr = Edit(client);
    atr->GetByField("OBJ_CAPT2")->SetValue("Покупатели");
    int posted = 0;
    PostObj(*atr, [&] {
      ++posted;
      atr->Post();
    });
    EXPECT_EQ(posted, 1);
  }
  EXPECT_EQ(client->Capt2(), "Покупатели");
  EXPECT_EQ(Scalar("select list(OBJVALUE_ID) from OBJVALUE where OBJ_ID = :0", {id}).toString(),
            before);

  auto atr = Edit(client);
  TTemplFldList& list = atr->TemplItem().TemplFldList;
  list.Clear();
  for (const char* field : {"CLIENT_NAME", "CLIENT_CITY"}) {
    auto value = std::make_unique<TObjValue>();
    value->SetObj(client);
    value->SetFld(client->GetFldByField(field));
    list.Add(std::move(value));
  }
  // Through a path: the name of the client's currency.
  auto viaCurr = std::make_unique<TObjValue>();
  viaCurr->SetObj(client);
  viaCurr->SetFld(Obj("CURR")->GetFldByField("CURR_NAME"));
  viaCurr->SetHasPath(true);
  viaCurr->Path.Add(client->GetFldByField("CURR_ID"));
  list.Add(std::move(viaCurr));
  list.Modified = true;
  atr->GetByField("OBJ_TEMPL")->SetValue("%s (%s, %s)");
  PostObj(*atr);

  EXPECT_EQ(Rows("OBJVALUE", id), 3);
  EXPECT_EQ(
      Int("select count(*) from OBJVALUE where OBJ_ID = :0 and OBJVALUE_ID in (" + before + ")",
          {id}),
      0);
  EXPECT_EQ(Int("select count(*) from OBJVALPT P join OBJVALUE V on V.OBJVALUE_ID = "
                "P.OBJVALUE_ID where V.OBJ_ID = :0 and P.FLD_ID = :1 and V.OBJVALUE_HASPATH = 1",
                {id, client->GetFldByField("CURR_ID")->Id()}),
            1);
  ASSERT_EQ(client->TemplFldList().Count(), 3);
  EXPECT_EQ(client->TemplFldList()[1]->Fld(), client->GetFldByField("CLIENT_CITY"));
  EXPECT_EQ(client->TemplFldList()[2]->Path.Count(), 1);
  const int record = Int("select min(CLIENT_ID) from CLIENT");
  const QString expected =
      Scalar(
          "select C.CLIENT_NAME || ' (' || coalesce(C.CLIENT_CITY, '') || ', ' || "
          "coalesce(R.CURR_NAME, '') || ')' from CLIENT C left join CURR R on R.CURR_ID = "
          "C.CURR_ID where C.CLIENT_ID = :0",
          {record})
          .toString();
  EXPECT_EQ(client->GetValueById(record), expected);
}

// Typed table names reach DDL unquoted: whatever the engine would not take, or would take for
// something else, is refused on the name's control before anything is written.
TEST_F(ObjConfig, TypedTableNamesAreCheckedBeforeAnythingIsWritten) {
  DevModeScope scope(true);
  struct Case {
    const char* Name;
    bool Hierarchy;
    const char* Message;  // empty: accepted
  };
  const Case cases[] = {
      {"Склад", false,
       "Имя \"Склад\" нельзя дать таблице базы данных: имя должно начинаться с латинской буквы "
       "и состоять из латинских букв, цифр и знаков \"_\" и \"$\"."},
      {"1STORE", false,
       "Имя \"1STORE\" нельзя дать таблице базы данных: имя должно начинаться с латинской буквы "
       "и состоять из латинских букв, цифр и знаков \"_\" и \"$\"."},
      {"MY STORE", false,
       "Имя \"MY STORE\" нельзя дать таблице базы данных: имя должно начинаться с латинской "
       "буквы и состоять из латинских букв, цифр и знаков \"_\" и \"$\"."},
      {"_STORE", false,
       "Имя \"_STORE\" нельзя дать таблице базы данных: имя должно начинаться с латинской буквы "
       "и состоять из латинских букв, цифр и знаков \"_\" и \"$\"."},
      // Dotless i is upper-cased to a Latin I: the name is judged as typed.
      {"ıtem", false,
       "Имя \"ıtem\" нельзя дать таблице базы данных: имя должно начинаться с латинской буквы "
       "и состоять из латинских букв, цифр и знаков \"_\" и \"$\"."},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF", false,
       "Имя \"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF\" длиннее 31 символов. Выберите имя короче."},
      {"order", false,
       "Имя \"ORDER\" — зарезервированное слово сервера базы данных. Выберите другое имя."},
      {"Select", false,
       "Имя \"SELECT\" — зарезервированное слово сервера базы данных. Выберите другое имя."},
      {"rdb$store", false,
       "Имена, начинающиеся с \"RDB$\", принадлежат серверу базы данных. Выберите другое имя."},
      {"client", false, "Таблица \"CLIENT\" уже есть в базе данных. Выберите другое имя."},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCD", false,
       "Имя \"ABCDEFGHIJKLMNOPQRSTUVWXYZABCD_ID\", которое база данных получит из имени "
       "\"ABCDEFGHIJKLMNOPQRSTUVWXYZABCD\", длиннее 31 символов. Выберите имя короче."},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", false,
       "Имя \"PK_ABCDEFGHIJKLMNOPQRSTUVWXYZ_ID\", которое база данных получит из имени "
       "\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\", длиннее 31 символов. Выберите имя короче."},
      {"ABCDEFGHIJKLMNOPQRSTUVW", true,
       "Имя \"PK_ABCDEFGHIJKLMNOPQRSTUVWGRP_ID\", которое база данных получит из имени "
       "\"ABCDEFGHIJKLMNOPQRSTUVW\", длиннее 31 символов. Выберите имя короче."},
      {"ABCDEFGHIJK", true,
       "Имя \"FK_ABCDEFGHIJK_ABCDEFGHIJKGRP_ID\", которое база данных получит из имени "
       "\"ABCDEFGHIJK\", длиннее 31 символов. Выберите имя короче."},
      {"PROD", false, "Таблица \"PROD\" уже есть в базе данных. Выберите другое имя."},
      {"CLIENTGRP_X", false, ""},
      {"CLIENT", true, "Таблица \"CLIENT\" уже есть в базе данных. Выберите другое имя."},
      {"PRO", true,
       "Таблица \"PROGRP\", которую база данных получит из имени \"PRO\", уже есть. Выберите "
       "другое имя."},
      {"ABCDEFGHIJ", true, ""},
      {"store_2$", false, ""},
  };
  // A table the catalogue does not describe counts as well.
  ExecWrite("create table PROGRP (PROGRP_ID integer)");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const int rows = CatalogueRows();
    const int objects = DB->ObjList->Count();
    auto atr = NewObj("Проба", QString::fromUtf8(c.Name), c.Hierarchy);
    TAtrItem* table = atr->GetByField("OBJ_TABLE");
    QString message = "<no error>";
    try {
      PostObj(*atr);
    } catch (const ECheckFldException& e) {
      message = e.Message();
      EXPECT_EQ(e.AtrItem, table);
    }
    if (!*c.Message) {
      EXPECT_EQ(message, "<no error>");
      EXPECT_EQ(DB->ObjList->GetObjById(atr->RecId())->Table(), QString(c.Name).toUpper());
      continue;
    }
    EXPECT_EQ(message, QString::fromUtf8(c.Message));
    EXPECT_EQ(CatalogueRows(), rows);
    EXPECT_EQ(DB->ObjList->Count(), objects);
  }
  // An existing object keeps its table: nothing would follow a new name into the schema.
  {
    const int rows = CatalogueRows();
    auto atr = Edit(Obj("CLIENT"));
    atr->GetByField("OBJ_TABLE")->SetValue("BUYER");
    EXPECT_EQ(ErrorOf([&] { PostObj(*atr); }), "Таблицу объекта \"Клиент\" переименовать нельзя.");
    EXPECT_EQ(Obj("CLIENT")->Table(), "CLIENT");
    EXPECT_EQ(Int("select count(*) from OBJ where OBJ_TABLE = 'CLIENT'"), 1);
    EXPECT_EQ(CatalogueRows(), rows);
  }
  // The list is the engine's: each word is refused as a table name, and names that are only
  // keywords of the engine's own (not reserved) are taken.
  {
    TWriteBracket bracket;
    for (const QString& word : ReservedWords()) {
      EXPECT_TRUE(IsReservedWord(word.toLower())) << word.toStdString();
      EXPECT_ANY_THROW(Write(QString("create table %1 (X integer)").arg(word)))
          << word.toStdString();
    }
    for (const char* word : {"STORE", "NAME", "TYPE", "KEY", "LEVEL", "PASSWORD", "COMMENT"}) {
      EXPECT_FALSE(IsReservedWord(word)) << word;
      EXPECT_NO_THROW(Write(QString("create table %1 (X integer)").arg(word))) << word;
    }
  }
  // A column is checked against its own table.
  TAtrItem item;
  EXPECT_EQ(ErrorOf([&] {
              CheckDDLName(&item, "client_name", TDDLNameKind::Column, "CLIENT",
                           {"CLIENT_NAME_AI"});
            }),
            "Поле \"CLIENT_NAME\" уже есть в таблице \"CLIENT\". Выберите другое имя.");
  EXPECT_EQ(DerivedColumnNames("DEALPROD", "DEAL_ID", true, false, "DEAL", true),
            QStringList({"FK_DEALPROD_DEAL_ID", "FK_DEAL_DEALPROD_BD0"}));
  EXPECT_EQ(DerivedColumnNames("DEAL", "DEAL_SUM", false, true),
            QStringList({"DEAL_SUM_AI", "DEAL_SUM_AU", "DEAL_SUM_AD"}));
  EXPECT_EQ(ErrorOf([&] {
              CheckDDLName(&item, "DEAL_NAME", TDDLNameKind::Column, "CLIENT",
                           DerivedColumnNames("CLIENT", "DEAL_NAME", true, false));
            }),
            "<no error>");
  EXPECT_EQ(ErrorOf([&] {
              CheckDDLName(&item, "CURRENCY_OF_THE_BUYERS", TDDLNameKind::Column, "CLIENT",
                           DerivedColumnNames("CLIENT", "CURRENCY_OF_THE_BUYERS", true, false));
            }),
            "Имя \"FK_CLIENT_CURRENCY_OF_THE_BUYERS\", которое база данных получит из имени "
            "\"CURRENCY_OF_THE_BUYERS\", длиннее 31 символов. Выберите имя короче.");
  EXPECT_EQ(ErrorOf([&] {
              CheckDDLName(&item, "ABCDEFGHIJKLMNOPQRSTUVWXYZABC", TDDLNameKind::Column, "CLIENT",
                           {"ABCDEFGHIJKLMNOPQRSTUVWXYZABC_AI"});
            }),
            "Имя \"ABCDEFGHIJKLMNOPQRSTUVWXYZABC_AI\", которое база данных получит из имени "
            "\"ABCDEFGHIJKLMNOPQRSTUVWXYZABC\", длиннее 31 символов. Выберите имя короче.");
}

// A failure in the middle of a hierarchy switch, after the hierarchy's rows, table and columns
// were made, takes all of it back; the loaded catalogue is untouched and the same save goes
// through once the cause is gone.
TEST_F(ObjConfig, AFailedHierarchySwitchLeavesNothingBehind) {
  DevModeScope scope(true);
  TObj* obj = Create("Склад", "STORE", false);
  AddRecord(obj);
  // The foreign key of the group column is the last statement of the switch.
  ExecWrite(
      "create table CLASH (CLASH_ID integer not null, constraint FK_STORE_STOREGRP_ID "
      "unique (CLASH_ID))");
  const int rows = CatalogueRows();
  const std::vector<const void*> before = Snapshot();
  auto atr = Edit(obj);
  atr->GetByField("OBJ_HASTREE")->SetValue(true);
  EXPECT_ANY_THROW(PostObj(*atr));
  EXPECT_EQ(CatalogueRows(), rows);
  EXPECT_EQ(Exists("STOREGRP") + Sequence("STOREGRP_ID") + Column("STORE", "STOREGRP_ID"), 0);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_FALSE(obj->HasTree());
  EXPECT_FALSE(DB->InTransaction());

  // The card stays open; once the name is free, OK again saves.
  ExecWrite("drop table CLASH");
  PostObj(*atr);
  EXPECT_TRUE(obj->HasTree());
  EXPECT_EQ(Int("select count(*) from STORE where STOREGRP_ID = 1"), 1);
}

// Deleting an object drops its tables and rows (the catalogue's cascades take its fields,
// links, template, cards and layouts) and takes it and its hierarchy out of memory, also
// right after its records were read and written in this session.
TEST_F(ObjConfig, AnObjectIsDeletedWithItsHierarchyAndEverythingThatHangsOnIt) {
  DevModeScope scope(true);
  TObj* obj = Create("Склад", "STORE", true);
  const int id = obj->Id();
  TObj* hier = obj->GetObjTreeLink()->ParentObj();
  const int hierId = hier->Id();
  // A reference to the currencies, made as the field card makes it.
  TObj* curr = Obj("CURR");
  InTransaction([&] {
    Write(
        "insert into FLD (FLD_ID, OBJ_ID, FLD_FIELD, FLDTYPE_ID, FLD_CAPT) values (gen_id(FLD_ID, "
        "1), :0, 'CURR_ID', :1, 'Валюта')",
        {id, DB->FldTypeToCode(ftFK)});
    Write(
        "insert into DEP (DEP_ID, OBJ_ID, FLD_ID, FKRULE_ID) select gen_id(DEP_ID, 1), :0, "
        "FLD_ID, :1 from FLD where OBJ_ID = :2 and FLD_FIELD = 'CURR_ID'",
        {curr->Id(), DB->FKRuleToCode(fkSetNull), id});
    Write("insert into CARD (CARD_ID, OBJ_ID) values (gen_id(CARD_ID, 1), :0)", {id});
    Write("insert into TBL (TBL_ID, OBJ_ID) values (gen_id(TBL_ID, 1), :0)", {id});
    DB->CreateField("STORE", "CURR_ID", false, false, ftFK, 0);
    DB->CreateFK("STORE", "CURR", "CURR_ID", "CURR_ID", fkSetNull);
  });
  DB->ObjList->Load();
  obj = DB->ObjList->GetObjById(id);
  curr = Obj("CURR");
  const int currLinks = curr->ChildList.Count();
  ASSERT_EQ(obj->ParentList.Count(), 2);
  // Its records written, read and shown through the template in this session.
  const int record = AddRecord(obj);
  EXPECT_EQ(Int("select count(*) from STORE where STORE_ID = :0", {record}), 1);
  EXPECT_EQ(Obj("STOREGRP")->GetValueById(1), "Корень");

  DeleteObj(obj);
  EXPECT_EQ(Exists("STORE") + Exists("STOREGRP") + Sequence("STORE_ID") + Sequence("STOREGRP_ID"),
            0);
  EXPECT_EQ(Int("select count(*) from OBJ where OBJ_ID in (:0, :1)", {id, hierId}), 0);
  for (const char* table : {"FLD", "DEP", "OBJVALUE", "CARD", "TBL", "UOA"})
    EXPECT_EQ(Rows(table, id) + Rows(table, hierId), 0) << table;
  EXPECT_EQ(Int("select count(*) from DEP where OBJ_ID = :0", {curr->Id()}), currLinks - 1);
  EXPECT_EQ(Find(id), nullptr);
  EXPECT_EQ(Find(hierId), nullptr);
  EXPECT_EQ(curr->ChildList.Count(), currLinks - 1);
}

// What the engine or the catalogue would refuse is refused with the objects named, and the
// database and the loaded catalogue stay as they were.
TEST_F(ObjConfig, ADeleteThatCannotBeDoneChangesNothing) {
  DevModeScope scope(true);
  struct Case {
    const char* What;
    std::function<TObj*()> Prepare;
    const char* Message;
  };
  const Case cases[] = {
      {"linked in the catalogue", [] { return Obj("CLIENT"); },
       "Объект \"Клиент\" удалить нельзя: на него ссылается поле \"Клиент\" объекта "
       "\"Сделка\"."},
      {"summed by a parent", [] { return Obj("PRODPAYM"); },
       "Объект \"Оплата товара\" удалить нельзя: его записи суммирует поле \"Оплачено\" "
       "объекта \"Товар сделки\"."},
      {"referenced in the schema only",
       [] {
         TObj* obj = Create("Склад", "STORE", false);
         ExecWrite("create table CLASH (CLASH_ID integer, STORE_ID integer references STORE)");
         return obj;
       },
       "Таблицу объекта \"Склад\" нельзя удалить: на нее ссылается таблица CLASH. Сначала "
       "удалите ссылающееся поле или объект."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TObj* obj = c.Prepare();
    const int rows = CatalogueRows();
    const std::vector<const void*> before = Snapshot();
    EXPECT_EQ(ErrorOf([&] {
                try {
                  DeleteObj(obj);
                } catch (const fb::Error& e) {
                  RaiseExceptionPos(DB->RefusalText(e));
                }
              }),
              QString::fromUtf8(c.Message));
    EXPECT_EQ(CatalogueRows(), rows);
    EXPECT_EQ(Exists(obj->Table()), 1);
    EXPECT_EQ(Snapshot(), before);
  }
}

// A statement nobody lets go of keeps the table in use: the engine's refusal is told in the
// user's words and nothing changes.
TEST_F(ObjConfig, ATableStillInUseIsToldAndLeftAsItWas) {
  DevModeScope scope(true);
  TObj* obj = Create("Склад", "STORE", false);
  auto held = DB->CreateIBSQLS();
  held->SetSql("select count(*) from STORE");
  held->Prepare();
  const std::vector<const void*> before = Snapshot();
  std::exception_ptr error;
  try {
    DeleteObj(obj);
  } catch (...) {
    error = std::current_exception();
  }
  ASSERT_TRUE(error);
  EXPECT_TRUE(TDB::ErrorMessage(error).startsWith(
      "Структуру таблицы \"Склад\" сейчас изменить нельзя: она используется (открыто окно с ее "
      "данными). Закройте окна этого объекта и повторите действие."))
      << TDB::ErrorMessage(error).toStdString();
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(Exists("STORE"), 1);
  held.reset();
  DeleteObj(obj);
  EXPECT_EQ(Exists("STORE"), 0);
}

// What keeps a table in use for DDL in this session, and what lets it go: a table once read
// on the read transaction stays in use until that transaction ends; a prepared statement, an
// object's cached template select among them, until it is freed. ReleaseTables does all of it.
TEST_F(ObjConfig, WhatKeepsATableInUseAndWhatLetsItGo) {
  DevModeScope scope(true);
  auto drop = [](const char* ATable) {
    return ErrorOf([&] {
      TWriteBracket bracket;
      DB->DropTable(ATable, QString(ATable) + "_ID");
      bracket.Commit();
    });
  };
  auto inUse = [](const char* ATable) {
    return QString("unsuccessful metadata update\n-object TABLE \"%1\" is in use").arg(ATable);
  };
  auto make = [](const char* ATable) {
    TWriteBracket bracket;
    DB->CreateTable(ATable, QString(ATable) + "_ID");
    bracket.Commit();
  };

  make("HOLD1");
  EXPECT_EQ(Int("select count(*) from HOLD1"), 0);
  EXPECT_EQ(drop("HOLD1"), inUse("HOLD1"));
  DB->RestartReadTransaction();
  EXPECT_EQ(drop("HOLD1"), "<no error>");

  make("HOLD2");
  auto prepared = DB->CreateIBSQLC();
  InTransaction([&] {
    prepared->SetSql("insert into HOLD2 (HOLD2_ID) values (1)");
    prepared->ExecQuery();
  });
  EXPECT_EQ(drop("HOLD2"), inUse("HOLD2"));
  prepared.reset();
  EXPECT_EQ(drop("HOLD2"), "<no error>");

  TObj* obj = Create("Склад", "STORE", true);
  TObj* hier = obj->GetObjTreeLink()->ParentObj();
  EXPECT_EQ(hier->GetValueById(1), "Корень");
  auto dropHierarchy = [] {
    return ErrorOf([] {
      TWriteBracket bracket;
      DB->DropField("STORE", "STOREGRP_ID");
      DB->DropTable("STOREGRP", "STOREGRP_ID");
      // The engine finds the table in use only when the drop is committed.
      bracket.Commit();
    });
  };
  DB->RestartReadTransaction();
  EXPECT_EQ(dropHierarchy(), inUse("STOREGRP"));
  EXPECT_EQ(Column("STORE", "STOREGRP_ID"), 1);
  ReleaseTables({"STOREGRP"});
  EXPECT_EQ(dropHierarchy(), "<no error>");
  EXPECT_EQ(Exists("STOREGRP"), 0);
}

}  // namespace
