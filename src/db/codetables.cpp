// Code tables of TDB: registration, lazy loading and conversions.
#include <QLocale>
#include <algorithm>

#include "db/format.h"
#include "db/tdb.h"
#include "db/utils.h"

namespace {

// Rebuilds the table as one record per pair, in the given order: SId from the Latin-1 text and the
// enum value through the member pointer AValue. Id is not set here; loadTable fills it from the
// database.
template <class Rec, class E>
void registerAll(std::vector<Rec>& ATable, E Rec::*AValue,
                 std::initializer_list<std::pair<const char*, E>> AItems) {
  ATable.clear();
  for (const auto& [sid, value] : AItems) {
    Rec r;
    r.SId = QString::fromLatin1(sid);
    r.*AValue = value;
    ATable.push_back(r);
  }
}

// Reads "select * from ATableName" and matches rows to records by SId. AUnknown is the
// message for an SId the program does not know (empty: skip such rows).
template <class Rec>
void loadTable(std::vector<Rec>& ATable, bool& ALoaded, const QString& ATableName,
               const QString& AUnknown, const std::function<void(Rec&, fb::Statement&)>& ACopy) {
  auto sql = DB->CreateIBSQLS();
  sql->SetSql(QStringLiteral("select * from ") + ATableName);
  sql->ExecQuery();
  // The key and SId columns are named after the table: for "ACC" they are ACC_ID and ACC_SID.
  const int keyCol = sql->FieldIndex(ATableName + QStringLiteral("_ID"));
  const int sidCol = sql->FieldIndex(ATableName + QStringLiteral("_SID"));
  for (; !sql->Eof(); sql->Next()) {
    const QString sid = sql->Field(sidCol).toString();
    // Each row costs a linear search of the registered records by SId.
    auto it =
        std::find_if(ATable.begin(), ATable.end(), [&](const Rec& r) { return r.SId == sid; });
    // A row whose SId was never registered either stops the load with AUnknown naming that SId or,
    // when AUnknown is empty, is skipped.
    if (it == ATable.end()) {
      if (AUnknown.isEmpty()) continue;
      RaiseExceptionPosFmt(AUnknown, {sid});
    }
    // The Id comes from the database row, not from the program, so only the SId ties a row to its
    // enum value.
    it->Id = VarAsInt(sql->Field(keyCol));
    if (ACopy) ACopy(*it, *sql);
  }
  sql->Close();
  // Set only after every row has gone through; a throw leaves the flag false, so the next
  // conversion loads the table again.
  ALoaded = true;
}

template <class Rec, class E>
E codeTo(std::vector<Rec>& ATable, E Rec::*AValue, const Variant& ACode, const QString& ANotFound) {
  // Null and empty codes give E{}, the value the tables never register.
  if (ACode.isNull() || ACode.isEmpty()) return E{};
  for (const Rec& r : ATable)
    if (Variant(r.Id) == ACode) return r.*AValue;
  // A code absent from the loaded table is an error naming that code as a number; it is never
  // quietly mapped.
  RaiseExceptionPosFmt(ANotFound, {Variant(ACode.toInt())});
}

template <class Rec, class E>
const Rec& recOf(const std::vector<Rec>& ATable, E Rec::*AValue, E AKey) {
  // Looks up the record by enum value; both the code and the text conversions read their field
  // from the record found.
  for (const Rec& r : ATable)
    if (r.*AValue == AKey) return r;
  // Every value but the first is registered, so only a corrupt enumeration gets here.
  RaiseExceptionPosFmt(QStringLiteral("TDB: Значение %d не зарегистрировано."), {int(AKey)});
}

}  // namespace

