// Conveyor production statistics with an injected clock: minute production, the live hour record,
// journal hours, and the two queues they feed.

#include "TClock.h"
#include "TConveyer.h"
#include "TDataModuleField.h"
#include "TDravel.h"
#include "TFieldClock.h"
#include "TJournal.h"
#include "TSrConfigPaths.h"
#include "TStatQueues.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <tuple>

namespace {
// A journal whose records the test writes and whose reads it completes.
class ScriptedJournal : public TJournal
{
public:
    explicit ScriptedJournal(int size) : TJournal(1, size) {}
    int RecordsRead() const override { return Size(); }
    void set(int i, const TJournalRecord &r) { recordAt(i) = r; }
    void finish() { completeRead(); }
};

// A terminal whose records the test sets directly.
class ScriptedTerm : public TDravel
{
public:
    TJournal *GetJournal() const override { return journal.get(); }
    std::unique_ptr<ScriptedJournal> journal;
};

TJournalRecord journalHour(int y, int m, int d, int h, std::uint32_t counter, std::uint32_t kg = 1500)
{
    TJournalRecord r;
    r.Year = static_cast<std::uint16_t>(y);
    r.Month = static_cast<std::uint16_t>(m);
    r.Day = static_cast<std::uint16_t>(d);
    r.Hour = static_cast<std::uint16_t>(h);
    r.Counter = counter;
    r.SummKg = kg;
    r.Stopped = 300;
    r.Worked = 3300;
    return r;
}

using HourKey = std::tuple<int, int, int, int, int>; // conveyor, year, month, day, hour
HourKey keyOf(const TConvHourStat &s)
{
    return {s.ConvId, s.Stat.Year, s.Stat.Month, s.Stat.Day, s.Stat.Hour};
}

class ConvStat : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto now = m_now;
        TClock::setSource([now] { return *now; });
        TStatQueues::SetHourSink([this](const TConvHourStat &s) { hours.push_back(s); });
        TStatQueues::SetMinuteSink([this](const TConvMinuteStat &s) { minutes.push_back(s); });
        conv.SetConvId(5);
        conv.SetTerm(&term);
    }
    void TearDown() override
    {
        TClock::setSource(nullptr);
        TStatQueues::SetHourSink(nullptr);
        TStatQueues::SetMinuteSink(nullptr);
    }

    // Starts the statistics clock at t: nothing has changed yet.
    void start(const QDateTime &t)
    {
        *m_now = t;
        clock.Reset();
    }
    // One processing cycle at t.
    void cycle(const QDateTime &t)
    {
        *m_now = t;
        clock.Advance();
        conv.Update(clock);
    }
    void terminalHour(const QDate &d, int h, std::uint32_t counter, double summ = 2.5)
    {
        THourStat &s = term.HourStat();
        s.Year = static_cast<std::uint16_t>(d.year());
        s.Month = static_cast<std::uint16_t>(d.month());
        s.Day = static_cast<std::uint16_t>(d.day());
        s.Hour = static_cast<std::uint16_t>(h);
        s.FCounter = counter;
        s.Summ = summ;
        s.Worked = 1200;
    }

    std::shared_ptr<QDateTime> m_now =
        std::make_shared<QDateTime>(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    TFieldClock clock;
    ScriptedTerm term;
    TConveyer conv;
    std::vector<TConvHourStat> hours;
    std::vector<TConvMinuteStat> minutes;
};

QDateTime at(int h, int m, int s = 0, QDate d = QDate(2024, 3, 15))
{
    return QDateTime(d, QTime(h, m, s));
}

// The field module of an empty configuration root, for the lines the statistics write to the
// system log.
class MonitorLog
{
public:
    MonitorLog()
    {
        m_saved = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        ResetConfigRootForTests();
        m_form = std::make_unique<TDataModuleField>();
    }
    ~MonitorLog()
    {
        m_form.reset();
        QDir::setCurrent(m_saved);
        ResetConfigRootForTests();
    }
    // The log lines without their time stamps.
    QStringList texts() const
    {
        QStringList out;
        for (const QString &line : m_form->LogLines())
            out << line.section(QStringLiteral(" | "), 1);
        return out;
    }

private:
    QTemporaryDir m_dir;
    QString m_saved;
    std::unique_ptr<TDataModuleField> m_form;
};
} // namespace

