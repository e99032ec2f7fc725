#pragma once

#include <QString>

// How a typed password relates to the digest stored in USR_PAS.
enum class TPasswordMatch {
  No,
  // Matches a digest of the program's earlier MD5 forms: accepted once, then replaced.
  OldDigest,
  Yes,
};

// The stored form of a password: an Argon2id digest of its UTF-8 bytes with a fresh random
// salt, in the standard encoded form "$argon2id$v=19$m=...,t=...,p=...$salt$hash", so that
// the cost can be raised later without touching stored digests.
QString PasswordDigest(const QString& APassword);

// Checks APassword against AStored (an encoded Argon2id digest, or an MD5 digest of the
// earlier forms: every non-ASCII unit as "?", or the UTF-8 bytes). Comparisons take the same
// time whatever the bytes compared. A damaged Argon2id digest raises.
TPasswordMatch CheckPassword(const QString& APassword, const QString& AStored);

// Spends the time of one check, so that an unknown login answers as slowly as a known one.
void SpendPasswordCheck(const QString& APassword);