// Only the SId texts and their enum values are fixed here. Ids, captions and names come from the
// database tables on first use (the ...Load methods). Each call rebuilds every table from scratch,
// so calling it twice leaves no duplicates.
void TDB::RegisterCodeTables() {
  // Each SId must equal the TABLE_SID value of its database row exactly, e.g. "Integ" for ftInt.
  // If the two differ, loadTable rejects that row of FLDTYPE with its message.
  registerAll(FldTypeTable, &TFldTypeRec::FldType,
              {{"PK", ftPK},
               {"String", ftString},
               {"FK", ftFK},
               {"Integ", ftInt},
               {"Boolean", ftBoolean},
               {"Num182", ftNum182},
               {"Num183", ftNum183},
               {"Num184", ftNum184},
               {"Date", ftDate},
               {"Formula", ftFormula},
               {"ObjTempl", ftObjTempl}});
  registerAll(FKRuleTable, &TFKRuleRec::FKRule,
              {{"NoAction", fkNoAction}, {"Cascade", fkCascade}, {"SetNull", fkSetNull}});
  registerAll(FormulaFuncTable, &TFormulaFuncRec::FormulaFunc,
              {{"Add", ffAdd},
               {"Ded", ffDed},
               {"Mul", ffMul},
               {"Div", ffDiv},
               {"Rate", ffRate},
               {"CurD", ffCurD},
               {"CurU", ffCurU},
               {"ParId", ffParId}});
  registerAll(FilterTreeTypeTable, &TFilterTreeTypeRec::FilterTreeType,
              {{"And", fttAnd},
               {"Or", fttOr},
               {"Equal", fttEqual},
               {"Greater", fttGreater},
               {"Less", fttLess},
               {"Empty", fttEmpty},
               {"Containing", fttContaining},
               {"Between", fttBetween},
               {"In", fttIn},
               {"Exist", fttExist}});
  registerAll(CtrlTypeTable, &TCtrlTypeRec::CtrlType,
              {{"Root", ctRoot},
               {"PageControl", ctPageControl},
               {"TabSheet", ctTabSheet},
               {"EditStr", ctEditStr},
               {"EditInt", ctEditInt},
               {"EditNum182", ctEditNum182},
               {"EditNum183", ctEditNum183},
               {"EditNum184", ctEditNum184},
               {"EditObj", ctEditObj},
               {"DateEdit", ctDateEdit},
               {"CheckBox", ctCheckBx},
               {"Formula", ctFormula},
               {"ObjTempl", ctObjTempl},
               {"Label", ctLabel},
               {"Button", ctButtn}});
  registerAll(AccTable, &TAccRec::Acc,
              {{"NoAccess", aNoAcc},
               {"AsGroup", aAsGroup},
               {"ReadTable", aReadTable},
               {"ReadCard", aReadCard},
               {"Edit", aEdit},
               {"Full", aFull},
               {"Detail", aDetail}});
  registerAll(DateGrpTable, &TDateGrpRec::DateGrp,
              {{"Day", dgDay},
               {"Week", dgWeek},
               {"Decade", dgDecade},
               {"Month", dgMonth},
               {"Quarter", dgQuarter},
               {"Halfyear", dgHalfyear},
               {"Year", dgYear}});
}

// ---- loading

void TDB::FldTypeTableLoad() {
  // Each loader names its table, the message for an unknown SId, and the extra columns it copies;
  // loadTable reads the ID and SID columns itself.
  loadTable<TFldTypeRec>(FldTypeTable, FFldTypeLoaded, QStringLiteral("FLDTYPE"),
                         QStringLiteral("Тип поля с идентификатором \"%s\" не известен системе."),
                         [](TFldTypeRec& r, fb::Statement& s) {
                           r.Capt = s.Field(QStringLiteral("FLDTYPE_CAPT")).toString();
                         });
}

void TDB::FKRuleTableLoad() {
  loadTable<TFKRuleRec>(
      FKRuleTable, FFKRuleLoaded, QStringLiteral("FKRULE"),
      QStringLiteral("Правило связи с идентификатором \"%s\" неизвестно системе."),
      [](TFKRuleRec& r, fb::Statement& s) {
        // FKRULE_SQL holds the text that FKRuleToSQL hands out for the rule.
        r.SQL = s.Field(QStringLiteral("FKRULE_SQL")).toString();
      });
}

