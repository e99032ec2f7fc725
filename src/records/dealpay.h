#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "db/fixed.h"
#include "db/variant.h"

class QObject;
class TAtr;

// One product line's share of a payment: the line, the amount still due on it and the part of
// the payment assigned to it.
struct TDealProdSum {
  int DealProdId = 0;
  Fixed4 DealProdPay;
  Fixed4 DealProdPaid;
};
using TDealProdSumList = std::vector<TDealProdSum>;

// Splits APayment over the lines in proportion to their amounts due: each share is due / total
// due x payment, rounded to cents halves away from zero, and the last share takes what the
// rounding left, so that the shares add up to the payment exactly. Lines whose amounts due sum
// to zero leave nothing to divide by: refused with a message over AControl.
void SplitPayment(TDealProdSumList& AList, Fixed4 APayment, QObject* AControl = nullptr);

// One line written under a new payment or shipment: the product line and its amount or
// quantity.
struct TDealLine {
  int DealProdId = 0;
  Variant Value;
};

// The lines of a shipment: every row whose quantity to ship now is neither null nor zero, in
// row order. AIds and AQuantities run in step.
std::vector<TDealLine> ShipmentLines(const std::vector<int>& AIds,
                                     const std::vector<Variant>& AQuantities);

// Saves a new payment or shipment with its lines in one write bracket: APostHeader stores the
// record of AHeader, then one record per line of the object ALinkSId leads to from AHeader's
// object, as a child of the new record, with DEALPROD_ID and AValueField set. Any error rolls
// the whole save back, so a payment is never stored without its lines.
void PostWithDealLines(TAtr& AHeader, const std::function<void()>& APostHeader,
                       const QString& ALinkSId, const QString& AValueField,
                       const std::vector<TDealLine>& ALines);
