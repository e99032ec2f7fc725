// Code tables and the text conversions by field type, against the real database.
#include <gtest/gtest.h>
#include <QLocale>

#include "db/tdb.h"
#include "support/expect.h"
#include "support/testdb.h"

namespace {

// The user's locale for one scope.
class LocaleScope {
 public:
  explicit LocaleScope(QLocale::Language ALanguage) : FOld(QLocale()) {
    QLocale::setDefault(QLocale(ALanguage));
  }
  ~LocaleScope() { QLocale::setDefault(FOld); }

 private:
  QLocale FOld;
};

using Conversions = DbTest;

TEST_F(Conversions, TextToValueByFieldType) {
  struct Case {
    QLocale::Language locale;
    QString text;
    TFldType type;
    Variant expected;
  };
  const Case cases[] = {
      {QLocale::English, "   ", ftDate, Variant::Null()},
      {QLocale::English, "", ftString, Variant::Null()},
      {QLocale::English, "  x ", ftString, "  x "},
      {QLocale::English, "42", ftInt, 42},
      {QLocale::English, "  -7", ftInt, -7},
      {QLocale::Russian, "2,3456", ftNum183, 2.346},
      {QLocale::Russian, "-2,3456", ftNum183, -2.346},
      {QLocale::English, "2.3456", ftNum183, 2.346},
      {QLocale::English, "12.5", ftNum182, 12.5},
      {QLocale::English, "1.005", ftNum182, 1.01},  // the half goes away from zero
      {QLocale::English, "-1.005", ftNum182, -1.01},
      {QLocale::English, "0.00005", ftNum184, 0.0001},
      {QLocale::English, "7", ftNum184, 7.0},
  };
  for (const Case& c : cases) {
    LocaleScope locale(c.locale);
    EXPECT_EQ(DB->StrToVarByFldType(c.text, c.type), c.expected) << c.text.toStdString();
  }
}

TEST_F(Conversions, ValueToTextByFieldType) {
  struct Case {
    QLocale::Language locale;
    Variant value;
    TFldType type;
    QString expected;
  };
  const Case cases[] = {
      {QLocale::English, Variant::Null(), ftNum182, ""},
      {QLocale::English, Variant::Null(), ftDate, ""},
      {QLocale::English, "text", ftString, "text"},
      {QLocale::English, 15, ftInt, "15"},
      {QLocale::English, 2.5, ftNum184, "2.5"},
      {QLocale::English, 7.0, ftNum182, "7"},
      {QLocale::Russian, 12.5, ftNum182, "12,5"},
      {QLocale::English, 2.3456, ftNum183, "2.346"},
      {QLocale::English, -2.3456, ftNum183, "-2.346"},
      {QLocale::English, 1.005, ftNum182, "1.01"},
      {QLocale::English, 1234567.891, ftNum182, "1234567.89"},  // no thousands separator
      {QLocale::English, -0.001, ftNum182, "0"},
  };
  for (const Case& c : cases) {
    LocaleScope locale(c.locale);
    EXPECT_EQ(DB->VarToStrByFldType(c.value, c.type), c.expected)
        << c.value.toString().toStdString();
  }
}

TEST_F(Conversions, RefusedTypesAndInvalidText) {
  const QString dateCapt = DB->FldTypeToCapt(ftDate);
  EXPECT_EQ(
      ErrorOf([] { DB->StrToVarByFldType("1", ftDate); }),
      QString::fromUtf8("TDB.StrToVarByFldType: Для типа поля \"%1\" преобразование невозможно.")
          .arg(dateCapt));
  EXPECT_EQ(ErrorOf([] { DB->StrToVarByFldType("1", ftNone); }),
            QString::fromUtf8(
                "TDB.StrToVarByFldType: Для типа поля \"не указано\" преобразование невозможно."));
  EXPECT_EQ(
      ErrorOf([] { DB->VarToStrByFldType(true, ftBoolean); }),
      QString::fromUtf8("TDB.VarToStrByFldType: Для типа поля \"%1\" преобразование невозможно.")
          .arg(DB->FldTypeToCapt(ftBoolean)));
  EXPECT_THROW(DB->StrToVarByFldType("12a", ftInt), EVariantError);
  EXPECT_THROW(DB->StrToVarByFldType("99999999999", ftInt), EVariantError);
  EXPECT_THROW(DB->StrToVarByFldType("1.2.3", ftNum182), EVariantError);
}

TEST(CodeTablesWithoutDatabase, NothingGivenNeedsNoDatabase) {
  TDB db;  // not connected: these answers must not read anything
  EXPECT_EQ(db.CodeToFldType(Variant::Null()), ftNone);
  EXPECT_EQ(db.CodeToAcc(Variant::Null()), aNone);
  EXPECT_TRUE(db.FldTypeToCode(ftNone).isNull());
  EXPECT_EQ(db.FldTypeToCapt(ftNone), QString::fromUtf8("не указано"));
  EXPECT_EQ(db.AccToName(aNone), "");
  EXPECT_EQ(db.DateGrpToShort(dgNone), "");
  EXPECT_EQ(ErrorOf([&] { db.FKRuleToSQL(fkNone); }),
            QString::fromUtf8("TDB.FKRuleToSQL: Правило удаления не указано."));
}

using CodeTableRows = DbTest;

TEST_F(CodeTableRows, CodesCaptionsAndLookupErrors) {
  const Variant code = DB->FldTypeToCode(ftNum183);
  EXPECT_EQ(DB->CodeToFldType(code), ftNum183);
  EXPECT_FALSE(DB->FldTypeToCapt(ftNum183).isEmpty());
  EXPECT_EQ(DB->FilterTreeTypeToCapt(fttAnd), "");  // filter node types have no captions
  EXPECT_EQ(DB->FKRuleToSQL(fkSetNull), "SET NULL");
  EXPECT_EQ(ErrorOf([] { DB->CodeToFldType(-3); }),
            QString::fromUtf8("TDB.CodeToFldType: Тип поля с кодом \"-3\" не найден."));
  EXPECT_EQ(ErrorOf([] { DB->CodeToDateGrp(-4); }),
            QString::fromUtf8("TDB.CodeToDateGrp: Группировка даты с кодом \"-4\" не найдена."));
}

TEST_F(CodeTableRows, UnknownSIdsStopTheLoadExceptForFilterNodeTypes) {
  ExecWrite(
      "insert into FLDTYPE (FLDTYPE_ID, FLDTYPE_SID, FLDTYPE_CAPT) values (900, 'Text', 'Текст')");
  ExecWrite("insert into FLTRTRTP (FLTRTRTP_ID, FLTRTRTP_SID) values (900, 'Like')");
  EXPECT_EQ(ErrorOf([] { DB->FldTypeToCode(ftInt); }),
            QString::fromUtf8("Тип поля с идентификатором \"Text\" не известен системе."));
  EXPECT_NO_THROW(DB->FilterTreeTypeToCode(fttEqual));
  // The failed load is read again at the next use.
  ExecWrite("delete from FLDTYPE where FLDTYPE_ID = 900");
  EXPECT_EQ(DB->CodeToFldType(DB->FldTypeToCode(ftInt)), ftInt);
}

TEST(CodeTableMissingRow, AMissingRowGivesCodeZero) {
  TestDatabase file;
  TDB db;
  db.SetDatabaseName(file.Path());
  db.Connect();
  ExecWrite("update CTRLTRTP set CTRLTRTP_SID = 'Gone' where CTRLTRTP_SID = 'Button'");
  ExecWrite("delete from CTRLTRTP where CTRLTRTP_SID = 'Gone'");
  EXPECT_EQ(db.CtrlTreeTypeToCode(ctButtn), Variant(0));
  EXPECT_EQ(db.CodeToCtrlTreeType(0), ctButtn);
  db.Disconnect();
}

}  // namespace
