#pragma once

#include <QDate>
#include <memory>
#include <vector>

#include "db/variant.h"

namespace fb {
class Statement;
}

// One cached rate: the rate of a currency as asked for on a date.
struct TCurrRate {
  int Curr = 0;
  QDate Date;
  Fixed4 Value;  // four fraction digits
};

// The exchange rates one record editor has asked for, read from CURR and CURRATE.
class TCurrRateTable {
 public:
  TCurrRateTable();
  ~TCurrRateTable();
  TCurrRateTable(const TCurrRateTable&) = delete;
  TCurrRateTable& operator=(const TCurrRateTable&) = delete;

  // The latest rate of ACurr on or before ADate; 1 for the base currency; null when either is
  // null.
  Variant GetRate(const Variant& ACurr, const Variant& ADate);

  const std::vector<TCurrRate>& Items() const { return FItems; }
  const Variant& BaseValuteCode() const { return FBaseValuteCode; }

 private:
  std::vector<TCurrRate> FItems;  // the cache, in insertion order
  std::unique_ptr<fb::Statement> IBSQLS;
  Variant FBaseValuteCode = Variant::Null();
};
