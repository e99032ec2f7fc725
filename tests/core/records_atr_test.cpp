// Record attributes and the record editor against the engine: value normalisation, change
// notifications, reference lookups, loading, defaults, inserts and updates, checks and rights.
#include <gtest/gtest.h>

#include <QDate>

#include "db/fbclient.h"
#include "meta/formula.h"
#include "records/atr.h"
#include "records/atritem.h"
#include "sql/sqlbuilder.h"
#include "support/recordscatalogue.h"

namespace {

using rec::Ids;

// The tests below share three helpers. Editor builds a TAtr for an object id and may load one
// record. PostCommitted runs Post inside rec::InTransaction and lets its exceptions escape to the
// caller. DealColumn reads one RDEAL column straight from the database, so what the editor posted
// is checked apart from the editor.
class Records : public RecordsTest {
 protected:
  // A record editor on an object with one record loaded (or none).
  static std::unique_ptr<TAtr> Editor(int AObj, int ARecId = 0) {
    // The caller owns the editor; each test keeps it alive for as long as it reads the editor's
    // items.
    auto atr = std::make_unique<TAtr>();
    atr->SetObj(O(AObj));
    // The items are flagged ForCard before any record is loaded, so the SetRecId on the next step
    // reads them; without the flag, a field that no formula reads stays null after loading.
    for (const auto& item : *atr) item->ForCard = true;
    // A zero ARecId leaves the editor without a record, which is the state the insert tests need
    // before SetDefaultValues.
    if (ARecId) atr->SetRecId(ARecId);
    return atr;
  }

  // Posts inside a write bracket that is rolled back when posting fails.
  static void PostCommitted(TAtr& AAtr) {
    // Failures from Post reach the test unchanged, so the tests catch ECheckFldException or
    // compare its text through ErrorOf.
    rec::InTransaction([&] { AAtr.Post(); });
  }

