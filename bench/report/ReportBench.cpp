// Cost of building a report against the bare SQL its data sets need, on SQLite and PostgreSQL.
//
// Workload: 50 conveyors with a row in HOURSTAT for every hour of 2025 (438 000 rows).
//  - year_daily_report: the "Сутки" report over the whole year (365 day rows of 150 value fields and the
//    total), data sets and layout included; next to it year_daily_bare_sql: the 365 QueryCross runs
//    those rows need, every value fetched.
//  - detail_32days_report: "Детализация" over 32 days (768 hour rows of 150 fields and the total);
//    next to it detail_32days_bare_sql: the 32 QueryHour runs of its day chunks, every value fetched.
// peak_rss_mb is the process's peak resident memory after the run.
//
// SQLite always (a temporary file); PostgreSQL when QUARVEL_TEST_PG names a server
// (scripts/test-services.sh starts a private one). Results: bench/report/README.md.

#include "BenchDatabase.h"
#include "ReportTemplates.h"
#include "TConnectString.h"
#include "TConvPlant.h"
#include "TDMDB.h"
#include "TDataModuleReports.h"
#include "TReportContext.h"
#include "TRptReport.h"
#include "TSqlDialect.h"
#include "TStatSchema.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {
constexpr int kConveyors = 50;

using BenchDb::fail;

// On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes for the whole process so
// far.
double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

std::unique_ptr<TConvPlant> benchPlant(const QString &folder)
{
    // The plant is built by writing an XML description with one item per conveyor and loading it
    // through the normal file path.
    QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Plant app=\"RodaRureze\" ver=\"2.5\" "
                       "Title=\"Карьер\"><Conveyers><Items>");
    // Item id, title number and ConvId all equal c, so conveyor c reads the HOURSTAT rows whose
    // CONV_ID is c.
    for (int c = 1; c <= kConveyors; ++c)
        xml += QStringLiteral(
                   "<Item id=\"%1\" class=\"conveyer\" Title=\"Конвейер %1\" Format=\"0.00\" ConvId=\"%1\"/>")
                   .arg(c);
    xml += QStringLiteral("</Items></Conveyers></Plant>");
    const QString path = QDir(folder).filePath(QStringLiteral("bench-plant.xml"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(xml.toUtf8()) < 0)
        fail(path);
    f.close();
    auto plant = std::make_unique<TConvPlant>();
    const QString error = plant->LoadFromFile(path);
    if (!error.isEmpty())
        fail(error);
    // The plant is bound with no live source, since only the reports' database reads are measured.
    plant->Bind(nullptr);
    return plant;
}

using BenchDb::Backend;

class BenchEnv
{
public:
    // The steps run in a fixed order: connect, fill HOURSTAT, load the plant, then build the two
    // grid templates, which need the conveyor titles.
    BenchEnv(const Backend &backend, const QString &folder) : m_backend(backend)
    {
        const auto params = BenchDb::CreateDatabase(m_backend, folder, QStringLiteral("report_bench"));
        m_db = std::make_unique<TDMDB>();
        m_db->ApplyParams(*params);
        // A connection failure stops setup before any rows are written.
        if (!m_db->ConnectOnce())
            fail(m_db->ConnectError());
        fill();
        m_plant = benchPlant(folder);
        QStringList titles;
        for (int c = 1; c <= kConveyors; ++c)
            titles << QStringLiteral("Конвейер %1").arg(c);
        m_daily = ReportTemplates::Grid(QStringLiteral("Суточная сводка"), QStringLiteral("Сутки"),
                                        QStringLiteral("DAY"), QStringLiteral("Дата"), titles);
        m_detail =
            ReportTemplates::Grid(QStringLiteral("Почасовая детализация"), QStringLiteral("Детализация"),
                                  QStringLiteral("HOUR"), QStringLiteral("Час"), titles);
    }

    TDMDB &db() { return *m_db; }
    TConvPlant &plant() { return *m_plant; }
    const TRptReport &daily() const { return *m_daily; }
    const TRptReport &detail() const { return *m_detail; }

private:
    // Every hour of 2025 for every conveyor, in statements of many rows.
    void fill()
    {
        // All inserts run in one transaction committed at the end, which keeps the 438 000-row
        // load from paying a commit per statement.
        QSqlDatabase c = m_db->Connection();
        const QString driver = c.driverName();
        c.transaction();
        QSqlQuery q(c);
        // Each row is stamped at the last second of its hour; hour 0 is 2025-01-01 00:59:59.
        const QDateTime first(QDate(2025, 1, 1), QTime(0, 59, 59));
        QStringList rows;
        // Sends the gathered rows as one multi-row insert and empties the list; an empty list
        // sends nothing.
        auto flush = [&] {
            if (rows.isEmpty())
                return;
            if (!q.exec(QStringLiteral(
                            "insert into HOURSTAT (DT, YMDH, CONV_ID, SUMM, FCOUNTER, WORKED, STOPPED, "
                            "CHECKSUM) values ") +
                        rows.join(QLatin1Char(','))))
                fail(q.lastError().text());
            rows.clear();
        };
        // 8760 hours is 365 × 24, since 2025 is not a leap year.
        for (int h = 0; h < 8760; ++h) {
            const QDateTime at = first.addSecs(3600LL * h);
            // The timestamp is formatted the way the connected driver expects, so the same text
            // works on SQLite and PostgreSQL.
            const QString dt = TSqlDialect::DateTimeParam(driver, at).toString();
            // YMDH packs two-digit year, month, day and hour into bytes; 2025-03-01 hour 5 gives
            // 25 × 16777216 + 3 × 65536 + 1 × 256 + 5 = 419627269.
            const int ymdh = (at.date().year() % 100) * 16777216 + at.date().month() * 65536 +
                             at.date().day() * 256 + at.time().hour();
            for (int conv = 1; conv <= kConveyors; ++conv)
                rows << QStringLiteral("('%1',%2,%3,%4,%5,3000,600,0)")
                            .arg(dt)
                            .arg(ymdh)
                            .arg(conv)
                            .arg(10.0 + conv * 0.01 + (h % 7) * 0.5)
                            .arg(100000 + h * 10 + conv);
            // 50 rows are added per hour, so a flush happens every 20 hours, at exactly 1000 rows.
            // 8760 / 20 leaves no remainder, so the last flush finds the list empty.
            if (rows.size() >= 1000)
                flush();
        }
        flush();
        c.commit();
    }

