// Password digests: the stored form, the earlier MD5 forms accepted once, the login.
#include <gtest/gtest.h>

#include <QCryptographicHash>

#include "db/password.h"
#include "db/utils.h"
#include "support/demodb.h"
#include "support/expect.h"

namespace {

const QString kPassword = QStringLiteral("Склад-Пароль-42");
// The same count of letters: the ASCII-"?" form of MD5 does not tell it from kPassword.
const QString kVariant = QStringLiteral("Склад-ЯЯЯЯЯЯ-42");

QString Utf8Md5(const QString& AText) {
  return QString::fromLatin1(
      QCryptographicHash::hash(AText.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

// PasswordDigest salts each call afresh, so two digests of one password differ. The result has the
// PHC layout: algorithm, version, parameters, salt and hash, split by five '$'.
TEST(PasswordDigest, Argon2idOfTheUtf8BytesWithASaltPerDigest) {
  const QString digest = PasswordDigest(kPassword);
  EXPECT_TRUE(digest.startsWith("$argon2id$v=19$m=19456,t=2,p=1$")) << digest.toStdString();
  EXPECT_EQ(digest.count('$'), 5);
  EXPECT_FALSE(digest.contains(kPassword));
  EXPECT_NE(PasswordDigest(kPassword), digest);

  struct Case {
    QString Typed;
    TPasswordMatch Expected;
  };
  // Only the exact text matches. One lowercased letter, a trailing space or an empty string each
  // give No, so nothing is trimmed or case-folded before checking.
  const Case cases[] = {
      {kPassword, TPasswordMatch::Yes},
      {kVariant, TPasswordMatch::No},
      {QStringLiteral("Склад-пароль-42"), TPasswordMatch::No},
      {kPassword + " ", TPasswordMatch::No},
      {QString(), TPasswordMatch::No},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckPassword(c.Typed, digest), c.Expected) << c.Typed.toStdString();
  // An empty password still gets a real salted digest, and only the empty text matches it.
  EXPECT_EQ(CheckPassword(QString(), PasswordDigest(QString())), TPasswordMatch::Yes);
}

TEST(PasswordDigest, EarlierMd5FormsMatchAsOldDigests) {
  struct Case {
    const char* Name;
    QString Stored;
    QString Typed;
    TPasswordMatch Expected;
  };
  // Both earlier MD5 forms give OldDigest, never Yes, so a caller can tell that the stored value
  // needs replacing.
  const Case cases[] = {
      {"ASCII form, the password", MD5Hex(kPassword), kPassword, TPasswordMatch::OldDigest},
      // The fault that made the new digest necessary: accepted once, then replaced.
      {"ASCII form, a same-length variant", MD5Hex(kPassword), kVariant, TPasswordMatch::OldDigest},
      {"ASCII form, another password", MD5Hex(kPassword), "Склад-Пароль-43", TPasswordMatch::No},
      {"UTF-8 form, the password", Utf8Md5(kPassword), kPassword, TPasswordMatch::OldDigest},
      {"UTF-8 form, a same-length variant", Utf8Md5(kPassword), kVariant, TPasswordMatch::No},
      {"no digest", QString(), kPassword, TPasswordMatch::No},
      {"no digest, no password", QString(), QString(), TPasswordMatch::No},
      {"not a digest", QStringLiteral("Склад-Пароль-42"), kPassword, TPasswordMatch::No},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckPassword(c.Typed, c.Stored), c.Expected) << c.Name;

  // A damaged Argon2id digest says so rather than passing for a wrong password.
  EXPECT_TRUE(ErrorOf([] {
                // The value has the Argon2id prefix but no valid salt and hash. CheckPassword
                // raises an error, which ErrorOf returns as text, and detail follows the fixed
                // message in parentheses.
                CheckPassword(kPassword, "$argon2id$v=19$m=19456,t=2,p=1$broken");
              }).startsWith("Сохраненный дайджест пароля поврежден; задайте пароль заново ("));
}

class Passwords : public DemoDbTest {
 protected:
  // Reads USR_PAS straight from the table, apart from Login, so the test sees exactly what a login
  // rewrote.
  static QString Stored(const char* ALogin) {
    return Scalar("select USR_PAS from USR where USR_LOGIN = :0", {ALogin}).toString();
  }
};

TEST_F(Passwords, AnOldDigestLogsInOnceAndIsReplacedAtThatLogin) {
  DB->Load();
  struct Case {
    const char* Name;
    QString OldDigest;
  };
  for (const Case& c :
       {Case{"ASCII form", MD5Hex(kPassword)}, Case{"UTF-8 form", Utf8Md5(kPassword)}}) {
    // Each case starts by putting the old-form digest back for zuvard.
    InTransaction(
        [&] { Write("update USR set USR_PAS = :0 where USR_LOGIN = 'zuvard'", {c.OldDigest}); });
    // A wrong password leaves the old digest as it was.
    EXPECT_FALSE(DB->Login("zuvard", "Склад-Пароль-43")) << c.Name;
    EXPECT_EQ(Stored("zuvard"), c.OldDigest) << c.Name;

    EXPECT_TRUE(DB->Login("zuvard", kPassword)) << c.Name;
    EXPECT_EQ(DB->CurrentUserId, 1) << c.Name;
    EXPECT_TRUE(DB->IsAdmin()) << c.Name;
    const QString replaced = Stored("zuvard");
    EXPECT_TRUE(replaced.startsWith("$argon2id$")) << c.Name;
    EXPECT_EQ(CheckPassword(kPassword, replaced), TPasswordMatch::Yes) << c.Name;
    EXPECT_FALSE(DB->InTransaction()) << c.Name;

    // After the rewrite, the variant is refused, and a failed login resets CurrentUserId to 0.
    EXPECT_FALSE(DB->Login("zuvard", kVariant)) << c.Name;
    EXPECT_EQ(DB->CurrentUserId, 0) << c.Name;
    EXPECT_TRUE(DB->Login("zuvard", kPassword)) << c.Name;
    // A login against an Argon2id digest leaves the column untouched; no new salt is drawn.
    EXPECT_EQ(Stored("zuvard"), replaced) << c.Name;
  }
  // Unknown logins and users without a password stay out.
  EXPECT_FALSE(DB->Login("nobody", kPassword));
  // With a null password column, the user can log in with neither an empty password nor the test
  // one.
  ExecWrite("update USR set USR_PAS = null where USR_LOGIN = 'orlova'");
  EXPECT_FALSE(DB->Login("orlova", QString()));
  EXPECT_FALSE(DB->Login("orlova", TestPassword("orlova")));
}

TEST_F(Passwords, ANewDatabaseStoresArgon2idDigests) {
  for (const char* login : {"zuvard", "sokolova", "ivanov", "orlova"}) {
    // A fresh demo database already holds Argon2id digests, so the match is Yes and not OldDigest.
    EXPECT_EQ(CheckPassword(TestPassword(login), Stored(login)), TPasswordMatch::Yes) << login;
    EXPECT_TRUE(DB->Login(login, TestPassword(login))) << login;
  }
}

}  // namespace
