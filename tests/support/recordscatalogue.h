#pragma once
// A small trade catalogue built into a test database for the record editor tests: products
// priced in currencies, deals owned by users with an aggregate of their lines, deal lines
// whose price, sum, discount, total and currency are formulas (reference lookups, a rate, a
// cascade, the parent's currency), an object of arithmetic edge cases, two objects whose
// formulas read each other in a circle, and a user hierarchy.

#include <QDate>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <vector>

#include "db/tdb.h"
#include "db/utils.h"
#include "meta/obj.h"
#include "support/catalogue.h"
#include "support/debugmessages.h"
#include "support/expect.h"
#include "support/testdb.h"

namespace rec {

using ::InTransaction;
using ::Scalar;
using ::Write;

// Keys clear of the initial database and of the demo application.
struct Ids {
  static constexpr int Prod = 71001, Deal = 71002, Line = 71003, Calc = 71004, Cyc = 71005,
                       Grp = 71006, Self = 71007;
  // RPROD
  static constexpr int ProdId = 71101, ProdName = 71102, ProdPrice = 71103, ProdCurr = 71104;
  // RDEAL
  static constexpr int DealId = 71201, DealName = 71202, DealNote = 71203, DealDate = 71204,
                       DealCnt = 71205, DealCurr = 71206, DealSum = 71207, DealOwner = 71208,
                       DealFlag = 71209, DealVirt = 71210, DealMgr = 71211;
  // RLINE
  static constexpr int LineId = 71301, LineDeal = 71302, LineProd = 71303, LineQty = 71304,
                       LinePrice = 71305, LineSum = 71306, LineDisc = 71307, LineTotal = 71308,
                       LineCurr = 71309;
  // RCALC
  static constexpr int CalcId = 71401, CalcA = 71402, CalcB = 71403, CalcQ = 71404, CalcS = 71405,
                       CalcOne = 71406;
  // RCYC, RSELF
  static constexpr int CycId = 71501, CycA = 71502, CycB = 71503, CycC = 71504, SelfId = 71511,
                       SelfX = 71512;
  // RGRP
  static constexpr int GrpId = 71601, GrpLft = 71602, GrpRgt = 71603, GrpName = 71604;
  // Links
  static constexpr int ProdCurrLink = 71701, DealCurrLink = 71702, DealOwnerLink = 71703,
                       DealLineLink = 71704, LineProdLink = 71705, LineCurrLink = 71706,
                       DealMgrLink = 71707;
  // Currencies besides the base one; users.
  static constexpr int Usd = 71801, Eur = 71802;
  static constexpr int Admin = 1, Second = 71901;
};

// One row of FLD; the flags are those the configurator would set.
struct FldDef {
  int Id;
  int Obj;
  const char* Field;
  TFldType Type;
  const char* Capt;
  bool NotNull = false;
  bool Def0 = false;
  int Size = 0;
  bool Virt = false;
  bool Acc = false;
  const char* SId = nullptr;
};

// One node of a stored formula: bounds, function, operand and its path, constant.
struct FrmlNode {
  int Lft, Rgt;
  TFormulaFunc Func = ffNone;
  int FldValue = 0;
  std::vector<int> Path = {};
  const char* Value = nullptr;
};

class Catalogue {
 public:
  Catalogue();

  static Variant BaseCurr();
  static void Ddl(const QString& ASql);
  // The user's settings on an object, replacing any earlier ones (in the caller's bracket).
  static void Acc(int AUsr, int AObj, TAcc ANoOwn, TAcc AOwn, bool AAdd);
};

}  // namespace rec

// The trade catalogue built into a fresh database and loaded, the administrator acting.
class RecordsTest : public CatalogueTest {
 protected:
  void Build() override;
};
