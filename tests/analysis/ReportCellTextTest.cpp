/*
 * Checks TReportNumberPattern and TReportCellText against independent references. Rounding to
 * thousandths is checked against an integer-only reference. Many patterns are checked against
 * TNumberPattern::format over values of every size. Durations are checked against snprintf forms
 * and TPlantView::DurationText, and cell texts against TPlantView::HourText. The random values
 * come from mt19937_64 with fixed seeds, so every run checks the same inputs and a failing value
 * can be reproduced from the printed message.
 */
#include "TNumberPattern.h"
#include "TPlantView.h"
#include "TReportCellText.h"
#include "TReportNumberPattern.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

namespace {
// No-break space, the group separator the expected texts place between groups of three digits.
const QChar kGroup(0x00A0);

// Thousandths n / 1000 as a pattern with `decimals` places shows it, worked out on integers: the
// 15-digit form of n / 1000.0 is n itself, so rounding half away from zero is (|n| + half) / unit.
QString fromThousandths(std::int64_t n, int decimals, bool groups)
{
    // n is in thousandths, so unit is 10^(3 - decimals): 1000 for no decimals, 100 for one, 1 for
    // three.
    std::int64_t unit = 1;
    for (int i = decimals; i < 3; ++i)
        unit *= 10;
    // Rounds the magnitude half away from zero. For n = -995 with 2 decimals, unit is 10 and q =
    // (995 + 5) / 10 = 100, which prints as "1,00" with a minus sign. For n = 5 with no decimals,
    // q = 505 / 1000 = 0.
    const std::int64_t q = (std::llabs(n) + unit / 2) / unit;
    std::int64_t scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    char intDigits[32];
    std::snprintf(intDigits, sizeof intDigits, "%" PRId64, q / scale);
    QString text = QString::fromLatin1(intDigits);
    if (groups)
        for (qsizetype i = text.size() - 3; i > 0; i -= 3)
            text.insert(i, kGroup);
    if (decimals > 0) {
        // The decimal separator is a comma, and the fraction is left-padded: q % scale = 5 with 2
        // decimals gives ",05".
        text += QLatin1Char(',') + QString::number(q % scale).rightJustified(decimals, QLatin1Char('0'));
    }
    // The minus sign appears only when the rounded magnitude is not zero, so -4 thousandths at no
    // decimals prints "0", not "-0".
    return (n < 0 && q != 0 ? QStringLiteral("-") : QString()) + text;
}
} // namespace

TEST(ReportNumberPattern, RoundsThousandthsHalfAwayFromZero)
{
    // Exact ties (5, 995, 1500, 2500, -500) and their neighbours, plus magnitudes up to 15 digits,
    // where the reference's assumption about the 15-digit form is tightest.
    std::vector<std::int64_t> values = {0,         1,          4,
                                        5,         -5,         -4,
                                        994,       995,        -995,
                                        999995,    1234567,    -1234567,
                                        1500,      -1500,      2500,
                                        999999999, -999999999, 100000000000005,
                                        -499,      -500,       123456789012345};
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<std::int64_t> any(-9000000000000, 9000000000000);
    for (int i = 0; i < 2000; ++i)
        values.push_back(any(rng) >> (rng() % 40));
    const struct
    {
        const char *pattern;
        int decimals;
        bool groups;
    } patterns[] = {{"0", 0, false},     {"0.0", 1, false},    {"0.00", 2, false},
                    {"0.000", 3, false}, {"#,##0.0", 1, true}, {"#,##0", 0, true}};
    for (const auto &p : patterns) {
        const TReportNumberPattern pattern(QString::fromLatin1(p.pattern));
        for (const std::int64_t n : values) {
            // The pattern sees the double nearest n / 1000, while the reference works on n
            // exactly.
            const double v = static_cast<double>(n) / 1000.0;
            ASSERT_EQ(pattern.Format(v).toStdString(), fromThousandths(n, p.decimals, p.groups).toStdString())
                << p.pattern << " " << n << "/1000";
        }
    }
}

