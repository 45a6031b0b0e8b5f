// Read and write rules that both file formats share: ranges, separators, empty values, encrypted
// passwords, refusing setters, NoDefaults and the stored predicate.

#include "ConfigTestObjects.h"
#include "SrEncrypt.h"
#include "SrPropText.h"
#include "SrTextCodec.h"
#include "TSrIniConfig.h"
#include "TSrXmlConfig.h"

#include "TestUtil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// The file format a case runs under; every read case runs under both.
enum class Format { Xml, Ini };

// One read case: the property, the raw text put into the file, and the expected text form after
// loading for each format.
struct ReadCase
{
    const char *prop;
    QString text;
    const char *expectXml; // text form (plain, with the case's separator) after loading
    const char *expectIni;
    // The desktop decimal separator forced for the case; the '.' cases show that either separator
    // still reads.
    char separator = ',';
    // Passed to SetNoEmpty; when true, an empty value in the file leaves the property unchanged in
    // INI as well.
    bool noEmpty = false;
};

// XML configs use attributes so that fileWith's single-element file can carry the property as an
// attribute of the root.
std::unique_ptr<TSrConfig> makeConfig(Format f, const QString &path)
{
    if (f == Format::Xml) {
        auto x = std::make_unique<TSrXmlConfig>(path);
        x->SetUseAttributes(true);
        return x;
    }
    return std::make_unique<TSrIniConfig>(path);
}

// Builds a minimal file holding one property: an attribute on a Config root with the expected app
// and version, or a General section entry encoded in Windows-1251 with CRLF line ends.
QByteArray fileWith(Format f, const QString &prop, const QString &text)
{
    if (f == Format::Xml)
        return ("<Config app=\"Application\" ver=\"1.0\" " + prop + "=\"" + text + "\"/>").toUtf8();
    return SrToCp1251("[General]\r\n" + prop + "=" + text + "\r\n");
}

class ReadRuleTest : public ::testing::TestWithParam<std::tuple<Format, ReadCase>>
{
protected:
    // Restores the default separator even when an assertion ended the test early, so later tests
    // see the normal setting.
    void TearDown() override { SrSetDecimalSeparatorForTests(QChar()); }
    QTemporaryDir dir;
};
} // namespace

TEST_P(ReadRuleTest, AppliesOrKeepsValue)
{
    const auto &[format, c] = GetParam();
    SrSetDecimalSeparatorForTests(QLatin1Char(c.separator));
    const QString path = dir.filePath("f");
    ASSERT_TRUE(TestUtil::writeFile(path, fileWith(format, c.prop, c.text)));

    TTestKinds kinds;
    auto config = makeConfig(format, path);
    // Set before Load, since it governs how empty values are read.
    config->SetNoEmpty(c.noEmpty);
    config->Load(&kinds);
    ASSERT_EQ(config->LastError(), QString());

    const TPropInfo *prop = kinds.properties().find(c.prop);
    ASSERT_NE(prop, nullptr);
    const char *expected = format == Format::Xml ? c.expectXml : c.expectIni;
    // Compares the property's text form; the encrypted Password case expects the clear text, so
    // this form is not the encrypted one.
    EXPECT_EQ(SrGetPropText(kinds, *prop, false), QString::fromUtf8(expected))
        << c.prop << "=" << c.text.toStdString();
}

