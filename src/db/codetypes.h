/*
 * Code-table enumerations for field types, foreign-key rules, formula functions, filter-tree
 * nodes, control types, access levels and date groupings. Each enumeration is paired with a record
 * struct that holds an integer Id and a string SId, plus a caption, name or SQL text beside the
 * enum value. Every enum's first value means "not given", and every record defaults its enum
 * member to that value, so a default-constructed record reads as not given. FldTypeDecimals maps
 * the three fixed-point field types to their fraction digits.
 */
#pragma once

#include <QString>

// Enumerations tied to the code tables; the first value of each means "not given".
enum TFldType {
  ftNone,
  ftPK,
  ftString,
  ftFK,
  ftInt,
  ftBoolean,
  ftNum182,
  ftNum183,
  ftNum184,
  ftDate,
  ftFormula,
  ftObjTempl
};
// Fraction digits of a fixed-point field type; -1 for any other type.
inline int FldTypeDecimals(TFldType AFldType) {
  // ftInt, ftString, ftDate and every other non-fixed type fall to default, so a caller can treat
  // any negative result as "not a fixed-point column".
  switch (AFldType) {
    case ftNum182:
      return 2;
    case ftNum183:
      return 3;
    case ftNum184:
      return 4;
    default:
      return -1;
  }
}

enum TFKRule { fkNone, fkNoAction, fkCascade, fkSetNull };
enum TFormulaFunc { ffNone, ffAdd, ffDed, ffMul, ffDiv, ffRate, ffCurD, ffCurU, ffParId };
enum TFilterTreeType {
  fttNone,
  fttAnd,
  fttOr,
  fttEqual,
  fttGreater,
  fttLess,
  fttEmpty,
  fttContaining,
  fttBetween,
  fttIn,
  fttExist
};
enum TCtrlType {
  ctNone,
  ctRoot,
  ctPageControl,
  ctTabSheet,
  ctEditStr,
  ctEditInt,
  ctEditNum182,
  ctEditNum183,
  ctEditNum184,
  ctEditObj,
  ctDateEdit,
  ctCheckBx,
  ctFormula,
  ctObjTempl,
  ctLabel,
  ctButtn
};
enum TAcc { aNone, aNoAcc, aAsGroup, aReadTable, aReadCard, aEdit, aFull, aDetail };
enum TDateGrp { dgNone, dgDay, dgWeek, dgDecade, dgMonth, dgQuarter, dgHalfyear, dgYear };

struct TFldTypeRec {
  int Id = 0;
  QString SId;
  TFldType FldType = ftNone;
  QString Capt;
};
struct TFKRuleRec {
  int Id = 0;
  QString SId;
  TFKRule FKRule = fkNone;
  QString SQL;
};
struct TFormulaFuncRec {
  int Id = 0;
  QString SId;
  TFormulaFunc FormulaFunc = ffNone;
  QString Capt;
};
struct TFilterTreeTypeRec {
  int Id = 0;
  QString SId;
  TFilterTreeType FilterTreeType = fttNone;
  QString Capt;
};
struct TCtrlTypeRec {
  int Id = 0;
  QString SId;
  TCtrlType CtrlType = ctNone;
  QString Capt;
};
struct TAccRec {
  int Id = 0;
  QString SId;
  QString Name;
  TAcc Acc = aNone;
};
struct TDateGrpRec {
  int Id = 0;
  QString SId;
  QString Name;
  QString Short;
  TDateGrp DateGrp = dgNone;
};