TEST(ConveyerRules, MinuteSpanIsADivisorOfTheHour)
{
    const std::pair<int, int> cases[] = {{-5, 0},  {0, 0},   {1, 1},   {7, 7},   {8, 8},
                                         {9, 10},  {10, 10}, {11, 12}, {13, 15}, {15, 15},
                                         {16, 20}, {20, 20}, {21, 30}, {45, 30}};
    TConveyer conv;
    for (auto [in, out] : cases) {
        conv.SetMinuteSpan(in);
        EXPECT_EQ(conv.MinuteSpan(), out) << in;
    }
}

TEST(ConveyerRules, CounterDifference)
{
    struct Case
    {
        std::uint32_t prev, cur, diff;
    } cases[] = {
        {1000, 1500, 500},     {999999995, 3, 8}, // wrapped at 1 000 000 000
        {500, 495, 0},                            // a small step back is jitter
        {500, 491, 0},                            // 9 kg back is still jitter,
        {500, 490, 999999990},                    // 10 kg back is a wrap
        {500, 400, 999999900},                    // taken as a wrap; the conveyor drops it as a jump
    };
    for (const Case &c : cases)
        EXPECT_EQ(TConveyer::CounterDiff(c.prev, c.cur), c.diff) << c.prev << " -> " << c.cur;
}

TEST_F(ConvStat, FifteenMinuteInterval)
{
    conv.SetMinuteSpan(15);
    start(at(10, 0, 30));
    std::uint32_t counter = 1000;
    for (QDateTime t = at(10, 0, 30); t <= at(10, 15); t = t.addSecs(30)) {
        term.Live().CounterLo = counter;
        cycle(t);
        if (t < at(10, 14, 30))
            counter += 87; // 28 steps up to 10:14:30 ...
        else
            counter = 3500; // ... 2500 kg in all
    }
    ASSERT_EQ(minutes.size(), 1u);
    const TConvMinuteStat &m = minutes[0];
    EXPECT_EQ(m.ConvId, 5);
    EXPECT_DOUBLE_EQ(m.Prod, 10.0) << "2500 kg in 15 minutes is 10 t/h";
    EXPECT_EQ(m.Span, 15);
    EXPECT_EQ(std::make_tuple(m.Year, m.Month, m.Day, m.Hour, m.Minute),
              std::make_tuple(std::uint16_t(2024), std::uint16_t(3), std::uint16_t(15), std::uint16_t(10),
                              std::uint16_t(15)));
    EXPECT_EQ(conv.AccumulatedKg(), 0u);
}

TEST_F(ConvStat, SevenMinuteSpanRunsToTheFullHour)
{
    conv.SetMinuteSpan(7);
    start(at(10, 0, 30));
    std::uint32_t counter = 5000;
    for (QDateTime t = at(10, 0, 30); t <= at(11, 0, 30); t = t.addSecs(30)) {
        counter += 10;
        term.Live().CounterLo = counter;
        cycle(t);
    }
    std::vector<int> at;
    for (const auto &m : minutes)
        at.push_back(m.Minute);
    EXPECT_EQ(at, (std::vector<int>{7, 14, 21, 28, 35, 42, 49, 56, 0}));
    // 10:56:30 .. 11:00:00 is 8 cycles of 10 kg, scaled by 60 div 7 = 8.
    EXPECT_NEAR(minutes.back().Prod, 80 * 0.001 * 8, 1e-12);
    EXPECT_EQ(minutes.back().Hour, 11);
    // A full interval: 14 cycles of 10 kg.
    EXPECT_NEAR(minutes[1].Prod, 140 * 0.001 * 8, 1e-12);
}

