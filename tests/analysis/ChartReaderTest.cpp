/*
 * Tests TChartReader. Read runs against every available backend through the parameterised fixture,
 * and the other tests need no fixture database. Read fills a vector of TConvProdData from HOURSTAT
 * or MINUTESTAT, depending on its boolean, for one conveyor and interval. Each bar carries its end
 * time, value, span in seconds and whether its row's check holds. DateTimeOf and HourRowValid are
 * tested on their own, the latter against TConvDbTable::Row::ChecksumMatches so that the charts
 * and the hour editor agree on which rows were altered.
 */
#include "ChartFixture.h"
#include "DbTestSupport.h"

#include "TChartReader.h"
#include "TConvDbTable.h"
#include "TDbError.h"
#include "THourRow.h"

#include <QSqlDatabase>

#include <gtest/gtest.h>

#include <memory>

using namespace DbTest;
using ChartFixture::At;

namespace {
// Times are compared as formatted text so that failure messages are readable.
std::string text(TDateTime t)
{
    const QString s = SrDateTime::toQDateTime(t).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return s.toStdString();
}

class ChartReaderTest : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        // Checked before any scratch database of that backend is created.
        DBTEST_REQUIRE(GetParam());
        m_db = std::make_unique<ScratchDatabase>(GetParam(), m_dir.path());
    }
    void TearDown() override { m_db.reset(); }

    QTemporaryDir m_dir;
    std::unique_ptr<ScratchDatabase> m_db;
};
} // namespace

TEST_P(ChartReaderTest, HourRowsOfTheIntervalWithTheirChecks)
{
    // The day of 5 March 2024 for conveyor 1, its neighbours outside the interval, another conveyor.
    for (int h = 0; h < 24; ++h)
        ChartFixture::InsertHour(*m_db, 1, 2024, 3, 5, h, 100.0 + h, 5000000u + static_cast<quint32>(h));
    // Neighbours just outside the interval and another conveyor's row. None of them may appear
    // among the bars.
    ChartFixture::InsertHour(*m_db, 1, 2024, 3, 4, 23, 1);
    ChartFixture::InsertHour(*m_db, 1, 2024, 3, 6, 0, 1);
    ChartFixture::InsertHour(*m_db, 2, 2024, 3, 5, 10, 1);
    ChartFixture::TamperHour(*m_db, 1, 2024, 3, 5, 7);
    // The check column is signed: the day must hold rows whose CRC has the top bit set, which a
    // comparison of the signed column with the unsigned CRC would mark as tampered.
    ASSERT_GT(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM HOURSTAT WHERE CHECKSUM < 0 AND CONV_ID = 1 "
                                          "AND YMDH <> 402851079"))
                  .toInt(),
              0);

    // The five prefilled elements must be gone after the read: Read replaces, it does not append.
    std::vector<TConvProdData> bars(5); // emptied by the read
    TChartReader::Read(m_db->check(), false, 1, At(2024, 3, 5), At(2024, 3, 6), bars);
    ASSERT_EQ(bars.size(), 24u);
    std::vector<bool> seen(24, false);
    for (const TConvProdData &bar : bars) {
        const int hour = SrDateTime::hourOf(bar.time);
        seen[static_cast<std::size_t>(hour)] = true;
        SCOPED_TRACE(hour);
        // Each hour bar is stamped at the hour's last second.
        EXPECT_EQ(text(bar.time), text(At(2024, 3, 5, hour, 59, 59)));
        EXPECT_EQ(bar.span, 3600);
        EXPECT_EQ(bar.valid, hour != 7);
        EXPECT_DOUBLE_EQ(bar.value, 100.0 + hour + (hour == 7 ? 1 : 0));
    }
    // Each of the 24 hours appears once, whatever order the backend returns.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 24);
}

TEST_P(ChartReaderTest, MinuteRowsAreTakenAfterTheStartUpToTheEnd)
{
    const QDateTime start(QDate(2024, 2, 28), QTime(22, 0));
    // The interval is open at the start and closed at the end: the row at 22:00 is left out, the
    // row at 00:00 is taken.
    ChartFixture::InsertMinute(*m_db, 3, start, 11);                 // at the start: not taken
    ChartFixture::InsertMinute(*m_db, 3, start.addSecs(300), 12, 5); // taken
    ChartFixture::InsertMinute(*m_db, 3, start.addSecs(7200), 13);   // 29 February 00:00, the end: taken
    ChartFixture::InsertMinute(*m_db, 3, start.addSecs(7260), 14);   // after the end
    ChartFixture::InsertMinute(*m_db, 4, start.addSecs(600), 15);    // another conveyor

    std::vector<TConvProdData> bars;
    TChartReader::Read(m_db->check(), true, 3, At(2024, 2, 28, 22), At(2024, 2, 29), bars);
    ASSERT_EQ(bars.size(), 2u);
    // Sorted because the test does not rely on the backend's row order.
    std::sort(bars.begin(), bars.end(), [](const auto &a, const auto &b) { return a.time < b.time; });
    EXPECT_EQ(text(bars[0].time), "2024-02-28 22:05:00");
    EXPECT_DOUBLE_EQ(bars[0].value, 12);
    // SPAN is stored in minutes; a span of 5 comes back as 300 seconds and the default of 1 as 60.
    EXPECT_EQ(bars[0].span, 300);
    EXPECT_TRUE(bars[0].valid);
    EXPECT_EQ(text(bars[1].time), "2024-02-29 00:00:00");
    EXPECT_EQ(bars[1].span, 60);
}