// Every pattern the views and display shapes may carry, against the general formatter over values of
// every size and kind, including those whose shortest form has more than 15 digits and exact ties.
TEST(ReportNumberPattern, GivesTheTextsOfTheGeneralFormatter)
{
    // Covers optional digits, grouping, literal text in quotes and apostrophes, up to three
    // semicolon sections, an empty pattern, a pattern with no digits, and separators in unusual
    // places.
    const char *patterns[] = {"0.00",
                              "0.0",
                              "0",
                              "000",
                              "0.##",
                              "#.##",
                              "0.0#",
                              "#,##0.00",
                              "#,##0",
                              "#,##0.0",
                              "0.0 т/ч",
                              "'N='0.0",
                              "\"0.0\" 0",
                              "0.00;(0.00)",
                              "0.00;(0.00);'ноль'",
                              "0.00;;'ноль'",
                              "",
                              "т",
                              ";0.0",
                              "0.000000000",
                              "#",
                              ".",
                              "0,0.0,0",
                              "'a;b'0.0;'c'",
                              "00000.00000"};
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.125,
                                  2.675,
                                  -1.005,
                                  999.999,
                                  -0.001,
                                  0.0049,
                                  0.005,
                                  0.5,
                                  -2.5,
                                  1e15,
                                  1e16,
                                  123456789012345678.0,
                                  100000000000000.5,
                                  0.1 + 0.2,
                                  1.0 / 3.0,
                                  -2.0 / 3.0,
                                  5e-324,
                                  1e-20,
                                  1e80,
                                  1e200,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity()};
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int i = 0; i < 3000; ++i) {
        // rng() % 24 - 8 gives exponents from -8 to 15, so values span from tiny fractions to
        // 1e15.
        const double v = unit(rng) * std::pow(10.0, static_cast<int>(rng() % 24) - 8);
        values.push_back(v);
        values.push_back(std::round(v * 1000.0) / 1000.0);     // short forms
        // Adding 0.0 turns a rounded -0.0 into +0.0, so signed zero is covered only by the fixed
        // values above.
        values.push_back(std::round(v * 200.0) / 200.0 + 0.0); // ties at the second decimal
    }
    double sum = 0;
    // A running sum of 10.01 plus 0 to 3 in steps of 0.5 builds up the binary rounding error that
    // hourly totals carry.
    for (int i = 0; i < 500; ++i) // sums of hours, as the totals are made
        values.push_back(sum += 10.01 + (i % 7) * 0.5);
    for (const char *text : patterns) {
        const QString p = QString::fromUtf8(text);
        const TReportNumberPattern pattern(p);
        for (const double v : values)
            ASSERT_EQ(pattern.Format(v).toStdString(), TNumberPattern::format(p, v).toStdString())
                << "pattern \"" << text << "\" value " << v;
    }
}

TEST(ReportCellText, DurationsAsHoursMinutesSeconds)
{
    // Boundaries of each form, up to the largest quint32.
    const quint32 cases[] = {0,    1,     59,    60,    61,    599,   3599,       3600,
                             3661, 35999, 36000, 86399, 86400, 90061, 4294967295u};
    for (const quint32 s : cases) {
        // Zero seconds leaves the expected text empty, since no branch below writes it.
        char expected[64] = "";
        // A day or more gives "Nд H:MM:SS", an hour or more "H:MM:SS", and otherwise "MM:SS". For
        // example, 90061 gives "1д 1:01:01" and 61 gives "01:01".
        if (s >= 86400)
            std::snprintf(expected, sizeof expected, "%uд %u:%02u:%02u", s / 86400, s / 3600 % 24,
                          s / 60 % 60, s % 60);
        else if (s >= 3600)
            std::snprintf(expected, sizeof expected, "%u:%02u:%02u", s / 3600, s / 60 % 60, s % 60);
        else if (s > 0)
            std::snprintf(expected, sizeof expected, "%02u:%02u", s / 60, s % 60);
        EXPECT_EQ(TReportCellText::Duration(s).toStdString(), std::string(expected)) << s;
    }
    // A step of 37 over 0 to 199999 crosses every form, and the view's own duration text must
    // match.
    for (quint32 s = 0; s < 200000; s += 37)
        ASSERT_EQ(TReportCellText::Duration(s).toStdString(), TPlantView::DurationText(s).toStdString()) << s;
}

// The report's texts are the view's own, also after its pattern has been edited and when views with
// other patterns show the same values in turn.
TEST(ReportCellText, FollowsTheViewsHourText)
{
    // Views 0 and 1 keep their default format, and view 2 shows three decimals, so the same record
    // is asked for in different patterns in turn.
    TPlantView views[3];
    views[2].SetFormat(QStringLiteral("0.000"));
    TReportCellText cells;
    THourStat rec;
    // A record with no year, month, day or hour gives an empty text for part 1.
    EXPECT_EQ(cells.Text(0, views[0], rec, 1), QString()); // no key: not computed
    rec.Year = 2026;
    rec.Month = 3;
    rec.Day = 1;
    rec.Hour = 7;
    rec.FCounter = 1000;
    const double sums[] = {0,      0.0009, -0.0009,     0.001,
                           12.345, -3.5,   1234567.891, std::numeric_limits<double>::quiet_NaN()};
    // "0.00" comes both first and last, so the view returns to an earlier pattern after edits. Two
    // rounds repeat every value, so a text must not depend on what was asked before.
    for (const char *format : {"0.00", "#,##0.0", "0", "0.0 т", "0.00"}) {
        views[0].SetFormat(QString::fromUtf8(format));
        for (int round = 0; round < 2; ++round)
            for (const double s : sums)
                for (const quint32 seconds : {0u, 3661u, 90000u})
                    for (int v = 0; v < 3; ++v) {
                        rec.Summ = s;
                        rec.Stopped = seconds;
                        // Worked is kept one second above Stopped so the two durations differ in
                        // each case.
                        rec.Worked = seconds + 1;
                        // Parts 0 to 4 of each record are compared with the view's HourText.
                        for (int part = 0; part <= 4; ++part)
                            ASSERT_EQ(cells.Text(v, views[v], rec, part).toStdString(),
                                      views[v].HourText(rec, part).toStdString())
                                << format << " view " << v << " " << s << " part " << part;
                    }
    }
}
