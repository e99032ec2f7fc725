// Fields and links saved and deleted in the configurator's core: catalogue rows, columns, keys,
// triggers and the loaded catalogue change together or not at all.
#include <gtest/gtest.h>

#include <functional>

#include "db/uihooks.h"
#include "meta/formula.h"
#include "meta/obj.h"
#include "meta/templ.h"
#include "records/atrspecial.h"
#include "records/fldconfig.h"
#include "support/demodb.h"
#include "support/expect.h"

namespace {

class FldConfig : public DemoDbTest {
 protected:
  void SetUp() override {
    DemoDbTest::SetUp();
    LoginAs("zuvard");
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
TEST_F(FldConfig, NewFieldsAreCheckedFirstThenGetTheirColumns) {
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
TEST_F(FldConfig, ReferencesStoredAndVirtualAreCreatedAndDeleted) {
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

TEST_F(FldConfig, TheSumsOfANewAggregateFieldAreFilledByThisText) {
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
TEST_F(FldConfig, ASummingFieldStartsWithTheSumsAndGoesWithItsTriggers) {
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
TEST_F(FldConfig, AnExistingFieldChangesOnlyWhatItsColumnFollows) {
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

}  // namespace