TEST_F(ConvStat, WrapJumpAndMissingCounter)
{
    conv.SetMinuteSpan(1);
    start(at(10, 0, 10));
    const std::pair<int, std::uint32_t> steps[] = {
        {20, 999999995}, {30, 3},   // wrap: 8 kg
        {40, 500},       {45, 400}, // 497 kg, then a jump back: taken as a wrap of 999 999 900 and dropped
        {50, 450},                  // 50 kg
    };
    for (auto [sec, c] : steps) {
        term.Live().CounterLo = c;
        cycle(at(10, 0, sec));
    }
    EXPECT_EQ(conv.PrevCounter(), 450u);
    cycle(at(10, 1, 0));
    ASSERT_EQ(minutes.size(), 1u);
    EXPECT_NEAR(minutes[0].Prod, (8 + 497 + 50) * 0.001 * 60, 1e-9);

    // An interval without a valid counter emits nothing and restarts from zero.
    TConveyer idle;
    idle.SetMinuteSpan(1);
    idle.SetTerm(&term);
    term.Live().CounterLo = 0;
    minutes.clear();
    for (int s = 10; s <= 60; s += 10) {
        *m_now = at(10, 1, 0).addSecs(s);
        clock.Advance();
        idle.Update(clock);
    }
    EXPECT_TRUE(minutes.empty());
    EXPECT_EQ(idle.Live().CounterLo, 0u);
}

TEST_F(ConvStat, LiveCopyOnlyWhenValid)
{
    start(at(10, 0));
    term.Live().CounterLo = 42;
    term.Live().Productivity = 250.5f;
    cycle(at(10, 0, 1));
    EXPECT_EQ(conv.Live().CounterLo, 42u);
    EXPECT_FLOAT_EQ(conv.Live().Productivity, 250.5f);
    term.Live().CounterLo = 1000000000u;
    cycle(at(10, 0, 2));
    EXPECT_EQ(conv.Live().CounterLo, 0u);
    EXPECT_FLOAT_EQ(conv.Live().Productivity, 0.0f);

    TConveyer unlinked;
    unlinked.Update(clock); // no terminal: nothing happens
    EXPECT_EQ(unlinked.Live().CounterLo, 0u);
}

TEST_F(ConvStat, HourRecordOncePerConveyorAndHourWithALaggingTerminal)
{
    TConveyer second;
    second.SetConvId(6);
    second.SetTerm(&term);
    auto both = [&](const QDateTime &t) {
        *m_now = t;
        clock.Advance();
        conv.Update(clock);
        second.Update(clock);
    };
    start(at(10, 58));
    // The terminal's clock runs five minutes behind: it reports 10 o'clock until 11:05.
    for (QDateTime t = at(10, 58, 20); t <= at(11, 10); t = t.addSecs(20)) {
        const QDateTime terminalTime = t.addSecs(-300);
        terminalHour(terminalTime.date(), terminalTime.time().hour(), 100000 + terminalTime.time().minute());
        both(t);
        if (t > at(11, 0) && t < at(11, 5)) {
            EXPECT_EQ(conv.CurrentHour().FCounter, 0u) << "10 o'clock does not match the key 11";
        }
    }
    ASSERT_EQ(hours.size(), 2u);
    EXPECT_EQ(keyOf(hours[0]), HourKey(5, 2024, 3, 15, 10));
    EXPECT_EQ(keyOf(hours[1]), HourKey(6, 2024, 3, 15, 10));
    EXPECT_EQ(hours[0].Stat.FCounter, 100000u + 54) << "the last figures read for 10 o'clock at 11:00:00";
    EXPECT_EQ(conv.CurrentHour().Hour, 11);
    EXPECT_EQ(conv.StoredHour().Hour, 11);

    hours.clear();
    for (QDateTime t = at(11, 59, 40); t <= at(12, 0, 40); t = t.addSecs(20)) {
        terminalHour(t.date(), t.time().hour(), 200000);
        both(t);
    }
    EXPECT_EQ(hours.size(), 2u) << "once per conveyor at noon";
}

