/*
 * Checks TNumberPattern::format against a table of pattern, value and expected text in a locale
 * with a decimal comma and a non-breaking space between digit groups. The cases cover rounding,
 * optional digits, grouping, quoted literals, separate sections for negative and zero values, an
 * empty pattern and non-finite values.
 */
#include "TNumberPattern.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
struct PatternCase
{
    const char *pattern;
    double value;
    const char *expected; // "_" stands for the group separator (a non-breaking space)
};

class NumberPatternTest : public ::testing::TestWithParam<PatternCase>
{
};
} // namespace

TEST_P(NumberPatternTest, FormatsWithRussianLocale)
{
    const PatternCase &c = GetParam();
    QString expected = QString::fromUtf8(c.expected);
    expected.replace(QLatin1Char('_'), QChar(0x00A0));
    EXPECT_EQ(TNumberPattern::format(QString::fromUtf8(c.pattern), c.value).toStdString(),
              expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Table, NumberPatternTest,
    ::testing::Values(PatternCase{"0.00", 1234.567, "1234,57"}, PatternCase{"0.00", 0.125, "0,13"},
                      PatternCase{"0.00", 2.675, "2,68"}, PatternCase{"0.00", -1.005, "-1,01"},
                      PatternCase{"0.00", 999.999, "1000,00"}, PatternCase{"0.00", -0.001, "0,00"},
                      PatternCase{"0", 2.5, "3"}, PatternCase{"0", -2.5, "-3"}, PatternCase{"000", 7, "007"},
                      PatternCase{"0.##", 0.5, "0,5"}, PatternCase{"0.##", 3, "3"},
                      PatternCase{"#.##", 0.5, ",5"}, PatternCase{"0.0#", 1.2, "1,2"},
                      PatternCase{"0.0#", 1.234, "1,23"},
                      PatternCase{"#,##0.00", 1234567.891, "1_234_567,89"}, PatternCase{"#,##0", 999, "999"},
                      PatternCase{"#,##0", -1000, "-1_000"}, PatternCase{"0.0 т/ч", 12.34, "12,3 т/ч"},
                      PatternCase{"'N='0.0", 1, "N=1,0"}, PatternCase{"\"0.0\" 0", 4, "0.0 4"},
                      PatternCase{"0.00;(0.00)", -2, "(2,00)"}, PatternCase{"0.00;(0.00);'ноль'", 0, "ноль"},
                      PatternCase{"0.00;;'ноль'", -1, "-1,00"}, PatternCase{"", 1.5, "1,5"},
                      PatternCase{"0.00", 1e15, "1000000000000000,00"},
                      PatternCase{"0.00", std::numeric_limits<double>::quiet_NaN(), "---"},
                      PatternCase{"0.00", std::numeric_limits<double>::infinity(), "---"}));
