#pragma once

#include <QString>

#include "db/variant.h"

// Strict conversions: empty raises "Variant is empty", null "Variant is null".
int VarAsInt(const Variant& AValue);
bool VarAsBool(const Variant& AValue);
void CheckVarAssigned(const Variant& AValue);

// AValue rounded once to ADigits (0 to 4) decimals, halves away from zero, on the decimal the
// double prints as: 1.005 rounds to 1.01 although its nearest double lies just below 1.005,
// and 0.12345 to 0.123 in three places. Beyond the fixed-point range raises.
double RoundHalfAway(double AValue, int ADigits);

// Occurrences of APattern in AText, overlapping ones included; an empty pattern counts 0.
int CountSubStr(const QString& APattern, const QString& AText);

// MD5 of the text, one byte per UTF-16 unit ("?" for every unit from 128 on), as 32 upper-case
// hexadecimal digits. This is the stored form of passwords.
QString MD5Hex(const QString& AText);