    Backend m_backend;
    std::unique_ptr<TDMDB> m_db;
    std::unique_ptr<TConvPlant> m_plant;
    std::unique_ptr<TRptReport> m_daily, m_detail;
};

TDateTime at(int year, int month, int day)
{
    return SrDateTime::encodeDate(year, month, day);
}

void buildReport(benchmark::State &state, BenchEnv *env, bool daily)
{
    // The data sets are prepared once outside the timed loop, so each iteration measures only
    // building the report.
    TReportContext context;
    context.Plant = &env->plant();
    context.Db = &env->db();
    context.PrepareDataSets();
    std::size_t pages = 0;
    for (auto _ : state) {
        // The daily interval runs from 2025-01-01 to 2026-01-01, which is 365 days; the detail
        // interval runs from 2025-03-01 to 2025-04-02, which is 32 days.
        context.IntervalStart = daily ? at(2025, 1, 1) : at(2025, 3, 1);
        context.IntervalEnd = daily ? at(2026, 1, 1) : at(2025, 4, 2);
        const TRptPrepared prepared =
            TDataModuleReports::Build(daily ? env->daily() : env->detail(), context);
        // Only the last iteration's page count is kept; the input is the same each time, so every
        // iteration gives the same count.
        pages = prepared.pages.size();
        benchmark::DoNotOptimize(prepared.pages.data());
    }
    state.counters["pages"] = static_cast<double>(pages);
    // Peak memory is read after the loop and covers everything the process did before, including
    // the table fill.
    state.counters["peak_rss_mb"] = peakRssMb();
}

// The statements exactly as the data sets run them, every value of every row read.
void bareSql(benchmark::State &state, BenchEnv *env, bool daily)
{
    TDMDB &db = env->db();
    QSqlQuery q(db.Connection());
    // A forward-only query avoids caching the rows it has already read. It is prepared once and
    // bound again for each chunk.
    q.setForwardOnly(true);
    q.prepare(daily ? TReportContext::QueryCrossText() : TReportContext::QueryHourText());
    double sink = 0;
    for (auto _ : state) {
        const int chunks = daily ? 365 : 32;
        const TDateTime start = daily ? at(2025, 1, 1) : at(2025, 3, 1);
        for (int i = 0; i < chunks; ++i) {
            // Each chunk is one day, [start + i, start + i + 1), matching the day chunks the data
            // sets query; adding 1 to a TDateTime moves it one day.
            q.bindValue(QStringLiteral(":DT1"), db.DateTimeParam(SrDateTime::toQDateTime(start + i)));
            q.bindValue(QStringLiteral(":DT2"), db.DateTimeParam(SrDateTime::toQDateTime(start + i + 1)));
            if (!q.exec())
                fail(q.lastError().text());
            const int columns = q.record().count();
            while (q.next())
                for (int c = 0; c < columns; ++c)
                    sink += q.value(c).toString().size();
            // finish releases the active result before the next bind and exec.
            q.finish();
        }
    }
    benchmark::DoNotOptimize(sink);
}
} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is set before QApplication exists, so the benchmark runs without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir folder;
    // A backend whose setup throws is reported and skipped, and the remaining backends are still
    // benchmarked.
    const QList<Backend> backends = BenchDb::Backends(false);
    std::vector<std::unique_ptr<BenchEnv>> envs;
    for (const Backend &b : backends) {
        try {
            envs.push_back(std::make_unique<BenchEnv>(b, folder.path()));
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(b.name), e.what());
            continue;
        }
        BenchEnv *env = envs.back().get();
        const std::string n = b.name.toStdString();
        for (const bool daily : {true, false}) {
            const std::string what = daily ? "/year_daily" : "/detail_32days";
            // Names take the form <backend>/year_daily_bare_sql and similar.
            // REPORT_BENCH_ITERATIONS overrides the default of 3 only when it is positive. Real
            // time is used because, with PostgreSQL, the work happens in another process.
            benchmark::RegisterBenchmark((n + what + "_bare_sql").c_str(), bareSql, env, daily)
                ->Iterations(qEnvironmentVariableIntValue("REPORT_BENCH_ITERATIONS") > 0
                                 ? qEnvironmentVariableIntValue("REPORT_BENCH_ITERATIONS")
                                 : 3)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark((n + what + "_report").c_str(), buildReport, env, daily)
                ->Iterations(qEnvironmentVariableIntValue("REPORT_BENCH_ITERATIONS") > 0
                                 ? qEnvironmentVariableIntValue("REPORT_BENCH_ITERATIONS")
                                 : 3)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The environments, with their connections and plants, are released before the temporary
    // folder and the application object are destroyed.
    envs.clear();
    return 0;
}
