// Terminal drivers of both families: register maps, decoding into the live and hour records, the
// request objects they build and the writes of command and parameter buttons.

#include "Dravel25.h"
#include "DriverFrames.h"
#include "RegWriter.h"
#include "TDravel25.h"
#include "TDravelUsd.h"
#include "TJournal.h"
#include "TKeyedCrc32.h"
#include "TTimeSync.h"
#include "VesTerm.h"

#include <gtest/gtest.h>

#include <memory>

using namespace DriverFrames;

namespace {
// A driver with its requests built and kept alive as the field would keep them.
template<class T> struct Built
{
    // The driver under test; its requests are built into it and handed to `owned`, so pointers
    // from `GetRequest` stay usable while this object lives.
    T term;
    std::vector<std::unique_ptr<VesReq>> owned;
    // Clears the previous requests, then rebuilds and takes the new ones, so `owned.size()` counts
    // only what the last build made: one terminal request plus each optional one the configuration
    // asks for.
    void build()
    {
        owned.clear();
        term.BuildRequests();
        owned = term.TakeNewRequests();
    }
    // Slot 0 is the live read request; the cast yields null if that slot is empty or holds another
    // request type, which is why the tests assert on it before use.
    VesTerm *terminal() const { return dynamic_cast<VesTerm *>(term.GetRequest(0)); }
};

// Registers 33..45 of a "dravel-25" hour.
struct HourRegs
{
    // Minutes and seconds give the worked time the driver reports: minutes*60+seconds+1 minus
    // stopped, e.g. 30*60+0+1-120 = 1681. A result below zero becomes 0 (10:00 gives 601, minus
    // 700). A result above 3598 becomes 3600 with stopped 0 (59:58 gives 3599).
    std::uint16_t year = 24, month = 3, day = 15, hour = 7, minutes = 30, seconds = 0;
    std::uint32_t summKg = 67036, counter = 1234567;
    std::uint16_t stopped = 120;

    // `r` needs at least 46 entries; the 32-bit sum and counter go low word first at 39 and 44.
    void into(Regs &r) const
    {
        r[33] = year;
        r[34] = month;
        r[35] = day;
        r[36] = hour;
        r[37] = minutes;
        r[38] = seconds;
        putU32(r, 39, summKg);
        r[41] = stopped;
        r[42] = 0x1111; // not used
        r[43] = 0x2222;
        putU32(r, 44, counter);
    }
};

// One register image and what decoding it must give; `worked` and `stopped` are the expected
// decoded values, not inputs.
struct Dravel25Case
{
    const char *name;
    HourRegs hour;
    std::uint32_t liveCounter;
    bool liveValid;
    bool hourValid;
    std::uint32_t worked, stopped;
};

class Dravel25Decode : public ::testing::TestWithParam<Dravel25Case>
{
};
} // namespace

