#pragma once

#include <QString>

#include "db/variant.h"

// Strict conversions: empty raises "Variant is empty", null "Variant is null".
int VarAsInt(const Variant& AValue);
bool VarAsBool(const Variant& AValue);
void CheckVarAssigned(const Variant& AValue);

// Occurrences of APattern in AText, overlapping ones included; an empty pattern counts 0.
int CountSubStr(const QString& APattern, const QString& AText);

// MD5 of the text, one byte per UTF-16 unit ("?" for every unit from 128 on), as 32 upper-case
// hexadecimal digits. This is the stored form of passwords.
QString MD5Hex(const QString& AText);
