/*
 * Tests the helpers between stored settings and the database: connection-string parsing,
 * composing, masking and password protection, TSqlDialect's provider-to-driver map and date-time
 * conversion, and THourRow's packed key, check value and storability checks. Most tests run a
 * table of cases in a loop and stream the input text after each assertion, so a failure names its
 * case. The hour() helper builds one fixed record, and the HourRow tests change one field at a
 * time on copies of it.
 */
#include "TConnectString.h"
#include "TDbParams.h"
#include "THourRow.h"
#include "TKeyedCrc32.h"
#include "TSqlDialect.h"
#include "TStatQueues.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
using Pairs = QList<TConnectString::Pair>;

// Turns parsed pairs into one comparable string, each pair as name=[value] and the pairs joined by
// '|', so a case table can state the expected pairs as text. The brackets make empty values and
// kept blanks visible: {Empty, ""} shows as Empty=[].
QString show(const Pairs &pairs)
{
    QStringList out;
    for (const auto &p : pairs)
        out.append(p.name + QStringLiteral("=[") + p.value + QLatin1Char(']'));
    return out.join(QLatin1Char('|'));
}

// The rows cover blanks trimmed around names and values, double- and single-quoted values with a
// doubled quote as the escape, braced values with a doubled closing brace, a segment without '='
// dropped, a split only at the first '=', and empty input giving no pairs.
TEST(ConnectString, ParsesPairsAsLibrariesWriteThem)
{
    struct Case
    {
        const char *text;
        const char *pairs;
    } cases[] = {
        {"Server=h;Port=5432;Database=d;User ID=u;Password=p",
         "Server=[h]|Port=[5432]|Database=[d]|User ID=[u]|Password=[p]"},
        {" Server = h ; Database = C:\\db\\conv.fdb ;", "Server=[h]|Database=[C:\\db\\conv.fdb]"},
        {"Password=\"a;b\"\"c\";Database=x", "Password=[a;b\"c]|Database=[x]"},
        {"Password='it''s';X=1", "Password=[it's]|X=[1]"},
        {"DRIVER={ODBC Driver 18 for SQL Server};PWD={x;}}y};UID=sa",
         "DRIVER=[ODBC Driver 18 for SQL Server]|PWD=[x;}y]|UID=[sa]"},
        {"Data Source=srv;noequals;Empty=", "Data Source=[srv]|Empty=[]"},
        {"Options=a=b", "Options=[a=b]"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(show(TConnectString::Parse(QString::fromUtf8(c.text))), QString::fromUtf8(c.pairs))
            << c.text;
}

TEST(ConnectString, ComposeQuotesWhatParseWouldSplit)
{
    // Each value would break a plain join: a ';' and a '"' inside the password, a leading blank
    // and an empty value. Compose has to quote them so that Parse gives the same four pairs back.
    const Pairs pairs = {{"Server", "h"}, {"Password", "a;b\"c"}, {"Db", " lead"}, {"Empty", ""}};
    const Pairs back = TConnectString::Parse(TConnectString::Compose(pairs));
    EXPECT_EQ(show(back), show(pairs));
    // Looking up "a" returns the value of "A=2", so names match regardless of case and a later
    // pair overrides an earlier one.
    EXPECT_EQ(TConnectString::Value(TConnectString::Parse("a=1;A=2"), "a"), "2") << "the last pair wins";
}

// Only the values of Password and PWD, in any case, become ***; the rest of the text is kept as
// written, blanks included. A quoted or braced value is replaced whole, text without pairs passes
// unchanged, a key that only ends in Password is kept, and an empty password is still masked.
TEST(ConnectString, MasksOnlyPasswordValues)
{
    struct Case
    {
        const char *text;
        const char *masked;
    } cases[] = {
        {"DRIVER={SQL};SERVER=h;UID=sa;PWD=s3cr3t", "DRIVER={SQL};SERVER=h;UID=sa;PWD=***"},
        {"Password=\"se;cret\";Server=h", "Password=***;Server=h"},
        {"pwd = {x;y} ; Database=d", "pwd = *** ; Database=d"},
        {"C:\\data\\conv.fdb", "C:\\data\\conv.fdb"},
        {"Server=h;User ID=u", "Server=h;User ID=u"},
        {"UserPassword=keep;Password=", "UserPassword=keep;Password=***"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TConnectString::MaskPasswords(QString::fromUtf8(c.text)), QString::fromUtf8(c.masked))
            << c.text;
}

TEST(ConnectString, PasswordsAreStoredEncryptedAndReadBack)
{
    const QString plain = QStringLiteral("Server=h;Password=Пароль;1;Database=d;PWD=two");
    // The ";1" segment has no '=', so Parse drops it; comparing against clear rather than plain
    // keeps the round trip about the passwords alone.
    const QString clear = TConnectString::Compose(TConnectString::Parse(plain));
    const QString stored = TConnectString::ProtectPasswords(clear);
    EXPECT_FALSE(stored.contains(QStringLiteral("Пароль")));
    EXPECT_FALSE(stored.contains(QStringLiteral("two")));
    EXPECT_TRUE(stored.contains(QStringLiteral("Server=h;")));
    EXPECT_EQ(TConnectString::UnprotectPasswords(stored), clear);
    // A password typed by hand (not marked as encrypted) is taken as it is.
    EXPECT_EQ(TConnectString::UnprotectPasswords("Password=typed;Server=h"), "Password=typed;Server=h");
    // An empty password stays empty rather than being turned into a protected value.
    EXPECT_EQ(TConnectString::ProtectPasswords("Password=;Server=h"), "Password=;Server=h");

    // The settings property carries the protected form; the object holds the clear one.
    TDbParams params;
    // The property is found by name in the static table, as a settings loader would find it;
    // getString gives the text that is written out and setString reads it back in.
    const TPropInfo *prop = TDbParams::staticProperties().find(QStringLiteral("ConnectString"));
    ASSERT_NE(prop, nullptr);
    params.ConnectString = QStringLiteral("Server=h;Password=secret");
    const QString text = prop->getString(params);
    EXPECT_FALSE(text.contains(QStringLiteral("secret"))) << text.toStdString();
    TDbParams loaded;
    prop->setString(loaded, text);
    EXPECT_EQ(loaded.ConnectString, params.ConnectString);
}

TEST(SqlDialect, ProviderNamesMapToDrivers)
{
    // Provider names match without regard to case. Empty means the embedded SQLite default,
    // InterBase and Firebird share one driver, SQL Server goes through ODBC, and an unknown
    // provider gives an empty driver name.
    const std::pair<const char *, const char *> cases[] = {
        {"", "QSQLITE"},         {"SQLite", "QSQLITE"},   {"InterBase", "QIBASE"}, {"interbase", "QIBASE"},
        {"Firebird", "QIBASE"},  {"PostgreSQL", "QPSQL"}, {"MySQL", "QMYSQL"},     {"SQL Server", "QODBC"},
        {"sql server", "QODBC"}, {"ODBC", "QODBC"},       {"Oracle", ""},
    };
    for (const auto &[provider, driver] : cases)
        EXPECT_EQ(TSqlDialect::DriverForProvider(provider), QString::fromLatin1(driver)) << provider;
}

TEST(SqlDialect, DateTimesTravelAsWallClock)
{
    const QDate d(2024, 3, 31);
    const QTime t(2, 59, 59); // skipped by the spring change in much of Europe
    // SQLite gets ISO text with a 'T' and PostgreSQL text with a blank, both with milliseconds;
    // the InterBase driver gets a QDateTime whose date and time must come back unchanged.
    EXPECT_EQ(TSqlDialect::DateTimeParam("QSQLITE", d, t).toString(), "2024-03-31T02:59:59.000");
    EXPECT_EQ(TSqlDialect::DateTimeParam("QPSQL", d, t).toString(), "2024-03-31 02:59:59.000");
    const QDateTime fb = TSqlDialect::DateTimeParam("QIBASE", d, t).toDateTime();
    EXPECT_EQ(fb.date(), d);
    EXPECT_EQ(fb.time(), t);
    // 29 February 2023 does not exist, so the result is a null QVariant rather than a shifted day.
    EXPECT_TRUE(TSqlDialect::DateTimeParam("QPSQL", QDate(2023, 2, 29), t).isNull());

    // Reading back accepts either text form or a QDateTime and gives the same wall-clock value.
    for (const QVariant &v : {QVariant(QStringLiteral("2024-03-15T07:59:59.000")),
                              QVariant(QStringLiteral("2024-03-15 07:59:59")),
                              QVariant(QDateTime(QDate(2024, 3, 15), QTime(7, 59, 59)))}) {
        const QDateTime back = TSqlDialect::DateTimeValue(v);
        EXPECT_EQ(back.date(), QDate(2024, 3, 15)) << v.toString().toStdString();
        EXPECT_EQ(back.time(), QTime(7, 59, 59)) << v.toString().toStdString();
    }
    EXPECT_FALSE(TSqlDialect::DateTimeValue(QVariant()).isValid());
}

THourStat hour(int y, int mo, int d, int h)
{
    THourStat s;
    s.Summ = 12.5;
    s.FCounter = 123456;
    s.Worked = 3000;
    s.Stopped = 600;
    s.Year = static_cast<std::uint16_t>(y);
    s.Month = static_cast<std::uint16_t>(mo);
    s.Day = static_cast<std::uint16_t>(d);
    s.Hour = static_cast<std::uint16_t>(h);
    return s;
}

TEST(HourRow, KeyDateAndCheckValue)
{
    const THourStat s = hour(2024, 3, 15, 7);
    // The key packs year modulo 100, month, day and hour into one byte each: 2024-03-15 hour 7
    // gives 0x18, 0x03, 0x0F, 0x07, that is 402853639; 1999 puts 99 in the top byte.
    EXPECT_EQ(THourRow::Ymdh(s), 402853639);
    EXPECT_EQ(THourRow::Ymdh(s), 0x18030F07);
    EXPECT_EQ(THourRow::Ymdh(hour(1999, 12, 31, 23)), 99 * 16777216 + 12 * 65536 + 31 * 256 + 23);
    EXPECT_EQ(THourRow::Date(s), QDate(2024, 3, 15));
    // An hour is stored as its last second, so hour 7 reads as 07:59:59.
    EXPECT_EQ(THourRow::Time(s), QTime(7, 59, 59, 0));

    // The check value covers exactly the 28 value bytes, in their stored order, and not the spare bytes.
    unsigned char bytes[28];
    // Copies the value fields in the order the check value covers them, with Stopped before
    // Worked: 8 + 4 + 4 + 4 + 4 × 2 = 28 bytes.
    std::memcpy(bytes, &s.Summ, 8);
    std::memcpy(bytes + 8, &s.FCounter, 4);
    std::memcpy(bytes + 12, &s.Stopped, 4);
    std::memcpy(bytes + 16, &s.Worked, 4);
    std::memcpy(bytes + 20, &s.Year, 2);
    std::memcpy(bytes + 22, &s.Month, 2);
    std::memcpy(bytes + 24, &s.Day, 2);
    std::memcpy(bytes + 26, &s.Hour, 2);
    EXPECT_EQ(THourRow::Checksum(s), TKeyedCrc32::Of(bytes, sizeof bytes));
    THourStat spare = s;
    spare.Spare[0] = 0xAB;
    EXPECT_EQ(THourRow::Checksum(spare), THourRow::Checksum(s));
    THourStat other = s;
    other.Worked = 2999;
    EXPECT_NE(THourRow::Checksum(other), THourRow::Checksum(s));
    // The column holds the same 32 bits as a signed value; the cast back must restore them
    // unchanged.
    EXPECT_EQ(static_cast<std::uint32_t>(THourRow::ChecksumColumn(s)), THourRow::Checksum(s));
}

TEST(HourRow, RecordsThatColumnsCannotHoldAreNamed)
{
    // Builds the fixed hour, applies one change and returns the list of problems; an empty list
    // means every field fits its column.
    auto with = [](auto change) {
        THourStat s = hour(2024, 3, 15, 7);
        change(s);
        return THourRow::Unstorable(s);
    };
    EXPECT_TRUE(with([](THourStat &) {}).isEmpty());
    // 32767 passes and 40000 fails, so Worked must fit a 16-bit signed column. A Stopped of 70000
    // and a FCounter with its top bit set are refused as well.
    EXPECT_TRUE(with([](THourStat &s) { s.Worked = 32767; }).isEmpty());
    EXPECT_FALSE(with([](THourStat &s) { s.Worked = 40000; }).isEmpty());
    EXPECT_FALSE(with([](THourStat &s) { s.Stopped = 70000; }).isEmpty());
    EXPECT_FALSE(with([](THourStat &s) { s.FCounter = 0x80000000u; }).isEmpty());
    // Impossible calendar values are refused: 30 February, hour 24, and for the minute record
    // minute 60.
    EXPECT_FALSE(with([](THourStat &s) { s.Day = 30, s.Month = 2; }).isEmpty());
    EXPECT_FALSE(with([](THourStat &s) { s.Hour = 24; }).isEmpty());
    TConvMinuteStat m;
    m.Year = 2024, m.Month = 3, m.Day = 15, m.Hour = 12, m.Minute = 0;
    EXPECT_TRUE(THourRow::Unstorable(m).isEmpty());
    m.Minute = 60;
    EXPECT_FALSE(THourRow::Unstorable(m).isEmpty());
}
} // namespace