// Initial values: Count 3, Small 10 (0..255), Enabled 1, Mode 1 (three members), Flags 0 (three members),
// Letter 65, Ratio 0.25, Name "Линия", Password and Passwords empty, Checked 5 (refuses 13), Hidden 7
// (not stored), ReadOnly 1 (no setter).
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadRuleTest,
    ::testing::Combine(
        ::testing::Values(Format::Xml, Format::Ini),
        ::testing::Values(
            ReadCase{"Small", "255", "255", "255"}, ReadCase{"Small", "256", "10", "10"},
            ReadCase{"Small", "-1", "10", "10"}, ReadCase{"Enabled", "2", "1", "1"},
            ReadCase{"Enabled", "0", "0", "0"},
            ReadCase{"Mode", "3", "1", "1"}, ReadCase{"Mode", "2", "2", "2"},
            ReadCase{"Flags", "5", "5", "5"}, ReadCase{"Flags", "8", "0", "0"},
            ReadCase{"Count", "abc", "3", "3"}, ReadCase{"Count", "1.0", "3", "3"},
            ReadCase{"Count", "99999999999", "3", "3"}, ReadCase{"Count", "-7", "-7", "-7"},
            ReadCase{"Letter", "1025", "1025", "1025"}, ReadCase{"Letter", "65536", "65", "65"},
            // Either separator reads under either desktop setting; a second one, or
            // digit grouping, is no number.
            ReadCase{"Ratio", "1,5", "1,5", "1,5"}, ReadCase{"Ratio", "1.5", "1,5", "1,5"},
            ReadCase{"Ratio", "1.5", "1.5", "1.5", '.'}, ReadCase{"Ratio", "1,5", "1.5", "1.5", '.'},
            ReadCase{"Ratio", "1,5.5", "0,25", "0,25"}, ReadCase{"Ratio", "1 000,5", "0.25", "0.25", '.'},
            ReadCase{"Ratio", "-2,5E-3", "-0,0025", "-0,0025"}, ReadCase{"Ratio", "1e400", "0,25", "0,25"},
            ReadCase{"Ratio", "", "0,25", "0,25"}, ReadCase{"Name", "", "Линия", ""},
            ReadCase{"Name", "", "Линия", "Линия", ',', true}, ReadCase{"Checked", "13", "5", "5"},
            ReadCase{"Checked", "14", "14", "14"}, ReadCase{"ReadOnly", "9", "1", "1"},
            ReadCase{"Hidden", "9", "9", "9"},
            ReadCase{"Password", SrEncryptString("секрет"), "секрет", "секрет"},
            ReadCase{"Password", "abc", "", ""}, ReadCase{"Password", "!!!!", "", ""},
            ReadCase{"Passwords", "abc", "abc", "abc"})));

// Writes an object to one file in the parameter's format and inspects the text, which is always
// decoded as Windows-1251.
class WriteRuleTest : public ::testing::TestWithParam<Format>
{
protected:
    // Save takes a non-const pointer, hence the cast; every call overwrites the same file "w", so
    // a later read of that path sees the last write.
    QString write(const TSrObject &object, bool noDefaults)
    {
        const QString path = dir.filePath("w");
        auto config = makeConfig(GetParam(), path);
        config->SetNoDefaults(noDefaults);
        config->Save(const_cast<TSrObject *>(&object));
        EXPECT_EQ(config->LastError(), QString());
        return SrFromCp1251(TestUtil::readFile(path));
    }
    // The names of the scalar properties in the file, in file order.
    QStringList names(const QString &text)
    {
        QStringList out;
        const QStringList known = {"Count",   "Small",  "Enabled",  "Mode",     "Flags",
                                   "Letter",  "Ratio",  "Name",     "Password", "Passwords",
                                   "Checked", "Hidden", "ReadOnly", "Extra"};
        // A name counts only as a whole key: after a space and before =" in XML, or after CRLF in
        // INI, so Password is never found inside Passwords.
        const QString sep = GetParam() == Format::Xml ? " %1=\"" : "\r\n%1=";
        std::vector<std::pair<qsizetype, QString>> found;
        for (const QString &n : known) {
            const qsizetype at = text.indexOf(sep.arg(n));
            if (at >= 0)
                found.emplace_back(at, n);
        }
        // Sorting the pairs by offset gives file order.
        std::sort(found.begin(), found.end());
        for (const auto &f : found)
            out << f.second;
        return out;
    }
    QTemporaryDir dir;
};

TEST_P(WriteRuleTest, FiltersFollowStoredDefaultsAndEmptiness)
{
    TTestKinds kinds;
    kinds.Password = QStringLiteral("abc");
    kinds.Passwords = QStringLiteral("abc");
    const QString all = write(kinds, false);
    // Hidden is never stored and Extra belongs only to the derived class, so twelve names appear.
    EXPECT_EQ(names(all), (QStringList{"Count", "Small", "Enabled", "Mode", "Flags", "Letter", "Ratio",
                                       "Name", "Password", "Passwords", "Checked", "ReadOnly"}));
    // The password is stored encrypted, and three characters encrypt to twelve.
    EXPECT_TRUE(all.contains(SrEncryptString("abc")));
    EXPECT_EQ(SrEncryptString("abc").size(), 12);

    // With NoDefaults, ordinals equal to their declared default are left out (Count 3); Enabled differs.
    EXPECT_EQ(names(write(kinds, true)),
              (QStringList{"Small", "Enabled", "Mode", "Flags", "Letter", "Ratio", "Name", "Password",
                           "Passwords", "Checked", "ReadOnly"}));
    // Enabled now equals its declared default and is dropped, while Count 4 differs from its
    // default 3 and is written.
    kinds.Enabled = false;
    kinds.Count = 4;
    EXPECT_TRUE(names(write(kinds, true)).contains("Count"));
    EXPECT_FALSE(names(write(kinds, true)).contains("Enabled"));

    // Empty strings: absent in XML attributes, written as "Key=" in INI.
    kinds.Password.clear();
    const QString empty = write(kinds, false);
    // Only INI keeps the key, as "Password=".
    EXPECT_EQ(names(empty).contains("Password"), GetParam() == Format::Ini);

    // Reading a file without Count leaves what the constructor set.
    TTestKinds back;
    back.Count = 77;
    // The reader is made first; it opens the file only when Load runs, after the rewrite below.
    auto reader = makeConfig(GetParam(), dir.filePath("w"));
    // A fresh object written with NoDefaults leaves out Count, which is 3, its default, so the
    // reader finds no Count.
    write(TTestKinds(), true);
    reader->Load(&back);
    EXPECT_EQ(back.Count, 77);
}

