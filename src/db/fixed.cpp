/*
 * Implements Fixed4, a signed count of ten-thousandths, and the decimal text parsing it shares
 * with columns of other scales. Arithmetic widens to a 128-bit integer, computes the exact result
 * there, and passes it through checked, which raises instead of wrapping. Text and doubles both go
 * through ParseDecimal, which rounds to the requested places and yields a count of 10^-digits.
 * toFour then rescales that count to four places. checkDigits rejects any digits argument outside
 * 0..4 before it can index kPow10.
 */
#include "db/fixed.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "db/errors.h"

namespace {

using Wide = __int128;

bool isDigit(QChar AChar) {
  return AChar >= u'0' && AChar <= u'9';
}

// The bounds are symmetric, so even the most negative qint64 is refused; any other 128-bit
// intermediate inside ±kMaxUnits passes.
Fixed4 checked(Wide AUnits) {
  if (AUnits > Fixed4::kMaxUnits || AUnits < -Fixed4::kMaxUnits) RaiseFixedRange();
  return Fixed4::FromUnits(static_cast<qint64>(AUnits));
}

// Units of 10^-ADigits as units of 10^-4.
Fixed4 toFour(qint64 AUnits, int ADigits, const QString& AText) {
  // ADigits is 0..4 here, so the factor is 10^(4-ADigits): at two digits, 123 (1.23) becomes
  // 12300.
  const Wide units = Wide(AUnits) * kPow10[4 - ADigits];
  if (units > Fixed4::kMaxUnits || units < -Fixed4::kMaxUnits) RaiseFixedRange(AText);
  return Fixed4::FromUnits(static_cast<qint64>(units));
}

void checkDigits(int ADigits) {
  if (ADigits < 0 || ADigits > 4)
    throw EVariantError(QStringLiteral("Invalid floating point operation"));
}

}  // namespace

void RaiseFixedRange(const QString& AValue) {
  const QString range = QStringLiteral(
      "вне допустимого диапазона: от -922337203685477,5807 до 922337203685477,5807.");
  throw EVariantError(AValue.isEmpty() ? QStringLiteral("Число ") + range
                                       : QStringLiteral("Число \"%1\" ").arg(AValue) + range);
}

