/*
 * Expands a printf-like template against a list of Variant arguments in one left-to-right pass,
 * copying literal text and replacing each directive with its formatted argument. A running
 * argument index advances after each directive. An explicit index resets it, so later plain
 * directives continue from there. A malformed directive, a type mismatch or a missing argument
 * raises through invalidFormat.
 */
#include "db/format.h"

#include <QList>
#include <limits>

#include "db/errors.h"

namespace {

[[noreturn]] void invalidFormat(const QString& AFormat) {
  throw Exception(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(AFormat));
}

}  // namespace

QString Format(const QString& AFormat, std::initializer_list<Variant> AArgs) {
  return Format(AFormat, QList<Variant>(AArgs));
}

QString Format(const QString& AFormat, const QList<Variant>& AArgs) {
  QString out;
  out.reserve(AFormat.size() + 16 * AArgs.size());
  qsizetype argIndex = 0;
  const qsizetype n = AFormat.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = AFormat[i];
    if (c != u'%') {
      out += c;
      continue;
    }
    if (i + 1 < n && AFormat[i + 1] == u'%') {
      out += u'%';
      ++i;
      continue;
    }
    qsizetype j = i + 1;
    auto readNumber = [&](int& AValue) {
      bool any = false;
      AValue = 0;
      while (j < n && AFormat[j].isDigit()) {
        const int digit = AFormat[j].digitValue();
        // An index or width beyond the integer range is no directive.
        if (AValue > (std::numeric_limits<int>::max() - digit) / 10) invalidFormat(AFormat);
        AValue = AValue * 10 + digit;
        ++j;
        any = true;
      }
      return any;
    };
    int number = 0;
    const qsizetype save = j;
    // Digits count as an index only when a colon follows. Otherwise j rewinds and the same digits
    // are read again as the width, so "%5.2f" means width 5, precision 2.
    if (readNumber(number) && j < n && AFormat[j] == u':') {
      argIndex = number;
      ++j;
    } else {
      j = save;
    }
    bool left = false;
    if (j < n && AFormat[j] == u'-') {
      left = true;
      ++j;
    }
    int width = 0;
    readNumber(width);
    int precision = -1;
    if (j < n && AFormat[j] == u'.') {
      ++j;
      // A bare "." means precision 0, so "%.f" prints no fraction digits.
      if (!readNumber(precision)) precision = 0;
    }
    if (j >= n) invalidFormat(AFormat);
    const QChar type = AFormat[j].toLower();
    if (argIndex >= AArgs.size()) invalidFormat(AFormat);
    const Variant& arg = AArgs[argIndex++];
    QString piece;
    switch (type.unicode()) {
      case u's':
        piece = arg.toString();
        if (precision >= 0) piece.truncate(precision);
        break;
      case u'd':
        if (arg.type() != Variant::Type::Int) invalidFormat(AFormat);
        piece = QString::number(arg.toInt());
        // Zeros go between the sign and the digits: -5 with "%.3d" gives "-005".
        if (precision > 0 && piece.size() < precision) {
          const bool neg = piece.startsWith(u'-');
          piece = (neg ? QStringLiteral("-") : QString()) +
                  piece.mid(neg ? 1 : 0).rightJustified(precision, u'0');
        }
        break;
      case u'x':
        if (arg.type() != Variant::Type::Int) invalidFormat(AFormat);
        piece = QString::number(arg.toInt(), 16).toUpper();
        break;
      case u'g':
      case u'f':
      case u'n':
        if (!arg.isNumeric()) invalidFormat(AFormat);
        // Without a precision, 'g' keeps 15 significant digits, while 'f' and 'n' keep two
        // decimals; 'n' formats exactly like 'f' here.
        if (type == u'g')
          piece = QString::number(arg.toDouble(), 'g', precision < 0 ? 15 : precision);
        else
          piece = QString::number(arg.toDouble(), 'f', precision < 0 ? 2 : precision);
        break;
      default:
        invalidFormat(AFormat);
    }
    // Width only pads with spaces; a longer piece is never cut.
    if (piece.size() < width)
      piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
    out += piece;
    // The loop's own increment then steps past the type character.
    i = j;
  }
  return out;
}