  // The column name is pasted into the SQL text and only the id goes in as parameter :0, so
  // AColumn must be a literal column name.
  static Variant DealColumn(int AId, const char* AColumn) {
    return rec::Scalar(QStringLiteral("select %1 from RDEAL where RDEAL_ID = :0").arg(AColumn),
                       {AId});
  }
};

// ---------------------------------------------------------------- attributes

TEST_F(Records, WritingAValueNormalisesItByFieldType) {
  // Fixed-point fields hold exact fixed-point values.
  auto Fixed = [](const char* AText) { return Variant(Variant(AText).toFixed()); };
  // The rate field has no Ids constant, so it is looked up by table and field; the cases mark it
  // with fld 0, and the loop const_casts it for TAtrItem::Fld.
  const TFld* num184 = DB->ObjList->GetObjByTable("CURRATE")->GetFldByField("CURRATE_VALUE");
  // From the cases: price rounds to two places (2.345 to 2.35, 1.005 to 1.01), line quantity to
  // three (1/3 to 0.333, -0.0005 to -0.001) and the rate to four (1.23456 to 1.2346).
  struct Case {
    int fld;  // 0: the four-decimal rate
    Variant in;
    Variant out;
  } cases[] = {
      {Ids::DealFlag, 1, true},
      {Ids::DealFlag, "1", true},
      {Ids::DealFlag, 0, false},
      {Ids::DealFlag, " 0 ", false},
      {Ids::DealFlag, true, true},
      {Ids::DealFlag, false, false},
      {Ids::DealFlag, 1.0, true},
      {Ids::DealFlag, Variant::Null(), Variant::Null()},
      {Ids::ProdPrice, 2.345, Fixed("2.35")},
      {Ids::ProdPrice, -2.345, Fixed("-2.35")},
      {Ids::ProdPrice, "2.345", Fixed("2.35")},
      {Ids::ProdPrice, 1.005, Fixed("1.01")},  // on the decimal value, as typed text is rounded
      {Ids::ProdPrice, -1.005, Fixed("-1.01")},
      {Ids::ProdPrice, 7, Fixed("7")},
      {Ids::LineQty, 1.0 / 3, Fixed("0.333")},
      {Ids::LineQty, -0.0005, Fixed("-0.001")},
      {0, 7, Fixed("7")},
      {0, 1.23456, Fixed("1.2346")},
      {Ids::DealName, 12, 12},
      {Ids::DealName, Variant::Null(), Variant::Null()},
  };
  for (const Case& c : cases) {
    // Each case uses a fresh item, so no value from an earlier case can carry over.
    TAtrItem item;
    item.Fld = c.fld ? F(c.fld) : const_cast<TFld*>(num184);
    item.SetValue(c.in);
    const std::string what =
        item.Fld->Capt().toStdString() + " <- " + c.in.toString().toStdString();
    // Types are compared first, so an equal value of another type fails; only expected doubles get
    // the 1e-9 tolerance, and every other type is compared exactly.
    EXPECT_EQ(item.Value().type(), c.out.type()) << what;
    if (c.out.type() == Variant::Type::Double)
      EXPECT_NEAR(item.Value().toDouble(), c.out.toDouble(), 1e-9) << what;
    else
      EXPECT_EQ(item.Value(), c.out) << what;
  }
}

TEST_F(Records, AValueThatDoesNotFitKeepsThePreviousOne) {
  TAtrItem flag;
  flag.Fld = F(Ids::DealFlag);
  flag.SetValue(true);
  // Each rejected value must raise the message with its own text inserted and must leave the flag
  // at the true set just before.
  for (const Variant& bad : {Variant(2), Variant("да"), Variant(-1)}) {
    EXPECT_EQ(ErrorOf([&] { flag.SetValue(bad); }),
              QStringLiteral("TAtrItem.SetValue: Недопустимое значение \"%1\" для логического поля "
                             "\"Отметка\".")
                  .arg(bad.toString()));
    EXPECT_EQ(flag.Value(), Variant(true));
  }
  TAtrItem price;
  price.Fld = F(Ids::ProdPrice);
  price.SetValue(5);
  // A non-numeric text for a fixed-point field fails as EVariantError, not with the boolean
  // field's message, and the earlier 5 stays.
  EXPECT_THROW(price.SetValue("пять"), EVariantError);
  EXPECT_EQ(price.Value(), Variant(5.0));
  TAtrItem empty;
  empty.Fld = F(Ids::DealCnt);
  // On an item never set, the integer and boolean getters throw, while the string getter returns
  // an empty string.
  EXPECT_EQ(ErrorOf([&] { empty.AsInteger(); }), "Variant is null");
  EXPECT_EQ(ErrorOf([&] { empty.AsBoolean(); }), "Variant is null");
  EXPECT_EQ(empty.AsString(), "");
}

TEST_F(Records, InitialisingIsNoChangeAndTheControlIsNotToldBackItsOwnEdit) {
  struct Case {
    const char* name;
    int fld;
    std::function<void(TAtrItem&)> write;
    // The expected outcomes of each write: the Modified and ForInsert flags, and whether OnChange
    // and OnChangeForWinCtrlTree each fired once.
    bool modified, forInsert, onChange, onControl;
  } cases[] = {
      {"init", Ids::DealName, [](TAtrItem& A) { A.InitValue("x", false); }, false, false, false,
       true},
      {"init for insert", Ids::DealName, [](TAtrItem& A) { A.InitValue("x", true); }, false, true,
       false, true},
      {"ordinary", Ids::DealName, [](TAtrItem& A) { A.SetValue("x"); }, true, true, true, true},
      {"from the control", Ids::DealName,
       [](TAtrItem& A) {
         // With ctWinCtrlTree set during the write, OnChange still fires but the control's own
         // callback stays silent; ctNone is restored afterwards, as the loop checks.
         A.ChangeType = TChangeType::ctWinCtrlTree;
         A.SetValue("x");
         A.ChangeType = TChangeType::ctNone;
       },
       true, true, true, false},
      {"virtual", Ids::DealVirt, [](TAtrItem& A) { A.SetValue("x"); }, true, false, true, true},
      {"aggregate", Ids::DealSum, [](TAtrItem& A) { A.SetValue(1); }, true, false, true, true},
  };
  for (const Case& c : cases) {
    TAtrItem item;
    item.Fld = F(c.fld);
    int changes = 0, shown = 0;
    item.OnChange = [&](TAtrItem* A) {
      EXPECT_EQ(A, &item);
      ++changes;
    };
    item.OnChangeForWinCtrlTree = [&](TAtrItem*) { ++shown; };
    c.write(item);
    EXPECT_EQ(item.Modified, c.modified) << c.name;
    EXPECT_EQ(item.ForInsert, c.forInsert) << c.name;
    EXPECT_EQ(changes, c.onChange ? 1 : 0) << c.name;
    EXPECT_EQ(shown, c.onControl ? 1 : 0) << c.name;
    // ForUpdate holds only for the modified ordinary name; the virtual and aggregate fields are
    // modified too but never updated.
    EXPECT_EQ(item.ForUpdate(), c.modified && c.fld == Ids::DealName) << c.name;
    EXPECT_EQ(item.ChangeType, TChangeType::ctNone) << c.name;
  }
  // The old value follows initialisations only, also when one fails.
  TAtrItem flag;
  flag.Fld = F(Ids::DealFlag);
  flag.InitValue(true, false);
  flag.SetValue(false);
  EXPECT_EQ(flag.OldValue(), Variant(true));
  // The boolean field refuses 5 through InitValue with ExceptionPos.
  EXPECT_THROW(flag.InitValue(5, true), ExceptionPos);
  EXPECT_EQ(flag.OldValue(), Variant(true));
  // A failed InitValue must also leave ChangeType back at ctNone.
  EXPECT_EQ(flag.ChangeType, TChangeType::ctNone);
}

TEST_F(Records, AReferenceKeepsTheValuesItsFormulasReadThroughIt) {
  auto line = Editor(Ids::Line, 1);
  TAtrItem& prod = *line->GetByFld(F(Ids::LineProd));
  TAtrItem& deal = *line->GetByFld(F(Ids::LineDeal));
  // Price and currency of the product share one lookup; the deal's date has its own.
  ASSERT_EQ(prod.FldValueList().size(), 2u);
  ASSERT_EQ(deal.FldValueList().size(), 1u);
  // This renders the looked-up values as FIELD=value pairs in FldValueList order, so the expected
  // strings fix that order as well.
  auto values = [&](const TAtrItem& A) {
    QStringList v;
    for (const auto& fv : A.FldValueList()) v << fv->Fld->Field() + "=" + fv->Value.toString();
    return v.join(", ");
  };
  // The product's currency is compared with the catalogue's base currency id instead of a fixed
  // number.
  const QString base = rec::Catalogue::BaseCurr().toString();
  EXPECT_EQ(values(prod), "RPROD_PRICE=10, CURR_ID=" + base);
  EXPECT_EQ(values(deal), "RDEAL_DATE=15.01.2026");
  // The deal is access-controlled: its owner comes first, each value from its own column.
  EXPECT_EQ(deal.LookupSQL().OwnSQLFldIndex, 0);
  EXPECT_EQ(deal.LookupSQL().SQLFldList.size(), 2u);

  // SetValue reruns the lookup, giving product 2 a price of 2.5 in Usd; InitValue with product 3
  // does the same, giving 3 in Eur.
  prod.SetValue(2);
  EXPECT_EQ(values(prod), "RPROD_PRICE=2.5, CURR_ID=" + QString::number(Ids::Usd));
  prod.InitValue(3, false);
  EXPECT_EQ(values(prod), "RPROD_PRICE=3, CURR_ID=" + QString::number(Ids::Eur));
  // A null reference and a key with no product (404) both clear every looked-up value instead of
  // keeping the previous ones.
  prod.SetValue(Variant::Null());
  EXPECT_EQ(values(prod), "RPROD_PRICE=, CURR_ID=");
  prod.SetValue(404);
  EXPECT_EQ(values(prod), "RPROD_PRICE=, CURR_ID=") << "no such product";

  TFormulaTree stranger;
  // A formula node never registered with this item is refused with an error instead of being
  // answered with null.
  EXPECT_EQ(ErrorOf([&] { prod.GetFldValue(&stranger); }),
            "Ошибка при получении значения поля-ссылки - не найден элемент формулы.");
}

TEST_F(Records, OperandsShareALookupValueOnlyThroughTheSamePath) {
  // This builds a formula node that reads AFld through the reference chain APath. The two owner
  // nodes share one path and so share one lookup value; the manager node reaches the same user
  // field by another reference and gets its own. That gives two values, the first serving two
  // nodes.
  auto node = [](int AFld, std::initializer_list<int> APath) {
    auto n = std::make_unique<TFormulaTree>();
    n->SetFldValue(F(AFld));
    for (int id : APath) n->Path.Add(F(id));
    return n;
  };
  const int usrName = DB->ObjList->GetObjByTable("USR")->GetFldByField("USR_NAME")->Id();
  auto owner1 = node(usrName, {Ids::LineDeal, Ids::DealOwner});
  auto owner2 = node(usrName, {Ids::LineDeal, Ids::DealOwner});
  auto manager = node(usrName, {Ids::LineDeal, Ids::DealMgr});
  TAtrItem deal;
  deal.Fld = F(Ids::LineDeal);
  deal.AddFormulaTree(owner1.get());
  deal.AddFormulaTree(owner2.get());
  deal.AddFormulaTree(manager.get());
  ASSERT_EQ(deal.FldValueList().size(), 2u);
  EXPECT_EQ(deal.FldValueList()[0]->FormulaTreeList.size(), 2u);
  // Making deal 2's manager user 1 makes owner and manager differ, so a value wrongly shared
  // between the two paths would show.
  rec::InTransaction([] { rec::Write("update RDEAL set RDEAL_MGR = 1 where RDEAL_ID = 2"); });
  deal.SetValue(2);
  EXPECT_EQ(deal.GetFldValue(owner1.get()), Variant("Второй"));
  EXPECT_EQ(deal.GetFldValue(owner2.get()), Variant("Второй"));
  EXPECT_EQ(deal.GetFldValue(manager.get()), Variant("Администратор"));
}

// ---------------------------------------------------------------- loading

TEST_F(Records, LoadingReadsTheShownFieldsAndRemembersTheRecord) {
  auto deal = Editor(Ids::Deal, 1);
  EXPECT_EQ(deal->RecId(), 1);
  EXPECT_FALSE(deal->New);
  EXPECT_FALSE(deal->Modified());
  EXPECT_EQ(deal->GetByField("RDEAL_NAME")->Value(), Variant("Первая"));
  EXPECT_EQ(deal->GetByField("RDEAL_DATE")->Value(), Variant(QDate(2026, 1, 15)));
  EXPECT_EQ(deal->GetByField("RDEAL_SUM")->Value(), Variant(20.0));
  EXPECT_EQ(deal->GetByField("RDEAL_FLAG")->Value(), Variant(false));
  EXPECT_EQ(deal->GetByField("RDEAL_NAME")->OldValue(), Variant("Первая"));

  // A missing key raises the not-found error and leaves the record loaded before it, its id and
  // its values, in place.
  EXPECT_EQ(ErrorOf([&] { deal->SetRecId(999); }),
            "TAtr.SetRecId: Запись объекта \"Сделка\" с кодом \"999\" не найдена.");
  EXPECT_EQ(deal->RecId(), 1);
  EXPECT_EQ(deal->GetByField("RDEAL_NAME")->Value(), Variant("Первая"));

  // Fields neither shown nor read by formulas are not loaded.
  TAtr plain;
  plain.SetObj(O(Ids::Deal));
  plain.SetRecId(1);
  EXPECT_TRUE(plain.GetByField("RDEAL_NAME")->Value().isNull());
  EXPECT_EQ(plain.GetByField("RDEAL_DATE")->Value(), Variant(QDate(2026, 1, 15)))
      << "a formula field is read";
}

TEST_F(Records, NothingToReadRunsNoSelect) {
  // A catalogue object has no access columns; without shown fields there is nothing to read,
  // so even a missing key is not noticed.
  TAtr curr;
  curr.SetObj(DB->ObjList->GetObjByTable("CURR"));
  // The check below counts the captured messages that begin with the caption of the card select.
  DebugMessages debug;
  curr.SetRecId(424242);
  EXPECT_EQ(curr.RecId(), 424242);
  EXPECT_FALSE(curr.New);
  EXPECT_TRUE(debug.Starting("Запрос получения карточки объекта").size() == 1);
}

TEST_F(Records, LoadingShowsTheGeneratedSelect) {
  auto deal = Editor(Ids::Deal);
  DebugMessages debug;
  deal->SetRecId(1);
  // The caption names the object and ends in two carriage returns; after it must come exactly the
  // text of Sql().GetSelectSQL().
  const QStringList shown = debug.Starting("Запрос получения карточки объекта \"Сделка\"\r\r");
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0],
            "Запрос получения карточки объекта \"Сделка\"\r\r" + deal->Sql().GetSelectSQL());
  // Each selected column is qualified by its alias and followed by the field caption as an SQL
  // comment.
  EXPECT_TRUE(shown[0].contains("T0.RDEAL_NAME /* Название */")) << shown[0].toStdString();
}

