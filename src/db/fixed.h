#pragma once

#include <QString>
#include <QStringView>
#include <compare>

// The powers of ten a 64-bit integer holds.
inline constexpr qint64 kPow10[] = {1,
                                    10,
                                    100,
                                    1000,
                                    10000,
                                    100000,
                                    1000000,
                                    10000000,
                                    100000000,
                                    1000000000,
                                    10000000000LL,
                                    100000000000LL,
                                    1000000000000LL,
                                    10000000000000LL,
                                    100000000000000LL,
                                    1000000000000000LL,
                                    10000000000000000LL,
                                    100000000000000000LL,
                                    1000000000000000000LL};

// An exact decimal with four fraction digits, held as a 64-bit count of ten-thousandths: the
// values of the NUM182, NUM183 and NUM184 columns, like a currency type. Everything that would
// leave the range (about ±922337203685477.5807) raises; nothing wraps.
class Fixed4 {
 public:
  static constexpr qint64 kScale = 10000;
  static constexpr qint64 kMaxUnits = 9223372036854775807LL;

  constexpr Fixed4() = default;
  static constexpr Fixed4 FromUnits(qint64 AUnits) {
    Fixed4 f;
    f.FUnits = AUnits;
    return f;
  }
  static Fixed4 FromInt(qint64 AValue);
  // The decimal the double prints as (its shortest exact text), rounded once to ADigits places
  // half away from zero: 1.005 gives 1.01 with two places although its double lies below.
  static Fixed4 FromDouble(double AValue, int ADigits = 4);
  // Decimal text: blanks around it, an optional sign, digits with "." or ADecimalPoint between
  // them; no group separators; an exponent ("1,5e3") only with AExponent. More fraction digits
  // than ADigits round once half away from zero. False for text that is not such a number;
  // beyond the range raises.
  static bool Parse(QStringView AText, QStringView ADecimalPoint, int ADigits, Fixed4& AResult,
                    bool AExponent = false);

  qint64 Units() const { return FUnits; }
  double ToDouble() const { return static_cast<double>(FUnits) / static_cast<double>(kScale); }
  // Plain decimal text without trailing zeros; no separator for whole numbers.
  QString ToString(QStringView ADecimalPoint = u".") const;
  // Rounded to ADigits (0 to 4) places, halves away from zero.
  Fixed4 Round(int ADigits) const;

  // The exact product or quotient rounded once to ADigits (0 to 4) places, halves away from
  // zero: a result that is rounded to a field's scale anyway is not rounded twice.
  static Fixed4 Mul(Fixed4 A, Fixed4 B, int ADigits);
  static Fixed4 Div(Fixed4 A, Fixed4 B, int ADigits);

  Fixed4 operator-() const;
  // Sums and differences are exact; products and quotients round once to four places, halves
  // away from zero. Division by zero and results beyond the range raise.
  friend Fixed4 operator+(Fixed4 A, Fixed4 B);
  friend Fixed4 operator-(Fixed4 A, Fixed4 B);
  friend Fixed4 operator*(Fixed4 A, Fixed4 B);
  friend Fixed4 operator/(Fixed4 A, Fixed4 B);
  auto operator<=>(const Fixed4&) const = default;

 private:
  qint64 FUnits = 0;
};

// Rounds the decimal text of a number once to AScale (0 to 18) fraction digits, halves away
// from zero, as a count of 10^-AScale; the result fits in 64 bits. The text is as Fixed4::Parse
// takes it. Used where a value goes to a column of another scale.
enum class TDecimalParse { Ok, Invalid, OutOfRange };
TDecimalParse ParseDecimal(QStringView AText, QStringView ADecimalPoint, int AScale, qint64& AUnits,
                           bool AExponent = false);
// The shortest text that reads back as the same double, in plain decimal notation.
QString ShortestDecimal(double AValue);

// The error for a value beyond the fixed-point range; AValue is the offending text, if known.
[[noreturn]] void RaiseFixedRange(const QString& AValue = QString());