TEST_F(ConvStat, HourChangeAcrossMidnightMonthEndAndLeapDay)
{
    struct Case
    {
        QDateTime last, next;
    } cases[] = {
        {QDateTime(QDate(2024, 2, 28), QTime(23, 59, 50)), QDateTime(QDate(2024, 2, 29), QTime(0, 0, 10))},
        {QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)), QDateTime(QDate(2024, 3, 1), QTime(0, 0, 0))},
        {QDateTime(QDate(2023, 4, 30), QTime(23, 59, 50)), QDateTime(QDate(2023, 5, 1), QTime(0, 0, 5))},
        {QDateTime(QDate(2024, 12, 31), QTime(23, 59, 50)), QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.last.toString(Qt::ISODate).toStdString());
        hours.clear();
        start(c.last.addSecs(-5));
        terminalHour(c.last.date(), 23, 777);
        cycle(c.last);
        terminalHour(c.next.date(), 0, 778);
        cycle(c.next);
        ASSERT_EQ(hours.size(), 1u);
        EXPECT_EQ(keyOf(hours[0]),
                  HourKey(5, c.last.date().year(), c.last.date().month(), c.last.date().day(), 23));
        EXPECT_EQ(conv.CurrentHour().Day, c.next.date().day());
        EXPECT_EQ(conv.CurrentHour().FCounter, 778u);
        cycle(c.next.addSecs(1));
        EXPECT_EQ(hours.size(), 1u);
    }
}

TEST_F(ConvStat, SaveHourOffEmitsNoLiveHourButJournalHours)
{
    conv.SetSaveHour(false);
    term.journal = std::make_unique<ScriptedJournal>(2);
    term.journal->set(0, journalHour(2024, 3, 15, 10, 5000));
    start(at(10, 59, 50));
    terminalHour(QDate(2024, 3, 15), 10, 4000);
    cycle(at(10, 59, 55));
    EXPECT_EQ(conv.CurrentHour().FCounter, 4000u);
    term.HourStat().Clear();
    cycle(at(10, 59, 58));
    EXPECT_EQ(conv.CurrentHour().FCounter, 0u) << "invalid terminal hour with SaveHour off: figures cleared";
    EXPECT_EQ(conv.CurrentHour().Hour, 10) << "the date stays";
    cycle(at(11, 0, 5));
    EXPECT_TRUE(hours.empty());
    term.journal->finish();
    cycle(at(11, 0, 10));
    ASSERT_EQ(hours.size(), 1u);
    EXPECT_EQ(keyOf(hours[0]), HourKey(5, 2024, 3, 15, 10));
}

TEST_F(ConvStat, JournalEmitsValidPastHoursOncePerRead)
{
    term.journal = std::make_unique<ScriptedJournal>(8);
    ScriptedJournal &j = *term.journal;
    j.set(0, journalHour(2024, 3, 15, 11, 9000));       // the hour in progress
    j.set(1, journalHour(2024, 3, 15, 10, 8000, 2500)); // complete
    j.set(2, journalHour(2024, 3, 15, 9, 7000));        // complete
    j.set(3, journalHour(2024, 3, 15, 8, 0));           // no counter: invalid
    j.set(4, journalHour(2024, 3, 14, 23, 6000));       // yesterday
    j.set(5, journalHour(2024, 3, 15, 12, 9500));       // a terminal clock ahead
    j.set(6, journalHour(2023, 2, 29, 5, 100));         // passes the record rule, but no such day
    j.set(7, journalHour(2024, 2, 30, 5, 100));         // invalid date
    start(at(11, 19));
    cycle(at(11, 19, 30));
    EXPECT_TRUE(hours.empty()) << "no read completed yet";

    j.finish();
    cycle(at(11, 20));
    std::vector<HourKey> keys;
    for (const auto &h : hours)
        keys.push_back(keyOf(h));
    EXPECT_EQ(keys, (std::vector<HourKey>{{5, 2024, 3, 15, 10}, {5, 2024, 3, 15, 9}, {5, 2024, 3, 14, 23}}));
    EXPECT_DOUBLE_EQ(hours[0].Stat.Summ, 2.5);
    EXPECT_EQ(hours[0].Stat.FCounter, 8000u);
    EXPECT_EQ(hours[0].Stat.Stopped, 300u);
    EXPECT_EQ(hours[0].Stat.Worked, 3300u);

    cycle(at(11, 20, 30));
    EXPECT_EQ(hours.size(), 3u) << "the same read is emitted once";

    // A forced read that restarts and completes between two cycles is still a new read.
    j.Restart();
    j.finish();
    cycle(at(11, 21));
    EXPECT_EQ(hours.size(), 6u);
}

