// Fields and links saved and deleted in the configurator's core: catalogue rows, columns, keys,
// triggers and the loaded catalogue change together or not at all.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "db/uihooks.h"
#include "layouts/card.h"
#include "layouts/tbl.h"
#include "meta/formula.h"
#include "meta/obj.h"
#include "meta/templ.h"
#include "records/atrspecial.h"
#include "records/fldconfig.h"
#include "records/objconfig.h"
#include "support/demodb.h"
#include "support/expect.h"

namespace {

// Run as the demo has it, and again with every data object keeping its history, whose
// triggers read the columns the fields change.
class FldConfig : public DemoDbTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    DemoDbTest::SetUp();
    LoginAs("zuvard");
    if (!GetParam()) return;
    std::vector<TObj*> objects;
    for (const auto& obj : *DB->ObjList)
      if (!obj->Meta() && !obj->Hist()) objects.push_back(obj.get());
    for (TObj* obj : objects) {
      auto atr = Editor<TAtrObj>("OBJ");
      atr->SetRecId(obj->Id());
      atr->GetByField("OBJ_HIST")->SetValue(true);
      PostObj(*atr);
      ASSERT_TRUE(obj->Hist()) << obj->Table().toStdString();
    }
  }

  static int Column(const QString& ATable, const QString& AField) {
    return Int(
        "select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = :0 and "
        "RDB$FIELD_NAME = :1",
        {ATable, AField});
  }
  // The column's domain, or its character length for a text column.
  static QString Domain(const QString& ATable, const QString& AField) {
    return Scalar(
               "select trim(RF.RDB$FIELD_SOURCE) from RDB$RELATION_FIELDS RF where "
               "RF.RDB$RELATION_NAME = :0 and RF.RDB$FIELD_NAME = :1",
               {ATable, AField})
        .toString();
  }
  static int Length(const QString& ATable, const QString& AField) {
    return Int(
        "select F.RDB$CHARACTER_LENGTH from RDB$RELATION_FIELDS RF join RDB$FIELDS F on "
        "F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE where RF.RDB$RELATION_NAME = :0 and "
        "RF.RDB$FIELD_NAME = :1",
        {ATable, AField});
  }
  static int Constraint(const QString& AName) {
    return Int("select count(*) from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = :0",
               {AName});
  }
  static QString DeleteRule(const QString& AName) {
    return Scalar(
               "select trim(RDB$DELETE_RULE) from RDB$REF_CONSTRAINTS where "
               "RDB$CONSTRAINT_NAME = :0",
               {AName})
        .toString();
  }
  static int Trigger(const QString& AName) {
    return Int("select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME = :0", {AName});
  }
  static int CatalogueRows() {
    return Int(
        "select (select count(*) from FLD) + (select count(*) from DEP) + (select count(*) "
        "from FRMLTREE) + (select count(*) from FRMLTRPT) from RDB$DATABASE");
  }
  // A new field of object ATable being edited as the field card does: its object, then its
  // type (which resets the flags), then what the developer types.
  static std::unique_ptr<TAtrFld> NewFld(const char* ATable, const Variant& AType,
                                         const QString& ACapt, const Variant& AField) {
    auto atr = Editor<TAtrFld>("FLD");
    atr->SetDefaultValues();
    atr->GetByField("OBJ_ID")->SetValue(Obj(ATable)->Id());
    if (AType.isAssigned() && !AType.isNull()) atr->GetByField("FLDTYPE_ID")->SetValue(AType);
    atr->GetByField("FLD_CAPT")->SetValue(ACapt);
    if (AField.isAssigned() && !AField.isNull()) atr->GetByField("FLD_FIELD")->SetValue(AField);
    return atr;
  }
  static std::unique_ptr<TAtrFld> EditFld(const TFld* AFld) {
    auto atr = Editor<TAtrFld>("FLD");
    atr->SetRecId(AFld->Id());
    return atr;
  }
  static std::unique_ptr<TAtrDep> EditDep(const TObjLink* ALink) {
    auto atr = Editor<TAtrDep>("DEP");
    atr->SetRecId(ALink->Id());
    return atr;
  }
  static bool Has(const TObj* AObj, int AFldId) {
    for (const TFld* f : AObj->FldList)
      if (f->Id() == AFldId) return true;
    return false;
  }
  static Variant Type(TFldType AType) { return DB->FldTypeToCode(AType); }
  static std::unique_ptr<TFormulaTree> Leaf(TFld* AFld, std::initializer_list<TFld*> APath = {}) {
    auto node = std::make_unique<TFormulaTree>();
    node->SetFldValue(AFld);
    for (TFld* step : APath) node->Path.Add(step);
    node->Set("FRMLTREE_HASPATH", APath.size() > 0);
    return node;
  }
  // The formula ADst := AFunc(A, B), numbered as the formula editor numbers it.
  static void SetFormula(TAtrItem& AItem, TFormulaFunc AFunc, std::unique_ptr<TFormulaTree> A,
                         std::unique_ptr<TFormulaTree> B) {
    auto root = std::make_unique<TFormulaTree>();
    root->SetFunc(AFunc);
    root->Set("FRMLTREE_LFT", 1);
    root->Set("FRMLTREE_RGT", 6);
    A->Set("FRMLTREE_LFT", 2);
    A->Set("FRMLTREE_RGT", 3);
    B->Set("FRMLTREE_LFT", 4);
    B->Set("FRMLTREE_RGT", 5);
    root->FormulaTreeList.Add(std::move(A));
    root->FormulaTreeList.Add(std::move(B));
    AItem.Formula->FormulaTreeRoot = std::move(root);
    AItem.SetValue(AItem.Formula->Text());
  }
};

