#pragma once

#include <QString>
#include <QStringList>

#include "db/codetypes.h"

// The three triggers that keep AField of ATable (key APKField) equal to the sum of AAgrField
// over the rows of AAgrTable whose AAgrChildField holds the parent's key: after insert, after
// delete and after update, each one statement. An empty amount counts as zero, so a total never
// turns null or stays short when an amount is set or cleared later. AOrAlter writes "CREATE OR
// ALTER" for a database that may already hold them.
QStringList AgrTriggerTexts(const QString& ATable, const QString& AField, const QString& AAgrTable,
                            const QString& AAgrField, const QString& APKField,
                            const QString& AAgrChildField, bool AOrAlter = false);

// The statements the schema operations of TDB execute, one text per statement.

// The table with its key column, primary key PK_<key> and the sequence named after the key.
QStringList CreateTableTexts(const QString& ATable, const QString& APKField);
QStringList DropTableTexts(const QString& ATable, const QString& APKField);
// CreateField knows the type: a column type, or ftPK, whose column CreateTable makes.
bool CreateFieldKnows(TFldType AFldType);
// The column statement; empty for ftPK. The "not null" and "default 0" places keep their blank
// when unset. Only for a type CreateFieldKnows.
QString CreateFieldText(const QString& ATable, const QString& AField, bool ANotNull, bool ADef0,
                        TFldType AFldType, int ASize);
QString DropFieldText(const QString& ATable, const QString& AField);
// The foreign key FK_<child>_<column>; ARuleSql is the words after "on delete".
QString CreateFKText(const QString& AChildObjTable, const QString& AParentObjTable,
                     const QString& AChildField, const QString& AParentObjPKField,
                     const QString& ARuleSql);
// The parent's before-delete trigger that deletes its child rows first.
QString CreateFKTriggerText(const QString& AParentTable, const QString& AChildTable,
                            const QString& APKField, const QString& AFKField);
QString DropFKTriggerText(const QString& AParentTable, const QString& AChildTable);
