// Cost of the production charts: reading their rows next to a bare SELECT of the same rows, and drawing.
//
// Workload: HOURSTAT holds 40 days of every hour for 16 conveyors (15 360 rows), MINUTESTAT 3 days of
// every minute for 4 conveyors (17 280 rows). The hour chart is the charts tab's largest: 32 days of four
// conveyors (4 x 768 rows, one query each, 15 380 x 300 pixels each); the minute chart is 2 days of one
// conveyor (2 880 rows, 5 880 x 300 pixels). The bare SELECT runs the chart's own statement with the same
// parameters and touches every column of every row without converting anything.
//
// SQLite always (a temporary file); PostgreSQL and Firebird when QUARVEL_TEST_PG / QUARVEL_TEST_FB name a
// server (scripts/test-services.sh starts private ones). Results: bench/analysis/README.md.

#include "BenchDatabase.h"
#include "TChartReader.h"
#include "TChartSet.h"
#include "TConnectString.h"
#include "TDMDB.h"
#include "TFrameChart.h"
#include "THourRow.h"
#include "TSqlDialect.h"
#include "TStatSchema.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {
using namespace BenchDb;

// fillTables loops over the first four counts; kChartConveyors is how many conveyors, ids 1
// upward, each hour case reads per iteration, and it stays within kHourConveyors.
constexpr int kHourConveyors = 16;
constexpr int kHourDays = 40;
constexpr int kMinuteConveyors = 4;
constexpr int kMinuteDays = 3;
constexpr int kChartConveyors = 4;

// Day zero of every filled row and of both chart windows; all dates here are offsets from it
// through day().
const QDate kFirstDay(2024, 2, 1);

// Turns a day offset from kFirstDay into the TDateTime that the chart reader and the chart take,
// so day(2) is two days after the first filled day.
TDateTime day(int offset)
{
    return SrDateTime::fromDate(kFirstDay.addDays(offset));
}

// Both tables are written in one transaction, with one prepared statement per table rebound for
// each row, so the whole fill costs one commit; any failed step throws through fail().
void fillTables(const QSqlDatabase &c)
{
    const QString driver = c.driverName();
    // QSqlDatabase is a handle, so this copy runs transaction and commit on the same connection
    // the benchmarks later read through.
    QSqlDatabase db = c;
    if (!db.transaction())
        fail(db.lastError().text());
    {
        QSqlQuery q(db);
        if (!q.prepare(QString::fromLatin1(TStatSchema::HourInsert)))
            fail(q.lastError().text());
        for (int d = 0; d < kHourDays; ++d)
            for (int h = 0; h < 24; ++h)
                for (int conv = 1; conv <= kHourConveyors; ++conv) {
                    const QDate date = kFirstDay.addDays(d);
                    THourStat s;
                    // Values vary with hour and conveyor so the bars differ: conveyor 3 at hour 5
                    // gives 100 + 3 + (185 % 101 = 84) = 187, and the range is 101 to 216.
                    s.Summ = 100 + conv + (h * 37 % 101);
                    // The counter rises by one per hour across all days and is the same for every
                    // conveyor: day 1, hour 2 gives 1 000 026.
                    s.FCounter = 1000000u + static_cast<quint32>(d * 24 + h);
                    s.Worked = 3000;
                    s.Stopped = 600;
                    s.Year = static_cast<std::uint16_t>(date.year());
                    s.Month = static_cast<std::uint16_t>(date.month());
                    s.Day = static_cast<std::uint16_t>(date.day());
                    s.Hour = static_cast<std::uint16_t>(h);
                    // DateTimeParam takes the driver name, so the same row binds in that backend's
                    // form; THourRow derives date, time, YMDH and checksum from the stat fields,
                    // which is why all of them are set first.
                    q.bindValue(QStringLiteral(":DT"),
                                TSqlDialect::DateTimeParam(driver, THourRow::Date(s), THourRow::Time(s)));
                    q.bindValue(QStringLiteral(":YMDH"), THourRow::Ymdh(s));
                    q.bindValue(QStringLiteral(":CONV_ID"), conv);
                    q.bindValue(QStringLiteral(":SUMM"), s.Summ);
                    q.bindValue(QStringLiteral(":FCOUNTER"), static_cast<qint64>(s.FCounter));
                    q.bindValue(QStringLiteral(":WORKED"), static_cast<int>(s.Worked));
                    q.bindValue(QStringLiteral(":STOPPED"), static_cast<int>(s.Stopped));
                    q.bindValue(QStringLiteral(":CHECKSUM"), THourRow::ChecksumColumn(s));
                    exec(q);
                }
        if (!q.prepare(QString::fromLatin1(TStatSchema::MinuteInsert)))
            fail(q.lastError().text());
        // Minute m lies m minutes after midnight of the first day, with m counted from 1, so the
        // rows run from 00:01 of day 0 to the midnight that ends day 2, 4320 per conveyor.
        const QDateTime first(kFirstDay, QTime(0, 0));
        for (int m = 1; m <= kMinuteDays * 1440; ++m)
            for (int conv = 1; conv <= kMinuteConveyors; ++conv) {
                q.bindValue(QStringLiteral(":DT"),
                            TSqlDialect::DateTimeParam(driver, first.addSecs(60LL * m)));
                q.bindValue(QStringLiteral(":CONV_ID"), conv);
                // Production varies by minute between 200 and 296: m = 10 gives 200 + 130 % 97 =
                // 233.
                q.bindValue(QStringLiteral(":PROD"), 200.0 + (m * 13 % 97));
                q.bindValue(QStringLiteral(":SPAN"), 1);
                exec(q);
            }
    }
    if (!db.commit())
        fail(db.lastError().text());
}