// ---------------------------------------------------------------- defaults and insert

TEST_F(Records, DefaultsAreZeroForDef0FieldsNullOtherwiseAndComputedFormulas) {
  auto deal = Editor(Ids::Deal);
  // SetDefaultValues turns the editor into a new record without counting as a modification.
  deal->SetDefaultValues();
  EXPECT_TRUE(deal->New);
  EXPECT_FALSE(deal->Modified());
  struct Case {
    const char* field;
    Variant value;
    bool forInsert;
  } cases[] = {
      {"RDEAL_ID", Variant::Null(), false},
      {"RDEAL_NAME", Variant::Null(), false},
      {"RDEAL_CNT", 0, false},
      {"RDEAL_FLAG", false, false},
      {"RDEAL_SUM", 0, false},
      // Computed: today and the author; written by the insert.
      {"RDEAL_DATE", QDate::currentDate(), true},
      {"USR_ID", Ids::Admin, true},
  };
  // Id and name default to null; the count, sum and flag default to zero or false. Only the
  // computed date and author are marked ForInsert.
  for (const Case& c : cases) {
    EXPECT_EQ(deal->GetByField(c.field)->Value(), c.value) << c.field;
    EXPECT_EQ(deal->GetByField(c.field)->ForInsert, c.forInsert) << c.field;
  }
}

