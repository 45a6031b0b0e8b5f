#include "SrBase64.h"
#include "SrBlowfish.h"
#include "SrEncrypt.h"
#include "TInstallSecrets.h"

#include "TestUtil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {
QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}
} // namespace

TEST(Blowfish, MatchesPublishedVectors)
{
    struct Vector
    {
        const char *key, *plain, *cipher;
    };
    // Eric Young's test vectors for the standard cipher, including variable key lengths.
    const Vector vectors[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
        {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
        {"F0E1", "FEDCBA9876543210", "E91D21C1D961A6D6"},
        {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210", "05044B62FA52D080"},
    };
    for (const Vector &v : vectors) {
        const TSrBlowfish bf(hex(v.key));
        EXPECT_EQ(bf.encryptEcb(hex(v.plain)).toHex().toUpper(), QByteArray(v.cipher)) << v.key;
        EXPECT_EQ(bf.decryptEcb(hex(v.cipher)).toHex().toUpper(), QByteArray(v.plain)) << v.key;
    }
    // An incomplete last block stays as it is.
    const TSrBlowfish bf(hex("0000000000000000"));
    EXPECT_EQ(bf.encryptEcb(hex("0000000000000000ABCD")).toHex().toUpper(),
              QByteArray("4EF997456198DD78ABCD"));
}

TEST(Base64, EncodesStandardAndDecodesByTheStoredRules)
{
    EXPECT_EQ(SrBase64Encode(""), QByteArray());
    EXPECT_EQ(SrBase64Encode("f"), QByteArray("Zg=="));
    EXPECT_EQ(SrBase64Encode("fo"), QByteArray("Zm8="));
    EXPECT_EQ(SrBase64Encode("foo"), QByteArray("Zm9v"));
    EXPECT_EQ(SrBase64Encode("\xFB\xFF"), QByteArray("+/8="));
    EXPECT_EQ(SrBase64Decode("Zm9vYmE="), QByteArray("fooba"));
    EXPECT_EQ(SrBase64Decode("Zg=="), QByteArray("f"));
    EXPECT_EQ(SrBase64Decode("+/8="), QByteArray("\xFB\xFF"));
    EXPECT_EQ(SrBase64Decode("Zm9vYmE"), QByteArray());     // length not a multiple of 4
    EXPECT_EQ(SrBase64Decode("Zm!vYmFy"), QByteArray("f")); // stops at the first foreign character
    EXPECT_EQ(SrBase64Decode("!m9v"), QByteArray());
}

TEST(Encrypt, StoredLengthFollowsPasswordLength)
{
    // Stored length: 4 * ceil(8 * ceil((L + 1) / 4) / 3).
    for (int len = 1; len <= 20; ++len) {
        const QString text(len, QLatin1Char('x'));
        const int bytes = 8 * ((len + 1 + 3) / 4);
        const QString stored = SrEncryptString(text);
        EXPECT_EQ(stored.size(), 4 * ((bytes + 2) / 3)) << len;
        EXPECT_EQ(SrDecryptString(stored), text) << len;
    }
    EXPECT_EQ(SrEncryptString("abc").size(), 12);
    EXPECT_EQ(SrEncryptString("abcd").size(), 24);
    EXPECT_EQ(SrEncryptString("abcdefg").size(), 24);
}

TEST(Encrypt, EdgeCases)
{
    EXPECT_EQ(SrEncryptString(QString()), QString());
    EXPECT_EQ(SrDecryptString(QString()), QString());
    // No salt and no chaining: equal passwords give equal stored values, blocks repeat.
    EXPECT_EQ(SrEncryptString("secret"), SrEncryptString("secret"));
    const QString cyr = QStringLiteral("Пароль№1 ✓");
    EXPECT_EQ(SrDecryptString(SrEncryptString(cyr)), cyr);
    EXPECT_EQ(SrDecryptString("abcde"), QString());          // length not a multiple of 4
    EXPECT_EQ(SrDecryptString("Пароль12"), QString());       // stops at once: nothing decoded
    EXPECT_FALSE(SrDecryptString("QUJDREVGR0g=").isEmpty()); // valid Base64 of foreign data: some text
    EXPECT_TRUE(IsEncryptedString(nullptr, "Password"));
    EXPECT_TRUE(IsEncryptedString(nullptr, "PASSWORD"));
    EXPECT_FALSE(IsEncryptedString(nullptr, "Passwords"));
    EXPECT_FALSE(IsEncryptedString(nullptr, "UserPassword"));
}

TEST(Encrypt, DecryptRemovesOnlyConsistentPadding)
{
    // Fewer than 8 bytes form no block and stay as they are, which exposes the padding rule directly.
    EXPECT_EQ(SrDecryptString(QString::fromLatin1(SrBase64Encode("\x01\x01"))), QString()); // one pad unit
    EXPECT_EQ(SrDecryptString(QString::fromLatin1(SrBase64Encode("\x05\x05"))),
              QString(QChar(0x0505))); // d > L
    EXPECT_EQ(SrDecryptString(QString::fromLatin1(SrBase64Encode("A\x02\x02\x02"))),
              QString(QChar(0x0241)) + QChar(0x0202)); // d = 2 but the two last units differ
    EXPECT_EQ(SrDecryptString(QString::fromLatin1(SrBase64Encode("\x02\x02\x02\x02"))), QString());
    EXPECT_EQ(SrDecryptString("QUJD"), QString(QChar(0x4241))); // odd last byte dropped, d = 0x41 kept
    // A text that itself ends like padding survives, because real padding always follows it.
    const QString looksPadded = QStringLiteral("ab") + QChar(0x0202) + QChar(0x0202);
    EXPECT_EQ(SrDecryptString(SrEncryptString(looksPadded)), looksPadded);
}

TEST(Encrypt, InstallationMayOverrideTheKey)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "an installation keys file counts only when root owns it";
    const QString builtIn = SrEncryptString("secret");
    QTemporaryDir dir;
    const QString secrets = dir.filePath("secrets.ini");
    ASSERT_TRUE(TestUtil::writeFile(secrets, "BlowfishKey=AnotherKey1234\n"));
    qputenv("QUARVEL_SECRETS_FILE", secrets.toLocal8Bit());
    TInstallSecrets::reload();
    const QString other = SrEncryptString("secret");
    EXPECT_NE(other, builtIn);
    EXPECT_EQ(SrDecryptString(other), QStringLiteral("secret"));
    EXPECT_NE(SrDecryptString(builtIn), QStringLiteral("secret"));
    qunsetenv("QUARVEL_SECRETS_FILE");
    TInstallSecrets::reload();
    EXPECT_EQ(SrEncryptString("secret"), builtIn);
}

// Stored texts computed elsewhere (Python's cryptography package: Blowfish ECB with the built-in key
// over the padded UTF-16 text, then Base64).
TEST(Encrypt, StoredTextKnownAnswers)
{
    EXPECT_EQ(SrEncryptString(QStringLiteral("Tilda")), QStringLiteral("oQ2mP1LM8QF31qZQCyvoJQ=="));
    EXPECT_EQ(SrEncryptString(QStringLiteral("Пароль1")), QStringLiteral("3ETkxj6thgkBAtnLQYt6Fw=="));
    EXPECT_EQ(SrDecryptString(QStringLiteral("3ETkxj6thgkBAtnLQYt6Fw==")), QStringLiteral("Пароль1"));
}
