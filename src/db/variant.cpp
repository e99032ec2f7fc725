/*
 * Implements the conversion and comparison rules of the field value type. Storage alternatives are
 * listed in the same order as the Type enumerators, so type() is the variant's index. Each toX
 * method except toString first rejects empty and null through checkAssigned, then switches on the
 * stored alternative and either returns or ends in raiseConvert, which never returns. Floats and
 * fixed-point numbers become integers by rounding halves to even, booleans map to -1 and 0, and
 * dates count days from 30 December 1899 in both directions.
 */
#include "db/variant.h"

#include <cmath>
#include <limits>

#include "db/errors.h"

namespace {

// Delphi-style variant conversion of a float to an integer: round half to even.
qint64 roundToInt(double AValue, const Variant& ASource) {
  // NaN, infinities and magnitudes above 9.2e18 would overflow the cast to qint64, so they raise
  // naming the source's kind: the text "1e19" fails as an integer, parses as a double and raises
  // as String.
  if (!std::isfinite(AValue) || std::fabs(AValue) > 9.2e18)
    throw EVariantError(QStringLiteral("Could not convert variant of type (%1) into type (Integer)")
                            .arg(Variant::typeName(ASource.type())));
  // nearbyint follows the current rounding mode, which by default rounds halves to even: 2.5 gives
  // 2, 3.5 gives 4.
  return static_cast<qint64>(std::nearbyint(AValue));
}

// The same for a fixed-point number.
qint64 roundToInt(Fixed4 AValue) {
  const qint64 units = AValue.Units();
  // Division truncates toward zero, so q and rest share the sign of units. For 2.5, rest is half
  // of kScale, twice equals kScale and q = 2 is even, so 2 stays; 3.5 goes to 4, and -3.5 (q = -3,
  // odd) goes to -4.
  qint64 q = units / Fixed4::kScale;
  const qint64 rest = units % Fixed4::kScale;
  const qint64 twice = 2 * (rest < 0 ? -rest : rest);
  if (twice > Fixed4::kScale || (twice == Fixed4::kScale && q % 2 != 0)) q += units < 0 ? -1 : 1;
  return q;
}

}  // namespace

// NullTag is private, so this is the only way to build the database NULL.
Variant Variant::Null() {
  return Variant(Storage(NullTag{}));
}

QString Variant::typeName(Type AType) {
  switch (AType) {
    case Type::Empty:
      return QStringLiteral("Empty");
    case Type::Null:
      return QStringLiteral("Null");
    case Type::Int:
      return QStringLiteral("Integer");
    case Type::String:
      return QStringLiteral("String");
    case Type::Bool:
      return QStringLiteral("Boolean");
    case Type::Double:
      return QStringLiteral("Double");
    case Type::Date:
      return QStringLiteral("Date");
    case Type::Fixed:
      return QStringLiteral("Currency");
  }
  // Reached only for a value outside the enumerators.
  return {};
}

void Variant::checkAssigned() const {
  // Empty is tested before null.
  if (isEmpty()) throw EVariantError(QStringLiteral("Variant is empty"));
  if (isNull()) throw EVariantError(QStringLiteral("Variant is null"));
}

void Variant::raiseConvert(Type ATo) const {
  throw EVariantError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                          .arg(typeName(type()), typeName(ATo)));
}

qint64 Variant::toInt() const {
  checkAssigned();
  switch (type()) {
    case Type::Int:
      return std::get<qint64>(FValue);
    case Type::Bool:
      // True converts to -1, not 1.
      return std::get<bool>(FValue) ? -1 : 0;
    case Type::Double:
      return roundToInt(std::get<double>(FValue), *this);
    case Type::Fixed:
      return roundToInt(std::get<Fixed4>(FValue));
    case Type::String: {
      // Integer parsing comes first so that integers too large for a double keep every digit; only
      // then is the text read as a float, so " 2.5 " gives 2.
      const QString s = std::get<QString>(FValue).trimmed();
      bool ok = false;
      const qint64 v = s.toLongLong(&ok);
      if (ok) return v;
      const double d = s.toDouble(&ok);
      if (ok) return roundToInt(d, *this);
      raiseConvert(Type::Int);
    }
    case Type::Date:
      // Days since 30 December 1899: 1 January 1900 gives 2.
      return std::get<QDate>(FValue).toJulianDay() - QDate(1899, 12, 30).toJulianDay();
    default:
      break;
  }
  raiseConvert(Type::Int);
}

bool Variant::toBool() const {
  checkAssigned();
  switch (type()) {
    case Type::Bool:
      return std::get<bool>(FValue);
    case Type::Int:
      return std::get<qint64>(FValue) != 0;
    case Type::Double:
      return std::get<double>(FValue) != 0.0;
    case Type::Fixed:
      return std::get<Fixed4>(FValue).Units() != 0;
    case Type::String: {
      const QString s = std::get<QString>(FValue).trimmed();
      // "true" and "false" match in any case; other text must read as a number, so "0.0" is false
      // and "yes" raises.
      if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
      if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
      bool ok = false;
      const double d = s.toDouble(&ok);
      if (ok) return d != 0.0;
      raiseConvert(Type::Bool);
    }
    default:
      break;
  }
  raiseConvert(Type::Bool);
}