TEST_F(ConvStat, JournalAfterAGapBackFillsTheMissingHours)
{
    term.journal = std::make_unique<ScriptedJournal>(6);
    start(at(5, 59, 50));
    terminalHour(QDate(2024, 3, 15), 5, 1000);
    cycle(at(5, 59, 55));
    terminalHour(QDate(2024, 3, 15), 6, 1100);
    cycle(at(6, 0, 5)); // 5 o'clock emitted live
    cycle(at(6, 30));

    // The program stood still from 06:30 to 11:20; the terminal kept its journal.
    for (int i = 0; i < 6; ++i)
        term.journal->set(i, journalHour(2024, 3, 15, 11 - i, 2000 - 100 * static_cast<std::uint32_t>(i)));
    terminalHour(QDate(2024, 3, 15), 11, 2000);
    cycle(at(11, 20)); // the hour changed: the stored 6 o'clock goes out
    term.journal->finish();
    cycle(at(11, 20, 30));

    std::set<int> emitted;
    for (const auto &h : hours)
        emitted.insert(h.Stat.Hour);
    EXPECT_EQ(emitted, (std::set<int>{5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(hours.size(), 7u) << "6 o'clock twice: from the live record and from the journal";
}

// 2 500 t/h over a 30-minute interval is 1 250 000 kg: a guard of 1 000 000 kg per interval took the
// big belt's normal production for a counter jump.
TEST_F(ConvStat, LongIntervalOfABigBeltIsCountedInFull)
{
    MonitorLog log;
    conv.SetMinuteSpan(30);
    start(at(10, 0, 5));
    std::uint32_t counter = 100000;
    term.Live().CounterLo = counter;
    cycle(at(10, 0, 10));
    for (int m = 1; m <= 30; ++m) {
        counter += 41667; // kg per minute at 2 500 t/h
        term.Live().CounterLo = counter;
        cycle(m < 30 ? at(10, m, 10) : at(10, 30, 0));
    }
    ASSERT_EQ(minutes.size(), 1u);
    // 30 x 41 667 kg = 1 250 010 kg in half an hour.
    EXPECT_NEAR(minutes[0].Prod, 2500.02, 1e-9);
    EXPECT_TRUE(log.texts().filter(QStringLiteral("скачок")).isEmpty());
}

TEST_F(ConvStat, JumpGuardGrowsWithTheIntervalAndLogsWhatItDrops)
{
    struct Case
    {
        int span;
        std::uint32_t step; // kg in one processing cycle
        bool counted;
    } cases[] = {
        {1, 1000000, true},    {1, 1000001, false},  {15, 15000000, true},
        {15, 15000001, false}, {30, 30000000, true}, {30, 999999900, false}, // 500 -> 400: set back
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.span << " min, " << c.step << " kg");
        MonitorLog log;
        TConveyer big;
        big.SetConvId(9);
        big.SetMinuteSpan(c.span);
        big.SetTerm(&term);
        start(at(10, 0, 5));
        const std::uint32_t from = c.step == 999999900 ? 500 : 1000;
        const std::uint32_t to = c.step == 999999900 ? 400 : from + c.step;
        term.Live().CounterLo = from;
        *m_now = at(10, 0, 10);
        clock.Advance();
        big.Update(clock);
        term.Live().CounterLo = to;
        *m_now = at(10, 0, 20);
        clock.Advance();
        big.Update(clock);
        EXPECT_EQ(big.AccumulatedKg(), c.counted ? c.step : 0u);
        EXPECT_EQ(big.PrevCounter(), to) << "the counter moves on either way";
        const QStringList jumps = log.texts().filter(QStringLiteral("Конвейер 9: скачок счетчика"));
        EXPECT_EQ(jumps.size(), c.counted ? 0 : 1);
        if (!c.counted && !jumps.isEmpty()) {
            // The log gives the signed jump: a counter set back is a drop, not a wrap.
            const qint64 jump = qint64(to) - qint64(from);
            EXPECT_TRUE(jumps[0].contains(QStringLiteral("(%1 кг)").arg(jump))) << jumps[0].toStdString();
        }
    }
}

// Offline the terminal gives no counter: the intervals bring zero production (the last counter stays
// valid); when it comes back the counter has moved by what the belt carried meanwhile, which is added
// when the guard allows it and dropped otherwise.
TEST_F(ConvStat, TerminalOfflineAndBack)
{
    struct Case
    {
        std::uint32_t carriedKg; // while offline
        bool added;
    } cases[] = {{4000, true}, {5000001, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.carriedKg);
        MonitorLog log;
        minutes.clear();
        TConveyer belt;
        belt.SetConvId(7);
        belt.SetMinuteSpan(5);
        belt.SetTerm(&term);
        auto run = [&](const QDateTime &t) {
            *m_now = t;
            clock.Advance();
            belt.Update(clock);
        };
        start(at(10, 0, 5));
        std::uint32_t counter = 20000;
        for (QDateTime t = at(10, 0, 10); t < at(10, 5, 0); t = t.addSecs(30)) {
            counter += 100;
            term.Live().CounterLo = counter;
            run(t);
        }
        // Offline from 10:05 to 10:15.
        for (QDateTime t = at(10, 5, 0); t < at(10, 15, 0); t = t.addSecs(30)) {
            term.Live().Clear();
            run(t);
        }
        counter += c.carriedKg;
        term.Live().CounterLo = counter;
        run(at(10, 15, 0));
        term.Live().CounterLo = counter + 100;
        run(at(10, 16, 0));
        run(at(10, 20, 0));
        std::vector<std::pair<int, double>> got;
        for (const auto &m : minutes)
            got.emplace_back(m.Minute, m.Prod);
        ASSERT_EQ(got.size(), 4u);
        // 10:00 .. 10:05: 9 steps of 100 kg after the first reading (900 kg in 5 minutes, 10.8 t/h).
        EXPECT_EQ(got[0].first, 5);
        EXPECT_NEAR(got[0].second, 0.9 * 12, 1e-9);
        EXPECT_EQ(got[1], std::make_pair(10, 0.0));
        // The cycle at 10:15 ends the 10:10 interval after counting the return.
        EXPECT_EQ(got[2].first, 15);
        EXPECT_NEAR(got[2].second, c.added ? c.carriedKg * 0.001 * 12 : 0.0, 1e-9);
        EXPECT_EQ(got[3].first, 20);
        EXPECT_NEAR(got[3].second, 0.1 * 12, 1e-9);
        EXPECT_EQ(log.texts().filter(QStringLiteral("Конвейер 7: скачок счетчика")).size(), c.added ? 0 : 1);
    }
}

// A journal day that the calendar lacks cannot be stored: each such hour is named in the system log
// with its conveyor and the date as the terminal gave it, and counted.
TEST_F(ConvStat, HourOfADayThatDoesNotExistIsLoggedAndCounted)
{
    MonitorLog log;
    term.journal = std::make_unique<ScriptedJournal>(3);
    ScriptedJournal &j = *term.journal;
    j.set(0, journalHour(2024, 3, 15, 10, 8000));
    j.set(1, journalHour(2023, 2, 29, 5, 100));
    j.set(2, journalHour(2021, 2, 29, 23, 200));
    const int before = TStatQueues::ImpossibleDayCount();
    start(at(11, 19));
    j.finish();
    cycle(at(11, 20));
    ASSERT_EQ(hours.size(), 1u);
    EXPECT_EQ(TStatQueues::ImpossibleDayCount(), before + 2);
    const QStringList lines = log.texts().filter(QStringLiteral("несуществующей датой"));
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("Конвейер 5: часовая запись с несуществующей датой 29.02.2023 5 ч "
                                          "отброшена (всего отброшено %1)")
                               .arg(before + 1),
                           QStringLiteral("Конвейер 5: часовая запись с несуществующей датой 29.02.2021 23 ч "
                                          "отброшена (всего отброшено %1)")
                               .arg(before + 2)}));
}
