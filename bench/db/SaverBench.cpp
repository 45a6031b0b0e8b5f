// Cost of the statistics saver against a bare insert, on every database at hand.
//
// Workload: one hour batch of 10 000 records, 64 conveyors back-filling about 157 hours each (new rows),
// written by the saver's worker (count, then insert or update, per record, one transaction per batch);
// next to it, the same rows by a bare prepared INSERT in one transaction. The same batch again over
// existing rows (a journal re-read: every record becomes an update); the back-fill with the saver's
// time budget while the acquisition's 20 ms timer runs on the GUI thread (the longest gap between its
// ticks is the longest time the GUI thread was held), also with PostgreSQL stopped and started again in
// the middle; and a normal tick of 64 records (one hour of every conveyor).
//
// SQLite always (a temporary file); PostgreSQL and Firebird when QUARVEL_TEST_PG / QUARVEL_TEST_FB name
// a server (scripts/test-services.sh starts private ones). Results: bench/db/README.md.

#include "BenchDatabase.h"
#include "TConnectString.h"
#include "TDMDB.h"
#include "TDataModuleSaver.h"
#include "THourRow.h"
#include "TSqlDialect.h"
#include "TStatQueues.h"
#include "TStatSchema.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {
using namespace BenchDb;

constexpr int kConveyors = 64;
constexpr int kBatch = 10000;

// The batch: record i is conveyor i mod 64, hour i / 64 counted back from 12 March 2024 06:00.
void fillQueue(int count)
{
    auto &q = TStatQueues::Hours();
    q.clear();
    const QDateTime start(QDate(2024, 3, 12), QTime(6, 0));
    for (int i = 0; i < count; ++i) {
        const QDateTime at = start.addSecs(3600LL * (i / kConveyors));
        TConvHourStat r;
        r.ConvId = 1 + i % kConveyors;
        r.Stat.Summ = 10.0 + i * 0.001;
        r.Stat.FCounter = 100000u + static_cast<quint32>(i);
        r.Stat.Worked = 3000;
        r.Stat.Stopped = 600;
        r.Stat.Year = static_cast<std::uint16_t>(at.date().year());
        r.Stat.Month = static_cast<std::uint16_t>(at.date().month());
        r.Stat.Day = static_cast<std::uint16_t>(at.date().day());
        r.Stat.Hour = static_cast<std::uint16_t>(at.time().hour());
        q.push_back(r);
    }
}

// The database of one backend; each benchmark runs its own database module and saver on it (both are
// process-wide singletons: only one pair may exist at a time).
class BenchEnv
{
public:
    BenchEnv(Backend backend, const QString &folder) : m_backend(std::move(backend))
    {
        m_params = CreateDatabase(m_backend, folder, QStringLiteral("bench"));
    }
    const TDbParams &params() const { return *m_params; }

private:
    Backend m_backend;
    std::unique_ptr<TDbParams> m_params;
};

class BenchRun
{
public:
    explicit BenchRun(const BenchEnv &env)
    {
        m_db = std::make_unique<TDMDB>();
        m_db->ApplyParams(env.params());
        m_saver = std::make_unique<TDataModuleSaver>();
        m_saver->SetRefreshWindow(&m_sink);
        m_saver->SetTickBudget(0); // the whole batch in one tick unless a benchmark says otherwise
        if (!m_db->ConnectOnce())
            fail(m_db->ConnectError());
    }
    ~BenchRun()
    {
        TStatQueues::Hours().clear();
        m_db.reset();
        m_saver.reset();
    }

    void clearTable()
    {
        {
            // The connection may have died with a server restarted by the benchmark before.
            QSqlQuery probe(m_db->Connection());
            if (!probe.exec(QStringLiteral("SELECT COUNT(*) FROM HOURSTAT"))) {
                m_db->Disconnect();
                if (!m_db->ConnectOnce())
                    fail(m_db->ConnectError());
            }
        }
        QSqlQuery q(m_db->Connection());
        exec(q, QStringLiteral("DELETE FROM HOURSTAT"));
        // Firebird collects the deleted versions on the next read of the table; that read is part of
        // emptying the table, not of the next batch.
        exec(q, QStringLiteral("SELECT COUNT(*) FROM HOURSTAT"));
    }

    // Saver ticks until the queue is empty, each waiting for its batch.
    void saverTick()
    {
        do {
            m_saver->SaverTick();
            if (!m_saver->WaitIdle(600000))
                fail(QStringLiteral("the saver's worker did not answer"));
        } while (!TStatQueues::Hours().empty() && m_saver->RetryCountdown() == 0);
    }
    TDataModuleSaver &saver() { return *m_saver; }

    void bareInsert(int count)
    {
        QSqlDatabase c = m_db->Connection();
        const QString driver = c.driverName();
        if (!c.transaction())
            fail(c.lastError().text());
        {
            QSqlQuery q(c);
            if (!q.prepare(QString::fromLatin1(TStatSchema::HourInsert)))
                fail(q.lastError().text());
            for (int i = 0; i < count; ++i) {
                const TConvHourStat &r = TStatQueues::Hours()[static_cast<std::size_t>(i)];
                q.bindValue(QStringLiteral(":DT"), TSqlDialect::DateTimeParam(driver, THourRow::Date(r.Stat),
                                                                              THourRow::Time(r.Stat)));
                q.bindValue(QStringLiteral(":YMDH"), THourRow::Ymdh(r.Stat));
                q.bindValue(QStringLiteral(":CONV_ID"), r.ConvId);
                q.bindValue(QStringLiteral(":SUMM"), r.Stat.Summ);
                q.bindValue(QStringLiteral(":FCOUNTER"), static_cast<qint64>(r.Stat.FCounter));
                q.bindValue(QStringLiteral(":WORKED"), static_cast<int>(r.Stat.Worked));
                q.bindValue(QStringLiteral(":STOPPED"), static_cast<int>(r.Stat.Stopped));
                q.bindValue(QStringLiteral(":CHECKSUM"), THourRow::ChecksumColumn(r.Stat));
                exec(q);
            }
        }
        if (!c.commit())
            fail(c.lastError().text());
    }

private:
    std::unique_ptr<TDMDB> m_db;
    std::unique_ptr<TDataModuleSaver> m_saver;
    QObject m_sink;
};