TEST_F(Records, ANewRecordTakesItsKeyFromTheSequenceOrFromTheCaller) {
  // The post runs once with key 0, where the sequence supplies the key, and once with the caller's
  // key 500.
  for (int callerKey : {0, 500}) {
    auto deal = Editor(Ids::Deal);
    deal->SetDefaultValues();
    deal->GetByField("RDEAL_NAME")->SetValue("Новая");
    if (callerKey) deal->GetByField("RDEAL_ID")->SetValue(callerKey);
    PostCommitted(*deal);
    // With no key from the caller, the key expected from the sequence in this catalogue is 100.
    const int key = callerKey ? callerKey : 100;
    EXPECT_EQ(deal->RecId(), key);
    EXPECT_TRUE(deal->New) << "still new: derived editors test it after posting";
    EXPECT_EQ(deal->GetByField("RDEAL_ID")->Value(), Variant(key));
    EXPECT_EQ(DealColumn(key, "RDEAL_NAME"), Variant("Новая"));
    EXPECT_EQ(DealColumn(key, "RDEAL_DATE"), Variant(QDate::currentDate()));
    EXPECT_EQ(DealColumn(key, "USR_ID"), Variant(Ids::Admin));
    EXPECT_EQ(DealColumn(key, "RDEAL_CNT"), Variant(0)) << "the column's own default";
    // The written record loads as it was posted.
    deal->SetRecId(key);
    EXPECT_FALSE(deal->New);
    EXPECT_EQ(deal->GetByField("RDEAL_NAME")->Value(), Variant("Новая"));
  }
}

