// Live formulas of the record editor and the currency-rate cache against the engine.
#include <gtest/gtest.h>

#include <QDate>
#include <functional>

#include "meta/formula.h"
#include "records/atr.h"
#include "records/currrate.h"
#include "support/recordscatalogue.h"

namespace {

using rec::Ids;

// Fixture for the formula tests. Objects, links and fields come from rec::Ids, and each helper
// works on a plain TAtr.
class RecordFormulas : public RecordsTest {
 protected:
  // Only the object is set. The caller must still call SetDefaultValues or SetRecId before reading
  // values.
  static std::unique_ptr<TAtr> Editor(int AObj) {
    auto atr = std::make_unique<TAtr>();
    atr->SetObj(O(AObj));
    return atr;
  }
  // A new line of deal ADeal.
  static std::unique_ptr<TAtr> NewLine(int ADeal) {
    auto line = Editor(Ids::Line);
    line->SetDefaultValues(DB->ObjList->GetObjLinkById(Ids::DealLineLink), ADeal);
    return line;
  }
  // Reads the current in-memory value of a field, whether typed or computed.
  static Variant V(const TAtr& AAtr, const char* AField) {
    return AAtr.GetByField(AField)->Value();
  }
  // The table name is pasted into the SQL, so only fixed table names are passed to it.
  static int Rows(const char* ATable) {
    return VarAsInt(rec::Scalar(QStringLiteral("select count(*) from %1").arg(ATable)));
  }
};

TEST_F(RecordFormulas, AChangeRecomputesEveryFormulaThatReadsItInCascade) {
  // Deal 2 is in USD, so the price formula has to convert through a rate.
  auto line = NewLine(2);
  // Computed from the defaults: no product yet, no quantity.
  EXPECT_TRUE(V(*line, "RLINE_PRICE").isNull());
  EXPECT_TRUE(V(*line, "RLINE_SUM").isNull());
  EXPECT_EQ(V(*line, "RLINE_DISC"), Variant(0.0));

  // Price: 2.5 USD at 95.25 on the deal's date, rounded to kopecks.
  line->GetByField("RPROD_ID")->SetValue(2);
  EXPECT_EQ(V(*line, "RLINE_PRICE"), Variant(238.13));
  // Each dependent field counts its recomputations. The check is "at least three" because the
  // cascade may reach a field more than once.
  int recalculated = 0;
  for (const char* field : {"RLINE_SUM", "RLINE_DISC", "RLINE_TOTAL"})
    line->GetByField(field)->OnChangeForWinCtrlTree = [&](TAtrItem*) { ++recalculated; };
  // The quantity feeds the sum and the discount; the total reads both.
  line->GetByField("RLINE_QTY")->SetValue(3);
  EXPECT_EQ(V(*line, "RLINE_SUM"), Variant(714.39));
  EXPECT_EQ(V(*line, "RLINE_DISC"), Variant(6.0));
  EXPECT_EQ(V(*line, "RLINE_TOTAL"), Variant(708.39));
  EXPECT_GE(recalculated, 3);
  // Every computed value is marked for insert, and no recalculation is left pending.
  for (const char* field : {"RLINE_PRICE", "RLINE_SUM", "RLINE_DISC", "RLINE_TOTAL"}) {
    EXPECT_TRUE(line->GetByField(field)->ForInsert) << field;
    EXPECT_FALSE(line->GetByField(field)->NeedCalc) << field;
  }

  // Post writes the line inside a transaction. The deal's RDEAL_SUM then equals this line's sum,
  // 714.39, not its total.
  rec::InTransaction([&] { line->Post(); });
  EXPECT_EQ(rec::Scalar("select RLINE_TOTAL from RLINE where RLINE_ID = :0", {line->RecId()}),
            Variant(708.39));
  EXPECT_EQ(rec::Scalar("select RDEAL_SUM from RDEAL where RDEAL_ID = 2"), Variant(714.39));
}

TEST_F(RecordFormulas, ANewLineTakesTheCurrencyOfItsParentDealOnlyWhenCreatedUnderIt) {
  // Deal 1 is in the base currency and deal 2 in USD, so the two rounds expect different
  // currencies.
  for (int deal : {1, 2}) {
    auto line = NewLine(deal);
    const Variant expected = deal == 1 ? rec::Catalogue::BaseCurr() : Variant(Ids::Usd);
    EXPECT_EQ(V(*line, "RDEAL_ID"), Variant(deal));
    EXPECT_EQ(V(*line, "CURR_ID"), expected) << deal;
    EXPECT_TRUE(line->GetByField("RDEAL_ID")->ForInsert);
    EXPECT_TRUE(line->GetByField("CURR_ID")->ForInsert);
    // Moving the line to another deal takes that deal's currency.
    line->GetByField("RDEAL_ID")->SetValue(3 - deal);
    EXPECT_EQ(V(*line, "CURR_ID"), deal == 1 ? Variant(Ids::Usd) : rec::Catalogue::BaseCurr());
  }
  // Without a parent the formula is dropped: the currency stays as typed.
  auto orphan = Editor(Ids::Line);
  // With no parent the currency formula is dropped, so its tree root is null and CURR_ID stays as
  // typed.
  orphan->SetDefaultValues();
  EXPECT_TRUE(V(*orphan, "CURR_ID").isNull());
  EXPECT_EQ(orphan->GetByField("CURR_ID")->Formula->FormulaTreeRoot, nullptr);
  // Loading an existing line drops it for that editor, also after a parent resolved it.
  auto line = NewLine(2);
  // Loading a record into an editor created under a deal keeps the formula that the parent already
  // resolved.
  line->SetRecId(1);
  ASSERT_NE(line->GetByField("CURR_ID")->Formula->FormulaTreeRoot, nullptr)
      << "resolved once, it stays resolved";
  line->GetByField("RDEAL_ID")->SetValue(2);
  EXPECT_EQ(V(*line, "CURR_ID"), Variant(Ids::Usd));
  // An editor that only loaded the record has no formula, so moving it to deal 2 keeps the stored
  // base currency.
  auto loaded = Editor(Ids::Line);
  loaded->SetRecId(1);
  EXPECT_EQ(loaded->GetByField("CURR_ID")->Formula->FormulaTreeRoot, nullptr);
  loaded->GetByField("RDEAL_ID")->SetValue(2);
  EXPECT_EQ(V(*loaded, "CURR_ID"), rec::Catalogue::BaseCurr());
}

TEST_F(RecordFormulas, ArithmeticFollowsVariantRules) {
  struct Case {
    // Each case holds two inputs and the expected values of RCALC_Q, RCALC_S and RCALC_ONE. The
    // null rows show where an empty operand carries through.
    Variant a, b;
    Variant q, s, one;
  } cases[] = {
      {7, 2, 3.5, 7, 7},
      {1, 3, 0.333, 8, 1},
      {5, Variant::Null(), Variant::Null(), Variant::Null(), 5},
      {Variant::Null(), 4, Variant::Null(), 9, Variant::Null()},
      {-7, 2, -3.5, 7, -7},
  };
  for (const Case& c : cases) {
    auto calc = Editor(Ids::Calc);
    // Each case starts from a fresh record, so no value is carried over from the previous case.
    calc->SetDefaultValues();
    calc->GetByField("RCALC_A")->SetValue(c.a);
    calc->GetByField("RCALC_B")->SetValue(c.b);
    const QString what = c.a.toString() + "/" + c.b.toString();
    EXPECT_EQ(V(*calc, "RCALC_Q"), c.q) << what.toStdString();
    EXPECT_EQ(V(*calc, "RCALC_S"), c.s) << what.toStdString();
    EXPECT_EQ(V(*calc, "RCALC_ONE"), c.one) << what.toStdString();
    // Integers stay integers under addition.
    if (c.s.isAssigned()) {
      EXPECT_EQ(V(*calc, "RCALC_S").type(), Variant::Type::Int);
    }
  }
}

TEST_F(RecordFormulas, FixedPointFormulasAreExactAndRoundOnceToTheField) {
  // Adds a EUR rate of 0.8233 from 1 February and a product priced 1.5 in EUR. Both are committed
  // before the line is built.
  rec::InTransaction([] {
    rec::Write(
        "insert into CURRATE (CURRATE_ID, CURR_ID, CURRATE_DATE, CURRATE_VALUE) "
        "values (71819, :0, :1, 0.8233)",
        {Ids::Eur, QDate(2026, 2, 1)});
    rec::Write("insert into RPROD values (4, 'Ручка', 1.5, :0)", {Ids::Eur});
  });
  auto line = NewLine(2);
  // 1.5 × 0.8233 = 1.23495: one rounding to kopecks, not 1.2350 first and then 1.24.
  line->GetByField("RPROD_ID")->SetValue(4);
  EXPECT_EQ(V(*line, "RLINE_PRICE").toString().toStdString(), "1.23");

  // Beyond the digits a float holds: 99999999999999.99 is no double.
  line->GetByField("RLINE_PRICE")->SetValue(DB->StrToVarByFldType("99999999999999.99", ftNum182));
  line->GetByField("RLINE_QTY")->SetValue(1);
  EXPECT_EQ(V(*line, "RLINE_SUM").toString(), "99999999999999.99");
  // The total is the sum less a discount of 2: 99999999999999.99 − 2 = 99999999999997.99, exact to
  // the kopeck.
  EXPECT_EQ(V(*line, "RLINE_TOTAL").toString(), "99999999999997.99");
  // A product beyond the range stops the formula and keeps the values.
  EXPECT_EQ(ErrorOf([&] { line->GetByField("RLINE_QTY")->SetValue(10000); }),
            QString::fromUtf8("Число вне допустимого диапазона: от -922337203685477,5807 до "
                              "922337203685477,5807."));
  // The refused multiplication leaves the previous sum in place.
  EXPECT_EQ(V(*line, "RLINE_SUM").toString(), "99999999999999.99");

  // Returning to quantity 1 lets the post succeed, and the stored total keeps every digit.
  line->GetByField("RLINE_QTY")->SetValue(1);
  rec::InTransaction([&] { line->Post(); });
  EXPECT_EQ(
      rec::Scalar("select RLINE_TOTAL from RLINE where RLINE_ID = :0", {line->RecId()}).toString(),
      "99999999999997.99");
}

TEST_F(RecordFormulas, DivisionByZeroKeepsTheValueAndWritesNothing) {
  auto calc = Editor(Ids::Calc);
  // Loads stored record 1. Values typed below change only memory until Post.
  calc->SetRecId(1);
  calc->GetByField("RCALC_B")->SetValue(4);
  EXPECT_EQ(V(*calc, "RCALC_Q"), Variant(1.75));
  // The error names the formula's field by its caption, "Частное".
  EXPECT_EQ(ErrorOf([&] { calc->GetByField("RCALC_B")->SetValue(0); }),
            "Деление на ноль в формуле поля \"Частное\".");
  EXPECT_EQ(V(*calc, "RCALC_Q"), Variant(1.75));
  EXPECT_EQ(V(*calc, "RCALC_B"), Variant(0)) << "the typed value itself is kept";
  // The database still holds the stored Q (null) and B (2), because SetValue never writes.
  EXPECT_TRUE(rec::Scalar("select RCALC_Q from RCALC where RCALC_ID = 1").isNull());
  EXPECT_EQ(rec::Scalar("select RCALC_B from RCALC where RCALC_ID = 1"), Variant(2));
}

TEST_F(RecordFormulas, CircularFormulasAreRefusedNamingTheirFields) {
  struct Case {
    int obj;
    QString message;
  } cases[] = {
      {Ids::Cyc,
       "TAtr.InitFormulas: Формулы полей объекта \"Круг\" зависят друг от друга по кругу: "
       "\"Первое\" > \"Второе\" > \"Третье\" > \"Первое\"."},
      {Ids::Self,
       "TAtr.InitFormulas: Формулы полей объекта \"Сам себе\" зависят друг от друга по кругу: "
       "\"Само\" > \"Само\"."},
  };
  for (const Case& c : cases) {
    auto atr = Editor(c.obj);
    // The cycle is found while formulas are initialised, before any defaults are applied.
    EXPECT_EQ(ErrorOf([&] { atr->SetDefaultValues(); }), c.message);
    // A failed SetDefaultValues leaves the editor not marked as new.
    EXPECT_FALSE(atr->New);
    // Loading a record initialises the same formulas, so it fails with the same text.
    EXPECT_EQ(ErrorOf([&] { atr->SetRecId(1); }), c.message);
  }
  // Neither table gains a row, so both refusals wrote nothing.
  EXPECT_EQ(Rows("RCYC"), 0);
  EXPECT_EQ(Rows("RSELF"), 0);
}

TEST_F(RecordFormulas, APathThroughAFieldThatIsNoStoredReferenceIsRefusedNamingTheField) {
  // The price reads the product's price and currency through the line's product.
  const Variant price = rec::Scalar(
      "select FRMLTREE_ID from FRMLTREE where FLD_ID = :0 and FRMLTREE_LFT = 2", {Ids::LinePrice});
  // Rewrites the path step of the price formula's node to point at another field.
  const auto setPath = [&](int AFld) {
    rec::Write("update FRMLTRPT set FLD_ID = :1 where FRMLTREE_ID = :0", {price, AFld});
  };
  struct Case {
    std::function<void()> spoil, mend;
    QString message;
  } cases[] = {
      // The path starts at the quantity.
      {[&] { setPath(Ids::LineQty); }, [&] { setPath(Ids::LineProd); },
       "TAtrItem.AddFormulaTree: Поле \"Количество товара\" (RLINE_QTY) объекта \"Строка "
       "сделки\" в пути не является хранимой ссылкой."},
      // The path goes on from the product through its name.
      {[&] {
         rec::Write(
             "insert into FRMLTRPT (FRMLTRPT_ID, FRMLTREE_ID, FLD_ID) values (99001, :0, :1)",
             {price, Ids::ProdName});
       },
       [] { rec::Write("delete from FRMLTRPT where FRMLTRPT_ID = 99001"); },
       "TSQL.GetJoin: Поле \"Наименование\" (RPROD_NAME) объекта \"Товар\" в пути не является "
       "хранимой ссылкой."},
  };
  // Commits the catalogue writes and reloads the catalogue, so new editors see the changed path.
  const auto change = [](const std::function<void()>& AWrites) {
    rec::InTransaction(AWrites);
    DB->Clear();
    DB->Load();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    change(c.spoil);
    // Both creating a line under a deal and loading an existing line build the formula, so both
    // report the bad path.
    EXPECT_EQ(ErrorOf([&] { NewLine(2); }), c.message);
    EXPECT_EQ(ErrorOf([&] { Editor(Ids::Line)->SetRecId(1); }), c.message);
    change(c.mend);
    // After the mend and a reload, a line is built again without error, so the spoiled state did
    // not persist.
    EXPECT_EQ(ErrorOf([&] { NewLine(2); }), "<no error>");
  }
}

TEST_F(RecordFormulas, AFunctionTheEvaluatorDoesNotKnowIsNamed) {
  auto calc = Editor(Ids::Calc);
  calc->SetRecId(1);
  TAtrItem& q = *calc->GetByField("RCALC_Q");
  // Builds an addition whose only argument is a ParId node, a function the evaluator rejects by
  // name.
  auto root = std::make_unique<TFormulaTree>();
  root->SetFunc(ffAdd);
  root->FormulaTreeList.Add(std::make_unique<TFormulaTree>())->SetFunc(ffParId);
  q.Formula->FormulaTreeRoot = std::move(root);
  EXPECT_EQ(
      ErrorOf([&] { calc->CalcAtrItem(&q); }),
      "TAtr.CalcAtrItem: Функция \"" + DB->FormulaFuncToCapt(ffParId) + "\" неизвестна системе.");
  // A rate node with one empty argument is known but short of arguments, and the error names both
  // the function and the field.
  q.Formula->FormulaTreeRoot = std::make_unique<TFormulaTree>();
  q.Formula->FormulaTreeRoot->SetFunc(ffRate);
  q.Formula->FormulaTreeRoot->FormulaTreeList.Add(std::make_unique<TFormulaTree>());
  EXPECT_EQ(ErrorOf([&] { calc->CalcAtrItem(&q); }),
            "TAtr.CalcAtrItem: У функции \"" + DB->FormulaFuncToCapt(ffRate) +
                "\" в формуле поля \"Частное\" не хватает аргументов.");
  // Neither failed evaluation assigned a value, so Q keeps the null it was loaded with.
  EXPECT_TRUE(q.Value().isNull());
}

TEST_F(RecordFormulas, RatesAreAskedOncePerCurrencyAndDateNeverForTheBaseCurrency) {
  // A fresh table starts with no cached rates, so every query below is counted from zero.
  TCurrRateTable rates;
  DebugMessages debug;
  const Variant base = rec::Catalogue::BaseCurr();
  const QDate feb10(2026, 2, 10), feb11(2026, 2, 11), jan5(2026, 1, 5);
  // The base currency gives 1 without a query.
  EXPECT_EQ(rates.GetRate(base, feb10), Variant(1));
  EXPECT_EQ(rates.GetRate(Ids::Usd, feb10), Variant(95.25));
  // The repeated request for the same currency and date is answered from the cache.
  EXPECT_EQ(rates.GetRate(Ids::Usd, feb10), Variant(95.25));
  // 11 February is a new date and is queried, returning the same rate. With 10 February and 5
  // January, that makes three queries.
  EXPECT_EQ(rates.GetRate(Ids::Usd, feb11), Variant(95.25)) << "same period, another date";
  EXPECT_EQ(rates.GetRate(Ids::Usd, jan5), Variant(90.5));
  EXPECT_EQ(rates.GetRate(base, jan5), Variant(1));
  // A null currency or a null date returns null without a query.
  EXPECT_TRUE(rates.GetRate(Variant::Null(), jan5).isNull());
  EXPECT_TRUE(rates.GetRate(Ids::Usd, Variant::Null()).isNull());
  EXPECT_EQ(rates.Items().size(), 3u);
  EXPECT_EQ(rates.BaseValuteCode(), base);
  EXPECT_EQ(debug.Starting("Запрошен курс").size(), 3);
  // The logged message shows the currency key, the date as dd.MM.yyyy and the rate found.
  EXPECT_EQ(
      debug.Messages.last(),
      QString("Запрошен курс для валюты с кодом \"%1\" на дату \"05.01.2026\". Он равен \"90.5\"")
          .arg(Ids::Usd));
}

TEST_F(RecordFormulas, AMissingRateOrBaseCurrencyStopsTheFormulaKeepingItsValue) {
  auto line = NewLine(2);
  line->GetByField("RPROD_ID")->SetValue(2);
  const Variant price = V(*line, "RLINE_PRICE");
  // Product 3 is priced in EUR, and there is no EUR rate for the line's date, so the lookup fails.
  EXPECT_EQ(
      ErrorOf([&] { line->GetByField("RPROD_ID")->SetValue(3); }),
      QString("Курс не найден для валюты с кодом \"%1\" на дату \"10.02.2026\".").arg(Ids::Eur));
  // The failed formula leaves the previous product's price in place.
  EXPECT_EQ(V(*line, "RLINE_PRICE"), price);

  rec::InTransaction([] { rec::Write("update CURR set CURR_BASE = 0"); });
  // A new table reads the base currency again and finds none after the update, so any lookup is
  // refused.
  TCurrRateTable rates;
  EXPECT_EQ(ErrorOf([&] { rates.GetRate(Ids::Usd, QDate(2026, 2, 10)); }),
            "Невозможно получить курс, т.к. не указана базовая валюта.");
}

TEST_F(RecordFormulas, TodayAndTheCurrentUserAreFunctions) {
  // The current user is set directly, with no login, and the defaults read it.
  DB->CurrentUserId = Ids::Second;
  auto deal = Editor(Ids::Deal);
  deal->SetDefaultValues();
  EXPECT_EQ(V(*deal, "RDEAL_DATE"), Variant(QDate::currentDate()));
  EXPECT_EQ(V(*deal, "USR_ID"), Variant(Ids::Second));
}

}  // namespace
