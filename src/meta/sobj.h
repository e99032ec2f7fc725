#pragma once

#include <QString>
#include <vector>

#include "db/variant.h"

namespace fb {
class Statement;
}
class TObj;

// One (column name, value) pair of a row object.
class TObjFld {
 public:
  TObjFld(QString AField, Variant AValue) : Field(std::move(AField)), Value(std::move(AValue)) {}
  QString AsString() const { return Value.toString(); }
  int AsInteger() const;
  bool AsBoolean() const;

  QString Field;
  Variant Value;
};

// A catalogue row held in memory: ordered (column, value) pairs, looked up by exact name.
class TSObj {
 public:
  TSObj() = default;
  virtual ~TSObj() = default;
  TSObj(const TSObj&) = default;
  TSObj& operator=(const TSObj&) = default;

  // One pair per result column of the executed statement, values empty. Descendants append
  // their in-memory columns after these.
  virtual void AddAllFld(const fb::Statement& AIBSQL);
  // One pair per field of AObj: false for booleans, null otherwise.
  void AddAllFld(const TObj& AObj);

  TObjFld& FldByField(const QString& AField);
  const TObjFld& FldByField(const QString& AField) const;
  // The pair or null when absent.
  const TObjFld* FindFld(const QString& AField) const;

  void CopyDataFrom(const TSObj& ASObj);
  void CopyDataFrom(const fb::Statement& AIBSQL);

  const std::vector<TObjFld>& Pairs() const { return FPairs; }
  int Count() const { return static_cast<int>(FPairs.size()); }

 protected:
  // Shorthands for the typed properties of descendants.
  int Int(const QString& AField) const { return FldByField(AField).AsInteger(); }
  bool Bool(const QString& AField) const { return FldByField(AField).AsBoolean(); }
  QString Str(const QString& AField) const { return FldByField(AField).AsString(); }
  const Variant& Val(const QString& AField) const { return FldByField(AField).Value; }
  void Set(const QString& AField, const Variant& AValue) { FldByField(AField).Value = AValue; }
  void AddPair(const QString& AField, const Variant& AValue = Variant());

 private:
  void CheckNoPairs() const;
  std::vector<TObjFld> FPairs;
};
