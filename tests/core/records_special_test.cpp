// The record editors of catalogue objects with extra rules, the access settings' save and the
// table layout's tree save, against the engine.
#include <gtest/gtest.h>

#include "db/fbclient.h"
#include "db/password.h"
#include "layouts/tbl.h"
#include "meta/formula.h"
#include "meta/templ.h"
#include "meta/uoa.h"
#include "records/atrspecial.h"
#include "support/recordscatalogue.h"

namespace {

using rec::Ids;

// Looks up a catalogue object by table name. Callers dereference the result without checking it.
TObj* Table(const char* ATable) {
  return DB->ObjList->GetObjByTable(ATable);
}

// Fixture for the special editor subclasses. Each test builds the editor type that the object uses
// and commits inside a transaction.
class SpecialEditors : public RecordsTest {
 protected:
  template <class T>
  static std::unique_ptr<T> Editor(const char* ATable) {
    auto atr = std::make_unique<T>();
    atr->SetObj(Table(ATable));
    // Every item is marked ForCard before any value is set.
    for (const auto& item : *atr) item->ForCard = true;
    return atr;
  }
  static void Set(TAtr& AAtr, const char* AField, const Variant& AValue) {
    AAtr.GetByField(AField)->SetValue(AValue);
  }
  static Variant V(const TAtr& AAtr, const char* AField) {
    return AAtr.GetByField(AField)->Value();
  }
  // Post runs inside rec::InTransaction, so a failed post leaves no transaction open.
  static void Commit(TAtr& AAtr) {
    rec::InTransaction([&] { AAtr.Post(); });
  }
  static Variant Column(const QString& ASql, std::initializer_list<Variant> AValues = {}) {
    return rec::Scalar(ASql, AValues);
  }
};

// ---------------------------------------------------------------- users

TEST_F(SpecialEditors, APasswordIsStoredAsItsDigestOtherFieldsAsTyped) {
  // TAtrUsr stores the typed password as a digest. CheckPassword and a real login both accept the
  // plain text against it.
  auto usr = Editor<TAtrUsr>("USR");
  usr->SetDefaultValues();
  Set(*usr, "USR_LOGIN", "r_third");
  Set(*usr, "USR_NAME", "Третий");
  Set(*usr, "USR_PAS", "тайна-42");
  Commit(*usr);
  const int id = usr->RecId();
  const Variant digest = Column("select USR_PAS from USR where USR_ID = :0", {id});
  EXPECT_EQ(CheckPassword("тайна-42", digest.toString()), TPasswordMatch::Yes);
  EXPECT_EQ(Column("select USR_NAME from USR where USR_ID = :0", {id}), Variant("Третий"));
  EXPECT_TRUE(DB->Login("r_third", "тайна-42"));

  // Changing another field (as the administrator) leaves the stored digest alone.
  DB->CurrentUserId = Ids::Admin;
  usr->SetRecId(id);
  Set(*usr, "USR_NAME", "Третий-2");
  Commit(*usr);
  EXPECT_EQ(Column("select USR_PAS from USR where USR_ID = :0", {id}), digest);
}

// ---------------------------------------------------------------- objects

TEST_F(SpecialEditors, ANewObjectGetsATableNameInUpperCaseOrFromItsKey) {
  // A key clear of every object of the catalogue.
  rec::Catalogue::Ddl("alter sequence OBJ_ID restart with 72056");
  // The sequence restart makes the next key 72057, so an empty table name becomes TBL72057. A
  // typed name is upper-cased.
  struct Case {
    Variant typed;
    QString stored;
  } cases[] = {{Variant::Null(), "TBL72057"}, {"my_goods", "MY_GOODS"}};
  for (const Case& c : cases) {
    auto obj = Editor<TAtrObj>("OBJ");
    obj->SetDefaultValues();
    Set(*obj, "OBJ_CAPT", "Новый");
    Set(*obj, "OBJ_TABLE", c.typed);
    Commit(*obj);
    EXPECT_EQ(Column("select OBJ_TABLE from OBJ where OBJ_ID = :0", {obj->RecId()}),
              Variant(c.stored));
  }
}

TEST_F(SpecialEditors, OnlyAReferenceBookKeepsItsHierarchy) {
  auto obj = Editor<TAtrObj>("OBJ");
  obj->SetRecId(Ids::Prod);
  // HASTREE is set before REF, so the check shows that it survives while the object is a reference
  // book.
  Set(*obj, "OBJ_HASTREE", true);
  Set(*obj, "OBJ_REF", true);
  EXPECT_EQ(V(*obj, "OBJ_HASTREE"), Variant(true));
  // Clearing REF clears HASTREE and marks that item modified.
  Set(*obj, "OBJ_REF", false);
  EXPECT_EQ(V(*obj, "OBJ_HASTREE"), Variant(false));
  EXPECT_TRUE(obj->GetByField("OBJ_HASTREE")->Modified);
}

TEST_F(SpecialEditors, AnObjectCarriesItsTemplateFieldsAndTheirChanges) {
  auto obj = Editor<TAtrObj>("OBJ");
  // Only OBJ_TEMPL gets the template item type. The other items stay plain.
  EXPECT_NE(dynamic_cast<TAtrItemObjTempl*>(obj->GetByField("OBJ_TEMPL")), nullptr);
  EXPECT_EQ(dynamic_cast<TAtrItemObjTempl*>(obj->GetByField("OBJ_CAPT")), nullptr);
  const TObj& dep = *Table("DEP");
  obj->SetRecId(dep.Id());
  // The editor holds its own copy of the template fields: the same fields, but different entries
  // from the catalogue's.
  const TTemplFldList& copy = obj->TemplItem().TemplFldList;
  ASSERT_EQ(copy.Count(), dep.TemplFldList().Count());
  ASSERT_GT(copy.Count(), 0);
  EXPECT_EQ(copy[0]->Fld(), dep.TemplFldList()[0]->Fld());
  EXPECT_NE(copy[0], dep.TemplFldList()[0]) << "a copy, not the catalogue's own list";
  EXPECT_FALSE(obj->Modified());
  // A change to the copied list alone makes the whole editor report modified.
  obj->TemplItem().TemplFldList.Modified = true;
  EXPECT_TRUE(obj->Modified());
}

TEST_F(SpecialEditors, CatalogueTextWithANulCharacterIsRefusedAndNothingIsWritten) {
  const QString nul = QStringLiteral("Сде") + QChar(0) + QStringLiteral("лка");
  // Builds the expected refusal from the action word and the catalogue captions of the object and
  // the field.
  const auto refused = [](const char* AAction, const char* ATable, const char* AField) {
    return QStringLiteral(
               "Невозможно %1 запись для объекта \"%2\", т.к. значение поля \"%3\" "
               "содержит недопустимый символ с кодом 0.")
        .arg(AAction, Table(ATable)->Capt(), Table(ATable)->GetFldByField(AField)->Capt());
  };
  // An object's caption and template as edited.
  for (const char* field : {"OBJ_CAPT", "OBJ_TEMPL"}) {
    SCOPED_TRACE(field);
    const QString read = QStringLiteral("select %1 from OBJ where OBJ_ID = :0").arg(field);
    // The value is read before the attempt, so the check after it shows nothing was written.
    const Variant before = Column(read, {Ids::Deal});
    auto obj = Editor<TAtrObj>("OBJ");
    obj->SetRecId(Ids::Deal);
    Set(*obj, field, nul);
    EXPECT_EQ(ErrorOf([&] { Commit(*obj); }), refused("изменить", "OBJ", field));
    EXPECT_EQ(Column(read, {Ids::Deal}), before);
  }
  // A new field's caption.
  const int fields = VarAsInt(Column("select count(*) from FLD"));
  auto fld = Editor<TAtrFld>("FLD");
  // The link runs from FLD's OBJ_ID to its parent, so the new field is created under the deal
  // object.
  fld->SetDefaultValues(Table("FLD")->ParentList.GetByFld(Table("FLD")->GetFldByField("OBJ_ID")),
                        Ids::Deal);
  Set(*fld, "FLD_CAPT", nul);
  Set(*fld, "FLDTYPE_ID", DB->FldTypeToCode(ftString));
  EXPECT_EQ(ErrorOf([&] { Commit(*fld); }), refused("добавить", "FLD", "FLD_CAPT"));
  EXPECT_EQ(VarAsInt(Column("select count(*) from FLD")), fields);
  // Without it the same text is stored.
  Set(*fld, "FLD_CAPT", "Сделка");
  EXPECT_EQ(ErrorOf([&] { Commit(*fld); }), "<no error>");
}

// ---------------------------------------------------------------- fields

TEST_F(SpecialEditors, ANewFieldGetsAColumnNameInUpperCaseOrFromItsKey) {
  // The restart makes the next key 72130, so an empty column name becomes FLD72130.
  rec::Catalogue::Ddl("alter sequence FLD_ID restart with 72129");
  struct Case {
    Variant typed;
    QString stored;
  } cases[] = {{Variant::Null(), "FLD72130"}, {"rdeal_extra", "RDEAL_EXTRA"}};
  for (const Case& c : cases) {
    auto fld = Editor<TAtrFld>("FLD");
    fld->SetDefaultValues(Table("FLD")->ParentList.GetByFld(Table("FLD")->GetFldByField("OBJ_ID")),
                          Ids::Deal);
    Set(*fld, "FLD_CAPT", "Новое поле");
    Set(*fld, "FLDTYPE_ID", DB->FldTypeToCode(ftString));
    Set(*fld, "FLD_FIELD", c.typed);
    Commit(*fld);
    EXPECT_EQ(Column("select FLD_FIELD from FLD where FLD_ID = :0", {fld->RecId()}),
              Variant(c.stored));
    // OBJ_ID comes from the parent link given to SetDefaultValues.
    EXPECT_EQ(Column("select OBJ_ID from FLD where FLD_ID = :0", {fld->RecId()}),
              Variant(Ids::Deal));
  }
}

TEST_F(SpecialEditors, TheFieldTypeDecidesSizeRequirementDefaultAggregateAndFormula) {
  // Each row lists what choosing a type leaves in the size, required, default-zero, aggregate and
  // formula fields.
  struct Case {
    TFldType type;
    Variant size;
    bool notNull, def0, keepsAggregate, keepsFormula;
  } cases[] = {
      {ftString, Variant::Null(), false, false, false, true},
      {ftObjTempl, Variant::Null(), false, false, false, false},
      {ftInt, 0, true, true, true, true},
      {ftNum183, 0, true, true, true, true},
      {ftBoolean, 0, true, true, false, true},
      {ftDate, 0, false, false, false, true},
      {ftPK, 0, true, false, false, false},
      {ftFormula, 0, false, false, false, false},
  };
  for (const Case& c : cases) {
    const std::string what = DB->FldTypeToCapt(c.type).toStdString();
    auto fld = Editor<TAtrFld>("FLD");
    // Starts from a field that has a formula, so the test can show whether a type keeps it.
    fld->SetRecId(Ids::LineTotal);
    ASSERT_EQ(V(*fld, "FLD_HASFRML"), Variant(true));
    Set(*fld, "DEP_ID_AGR", Ids::DealLineLink);
    // An aggregate carries no formula; put one back to see what the type does with it.
    fld->GetByField("FLD_FRML_V")->Formula->Assign(F(Ids::LineTotal)->Formula());
    Set(*fld, "FLD_FRML_V", "формула");
    Set(*fld, "OBJ_ID_V", Ids::Prod);
    // The type is set last, so its rules act on every value set before it.
    Set(*fld, "FLDTYPE_ID", DB->FldTypeToCode(c.type));
    EXPECT_EQ(V(*fld, "FLD_SIZE"), c.size) << what;
    EXPECT_EQ(V(*fld, "FLD_NOTNULL"), Variant(c.notNull)) << what;
    EXPECT_EQ(V(*fld, "FLD_DEF0"), Variant(c.def0)) << what;
    EXPECT_EQ(V(*fld, "DEP_ID_AGR").isNull(), !c.keepsAggregate) << what;
    EXPECT_EQ(V(*fld, "FLD_HASFRML"), Variant(c.keepsFormula)) << what;
    EXPECT_EQ(V(*fld, "FLD_FRML_V"), c.keepsFormula ? Variant("формула") : Variant("")) << what;
    // A non-reference type clears the referenced object and its rule.
    EXPECT_TRUE(V(*fld, "OBJ_ID_V").isNull()) << what;
    EXPECT_TRUE(V(*fld, "FKRULE_ID_V").isNull()) << what;
  }
  // A reference keeps its target; in developer mode a new column is named after its table.
  DevModeScope dev(true);
  auto fld = Editor<TAtrFld>("FLD");
  fld->SetDefaultValues();
  Set(*fld, "OBJ_ID", Ids::Deal);
  Set(*fld, "OBJ_ID_V", Ids::Prod);
  Set(*fld, "FLDTYPE_ID", DB->FldTypeToCode(ftFK));
  EXPECT_EQ(V(*fld, "OBJ_ID_V"), Variant(Ids::Prod));
  Set(*fld, "FLD_FIELD", Variant::Null());
  // The empty column name is filled with the table's prefix, RDEAL_.
  Set(*fld, "FLDTYPE_ID", DB->FldTypeToCode(ftInt));
  EXPECT_EQ(V(*fld, "FLD_FIELD"), Variant("RDEAL_"));
}

TEST_F(SpecialEditors, TheReferencedObjectDecidesCaptionRuleAndOwnership) {
  struct Case {
    const char* table;
    bool dev;
    QString capt;
    TFKRule rule;
    Variant field;
    bool acc;
  } cases[] = {
      {"RPROD", false, "Товар", fkNoAction, "кол", false},  // a reference book
      {"RDEAL", false, "Сделка", fkSetNull, "кол", false},
      {"RDEAL", true, "Сделка", fkSetNull, "RDEAL_ID", false},
      {"USR", false, "Пользователь", fkNoAction, "кол", true},
      {nullptr, false, "Прежний", fkNone, "кол", false},
      {nullptr, true, "Прежний", fkNone, Variant::Null(), false},
  };
  for (const Case& c : cases) {
    DevModeScope dev(c.dev);
    auto fld = Editor<TAtrFld>("FLD");
    fld->SetDefaultValues();
    Set(*fld, "FLD_CAPT", "Прежний");
    Set(*fld, "FLD_FIELD", "кол");
    Set(*fld, "FLD_ACC", true);
    // Choosing the referenced object last lets it override the caption, rule, column name and
    // access flag typed before it.
    Set(*fld, "OBJ_ID_V", c.table ? Variant(Table(c.table)->Id()) : Variant::Null());
    const std::string what = std::string(c.table ? c.table : "none") + (c.dev ? " dev" : "");
    EXPECT_EQ(V(*fld, "FLD_CAPT"), Variant(c.capt)) << what;
    EXPECT_EQ(V(*fld, "FKRULE_ID_V"), DB->FKRuleToCode(c.rule)) << what;
    EXPECT_EQ(V(*fld, "FLD_FIELD"), c.field) << what;
    // Only a reference to the user table keeps FLD_ACC set.
    EXPECT_EQ(V(*fld, "FLD_ACC"), Variant(c.acc)) << what;
  }
}

TEST_F(SpecialEditors, AnAggregateIsReadOnlyWithoutFormulaAndNeedsItsField) {
  auto fld = Editor<TAtrFld>("FLD");
  fld->SetDefaultValues();
  Set(*fld, "OBJ_ID", Ids::Deal);
  Set(*fld, "FLD_CAPT", "Итог");
  Set(*fld, "FLDTYPE_ID", DB->FldTypeToCode(ftNum182));
  // The formula is set before the aggregate link, so the steps below show the link clearing it.
  fld->GetByField("FLD_FRML_V")->Formula->Assign(F(Ids::LineTotal)->Formula());
  Set(*fld, "FLD_FRML_V", "формула");
  EXPECT_EQ(V(*fld, "FLD_HASFRML"), Variant(true));
  // The aggregate link makes both access flags read-only and removes the formula text, the flag
  // and the tree.
  Set(*fld, "DEP_ID_AGR", Ids::DealLineLink);
  EXPECT_EQ(V(*fld, "FLD_ROADDACC"), Variant(true));
  EXPECT_EQ(V(*fld, "FLD_ROEDTACC"), Variant(true));
  EXPECT_EQ(V(*fld, "FLD_FRML_V"), Variant(""));
  EXPECT_EQ(V(*fld, "FLD_HASFRML"), Variant(false));
  EXPECT_EQ(fld->GetByField("FLD_FRML_V")->Formula->FormulaTreeRoot, nullptr);

  // The missing summed field is caught before any write, and the error points at FLD_ID_AGR.
  try {
    Commit(*fld);
    FAIL() << "an aggregate without its field";
  } catch (const ECheckFldException& e) {
    EXPECT_EQ(e.Message(), "Суммирующее поле не указано.");
    EXPECT_EQ(e.AtrItem, fld->GetByField("FLD_ID_AGR"));
  }
  Set(*fld, "FLD_ID_AGR", Ids::LineSum);
  EXPECT_EQ(V(*fld, "FLD_CAPT"), Variant("Сумма")) << "the summed field's caption";
  // Clearing the link clears the summed field and both read-only flags.
  Set(*fld, "DEP_ID_AGR", Variant::Null());
  EXPECT_TRUE(V(*fld, "FLD_ID_AGR").isNull());
  EXPECT_EQ(V(*fld, "FLD_ROADDACC"), Variant(false));
  EXPECT_EQ(V(*fld, "FLD_ROEDTACC"), Variant(false));
  // A summed field chosen without a link cannot be named; the choice is kept.
  EXPECT_EQ(ErrorOf([&] { Set(*fld, "FLD_ID_AGR", Ids::LineSum); }), "Variant is null");
  EXPECT_EQ(V(*fld, "FLD_ID_AGR"), Variant(Ids::LineSum));
}

TEST_F(SpecialEditors, AFieldCardShowsTheFormulaAndTheReferenceOfTheField) {
  struct Case {
    int fld;
    QString formula;
    Variant obj, rule;
  } cases[] = {
      {Ids::LineTotal, "Сумма - Скидка", Variant::Null(), Variant::Null()},
      {Ids::LineProd, "", Ids::Prod, DB->FKRuleToCode(fkNoAction)},
      {Ids::DealOwner, DB->FormulaFuncToCapt(ffCurU), Table("USR")->Id(),
       DB->FKRuleToCode(fkSetNull)},
  };
  // One editor is reused, so each load must replace the previous record's shown values.
  auto fld = Editor<TAtrFld>("FLD");
  for (const Case& c : cases) {
    fld->SetRecId(c.fld);
    EXPECT_EQ(V(*fld, "FLD_FRML_V"), Variant(c.formula)) << c.fld;
    // The shown text and the editor's formula text agree for each field.
    EXPECT_EQ(fld->GetByField("FLD_FRML_V")->Formula->Text(), c.formula) << c.fld;
    EXPECT_EQ(V(*fld, "OBJ_ID_V"), c.obj) << c.fld;
    EXPECT_EQ(V(*fld, "FKRULE_ID_V"), c.rule) << c.fld;
    EXPECT_FALSE(fld->Modified()) << c.fld;
  }
  // The shown formula belongs to the edited field: loading another record evaluates nothing.
  fld->SetRecId(Ids::LineTotal);
  fld->SetRecId(Ids::LineSum);
  EXPECT_EQ(V(*fld, "FLD_FRML_V"), Variant("Количество товара * Цена"));
}

// ---------------------------------------------------------------- links

TEST_F(SpecialEditors, ALinkCardShowsTheChildFieldAndANewLinkIsADetail) {
  auto dep = Editor<TAtrDep>("DEP");
  // The link card shows values taken from the link's child field, and loading it counts as no
  // edit.
  dep->SetRecId(Ids::DealLineLink);
  EXPECT_EQ(V(*dep, "OBJ_ID_V"), Variant(Ids::Line));
  EXPECT_EQ(V(*dep, "FLD_FIELD_V"), Variant("RDEAL_ID"));
  EXPECT_EQ(V(*dep, "FLD_CAPT_V"), Variant("Сделка строки"));
  EXPECT_EQ(V(*dep, "FLD_NOTNULL_V"), Variant(true));
  EXPECT_EQ(V(*dep, "OBJ_ID"), Variant(Ids::Deal));
  EXPECT_FALSE(dep->Modified());

  // The link runs from DEP's OBJ_ID to its parent, so a new link is created under a given object.
  TObjLink* underObj = Table("DEP")->ParentList.GetByFld(Table("DEP")->GetFldByField("OBJ_ID"));
  for (bool devMode : {false, true}) {
    DevModeScope dev(devMode);
    auto fresh = Editor<TAtrDep>("DEP");
    fresh->SetDefaultValues(underObj, Ids::Prod);
    EXPECT_EQ(V(*fresh, "OBJ_ID"), Variant(Ids::Prod));
    // The caption comes from the parent object and is not inserted with the record.
    EXPECT_EQ(V(*fresh, "FLD_CAPT_V"), Variant("Товар"));
    EXPECT_FALSE(fresh->GetByField("FLD_CAPT_V")->ForInsert);
    // The column name is filled only in developer mode.
    EXPECT_EQ(V(*fresh, "FLD_FIELD_V"), devMode ? Variant("RPROD_ID") : Variant::Null());
    for (const char* field : {"FKRULE_ID", "DEP_DET", "DEP_MAIN"})
      EXPECT_TRUE(fresh->GetByField(field)->ForInsert) << field;
    EXPECT_EQ(V(*fresh, "FKRULE_ID"), DB->FKRuleToCode(fkCascade));
    EXPECT_EQ(V(*fresh, "DEP_DET"), Variant(true));
    EXPECT_EQ(V(*fresh, "DEP_MAIN"), Variant(true));
    EXPECT_FALSE(fresh->Modified());
  }
  // Without a parent the new link is not a detail.
  auto plain = Editor<TAtrDep>("DEP");
  plain->SetDefaultValues();
  EXPECT_EQ(V(*plain, "DEP_DET"), Variant(false));
}

// ---------------------------------------------------------------- cards and layouts

TEST_F(SpecialEditors, ANewCardHasASizeAndItsRootControl) {
  // Several new cards are created, so the width range is checked on each.
  for (int i = 0; i < 3; ++i) {
    auto card = Editor<TAtrCard>("CARD");
    card->SetDefaultValues();
    const int width = V(*card, "CARD_WIDTH").toInt();
    EXPECT_EQ(width % 8, 0) << width;
    EXPECT_GE(width, 240);
    EXPECT_LE(width, 320);
    EXPECT_EQ(V(*card, "CARD_HEIGHTATR"), Variant(200));
    EXPECT_EQ(V(*card, "CARD_HEIGHTDET"), Variant(200));
    EXPECT_FALSE(card->Modified());
    Set(*card, "OBJ_ID", Ids::Deal);
    Set(*card, "CARD_CAPT", "Сделка");
    // The commit writes the card together with one root control, which has bounds 1 and 2.
    Commit(*card);
    const int id = card->RecId();
    EXPECT_EQ(Column("select CARD_WIDTH from CARD where CARD_ID = :0", {id}), Variant(width));
    auto s = DB->CreateIBSQLS();
    s->SetSql("select CTRLTRTP_ID, CTRLTREE_LFT, CTRLTREE_RGT from CTRLTREE where CARD_ID = :0");
    s->SetParam("0", id);
    s->ExecQuery();
    ASSERT_FALSE(s->Eof());
    EXPECT_EQ(s->Field(0), DB->CtrlTreeTypeToCode(ctRoot));
    EXPECT_EQ(s->Field(1), Variant(1));
    EXPECT_EQ(s->Field(2), Variant(2));
    s->Next();
    EXPECT_TRUE(s->Eof()) << "one root";
  }
  // An existing card gets no second root when saved.
  auto card = Editor<TAtrCard>("CARD");
  const int existing = VarAsInt(Column("select min(CARD_ID) from CARD"));
  // Saving an existing card adds no control rows.
  card->SetRecId(existing);
  const Variant before = Column("select count(*) from CTRLTREE");
  Set(*card, "CARD_CAPT", "Переименована");
  Commit(*card);
  EXPECT_EQ(Column("select count(*) from CTRLTREE"), before);
}

TEST_F(SpecialEditors, ACardWhoseRootCannotBeStoredIsRolledBackWhole) {
  // This check forbids a right bound of 2, which is exactly what a new root needs, so storing the
  // root fails.
  rec::Catalogue::Ddl(
      "alter table CTRLTREE add constraint CTRLTREE_NO_SMALL_ROOT check (CTRLTREE_RGT <> 2)");
  const Variant cards = Column("select count(*) from CARD");
  auto card = Editor<TAtrCard>("CARD");
  card->SetDefaultValues();
  Set(*card, "OBJ_ID", Ids::Deal);
  Set(*card, "CARD_CAPT", "Без корня");
  // The card's insert is rolled back with the root's, leaving no transaction and no new card.
  EXPECT_THROW(Commit(*card), fb::Error);
  EXPECT_FALSE(DB->InTransaction());
  EXPECT_EQ(Column("select count(*) from CARD"), cards);
  EXPECT_EQ(Column("select count(*) from CARD where CARD_CAPT = 'Без корня'"), Variant(0));
}

TEST_F(SpecialEditors, ANewLayoutStartsWithTheKeyOfTheListedObject) {
  struct Case {
    const char* field;
    int value;
    int key;
  } cases[] = {{"OBJ_ID", Ids::Deal, Ids::DealId}, {"DEP_ID", Ids::DealLineLink, Ids::LineId}};
  for (const Case& c : cases) {
    auto tbl = Editor<TAtrTbl>("TBL");
    tbl->SetDefaultValues();
    Set(*tbl, c.field, c.value);
    Set(*tbl, "TBL_CAPT", "Список");
    Commit(*tbl);
    TTbl layout;
    ASSERT_TRUE(layout.LoadById(tbl->RecId(), true));
    ASSERT_NE(layout.TblTree, nullptr);
    // The new layout has a single root node, bound 1 to 2, on the key field.
    EXPECT_EQ(layout.TblTree->FldId(), c.key) << c.field;
    EXPECT_EQ(layout.TblTree->Lft(), 1);
    EXPECT_EQ(layout.TblTree->Rgt(), 2);
    EXPECT_TRUE(layout.TblTree->TblTreeList.Empty());
  }
}

TEST_F(SpecialEditors, ADetailBookIsEditedLikeAnyRecord) {
  // TAtrDetBook adds no rule that this record trips, so the caption is stored as typed.
  auto book = Editor<TAtrDetBook>("DETBOOK");
  book->SetDefaultValues();
  Set(*book, "OBJ_ID", Ids::Deal);
  Set(*book, "DETBOOK_CAPT", "Строки");
  Commit(*book);
  EXPECT_EQ(Column("select DETBOOK_CAPT from DETBOOK where DETBOOK_ID = :0", {book->RecId()}),
            Variant("Строки"));
}

// ---------------------------------------------------------------- settings and layouts

TEST_F(SpecialEditors, AccessSettingsAreSavedWithNoAccessAsNull) {
  TUOA& uoa = *O(Ids::Line)->UOA();
  uoa.Load(Ids::Second, Ids::Line);
  // A null id means this user has no stored row for the object yet.
  ASSERT_TRUE(uoa.Id().isNull());
  uoa.SetNoOwn(aNoAcc);
  uoa.SetOwn(aEdit);
  uoa.SetAddNew(true);
  // The first save inserts a row and sets its id. No access is stored as NULL.
  rec::InTransaction([&] { uoa.Save(); });
  ASSERT_FALSE(uoa.Id().isNull());
  const Variant id = uoa.Id();
  EXPECT_TRUE(Column("select NOOWNACC_ID from UOA where UOA_ID = :0", {id}).isNull());
  EXPECT_EQ(Column("select OWNACC_ID from UOA where UOA_ID = :0", {id}), DB->AccToCode(aEdit));

  // InitData clears the settings, so the load below reads them back from the row.
  uoa.InitData();
  uoa.Load(Ids::Second, Ids::Line);
  EXPECT_EQ(uoa.Id(), id);
  EXPECT_EQ(uoa.NoOwn(), aNoAcc);
  EXPECT_EQ(uoa.Own(), aEdit);
  EXPECT_TRUE(uoa.AddNew());

  // Saved again: the same row is updated.
  uoa.SetNoOwn(aReadTable);
  uoa.SetOwn(aNoAcc);
  rec::InTransaction([&] { uoa.Save(); });
  EXPECT_EQ(uoa.Id(), id);
  EXPECT_EQ(Column("select NOOWNACC_ID from UOA where UOA_ID = :0", {id}),
            DB->AccToCode(aReadTable));
  EXPECT_TRUE(Column("select OWNACC_ID from UOA where UOA_ID = :0", {id}).isNull());
  EXPECT_EQ(Column("select count(*) from UOA where USR_ID = :0 and OBJ_ID = :1",
                   {Ids::Second, Ids::Line}),
            Variant(1));
}

TEST_F(SpecialEditors, ALayoutTreeIsStoredRenumberedWithNewKeys) {
  auto tbl = Editor<TAtrTbl>("TBL");
  tbl->SetDefaultValues();
  Set(*tbl, "DEP_ID", Ids::DealLineLink);
  Set(*tbl, "TBL_CAPT", "Строки");
  Commit(*tbl);
  TTbl layout;
  ASSERT_TRUE(layout.LoadById(tbl->RecId(), true));
  // The root's key is kept to show that the saved tree uses new keys.
  const int oldRoot = layout.TblTree->Id();
  // Root → quantity, product → (name, currency → base flag)
  auto add = [](TTblTree& AParent, int AFld) {
    auto node = std::make_unique<TTblTree>();
    node->SetFld(F(AFld));
    node->Parent = &AParent;
    return AParent.TblTreeList.Add(std::move(node));
  };
  add(*layout.TblTree, Ids::LineQty);
  TTblTree* prod = add(*layout.TblTree, Ids::LineProd);
  add(*prod, Ids::ProdName);
  TTblTree* curr = add(*prod, Ids::ProdCurr);
  add(*curr, Table("CURR")->GetFldByField("CURR_BASE")->Id());
  // SaveTree renumbers the tree depth-first. Six nodes give the root bounds 1 and 2 × 6 = 12.
  rec::InTransaction([&] { layout.SaveTree(); });

  auto s = DB->CreateIBSQLS();
  s->SetSql(
      "select TBLTREE_ID, FLD_ID, TBLTREE_LFT, TBLTREE_RGT from TBLTREE "
      "where TBL_ID = :0 order by TBLTREE_LFT");
  s->SetParam("0", tbl->RecId());
  QStringList rows;
  for (s->ExecQuery(); !s->Eof(); s->Next()) {
    // No saved row keeps the old root key, because every node is written with a new one.
    EXPECT_NE(s->Field(0), Variant(oldRoot));
    rows << QString("%1:%2-%3")
                .arg(s->Field(1).toInt())
                .arg(s->Field(2).toInt())
                .arg(s->Field(3).toInt());
  }
  EXPECT_EQ(rows.join(" "), QString("%1:1-12 %2:2-3 %3:4-11 %4:5-6 %5:7-10 %6:8-9")
                                .arg(Ids::LineId)
                                .arg(Ids::LineQty)
                                .arg(Ids::LineProd)
                                .arg(Ids::ProdName)
                                .arg(Ids::ProdCurr)
                                .arg(Table("CURR")->GetFldByField("CURR_BASE")->Id()));
  // The long caption joins the captions along the path with '>'.
  EXPECT_EQ(curr->TblTreeList[0]->LongCapt, "Товар строки>Валюта товара>Базовая");
  EXPECT_EQ(layout.TblTree->Lft(), 1);
  EXPECT_EQ(layout.TblTree->Rgt(), 12);
  // Loading the layout again gives a root with its two stored children.
  ASSERT_TRUE(layout.LoadById(tbl->RecId(), true));
  EXPECT_EQ(layout.TblTree->TblTreeList.Count(), 2);
}

}  // namespace