TEST_F(Records, TextLongerThanItsSizeIsRefusedEmptyTextIsNullDatesAreDates) {
  auto deal = Editor(Ids::Deal);
  deal->SetDefaultValues();
  deal->GetByField("RDEAL_NAME")->SetValue("Очень длинное имя");
  // The empty note is expected to reach its column as null.
  deal->GetByField("RDEAL_NOTE")->SetValue("");
  // A date written as ISO text is stored as a date.
  deal->GetByField("RDEAL_DATE")->SetValue("2026-05-01");
  deal->GetByField("RDEAL_VIRT_V")->SetValue("никуда");  // has no column
  // Refused by name, never cut.
  try {
    PostCommitted(*deal);
    FAIL() << "a name longer than its field";
  } catch (const ECheckFldException& e) {
    EXPECT_EQ(e.Message(),
              "Невозможно добавить запись для объекта \"Сделка\", т.к. значение поля "
              "\"Название\" длиннее допустимого (размер поля — 10, длина значения — 17).");
    EXPECT_EQ(e.AtrItem, deal->GetByField("RDEAL_NAME"));
  }
  // The refused post wrote nothing: there is no RDEAL row at or above 100, the key the sequence
  // would give.
  EXPECT_FALSE(rec::Scalar("select count(*) from RDEAL where RDEAL_ID >= 100").toBool());
  // Ten characters, exactly the field's size, are accepted.
  deal->GetByField("RDEAL_NAME")->SetValue("Очень длин");
  PostCommitted(*deal);
  EXPECT_EQ(DealColumn(100, "RDEAL_NAME"), Variant("Очень длин"));
  EXPECT_TRUE(DealColumn(100, "RDEAL_NOTE").isNull());
  EXPECT_EQ(DealColumn(100, "RDEAL_DATE"), Variant(QDate(2026, 5, 1)));
}