void TDB::FormulaFuncTableLoad() {
  loadTable<TFormulaFuncRec>(
      FormulaFuncTable, FFormulaFuncLoaded, QStringLiteral("FRMLFUNC"),
      QStringLiteral("Функция формулы с идентификатором \"%s\" не известна системе"),
      [](TFormulaFuncRec& r, fb::Statement& s) {
        r.Capt = s.Field(QStringLiteral("FRMLFUNC_CAPT")).toString();
      });
}

void TDB::FilterTreeTypeTableLoad() {
  // No message and no copy function: rows with unknown SIds are skipped and only Ids are taken.
  loadTable<TFilterTreeTypeRec>(FilterTreeTypeTable, FFilterTreeTypeLoaded,
                                QStringLiteral("FLTRTRTP"), QString(), {});
}

void TDB::CtrlTypeTableLoad() {
  loadTable<TCtrlTypeRec>(
      CtrlTypeTable, FCtrlTypeLoaded, QStringLiteral("CTRLTRTP"),
      QStringLiteral(
          "TDB.CtrlTypeTableLoad: Тип контрола с идентификатором \"%s\" неизвестен системе."),
      [](TCtrlTypeRec& r, fb::Statement& s) {
        r.Capt = s.Field(QStringLiteral("CTRLTRTP_CAPT")).toString();
      });
}

void TDB::AccTableLoad() {
  loadTable<TAccRec>(
      AccTable, FAccLoaded, QStringLiteral("ACC"),
      QStringLiteral("TDB.AccTableLoad: Доступ с идентификатором \"%s\" неизвестен системе."),
      [](TAccRec& r, fb::Statement& s) {
        r.Name = s.Field(QStringLiteral("ACC_NAME")).toString();
      });
}

void TDB::DateGrpLoad() {
  loadTable<TDateGrpRec>(
      DateGrpTable, FDateGrpLoaded, QStringLiteral("DATEGRP"),
      QStringLiteral(
          "TDB.DateGrpLoad: Группировка даты с идентификатором \"%s\" неизвестна системе."),
      [](TDateGrpRec& r, fb::Statement& s) {
        // Two texts per grouping: the full name and a short form read by DateGrpToShort.
        r.Name = s.Field(QStringLiteral("DATEGRP_NAME")).toString();
        r.Short = s.Field(QStringLiteral("DATEGRP_SHORT")).toString();
      });
}

// ---- code to value

#define KV_CODE_TO(Method, Enum, Table, Rec, Member, Flag, Loader, Message) \
  Enum TDB::Method(const Variant& ACode) {                                  \
    if (ACode.isNull() || ACode.isEmpty()) return Enum{};                   \
    if (!Flag) Loader();                                                    \
    return codeTo(Table, &Rec::Member, ACode, QStringLiteral(Message));     \
  }

// A null or empty code gives the enum's zero value without loading anything. Otherwise the table
// is loaded on first use and searched by Id. Example: the Id loaded for the "Cascade" row gives
// fkCascade.
KV_CODE_TO(CodeToFldType, TFldType, FldTypeTable, TFldTypeRec, FldType, FFldTypeLoaded,
           FldTypeTableLoad, "TDB.CodeToFldType: Тип поля с кодом \"%d\" не найден.")
KV_CODE_TO(CodeToFKRule, TFKRule, FKRuleTable, TFKRuleRec, FKRule, FFKRuleLoaded, FKRuleTableLoad,
           "TDB.CodeToFKRule: Правило связи с кодом \"%d\" не найдено.")
KV_CODE_TO(CodeToFormulaFunc, TFormulaFunc, FormulaFuncTable, TFormulaFuncRec, FormulaFunc,
           FFormulaFuncLoaded, FormulaFuncTableLoad,
           "TDB.CodeToFormulaFunc: Функция формулы с кодом \"%d\" не найдена.")
KV_CODE_TO(CodeToFilterTreeType, TFilterTreeType, FilterTreeTypeTable, TFilterTreeTypeRec,
           FilterTreeType, FFilterTreeTypeLoaded, FilterTreeTypeTableLoad,
           "TDB.CodeToFilterTreeType: Тип узла фильтра с кодом \"%d\" не найден.")
