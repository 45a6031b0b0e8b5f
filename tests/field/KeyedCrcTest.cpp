// The keyed CRC-32 against values computed elsewhere (zlib's crc32 over the bytes mixed with the table
// by hand), so that a terminal of the "dravel-usd" family and the HOURSTAT check column agree with us.

#include "TInstallSecrets.h"
#include "TKeyedCrc32.h"

#include "TestUtil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

TEST(KeyedCrc32, BuiltInTableKnownAnswers)
{
    struct Case
    {
        QByteArray data;
        std::uint32_t crc;
    } cases[] = {
        {QByteArray("123456789"), 0x4B520E0Bu},
        // A 20-byte value part of a journal record: bytes 01..14, the table used one and a quarter
        // times.
        {QByteArray::fromHex("0102030405060708090a0b0c0d0e0f1011121314"), 0xE63FBB40u},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TKeyedCrc32::Of(c.data.constData(), static_cast<std::size_t>(c.data.size())), c.crc)
            << c.data.toHex().toStdString();
        // Fed in pieces, the table position runs on.
        TKeyedCrc32 pieces;
        pieces.Add(c.data.left(5));
        pieces.Add(c.data.mid(5));
        EXPECT_EQ(pieces.Value(), c.crc);
    }
}

// With a table of zeros the mixing does nothing: the standard CRC-32 check value.
TEST(KeyedCrc32, ZeroTableGivesTheStandardCheckValue)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "an installation keys file counts only when root owns it";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("secrets.ini"));
    ASSERT_TRUE(TestUtil::writeFile(path, "CrcTable=00000000000000000000000000000000\n"));
    qputenv("QUARVEL_SECRETS_FILE", path.toUtf8());
    TInstallSecrets::reload();
    TKeyedCrc32::ReloadTable();
    EXPECT_EQ(TKeyedCrc32::Of("123456789", 9), 0xCBF43926u);
    qunsetenv("QUARVEL_SECRETS_FILE");
    TInstallSecrets::reload();
    TKeyedCrc32::ReloadTable();
    EXPECT_EQ(TKeyedCrc32::Of("123456789", 9), 0x4B520E0Bu);
}
