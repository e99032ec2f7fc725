/*
 * Helpers over Variant and Qt: strict int and bool conversion, an assignment check, fixed-point
 * rounding, counting of overlapping substrings and an upper-case MD5 digest. The conversions
 * delegate to Variant, so its empty and null errors pass through unchanged.
 */
#include "db/utils.h"

#include <QCryptographicHash>
#include <limits>

#include "db/errors.h"

int VarAsInt(const Variant& AValue) {
  // toInt works in 64 bits, so the result is narrowed here: 3000000000 converts in Variant but
  // raises as out of int range.
  const qint64 v = AValue.toInt();
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    throw EVariantError(QStringLiteral("Could not convert variant of type (%1) into type (Integer)")
                            .arg(Variant::typeName(AValue.type())));
  return static_cast<int>(v);
}

bool VarAsBool(const Variant& AValue) {
  return AValue.toBool();
}

void CheckVarAssigned(const Variant& AValue) {
  if (AValue.isEmpty()) throw EVariantError(QStringLiteral("Variant is empty"));
  if (AValue.isNull()) throw EVariantError(QStringLiteral("Variant is null"));
}

double RoundHalfAway(double AValue, int ADigits) {
  return Fixed4::FromDouble(AValue, ADigits).ToDouble();
}

int CountSubStr(const QString& APattern, const QString& AText) {
  if (APattern.isEmpty()) return 0;
  int count = 0;
  // Each search restarts one position after the last match, not after its end, so "aa" occurs
  // twice in "aaa".
  for (qsizetype p = AText.indexOf(APattern); p >= 0; p = AText.indexOf(APattern, p + 1)) ++count;
  return count;
}

QString MD5Hex(const QString& AText) {
  QByteArray bytes;
  bytes.reserve(AText.size());
  for (const QChar c : AText)
    bytes.append(c.unicode() < 128 ? static_cast<char>(c.unicode()) : '?');
  return QString::fromLatin1(
      QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}