KV_CODE_TO(CodeToCtrlTreeType, TCtrlType, CtrlTypeTable, TCtrlTypeRec, CtrlType, FCtrlTypeLoaded,
           CtrlTypeTableLoad, "TDB.CodeToCtrlTreeType: Тип контрола с кодом \"%d\" не найден.")
KV_CODE_TO(CodeToAcc, TAcc, AccTable, TAccRec, Acc, FAccLoaded, AccTableLoad,
           "TDB.CodeToAcc: Доступ с кодом \"%d\" не найден.")
KV_CODE_TO(CodeToDateGrp, TDateGrp, DateGrpTable, TDateGrpRec, DateGrp, FDateGrpLoaded, DateGrpLoad,
           "TDB.CodeToDateGrp: Группировка даты с кодом \"%d\" не найдена.")
#undef KV_CODE_TO

// ---- value to code, caption, name

#define KV_TO_CODE(Method, Enum, Table, Rec, Member, Flag, Loader) \
  Variant TDB::Method(Enum AValue) {                               \
    if (AValue == Enum{}) return Variant::Null();                  \
    if (!Flag) Loader();                                           \
    return Variant(recOf(Table, &Rec::Member, AValue).Id);         \
  }

KV_TO_CODE(FldTypeToCode, TFldType, FldTypeTable, TFldTypeRec, FldType, FFldTypeLoaded,
           FldTypeTableLoad)
KV_TO_CODE(FKRuleToCode, TFKRule, FKRuleTable, TFKRuleRec, FKRule, FFKRuleLoaded, FKRuleTableLoad)
KV_TO_CODE(FormulaFuncToCode, TFormulaFunc, FormulaFuncTable, TFormulaFuncRec, FormulaFunc,
           FFormulaFuncLoaded, FormulaFuncTableLoad)
KV_TO_CODE(FilterTreeTypeToCode, TFilterTreeType, FilterTreeTypeTable, TFilterTreeTypeRec,
           FilterTreeType, FFilterTreeTypeLoaded, FilterTreeTypeTableLoad)
KV_TO_CODE(CtrlTreeTypeToCode, TCtrlType, CtrlTypeTable, TCtrlTypeRec, CtrlType, FCtrlTypeLoaded,
           CtrlTypeTableLoad)
KV_TO_CODE(AccToCode, TAcc, AccTable, TAccRec, Acc, FAccLoaded, AccTableLoad)
KV_TO_CODE(DateGrpToCode, TDateGrp, DateGrpTable, TDateGrpRec, DateGrp, FDateGrpLoaded, DateGrpLoad)
#undef KV_TO_CODE

#define KV_TO_TEXT(Method, Enum, Table, Rec, Member, Text, Flag, Loader, NoneText) \
  QString TDB::Method(Enum AValue) {                                               \
    if (AValue == Enum{}) return QStringLiteral(NoneText);                         \
    if (!Flag) Loader();                                                           \
    return recOf(Table, &Rec::Member, AValue).Text;                                \
  }

KV_TO_TEXT(FldTypeToCapt, TFldType, FldTypeTable, TFldTypeRec, FldType, Capt, FFldTypeLoaded,
           FldTypeTableLoad, "не указано")
KV_TO_TEXT(FormulaFuncToCapt, TFormulaFunc, FormulaFuncTable, TFormulaFuncRec, FormulaFunc, Capt,
           FFormulaFuncLoaded, FormulaFuncTableLoad, "не указано")
KV_TO_TEXT(FilterTreeTypeToCapt, TFilterTreeType, FilterTreeTypeTable, TFilterTreeTypeRec,
           FilterTreeType, Capt, FFilterTreeTypeLoaded, FilterTreeTypeTableLoad, "не указано")
KV_TO_TEXT(CtrlTreeTypeToCapt, TCtrlType, CtrlTypeTable, TCtrlTypeRec, CtrlType, Capt,
           FCtrlTypeLoaded, CtrlTypeTableLoad, "не указано")