TEST_P(WriteRuleTest, RedeclaredPropertyKeepsAncestorsPosition)
{
    TTestKindsEx ex;
    ex.Count = 3; // default of the ancestor, not of the redeclared property
    const QStringList written = names(write(ex, true));
    ASSERT_FALSE(written.isEmpty());
    // Count keeps the ancestor's first place although it is redeclared, and Extra stays last.
    EXPECT_EQ(written.front(), QStringLiteral("Count"));
    EXPECT_EQ(written.back(), QStringLiteral("Extra"));
    // 4 is the redeclared default, so NoDefaults now drops Count.
    ex.Count = 4;
    EXPECT_FALSE(names(write(ex, true)).contains("Count"));
}

TEST_P(WriteRuleTest, EmptyClassWritesEmptyPlaceAndReadsUnchanged)
{
    TTestEmpty empty;
    // An object without properties still gets a root element in XML, while INI writes nothing at
    // all.
    const QString text = write(empty, false);
    if (GetParam() == Format::Xml)
        EXPECT_TRUE(text.endsWith("<Config app=\"Application\" ver=\"1.0\"/>\r\n")) << text.toStdString();
    else
        EXPECT_EQ(text, QString());
    auto reader = makeConfig(GetParam(), dir.filePath("w"));
    // The INI file written above is empty, so reading is tried on one holding only the section
    // header.
    if (GetParam() == Format::Ini)
        TestUtil::writeFile(dir.filePath("w"), "[General]\r\n");
    reader->Load(&empty);
    EXPECT_EQ(reader->LastError(), QString());
}

INSTANTIATE_TEST_SUITE_P(Formats, WriteRuleTest, ::testing::Values(Format::Xml, Format::Ini));

// General format with at most fifteen significant digits: exponent form once the exponent reaches
// 15 or drops below -4, plain otherwise; for example 0.1 + 0.2 rounds to 0,3 and 0.00001 becomes
// 1E-5.
TEST(FloatText, GeneralFormatWithFifteenDigits)
{
    struct Case
    {
        double value;
        const char *text;
    };
    for (const Case &c :
         {Case{0, "0"}, Case{0.5, "0,5"}, Case{-0.5, "-0,5"}, Case{100, "100"},
          Case{1.0 / 3, "0,333333333333333"}, Case{123456789012345.0, "123456789012345"}, Case{1e15, "1E15"},
          Case{1e20, "1E20"}, Case{0.0001, "0,0001"}, Case{0.00001, "1E-5"}, Case{1.5e-7, "1,5E-7"},
          Case{0.1 + 0.2, "0,3"}, Case{2.5, "2,5"}}) {
        EXPECT_EQ(SrFloatToStr(c.value, QLatin1Char(',')), QString::fromLatin1(c.text)) << c.value;
        double back = -1;
        ASSERT_TRUE(SrStrToFloat(QString::fromLatin1(c.text), &back, QLatin1Char(',')));
        // The tolerance is relative, 1e-14 of the value, so the zero case must come back exact.
        EXPECT_NEAR(back, c.value, std::abs(c.value) * 1e-14);
    }
    double v = 0;
    // Lone separators, mixed or trailing separators, spaces, a missing mantissa or exponent, hex,
    // doubled signs and the NaN and infinity words are all rejected.
    for (const char *bad :
         {"", ",", ".", "1,5,", "1,5.", "1.5,5", "1 5", "E5", "1E", "0x10", "--1", "NAN", "INF"})
        EXPECT_FALSE(SrStrToFloat(QString::fromLatin1(bad), &v, QLatin1Char(','))) << bad;
}