TEST_P(ChartReaderTest, MissingCheckValueIsNotValid)
{
    ChartFixture::InsertHour(*m_db, 1, 2024, 3, 5, 3, 10);
    // A NULL check value makes the row invalid.
    m_db->exec(QStringLiteral("UPDATE HOURSTAT SET CHECKSUM = NULL"));
    std::vector<TConvProdData> bars;
    TChartReader::Read(m_db->check(), false, 1, At(2024, 3, 5), At(2024, 3, 6), bars);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_FALSE(bars[0].valid);
}

// Runs the parameterised tests once for each backend in EveryBackend, named by BackendParamName.
INSTANTIATE_TEST_SUITE_P(Backends, ChartReaderTest, EveryBackend(), BackendParamName);

// Without tables the read must throw TDbError, and its text must name the table it queried.
TEST(ChartReader, FailedQueryThrowsWithTheDriversText)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("chart-no-tables"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    ASSERT_TRUE(db.open());
    std::vector<TConvProdData> bars(3);
    try {
        TChartReader::Read(db, false, 1, At(2024, 3, 5), At(2024, 3, 6), bars);
        ADD_FAILURE() << "no error";
    } catch (const TDbError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("HOURSTAT"))) << e.text().toStdString();
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("chart-no-tables"));
}

TEST(ChartReader, DateTimeForms)
{
    struct Case
    {
        QVariant value;
        bool ok;
        const char *expected;
    };
    const Case cases[] = {
        {QStringLiteral("2024-03-05T07:59:59.000"), true, "2024-03-05 07:59:59"},
        {QStringLiteral("2024-03-05 07:59:59"), true, "2024-03-05 07:59:59"},
        {QDateTime(QDate(2024, 2, 29), QTime(23, 0)), true, "2024-02-29 23:00:00"},
        {QStringLiteral("2023-02-29T07:59:59"), false, ""},
        {QStringLiteral("garbage"), false, ""},
        {QVariant(), false, ""},
    };
    for (const Case &c : cases) {
        // Starts opposite to the expected result, so a call that leaves ok untouched fails the
        // check.
        bool ok = !c.ok;
        const TDateTime t = TChartReader::DateTimeOf(c.value, &ok);
        EXPECT_EQ(ok, c.ok) << c.value.toString().toStdString();
        if (c.ok) {
            EXPECT_EQ(text(t), c.expected);
        }
    }
}

// The charts and the hour editor (and with it the saver, which never writes over an altered row) mark
// the same rows as altered: figures the saver could not have written never match, whatever their low
// bits say.
TEST(ChartReader, AlteredRowsAreTheHourEditorsAlteredRows)
{
    THourStat hour;
    hour.Year = 2026;
    hour.Month = 12;
    hour.Day = 13;
    hour.Hour = 2;
    // Builds a checksum for the fixed date with the given figures, widened to 64 bits as a column
    // would return it.
    const auto checkOf = [&hour](double summ, std::uint32_t counter, std::uint32_t worked,
                                 std::uint32_t stopped) {
        THourStat s = hour;
        s.Summ = summ;
        s.FCounter = counter;
        s.Worked = worked;
        s.Stopped = stopped;
        return static_cast<std::int64_t>(THourRow::Checksum(s));
    };
    const struct
    {
        const char *what;
        double summ;
        std::int64_t counter, worked, stopped, checksum;
        bool valid;
    } cases[] = {
        {"as stored", 192.648, 123456, 3000, 600, checkOf(192.648, 123456, 3000, 600), true},
        {"as a signed column", 1.5, 7, 1, 2, static_cast<std::int32_t>(checkOf(1.5, 7, 1, 2)), true},
        {"SUMM changed by hand", 200.0, 123456, 3000, 600, checkOf(192.648, 123456, 3000, 600), false},
        {"counter beyond 32 bits", 1.5, 0x100000007LL, 1, 2, checkOf(1.5, 7, 1, 2), false},
        {"negative work time", 1.5, 7, -1, 2, checkOf(1.5, 7, 0xFFFFFFFFu, 2), false},
        {"negative standstill", 1.5, 7, 1, -2, checkOf(1.5, 7, 1, 0xFFFFFFFEu), false},
    };
    // Packs the same date and hour as hour, one field per byte: 26, 12, 13 and 2.
    const int ymdh = (26 << 24) | (12 << 16) | (13 << 8) | 2;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TConvDbTable::Row row;
        row.dt = QDateTime(QDate(2026, 12, 13), QTime(2, 59, 59));
        row.summ = c.summ;
        row.fcounter = c.counter;
        row.worked = static_cast<int>(c.worked);
        row.stopped = static_cast<int>(c.stopped);
        row.checksum = c.checksum;
        EXPECT_EQ(row.ChecksumMatches(), c.valid);
        // HourRowValid takes stopped before worked.
        EXPECT_EQ(TChartReader::HourRowValid(c.summ, c.counter, c.stopped, c.worked, ymdh,
                                             QVariant(qint64(c.checksum))),
                  c.valid);
    }
}
