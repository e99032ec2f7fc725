// A payment split over the products of a deal and a shipment of them, stored with their lines
// in one transaction: the shares in exact decimals, the sums the triggers keep, the refusals and
// the rollback of a line that fails.
#include <gtest/gtest.h>

#include <QDate>
#include <vector>

#include "db/fbclient.h"
#include "db/fixed.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "meta/obj.h"
#include "records/atr.h"
#include "records/atritem.h"
#include "records/dealpay.h"
#include "support/demodb.h"
#include "support/expect.h"
#include "support/testdb.h"

namespace {

// A data change of the test's own, committed at once.
void Change(const QString& ASql, std::initializer_list<Variant> AValues = {}) {
  // Runs the statement in a transaction of its own and commits it at once, so later reads and the
  // code under test see the change.
  InTransaction([&] { Write(ASql, AValues); });
}

// Parses with '.' as the separator and up to 4 decimals. A text that does not parse throws, so a
// mistyped case fails loudly instead of reading as zero.
Fixed4 F(const char* AText) {
  Fixed4 value;
  if (!Fixed4::Parse(QString::fromLatin1(AText), u".", 4, value))
    throw std::runtime_error(std::string("not a number: ") + AText);
  return value;
}

// Compares values through their text, so a failure prints the differing amounts readably.
std::vector<QString> Texts(const std::vector<Fixed4>& AValues) {
  std::vector<QString> texts;
  for (const Fixed4& value : AValues) texts.push_back(value.ToString());
  return texts;
}

const QString kNothingToDivide = QStringLiteral(
    "Сумма к оплате по отмеченным продуктам равна нулю: платеж не на что "
    "распределить.");

// The expected shares are proportional to the amounts due, and the last line takes what rounding
// left. For example, 100 over 10/10/10 gives 33.33 and 33.33, and the last gets 100 - 66.66 =
// 33.34. For 30 over -5/10/10 the total due is 15, giving -10, 20, and 20 for the last.
TEST(DealPaySplit, TheSharesFollowTheAmountsDueAndAddUpToThePayment) {
  struct Case {
    std::vector<const char*> Due;
    const char* Payment;
    std::vector<const char*> Shares;  // empty: refused
  } cases[] = {
      {{"10", "10", "10"}, "100", {"33.33", "33.33", "33.34"}},
      // An overpaid line owes a negative amount and gives part of the payment back.
      {{"-5", "10", "10"}, "30", {"-10", "20", "20"}},
      {{"100", "50"}, "0.01", {"0.01", "0"}},
      // Halves go away from zero, the last share takes what the rounding left.
      {{"1", "1", "2"}, "0.02", {"0.01", "0.01", "0"}},
      {{"3", "3", "3"}, "-10", {"-3.33", "-3.33", "-3.34"}},
      {{"0.0001", "922337203685.4775"}, "922337203685.4776", {"0", "922337203685.4776"}},
      // Nothing due over the checked lines: no proportion exists.
      {{"0", "0"}, "50", {}},
      {{"-10", "10"}, "50", {}},
      {{}, "50", {}},
  };
  for (const Case& c : cases) {
    TDealProdSumList list;
    int id = 0;
    // Each entry is {id from 1, amount due, paid share starting at zero}. SplitPayment fills the
    // third field in place.
    for (const char* due : c.Due) list.push_back({++id, F(due), Fixed4()});
    SCOPED_TRACE(c.Payment);
    if (c.Shares.empty()) {
      // When the amounts due sum to zero, whether all zero, cancelling out as -10 + 10, or an
      // empty list, the split is refused with kNothingToDivide.
      EXPECT_EQ(ErrorOf([&] { SplitPayment(list, F(c.Payment)); }), kNothingToDivide);
      continue;
    }
    SplitPayment(list, F(c.Payment));
    std::vector<Fixed4> shares, expected;
    Fixed4 total;
    for (const TDealProdSum& s : list) {
      shares.push_back(s.DealProdPaid);
      total = total + s.DealProdPaid;
    }
    for (const char* share : c.Shares) expected.push_back(F(share));
    EXPECT_EQ(Texts(shares), Texts(expected));
    // The shares must add up to exactly the payment, with no cent lost to rounding.
    EXPECT_EQ(total, F(c.Payment));
  }
}

TEST(DealPaySplit, AShipmentTakesTheRowsWithAQuantity) {
  // Rows with a zero or null quantity are left out; an integer Variant counts as a quantity. So of
  // ids 1 to 5 only 1, 4 and 5 are kept.
  const std::vector<TDealLine> lines = ShipmentLines(
      {1, 2, 3, 4, 5},
      {Variant(F("2")), Variant(F("0")), Variant::Null(), Variant(F("0.5")), Variant(3)});
  std::vector<int> ids;
  std::vector<QString> quantities;
  for (const TDealLine& line : lines) {
    ids.push_back(line.DealProdId);
    quantities.push_back(line.Value.toFixed().ToString());
  }
  EXPECT_EQ(ids, (std::vector<int>{1, 4, 5}));
  EXPECT_EQ(quantities, (std::vector<QString>{"2", "0.5", "3"}));
  EXPECT_TRUE(ShipmentLines({1, 2}, {Variant(F("0")), Variant::Null()}).empty());
}

class DealPay : public DemoDbTest {
 protected:
  // Ordered by key, so index i means the same line in Due, PaidBefore and Shares.
  static std::vector<int> Lines(int ADeal) {
    std::vector<int> ids;
    auto select = DB->CreateIBSQLS();
    select->SetSql(
        QStringLiteral("select DEALPROD_ID from DEALPROD where DEAL_ID = :0 order by DEALPROD_ID"));
    select->SetParam(0, ADeal);
    for (select->ExecQuery(); !select->Eof(); select->Next())
      ids.push_back(static_cast<int>(select->Field(0).toInt()));
    return ids;
  }
  // A null or missing value reads as zero, so unpaid sums compare as 0.
  static Fixed4 Money(const QString& ASql, std::initializer_list<Variant> AValues) {
    const Variant value = Scalar(ASql, AValues);
    return value.isAssigned() ? value.toFixed() : Fixed4();
  }
  static Fixed4 Paid(int ALine) {
    return Money("select DEALPROD_PAID from DEALPROD where DEALPROD_ID = :0", {ALine});
  }
  static Fixed4 DealPaid(int ADeal) {
    return Money("select DEAL_PAID from DEAL where DEAL_ID = :0", {ADeal});
  }
  static int Count(const char* ATable) {
    return Int(QStringLiteral("select count(*) from %1").arg(QLatin1String(ATable)));
  }
  // An unpaid deal of three lines, as a test data step.
  static int UnpaidDealOfThreeLines() {
    // The lowest-numbered deal with nothing paid and exactly three lines.
    return Int(
        "select min(D.DEAL_ID) from DEAL D where coalesce(D.DEAL_PAID, 0) = 0 and "
        "(select count(*) from DEALPROD L where L.DEAL_ID = D.DEAL_ID) = 3");
  }
  // A new payment of deal ADeal for APayment, as the payment card starts it.
  static std::unique_ptr<TAtr> NewPayment(int ADeal, Fixed4 APayment) {
    // The defaults come from the DEAL object's DealPaym child link, with ADeal as the parent.
    auto payment = Editor("DEALPAYM");
    payment->SetDefaultValues(Obj("DEAL")->ChildList.GetBySId("DealPaym"), ADeal);
    payment->GetByField("DEALPAYM_DATE")->SetValue(QDate(2026, 5, 4));
    payment->GetByField("DEALPAYM_SUM")->SetValue(APayment);
    return payment;
  }
  static void Save(TAtr& AHeader, const char* ALinkSId, const char* AValueField,
                   const std::vector<TDealLine>& ALines) {
    // Posting the header is passed in as a callback, so PostWithDealLines stores the header and
    // every line together; the tests below check that no transaction stays open afterwards.
    PostWithDealLines(
        AHeader, [&] { AHeader.Post(); }, QString::fromLatin1(ALinkSId),
        QString::fromLatin1(AValueField), ALines);
  }
};

TEST_F(DealPay, APaymentIsStoredWithItsSharesAndThePaidSumsFollow) {
  LoginAs("orlova");
  const int deal = UnpaidDealOfThreeLines();
  const std::vector<int> lines = Lines(deal);
  ASSERT_EQ(lines.size(), 3u);
  struct Case {
    std::vector<const char*> Due, PaidBefore;
    const char* Payment;
    std::vector<const char*> Shares;
  } cases[] = {
      {{"10", "10", "10"}, {"0", "0", "0"}, "100", {"33.33", "33.33", "33.34"}},
      {{"10", "10", "10"}, {"15", "0", "0"}, "30", {"-10", "20", "20"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Payment);
    // The lines' amounts and what was paid on them, set up directly.
    for (std::size_t i = 0; i < lines.size(); ++i)
      Change("update DEALPROD set DEALPROD_PAY = :0, DEALPROD_PAID = :1 where DEALPROD_ID = :2",
             {F(c.Due[i]), F(c.PaidBefore[i]), lines[i]});
    // Read after the setup, so the check below measures only what this payment adds.
    const Fixed4 dealBefore = DealPaid(deal);
    TDealProdSumList shares;
    for (std::size_t i = 0; i < lines.size(); ++i)
      shares.push_back({lines[i], F(c.Due[i]) - F(c.PaidBefore[i]), Fixed4()});
    SplitPayment(shares, F(c.Payment));
    std::vector<TDealLine> written;
    for (const TDealProdSum& s : shares) written.push_back({s.DealProdId, Variant(s.DealProdPaid)});
    auto payment = NewPayment(deal, F(c.Payment));
    Save(*payment, "Paym-ProdPaym", "PRODPAYM_SUM", written);
    // Save must end its transaction both when it succeeds and when it fails.
    EXPECT_FALSE(DB->InTransaction());

    std::vector<Fixed4> stored, expected, paid, expectedPaid;
    auto select = DB->CreateIBSQLS();
    select->SetSql(
        QStringLiteral("select DEALPROD_ID, PRODPAYM_SUM from PRODPAYM where "
                       "DEALPAYM_ID = :0 order by PRODPAYM_ID"));
    select->SetParam(0, payment->RecId());
    std::vector<int> storedLines;
    for (select->ExecQuery(); !select->Eof(); select->Next()) {
      storedLines.push_back(static_cast<int>(select->Field(0).toInt()));
      stored.push_back(select->Field(1).toFixed());
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      expected.push_back(F(c.Shares[i]));
      paid.push_back(Paid(lines[i]));
      // After the save each line's paid sum is its earlier paid sum plus its share. For example,
      // 15 + (-10) = 5 on the first line of the second case.
      expectedPaid.push_back(F(c.PaidBefore[i]) + F(c.Shares[i]));
    }
    // One PRODPAYM row per line, in the same order as the lines.
    EXPECT_EQ(storedLines, lines);
    EXPECT_EQ(Texts(stored), Texts(expected));
    EXPECT_EQ(Texts(paid), Texts(expectedPaid));
    EXPECT_EQ(DealPaid(deal), dealBefore + F(c.Payment));
  }
}

TEST_F(DealPay, AFailureAtTheSecondLineLeavesNeitherThePaymentNorItsLines) {
  LoginAs("orlova");
  const int deal = UnpaidDealOfThreeLines();
  const std::vector<int> lines = Lines(deal);
  ASSERT_EQ(lines.size(), 3u);
  TDealProdSumList shares;
  // The shares come from the lines' real amounts still due, split before the second line is
  // deleted.
  for (int line : lines)
    shares.push_back({line,
                      Money("select DEALPROD_PAY - DEALPROD_PAID from DEALPROD where "
                            "DEALPROD_ID = :0",
                            {line}),
                      Fixed4()});
  SplitPayment(shares, F("90"));
  std::vector<TDealLine> written;
  for (const TDealProdSum& s : shares) written.push_back({s.DealProdId, Variant(s.DealProdPaid)});
  // The second line goes while the card is open: the engine refuses its share.
  Change("delete from DEALPROD where DEALPROD_ID = :0", {lines[1]});
  // Counted after the delete, so only what the failed save might leave is compared.
  const int payments = Count("DEALPAYM"), shareRows = Count("PRODPAYM");
  const Fixed4 dealBefore = DealPaid(deal), firstBefore = Paid(lines[0]);
  auto payment = NewPayment(deal, F("90"));
  EXPECT_THROW(Save(*payment, "Paym-ProdPaym", "PRODPAYM_SUM", written), Exception);
  EXPECT_FALSE(DB->InTransaction());
  EXPECT_EQ(Count("DEALPAYM"), payments);
  EXPECT_EQ(Count("PRODPAYM"), shareRows);
  EXPECT_EQ(DealPaid(deal), dealBefore);
  // The first line's share was written before the failure, and it was taken back with the rest.
  EXPECT_EQ(Paid(lines[0]), firstBefore);
}

TEST_F(DealPay, AShipmentOfTheRestCompletesAHalfShippedDeal) {
  LoginAs("sokolova");
  // A deal shipped half, with no second shipment.
  const int deal =
      Int("select min(D.DEAL_ID) from DEAL D where (select count(*) from DEALSHIP S where "
          "S.DEAL_ID = D.DEAL_ID) = 1 and exists (select 1 from DEALPROD L where L.DEAL_ID = "
          "D.DEAL_ID and L.DEALPROD_SHPD < L.DEALPROD_SHIP)");
  const std::vector<int> lines = Lines(deal);
  std::vector<Variant> rest;
  for (int line : lines)
    rest.push_back(
        Variant(Money("select DEALPROD_SHIP - DEALPROD_SHPD from DEALPROD where "
                      "DEALPROD_ID = :0",
                      {line})));
  // Lines already fully shipped have a zero rest and are dropped, so only the lines still owed get
  // a row.
  const std::vector<TDealLine> shipped = ShipmentLines(lines, rest);
  ASSERT_FALSE(shipped.empty());
  const int shipRows = Count("PRODSHIP");
  auto shipment = Editor("DEALSHIP");
  shipment->SetDefaultValues(Obj("DEAL")->ChildList.GetBySId("DealShip"), deal);
  shipment->GetByField("DEALSHIP_DATE")->SetValue(QDate(2026, 5, 4));
  Save(*shipment, "Ship-ProdShip", "PRODSHIP_CNT", shipped);
  EXPECT_FALSE(DB->InTransaction());
  // Exactly one new PRODSHIP row is stored for each kept line.
  EXPECT_EQ(Count("PRODSHIP"), shipRows + static_cast<int>(shipped.size()));
  // After the save, every line of the deal counts as fully shipped.
  EXPECT_EQ(Int("select count(*) from DEALPROD where DEAL_ID = :0 and DEALPROD_SHPD <> "
                "DEALPROD_SHIP",
                {deal}),
            0);
  EXPECT_EQ(Int("select count(*) from PRODSHIP where DEALSHIP_ID = :0", {shipment->RecId()}),
            static_cast<int>(shipped.size()));
}

}  // namespace