TEST_F(Records, RequiredValuesNameTheirAttribute) {
  auto deal = Editor(Ids::Deal);
  deal->SetDefaultValues();
  try {
    PostCommitted(*deal);
    FAIL() << "posted without a name";
  } catch (const ECheckFldException& e) {
    EXPECT_EQ(e.Message(),
              "Невозможно добавить запись для объекта \"Сделка\", т.к. для поля \"Название\" не "
              "указано значение.");
    EXPECT_EQ(e.AtrItem, deal->GetByField("RDEAL_NAME"));
  }
  EXPECT_FALSE(rec::Scalar("select count(*) from RDEAL where RDEAL_ID >= 100").toBool());

  // On a loaded record, the same check speaks of changing the record instead of adding it.
  auto loaded = Editor(Ids::Deal, 1);
  loaded->GetByField("RDEAL_NAME")->SetValue(Variant::Null());
  try {
    PostCommitted(*loaded);
    FAIL() << "cleared a required value";
  } catch (const ECheckFldException& e) {
    EXPECT_EQ(e.Message(),
              "Невозможно изменить запись для объекта \"Сделка\", т.к. для поля \"Название\" не "
              "указано значение.");
    EXPECT_EQ(e.AtrItem, loaded->GetByField("RDEAL_NAME"));
  }
  // A required field left empty but untouched is not examined on update.
  F(Ids::DealNote)->Set("FLD_NOTNULL", true);
  auto untouched = Editor(Ids::Deal, 1);
  untouched->GetByField("RDEAL_NAME")->SetValue("Другое");
  PostCommitted(*untouched);
  EXPECT_EQ(DealColumn(1, "RDEAL_NAME"), Variant("Другое"));
}

// ---------------------------------------------------------------- update

TEST_F(Records, AnUpdateWritesOnlyTheModifiedColumns) {
  auto deal = Editor(Ids::Deal, 1);
  // Changed by someone else after loading: the editor must not write its stale copy back.
  rec::InTransaction(
      [] { rec::Write("update RDEAL set RDEAL_NAME = 'Чужая' where RDEAL_ID = 1"); });
  deal->GetByField("RDEAL_NOTE")->SetValue("важно");
  DebugMessages debug;
  PostCommitted(*deal);
  EXPECT_EQ(DealColumn(1, "RDEAL_NOTE"), Variant("важно"));
  // The other user's name survives because this editor never modified its name.
  EXPECT_EQ(DealColumn(1, "RDEAL_NAME"), Variant("Чужая"));
  const QStringList shown = debug.Starting("Запрос обновления карточки объекта \"Сделка\"\r\r");
  ASSERT_EQ(shown.size(), 1);
  // The statement sets RDEAL_NOTE alone, with its caption as an SQL comment, keyed by parameter :0
  // and broken by CR LF.
  EXPECT_EQ(shown[0],
            "Запрос обновления карточки объекта \"Сделка\"\r\r"
            "update\r\n  RDEAL T0\r\nset\r\n  T0.RDEAL_NOTE = :RDEAL_NOTE /* Примечание */\r\n"
            "where\r\n  T0.RDEAL_ID = :0\r\n");
}