// Owns the run's one database module. CreateDatabase makes the database, the module connects with
// its parameters, and the tables are filled before any benchmark is registered; the module stays
// connected until main resets the environment.
class BenchEnv
{
public:
    BenchEnv(Backend backend, const QString &folder) : m_backend(std::move(backend))
    {
        // CreateDatabase writes the created database's name into m_backend, which is why the
        // backend is kept as a member copy.
        const auto params = CreateDatabase(m_backend, folder, QStringLiteral("chartbench"));
        m_db = std::make_unique<TDMDB>();
        m_db->ApplyParams(*params);
        if (!m_db->ConnectOnce())
            fail(m_db->ConnectError());
        fillTables(m_db->Connection());
    }
    // Every benchmark reads through this handle to the module's one connection.
    QSqlDatabase connection() const { return m_db->Connection(); }

private:
    Backend m_backend;
    std::unique_ptr<TDMDB> m_db;
};

// What one case reads or draws: minute or hour data, conveyors 1 to conveyors per iteration, and
// the window from start to end.
struct ChartCase
{
    bool minutes;
    int conveyors;
    TDateTime start;
    TDateTime end;
};

// Built at run time: the date arithmetic has statics of its own.
ChartCase hourChart()
{
    // The window starts two days into the filled data and runs TChartSet::HourLimitDays, so it
    // stays inside the 40 filled days as long as that limit is at most 38.
    return {false, kChartConveyors, day(2), day(2 + TChartSet::HourLimitDays)};
}

ChartCase minuteChart()
{
    // Runs from day 0 for TChartSet::MinuteLimitDays; the filled minute rows cover three days from
    // day 0.
    return {true, 1, day(0), day(TChartSet::MinuteLimitDays)};
}

// Each iteration reads every conveyor of the case through the production reader and adds
// bars.size() after each read to the items processed. A total of zero marks the run failed, so an
// empty window cannot pass as a fast read.
void chartRead(benchmark::State &state, BenchEnv *env, ChartCase c)
{
    std::vector<TConvProdData> bars;
    std::size_t rows = 0;
    for (auto _ : state)
        for (int conv = 1; conv <= c.conveyors; ++conv) {
            TChartReader::Read(env->connection(), c.minutes, conv, c.start, c.end, bars);
            rows += bars.size();
        }
    state.SetItemsProcessed(static_cast<std::int64_t>(rows));
    if (rows == 0)
        state.SkipWithError("no rows read");
}

