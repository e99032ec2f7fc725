// Code tables and the text conversions by field type, against the real database.
#include <gtest/gtest.h>
#include <QLocale>

#include "db/tdb.h"
#include "support/expect.h"
#include "support/fixededges.h"
#include "support/testdb.h"

namespace {

// The user's locale for one scope.
class LocaleScope {
 public:
  // Delegates to the QLocale overload, so a bare language takes that language's default country.
  explicit LocaleScope(QLocale::Language ALanguage) : LocaleScope(QLocale(ALanguage)) {}
  // Saves the current default before replacing it; the destructor puts it back, so a locale set
  // for one case never leaks into later cases or other tests.
  explicit LocaleScope(const QLocale& ALocale) : FOld(QLocale()) { QLocale::setDefault(ALocale); }
  ~LocaleScope() { QLocale::setDefault(FOld); }

 private:
  // The default locale in force when the scope opened.
  QLocale FOld;
};

using Conversions = DbTest;

// Blank text for a date and empty text for a string both give Null, but a string with content
// keeps its spaces, while integers are trimmed. Under Russian the decimal comma is read. Rounding
// goes to the type's places, half away from zero: 1.005 gives 1.01 rather than 1.00, even though
// the nearest double to 1.005 lies just below it.
TEST_F(Conversions, TextToValueByFieldType) {
  struct Case {
    QLocale::Language locale;
    QString text;
    TFldType type;
    Variant expected;
  };
  const Case cases[] = {
      {QLocale::English, "   ", ftDate, Variant::Null()},
      {QLocale::English, "", ftString, Variant::Null()},
      {QLocale::English, "  x ", ftString, "  x "},
      {QLocale::English, "42", ftInt, 42},
      {QLocale::English, "  -7", ftInt, -7},
      {QLocale::Russian, "2,3456", ftNum183, 2.346},
      {QLocale::Russian, "-2,3456", ftNum183, -2.346},
      {QLocale::English, "2.3456", ftNum183, 2.346},
      {QLocale::English, "12.5", ftNum182, 12.5},
      {QLocale::English, "1.005", ftNum182, 1.01},  // the half goes away from zero
      {QLocale::English, "-1.005", ftNum182, -1.01},
      {QLocale::English, "0.00005", ftNum184, 0.0001},
      {QLocale::English, "7", ftNum184, 7.0},
  };
  for (const Case& c : cases) {
    LocaleScope locale(c.locale);
    // The scope is destroyed at the end of each iteration, so each case runs only under its own
    // locale; the streamed text labels the failing case.
    EXPECT_EQ(DB->StrToVarByFldType(c.text, c.type), c.expected) << c.text.toStdString();
  }
}

// Null prints as empty text for any type. Trailing zeros are dropped, so 7.0 at two places is "7".
// The locale's decimal comma is used on output, with no grouping. -0.001 at two places rounds to
// zero and prints "0" without a sign.
TEST_F(Conversions, ValueToTextByFieldType) {
  struct Case {
    QLocale::Language locale;
    Variant value;
    TFldType type;
    QString expected;
  };
  const Case cases[] = {
      {QLocale::English, Variant::Null(), ftNum182, ""},
      {QLocale::English, Variant::Null(), ftDate, ""},
      {QLocale::English, "text", ftString, "text"},
      {QLocale::English, 15, ftInt, "15"},
      {QLocale::English, 2.5, ftNum184, "2.5"},
      {QLocale::English, 7.0, ftNum182, "7"},
      {QLocale::Russian, 12.5, ftNum182, "12,5"},
      {QLocale::English, 2.3456, ftNum183, "2.346"},
      {QLocale::English, -2.3456, ftNum183, "-2.346"},
      {QLocale::English, 1.005, ftNum182, "1.01"},
      {QLocale::English, 1234567.891, ftNum182, "1234567.89"},  // no thousands separator
      {QLocale::English, -0.001, ftNum182, "0"},
  };
  for (const Case& c : cases) {
    LocaleScope locale(c.locale);
    EXPECT_EQ(DB->VarToStrByFldType(c.value, c.type), c.expected)
        << c.value.toString().toStdString();
  }
}

// The locales the program meets: whatever the machine has, and two with a decimal comma.
QList<QLocale> Locales() {
  // QLocale() here is the default in force at the call, taken outside any LocaleScope.
  return {QLocale(), QLocale(QLocale::German), QLocale(QLocale::Russian)};
}

// Typed text always uses a point, whatever the locale. So "2.345" stays 2.345 even under German.
// Any grouped form is refused in every locale, trailing tabs and spaces are trimmed, and an
// exponent is accepted only with digits after it.
TEST_F(Conversions, TypedNumbersMeanTheSameInEveryLocale) {
  struct Case {
    const char* text;
    TFldType type;
    const char* expected;  // nullptr: refused
  } cases[] = {
      {"2.345", ftNum183, "2.345"},  // not 2345 where the point groups thousands
      {"2.3456", ftNum183, "2.346"},
      {"42 ", ftNum182, "42"},
      {"42\t", ftNum182, "42"},
      {" -42 ", ftNum184, "-42"},
      {"0.00015", ftNum184, "0.0002"},
      {"0.12345", ftNum183, "0.123"},
      {"2.344951", ftNum182, "2.34"},
      {"2.345", ftNum182, "2.35"},
      {"1.005", ftNum182, "1.01"},
      {"-1.005", ftNum182, "-1.01"},
      {"42 ", ftInt, "42"},
      {"42\t", ftInt, "42"},
      {"1,234.56", ftNum182, nullptr},
      {"1.234,56", ftNum182, nullptr},
      {"1 234", ftNum182, nullptr},
      {"1\u00a0234", ftNum182, nullptr},
      {"1e3", ftNum182, "1000"},  // typed exponents are read
      {"1e", ftNum182, nullptr},
      {"12a", ftNum182, nullptr},
  };
  for (const QLocale& locale : Locales()) {
    LocaleScope scope(locale);
    for (const Case& c : cases) {
      const QString text = QString::fromUtf8(c.text);
      const std::string what = locale.name().toStdString() + " '" + c.text + "'";
      // A null expectation means the text must raise EVariantError; continue skips the value
      // checks.
      if (!c.expected) {
        EXPECT_THROW(DB->StrToVarByFldType(text, c.type), EVariantError) << what;
        continue;
      }
      const Variant value = DB->StrToVarByFldType(text, c.type);
      EXPECT_EQ(value.toString(), c.expected) << what;
      // ftInt yields an Int Variant; every numeric type in the table yields Fixed.
      EXPECT_EQ(value.type(), c.type == ftInt ? Variant::Type::Int : Variant::Type::Fixed) << what;
    }
  }
  // The locale's own separator is read as well.
  for (QLocale::Language language : {QLocale::German, QLocale::Russian}) {
    LocaleScope scope(language);
    // "-2,5" is read as -2.5 in comma locales, and toString still prints a point.
    EXPECT_EQ(DB->StrToVarByFldType("-2,5", ftNum182).toString(), "-2.5");
  }
}

// Each kFixedEdges text read at four places prints back unchanged. Two-place output matches Num182
// whether the text or the four-place value is the source, so rounding from a stored value agrees
// with rounding from text.
TEST_F(Conversions, FixedPointValuesRoundTripExactlyThroughText) {
  for (const QLocale& locale : Locales()) {
    LocaleScope scope(locale);
    auto local = [&](const char* AText) {
      // Only the point is swapped for the locale's separator, which is enough because the edge
      // texts carry no grouping.
      return QString::fromLatin1(AText).replace(u'.', locale.decimalPoint());
    };
    for (const FixedEdge& c : kFixedEdges) {
      const std::string what = locale.name().toStdString() + " " + c.Text;
      const Variant n4 = DB->StrToVarByFldType(local(c.Text), ftNum184);
      EXPECT_EQ(DB->VarToStrByFldType(n4, ftNum184), local(c.Text)) << what;
      const Variant n2 = DB->StrToVarByFldType(local(c.Text), ftNum182);
      EXPECT_EQ(DB->VarToStrByFldType(n2, ftNum182), local(c.Num182)) << what;
      EXPECT_EQ(DB->VarToStrByFldType(n4, ftNum182), local(c.Num182)) << what;
    }
  }
}

TEST_F(Conversions, NumbersBeyondTheFixedPointRangeAreRefused) {
  // 922337203685477.5807 is the signed 64-bit maximum with four decimals; the input is one step
  // above it. The leading space is trimmed before the value is quoted in the message.
  EXPECT_EQ(ErrorOf([] { DB->StrToVarByFldType(" 922337203685477.5808", ftNum184); }),
            QString::fromUtf8("Число \"922337203685477.5808\" вне допустимого диапазона: от "
                              "-922337203685477,5807 до 922337203685477,5807."));
  EXPECT_THROW(DB->StrToVarByFldType("99999999999999999999999", ftNum182), EVariantError);
  // Both 1e16 and 2^62 exceed ±922337203685477.5807, so output conversion checks the range too,
  // not just input.
  EXPECT_THROW(DB->VarToStrByFldType(1e16, ftNum182), EVariantError);
  EXPECT_THROW(DB->VarToStrByFldType(qint64(1) << 62, ftNum184), EVariantError);
}

TEST_F(Conversions, RefusedTypesAndInvalidText) {
  // The refusal message embeds the type's caption, so the expected text is built from
  // FldTypeToCapt.
  const QString dateCapt = DB->FldTypeToCapt(ftDate);
  EXPECT_EQ(
      ErrorOf([] { DB->StrToVarByFldType("1", ftDate); }),
      QString::fromUtf8("TDB.StrToVarByFldType: Для типа поля \"%1\" преобразование невозможно.")
          .arg(dateCapt));
  EXPECT_EQ(ErrorOf([] { DB->StrToVarByFldType("1", ftNone); }),
            QString::fromUtf8(
                "TDB.StrToVarByFldType: Для типа поля \"не указано\" преобразование невозможно."));
  EXPECT_EQ(
      ErrorOf([] { DB->VarToStrByFldType(true, ftBoolean); }),
      QString::fromUtf8("TDB.VarToStrByFldType: Для типа поля \"%1\" преобразование невозможно.")
          .arg(DB->FldTypeToCapt(ftBoolean)));
  EXPECT_THROW(DB->StrToVarByFldType("12a", ftInt), EVariantError);
  // Too large for ftInt, so it is refused rather than wrapped.
  EXPECT_THROW(DB->StrToVarByFldType("99999999999", ftInt), EVariantError);
  EXPECT_THROW(DB->StrToVarByFldType("1.2.3", ftNum182), EVariantError);
}

TEST(CodeTablesWithoutDatabase, NothingGivenNeedsNoDatabase) {
  // For the None values the answers come without reading any table. FKRuleToSQL(fkNone) throws
  // rather than returning empty text.
  TDB db;  // not connected: these answers must not read anything
  EXPECT_EQ(db.CodeToFldType(Variant::Null()), ftNone);
  EXPECT_EQ(db.CodeToAcc(Variant::Null()), aNone);
  EXPECT_TRUE(db.FldTypeToCode(ftNone).isNull());
  EXPECT_EQ(db.FldTypeToCapt(ftNone), QString::fromUtf8("не указано"));
  EXPECT_EQ(db.AccToName(aNone), "");
  EXPECT_EQ(db.DateGrpToShort(dgNone), "");
  EXPECT_EQ(ErrorOf([&] { db.FKRuleToSQL(fkNone); }),
            QString::fromUtf8("TDB.FKRuleToSQL: Правило удаления не указано."));
}

using CodeTableRows = DbTest;

TEST_F(CodeTableRows, CodesCaptionsAndLookupErrors) {
  const Variant code = DB->FldTypeToCode(ftNum183);
  EXPECT_EQ(DB->CodeToFldType(code), ftNum183);
  EXPECT_FALSE(DB->FldTypeToCapt(ftNum183).isEmpty());
  EXPECT_EQ(DB->FilterTreeTypeToCapt(fttAnd), "");  // filter node types have no captions
  EXPECT_EQ(DB->FKRuleToSQL(fkSetNull), "SET NULL");
  // Unknown codes raise an error that quotes the code, here a negative one that no row uses.
  EXPECT_EQ(ErrorOf([] { DB->CodeToFldType(-3); }),
            QString::fromUtf8("TDB.CodeToFldType: Тип поля с кодом \"-3\" не найден."));
  EXPECT_EQ(ErrorOf([] { DB->CodeToDateGrp(-4); }),
            QString::fromUtf8("TDB.CodeToDateGrp: Группировка даты с кодом \"-4\" не найдена."));
}

TEST_F(CodeTableRows, UnknownSIdsStopTheLoadExceptForFilterNodeTypes) {
  // An FLDTYPE row whose SID is not known stops every field-type lookup, even for ftInt, whereas
  // an unknown filter-node SID is tolerated.
  ExecWrite(
      "insert into FLDTYPE (FLDTYPE_ID, FLDTYPE_SID, FLDTYPE_CAPT) values (900, 'Text', 'Текст')");
  ExecWrite("insert into FLTRTRTP (FLTRTRTP_ID, FLTRTRTP_SID) values (900, 'Like')");
  EXPECT_EQ(ErrorOf([] { DB->FldTypeToCode(ftInt); }),
            QString::fromUtf8("Тип поля с идентификатором \"Text\" не известен системе."));
  EXPECT_NO_THROW(DB->FilterTreeTypeToCode(fttEqual));
  // The failed load is read again at the next use.
  ExecWrite("delete from FLDTYPE where FLDTYPE_ID = 900");
  // Once the bad row is gone, the next call loads the table again and succeeds, so the failure is
  // not cached.
  EXPECT_EQ(DB->CodeToFldType(DB->FldTypeToCode(ftInt)), ftInt);
}

TEST(CodeTableMissingRow, AMissingRowGivesCodeZero) {
  // Uses its own database file and TDB instead of the shared fixture.
  TestDatabase file;
  TDB db;
  db.SetDatabaseName(file.Path());
  db.Connect();
  ExecWrite("update CTRLTRTP set CTRLTRTP_SID = 'Gone' where CTRLTRTP_SID = 'Button'");
  ExecWrite("delete from CTRLTRTP where CTRLTRTP_SID = 'Gone'");
  // A row missing from the table maps to code 0, and code 0 maps back to ctButtn.
  EXPECT_EQ(db.CtrlTreeTypeToCode(ctButtn), Variant(0));
  EXPECT_EQ(db.CodeToCtrlTreeType(0), ctButtn);
  // EXPECT failures do not abort the test, so the disconnect always runs.
  db.Disconnect();
}

}  // namespace