TEST_F(Records, AnUnmodifiedRecordRunsNoStatement) {
  // The trigger makes every update of RDEAL fail, so a post that succeeds proves that no update
  // ran.
  rec::Catalogue::Ddl("create exception RDEAL_TOUCHED 'touched'");
  rec::Catalogue::Ddl(
      "create trigger RDEAL_NOUPDATE for RDEAL before update as begin exception RDEAL_TOUCHED; "
      "end");
  auto deal = Editor(Ids::Deal, 1);
  EXPECT_NO_THROW(PostCommitted(*deal));
  // Setting the note and then clearing it gives back the same null, but the attribute stays
  // modified, so the post updates and the trigger throws.
  deal->GetByField("RDEAL_NOTE")->SetValue("x");
  deal->GetByField("RDEAL_NOTE")->SetValue(Variant::Null());
  EXPECT_THROW(PostCommitted(*deal), fb::Error)
      << "a modified record is written, even back to null";
}

TEST_F(Records, DerivedValuesFollowTheDetailRows) {
  auto deal = Editor(Ids::Deal, 1);
  deal->GetByField("RDEAL_NOTE")->SetValue("правка");
  auto line = Editor(Ids::Line);
  // The new line is bound to deal 1 through the deal-to-line link before its product and quantity
  // are set.
  line->SetDefaultValues(DB->ObjList->GetObjLinkById(Ids::DealLineLink), 1);
  line->GetByField("RPROD_ID")->SetValue(1);
  line->GetByField("RLINE_QTY")->SetValue(1);
  PostCommitted(*line);
  // The posted line adds 10 to deal 1 in the database, but the open editor still shows the 20 it
  // loaded.
  EXPECT_EQ(deal->GetByField("RDEAL_SUM")->Value(), Variant(20.0));
  DebugMessages debug;
  deal->RefreshArgFlieds();
  // The refresh rereads only the aggregate fields, in one select: the sum becomes 30, while the
  // note edit not yet posted is kept.
  EXPECT_EQ(deal->GetByField("RDEAL_SUM")->Value(), Variant(30.0));
  EXPECT_EQ(deal->GetByField("RDEAL_NOTE")->Value(), Variant("правка")) << "only aggregates reload";
  EXPECT_TRUE(deal->GetByField("RDEAL_NOTE")->Modified);
  EXPECT_EQ(debug.Starting("Запрос получения суммирующих полей карточки объекта \"Сделка\"").size(),
            1);
}

// ---------------------------------------------------------------- rights

TEST_F(Records, TheSecondUserReadsAllDealsEditsOwnedOnesAndAddsNone) {
  // Setting the current user id directly changes the rights that later posts and CanAcc calls
  // check.
  DB->CurrentUserId = Ids::Second;
  auto fresh = Editor(Ids::Deal);
  fresh->SetDefaultValues();
  fresh->GetByField("RDEAL_NAME")->SetValue("Моя");
  // The right to add is checked when posting, after the defaults and the name were already set.
  EXPECT_EQ(ErrorOf([&] { PostCommitted(*fresh); }),
            "У вас нет доступа добавлять записи в объект \"Сделка\".");

  struct Case {
    int deal;
    bool edit;
  } cases[] = {{1, true}, {2, true}, {3, false}};  // owned, owned by the user, ownerless
  for (const Case& c : cases) {
    auto deal = Editor(Ids::Deal, c.deal);
    // Every deal here can be read, none has full access, and edit access follows the cases'
    // expectation.
    EXPECT_TRUE(deal->CanAcc(aReadCard)) << c.deal;
    EXPECT_EQ(deal->CanAcc(aEdit), c.edit) << c.deal;
    EXPECT_FALSE(deal->CanAcc(aFull)) << c.deal;
    deal->GetByField("RDEAL_NOTE")->SetValue("второй");
    if (c.edit) {
      PostCommitted(*deal);
      EXPECT_EQ(DealColumn(c.deal, "RDEAL_NOTE"), Variant("второй"));
    } else {
      EXPECT_EQ(ErrorOf([&] { PostCommitted(*deal); }),
                "У вас нет доступа редактировать эту запись объекта \"Сделка\".");
      // A refused post leaves the column as it was.
      EXPECT_TRUE(DealColumn(c.deal, "RDEAL_NOTE").isNull());
    }
  }
  // Without any settings on an object nothing can be read.
  auto line = Editor(Ids::Line);
  // Missing read rights show up as the same not-found error as a missing key.
  EXPECT_EQ(ErrorOf([&] { line->SetRecId(1); }),
            "TAtr.SetRecId: Запись объекта \"Строка сделки\" с кодом \"1\" не найдена.");
}