void saverNewRows(benchmark::State &state, BenchEnv *benv)
{
    BenchRun run(*benv);
    BenchRun *env = &run;
    for (auto _ : state) {
        state.PauseTiming();
        env->clearTable();
        fillQueue(kBatch);
        state.ResumeTiming();
        env->saverTick();
        if (!TStatQueues::Hours().empty())
            state.SkipWithError("the saver left records queued");
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void bareInsertNewRows(benchmark::State &state, BenchEnv *benv)
{
    BenchRun run(*benv);
    BenchRun *env = &run;
    for (auto _ : state) {
        state.PauseTiming();
        env->clearTable();
        fillQueue(kBatch);
        state.ResumeTiming();
        env->bareInsert(kBatch);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// Times one saver tick per iteration over a queue refilled with records untimed.
void timeSaverTicks(benchmark::State &state, BenchRun &env, int records)
{
    for (auto _ : state) {
        state.PauseTiming();
        fillQueue(records);
        state.ResumeTiming();
        env.saverTick();
    }
    state.SetItemsProcessed(state.iterations() * records);
}

void saverExistingRows(benchmark::State &state, BenchEnv *benv)
{
    BenchRun run(*benv);
    BenchRun *env = &run;
    env->clearTable();
    fillQueue(kBatch);
    env->saverTick();
    timeSaverTicks(state, *env, kBatch);
}

void saverOneHour(benchmark::State &state, BenchEnv *benv)
{
    BenchRun run(*benv);
    BenchRun *env = &run;
    env->clearTable();
    timeSaverTicks(state, *env, kConveyors);
}
// The GUI thread's side of a back-fill: the acquisition's 20 ms timer relays every tick to the saver
// while the worker writes. The longest gap between two ticks, less the 20 ms period, is the longest
// time the GUI thread was held; the longest saver tick is the saver's own share of it. With `outage`
// the PostgreSQL test server is stopped for two seconds in the middle, pg_ctl running while the timer
// goes on.
struct Ticking
{
    double longestGapMs = 0;
    double longestTickMs = 0;
    int ticks = 0;
};

void runTicking(TDataModuleSaver &saver, const std::function<bool()> &done, int timeoutMs, Ticking &t)
{
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(20);
    QElapsedTimer since;
    since.start();
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        t.longestGapMs = std::max(t.longestGapMs, since.nsecsElapsed() / 1e6);
        since.restart();
        ++t.ticks;
        QElapsedTimer own;
        own.start();
        saver.SaverTick();
        t.longestTickMs = std::max(t.longestTickMs, own.nsecsElapsed() / 1e6);
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    tick.start();
    loop.exec();
}

void control(TDataModuleSaver &saver, const char *verb, Ticking &t)
{
    QProcess p;
    p.start(qEnvironmentVariable("QUARVEL_TEST_PG_CTL"), {QString::fromLatin1(verb)});
    runTicking(
        saver, [&p] { return p.state() == QProcess::NotRunning; }, 60000, t);
}

void guiStall(benchmark::State &state, BenchEnv *benv, bool outage)
{
    BenchRun run(*benv);
    BenchRun *env = &run;
    env->saver().SetTickBudget(TDataModuleSaver::TickBudgetMs);
    Ticking t;
    for (auto _ : state) {
        state.PauseTiming();
        env->clearTable();
        fillQueue(kBatch);
        state.ResumeTiming();
        auto empty = [] { return TStatQueues::Hours().empty(); };
        if (outage) {
            runTicking(
                env->saver(), [] { return TStatQueues::Hours().size() < kBatch; }, 60000, t);
            control(env->saver(), "stop", t);
            runTicking(
                env->saver(), [] { return false; }, 2000, t);
            control(env->saver(), "start", t);
        }
        runTicking(env->saver(), empty, 300000, t);
        if (!empty())
            state.SkipWithError("the back-fill did not finish");
    }
    state.counters["longest_gap_ms"] = t.longestGapMs;
    state.counters["longest_saver_tick_ms"] = t.longestTickMs;
    state.counters["ticks"] = benchmark::Counter(t.ticks, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void backfillGuiStall(benchmark::State &state, BenchEnv *benv)
{
    guiStall(state, benv, false);
}

void outageGuiStall(benchmark::State &state, BenchEnv *benv)
{
    guiStall(state, benv, true);
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir folder;

    const QList<Backend> backends = Backends();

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
        benchmark::RegisterBenchmark((n + "/saver_10000_new").c_str(), saverNewRows, env)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((n + "/bare_insert_10000").c_str(), bareInsertNewRows, env)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((n + "/saver_10000_existing").c_str(), saverExistingRows, env)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((n + "/backfill_10000_gui_stall").c_str(), backfillGuiStall, env)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        if (b.name == QLatin1String("PostgreSQL") && !qEnvironmentVariableIsEmpty("QUARVEL_TEST_PG_CTL"))
            benchmark::RegisterBenchmark((n + "/outage_10000_gui_stall").c_str(), outageGuiStall, env)
                ->Iterations(2)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        benchmark::RegisterBenchmark((n + "/saver_tick_64").c_str(), saverOneHour, env)
            ->Iterations(20)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TStatQueues::Hours().clear();
    envs.clear();
    return 0;
}