TEST_P(Dravel25Decode, LiveAndHourFromOneRead)
{
    const Dravel25Case &c = GetParam();
    Built<TDravel25> d;
    // The answer below is built with address 7, matching this setting.
    d.term.SetAddress(7);
    // In stat mode 1 the hour registers are read together with the live block, which is why the
    // request covers 0..45.
    d.term.SetStatMode(1);
    d.build();
    VesTerm *term = d.terminal();
    ASSERT_NE(term, nullptr);

    LiveImage image;
    image.counterLo = c.liveCounter;
    // Registers 24..32 stay zero apart from the spare ones `LiveImage` sets; the hour then fills
    // 33..45.
    Regs regs = image.regs(46);
    c.hour.into(regs);
    const ReadRange rr = readRange(request(*term));
    EXPECT_EQ(rr.function, 4);
    EXPECT_EQ(rr.start, 0);
    EXPECT_EQ(rr.count, 46) << "StatMode 1 reads live block and hour in one request";
    answer(*term, readAnswer(7, 4, regs));
    // Decoding into `Live()` and `HourStat()` is taken here, after the answer has been handled.
    d.term.ReadValues();

    const TLiveRecord &live = d.term.Live();
    EXPECT_FLOAT_EQ(live.Load, image.load);
    EXPECT_FLOAT_EQ(live.Speed, image.speed);
    EXPECT_FLOAT_EQ(live.Productivity, image.productivity);
    EXPECT_FLOAT_EQ(live.Setpoint, image.setpoint);
    EXPECT_FLOAT_EQ(live.Deviation, image.deviation);
    EXPECT_FLOAT_EQ(live.Accumulated, image.accumulated);
    EXPECT_EQ(live.CounterLo, c.liveCounter);
    EXPECT_EQ(live.CounterHi, image.counterHi);
    EXPECT_EQ(live.Alarms, image.alarms);
    EXPECT_EQ(live.State, image.state);
    EXPECT_EQ(live.Inputs, image.inputs);
    EXPECT_EQ(live.Outputs, image.outputs);
    // By the cases, a live counter of 0 or 1 000 000 000 and above is invalid, and 1..999 999 999
    // is valid.
    EXPECT_EQ(live.IsValid(), c.liveValid);

    const THourStat &h = d.term.HourStat();
    // The terminal sends a two-digit year; 24 decodes as 2024.
    EXPECT_EQ(h.Year, c.hour.year + 2000);
    EXPECT_EQ(h.Month, c.hour.month);
    EXPECT_EQ(h.Day, c.hour.day);
    EXPECT_EQ(h.Hour, c.hour.hour);
    // The sum arrives in kg and is kept in tonnes: 67036 kg gives 67.036.
    EXPECT_DOUBLE_EQ(h.Summ, c.hour.summKg * 0.001);
    EXPECT_EQ(h.FCounter, c.hour.counter);
    EXPECT_EQ(h.Worked, c.worked);
    EXPECT_EQ(h.Stopped, c.stopped);
    // The hour is invalid when its counter is out of range, on 30 February or at hour 24. 29
    // February passes in any year, so 2023 is accepted here.
    EXPECT_EQ(h.IsValid(), c.hourValid);
}