// ---------------------------------------------------------------- copying

TEST_F(Records, RowObjectsCopyInAndOut) {
  auto deal = Editor(Ids::Deal, 1);
  // A TSObj whose constructor adds field-name and value pairs serves as the source row.
  class Row : public TSObj {
   public:
    Row() {
      AddPair("RDEAL_NOTE", "из строки");
      AddPair("RDEAL_CNT", 4);
    }
  } row;
  // The copied attributes count as edits: the note becomes modified and the count is marked
  // ForInsert. The name, absent from the row, stays untouched.
  deal->CopyDataFrom(row);
  EXPECT_TRUE(deal->GetByField("RDEAL_NOTE")->Modified);
  EXPECT_TRUE(deal->GetByField("RDEAL_CNT")->ForInsert);
  EXPECT_FALSE(deal->GetByField("RDEAL_NAME")->Modified);

  TSObj all;
  all.AddAllFld(*O(Ids::Deal));
  // Passing false copies out only the modified attributes; passing true also copies the unchanged
  // loaded name.
  deal->CopyDataTo(all, false);
  EXPECT_EQ(all.FldByField("RDEAL_NOTE").Value, Variant("из строки"));
  EXPECT_EQ(all.FldByField("RDEAL_CNT").Value, Variant(4));
  EXPECT_TRUE(all.FldByField("RDEAL_NAME").Value.isNull()) << "only modified attributes";
  deal->CopyDataTo(all, true);
  EXPECT_EQ(all.FldByField("RDEAL_NAME").Value, Variant("Первая"));

  class Stranger : public TSObj {
   public:
    Stranger() { AddPair("NO_SUCH", 1); }
  } stranger;
  // An unknown field name fails in the object's field lookup, and its message reaches the caller.
  EXPECT_EQ(ErrorOf([&] { deal->CopyDataFrom(stranger); }),
            "TObj.GetFldByField: В объекте \"Сделка\" поле с именем \"NO_SUCH\" не найдено.");
}

TEST_F(Records, WritesShowTheirStatements) {
  DebugMessages debug;
  auto deal = Editor(Ids::Deal);
  deal->SetDefaultValues();
  deal->GetByField("RDEAL_NAME")->SetValue("Показ");
  PostCommitted(*deal);
  // The insert is logged as its caption followed by the statement, broken by CR LF.
  const QStringList inserts = debug.Starting("Запрос добавления для объекта \"Сделка\"\r\r");
  ASSERT_EQ(inserts.size(), 1);
  EXPECT_TRUE(inserts[0].contains("insert into\r\n  RDEAL\r\n(\r\n"));
  EXPECT_FALSE(inserts[0].contains("RDEAL_CNT")) << "untouched defaults are the database's";
  auto line = Editor(Ids::Line, 1);
  // Clearing the messages leaves only those from the reference lookup that SetValue on the product
  // runs.
  debug.Messages.clear();
  line->GetByField("RPROD_ID")->SetValue(2);
  EXPECT_EQ(
      debug.Starting("Запрос получения значений поля-ссылки \"Товар строки\"\r\rselect").size(), 1);
}

}  // namespace