KV_TO_TEXT(AccToName, TAcc, AccTable, TAccRec, Acc, Name, FAccLoaded, AccTableLoad, "")
KV_TO_TEXT(DateGrpToName, TDateGrp, DateGrpTable, TDateGrpRec, DateGrp, Name, FDateGrpLoaded,
           DateGrpLoad, "")
KV_TO_TEXT(DateGrpToShort, TDateGrp, DateGrpTable, TDateGrpRec, DateGrp, Short, FDateGrpLoaded,
           DateGrpLoad, "")
#undef KV_TO_TEXT

QString TDB::FKRuleToSQL(TFKRule AFKRule) {
  // For the zero value the code and text conversions give null or a fixed text, but a missing rule
  // here is an error.
  if (AFKRule == fkNone)
    RaiseExceptionPos(QStringLiteral("TDB.FKRuleToSQL: Правило удаления не указано."));
  // Loaded on first use like the others; recOf throws for a rule that was never registered.
  if (!FFKRuleLoaded) FKRuleTableLoad();
  return recOf(FKRuleTable, &TFKRuleRec::FKRule, AFKRule).SQL;
}

// ---- value conversion by field type

Variant TDB::StrToVarByFldType(const QString& AValue, TFldType AFldType) {
  // Blank or whitespace-only text is null before the type is looked at, so even an unsupported
  // type gives null here.
  if (AValue.trimmed().isEmpty()) return Variant::Null();
  switch (AFldType) {
    case ftString:
      return AValue;
    case ftInt: {
      const QString text = AValue.trimmed();
      bool ok = false;
      // toInt takes an optional sign and fails outside the int range, e.g. "2147483648" fails
      // here.
      const int v = text.toInt(&ok);
      if (ok) return v;
      // A whole number all the same, only too big for the field.
      const QStringView digits = QStringView(text).sliced(text[0] == u'-' || text[0] == u'+');
      if (!digits.isEmpty() &&
          std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        throw EVariantError(QStringLiteral("Число \"%1\" вне допустимого диапазона: от "
                                           "-2147483648 до 2147483647.")
                                .arg(text));
      throw EVariantError(QStringLiteral("Значение \"%1\" не является целым числом.").arg(text));
    }
    case ftNum182:
    case ftNum183:
    case ftNum184: {
      // The same text means the same number in every locale: "." always separates the
      // fraction, the locale's own separator too; group separators are refused. An exponent
      // is read as the user's locale writes it ("1,5e3").
      Fixed4 value;
      // The number of decimals comes from the field type through FldTypeDecimals.
      if (!Fixed4::Parse(AValue, QLocale().decimalPoint(), FldTypeDecimals(AFldType), value, true))
        throw EVariantError(
            QStringLiteral("Значение \"%1\" не является числом.").arg(AValue.trimmed()));
      return value;
    }
    default:
      // Every other type (PK, FK, Boolean, Date and the rest) has no text form here. The error
      // names the type's caption, which may load the field type table first.
      RaiseExceptionPosFmt(
          QStringLiteral("TDB.StrToVarByFldType: Для типа поля \"%s\" преобразование невозможно."),
          {FldTypeToCapt(AFldType)});
  }
}

QString TDB::VarToStrByFldType(const Variant& AValue, TFldType AFldType) {
  // Null gives an empty string for every type, before the type is checked.
  if (AValue.isNull()) return QString();
  switch (AFldType) {
    case ftString:
    case ftInt:
      return AValue.toString();
    case ftNum182:
    case ftNum183:
    case ftNum184:
      // Formatted to the type's decimals with the locale's decimal point, the separator
      // StrToVarByFldType also accepts.
      return AValue.toFixed(FldTypeDecimals(AFldType)).ToString(QLocale().decimalPoint());
    default:
      RaiseExceptionPosFmt(
          QStringLiteral("TDB.VarToStrByFldType: Для типа поля \"%s\" преобразование невозможно."),
          {FldTypeToCapt(AFldType)});
  }
}
