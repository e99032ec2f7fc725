#pragma once

#include <QDate>
#include <QString>
#include <variant>

#include "db/fixed.h"

// The value of one field: empty (never assigned), null (the database NULL), integer, string,
// boolean, floating number, date or exact fixed-point number (the NUM18x columns).
class Variant {
 public:
  enum class Type { Empty, Null, Int, String, Bool, Double, Date, Fixed };

  Variant() = default;
  Variant(int AValue) : FValue(qint64(AValue)) {}
  Variant(qint64 AValue) : FValue(AValue) {}
  Variant(const QString& AValue) : FValue(AValue) {}
  Variant(const char* AValue) : FValue(QString::fromUtf8(AValue)) {}
  Variant(bool AValue) : FValue(AValue) {}
  Variant(double AValue) : FValue(AValue) {}
  Variant(const QDate& AValue) : FValue(AValue) {}
  Variant(Fixed4 AValue) : FValue(AValue) {}

  static Variant Null();

  Type type() const { return static_cast<Type>(FValue.index()); }
  bool isEmpty() const { return type() == Type::Empty; }
  bool isNull() const { return type() == Type::Null; }
  // Holds a value: neither empty nor null.
  bool isAssigned() const { return !isEmpty() && !isNull(); }
  bool isNumeric() const {
    return type() == Type::Int || type() == Type::Double || type() == Type::Fixed;
  }

  // Strict conversions: empty raises "Variant is empty", null "Variant is null",
  // a value of another kind converts by the usual variant rules or raises.
  qint64 toInt() const;
  bool toBool() const;
  double toDouble() const;
  QDate toDate() const;
  // The value as an exact fixed-point number rounded once to ADigits (0 to 4) places, halves
  // away from zero; a float counts as the decimal it prints as, a text is read with ".".
  // Beyond the fixed-point range raises.
  Fixed4 toFixed(int ADigits = 4) const;
  // Text of the value; empty and null give "".
  QString toString() const;

  // Same kind and value; numbers compare by number (integers and fixed-point numbers exactly);
  // empty and null only equal themselves.
  bool operator==(const Variant& AOther) const;
  bool operator!=(const Variant& AOther) const { return !(*this == AOther); }

  // Name of the kind as the variant errors spell it ("Integer", "String", ...).
  static QString typeName(Type AType);

 private:
  struct NullTag {
    bool operator==(const NullTag&) const = default;
  };
  using Storage =
      std::variant<std::monostate, NullTag, qint64, QString, bool, double, QDate, Fixed4>;
  explicit Variant(Storage AValue) : FValue(std::move(AValue)) {}
  [[noreturn]] void raiseConvert(Type ATo) const;
  void checkAssigned() const;

  Storage FValue;
};