TDecimalParse ParseDecimal(QStringView AText, QStringView ADecimalPoint, int AScale, qint64& AUnits,
                           bool AExponent) {
  const QStringView s = AText.trimmed();
  qsizetype i = 0;
  const qsizetype n = s.size();
  bool negative = false;
  if (i < n && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
  const qsizetype wholeAt = i;
  while (i < n && isDigit(s[i])) ++i;
  const QStringView whole = s.sliced(wholeAt, i - wholeAt);
  QStringView fraction;
  const bool point = i < n && (s[i] == u'.' ||
                               (!ADecimalPoint.isEmpty() && s.sliced(i).startsWith(ADecimalPoint)));
  if (point) {
    i += s[i] == u'.' ? 1 : ADecimalPoint.size();
    const qsizetype at = i;
    while (i < n && isDigit(s[i])) ++i;
    fraction = s.sliced(at, i - at);
  }
  if (whole.isEmpty() && fraction.isEmpty()) return TDecimalParse::Invalid;
  // Any exponent beyond this gives zero or leaves the range, as this one does.
  constexpr int kExponentCap = 1000;
  int exponent = 0;
  if (AExponent && i < n && (s[i] == u'e' || s[i] == u'E')) {
    ++i;
    bool below = false;
    if (i < n && (s[i] == u'-' || s[i] == u'+')) below = s[i++] == u'-';
    const qsizetype at = i;
    for (; i < n && isDigit(s[i]); ++i)
      exponent = std::min(kExponentCap, exponent * 10 + (s[i].unicode() - u'0'));
    if (i == at) return TDecimalParse::Invalid;
    if (below) exponent = -exponent;
  }
  if (i != n) return TDecimalParse::Invalid;
  // The digits with the point moved by the exponent; places outside them are zeros.
  const qsizetype count = whole.size() + fraction.size();
  auto digitAt = [&](qsizetype AAt) -> int {
    if (AAt < 0 || AAt >= count) return 0;
    const QChar c = AAt < whole.size() ? whole[AAt] : fraction[AAt - whole.size()];
    return c.unicode() - u'0';
  };
  // pointAt may fall before the first digit or past the last, and digitAt supplies zeros there.
  // For "1,5e3" with ",", whole is "1", fraction is "5" and pointAt is 4. At scale 4 the pushes
  // are 1,5,0,0,0,0,0,0, giving 15000000.
  const qsizetype pointAt = whole.size() + exponent;
  // Digits beyond what any 64-bit count can hold only mark the overflow.
  constexpr Wide kCap = Wide(10000000000000000000ULL);
  Wide acc = 0;
  bool overflow = false;
  auto push = [&](int ADigit) {
    if (overflow) return;
    acc = acc * 10 + ADigit;
    if (acc > kCap) overflow = true;
  };
  // Tracing "12.345" at scale 2: the whole digits push 1 and 2, and the two places push 3 and 4,
  // for 1234. The dropped 5 then rounds it to 1235.
  for (qsizetype k = 0; k < pointAt; ++k) push(digitAt(k));
  for (int k = 0; k < AScale; ++k) push(digitAt(pointAt + k));
  // The first dropped digit decides: halves away from zero.
  if (digitAt(pointAt + AScale) >= 5) ++acc;
  if (overflow || acc > Fixed4::kMaxUnits) return TDecimalParse::OutOfRange;
  AUnits = static_cast<qint64>(negative ? -acc : acc);
  return TDecimalParse::Ok;
}

QString ShortestDecimal(double AValue) {
  char buffer[400];
  const auto r = std::to_chars(buffer, buffer + sizeof(buffer), AValue, std::chars_format::fixed);
  if (r.ec != std::errc()) return QString::number(AValue, 'g', 17);
  return QString::fromLatin1(buffer, r.ptr - buffer);
}

Fixed4 Fixed4::FromInt(qint64 AValue) {
  return checked(Wide(AValue) * kScale);
}

Fixed4 Fixed4::FromDouble(double AValue, int ADigits) {
  checkDigits(ADigits);
  const QString text = ShortestDecimal(AValue);
  qint64 units = 0;
  if (!std::isfinite(AValue) ||
      ParseDecimal(text, QStringView(), ADigits, units) != TDecimalParse::Ok)
    RaiseFixedRange(text);
  return toFour(units, ADigits, text);
}

bool Fixed4::Parse(QStringView AText, QStringView ADecimalPoint, int ADigits, Fixed4& AResult,
                   bool AExponent) {
  checkDigits(ADigits);
  qint64 units = 0;
  switch (ParseDecimal(AText, ADecimalPoint, ADigits, units, AExponent)) {
    case TDecimalParse::Invalid:
      return false;
    case TDecimalParse::OutOfRange:
      RaiseFixedRange(AText.trimmed().toString());
    case TDecimalParse::Ok:
      break;
  }
  // toFour can still raise: below four digits the count is multiplied up, so a value that fit at
  // its own scale may leave the range.
  AResult = toFour(units, ADigits, AText.trimmed().toString());
  return true;
}

QString Fixed4::ToString(QStringView ADecimalPoint) const {
  const bool negative = FUnits < 0;
  const quint64 magnitude = negative ? 0 - static_cast<quint64>(FUnits) : FUnits;
  QString text = negative ? QStringLiteral("-") : QString();
  text += QString::number(magnitude / kScale);
  quint64 fraction = magnitude % kScale;
  if (fraction == 0) return text;
  // Trailing zeros are stripped while width counts the fraction places left, and padding brings
  // leading zeros back. 50 units become 5 with width 3, printed "0.005"; -12500 prints "-1.25".
  int width = 4;
  while (fraction % 10 == 0) {
    fraction /= 10;
    --width;
  }
  text += ADecimalPoint;
  text += QString::number(fraction).rightJustified(width, u'0');
  return text;
}

Fixed4 Fixed4::Round(int ADigits) const {
  checkDigits(ADigits);
  const qint64 step = kPow10[4 - ADigits];
  // Division truncates toward zero, so the remainder carries the sign and only its size is
  // compared with half a step. 12345 at two places gives 123 rest 45, kept as 12300. -12350 gives
  // rest -50, which reaches half, so -12400.
  Wide units = FUnits / step;
  const qint64 rest = FUnits % step;
  if (2 * (rest < 0 ? -Wide(rest) : Wide(rest)) >= step) units += FUnits < 0 ? -1 : 1;
  return checked(units * step);
}

Fixed4 Fixed4::operator-() const {
  return checked(-Wide(FUnits));
}

Fixed4 operator+(Fixed4 A, Fixed4 B) {
  return checked(Wide(A.FUnits) + B.FUnits);
}

Fixed4 operator-(Fixed4 A, Fixed4 B) {
  return checked(Wide(A.FUnits) - B.FUnits);
}

namespace {

// ANum / ADen rounded to a whole number, halves away from zero.
Wide divideHalfAway(Wide ANum, Wide ADen) {
  // 7/2 gives 3 rest 1, and twice the rest reaches the divisor, so 4. -7/2 gives -3 rest -1, so
  // -4.
  Wide q = ANum / ADen;
  const Wide r = ANum % ADen;
  const Wide absR = r < 0 ? -r : r, absDen = ADen < 0 ? -ADen : ADen;
  if (2 * absR >= absDen) q += ((ANum < 0) != (ADen < 0)) ? -1 : 1;
  return q;
}

}  // namespace

Fixed4 Fixed4::Mul(Fixed4 A, Fixed4 B, int ADigits) {
  checkDigits(ADigits);
  const qint64 step = kPow10[4 - ADigits];
  // The product of two unit counts is in 10^-8, and dividing by 10^4·step leaves a count of
  // 10^-ADigits that step scales back. For 1.5 × 1.25 at one place, 187500000 / 10^7 is 18.75,
  // rounded to 19, which gives 19000 (1.9).
  return checked(divideHalfAway(Wide(A.FUnits) * B.FUnits, Wide(kScale) * step) * step);
}

Fixed4 Fixed4::Div(Fixed4 A, Fixed4 B, int ADigits) {
  checkDigits(ADigits);
  if (B.FUnits == 0) throw EVariantError(QStringLiteral("Division by zero"));
  const qint64 step = kPow10[4 - ADigits];
  // A·10^ADigits / B is the quotient as a count of 10^-ADigits. 1 / 3 at four places is 100000000
  // / 30000 = 3333.3, which rounds to 3333, or 0.3333.
  return checked(divideHalfAway(Wide(A.FUnits) * kPow10[ADigits], Wide(B.FUnits)) * step);
}

Fixed4 operator*(Fixed4 A, Fixed4 B) {
  return Fixed4::Mul(A, B, 4);
}

Fixed4 operator/(Fixed4 A, Fixed4 B) {
  return Fixed4::Div(A, B, 4);
}
