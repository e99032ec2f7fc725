#include "records/dealpay.h"

#include "db/errors.h"
#include "meta/obj.h"
#include "records/atr.h"
#include "records/atritem.h"
#include "records/writebracket.h"

namespace {

// ADue x APayment / ATotal exactly, rounded once to cents, halves away from zero: a share does
// not carry the rounding of a quotient taken first. The product of two 64-bit counts fits.
Fixed4 Share(Fixed4 ADue, Fixed4 APayment, Fixed4 ATotal) {
  using Wide = __int128;
  constexpr qint64 step = 100;  // ten-thousandths per cent
  const Wide num = Wide(ADue.Units()) * APayment.Units();
  const Wide den = Wide(ATotal.Units()) * step;
  Wide q = num / den;
  const Wide r = num % den;
  if (2 * (r < 0 ? -r : r) >= (den < 0 ? -den : den)) q += ((num < 0) != (den < 0)) ? -1 : 1;
  // |share| <= |payment| x |due| / |total| may still exceed the range when dues cancel out.
  const Wide units = q * step;
  if (units > Fixed4::kMaxUnits || units < -Fixed4::kMaxUnits) RaiseFixedRange();
  return Fixed4::FromUnits(static_cast<qint64>(units));
}

}  // namespace

void SplitPayment(TDealProdSumList& AList, Fixed4 APayment, QObject* AControl) {
  Fixed4 total;
  for (const TDealProdSum& line : AList) total = total + line.DealProdPay;
  // All paid, or overpayments cancelling out what is due: no proportion exists.
  if (AList.empty() || total == Fixed4())
    RaiseExceptionPos(QStringLiteral("Сумма к оплате по отмеченным продуктам равна нулю: "
                                     "платеж не на что распределить."),
                      AControl);
  Fixed4 assigned;
  for (TDealProdSum& line : AList) {
    line.DealProdPaid = Share(line.DealProdPay, APayment, total);
    assigned = assigned + line.DealProdPaid;
  }
  AList.back().DealProdPaid = AList.back().DealProdPaid + (APayment - assigned);
}

std::vector<TDealLine> ShipmentLines(const std::vector<int>& AIds,
                                     const std::vector<Variant>& AQuantities) {
  std::vector<TDealLine> lines;
  for (std::size_t i = 0; i < AIds.size() && i < AQuantities.size(); ++i) {
    const Variant& quantity = AQuantities[i];
    if (quantity.isAssigned() && quantity.toFixed() != Fixed4())
      lines.push_back({AIds[i], quantity});
  }
  return lines;
}

void PostWithDealLines(TAtr& AHeader, const std::function<void()>& APostHeader,
                       const QString& ALinkSId, const QString& AValueField,
                       const std::vector<TDealLine>& ALines) {
  TObjLink* link = AHeader.Obj()->ChildList.GetBySId(ALinkSId);
  if (!link)
    RaiseExceptionPosFmt(QStringLiteral("PostWithDealLines: У объекта \"%s\" нет связи \"%s\"."),
                         {AHeader.Obj()->Capt(), ALinkSId});
  TObj* lineObj = link->ChildFld()->Obj();
  TWriteBracket bracket;
  APostHeader();
  const int headerId = AHeader.RecId();
  for (const TDealLine& line : ALines) {
    TAtr atr;
    atr.SetObj(lineObj);
    atr.SetDefaultValues(link, headerId);
    for (const auto& [field, value] :
         {std::pair{QStringLiteral("DEALPROD_ID"), Variant(line.DealProdId)},
          std::pair{AValueField, line.Value}}) {
      TAtrItem* item = atr.GetByField(field);
      if (!item)
        RaiseExceptionPosFmt(QStringLiteral("PostWithDealLines: У объекта \"%s\" нет поля \"%s\"."),
                             {lineObj->Capt(), field});
      item->SetValue(value);
    }
    atr.Post();
  }
  bracket.Commit();
}
