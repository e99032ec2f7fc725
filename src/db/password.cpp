/*
 * Hashes passwords with Argon2id in the library's encoded text form and checks typed passwords
 * against either that form or an upper-case hex MD5 digest of the earlier forms. PasswordDigest
 * draws a fresh salt from the system generator and hands it, with the fixed cost constants, to
 * encode. CheckPassword chooses the path by the "$argon2id$" prefix: the library verifies encoded
 * digests, while 32-character values are compared against both MD5 forms with sameBytes.
 * SpendPasswordCheck runs the same encode with a fixed salt, so a missing login costs one digest
 * too.
 */
#include "db/password.h"

#include <argon2.h>

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <array>

#include "db/errors.h"
#include "db/utils.h"

namespace {

// About 20 ms per digest here: a login stays quick while guessing stays expensive
// (19 MiB and two passes, the usual minimum recommended for Argon2id).
constexpr uint32_t kTimeCost = 2;
// Argon2 takes the memory cost in KiB, so 19 * 1024 = 19456 KiB, that is 19 MiB.
constexpr uint32_t kMemoryKiB = 19 * 1024;
constexpr uint32_t kParallelism = 1;
constexpr size_t kSaltLength = 16;
constexpr size_t kHashLength = 32;

// Appends the library's text for the error code in parentheses; being noreturn, callers need no
// value after it.
[[noreturn]] void refuse(const QString& AWhat, int ACode) {
  throw Exception(AWhat +
                  QStringLiteral(" (%1).").arg(QString::fromUtf8(argon2_error_message(ACode))));
}

// Unequal lengths return at once; for equal lengths every byte is visited and the differences are
// OR-ed, so the time does not depend on where the first difference lies.
bool sameBytes(const QByteArray& AA, const QByteArray& AB) {
  if (AA.size() != AB.size()) return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < AA.size(); ++i) diff |= static_cast<unsigned char>(AA[i] ^ AB[i]);
  return diff == 0;
}

// The library gives the exact buffer size for these parameters; reading constData as a C string
// stops at the terminator the library writes.
QString encode(const QByteArray& APassword, const std::array<uint8_t, kSaltLength>& ASalt) {
  const size_t length =
      argon2_encodedlen(kTimeCost, kMemoryKiB, kParallelism, kSaltLength, kHashLength, Argon2_id);
  QByteArray encoded(static_cast<qsizetype>(length), '\0');
  const int rc = argon2id_hash_encoded(kTimeCost, kMemoryKiB, kParallelism, APassword.constData(),
                                       static_cast<size_t>(APassword.size()), ASalt.data(),
                                       ASalt.size(), kHashLength, encoded.data(), length);
  if (rc != ARGON2_OK) refuse(QStringLiteral("Не удалось вычислить дайджест пароля"), rc);
  return QString::fromLatin1(encoded.constData());
}

}  // namespace

QString PasswordDigest(const QString& APassword) {
  std::array<uint8_t, kSaltLength> salt{};
  QRandomGenerator::system()->generate(salt.begin(), salt.end());
  return encode(APassword.toUtf8(), salt);
}

TPasswordMatch CheckPassword(const QString& APassword, const QString& AStored) {
  if (AStored.startsWith(QLatin1String("$argon2id$"))) {
    const QByteArray encoded = AStored.toLatin1();
    const QByteArray password = APassword.toUtf8();
    // argon2id_verify compares the hashes in constant time.
    const int rc = argon2id_verify(encoded.constData(), password.constData(),
                                   static_cast<size_t>(password.size()));
    if (rc == ARGON2_OK) return TPasswordMatch::Yes;
    if (rc == ARGON2_VERIFY_MISMATCH) return TPasswordMatch::No;
    refuse(QStringLiteral("Сохраненный дайджест пароля поврежден; задайте пароль заново"), rc);
  }
  // A value that is neither an Argon2id digest nor 32 characters long, as an MD5 hex digest is,
  // matches nothing.
  if (AStored.size() != 32) return TPasswordMatch::No;
  const QByteArray stored = AStored.toLatin1();
  const QByteArray asQuestionMarks = MD5Hex(APassword).toLatin1();
  const QByteArray utf8 =
      QCryptographicHash::hash(APassword.toUtf8(), QCryptographicHash::Md5).toHex().toUpper();
  // Both forms are compared, so the time does not tell which one matched.
  const bool first = sameBytes(stored, asQuestionMarks);
  const bool second = sameBytes(stored, utf8);
  return first || second ? TPasswordMatch::OldDigest : TPasswordMatch::No;
}

void SpendPasswordCheck(const QString& APassword) {
  // The result is discarded: only the time matters, and it uses the same cost constants as a real
  // digest.
  static const std::array<uint8_t, kSaltLength> salt{};
  encode(APassword.toUtf8(), salt);
}
