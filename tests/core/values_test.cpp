// Variant conversions, Format, the strict helpers, CountSubStr and MD5Hex.
#include <gtest/gtest.h>

#include <QDate>
#include <limits>

#include "db/errors.h"
#include "db/format.h"
#include "db/utils.h"
#include "db/variant.h"
#include "support/expect.h"

#include <cmath>

namespace {

// Only EVariantError is caught; other exceptions pass through, and a call raising nothing yields
// "<no error>", which fails the comparison visibly.
QString variantError(const std::function<void()>& AFunc) {
  try {
    AFunc();
  } catch (const EVariantError& e) {
    return e.Message();
  }
  return QStringLiteral("<no error>");
}

// Strict reads tell null from empty in their messages; zero counts as assigned.
TEST(Variant, NullAndEmptyRaiseOnStrictReads) {
  EXPECT_EQ(variantError([] { VarAsInt(Variant::Null()); }), "Variant is null");
  EXPECT_EQ(variantError([] { VarAsInt(Variant()); }), "Variant is empty");
  EXPECT_EQ(variantError([] { VarAsBool(Variant::Null()); }), "Variant is null");
  EXPECT_EQ(variantError([] { VarAsBool(Variant()); }), "Variant is empty");
  EXPECT_EQ(variantError([] { CheckVarAssigned(Variant()); }), "Variant is empty");
  EXPECT_EQ(variantError([] { CheckVarAssigned(Variant::Null()); }), "Variant is null");
  EXPECT_NO_THROW(CheckVarAssigned(Variant(0)));
  // Text of null is empty, not an error.
  EXPECT_EQ(Variant::Null().toString(), "");
}

TEST(Variant, Conversions) {
  EXPECT_EQ(VarAsInt(Variant("42")), 42);
  EXPECT_EQ(VarAsInt(Variant(2.5)), 2);  // half to even, as variant conversion does
  EXPECT_EQ(VarAsInt(Variant(3.5)), 4);
  EXPECT_TRUE(VarAsBool(Variant(7)));
  EXPECT_FALSE(VarAsBool(Variant(0)));
  EXPECT_TRUE(VarAsBool(Variant("true")));
  EXPECT_FALSE(VarAsBool(Variant(0.0)));
  // Text that is no number or truth value raises instead of giving 0 or false.
  EXPECT_THROW(VarAsInt(Variant("abc")), EVariantError);
  EXPECT_THROW(VarAsBool(Variant("maybe")), EVariantError);
  // 2 to the 40th does not fit an int, so the read raises instead of truncating.
  EXPECT_THROW(VarAsInt(Variant(qint64(1) << 40)), EVariantError);
  // Numbers compare by value across int and double, but never equal their text.
  EXPECT_EQ(Variant(5), Variant(5.0));
  EXPECT_NE(Variant(5), Variant("5"));
  EXPECT_EQ(Variant::Null(), Variant::Null());
  EXPECT_NE(Variant::Null(), Variant());
}

// Parses with no alternative decimal separator, keeping four places; bad text adds a non-fatal
// failure and returns the default value.
Fixed4 F(const char* AText) {
  Fixed4 value;
  if (!Fixed4::Parse(QString::fromLatin1(AText), QStringView(), 4, value))
    ADD_FAILURE() << "not a number: " << AText;
  return value;
}

// The double is rounded from the shortest decimal it prints as, in one step: 1.005 is stored just
// below 1.005 but prints as 1.005, so two places give 1.01.
TEST(RoundHalfAway, RoundsOnceOnTheDecimalTheDoublePrintsAs) {
  struct Case {
    double value;
    int digits;
    double expected;
  } cases[] = {
      {1.005, 2, 1.01},                           // its double lies just below 1.005
      {-1.005, 2, -1.01},   {0.12345, 3, 0.123},  // not 0.1235 first and then 0.124
      {2.344951, 2, 2.34},  {2.345, 2, 2.35},    {-2.345, 2, -2.35}, {0.00005, 4, 0.0001},
      {0.00015, 4, 0.0002}, {2.5, 0, 3.0},       {-0.001, 2, 0.0},   {1234567.891, 2, 1234567.89},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RoundHalfAway(c.value, c.digits), c.expected) << c.value << " to " << c.digits;
  EXPECT_THROW(RoundHalfAway(1e16, 2), EVariantError);
  EXPECT_THROW(RoundHalfAway(std::nan(""), 2), EVariantError);
}

// The outer bounds are the int64 limits over 10000, the four fixed places.
TEST(Fixed4, TextRoundTripsExactlyAtTheEdgesOfTheRange) {
  for (const char* text : {"922337203685477.5807", "-922337203685477.5807", "807194146024.68",
                           "0.0001", "-0.0001", "0", "7", "100.5"}) {
    EXPECT_EQ(F(text).ToString(), QString::fromLatin1(text));
    EXPECT_EQ(Variant(F(text)).toString(), QString::fromLatin1(text));
  }
  EXPECT_EQ(F("807194146024.68").ToString(u","), "807194146024,68");
  // FromUnits takes raw ten-thousandths, so the int64 minimum is one unit past what parsing
  // accepts.
  EXPECT_EQ(Fixed4::FromUnits(std::numeric_limits<qint64>::min()).ToString(),
            "-922337203685477.5808");
  // From a float: the decimal it prints as, not its binary expansion.
  EXPECT_EQ(Fixed4::FromDouble(807194146024.68).ToString(), "807194146024.68");
  EXPECT_EQ(Fixed4::FromDouble(0.1 + 0.2).ToString(), "0.3");
}

// Surrounding whitespace, a plus sign and a missing integer or fraction part are accepted;
// grouping, inner spaces, exponents, hex, doubled signs and empty text are refused. "0.99999" to
// four places carries into 1.
TEST(Fixed4, ParsingRoundsOnceAndRefusesWhatIsNotAPlainDecimal) {
  struct Case {
    const char* text;
    int digits;
    const char* expected;  // nullptr: refused
  } cases[] = {
      {" 42\t", 2, "42"},      {"+1.5", 4, "1.5"},      {".5", 2, "0.5"},
      {"5.", 2, "5"},          {"1.005", 2, "1.01"},    {"-1.005", 2, "-1.01"},
      {"0.12345", 3, "0.123"}, {"2.344951", 2, "2.34"}, {"0.00015", 4, "0.0002"},
      {"0.99999", 4, "1"},     {"1,5", 2, "1.5"},       {"1,234.5", 2, nullptr},
      {"1 234", 2, nullptr},   {"1e3", 2, nullptr},     {"--1", 2, nullptr},
      {".", 2, nullptr},       {"1.2.3", 2, nullptr},   {"0x10", 2, nullptr},
      {"", 2, nullptr},
  };
  for (const Case& c : cases) {
    Fixed4 value;
    // With "," as the alternative, "1,5" is 1.5, but "1,234.5" has two separators and is refused.
    const bool ok = Fixed4::Parse(QString::fromLatin1(c.text), u",", c.digits, value);
    EXPECT_EQ(ok, c.expected != nullptr) << c.text;
    if (ok && c.expected) {
      EXPECT_EQ(value.ToString(), c.expected) << c.text;
    }
  }
}

TEST(Fixed4, BeyondTheRangeIsAnErrorNeverAWrappedNumber) {
  const QString message = QString::fromUtf8(
      "Число \"922337203685477.5808\" вне допустимого диапазона: от -922337203685477,5807 до "
      "922337203685477,5807.");
  // Beyond the range, Parse raises instead of returning false.
  EXPECT_EQ(ErrorOf([] {
              Fixed4 v;
              Fixed4::Parse(u"922337203685477.5808", {}, 4, v);
            }),
            message);
  // Past the limit, sums, differences and products raise rather than wrap; Round(0) of the maximum
  // would round up past it.
  EXPECT_THROW(F("922337203685477.5807") + F("0.0001"), EVariantError);
  EXPECT_THROW(F("-922337203685477.5807") - F("0.0001"), EVariantError);
  EXPECT_THROW(F("100000000000") * F("10000"), EVariantError);
  EXPECT_THROW(F("922337203685477.5807").Round(0), EVariantError);
  // 10^15 whole units exceed the largest integer part, 922337203685477.
  EXPECT_THROW(Fixed4::FromInt(1000000000000000), EVariantError);
  EXPECT_THROW(Fixed4::FromDouble(1e300), EVariantError);
  EXPECT_THROW(Fixed4::FromDouble(std::numeric_limits<double>::infinity()), EVariantError);
  EXPECT_THROW(F("1") / F("0"), EVariantError);
  EXPECT_THROW(Variant(qint64(1) << 60).toFixed(), EVariantError);
  // Reaching the maximum exactly is allowed.
  EXPECT_EQ((F("922337203685477.5806") + F("0.0001")).ToString(), "922337203685477.5807");
}

// Each result rounds once to four places, half away from zero: 0.0001 × 0.5 = 0.00005 becomes
// 0.0001, and 2 / 3 = 0.66666… becomes 0.6667.
TEST(Fixed4, ProductsAndQuotientsRoundOnceHalfAwayFromZero) {
  struct Case {
    const char *a, *b, *product, *quotient;
  } cases[] = {
      {"0.0001", "0.5", "0.0001", "0.0002"},
      {"-0.0001", "0.5", "-0.0001", "-0.0002"},
      {"2", "3", "6", "0.6667"},
      {"-2", "3", "-6", "-0.6667"},
      {"1", "3", "3", "0.3333"},
      {"807194146024.68", "1", "807194146024.68", "807194146024.68"},
      {"92233720368.5477", "10000", "922337203685477", "9223372.0369"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((F(c.a) * F(c.b)).ToString(), c.product) << c.a << " * " << c.b;
    EXPECT_EQ((F(c.a) / F(c.b)).ToString(), c.quotient) << c.a << " / " << c.b;
  }
  // Straight to a field's scale: 1.5 × 0.8233 = 1.23495 is 1.23, not 1.2350 and then 1.24.
  EXPECT_EQ(Fixed4::Mul(F("1.5"), F("0.8233"), 2).ToString(), "1.23");
  // Div with digits rounds straight to two places: 0.666… gives 0.67.
  EXPECT_EQ(Fixed4::Div(F("2"), F("3"), 2).ToString(), "0.67");
  EXPECT_EQ((F("807194146024.68") + F("0.01")).ToString(), "807194146024.69");
}

TEST(Variant, FixedPointValues) {
  const Variant v(F("807194146024.68"));
  EXPECT_EQ(v.type(), Variant::Type::Fixed);
  EXPECT_TRUE(v.isNumeric());
  EXPECT_EQ(Variant::typeName(v.type()), "Currency");
  EXPECT_EQ(v.toDouble(), 807194146024.68);
  EXPECT_EQ(Variant(F("2.5")).toInt(), 2);  // half to even, as for floats
  EXPECT_EQ(Variant(F("3.5")).toInt(), 4);
  // -2.5001 is past the half, so it goes to -3.
  EXPECT_EQ(Variant(F("-2.5001")).toInt(), -3);
  EXPECT_TRUE(Variant(F("0.0001")).toBool());
  EXPECT_EQ(Variant(F("5")), Variant(5));
  EXPECT_EQ(Variant(F("2.5")), Variant(2.5));
  // The maximum's fraction .5807 keeps it apart from the integer 922337203685477.
  EXPECT_NE(Variant(F("922337203685477.5807")), Variant(qint64(922337203685477)));
  EXPECT_EQ(Variant(qint64(7)).toFixed(), F("7"));
  // toFixed(n) rounds half away from zero, from the printed decimal for doubles and from the text
  // for strings.
  EXPECT_EQ(Variant(1.005).toFixed(2), F("1.01"));
  EXPECT_EQ(Variant("0.12345").toFixed(3), F("0.123"));
  EXPECT_EQ(Variant(F("2.345")).toFixed(2), F("2.35"));
  EXPECT_THROW(Variant("abc").toFixed(), EVariantError);
  EXPECT_THROW(Variant::Null().toFixed(), EVariantError);
}

// Day counts outside the calendar's range, integer or double, raise instead of giving a wrapped
// date.
TEST(Variant, ADayCountBeyondTheCalendarIsNoDate) {
  EXPECT_EQ(Variant(0).toDate(), QDate(1899, 12, 30));
  EXPECT_EQ(Variant(46000).toDate(), QDate(2025, 12, 9));
  for (const qint64 days : {qint64(1) << 40, -(qint64(1) << 40), std::numeric_limits<qint64>::max(),
                            std::numeric_limits<qint64>::min()})
    EXPECT_THROW(Variant(days).toDate(), EVariantError) << days;
  EXPECT_THROW(Variant(1e12).toDate(), EVariantError);
}

// An index with ":" picks an argument and the next plain directive continues after it:
// "%1:s-%0:s-%s" with a, b gives b, a, then index 1 again, b. Width pads left, or right with "-";
// "%%" is a literal percent sign.
TEST(Format, Directives) {
  struct Case {
    QString format;
    QList<Variant> args;
    QString expected;
  };
  const Case cases[] = {
      {"a %s b", {"x"}, "a x b"},
      {"%d%%", {42}, "42%"},
      {"%g", {2.5}, "2.5"},
      {"%1:s-%0:s-%s", {"a", "b"}, "b-a-b"},
      {"[%5s][%-3d]", {"ab", 7}, "[   ab][7  ]"},
      {"%.2f", {3.14159}, "3.14"},
      {"\"%s\" не найден.", {QString::fromUtf8("Поле")}, QString::fromUtf8("\"Поле\" не найден.")},
      {"alter table %s add constraint PK_%s primary key (%1:s)",
       {"T", "T_ID"},
       "alter table T add constraint PK_T_ID primary key (T_ID)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format.toStdString();
}

TEST(Format, MismatchedArgumentsRaise) {
  EXPECT_THROW(Format("%d", {"text"}), Exception);
  EXPECT_THROW(Format("%s %s", {"one"}), Exception);
  EXPECT_THROW(Format("%q", {1}), Exception);
}

TEST(Format, IndexesAndWidthsBeyondTheIntegerRangeRaise) {
  // Indexes and widths that do not fit an int raise instead of wrapping.
  for (const char* format :
       {"%2147483648:s", "%4294967296:s", "%99999999999s", "%-2147483648s", "%.99999999999s"})
    EXPECT_THROW(Format(format, {"x"}), Exception) << format;
  // In range the same forms work: "%3s" pads "cd" to three and "%.1s" cuts "ef" to one character.
  EXPECT_EQ(Format("%0:s|%3s|%.1s", {"ab", "cd", "ef"}), "ab| cd|e");
}

// Matches overlap: "aa" occurs twice in "aaa", "abab" three times in "abababab"; an empty pattern
// or empty text counts zero.
TEST(CountSubStr, CountsOverlappingOccurrences) {
  EXPECT_EQ(CountSubStr("aa", "aaa"), 2);
  EXPECT_EQ(CountSubStr("%s", "%s and %s or %s"), 3);
  EXPECT_EQ(CountSubStr("", "abc"), 0);
  EXPECT_EQ(CountSubStr("x", ""), 0);
  EXPECT_EQ(CountSubStr("abab", "abababab"), 3);
}

TEST(MD5Hex, Rfc1321VectorsInUpperCase) {
  const std::pair<QString, QString> vectors[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (const auto& [text, digest] : vectors) EXPECT_EQ(MD5Hex(text), digest) << text.toStdString();
}

TEST(MD5Hex, NonAsciiUnitsHashAsQuestionMarks) {
  // Each non-ASCII code unit hashes as '?', so texts of equal length that differ only in non-ASCII
  // letters share a digest.
  EXPECT_EQ(MD5Hex(QString::fromUtf8("абв")), MD5Hex("???"));
  EXPECT_EQ(MD5Hex(QString::fromUtf8("пароль1")), MD5Hex("??????1"));
}

// Raising inside a catch block keeps the handled exception as the new one's inner error; ErrorText
// walks that chain outermost first, joining messages with "\r\n".
TEST(Exceptions, ErrorTextListsInnerErrorsOutermostFirst) {
  std::exception_ptr caught;
  try {
    try {
      try {
        throw Exception("innermost");
      } catch (...) {
        RaiseExceptionPos("middle");
      }
    } catch (...) {
      RaiseExceptionPosFmt("outer %d", {3});
    }
  } catch (...) {
    caught = std::current_exception();
  }
  EXPECT_EQ(ErrorText(caught), "outer 3\r\nmiddle\r\ninnermost");
}

TEST(Exceptions, RaisedOutsideAHandlerHasNoInner) {
  try {
    RaiseExceptionPos("alone");
  } catch (const ExceptionPos& e) {
    // Raised with nothing being handled, there is no inner error and the text is the message
    // alone.
    EXPECT_FALSE(e.Inner());
    EXPECT_EQ(ErrorText(std::current_exception()), "alone");
  }
}

}  // namespace
