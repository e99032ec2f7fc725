#pragma once

#include <QString>
#include <QStringList>

// The three triggers that keep AField of ATable (key APKField) equal to the sum of AAgrField
// over the rows of AAgrTable whose AAgrChildField holds the parent's key: after insert, after
// delete and after update, each one statement. An empty amount counts as zero, so a total never
// turns null or stays short when an amount is set or cleared later. AOrAlter writes "CREATE OR
// ALTER" for a database that may already hold them.
QStringList AgrTriggerTexts(const QString& ATable, const QString& AField, const QString& AAgrTable,
                            const QString& AAgrField, const QString& APKField,
                            const QString& AAgrChildField, bool AOrAlter = false);
