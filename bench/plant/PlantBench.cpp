// plant_bench: cost of the plant's work on every refresh tick and of the texts a full hour table draws.
//
//   UpdateLive: 64 conveyor views and 16 summators of 4 quants each (two of them ratios) with a
//   24-hour shift, as one refresh tick runs it.
//   HourTexts: every cell text of a 24-hour table with 80 columns (values, standstill, activity).

#include "SrDateTime.h"
#include "TConvPlant.h"
#include "TPlantViewCollection.h"
#include "TSummView.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {
// The vectors are sized once in buildPlant before any pointer into them is handed to the plant,
// and they are never resized afterwards, so the bound addresses stay valid.
struct Feeds
{
    std::vector<TLiveRecord> live;
    std::vector<THourStat> hour;
};

void buildPlant(TConvPlant &plant, Feeds &feeds)
{
    constexpr int kConvs = 64;
    const QDateTime now = QDateTime::currentDateTime();
    const TDateTime start = SrDateTime::dateOf(SrDateTime::fromQDateTime(now));
    feeds.live.resize(kConvs);
    feeds.hour.resize(kConvs);
    for (int i = 0; i < kConvs; ++i) {
        // Conveyor views get ConvId 1 to 64, which the binder below turns into feed index id - 1.
        auto *v = static_cast<TConvView *>(plant.Conveyers()->AddObjectItem(QStringLiteral("conveyer")));
        v->SetConvId(i + 1);
        feeds.live[i].Load = 10.f + i;
        feeds.live[i].Speed = 2.f;
        feeds.live[i].CounterLo = 1000u + i;
        THourStat &h = feeds.hour[i];
        h.Summ = i * 0.5;
        h.FCounter = 1000u + i;
        TPlantView::SetKey(h, SrDateTime::fromQDateTime(now));
    }
    for (int s = 0; s < 16; ++s) {
        auto *summ = static_cast<TSummView *>(plant.Conveyers()->AddObjectItem(QStringLiteral("summator")));
        for (int q = 0; q < 4; ++q) {
            TSummQuant *quant = summ->Numerator()->add();
            // s * 4 + q + 1 spreads the 16 summators over ConvId 1 to 64 with no overlap; summator
            // 15, quant 3 gives 64.
            quant->SetConvId(s * 4 + q + 1);
            quant->SetKoeff(1.0);
        }
        // Only summators 0 and 1 get a denominator (ConvId 1 and 2), which makes them the two
        // ratios.
        if (s < 2)
            summ->Denominator()->add()->SetConvId(s + 1);
    }
    // Each ConvId must lie in 1 to 64, because the binder indexes the feed vectors by id - 1
    // without a check.
    plant.BindTo([&feeds](int id) {
        const auto i = static_cast<std::size_t>(id - 1);
        return TConvFeed{nullptr, &feeds.live[i], &feeds.hour[i]};
    });
    // The hour tables exist only after PrepareHours, so the loop that overwrites them has to come
    // after this call.
    plant.PrepareHours(start, 24);
    for (int i = 0; i < kConvs; ++i) {
        // The cast relies on the 64 conveyors having been added before the summators, so that vid
        // 1 to 64 are conveyor views.
        auto *v = static_cast<TConvView *>(plant.ViewByVid(i + 1));
        for (THourStat &e : v->Hours) {
            e.Summ = 12.5;
            e.FCounter = 1;
            // Stopped 125 plus Worked 3475 make 3600, a whole hour in seconds.
            e.Stopped = 125;
            e.Worked = 3475;
        }
    }
}

void UpdateLive(benchmark::State &state)
{
    TConvPlant plant;
    Feeds feeds;
    buildPlant(plant, feeds);
    for (auto _ : state)
        plant.UpdateLive();
    // Each tick counts all 80 views (64 conveyors and 16 summators).
    state.SetItemsProcessed(state.iterations() * plant.Conveyers()->Count());
}
BENCHMARK(UpdateLive);

void HourTexts(benchmark::State &state)
{
    TConvPlant plant;
    Feeds feeds;
    buildPlant(plant, feeds);
    // One tick runs before timing starts, so the texts are built from filled live values.
    plant.UpdateLive();
    for (auto _ : state) {
        for (int vid = 1; vid <= plant.Conveyers()->Count(); ++vid) {
            const TPlantView *v = plant.ViewByVid(vid);
            for (const THourStat &e : v->Hours)
                benchmark::DoNotOptimize(v->HourText(e, 1 + vid % 3));
            benchmark::DoNotOptimize(v->HourText(v->Total, 1));
        }
    }
    // 25 texts per view: its 24 hour cells and the total.
    state.SetItemsProcessed(state.iterations() * plant.Conveyers()->Count() * 25);
}
BENCHMARK(HourTexts);
} // namespace

BENCHMARK_MAIN();