void bareSelect(benchmark::State &state, BenchEnv *env, ChartCase c)
{
    const QString driver = env->connection().driverName();
    std::size_t rows = 0;
    for (auto _ : state)
        for (int conv = 1; conv <= c.conveyors; ++conv) {
            // The query is built, prepared and bound per conveyor inside the timed loop, with the
            // reader's own statement text and its parameters :DT1, :DT2 and :ID.
            QSqlQuery q(env->connection());
            // Must be set before exec: a forward-only query need not keep fetched rows for moving
            // back.
            q.setForwardOnly(true);
            q.prepare(
                QString::fromLatin1(c.minutes ? TChartReader::MinuteChartSql : TChartReader::HourChartSql));
            q.bindValue(QStringLiteral(":DT1"),
                        TSqlDialect::DateTimeParam(driver, SrDateTime::toQDateTime(c.start)));
            q.bindValue(QStringLiteral(":DT2"),
                        TSqlDialect::DateTimeParam(driver, SrDateTime::toQDateTime(c.end)));
            q.bindValue(QStringLiteral(":ID"), conv);
            exec(q);
            // Every column of every row is fetched and passed to DoNotOptimize so the reads cannot
            // be dropped, but nothing is converted.
            const int columns = q.record().count();
            while (q.next()) {
                for (int i = 0; i < columns; ++i)
                    benchmark::DoNotOptimize(q.value(i));
                ++rows;
            }
        }
    state.SetItemsProcessed(static_cast<std::int64_t>(rows));
}

// One chart drawn whole into a picture of its full size, as the charts tab sizes it.
void chartDraw(benchmark::State &state, BenchEnv *env, ChartCase c, bool showValues)
{
    // The data is loaded once, for conveyor 1 only, before the loop, so iterations time Draw
    // alone.
    TFrameChart chart;
    chart.SetNominal(500);
    chart.SetMinuteMode(c.minutes);
    chart.SetShowValues(showValues);
    chart.SetTitle(QStringLiteral("Конвейер 1 / Щебень"));
    chart.LoadData(env->connection(), 1, c.start, c.end);
    const int hours = TChartSet::WholeHours(c.start, c.end);
    // With the header's sizes the hour pitch is 20 and the minute pitch 120: 32 days are 768 whole
    // hours, so 769 × 20 = 15 380 pixels; 2 days are 48 hours, so 49 × 120 = 5 880.
    const QSize size(TChartSet::HourPitch(c.minutes, hours) * (hours + 1), TChartSet::ChartHeight);
    QImage image(size, QImage::Format_RGB32);
    for (auto _ : state) {
        // A new painter each iteration; its destructor ends painting on the image before the next
        // one begins.
        QPainter p(&image);
        chart.Draw(p, size);
    }
    // Set once after the loop, from the loaded chart and the picture size.
    state.counters["bars"] = static_cast<double>(chart.Bars().size());
    state.counters["width_px"] = size.width();
}
} // namespace

int main(int argc, char **argv)
{
    // Must be set before the application object is made, so that the run needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Holds the SQLite file; it is declared before env, so the folder is removed only after the
    // database module is gone.
    QTemporaryDir folder;

    const QList<Backend> backends = Backends();

    // The database module is a process-wide singleton: one backend at a time, each in its own run.
    const QString only = qEnvironmentVariable("QUARVEL_BENCH_BACKEND", QStringLiteral("SQLite"));
    // At most one environment is built: env is assigned only for the backend whose name matches
    // only, compared without case.
    std::unique_ptr<BenchEnv> env;
    for (const Backend &b : backends) {
        if (b.name.compare(only, Qt::CaseInsensitive) != 0)
            continue;
        try {
            // A backend that cannot be created ends the run with status 1.
            env = std::make_unique<BenchEnv>(b, folder.path());
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(b.name), e.what());
            return 1;
        }
        const std::string n = b.name.toStdString();
        // Registers each case as backend/case with the environment pointer and the case arguments
        // bound; each reports milliseconds of wall time and runs for at least one second.
        auto reg = [&](const std::string &name, auto fn, auto... args) {
            benchmark::RegisterBenchmark((n + "/" + name).c_str(), fn, env.get(), args...)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(1.0);
        };
        reg("hour_32d_x4_read", chartRead, hourChart());
        reg("hour_32d_x4_bare_select", bareSelect, hourChart());
        reg("minute_2d_read", chartRead, minuteChart());
        reg("minute_2d_bare_select", bareSelect, minuteChart());
        reg("hour_32d_draw", chartDraw, hourChart(), false);
        reg("hour_32d_draw_values", chartDraw, hourChart(), true);
        reg("minute_2d_draw", chartDraw, minuteChart(), false);
    }
    // With no match nothing is registered; the run still goes on and returns 0.
    if (!env)
        std::fprintf(stderr, "no backend named %s at hand\n", qPrintable(only));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The module and its connection go before the temporary folder and the application object.
    env.reset();
    return 0;
}