// The three checks and the typed column name refuse before anything is written; what passes
// gets its row, its column on the type's domain, and its place in the loaded catalogue.
TEST_P(FldConfig, NewFieldsAreCheckedFirstThenGetTheirColumns) {
  DevModeScope scope(true);
  struct Case {
    const char* What;
    Variant Type;
    const char* Field;
    int Size;             // -1: as the type leaves it
    const char* Refused;  // the attribute refused, empty: accepted
    const char* Message;
    const char* Domain;  // or the text length
  };
  const Case cases[] = {
      {"no type", Variant::Null(), "CLIENT_X", -1, "FLDTYPE_ID", "Не указан тип поля.", ""},
      {"reference without target", Type(ftFK), "CLIENT_X", -1, "OBJ_ID_V",
       "Внешний объект не указан.", ""},
      {"text of size 0", Type(ftString), "CLIENT_X", 0, "FLD_SIZE", "Размер поля не может быть 0.",
       ""},
      {"text without size", Type(ftString), "CLIENT_X", -1, "FLD_SIZE",
       "Размер поля не может быть 0.", ""},
      {"reserved name", Type(ftInt), "order", -1, "FLD_FIELD",
       "Имя \"ORDER\" — зарезервированное слово сервера базы данных. Выберите другое имя.", ""},
      {"existing column", Type(ftInt), "client_city", -1, "FLD_FIELD",
       "Поле \"CLIENT_CITY\" уже есть в таблице \"CLIENT\". Выберите другое имя.", ""},
      {"integer", Type(ftInt), "client_visits", -1, "", "", "INTEG"},
      {"text", Type(ftString), "CLIENT_NOTE", 40, "", "", "40"},
      {"date", Type(ftDate), "CLIENT_SINCE", -1, "", "", "DATEONLY"},
      {"fixed point", Type(ftNum183), "CLIENT_RATING", -1, "", "", "NUM183"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const int rows = CatalogueRows();
    const int fields = Obj("CLIENT")->FldList.Count();
    auto atr = NewFld("CLIENT", c.Type, "Проба", QString(c.Field));
    if (c.Size >= 0) atr->GetByField("FLD_SIZE")->SetValue(c.Size);
    QString message = "<no error>";
    try {
      PostFld(*atr);
    } catch (const ECheckFldException& e) {
      message = e.Message();
      EXPECT_EQ(e.AtrItem, atr->GetByField(c.Refused));
    }
    if (*c.Refused) {
      EXPECT_EQ(message, QString::fromUtf8(c.Message));
      EXPECT_EQ(CatalogueRows(), rows);
      EXPECT_EQ(Obj("CLIENT")->FldList.Count(), fields);
      EXPECT_EQ(Column("CLIENT", "CLIENT_X"), 0);
      continue;
    }
    ASSERT_EQ(message, "<no error>");
    const QString column = QString(c.Field).toUpper();
    if (c.Type == Type(ftString))
      EXPECT_EQ(Length("CLIENT", column), c.Size);
    else
      EXPECT_EQ(Domain("CLIENT", column), c.Domain);
    TFld* fld = Obj("CLIENT")->GetFldByField(column);
    EXPECT_EQ(fld->Id(), atr->RecId());
    EXPECT_EQ(fld->Obj(), Obj("CLIENT"));
    EXPECT_EQ(
        Int("select count(*) from FLD where FLD_ID = :0 and FLD_FIELD = :1", {fld->Id(), column}),
        1);
  }
  // The new columns are read and written with the records at once.
  TAtr client;
  client.SetObj(Obj("CLIENT"));
  client.SetRecId(Int("select min(CLIENT_ID) from CLIENT"));
  client.GetByField("CLIENT_NOTE")->SetValue("Постоянный");
  client.GetByField("CLIENT_VISITS")->SetValue(3);
  Commit(client);
  EXPECT_EQ(Int("select CLIENT_VISITS from CLIENT where CLIENT_ID = :0", {client.RecId()}), 3);
}

// A stored reference gets its column, link row and foreign key; a virtual one only its column.
// Deleting them takes away what they got, in the schema and in memory; a virtual field without
// a column of its own (as the catalogue's) deletes without touching the table.
TEST_P(FldConfig, ReferencesStoredAndVirtualAreCreatedAndDeleted) {
  DevModeScope scope(true);
  TObj* client = Obj("CLIENT");
  TObj* prod = Obj("PROD");
  for (const bool virt : {false, true}) {
    SCOPED_TRACE(virt ? "virtual" : "stored");
    const QString column = virt ? "VIRT_PROD" : "FAV_PROD";
    const int links = prod->ChildList.Count();
    auto atr = NewFld("CLIENT", Type(ftFK), "Любимый товар", Variant::Null());
    atr->GetByField("OBJ_ID_V")->SetValue(prod->Id());
    atr->GetByField("FKRULE_ID_V")->SetValue(DB->FKRuleToCode(fkSetNull));
    atr->GetByField("FLD_FIELD")->SetValue(column);
    atr->GetByField("FLD_VIRT")->SetValue(virt);
    PostFld(*atr);
    TFld* fld = client->GetFldByField(column);
    EXPECT_EQ(Domain("CLIENT", column), "FK");
    EXPECT_EQ(Int("select count(*) from DEP where FLD_ID = :0", {fld->Id()}), virt ? 0 : 1);
    EXPECT_EQ(Constraint("FK_CLIENT_" + column), virt ? 0 : 1);
    EXPECT_EQ(fld->FKObj(), prod);
    EXPECT_EQ(prod->ChildList.Count(), links + (virt ? 0 : 1));
    EXPECT_EQ(client->ParentList.GetByFld(fld) != nullptr, !virt);
    if (!virt) {
      EXPECT_EQ(DeleteRule("FK_CLIENT_" + column), "SET NULL");
      EXPECT_EQ(Int("select count(*) from DEP where FLD_ID = :0 and OBJ_ID = :1 and FKRULE_ID = :2",
                    {fld->Id(), prod->Id(), DB->FKRuleToCode(fkSetNull)}),
                1);
      EXPECT_EQ(client->ParentList.GetByFld(fld)->ParentObj(), prod);
    }
    // The catalogue loads it as it was left in memory.
    const int id = fld->Id();
    DeleteFld(fld);
    EXPECT_EQ(Column("CLIENT", column), 0);
    EXPECT_EQ(Constraint("FK_CLIENT_" + column), 0);
    EXPECT_EQ(Int("select count(*) from FLD where FLD_ID = :0", {id}), 0);
    EXPECT_EQ(Int("select count(*) from DEP where FLD_ID = :0", {id}), 0);
    EXPECT_EQ(prod->ChildList.Count(), links);
    EXPECT_FALSE(Has(client, id));
  }
  // A virtual field of the catalogue's kind, a value in memory only.
  InTransaction([&] {
    Write(
        "insert into FLD (FLD_ID, OBJ_ID, FLD_FIELD, FLDTYPE_ID, FLD_CAPT, FLD_VIRT) values "
        "(gen_id(FLD_ID, 1), :0, 'CLIENT_MEMO_V', :1, 'Заметка', 1)",
        {client->Id(), Type(ftInt)});
  });
  DB->ObjList->Load();
  client = Obj("CLIENT");
  const int columns =
      Int("select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENT'");
  DeleteFld(client->GetFldByField("CLIENT_MEMO_V"));
  EXPECT_EQ(Int("select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENT'"),
            columns);
  EXPECT_EQ(Int("select count(*) from FLD where FLD_FIELD = 'CLIENT_MEMO_V'"), 0);
}

TEST_P(FldConfig, TheSumsOfANewAggregateFieldAreFilledByThisText) {
  EXPECT_EQ(
      RefreshAgrFldText("CLIENT", "CLIENT_TOTAL", "DEAL_SUM", "DEAL", "CLIENT_ID", "CLIENT_ID"),
      "update CLIENT T1\n"
      "set T1.CLIENT_TOTAL = (\n"
      "  select sum(T2.DEAL_SUM)\n"
      "  from DEAL T2\n"
      "  where T2.CLIENT_ID = T1.CLIENT_ID)\n"
      "where\n"
      "exists (\n"
      "  select *\n"
      "  from DEAL T2\n"
      "  where T2.CLIENT_ID = T1.CLIENT_ID)");
}

// A summing field over the clients' deals starts with each client's total, follows the deals
// from then on, and goes with its triggers. When the first fill fails the structure stays
// and the message says the sums were not filled.
TEST_P(FldConfig, ASummingFieldStartsWithTheSumsAndGoesWithItsTriggers) {
  DevModeScope scope(true);
  TObj* client = Obj("CLIENT");
  TObj* deal = Obj("DEAL");
  TObjLink* link = client->ChildList.GetByFld(deal->GetFldByField("CLIENT_ID"));
  ASSERT_TRUE(link);
  auto summing = [&](const char* AField) {
    auto atr = NewFld("CLIENT", Type(ftNum182), "Итого сделок", QString(AField));
    atr->GetByField("DEP_ID_AGR")->SetValue(link->Id());
    atr->GetByField("FLD_ID_AGR")->SetValue(deal->GetFldByField("DEAL_SUM")->Id());
    atr->GetByField("FLD_CAPT")->SetValue("Итого сделок");
    return atr;
  };
  const QString mismatch =
      "select count(*) from CLIENT C where C.CLIENT_TOTAL <> (select coalesce(sum(D.DEAL_SUM), "
      "0) from DEAL D where D.CLIENT_ID = C.CLIENT_ID)";
  ASSERT_GT(Int("select count(*) from CLIENT C where exists (select * from DEAL D where "
                "D.CLIENT_ID = C.CLIENT_ID and D.DEAL_SUM > 0)"),
            0);
  {
    auto atr = summing("CLIENT_TOTAL");
    PostFld(*atr);
  }
  EXPECT_EQ(Int(mismatch), 0);
  for (const char* ending : {"_AI", "_AU", "_AD"})
    EXPECT_EQ(Trigger(QString("CLIENT_TOTAL") + ending), 1) << ending;
  TFld* total = client->GetFldByField("CLIENT_TOTAL");
  const int totalId = total->Id();
  EXPECT_EQ(total->AgrObjLink(), link);
  EXPECT_EQ(total->AgrFld(), deal->GetFldByField("DEAL_SUM"));
  // A deal's amount changes: its client's total follows.
  const int dealId = Int("select min(DEAL_ID) from DEAL where DEAL_SUM > 0");
  ExecWrite(QString("update DEAL set DEAL_SUM = DEAL_SUM + 100 where DEAL_ID = %1").arg(dealId));
  EXPECT_EQ(Int(mismatch), 0);

  DeleteFld(total);
  EXPECT_EQ(Column("CLIENT", "CLIENT_TOTAL"), 0);
  for (const char* ending : {"_AI", "_AU", "_AD"})
    EXPECT_EQ(Trigger(QString("CLIENT_TOTAL") + ending), 0) << ending;
  EXPECT_FALSE(Has(client, totalId));

  // The summed field cannot go while a total reads it.
  EXPECT_EQ(ErrorOf([&] { DeleteFld(Obj("DEALPROD")->GetFldByField("DEALPROD_PAY")); }),
            "Поле \"Сумма\" удалить нельзя: его суммирует поле \"Сумма\" объекта \"Сделка\".");

  // The first fill is refused by the table: the field is there, its sums are not.
  ExecWrite("create exception NO_TOTALS 'no totals'");
  ExecWrite(
      "create trigger CLIENT_NO_TOTALS for CLIENT active before update position 0 as begin "
      "exception NO_TOTALS; end");
  auto atr = summing("CLIENT_TOTAL2");
  const QString message = ErrorOf([&] { PostFld(*atr); });
  EXPECT_TRUE(message.startsWith(
      "Поле \"Итого сделок\" создано, но его суммы в уже существующих записях не заполнены: "))
      << message.toStdString();
  EXPECT_EQ(Column("CLIENT", "CLIENT_TOTAL2"), 1);
  EXPECT_EQ(Trigger("CLIENT_TOTAL2_AI"), 1);
  EXPECT_EQ(client->GetFldByField("CLIENT_TOTAL2")->AgrObjLink(), link);
  EXPECT_FALSE(DB->InTransaction());
}

// An existing field keeps what its column is: name, type, target and sums are refused, a
// text only grows, and its column grows with it in the same bracket; a new delete rule of a
// reference re-creates its foreign key. The engine's own tables tell what the column is.
TEST_P(FldConfig, AnExistingFieldChangesOnlyWhatItsColumnFollows) {
  TObj* client = Obj("CLIENT");
  TFld* city = client->GetFldByField("CLIENT_CITY");
  ASSERT_EQ(Length("CLIENT", "CLIENT_CITY"), 50);
  struct Case {
    const char* What;
    const char* Fld;
    const char* Field;
    std::function<Variant()> Value;
    const char* Message;
  };
  const Case cases[] = {
      {"smaller text", "CLIENT_CITY", "FLD_SIZE", [] { return Variant(10); },
       "Размер поля нельзя уменьшить: было 50."},
      {"renamed", "CLIENT_CITY", "FLD_FIELD", [] { return Variant("CLIENT_TOWN"); },
       "Поле \"Город\" в базе данных переименовать нельзя."},
      {"retyped", "CLIENT_CITY", "FLDTYPE_ID", [] { return Type(ftInt); },
       "Тип поля \"Город\" изменить нельзя."},
      {"retargeted", "CURR_ID", "OBJ_ID_V", [] { return Variant(Obj("PROD")->Id()); },
       "Объект, на который ссылается поле \"Валюта расчетов\", изменить нельзя."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TFld* fld = client->GetFldByField(c.Fld);
    const QString capt = fld->Capt();
    auto atr = EditFld(fld);
    atr->GetByField(c.Field)->SetValue(c.Value());
    TAtrItem* refused = nullptr;
    QString message = "<no error>";
    try {
      PostFld(*atr);
    } catch (const ECheckFldException& e) {
      message = e.Message();
      refused = e.AtrItem;
    }
    EXPECT_EQ(message, QString::fromUtf8(c.Message)) << message.toStdString();
    EXPECT_EQ(refused, atr->GetByField(c.Field));
    EXPECT_EQ(fld->Capt(), capt);
  }
  EXPECT_EQ(Length("CLIENT", "CLIENT_CITY"), 50);
  EXPECT_EQ(Int("select FLD_SIZE from FLD where FLD_ID = :0", {city->Id()}), 50);
  EXPECT_EQ(Domain("CLIENT", "CURR_ID"), "FK");

  // Grows: the column, the row and the loaded field; longer texts are taken at once.
  {
    auto atr = EditFld(city);
    atr->GetByField("FLD_SIZE")->SetValue(80);
    atr->GetByField("FLD_CAPT")->SetValue("Населенный пункт");
    PostFld(*atr);
  }
  EXPECT_EQ(Length("CLIENT", "CLIENT_CITY"), 80);
  EXPECT_EQ(Int("select FLD_SIZE from FLD where FLD_ID = :0", {city->Id()}), 80);
  EXPECT_EQ(city->Size(), 80);
  EXPECT_EQ(city->Capt(), "Населенный пункт");
  EXPECT_EQ(Scalar("select trim(RF.RDB$COLLATION_ID) || ' ' || F.RDB$CHARACTER_SET_ID from "
                   "RDB$RELATION_FIELDS RF join RDB$FIELDS F on F.RDB$FIELD_NAME = "
                   "RF.RDB$FIELD_SOURCE where RF.RDB$RELATION_NAME = 'CLIENT' and "
                   "RF.RDB$FIELD_NAME = 'CLIENT_CITY'")
                .toString(),
            Scalar("select trim(RF.RDB$COLLATION_ID) || ' ' || F.RDB$CHARACTER_SET_ID from "
                   "RDB$RELATION_FIELDS RF join RDB$FIELDS F on F.RDB$FIELD_NAME = "
                   "RF.RDB$FIELD_SOURCE where RF.RDB$RELATION_NAME = 'CLIENT' and "
                   "RF.RDB$FIELD_NAME = 'CLIENT_NAME'")
                .toString());
  const QString longCity = QString(70, QChar(0x0416));
  {
    TAtr record;
    record.SetObj(client);
    record.SetRecId(Int("select min(CLIENT_ID) from CLIENT"));
    record.GetByField("CLIENT_CITY")->SetValue(longCity);
    Commit(record);
  }
  EXPECT_EQ(Scalar("select CLIENT_CITY from CLIENT where CLIENT_ID = (select min(CLIENT_ID) from "
                   "CLIENT)")
                .toString(),
            longCity);
  // Case-insensitive as before.
  EXPECT_EQ(Int("select count(*) from CLIENT where CLIENT_CITY = :0", {longCity.toLower()}), 1);

  // Required or not: the column's own constraint follows; a column that still holds empty
  // values is refused by the engine and stays as it was.
  auto notNull = [] {
    return Int(
        "select coalesce(RDB$NULL_FLAG, 0) from RDB$RELATION_FIELDS where "
        "RDB$RELATION_NAME = 'CLIENT' and RDB$FIELD_NAME = 'CLIENT_CITY'");
  };
  ASSERT_EQ(notNull(), 0);
  ExecWrite(
      "update CLIENT set CLIENT_CITY = null where CLIENT_ID = (select max(CLIENT_ID) from "
      "CLIENT)");
  {
    auto atr = EditFld(city);
    atr->GetByField("FLD_NOTNULL")->SetValue(true);
    EXPECT_ANY_THROW(PostFld(*atr));
    EXPECT_EQ(notNull(), 0);
    EXPECT_FALSE(city->NotNull());
    ExecWrite("update CLIENT set CLIENT_CITY = 'Тверь' where CLIENT_CITY is null");
    PostFld(*atr);
  }
  EXPECT_EQ(notNull(), 1);
  EXPECT_TRUE(city->NotNull());
  {
    auto atr = EditFld(city);
    atr->GetByField("FLD_NOTNULL")->SetValue(false);
    PostFld(*atr);
  }
  EXPECT_EQ(notNull(), 0);
  EXPECT_EQ(Int("select FLD_NOTNULL from FLD where FLD_ID = :0", {city->Id()}), 0);

  // The delete rule of a reference: its foreign key follows, the link in memory too.
  TFld* manager = client->GetFldByField("USR_ID");
  ASSERT_EQ(DeleteRule("FK_CLIENT_USR_ID"), "SET NULL");
  {
    auto atr = EditFld(manager);
    atr->GetByField("FKRULE_ID_V")->SetValue(DB->FKRuleToCode(fkCascade));
    PostFld(*atr);
  }
  EXPECT_EQ(DeleteRule("FK_CLIENT_USR_ID"), "CASCADE");
  EXPECT_EQ(Int("select count(*) from DEP where FLD_ID = :0 and FKRULE_ID = :1",
                {manager->Id(), DB->FKRuleToCode(fkCascade)}),
            1);
  EXPECT_EQ(client->ParentList.GetByFld(manager)->FKRule(), fkCascade);
  EXPECT_EQ(manager->FKRule(), fkCascade);
}

// A field that formulas, templates, cards and layouts use goes with the rows that name it
// (the catalogue's cascades); the loaded catalogue forgets it at once, and the catalogue, its
// cards and layouts load afterwards.
TEST_P(FldConfig, AFieldInUseIsDeletedAndTheCatalogueStillLoads) {
  DevModeScope scope(true);
  TObj* deal = Obj("DEAL");
  TObj* line = Obj("DEALPROD");
  TFld* price = Obj("PROD")->GetFldByField("PROD_PRICE");
  TFld* number = deal->GetFldByField("DEAL_NUM");
  const int priceId = price->Id(), numberId = number->Id();
  auto naming = [](int AFldId) {
    return Int(
        "select (select count(*) from FRMLTREE where FLD_ID_VALUE = :0) + (select count(*) from "
        "FRMLTRPT where FLD_ID = :0) + (select count(*) from OBJVALUE where FLD_ID = :0) + "
        "(select count(*) from OBJVALPT where FLD_ID = :0) + (select count(*) from CTRLTREE "
        "where FLD_ID = :0) + (select count(*) from TBLTREE where FLD_ID = :0) from "
        "RDB$DATABASE",
        {AFldId});
  };
  ASSERT_GT(naming(priceId), 0);
  ASSERT_GT(naming(numberId), 0);
  const int dealTempl = deal->TemplFldList().Count();
  const int lineTempl = line->TemplFldList().Count();

  DeleteFld(price);
  DeleteFld(number);
  // The templates lose the places of what they no longer show; one left with nothing shows
  // the record's key.
  EXPECT_EQ(deal->Templ(), "№ от %s, %s");
  TObj* client = Obj("CLIENT");
  const int clientId = Int("select min(CLIENT_ID) from CLIENT");
  DeleteFld(client->GetFldByField("CLIENT_NAME"));
  EXPECT_EQ(deal->Templ(), "№ от %s, ");
  EXPECT_EQ(client->GetValueById(clientId), QString::number(clientId));
  EXPECT_EQ(Scalar("select OBJ_TEMPL from OBJ where OBJ_ID = :0", {deal->Id()}).toString(),
            "№ от %s, ");
  EXPECT_EQ(naming(priceId) + naming(numberId), 0);
  EXPECT_EQ(Column("PROD", "PROD_PRICE") + Column("DEAL", "DEAL_NUM"), 0);
  EXPECT_FALSE(Has(Obj("PROD"), priceId));
  EXPECT_FALSE(Has(deal, numberId));
  EXPECT_EQ(deal->TemplFldList().Count(), dealTempl - 2);
  EXPECT_EQ(line->TemplFldList().Count(), lineTempl - 1);
  const QString lineFormula = line->GetFldByField("DEALPROD_PRICE")->Formula().Text();
  EXPECT_FALSE(lineFormula.contains(QString::fromUtf8("Цена, руб."))) << lineFormula.toStdString();
  const int dealId = Int("select min(DEAL_ID) from DEAL");
  const QString shown = deal->GetValueById(dealId);

  // A new session loads the same catalogue, and every card and layout of it.
  DB->Clear();
  LoginAs("zuvard");
  EXPECT_EQ(Obj("DEAL")->GetValueById(dealId), shown);
  EXPECT_EQ(Obj("DEALPROD")->GetFldByField("DEALPROD_PRICE")->Formula().Text(), lineFormula);
  auto ids = [](const char* ASql) {
    std::vector<int> list;
    const QStringList all = Scalar(ASql).toString().split(',', Qt::SkipEmptyParts);
    for (const QString& id : all) list.push_back(id.toInt());
    return list;
  };
  for (const int id : ids("select list(CARD_ID) from CARD")) {
    TCard card;
    ASSERT_TRUE(card.LoadById(id)) << id;
    EXPECT_NO_THROW(card.LoadTree()) << id;
  }
  for (const int id : ids("select list(TBL_ID) from TBL")) {
    TTbl tbl;
    ASSERT_TRUE(tbl.LoadById(id, true)) << id;
    EXPECT_NO_THROW(tbl.LoadTree()) << id;
  }
  // A line still computes what is left of its formulas.
  TAtr record;
  record.SetObj(Obj("DEALPROD"));
  EXPECT_NO_THROW(record.SetDefaultValues(
      Obj("DEAL")->ChildList.GetByFld(Obj("DEALPROD")->GetFldByField("DEAL_ID")), dealId));
}

// A link made on the link card: the child's reference field, its column, the link row and
// the foreign key. Saved again, only a real change of its flags and rule touches the schema:
// the delete trigger is made or dropped when the flag changed, the foreign key re-created
// when the rule changed. Deleted, the column and the field row go, in both objects.
TEST_P(FldConfig, ALinkIsMadeChangedAndDeletedWithItsSchema) {
  DevModeScope scope(true);
  TObj* prod = Obj("PROD");
  TObj* client = Obj("CLIENT");
  const int links = prod->ChildList.Count();
  const int fields = client->FldList.Count();
  auto atr = Editor<TAtrDep>("DEP");
  atr->SetDefaultValues(nullptr, Variant::Null());
  atr->GetByField("OBJ_ID")->SetValue(prod->Id());
  atr->GetByField("FKRULE_ID")->SetValue(DB->FKRuleToCode(fkSetNull));
  atr->GetByField("FLD_CAPT_V")->SetValue("Любимый товар");
  atr->GetByField("FLD_FIELD_V")->SetValue("fav_prod");
  // Refused before anything is written: no child object.
  const int rows = CatalogueRows();
  EXPECT_EQ(ErrorOf([&] { PostDep(*atr); }),
            "Невозможно добавить запись для объекта \"Связь\", т.к. для поля \"Подчиненный "
            "объект\" не указано значение.");
  EXPECT_EQ(CatalogueRows(), rows);
  atr->GetByField("OBJ_ID_V")->SetValue(client->Id());
  PostDep(*atr);

  TObjLink* link = prod->ChildList.GetById(atr->RecId());
  ASSERT_TRUE(link);
  TFld* fld = link->ChildFld();
  EXPECT_EQ(fld->Field(), "FAV_PROD");
  EXPECT_EQ(fld->Capt(), "Любимый товар");
  EXPECT_EQ(fld->Obj(), client);
  EXPECT_EQ(fld->FKObj(), prod);
  EXPECT_EQ(client->FldList.Count(), fields + 1);
  EXPECT_EQ(client->ParentList.GetByFld(fld), link);
  EXPECT_EQ(prod->ChildList.Count(), links + 1);
  EXPECT_EQ(Int("select count(*) from FLD where FLD_ID = :0 and OBJ_ID = :1 and FLDTYPE_ID = :2 "
                "and FLD_FIELD = 'FAV_PROD' and FLD_ROADDACC = 1 and FLD_ROEDTACC = 1",
                {fld->Id(), client->Id(), Type(ftFK)}),
            1);
  EXPECT_EQ(Int("select count(*) from DEP where DEP_ID = :0 and FLD_ID = :1 and OBJ_ID = :2",
                {link->Id(), fld->Id(), prod->Id()}),
            1);
  EXPECT_EQ(Domain("CLIENT", "FAV_PROD"), "FK");
  EXPECT_EQ(DeleteRule("FK_CLIENT_FAV_PROD"), "SET NULL");
  EXPECT_EQ(Trigger("FK_PROD_CLIENT_BD0"), 0);

  // Saves of the card, each with what the schema must then look like. A trigger statement
  // issued without a change would fail: the trigger is there, or it is not.
  struct Step {
    const char* What;
    std::function<void(TAtrDep&)> Edit;
    int Trigger;
    const char* Rule;
  };
  const Step steps[] = {
      {"caption only", [](TAtrDep& A) { A.GetByField("DEP_CAPT")->SetValue("Товар клиента"); }, 0,
       "SET NULL"},
      {"flag on", [](TAtrDep& A) { A.GetByField("DEP_DELTR")->SetValue(true); }, 1, "SET NULL"},
      {"flag untouched", [](TAtrDep& A) { A.GetByField("DEP_DET")->SetValue(false); }, 1,
       "SET NULL"},
      {"flag set to what it was",
       [](TAtrDep& A) {
         A.GetByField("DEP_DELTR")->SetValue(false);
         A.GetByField("DEP_DELTR")->SetValue(true);
       },
       1, "SET NULL"},
      {"rule", [](TAtrDep& A) { A.GetByField("FKRULE_ID")->SetValue(DB->FKRuleToCode(fkCascade)); },
       1, "CASCADE"},
      {"flag off", [](TAtrDep& A) { A.GetByField("DEP_DELTR")->SetValue(false); }, 0, "CASCADE"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.What);
    auto edit = EditDep(link);
    s.Edit(*edit);
    PostDep(*edit);
    EXPECT_EQ(Trigger("FK_PROD_CLIENT_BD0"), s.Trigger);
    EXPECT_EQ(link->DelTr(), s.Trigger == 1);
    EXPECT_EQ(DeleteRule("FK_CLIENT_FAV_PROD"), s.Rule);
  }
  EXPECT_EQ(link->Capt(), "Товар клиента");
  EXPECT_EQ(link->FKRule(), fkCascade);
  EXPECT_EQ(fld->FKRule(), fkCascade);

  // With its trigger on, the link still deletes: the trigger goes first.
  {
    auto edit = EditDep(link);
    edit->GetByField("DEP_DELTR")->SetValue(true);
    PostDep(*edit);
  }
  const int fldId = fld->Id(), linkId = link->Id();
  DeleteDep(link);
  EXPECT_EQ(Column("CLIENT", "FAV_PROD") + Trigger("FK_PROD_CLIENT_BD0"), 0);
  EXPECT_EQ(Int("select count(*) from FLD where FLD_ID = :0", {fldId}), 0);
  EXPECT_EQ(Int("select count(*) from DEP where DEP_ID = :0", {linkId}), 0);
  EXPECT_EQ(prod->ChildList.Count(), links);
  EXPECT_EQ(prod->ChildList.GetById(linkId), nullptr);
  EXPECT_EQ(client->FldList.Count(), fields);
  EXPECT_FALSE(Has(client, fldId));
  for (const TObjLink* l : client->ParentList) EXPECT_NE(l->Id(), linkId);

  // A link a total sums over stays, told in words.
  TObjLink* lines = Obj("DEAL")->ChildList.GetByFld(Obj("DEALPROD")->GetFldByField("DEAL_ID"));
  EXPECT_EQ(ErrorOf([&] { DeleteDep(lines); }),
            "Поле \"Сделка\" удалить нельзя: по его связи суммирует поле \"Сумма\" объекта "
            "\"Сделка\".");
}

// A formula field made on the card: quantity × the product's price through the line's
// reference. Its rows are stored, it computes on a new line, and it loads again as saved.
// A formula that would read itself round through other formulas is refused with the words
// the catalogue load uses for such a cycle.
TEST_P(FldConfig, FormulasAreStoredAndACycleIsRefused) {
  DevModeScope scope(true);
  TObj* line = Obj("DEALPROD");
  TFld* qty = line->GetFldByField("DEALPROD_SHIP");
  TFld* prodRef = line->GetFldByField("PROD_ID");
  TFld* prodPrice = Obj("PROD")->GetFldByField("PROD_PRICE");
  auto atr = NewFld("DEALPROD", Type(ftNum182), "По прайсу", QString("DEALPROD_LIST"));
  SetFormula(*atr->GetByField("FLD_FRML_V"), ffMul, Leaf(qty), Leaf(prodPrice, {prodRef}));
  PostFld(*atr);
  TFld* list = line->GetFldByField("DEALPROD_LIST");
  const QString text = list->Formula().Text();
  EXPECT_FALSE(text.isEmpty());
  EXPECT_EQ(Int("select count(*) from FRMLTREE where FLD_ID = :0", {list->Id()}), 3);
  EXPECT_EQ(Int("select count(*) from FRMLTREE T join FRMLTRPT P on P.FRMLTREE_ID = "
                "T.FRMLTREE_ID where T.FLD_ID = :0 and T.FLD_ID_VALUE = :1 and P.FLD_ID = :2 and "
                "T.FRMLTREE_LFT = 4 and T.FRMLTREE_RGT = 5 and T.FRMLTREE_HASPATH = 1",
                {list->Id(), prodPrice->Id(), prodRef->Id()}),
            1);
  EXPECT_EQ(Int("select FLD_HASFRML from FLD where FLD_ID = :0", {list->Id()}), 1);

  const int dealId = Int("select min(DEAL_ID) from DEAL");
  const int prodId = Int("select min(PROD_ID) from PROD where PROD_PRICE > 0");
  auto computed = [&] {
    TAtr record;
    record.SetObj(Obj("DEALPROD"));
    record.SetDefaultValues(
        Obj("DEAL")->ChildList.GetByFld(Obj("DEALPROD")->GetFldByField("DEAL_ID")), dealId);
    record.GetByField("PROD_ID")->SetValue(prodId);
    record.GetByField("DEALPROD_SHIP")->SetValue(3);
    return record.GetByField("DEALPROD_LIST")->Value().toDouble();
  };
  const double price =
      Scalar("select PROD_PRICE from PROD where PROD_ID = :0", {prodId}).toDouble();
  EXPECT_DOUBLE_EQ(computed(), 3 * price);
  DB->Clear();
  LoginAs("zuvard");
  EXPECT_EQ(Obj("DEALPROD")->GetFldByField("DEALPROD_LIST")->Formula().Text(), text);
  EXPECT_DOUBLE_EQ(computed(), 3 * price);

  // The price read from the list price, which reads the quantity... and back: the price's
  // formula would read the amount, whose formula reads the price.
  line = Obj("DEALPROD");
  TFld* linePrice = line->GetFldByField("DEALPROD_PRICE");
  TFld* pay = line->GetFldByField("DEALPROD_PAY");
  const int rows = CatalogueRows();
  auto edit = EditFld(linePrice);
  TAtrItem* formula = edit->GetByField("FLD_FRML_V");
  qty = line->GetFldByField("DEALPROD_SHIP");
  SetFormula(*formula, ffAdd, Leaf(pay), Leaf(qty));
  QString refused = "<no error>";
  try {
    PostFld(*edit);
  } catch (const ECheckFldException& e) {
    refused = e.Message();
    EXPECT_EQ(e.AtrItem, formula);
  }
  EXPECT_EQ(CatalogueRows(), rows);
  EXPECT_NE(linePrice->Formula().Text(), formula->Formula->Text());
  // The same cycle stored behind the card's back is refused in the same words by the load.
  InTransaction([&] {
    Write("delete from FRMLTREE where FLD_ID = :0", {linePrice->Id()});
    Write(
        "insert into FRMLTREE (FRMLTREE_ID, FLD_ID, FRMLTREE_LFT, FRMLTREE_RGT, FRMLFUNC_ID) "
        "values (gen_id(FRMLTREE_ID, 1), :0, 1, 6, :1)",
        {linePrice->Id(), DB->FormulaFuncToCode(ffAdd)});
    for (const auto& [lft, operand] : {std::pair{2, pay}, std::pair{4, qty}})
      Write(
          "insert into FRMLTREE (FRMLTREE_ID, FLD_ID, FRMLTREE_LFT, FRMLTREE_RGT, "
          "FLD_ID_VALUE) values (gen_id(FRMLTREE_ID, 1), :0, :1, :2, :3)",
          {linePrice->Id(), lft, lft + 1, operand->Id()});
  });
  DB->Clear();
  LoginAs("zuvard");
  TAtr record;
  record.SetObj(Obj("DEALPROD"));
  EXPECT_EQ(ErrorOf([&] { record.InitFormulas(nullptr); }), refused);
  EXPECT_TRUE(refused.startsWith("TAtr.InitFormulas: Формулы полей объекта"))
      << refused.toStdString();
}

// The grids keep system fields and links outside developer mode, before they ask.
TEST_P(FldConfig, SystemFieldsAndLinksAreDeletedOnlyInDeveloperMode) {
  TFld* key = Obj("CLIENT")->PKFld;
  TFld* name = Obj("CLIENT")->GetFldByField("CLIENT_NAME");
  TObjLink* lines = Obj("DEAL")->ChildList.GetByFld(Obj("DEALPROD")->GetFldByField("DEAL_ID"));
  ASSERT_TRUE(lines);
  ExecWrite(QString("update FLD set FLD_SYS = 1 where FLD_ID = %1").arg(key->Id()));
  ExecWrite(QString("update DEP set DEP_SYS = 1 where DEP_ID = %1").arg(lines->Id()));
  DB->ObjList->Load();
  key = Obj("CLIENT")->PKFld;
  name = Obj("CLIENT")->GetFldByField("CLIENT_NAME");
  lines = Obj("DEAL")->ChildList.GetByFld(Obj("DEALPROD")->GetFldByField("DEAL_ID"));
  ASSERT_TRUE(key->Sys());
  ASSERT_FALSE(name->Sys());
  for (const bool dev : {false, true}) {
    DevModeScope scope(dev);
    EXPECT_EQ(ErrorOf([&] { CheckDeleteFld(key); }),
              dev ? "<no error>" : "Системное поле удалить нельзя.");
    EXPECT_EQ(ErrorOf([&] { CheckDeleteFld(name); }), "<no error>");
    EXPECT_EQ(ErrorOf([&] { CheckDeleteDep(lines); }),
              dev ? "<no error>" : "Системную связь удалить нельзя.");
  }
}

// A save that fails halfway, after the row and the column were made, takes all of it back;
// the loaded catalogue is untouched and the same save goes through once the cause is gone.
TEST_P(FldConfig, AFailedSaveLeavesNothingBehind) {
  DevModeScope scope(true);
  TObj* client = Obj("CLIENT");
  TObj* prod = Obj("PROD");
  // The foreign key is the last statement of the save.
  ExecWrite(
      "create table CLASH (CLASH_ID integer not null, constraint FK_CLIENT_FAV_PROD unique "
      "(CLASH_ID))");
  const int rows = CatalogueRows();
  const int fields = client->FldList.Count();
  const int links = prod->ChildList.Count();
  auto atr = NewFld("CLIENT", Type(ftFK), "Любимый товар", Variant::Null());
  atr->GetByField("OBJ_ID_V")->SetValue(prod->Id());
  atr->GetByField("FLD_FIELD")->SetValue("FAV_PROD");
  EXPECT_ANY_THROW(PostFld(*atr));
  EXPECT_FALSE(DB->InTransaction());
  EXPECT_EQ(CatalogueRows(), rows);
  EXPECT_EQ(Column("CLIENT", "FAV_PROD"), 0);
  EXPECT_EQ(client->FldList.Count(), fields);
  EXPECT_EQ(prod->ChildList.Count(), links);

  ExecWrite("drop table CLASH");
  PostFld(*atr);
  EXPECT_EQ(Constraint("FK_CLIENT_FAV_PROD"), 1);
  EXPECT_EQ(client->GetFldByField("FAV_PROD")->FKObj(), prod);
}

INSTANTIATE_TEST_SUITE_P(History, FldConfig, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& AInfo) {
                           return AInfo.param ? "EveryObjectKeepsHistory" : "AsTheDemo";
                         });

}  // namespace