// Each case's `name` becomes the test name, so names must stay unique and valid as identifiers.
INSTANTIATE_TEST_SUITE_P(
    RegisterImages, Dravel25Decode,
    ::testing::Values(
        Dravel25Case{"Normal", {}, 123456789, true, true, 30 * 60 + 0 + 1 - 120, 120},
        Dravel25Case{"FullHour", {24, 3, 15, 7, 59, 59, 236000, 5000, 0}, 999999999, true, true, 3600, 0},
        // 3599 s is above 3598: a full hour, and the standstill second is dropped with it.
        Dravel25Case{"AlmostFullHourRoundsUp", {24, 3, 15, 7, 59, 58, 1000, 5000, 0}, 1, true, true, 3600, 0},
        Dravel25Case{
            "StandstillLongerThanElapsed", {24, 3, 15, 7, 10, 0, 0, 5000, 700}, 5, true, true, 0, 700},
        Dravel25Case{"ZeroCounters", {24, 3, 15, 7, 1, 0, 0, 0, 0}, 0, false, false, 61, 0},
        Dravel25Case{
            "CountersPastTheWrap", {24, 3, 15, 7, 1, 0, 0, 1000000000u, 0}, 1000000000u, false, false, 61, 0},
        Dravel25Case{"ThirtiethOfFebruary", {24, 2, 30, 7, 1, 0, 0, 5000, 0}, 10, true, false, 61, 0},
        Dravel25Case{"LeapDayInAnyYear", {23, 2, 29, 23, 1, 0, 0, 5000, 0}, 10, true, true, 61, 0},
        Dravel25Case{"Hour24", {24, 3, 15, 24, 1, 0, 0, 5000, 0}, 10, true, false, 61, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// ErrorCount 1 lets one failed poll pass without clearing the values; the second failure clears
// them.
TEST(Dravel25Driver, FailedLiveReadDropsTheHourAsWell)
{
    Built<TDravel25> d;
    d.term.SetErrorCount(1);
    d.build();
    VesTerm *term = d.terminal();
    Regs regs = LiveImage().regs(46);
    HourRegs().into(regs);
    // A request is built before each answer, as in a real poll cycle.
    request(*term);
    answer(*term, readAnswer(1, 4, regs));
    d.term.ReadValues();
    ASSERT_TRUE(d.term.HourStat().IsValid());

    // One failed poll is within ErrorCount: the values stand.
    request(*term);
    // An empty response stands for a failed poll.
    term->HandleResponse(nullptr, 0);
    d.term.ReadValues();
    EXPECT_TRUE(d.term.Live().IsValid());
    // The second one is not.
    request(*term);
    term->HandleResponse(nullptr, 0);
    d.term.ReadValues();
    EXPECT_EQ(d.term.Live().CounterLo, 0u);
    EXPECT_EQ(d.term.HourStat().FCounter, 0u)
        << "registers 33..45 read before do not count without live data";

    // A port failure drops the values at once.
    request(*term);
    answer(*term, readAnswer(1, 4, regs));
    // The bus-down event after a good answer still wins: the values are cleared at the next
    // `ReadValues`.
    term->OnBusEvent(VesReq::beBusDown);
    d.term.ReadValues();
    EXPECT_EQ(d.term.Live().CounterLo, 0u);
}

TEST(Dravel25Driver, StatModeChoosesWhereTheHourComesFrom)
{
    Regs live = LiveImage().regs(24);
    Regs full = LiveImage().regs(46);
    HourRegs().into(full);
    // The thirteen hour registers 33..45, as the separate statistics reader receives them.
    const Regs hourOnly(full.begin() + 33, full.end());

    {
        Built<TDravel25> d;
        d.term.SetStatMode(2);
        d.build();
        // In stat mode 2 the hour comes from its own reader, and the live request shrinks to 24
        // registers.
        auto *stat = dynamic_cast<MultiReader *>(d.term.GetRequest(TDravel25::rqStat));
        ASSERT_NE(stat, nullptr);
        const ReadRange sr = readRange(request(*stat));
        EXPECT_EQ(sr.start, 33);
        EXPECT_EQ(sr.count, 13);
        EXPECT_EQ(readRange(request(*d.terminal())).count, 24);
        answer(*d.terminal(), readAnswer(1, 4, live));
        d.term.ReadValues();
        EXPECT_TRUE(d.term.Live().IsValid());
        EXPECT_FALSE(d.term.HourStat().IsValid()) << "statistics reader has not answered yet";
        answer(*stat, readAnswer(1, 4, hourOnly));
        d.term.ReadValues();
        EXPECT_EQ(d.term.HourStat().FCounter, 1234567u);

        // A disabled terminal stays unpolled through port failures; enabled, it is polled again.
        d.term.SetEnabled(false);
        EXPECT_FALSE(stat->isActive());
        stat->OnBusEvent(VesReq::beBusDown);
        EXPECT_FALSE(stat->isActive()) << "a port failure must not wake a disabled terminal's reader";
        d.term.SetEnabled(true);
        EXPECT_TRUE(stat->isActive());
        stat->OnBusEvent(VesReq::beBusDown);
        EXPECT_TRUE(stat->isActive());
    }
    {
        Built<TDravel25> d;
        d.term.SetStatMode(0);
        d.build();
        // Stat mode 0 builds no statistics request, so the hour record never fills.
        EXPECT_EQ(d.term.GetRequest(TDravel25::rqStat), nullptr);
        request(*d.terminal());
        answer(*d.terminal(), readAnswer(1, 4, live));
        d.term.ReadValues();
        EXPECT_TRUE(d.term.Live().IsValid());
        EXPECT_EQ(d.term.HourStat().FCounter, 0u) << "no hour source";
    }
}

// Stat mode 1 needs no separate statistics request, since the terminal read carries the hour. A
// journal size of 0 builds no journal request.
TEST(Dravel25Driver, RequestsFollowTheConfiguration)
{
    struct Case
    {
        int statMode;
        bool syncTime;
        int journalSize;
        bool stat, clock, journal;
    } cases[] = {
        {1, true, 72, false, true, true},
        {2, false, 1, true, false, true},
        {3, true, 0, false, true, false},
    };
    for (const Case &c : cases) {
        Built<TDravel25> d;
        d.term.SetStatMode(c.statMode);
        d.term.SetSyncTime(c.syncTime);
        d.term.SetJournalSize(c.journalSize);
        d.build();
        SCOPED_TRACE(c.statMode);
        EXPECT_NE(d.term.GetRequest(TDravel25::rqTerm), nullptr);
        EXPECT_EQ(d.term.GetRequest(TDravel25::rqStat) != nullptr, c.stat);
        EXPECT_EQ(d.term.GetRequest(TDravel25::rqClock) != nullptr, c.clock);
        EXPECT_EQ(d.term.GetRequest(TDravel25::rqJournal) != nullptr, c.journal);
        // `GetJournal` and the journal request slot must agree, including both being null.
        EXPECT_EQ(d.term.GetJournal(), d.term.GetRequest(TDravel25::rqJournal));
        EXPECT_EQ(d.term.GetRequest(4), nullptr);
        EXPECT_EQ(d.owned.size(), 1u + c.stat + c.clock + c.journal);
        if (c.clock) {
            EXPECT_TRUE(d.term.GetRequest(TDravel25::rqClock)->isActive()) << "every build sets the clock";
        }
        if (c.journal) {
            // The journal reader is built idle and starts only on a trigger or a forced read.
            EXPECT_FALSE(d.term.GetRequest(TDravel25::rqJournal)->isActive());
        }
    }
}

TEST(Dravel25Driver, TriggersEnabledAndWrites)
{
    Built<TDravel25> d;
    d.term.SetAddress(3);
    d.term.SetJournalSize(4);
    d.build();
    VesReq *clock = d.term.GetRequest(TDravel25::rqClock);
    VesReq *journal = d.term.GetRequest(TDravel25::rqJournal);
    // The clock request is switched off first so that the triggers' effect on it can be seen.
    clock->setActive(false);

    d.term.Trigger(TDravel::tfConfig);
    EXPECT_FALSE(clock->isActive());
    EXPECT_FALSE(journal->isActive());
    d.term.Trigger(TDravel::tfClock);
    EXPECT_TRUE(clock->isActive());
    EXPECT_FALSE(journal->isActive());
    d.term.Trigger(TDravel::tfJournal);
    EXPECT_TRUE(journal->isActive());

    // Commands and set values go before the next read, single writes first.
    VesTerm *term = d.terminal();
    d.term.SetParameter(12.5f);
    d.term.SendCommand(7);
    // The command goes out first even though the parameter was set before it: function 6 to
    // address 3, register 2, value 7.
    EXPECT_EQ(request(*term), (Bytes{3, 6, 0, 2, 0, 7}));
    term->HandleResponse(nullptr, 0);
    // Function 16 writes two registers from 0 with 4 data bytes; each register is high byte first
    // on the wire, and the low half 0x0000 goes first.
    EXPECT_EQ(request(*term), (Bytes{3, 16, 0, 0, 0, 2, 4, 0x00, 0x00, 0x41, 0x48}))
        << "12.5 is 0x41480000, register 0 the low half";
    term->HandleResponse(nullptr, 0);
    // Once both writes are acknowledged, polling returns to the function-4 read.
    EXPECT_EQ(readRange(request(*term)).function, 4);

    // Disabled: live polling stops at once, pending clock and journal requests still go out, and
    // nothing new is accepted.
    d.term.SetEnabled(false);
    EXPECT_FALSE(term->isActive());
    EXPECT_TRUE(clock->isActive());
    EXPECT_TRUE(journal->isActive());
    d.term.SendCommand(9);
    // The command is refused outright, not queued for later.
    EXPECT_EQ(term->Writer().queued(), 0);
    journal->setActive(false);
    d.term.Trigger(TDravel::tfJournal);
    EXPECT_FALSE(journal->isActive());
    d.term.ForceJournal();
    EXPECT_FALSE(journal->isActive());
    d.term.Live().CounterLo = 5;
    d.term.ReadValues();
    // `ReadValues` on a disabled driver clears the live record even if a counter was set.
    EXPECT_EQ(d.term.Live().CounterLo, 0u);

    d.term.SetEnabled(true);
    EXPECT_TRUE(term->isActive());
    d.term.ForceJournal();
    EXPECT_TRUE(journal->isActive());

    d.term.DropRequests();
    EXPECT_EQ(d.term.GetRequest(TDravel25::rqTerm), nullptr);
    d.term.SendCommand(1); // no request any more: nothing to pass it to
}

TEST(VesTermTurns, ReadersAlternateWhenBothAreActive)
{
    // The second reader is set to function 3; the tests check only its function.
    VesTerm term(2);
    term.SetRead(3, 100, 4);
    std::vector<int> functions;
    for (int i = 0; i < 4; ++i) {
        functions.push_back(readRange(request(term)).function);
        term.HandleResponse(nullptr, 0);
    }
    // With both readers active, turns alternate, starting with the function-4 live read.
    EXPECT_EQ(functions, (std::vector<int>{4, 3, 4, 3}));

    term.Reader1().setActive(false);
    EXPECT_EQ(readRange(request(term)).function, 3);
    EXPECT_EQ(readRange(request(term)).function, 3);
    term.Reader2().setActive(false);
    // With both readers inactive, no request is built and an empty response is ignored.
    EXPECT_EQ(request(term).size(), 0u) << "nothing to read";
    term.HandleResponse(nullptr, 0); // no sub-request: nothing happens
}

namespace {
// Registers 0..39 of a "dravel-usd" terminal with a check value over live block and hour.
Regs usdImage(const LiveImage &live, std::uint32_t counter, bool breakCheck)
{
    // The hour follows the 24-register live block: Summ as a double in 24..27, low word first,
    // then counter at 28, stopped at 30, worked at 32, and the date in 34..37. The check value
    // sits at 38..39.
    Regs r = live.regs(40);
    const double summ = 67.036;
    const auto bits = std::bit_cast<std::uint64_t>(summ);
    for (int i = 0; i < 4; ++i)
        r[static_cast<std::size_t>(24 + i)] = static_cast<std::uint16_t>(bits >> (16 * i));
    putU32(r, 28, counter);
    putU32(r, 30, 120);
    putU32(r, 32, 1681);
    r[34] = 2024;
    r[35] = 3;
    r[36] = 15;
    r[37] = 7;
    // The check value covers registers 0..37 in memory order, each low byte first, not in the
    // big-endian wire order.
    const Bytes bytes = memoryBytes(r, 0, 38);
    std::uint32_t crc = TKeyedCrc32::Of(bytes.data(), bytes.size());
    // Flipping one bit of the stored value makes it disagree with the data.
    if (breakCheck)
        crc ^= 1;
    putU32(r, 38, crc);
    return r;
}
} // namespace

TEST(DravelUsdDriver, CheckValueGuardsLiveAndHour)
{
    Built<TDravelUsd> d;
    d.term.SetAddress(4);
    d.build();
    VesTerm *term = d.terminal();
    const ReadRange rr = readRange(request(*term));
    EXPECT_EQ(rr.start, 0);
    EXPECT_EQ(rr.count, 40);

    LiveImage image;
    answer(*term, readAnswer(4, 4, usdImage(image, 7654321, false)));
    d.term.ReadValues();
    EXPECT_EQ(d.term.Live().CounterLo, image.counterLo);
    EXPECT_FLOAT_EQ(d.term.Live().Productivity, image.productivity);
    EXPECT_EQ(d.term.Live().Alarms, image.alarms);
    const THourStat &h = d.term.HourStat();
    // This family sends the sum already in tonnes as a double, so no kg scaling applies.
    EXPECT_DOUBLE_EQ(h.Summ, 67.036);
    EXPECT_EQ(h.FCounter, 7654321u);
    EXPECT_EQ(h.Stopped, 120u);
    // Worked time is taken from register 32 as sent, not derived from minutes as in the other
    // family.
    EXPECT_EQ(h.Worked, 1681u);
    EXPECT_EQ(h.Year, 2024);
    EXPECT_EQ(h.Month, 3);
    EXPECT_EQ(h.Day, 15);
    EXPECT_EQ(h.Hour, 7);
    EXPECT_TRUE(h.IsValid());

    // Counters at and past the edges of the valid range come through as the terminal sent them; only
    // the records' validity tells them apart.
    const std::pair<std::uint32_t, bool> counters[] = {
        {1, true}, {999999999, true}, {0, false}, {1000000000u, false}};
    // Each pass builds a fresh image with a correct check value, so only the counter's range
    // decides validity.
    for (auto [counter, valid] : counters) {
        LiveImage edge;
        edge.counterLo = counter;
        request(*term);
        answer(*term, readAnswer(4, 4, usdImage(edge, counter, false)));
        d.term.ReadValues();
        EXPECT_EQ(d.term.Live().CounterLo, counter);
        EXPECT_EQ(d.term.Live().IsValid(), valid) << counter;
        EXPECT_EQ(d.term.HourStat().IsValid(), valid) << counter;
    }

    // A damaged check value, or any register changed after it was computed: all dropped.
    request(*term);
    answer(*term, readAnswer(4, 4, usdImage(image, 7654321, true)));
    d.term.ReadValues();
    EXPECT_EQ(d.term.Live().CounterLo, 0u);
    EXPECT_EQ(d.term.HourStat().FCounter, 0u);

    Regs tampered = usdImage(image, 7654321, false);
    // The state register changes after the check value was computed, so the check fails.
    tampered[21] ^= 0x0100;
    request(*term);
    answer(*term, readAnswer(4, 4, tampered));
    d.term.ReadValues();
    EXPECT_EQ(d.term.Live().CounterLo, 0u);

    // A short answer (only the live block) cannot be checked either.
    const Regs full = usdImage(image, 7654321, false);
    request(*term);
    // With only 24 registers the check-value registers are absent.
    answer(*term, readAnswer(4, 4, Regs(full.begin(), full.begin() + 24)));
    d.term.ReadValues();
    EXPECT_EQ(d.term.Live().CounterLo, 0u);

    // Disabled: nothing shown.
    request(*term);
    answer(*term, readAnswer(4, 4, full));
    // Disabling between the answer and `ReadValues` is enough to drop the values.
    d.term.SetEnabled(false);
    d.term.ReadValues();
    EXPECT_EQ(d.term.Live().CounterLo, 0u);
    EXPECT_EQ(d.term.HourStat().FCounter, 0u);
}

TEST(DravelUsdDriver, RequestsTriggersAndConfigurationRegister)
{
    // By these cases, config register 0 builds no config writer, time sync builds the clock
    // request, and journal 1 builds no journal reader while 72 and 2 do.
    struct Case
    {
        int configReg;
        bool syncTime;
        int journal;
        bool config, clock, journalReader;
    } cases[] = {{0, false, 72, false, false, true},
                 {0x55, true, 1, true, true, false},
                 {3, true, 2, true, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.configReg);
        Built<TDravelUsd> d;
        d.term.SetConfigReg(c.configReg);
        d.term.SetSyncTime(c.syncTime);
        d.term.SetJournal(c.journal);
        d.build();
        EXPECT_EQ(d.term.GetRequest(TDravelUsd::rqConfig) != nullptr, c.config);
        EXPECT_EQ(d.term.GetRequest(TDravelUsd::rqClock) != nullptr, c.clock);
        EXPECT_EQ(d.term.GetRequest(TDravelUsd::rqJournal) != nullptr, c.journalReader);
        d.term.Trigger(TDravel::tfConfig | TDravel::tfJournal | TDravel::tfClock);
        if (auto *writer = dynamic_cast<RegWriter *>(d.term.GetRequest(TDravelUsd::rqConfig))) {
            // The config writer targets address 255 and writes the configured value into register
            // 0 with function 6; the cases keep that value below 256, so it fits the low byte.
            EXPECT_EQ(writer->address(), 255);
            EXPECT_EQ(request(*writer), (Bytes{255, 6, 0, 0, 0, static_cast<std::uint8_t>(c.configReg)}));
        }
        if (c.journalReader) {
            EXPECT_TRUE(d.term.GetJournal()->isActive());
        }
    }
}
