// Variant conversions, Format, the strict helpers, CountSubStr and MD5Hex.
#include <gtest/gtest.h>

#include <QDate>
#include <limits>

#include "db/errors.h"
#include "db/format.h"
#include "db/utils.h"
#include "db/variant.h"

namespace {

QString variantError(const std::function<void()>& AFunc) {
  try {
    AFunc();
  } catch (const EVariantError& e) {
    return e.Message();
  }
  return QStringLiteral("<no error>");
}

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
  EXPECT_THROW(VarAsInt(Variant("abc")), EVariantError);
  EXPECT_THROW(VarAsBool(Variant("maybe")), EVariantError);
  EXPECT_THROW(VarAsInt(Variant(qint64(1) << 40)), EVariantError);
  EXPECT_EQ(Variant(5), Variant(5.0));
  EXPECT_NE(Variant(5), Variant("5"));
  EXPECT_EQ(Variant::Null(), Variant::Null());
  EXPECT_NE(Variant::Null(), Variant());
}

TEST(Variant, ADayCountBeyondTheCalendarIsNoDate) {
  EXPECT_EQ(Variant(0).toDate(), QDate(1899, 12, 30));
  EXPECT_EQ(Variant(46000).toDate(), QDate(2025, 12, 9));
  for (const qint64 days : {qint64(1) << 40, -(qint64(1) << 40), std::numeric_limits<qint64>::max(),
                            std::numeric_limits<qint64>::min()})
    EXPECT_THROW(Variant(days).toDate(), EVariantError) << days;
  EXPECT_THROW(Variant(1e12).toDate(), EVariantError);
}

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
  for (const char* format :
       {"%2147483648:s", "%4294967296:s", "%99999999999s", "%-2147483648s", "%.99999999999s"})
    EXPECT_THROW(Format(format, {"x"}), Exception) << format;
  EXPECT_EQ(Format("%0:s|%3s|%.1s", {"ab", "cd", "ef"}), "ab| cd|e");
}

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
  EXPECT_EQ(MD5Hex(QString::fromUtf8("абв")), MD5Hex("???"));
  EXPECT_EQ(MD5Hex(QString::fromUtf8("пароль1")), MD5Hex("??????1"));
}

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
    EXPECT_FALSE(e.Inner());
    EXPECT_EQ(ErrorText(std::current_exception()), "alone");
  }
}

}  // namespace
