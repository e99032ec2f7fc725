#include "db/utils.h"

#include <QCryptographicHash>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "db/errors.h"

int VarAsInt(const Variant& AValue) {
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
  static const qint64 kPow10[] = {1, 10, 100, 1000, 10000};
  if (ADigits < 0 || ADigits > 4 || !std::isfinite(AValue) || std::fabs(AValue) > 9.2e14)
    throw EVariantError(QStringLiteral("Invalid floating point operation"));
  const qint64 fixed4 = std::llround(AValue * 10000.0);  // ties away from zero
  const qint64 step = kPow10[4 - ADigits];
  qint64 units = fixed4 / step;
  const qint64 rest = fixed4 % step;
  if (2 * std::llabs(rest) >= step) units += (fixed4 < 0) ? -1 : 1;
  return static_cast<double>(units) / static_cast<double>(kPow10[ADigits]);
}

int CountSubStr(const QString& APattern, const QString& AText) {
  if (APattern.isEmpty()) return 0;
  int count = 0;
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