double Variant::toDouble() const {
  checkAssigned();
  switch (type()) {
    case Type::Double:
      return std::get<double>(FValue);
    case Type::Int:
      return static_cast<double>(std::get<qint64>(FValue));
    case Type::Fixed:
      return std::get<Fixed4>(FValue).ToDouble();
    case Type::Bool:
      return std::get<bool>(FValue) ? -1.0 : 0.0;
    case Type::String: {
      bool ok = false;
      const double d = std::get<QString>(FValue).trimmed().toDouble(&ok);
      if (ok) return d;
      raiseConvert(Type::Double);
    }
    case Type::Date:
      return static_cast<double>(std::get<QDate>(FValue).toJulianDay() -
                                 QDate(1899, 12, 30).toJulianDay());
    default:
      break;
  }
  raiseConvert(Type::Double);
}

QDate Variant::toDate() const {
  checkAssigned();
  switch (type()) {
    case Type::Date:
      return std::get<QDate>(FValue);
    case Type::String: {
      const QString s = std::get<QString>(FValue).trimmed();
      // The second format is the one toString writes, so a date survives a round trip through
      // text.
      QDate d = QDate::fromString(s, Qt::ISODate);
      if (!d.isValid()) d = QDate::fromString(s, QStringLiteral("dd.MM.yyyy"));
      if (d.isValid()) return d;
      break;
    }
    case Type::Int:
    case Type::Double:
    // Numbers pass through toInt and its rounding: 1.5 becomes day 2, which is 1 January 1900.
    case Type::Fixed: {
      // A day count beyond the calendar gives no date.
      const QDate d = QDate(1899, 12, 30).addDays(toInt());
      if (d.isValid()) return d;
      break;
    }
    default:
      break;
  }
  raiseConvert(Type::Date);
}

QString Variant::toString() const {
  switch (type()) {
    case Type::Empty:
    case Type::Null:
      return QString();
    case Type::Int:
      return QString::number(std::get<qint64>(FValue));
    case Type::String:
      return std::get<QString>(FValue);
    case Type::Bool:
      return std::get<bool>(FValue) ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Double:
      // Fifteen significant digits, in fixed or exponent form, whichever is shorter.
      return QString::number(std::get<double>(FValue), 'g', 15);
    case Type::Date:
      return std::get<QDate>(FValue).toString(QStringLiteral("dd.MM.yyyy"));
    case Type::Fixed:
      return std::get<Fixed4>(FValue).ToString();
  }
  return QString();
}

Fixed4 Variant::toFixed(int ADigits) const {
  checkAssigned();
  switch (type()) {
    case Type::Fixed:
      return std::get<Fixed4>(FValue).Round(ADigits);
    case Type::Int:
      return Fixed4::FromInt(std::get<qint64>(FValue)).Round(ADigits);
    case Type::Double:
      return Fixed4::FromDouble(std::get<double>(FValue), ADigits);
    case Type::Bool:
      // Whole numbers, so rounding to ADigits could not change them.
      return Fixed4::FromInt(std::get<bool>(FValue) ? -1 : 0);
    case Type::String: {
      Fixed4 result;
      if (Fixed4::Parse(std::get<QString>(FValue), QStringView(), ADigits, result)) return result;
      raiseConvert(Type::Fixed);
    }
    case Type::Date:
      // A date becomes its day count as computed by toInt.
      return Fixed4::FromInt(toInt());
    default:
      break;
  }
  raiseConvert(Type::Fixed);
}

bool Variant::operator==(const Variant& AOther) const {
  if (isNumeric() && AOther.isNumeric()) {
    // Any Double side makes both sides compare as doubles, so Int 1 equals Double 1.0.
    if (type() == Type::Double || AOther.type() == Type::Double)
      return toDouble() == AOther.toDouble();
    // Integers and fixed-point numbers, exactly, in ten-thousandths.
    auto units = [](const Variant& AValue) {
      // 128 bits keep an integer near the qint64 limit from overflowing when scaled to
      // ten-thousandths; Int 2 and Fixed 2.0 compare equal as the same unit count.
      return AValue.type() == Type::Int ? __int128(std::get<qint64>(AValue.FValue)) * Fixed4::kScale
                                        : __int128(std::get<Fixed4>(AValue.FValue).Units());
    };
    return units(*this) == units(AOther);
  }
  // std::variant equality is false across alternatives, so Int 1 differs from String "1" and Bool
  // true from Int -1.
  return FValue == AOther.FValue;
}
