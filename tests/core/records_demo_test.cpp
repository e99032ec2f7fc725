// The record editor on the demo application: deals, their product lines and payments, the
// currencies, and what the demo users may do with them.
#include <gtest/gtest.h>

#include <QDate>

#include "db/fbclient.h"
#include "meta/obj.h"
#include "records/atr.h"
#include "records/atritem.h"
#include "records/currrate.h"
#include "records/writebracket.h"
#include "support/demodb.h"
#include "support/expect.h"
#include "support/recordscatalogue.h"

namespace {

using rec::Scalar;

// Fixture for the demo database. Each test starts logged in with the login chosen in SetUp, and
// tests that check another role log in again. The helpers find deals and currencies through SQL by
// currency code, so the tests never hard-code a demo key.
class DemoRecords : public DemoDbTest {
 protected:
  void SetUp() override {
    // The base setup runs first so that the demo database is ready before any login is attempted.
    DemoDbTest::SetUp();
    LoginAs("zuvard");
  }

  // Finds a child link of the DEAL object by its string id. Passing that link to SetDefaultValues
  // creates the new record under a deal, so the link's field receives the deal's key.
  static TObjLink* Link(const char* ASId) { return Obj("DEAL")->ChildList.GetBySId(ASId); }
  // The first deal in a currency, by its code.
  static int DealIn(const char* ACode) {
    // min(DEAL_ID) picks the lowest-keyed deal whose currency has the given code. The join through
    // CURR lets callers name a currency by code instead of by key.
    return VarAsInt(
        Scalar("select min(D.DEAL_ID) from DEAL D join CURR C on C.CURR_ID = D.CURR_ID "
               "where C.CURR_CODE = :0",
               {ACode}));
  }
  // Returns the currency key as a Variant, so it compares directly with an editor's CURR_ID value
  // without conversion.
  static Variant Curr(const char* ACode) {
    return Scalar("select CURR_ID from CURR where CURR_CODE = :0", {ACode});
  }
};

TEST_F(DemoRecords, ANewLineStartsFromDefaultsUnderItsDealAndAddsToItsTotal) {
  // A USD deal is used because its rate differs from one, so the price conversion below changes
  // the number.
  const int deal = DealIn("USD");
  auto line = Editor("DEALPROD");
  // Giving both the link and the deal key makes the editor fill DEAL_ID from the parent, as a line
  // added from the deal's card would be.
  line->SetDefaultValues(Link("DealProd"), deal);
  // The reference to the deal is written through the link; sums start at zero and are left to
  // the database; the price waits for a product.
  EXPECT_EQ(V(*line, "DEAL_ID"), Variant(deal));
  // ForInsert marks which values the insert statement carries. The parent reference does, and the
  // zero sums checked next do not.
  EXPECT_TRUE(line->GetByField("DEAL_ID")->ForInsert);
  for (const char* field : {"DEALPROD_PAID", "DEALPROD_SHPD"}) {
    EXPECT_EQ(V(*line, field), Variant(0)) << field;
    EXPECT_FALSE(line->GetByField(field)->ForInsert) << field;
  }
  EXPECT_TRUE(V(*line, "DEALPROD_SHIP").isNull());
  EXPECT_TRUE(V(*line, "DEALPROD_PRICE").isNull());
  // Filling defaults alone does not count as an edit, so an untouched new line reports itself
  // unmodified.
  EXPECT_FALSE(line->Modified());

  // Quantity is required.
  const Variant next = Scalar("select gen_id(DEALPROD_ID, 0) + 1 from RDB$DATABASE");
  // The product is set first so that the quantity is the only required value still missing.
  // Setting it also fires the price formula checked further down.
  line->GetByField("PROD_ID")->SetValue(8);
  try {
    // The required-field check runs before anything is written and throws ECheckFldException
    // instead of sending an insert.
    Commit(*line);
    FAIL() << "a line without quantity";
  } catch (const ECheckFldException& e) {
    EXPECT_EQ(e.Message(),
              "Невозможно добавить запись для объекта \"Товар сделки\", т.к. для поля "
              "\"Количество\" не указано значение.");
    // The exception points at the editor's own item for the quantity field, which lets a caller
    // focus that control.
    EXPECT_EQ(e.AtrItem, line->GetByField("DEALPROD_SHIP"));
  }

  // The product gives the price at the deal's rate; the quantity the amount.
  auto dealAtr = Editor("DEAL");
  // A second editor loads the deal to read its rate and its stored total from before this line was
  // added.
  dealAtr->SetRecId(deal);
  const double rate = V(*dealAtr, "DEAL_RATE").toDouble();
  const double total = V(*dealAtr, "DEAL_SUM").toDouble();
  // The expected price is 13900 divided by the deal's rate, rounded half away from zero to two
  // places. For example, a rate of 80 gives 173.75.
  const double price = RoundHalfAway(13900 / rate, 2);
  EXPECT_DOUBLE_EQ(V(*line, "DEALPROD_PRICE").toDouble(), price);
  line->GetByField("DEALPROD_SHIP")->SetValue(2);
  // The amount is the quantity times the already rounded price, rounded once more to two places.
  EXPECT_DOUBLE_EQ(V(*line, "DEALPROD_PAY").toDouble(), RoundHalfAway(2 * price, 2));
  Commit(*line);
  // The refused commit drew a key from the generator, and the successful commit reuses that same
  // key rather than drawing another.
  EXPECT_EQ(Variant(line->RecId()), next) << "the key drawn for the refused insert, kept";
  EXPECT_DOUBLE_EQ(
      Scalar("select DEALPROD_PAY from DEALPROD where DEALPROD_ID = :0", {line->RecId()})
          .toDouble(),
      RoundHalfAway(2 * price, 2));

  // The deal's card sees the new total once it reloads its sums.
  EXPECT_DOUBLE_EQ(V(*dealAtr, "DEAL_SUM").toDouble(), total);
  // The loaded card keeps its old DEAL_SUM until RefreshArgFlieds reads the sums again. By then
  // the database total includes the new line's amount.
  dealAtr->RefreshArgFlieds();
  // The expected total is the old total plus the rounded line amount, rounded again. With an old
  // total of 100 and an amount of 347.5, the result is 447.5.
  EXPECT_DOUBLE_EQ(V(*dealAtr, "DEAL_SUM").toDouble(),
                   RoundHalfAway(total + RoundHalfAway(2 * price, 2), 2));

  // A caller's key is kept.
  auto second = Editor("DEALPROD");
  second->SetDefaultValues(Link("DealProd"), deal);
  // The key is typed before the commit, so Commit keeps 90001 instead of drawing one from the
  // generator.
  second->GetByField("DEALPROD_ID")->SetValue(90001);
  second->GetByField("PROD_ID")->SetValue(9);
  second->GetByField("DEALPROD_SHIP")->SetValue(1);
  Commit(*second);
  EXPECT_EQ(second->RecId(), 90001);
  // Reads back by the caller's key to show that the row was written under that key with the typed
  // product.
  EXPECT_EQ(Scalar("select PROD_ID from DEALPROD where DEALPROD_ID = 90001"), Variant(9));
}

TEST_F(DemoRecords, ANewDealTakesItsCurrencyAndRateFromItsClientAndDate) {
  auto deal = Editor("DEAL");
  // No link is given, so there is no parent. The date and the user come from defaults, while the
  // currency and rate stay empty until a client is chosen.
  deal->SetDefaultValues();
  const QDate today = QDate::currentDate();
  EXPECT_EQ(V(*deal, "DEAL_DATE"), Variant(today));
  EXPECT_EQ(V(*deal, "USR_ID"), Variant(1));
  EXPECT_TRUE(V(*deal, "CURR_ID").isNull());
  EXPECT_TRUE(V(*deal, "DEAL_RATE").isNull());
  EXPECT_EQ(V(*deal, "DEAL_SUM"), Variant(0));

  // The client decides the currency, which decides the rate.
  const Variant usdClient = Scalar(
      "select min(L.CLIENT_ID) from CLIENT L join CURR C on C.CURR_ID = L.CURR_ID "
      "where C.CURR_CODE = 'USD'");
  // Choosing a client recomputes CURR_ID from that client's currency, which in turn triggers the
  // rate lookup once a date is known.
  deal->GetByField("CLIENT_ID")->SetValue(usdClient);
  EXPECT_EQ(V(*deal, "CURR_ID"), Curr("USD"));
  // The rate is looked up for the deal's date. Two dates give the two different stored USD rates,
  // 80.15 and 82.44.
  deal->GetByField("DEAL_DATE")->SetValue(QDate(2026, 3, 15));
  EXPECT_DOUBLE_EQ(V(*deal, "DEAL_RATE").toDouble(), 80.15);
  deal->GetByField("DEAL_DATE")->SetValue(QDate(2026, 4, 1));
  EXPECT_DOUBLE_EQ(V(*deal, "DEAL_RATE").toDouble(), 82.44);
  // A rouble client: rate one.
  deal->GetByField("CLIENT_ID")->SetValue(1);
  EXPECT_EQ(V(*deal, "CURR_ID"), Curr("RUB"));
  EXPECT_EQ(V(*deal, "DEAL_RATE"), Variant(1.0));

  // The number is required.
  try {
    // The missing number is caught before the insert, so the deal is not written yet and can be
    // committed again after the fix.
    Commit(*deal);
    FAIL() << "a deal without number";
  } catch (const ECheckFldException& e) {
    EXPECT_EQ(e.Message(),
              "Невозможно добавить запись для объекта \"Сделка\", т.к. для поля \"Номер\" не "
              "указано значение.");
    EXPECT_EQ(e.AtrItem, deal->GetByField("DEAL_NUM"));
  }
  deal->GetByField("DEAL_NUM")->SetValue("Д-999");
  // The same editor commits once the number is set. The stored rate and sum are those computed in
  // memory, 1.0 and 0.0.
  Commit(*deal);
  EXPECT_EQ(Scalar("select DEAL_RATE from DEAL where DEAL_ID = :0", {deal->RecId()}), Variant(1.0));
  EXPECT_EQ(Scalar("select DEAL_SUM from DEAL where DEAL_ID = :0", {deal->RecId()}), Variant(0.0));
}

TEST_F(DemoRecords, APaymentTakesTheClientOfItsDealAndAsksEachRateOnce) {
  // USD needs rate queries and roubles do not, so the same steps are checked with a nonzero and a
  // zero query count.
  for (const char* code : {"USD", "RUB"}) {
    const int dealId = DealIn(code);
    const Variant client = Scalar("select CLIENT_ID from DEAL where DEAL_ID = :0", {dealId});
    auto payment = Editor("DEALPAYM");
    // Captures debug messages from this point on, so only this payment's rate queries are counted.
    DebugMessages debug;
    // Created under the deal, the payment copies the deal's client and marks it for insert.
    payment->SetDefaultValues(Link("DealPaym"), dealId);
    EXPECT_EQ(V(*payment, "CLIENT_ID"), client) << code;
    EXPECT_TRUE(payment->GetByField("CLIENT_ID")->ForInsert) << code;
    payment->GetByField("DEALPAYM_DATE")->SetValue(QDate(2026, 2, 10));
    // Three amounts on one date reuse the rate already fetched. For example, 250.5 × 80.15 =
    // 20077.575, which rounds half away to 20077.58.
    for (double sum : {100.0, 250.5, 10.0}) {
      payment->GetByField("DEALPAYM_SUM")->SetValue(sum);
      const double rate = QString(code) == "USD" ? 80.15 : 1.0;
      EXPECT_DOUBLE_EQ(V(*payment, "DEALPAYM_SUMRUB").toDouble(), RoundHalfAway(sum * rate, 2));
    }
    // One query per date asked for (today's by default, then the chosen one); none in roubles.
    const int dates = QDate::currentDate() == QDate(2026, 2, 10) ? 1 : 2;
    const int queries = QString(code) == "USD" ? dates : 0;
    EXPECT_EQ(debug.Starting("Запрошен курс").size(), queries) << code;
    // The editor's rate cache holds one entry per queried date, so its size equals the number of
    // queries.
    EXPECT_EQ(int(payment->CurrRateTable().Items().size()), queries) << code;
  }
  // Added outside a deal the payer stays to be chosen.
  auto loose = Editor("DEALPAYM");
  // Without a link there is no deal to take the payer from, so CLIENT_ID keeps no default.
  loose->SetDefaultValues();
  EXPECT_TRUE(V(*loose, "CLIENT_ID").isNull());
}

TEST_F(DemoRecords, AnEditedDealWritesOnlyWhatChanged) {
  const int dealId = DealIn("EUR");
  auto deal = Editor("DEAL");
  // Loads an existing EUR deal, so the commits below are updates rather than inserts.
  deal->SetRecId(dealId);
  DebugMessages debug;
  // Committing with nothing changed logs the update query once, as the check below counts.
  Commit(*deal);
  EXPECT_TRUE(debug.Starting("Запрос обновления").size() == 1) << "prepared, not run";
  // Someone else renumbers the deal meanwhile; the note written here leaves the number alone.
  rec::InTransaction(
      [&] { rec::Write("update DEAL set DEAL_NUM = 'ЧУЖОЙ' where DEAL_ID = :0", {dealId}); });
  deal->GetByField("DEAL_NOTE")->SetValue("срочно");
  // Only the changed note goes into the update, so the number written meanwhile by the other
  // transaction survives.
  Commit(*deal);
  EXPECT_EQ(Scalar("select DEAL_NUM || '/' || DEAL_NOTE from DEAL where DEAL_ID = :0", {dealId}),
            Variant("ЧУЖОЙ/срочно"));
  // The last debug message is the update statement. Its set clause lists DEAL_NOTE alone, with the
  // field caption in an SQL comment.
  EXPECT_TRUE(debug.Messages.last().contains(
      "set\r\n  T0.DEAL_NOTE = :DEAL_NOTE /* Примечание */\r\nwhere"));

  // Clearing a required value is refused with the field named.
  deal->GetByField("CLIENT_ID")->SetValue(Variant::Null());
  try {
    Commit(*deal);
    FAIL() << "a deal without client";
  } catch (const ECheckFldException& e) {
    EXPECT_EQ(e.Message(),
              "Невозможно изменить запись для объекта \"Сделка\", т.к. для поля \"Клиент\" не "
              "указано значение.");
    EXPECT_EQ(e.AtrItem, deal->GetByField("CLIENT_ID"));
  }
}

TEST_F(DemoRecords, PaymentsNeedAmountAndDateAndRatesAreAboveZeroAndOnePerDay) {
  // The accountant keeps both payments and rates.
  LoginAs("orlova");
  // Each listed table and field pair is checked to be required in the catalogue. These flags drive
  // the refusals tested next.
  for (const auto& [table, field] :
       {std::pair("DEALPAYM", "DEALPAYM_SUM"), std::pair("DEALPAYM", "DEALPAYM_DATE"),
        std::pair("CURRATE", "CURRATE_VALUE"), std::pair("CURRATE", "CURRATE_DATE"),
        std::pair("PRODGRP", "PRODGRP_NAME")})
    EXPECT_TRUE(Obj(table)->GetFldByField(field)->NotNull()) << table << "." << field;

  // A payment without its amount or date: the record editor names the field.
  const int deal = DealIn("USD");
  // Both values are filled and then the field under test is cleared, so exactly one required value
  // is missing in each round.
  for (const char* missing : {"DEALPAYM_SUM", "DEALPAYM_DATE"}) {
    SCOPED_TRACE(missing);
    const Variant before = Scalar("select count(*) from DEALPAYM");
    auto payment = Editor("DEALPAYM");
    payment->SetDefaultValues(Link("DealPaym"), deal);
    payment->GetByField("DEALPAYM_DATE")->SetValue(QDate(2026, 2, 10));
    payment->GetByField("DEALPAYM_SUM")->SetValue(100);
    payment->GetByField(missing)->SetValue(Variant::Null());
    // The expected text takes the field's caption from the catalogue, so the check follows the
    // caption as stored.
    EXPECT_EQ(ErrorOf([&] { Commit(*payment); }),
              QString("Невозможно добавить запись для объекта \"Платеж\", т.к. для поля \"%1\" "
                      "не указано значение.")
                  .arg(Obj("DEALPAYM")->GetFldByField(missing)->Capt()));
    // An unchanged row count shows that the refused commit wrote nothing.
    EXPECT_EQ(Scalar("select count(*) from DEALPAYM"), before);
  }

  // Rates: the engine refuses a rate of zero or below and a second rate of one day.
  const Variant usd = Curr("USD");
  // The latest USD rate date is used because a new rate on that same day clashes with the existing
  // row, while the next day is free.
  const QDate taken =
      Scalar("select max(CURRATE_DATE) from CURRATE where CURR_ID = :0", {usd}).toDate();
  struct Case {
    double Value;
    QDate Date;
    const char* Constraint;  // none: stored
  };
  // A zero or a negative value breaks the value check, an existing date breaks the uniqueness
  // constraint, and a positive value on a new day is stored.
  const Case cases[] = {
      {0, taken.addDays(1), "CHK_CURRATE_VALUE"},
      {-80.5, taken.addDays(1), "CHK_CURRATE_VALUE"},
      {81.25, taken, "UNQ_CURRATE_DATE"},
      {81.25, taken.addDays(1), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Value);
    const Variant before = Scalar("select count(*) from CURRATE");
    auto rate = Editor("CURRATE");
    rate->SetDefaultValues();
    rate->GetByField("CURR_ID")->SetValue(usd);
    rate->GetByField("CURRATE_DATE")->SetValue(c.Date);
    rate->GetByField("CURRATE_VALUE")->SetValue(c.Value);
    // ErrorTextOf returns the engine's error text, or "<no error>" when the commit succeeds.
    const QString error = ErrorTextOf([&] { Commit(*rate); });
    if (!c.Constraint) {
      EXPECT_EQ(error, "<no error>");
      continue;
    }
    // The engine's text names the constraint that refused the row, so matching the name tells the
    // cases apart.
    EXPECT_TRUE(error.contains(c.Constraint)) << error.toStdString();
    EXPECT_EQ(Scalar("select count(*) from CURRATE"), before);
    // After a refused commit no transaction is left open, and the row count above confirms the
    // rollback.
    EXPECT_FALSE(DB->InTransaction());
  }

  // A group without a name, however it is written.
  for (const char* name : {"null", "''", "'   '"})
    EXPECT_THROW(ExecWrite(QString("insert into PRODGRP (PRODGRP_ID, PRODGRP_LFT, PRODGRP_RGT, "
                                   "PRODGRP_NAME) values (gen_id(PRODGRP_ID, 1), 100, 101, %1)")
                               .arg(name)),
                 Exception)
        << name;
}

TEST_F(DemoRecords, TheHeadOfSalesReadsCurrenciesButNeitherAddsNorChangesThem) {
  LoginAs("sokolova");
  auto curr = Editor("CURR");
  // Loads USD as the head of sales. Reading the card is allowed and editing is not.
  curr->SetRecId(VarAsInt(Curr("USD")));
  EXPECT_TRUE(curr->CanAcc(aReadCard));
  EXPECT_FALSE(curr->CanAcc(aEdit));
  EXPECT_EQ(V(*curr, "CURR_NAME"), Variant("Доллар США"));
  // The editor accepts the change in memory, and only the commit is refused, with the editing
  // message.
  curr->GetByField("CURR_NAME")->SetValue("Доллар");
  EXPECT_EQ(ErrorOf([&] { Commit(*curr); }),
            "У вас нет доступа редактировать эту запись объекта \"Валюта\".");
  auto fresh = Editor("CURR");
  fresh->SetDefaultValues();
  fresh->GetByField("CURR_CODE")->SetValue("GBP");
  // Adding a currency is refused with a different message from editing one.
  EXPECT_EQ(ErrorOf([&] { Commit(*fresh); }),
            "У вас нет доступа добавлять записи в объект \"Валюта\".");
  // One query covers both attempts: neither the new code nor the changed name reached the
  // database.
  EXPECT_EQ(Scalar("select count(*) from CURR where CURR_CODE = 'GBP' or CURR_NAME = 'Доллар'"),
            Variant(0));
  // Deals are hers to change.
  auto deal = Editor("DEAL");
  deal->SetRecId(DealIn("USD"));
  // aFull on a deal shows that the refusals above are specific to currencies and do not apply to
  // every object.
  EXPECT_TRUE(deal->CanAcc(aFull));
}

TEST_F(DemoRecords, AManagerChangesHisOwnDealsAndOnlyListsTheHeadsClients) {
  LoginAs("ivanov");
  // The login sets CurrentUserId, which is then used to find this manager's own deals.
  const int ivanov = DB->CurrentUserId;
  const Variant sokolova = Scalar("select USR_ID from USR where USR_LOGIN = 'sokolova'");
  // A client of a head of sales is listed to him, not opened or changed.
  const int theirClient =
      VarAsInt(Scalar("select min(CLIENT_ID) from CLIENT where USR_ID = :0", {sokolova}));
  const Variant city = Scalar("select CLIENT_CITY from CLIENT where CLIENT_ID = :0", {theirClient});
  auto client = Editor("CLIENT");
  // SetRecId throws the card-access error for a client he may only list, and the editor stays
  // without that record's values.
  EXPECT_EQ(ErrorOf([&] { client->SetRecId(theirClient); }),
            "У вас нет доступа видеть карточку этой записи объекта \"Клиент\".");
  EXPECT_TRUE(V(*client, "CLIENT_NAME").isNull());
  EXPECT_FALSE(client->CanAcc(aReadCard));
  // The value can still be typed in memory, but the commit is refused and the stored city is
  // unchanged.
  client->GetByField("CLIENT_CITY")->SetValue("Тверь");
  EXPECT_EQ(ErrorOf([&] { Commit(*client); }),
            "У вас нет доступа редактировать эту запись объекта \"Клиент\".");
  EXPECT_EQ(Scalar("select CLIENT_CITY from CLIENT where CLIENT_ID = :0", {theirClient}), city);
  // Their deals are hidden from him altogether.
  const int theirDeal =
      VarAsInt(Scalar("select min(DEAL_ID) from DEAL where USR_ID = :0", {sokolova}));
  auto deal = Editor("DEAL");
  // A deal of another owner is reported as not found, exactly as a missing key would be, so its
  // existence is hidden.
  EXPECT_EQ(ErrorOf([&] { deal->SetRecId(theirDeal); }),
            QString("TAtr.SetRecId: Запись объекта \"Сделка\" с кодом \"%1\" не найдена.")
                .arg(theirDeal));
  const int own = VarAsInt(Scalar("select min(DEAL_ID) from DEAL where USR_ID = :0", {ivanov}));
  // The manager's own deal loads with full access, and the note commit reaches the database.
  deal->SetRecId(own);
  EXPECT_TRUE(deal->CanAcc(aFull));
  deal->GetByField("DEAL_NOTE")->SetValue("своя");
  Commit(*deal);
  EXPECT_EQ(Scalar("select DEAL_NOTE from DEAL where DEAL_ID = :0", {own}), Variant("своя"));
}

}  // namespace
