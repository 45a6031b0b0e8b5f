// Hour table benchmarks: one refresh tick of a grid of 80 columns over a 24-hour shift, and loading a
// shift's hours from HOURSTAT next to the bare SELECT of the same rows (SQLite always; PostgreSQL when
// QUARVEL_TEST_PG names a server, as scripts/test-services.sh starts it).

#include "BenchDatabase.h"
#include "SrDateTime.h"
#include "TArmFrameGrid.h"
#include "TClock.h"
#include "TColList.h"
#include "TConnectString.h"
#include "TConvPlant.h"
#include "TDMDB.h"
#include "TDataModuleArm.h"
#include "TDrawGrid.h"
#include "TFieldClock.h"
#include "TFrameGrid.h"
#include "TPlantViewCollection.h"
#include "TSheduler.h"
#include "TSqlDialect.h"
#include "TStatSchema.h"
#include "TWorkspace.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

namespace {
using BenchDb::fail;

// Every count below follows from this: 80 views in the plant, 80 grid columns, 80 rows per hour in
// HOURSTAT, so one day is 24 × 80 = 1 920 rows.
constexpr int kViews = 80;
// 31 days from kFirstDay, 24 hours, 80 conveyors: 31 × 24 × 80 = 59 520 rows, the whole table that
// LoadShift must filter down to one day.
constexpr int kDays = 31;
const QDate kFirstDay(2024, 3, 1);
// Day 16 of the filled month, so all 24 hours of this shift exist in the database.
const QDate kShiftDay(2024, 3, 16);

// A plant of 80 conveyor views with the whole day of kShiftDay selected.
std::unique_ptr<TConvPlant> makePlant()
{
    auto plant = std::make_unique<TConvPlant>();
    plant->Sheduler()->AddDefault();
    for (int id = 1; id <= kViews; ++id) {
        auto *v = static_cast<TConvView *>(plant->Conveyers()->AddObjectItem(QStringLiteral("conveyer")));
        v->SetConvId(id);
        v->SetTitle(QStringLiteral("Конвейер %1").arg(id));
    }
    plant->Sheduler()->SetDay(SrDateTime::fromDate(kShiftDay));
    plant->Sheduler()->SelectWholeDay();
    return plant;
}

// One refresh tick of the table window: the current hour and the total of all 80 columns change.
void gridTick(benchmark::State &state)
{
    const int width = static_cast<int>(state.range(0));
    const QDateTime now(kShiftDay, QTime(14, 30));
    // The clock is pinned to 14:30 on the shift day, so the current hour matches Hour = 14 in
    // every feed below.
    TClock::setSource([now] { return now; });
    TFieldClock::Global().Reset();
    TFieldClock::Global().Advance();
    auto plant = makePlant();
    TWorkspace::SetPlant(plant.get());
    plant->PrepareHours(plant->Sheduler()->SelectionStart(), 24);
    // The records live in a std::map, so the pointers handed to BindTo stay at fixed addresses for
    // the rest of the function.
    struct Feed
    {
        TLiveRecord live;
        THourStat hour;
    };
    std::map<int, Feed> feeds;
    for (int id = 1; id <= kViews; ++id) {
        Feed &f = feeds[id];
        f.live.CounterLo = 1;
        f.hour.FCounter = 1000;
        f.hour.Year = 2024;
        f.hour.Month = 3;
        f.hour.Day = 16;
        f.hour.Hour = 14;
        f.hour.Worked = 1800;
    }
    plant->BindTo([&feeds](int id) {
        auto it = feeds.find(id);
        // Ids with no feed get an empty TConvFeed; known ids get pointers to their own live and
        // hour records.
        return it == feeds.end() ? TConvFeed() : TConvFeed{nullptr, &it->second.live, &it->second.hour};
    });
    // Applied once before Build, so the first paint already shows the bound values.
    plant->UpdateLive();

    QWidget page;
    page.resize(width, 900);
    TArmFrameGrid frame;
    frame.SetAlign(5);
    for (int i = 0; i < kViews; ++i) {
        TColItem *c = frame.Cols()->add();
        c->SetVid(i + 1);
        // Columns cycle through params 1, 2, 3.
        c->SetParam(1 + i % 3);
        c->SetWidth(80);
    }
    frame.Build(&page);
    page.show();
    QApplication::processEvents();
    TFrameGrid *grid = frame.Window();
    double summ = 0;
    int painted = 0;
    // Only Refresh and the repaint it causes are timed; changing every Summ, applying it and
    // clearing the paint counter happen with timing paused. Summ = summ + id differs per column
    // and grows by 0.125 each tick, so every column really changes.
    for (auto _ : state) {
        state.PauseTiming();
        summ += 0.125;
        for (auto &[id, f] : feeds)
            f.hour.Summ = summ + id;
        plant->UpdateLive();
        grid->ResetPaintedCells();
        state.ResumeTiming();
        frame.Refresh();
        QApplication::processEvents(); // the repaint of the cells the tick invalidated
        // Holds the count of the last iteration only, reported as the cells_painted counter.
        painted = grid->PaintedCells();
    }
    state.counters["cells_painted"] = painted;
    // Unhooks the plant and the fixed clock so later benchmarks start from the default global
    // state.
    TWorkspace::SetPlant(nullptr);
    TClock::setSource({});
}

// The whole table painted, for comparison.
void gridFullPaint(benchmark::State &state)
{
    auto plant = makePlant();
    TWorkspace::SetPlant(plant.get());
    plant->PrepareHours(plant->Sheduler()->SelectionStart(), 24);
    QWidget page;
    page.resize(static_cast<int>(state.range(0)), 900);
    TArmFrameGrid frame;
    frame.SetAlign(5);
    for (int i = 0; i < kViews; ++i)
        frame.Cols()->add()->SetVid(i + 1);
    frame.Build(&page);
    page.show();
    QApplication::processEvents();
    TFrameGrid *grid = frame.Window();
    for (auto _ : state)
        grid->Grid->viewport()->repaint();
    TWorkspace::SetPlant(nullptr);
}

// Kept behind unique_ptr in a vector, so the pointer registered with a benchmark stays valid until
// the benchmarks run.
struct Backend
{
    QString name;
    std::unique_ptr<TDbParams> params;
};

// A month of hours of 80 conveyors in an empty database.
void fillHours(TDMDB &db)
{
    QSqlDatabase c = db.Connection();
    // One transaction around all 59 520 inserts; a failed step throws through fail() before
    // commit.
    if (!c.transaction())
        fail(c.lastError().text());
    QSqlQuery q(c);
    if (!q.prepare(QString::fromLatin1(TStatSchema::HourInsert)))
        fail(q.lastError().text());
    for (int d = 0; d < kDays; ++d) {
        const QDate day = kFirstDay.addDays(d);
        for (int h = 0; h < 24; ++h)
            for (int id = 1; id <= kViews; ++id) {
                q.bindValue(QStringLiteral(":DT"),
                            TSqlDialect::DateTimeParam(c.driverName(), day, QTime(h, 59, 59)));
                q.bindValue(QStringLiteral(":YMDH"),
                            (day.year() % 100) * 16777216 + day.month() * 65536 + day.day() * 256 + h);
                q.bindValue(QStringLiteral(":CONV_ID"), id);
                q.bindValue(QStringLiteral(":SUMM"), 10.0 + id + h * 0.01);
                // Rises by one per hour over the month.
                q.bindValue(QStringLiteral(":FCOUNTER"), 100000 + d * 24 + h);
                q.bindValue(QStringLiteral(":WORKED"), 3000);
                q.bindValue(QStringLiteral(":STOPPED"), 600);
                q.bindValue(QStringLiteral(":CHECKSUM"), 0);
                if (!q.exec())
                    fail(q.lastError().text());
            }
    }
    if (!c.commit())
        fail(c.lastError().text());
}

// LoadShift of the 24-hour day: 1 920 rows of 59 520.
void loadShift(benchmark::State &state, const Backend *backend)
{
    TDMDB db;
    db.ApplyParams(*backend->params);
    if (!db.ConnectOnce())
        fail(db.ConnectError());
    auto plant = makePlant();
    TDataModuleArm arm;
    arm.SetPlant(plant.get());
    for (auto _ : state)
        arm.LoadShift(db);
    // The last conveyor's Total.Worked must be 24 rows × 3000, that is 72 000; any other total
    // means LoadShift read other rows than the shift day's.
    if (plant->ViewByVid(kViews)->Total.Worked != 24 * 3000u)
        fail(QStringLiteral("LoadShift read the wrong rows"));
}

// The same statement and rows, every value read, nothing stored.
void bareSelect(benchmark::State &state, const Backend *backend)
{
    TDMDB db;
    db.ApplyParams(*backend->params);
    if (!db.ConnectOnce())
        fail(db.ConnectError());
    const QString driver = db.Connection().driverName();
    const QDateTime start(kShiftDay, QTime(0, 0));
    double sink = 0;
    for (auto _ : state) {
        QSqlQuery q(db.Connection());
        q.setForwardOnly(true);
        // Half-open range [start, start + 1 day), matching the hh:59:59 stamps, so exactly 24 rows
        // per conveyor.
        q.prepare(QStringLiteral("select * from hourstat\nwhere DT >= :DT1 and DT < :DT2"));
        q.bindValue(QStringLiteral(":DT1"), TSqlDialect::DateTimeParam(driver, start));
        q.bindValue(QStringLiteral(":DT2"), TSqlDialect::DateTimeParam(driver, start.addDays(1)));
        if (!q.exec())
            fail(q.lastError().text());
        int rows = 0;
        while (q.next()) {
            // Summing into sink forces each column to be converted; DoNotOptimize afterwards keeps
            // the reads from being dropped.
            sink += TSqlDialect::DateTimeValue(q.value(0)).time().hour() + q.value(2).toInt() +
                    q.value(3).toDouble() + q.value(4).toInt() + q.value(5).toInt() + q.value(6).toInt();
            ++rows;
        }
        // Every iteration must see exactly 1 920 rows, or the run aborts.
        if (rows != 24 * kViews)
            fail(QStringLiteral("bare select: %1 rows").arg(rows));
    }
    benchmark::DoNotOptimize(sink);
}
} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is built, so the widgets run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Holds the benchmark databases for the process lifetime.
    QTemporaryDir folder;

    // The tick grid has 80 columns of 80 px (6 400 px): 1 600 px shows only part of them, 7 000 px
    // shows all.
    benchmark::RegisterBenchmark("grid_tick_80x24", gridTick)
        ->Arg(1600)
        ->Arg(7000)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("grid_full_paint_80x24", gridFullPaint)
        ->Arg(1600)
        ->Arg(7000)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();

    std::vector<std::unique_ptr<Backend>> backends;
    for (BenchDb::Backend server : BenchDb::Backends(false)) {
        const QString name = server.name;
        // A backend whose database cannot be created, connected or filled is reported and skipped;
        // the others still get their benchmarks.
        try {
            auto b = std::make_unique<Backend>();
            b->name = name;
            b->params = BenchDb::CreateDatabase(server, folder.path(), QStringLiteral("hourtable"));
            TDMDB db;
            db.ApplyParams(*b->params);
            if (!db.ConnectOnce())
                fail(db.ConnectError());
            fillHours(db);
            // Pushed only after the fill succeeds, so back() below is this backend.
            backends.push_back(std::move(b));
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(name), e.what());
            continue;
        }
        const Backend *b = backends.back().get();
        const std::string n = name.toStdString();
        // Names carry the backend as a prefix, so each server's results stay apart.
        benchmark::RegisterBenchmark((n + "/load_shift_1920_rows").c_str(), loadShift, b)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((n + "/bare_select_1920_rows").c_str(), bareSelect, b)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    // Runs only after every backend has been filled, so the timed loops never include setup of the
    // data.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
