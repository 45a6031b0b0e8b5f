// Stored hours as every reader takes them: the DT forms the drivers hand over, the clamps of the
// counter and the durations, and the rows that carry no hour.

#include "TDbError.h"
#include "THourRow.h"
#include "TStatSchema.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

namespace {
// Expected year, month, day and hour of a decoded DT; minutes and seconds are never compared.
struct Hour
{
    int y, m, d, h;
};

// HourOf must give the hour a DT falls in, whatever form it arrives in (QDateTime, ISO text with T
// and milliseconds, space-separated text, the bare "date hour" key, or UTC with Z), so 10:59:59
// yields hour 10; an impossible date, free text and a null variant must fail.
TEST(HourRowReader, DtInEveryFormTheDriversGive)
{
    const struct
    {
        QVariant dt;
        bool ok;
        Hour hour;
    } cases[] = {
        {QDateTime(QDate(2024, 3, 15), QTime(10, 59, 59)), true, {2024, 3, 15, 10}},
        {QStringLiteral("2024-03-15T10:59:59.000"), true, {2024, 3, 15, 10}},
        {QStringLiteral("2024-03-15 10:59:59"), true, {2024, 3, 15, 10}},
        {QStringLiteral("2024-03-15 23"), true, {2024, 3, 15, 23}}, // the key alone
        {QStringLiteral("2024-12-31T23:59:59Z"), true, {2024, 12, 31, 23}},
        {QStringLiteral("2024-02-30 10:59:59"), false, {}},
        {QStringLiteral("yesterday"), false, {}},
        {QVariant(), false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dt.toString().toStdString());
        THourStat rec;
        // ASSERT rather than EXPECT, so a wrong success flag ends the whole test instead of
        // reading fields of an undecoded record.
        ASSERT_EQ(THourRow::HourOf(c.dt, &rec), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(rec.Year, c.hour.y);
        EXPECT_EQ(rec.Month, c.hour.m);
        EXPECT_EQ(rec.Day, c.hour.d);
        EXPECT_EQ(rec.Hour, c.hour.h);
    }
}

TEST(HourRowReader, CounterAndDurationsOutsideTheirRange)
{
    // Counter accepts only 0..4294967295 and gives 0 outside it, so 4294967296 and -1 both read as
    // 0.
    EXPECT_EQ(THourRow::Counter(QVariant(qint64(4294967295LL))), 4294967295u);
    EXPECT_EQ(THourRow::Counter(QVariant(qint64(4294967296LL))), 0u);
    EXPECT_EQ(THourRow::Counter(QVariant(-1)), 0u);
    // Seconds clamps instead: a negative value reads as 0, but 2^40 saturates to 4294967295 rather
    // than falling to 0.
    EXPECT_EQ(THourRow::Seconds(QVariant(3600)), 3600u);
    EXPECT_EQ(THourRow::Seconds(QVariant(-5)), 0u);
    EXPECT_EQ(THourRow::Seconds(QVariant(qint64(1) << 40)), 4294967295u);
}

// The shift table, the reports and the charts read the same statement on the embedded database, whose
// DT comes back as text: a row without a readable DT is left out, the others are decoded in DT order.
TEST(HourRowReader, RowsOfTheSharedStatement)
{
    // A fresh connection name keeps this in-memory database apart from any other registered
    // connection; removeDatabase runs only after the inner scope has destroyed db and every query
    // on it.
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        TStatSchema::EnsureEmbeddedTables(db);
        QSqlQuery q(db);
        // Three rows: a T-form DT, a space-form DT with a negative counter (-4) and worked (-1),
        // and a DT whose hour "1z" cannot be read.
        for (const char *sql :
             {"insert into HOURSTAT (DT, YMDH, CONV_ID, SUMM, FCOUNTER, WORKED, STOPPED, CHECKSUM) values "
              "('2024-03-15T11:59:59.000', 1, 7, 12.5, 1000, 3000, 600, 0)",
              "insert into HOURSTAT (DT, YMDH, CONV_ID, SUMM, FCOUNTER, WORKED, STOPPED, CHECKSUM) values "
              "('2024-03-15 10:59:59', 2, 8, 3.25, -4, -1, 70000, 0)",
              "insert into HOURSTAT (DT, YMDH, CONV_ID, SUMM, FCOUNTER, WORKED, STOPPED, CHECKSUM) values "
              "('2024-03-15 1z:00:00', 3, 9, 1, 1, 1, 1, 0)"})
            ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << q.lastError().text().toStdString();
        ASSERT_TRUE(q.prepare(QString::fromLatin1(TStatSchema::HourBetween)));
        // The bounds are bound as text, as the embedded table holds DT as text.
        q.bindValue(QStringLiteral(":DT1"), QStringLiteral("2024-03-15 00:00:00"));
        q.bindValue(QStringLiteral(":DT2"), QStringLiteral("2024-03-16 00:00:00"));
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        // The reader is built from the executed query, whose columns it must find; with DT and
        // SUMM alone its constructor throws TDbError.
        const THourRowReader reader(q);
        std::vector<std::pair<int, THourStat>> rows;
        int convId = 0;
        THourStat rec;
        while (q.next())
            if (reader.Read(q, &convId, &rec))
                rows.emplace_back(convId, rec);
        // The "1z" row is dropped, and DT order puts conv 8 (10:59:59) before conv 7 (11:59:59).
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].first, 8);
        EXPECT_EQ(rows[0].second.Hour, 10);
        EXPECT_EQ(rows[0].second.Summ, 3.25);
        // The -4 counter and -1 worked read as 0, while 70000 stopped is kept unchanged.
        EXPECT_EQ(rows[0].second.FCounter, 0u);
        EXPECT_EQ(rows[0].second.Worked, 0u);
        EXPECT_EQ(rows[0].second.Stopped, 70000u);
        EXPECT_EQ(rows[1].first, 7);
        EXPECT_EQ(rows[1].second.Hour, 11);
        EXPECT_EQ(rows[1].second.FCounter, 1000u);

        QSqlQuery missing(db);
        ASSERT_TRUE(missing.exec(QStringLiteral("select DT, SUMM from HOURSTAT")));
        EXPECT_THROW(THourRowReader{missing}, TDbError);
    }
    QSqlDatabase::removeDatabase(name);
}
} // namespace
