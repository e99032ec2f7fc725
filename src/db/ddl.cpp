/*
 * These are TDB's schema operations. Each method asks the ddltext builders for statement texts and
 * runs them one at a time through ExecDDL on the IBSQLC statement. A list of texts therefore stops
 * at its first failing statement, and that exception reaches the caller with the earlier
 * statements already executed. CreateField checks the type before anything runs, and it adds the
 * aggregate triggers only when a summed table is named.
 */
#include "db/ddltext.h"
#include "db/tdb.h"

void TDB::ExecDDL(const QString& ASql) {
  // Parameter parsing is off (false), so the DDL text goes to the engine as written and no ":name"
  // in it is turned into a bound parameter.
  IBSQLC->SetSql(ASql, false);
  try {
    IBSQLC->ExecQuery();
  } catch (...) {
    // The statement text is cleared on the failure path as well before the error is rethrown, so
    // both paths leave IBSQLC empty.
    IBSQLC->SetSql(QString(), false);
    throw;
  }
  // A prepared statement left behind could hold the table against the next change.
  IBSQLC->SetSql(QString(), false);
}

void TDB::CreateTable(const QString& ATable, const QString& APKField) {
  for (const QString& sql : CreateTableTexts(ATable, APKField)) ExecDDL(sql);
}

void TDB::DropTable(const QString& ATable, const QString& APKField) {
  for (const QString& sql : DropTableTexts(ATable, APKField)) ExecDDL(sql);
}

void TDB::CreateField(const QString& ATable, const QString& AField, bool ANotNull, bool ADef0,
                      TFldType AFldType, int ASize, const QString& AAgrTable,
                      const QString& AAgrField, const QString& APKField,
                      const QString& AAgrChildField) {
  // The check comes before any statement runs, so an unknown type (ftFormula, ftNone) raises
  // without changing the database.
  if (!CreateFieldKnows(AFldType))
    RaiseExceptionPosFmt(QStringLiteral("TDB.CreateField: Неизвестный тип поля \"%s\"."),
                         {FldTypeToCapt(AFldType)});
  const QString column = CreateFieldText(ATable, AField, ANotNull, ADef0, AFldType, ASize);
  // For ftPK the text is empty, because CreateTable already made the key column, so nothing is
  // executed.
  if (!column.isEmpty()) ExecDDL(column);
  // With no summed table there is nothing to aggregate. Otherwise the triggers are created after
  // the column, because their bodies update that column.
  if (AAgrTable.isEmpty()) return;
  for (const QString& sql :
       AgrTriggerTexts(ATable, AField, AAgrTable, AAgrField, APKField, AAgrChildField))
    ExecDDL(sql);
}

void TDB::DropField(const QString& ATable, const QString& AField) {
  ExecDDL(DropFieldText(ATable, AField));
}

void TDB::CreateFK(const QString& AChildObjTable, const QString& AParentObjTable,
                   const QString& AChildField, const QString& AParentObjPKField, TFKRule AFKRule) {
  ExecDDL(CreateFKText(AChildObjTable, AParentObjTable, AChildField, AParentObjPKField,
                       FKRuleToSQL(AFKRule)));
}

void TDB::CreateFKTrigger(const QString& AParentTable, const QString& AChildTable,
                          const QString& APKField, const QString& AFKField) {
  ExecDDL(CreateFKTriggerText(AParentTable, AChildTable, APKField, AFKField));
}

void TDB::DropFKTrigger(const QString& AParentTable, const QString& AChildTable) {
  ExecDDL(DropFKTriggerText(AParentTable, AChildTable));
}
