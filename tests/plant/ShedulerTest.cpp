/*
 * Tests how TSheduler picks and walks duties when the clock is fixed. setNow puts a fixed moment
 * into TClock, and make fills a scheduler with duties in table order. Each duty has a start hour
 * relative to midnight, a length in hours and a title. The tests check which duty SelectCurrent
 * picks, how SelectNext and SelectPrev step along the timeline, how fields are clamped, and the
 * hour labels. Item 0 of every table is the whole day: the tests expect it only when no other
 * shift holds now, and expect plain stepping never to land on it.
 */
#include "SrDateTime.h"
#include "TClock.h"
#include "TSheduler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// One row of a duty table: start hour (negative places the start on the previous evening), length
// in hours and UTF-8 title.
struct Shift
{
    int begin;
    int hours;
    const char *title;
};

// Builds a moment from date and time parts, so at(2024, 3, 10, 3) is 10 March 2024 03:00; the
// tests add 1 to such a value to move one calendar day.
TDateTime at(int y, int mo, int d, int h, int mi = 0, int s = 0, int ms = 0)
{
    return SrDateTime::encodeDate(y, mo, d) + SrDateTime::encodeTime(h, mi, s, ms);
}

std::string text(TDateTime t)
{
    // Date and time apart: no time zone rule may move a wall-clock moment.
    const QString s = SrDateTime::toDate(t).toString(Qt::ISODate) + QLatin1Char(' ') +
                      SrDateTime::toTime(t).toString(QStringLiteral("hh:mm:ss.zzz"));
    return s.toStdString();
}

class ShedulerTest : public ::testing::Test
{
protected:
    // Empties the clock source after each test so that a moment fixed by setNow does not carry
    // into the next test.
    void TearDown() override { TClock::setSource({}); }

    // The QDateTime is converted once and captured by value, so every clock read during the test
    // returns this same moment.
    void setNow(TDateTime t)
    {
        const QDateTime dt = SrDateTime::toQDateTime(t);
        TClock::setSource([dt] { return dt; });
    }

    // Duties are added in table order, so a row's position in the vector is its ItemIndex and the
    // first row is item 0.
    std::unique_ptr<TSheduler> make(const std::vector<Shift> &items)
    {
        auto s = std::make_unique<TSheduler>();
        for (const Shift &i : items) {
            TDuty *d = s->add();
            d->SetBegin(i.begin);
            d->SetHours(i.hours);
            d->SetTitle(QString::fromUtf8(i.title));
        }
        return s;
    }

    // Times are compared as text at millisecond precision, so two values that differ by less than
    // a millisecond compare equal. A failed ASSERT here returns only from this helper.
    static void expectSelection(const TSheduler &s, int index, TDateTime start, TDateTime end)
    {
        EXPECT_EQ(s.ItemIndex(), index);
        ASSERT_NE(s.CurrentItem(), nullptr);
        EXPECT_EQ(text(s.CurrentItem()->Start()), text(start));
        EXPECT_EQ(text(s.CurrentItem()->End()), text(end));
    }
};

// Whole day, then 08:00 to 20:00 and 20:00 to 08:00 of the next morning.
const std::vector<Shift> kDayNight = {{0, 24, "Сутки"}, {8, 12, "Дневная"}, {20, 12, "Ночная"}};
// Both 12-hour and 24-hour shifts start at -4, that is 20:00 of the evening before; the second
// shift runs 08:00 to 20:00.
const std::vector<Shift> kEvening = {{-4, 24, "Сутки"}, {-4, 12, "Первая"}, {8, 12, "Вторая"}};
// Only 08:00 to 16:00 is covered by a shift, which leaves the night without one.
const std::vector<Shift> kGap = {{0, 24, "Сутки"}, {8, 8, "Дневная"}};
} // namespace

// Begin is clamped to -23..23 and Hours to 0..24. A begin of -23 lies on the previous day, one
// hour after its midnight (24 - 23 = 1), hence an offset of 01:00.
TEST_F(ShedulerTest, DutyClampsAndDerivesOffsets)
{
    TSheduler s;
    TDuty *d = s.add();
    d->SetBegin(30);
    EXPECT_EQ(d->Begin(), 23);
    d->SetBegin(-30);
    EXPECT_EQ(d->Begin(), -23);
    EXPECT_TRUE(d->PrevDay());
    EXPECT_EQ(text(d->BeginOffset()), text(SrDateTime::encodeTime(1, 0, 0)));
    d->SetHours(25);
    EXPECT_EQ(d->Hours(), 24);
    d->SetHours(-1);
    EXPECT_EQ(d->Hours(), 0);
    // A zero-length item contains nothing, not even its own start.
    d->PlaceOnDay(SrDateTime::encodeDate(2024, 3, 10));
    EXPECT_FALSE(d->Contains(d->Start()));
}

// Checks midnight, mid-afternoon and the last millisecond of a year: the lone default item must
// run from today's midnight to the next one, and Day must equal today's date.
TEST_F(ShedulerTest, DefaultItemSelectsTodayFromMidnight)
{
    for (const TDateTime now :
         {at(2024, 3, 10, 0, 0), at(2024, 3, 10, 13, 37), at(2024, 12, 31, 23, 59, 59, 999)}) {
        setNow(now);
        TSheduler s;
        s.AddDefault();
        s.SelectCurrent();
        const TDateTime today = SrDateTime::dateOf(now);
        expectSelection(s, 0, today, today + 1);
        EXPECT_EQ(s.CurrentItem()->Title(), QStringLiteral("Сутки"));
        EXPECT_EQ(s.Day(), today);
    }
}

// day is the date the schedule files the selected shift under; for kEvening that is the day after
// the shift starts.
struct CurrentCase
{
    const std::vector<Shift> *items;
    TDateTime now;
    int index;
    TDateTime start, end, day;
};

class ShedulerCurrentTest : public ShedulerTest, public ::testing::WithParamInterface<CurrentCase>
{
};

TEST_P(ShedulerCurrentTest, SelectsTheShiftHoldingNow)
{
    const CurrentCase &c = GetParam();
    setNow(c.now);
    auto s = make(*c.items);
    s->SelectCurrent();
    expectSelection(*s, c.index, c.start, c.end);
    EXPECT_EQ(text(s->Day()), text(c.day));
}

INSTANTIATE_TEST_SUITE_P(Table, ShedulerCurrentTest,
                         ::testing::Values(
                             // 03:00 belongs to the night shift that started the evening before.
                             CurrentCase{&kDayNight, at(2024, 3, 10, 3), 2, at(2024, 3, 9, 20),
                                         at(2024, 3, 10, 8), at(2024, 3, 9, 0)},
                             // Half-open: the boundary moment belongs to the shift that starts then.
                             CurrentCase{&kDayNight, at(2024, 3, 10, 8), 1, at(2024, 3, 10, 8),
                                         at(2024, 3, 10, 20), at(2024, 3, 10, 0)},
                             CurrentCase{&kDayNight, at(2024, 3, 10, 19, 59, 59, 999), 1, at(2024, 3, 10, 8),
                                         at(2024, 3, 10, 20), at(2024, 3, 10, 0)},
                             CurrentCase{&kDayNight, at(2024, 3, 10, 20), 2, at(2024, 3, 10, 20),
                                         at(2024, 3, 11, 8), at(2024, 3, 10, 0)},
                             // Month end, leap day and year end.
                             CurrentCase{&kDayNight, at(2024, 3, 1, 3), 2, at(2024, 2, 29, 20),
                                         at(2024, 3, 1, 8), at(2024, 2, 29, 0)},
                             CurrentCase{&kDayNight, at(2023, 3, 1, 3), 2, at(2023, 2, 28, 20),
                                         at(2023, 3, 1, 8), at(2023, 2, 28, 0)},
                             CurrentCase{&kDayNight, at(2025, 1, 1, 2), 2, at(2024, 12, 31, 20),
                                         at(2025, 1, 1, 8), at(2024, 12, 31, 0)},
                             // A shift that starts the evening before belongs to the next day's schedule.
                             CurrentCase{&kEvening, at(2024, 3, 9, 21), 1, at(2024, 3, 9, 20),
                                         at(2024, 3, 10, 8), at(2024, 3, 10, 0)},
                             CurrentCase{&kEvening, at(2024, 2, 29, 21), 1, at(2024, 2, 29, 20),
                                         at(2024, 3, 1, 8), at(2024, 3, 1, 0)},
                             // No shift covers 03:00: the whole day of today.
                             CurrentCase{&kGap, at(2024, 3, 10, 3), 0, at(2024, 3, 10, 0), at(2024, 3, 11, 0),
                                         at(2024, 3, 10, 0)}));

// From the shift that began at 20:00 on 9 March, stepping back gives the day shift of 9 March,
// 08:00 to 20:00, and stepping forward returns to the same evening shift.
TEST_F(ShedulerTest, EveningShiftStepsBackAndForth)
{
    setNow(at(2024, 3, 9, 21));
    auto s = make(kEvening);
    s->SelectCurrent();
    s->SelectPrev();
    expectSelection(*s, 2, at(2024, 3, 9, 8), at(2024, 3, 9, 20));
    s->SelectNext();
    expectSelection(*s, 1, at(2024, 3, 9, 20), at(2024, 3, 10, 8));
}

// Walking shift by shift over years must give gapless, exact 12-hour intervals and never reach item 0;
// walking back must retrace the same intervals.
TEST_F(ShedulerTest, StepsAreContiguousAcrossMonthsAndLeapDays)
{
    // At 09:00 the day shift 08:00 to 20:00 is current. After 1500 twelve-hour steps the start
    // lies 750 days later: 2 days to the new year, 366 for 2024, 365 for 2025 and 17 more gives
    // 18.01.2026 08:00.
    setNow(at(2023, 12, 30, 9));
    auto s = make(kDayNight);
    s->SelectCurrent();
    std::vector<TDateTime> starts{s->CurrentItem()->Start()};
    for (int i = 0; i < 1500; ++i) {
        const TDateTime prevEnd = s->CurrentItem()->End();
        s->SelectNext();
        ASSERT_NE(s->ItemIndex(), 0);
        ASSERT_EQ(text(s->CurrentItem()->Start()), text(prevEnd)) << i;
        // Each start must be 08:00 or 20:00; any drift of an hour or of floating-point error would
        // break the modulo check.
        ASSERT_EQ(SrDateTime::hourOf(s->CurrentItem()->Start()) % 12, 8);
        starts.push_back(s->CurrentItem()->Start());
    }
    EXPECT_EQ(text(starts.back()), text(at(2026, 1, 18, 8))); // 1500 half-days after 30.12.2023 08:00
    // Starts from the one before the last and goes back to the first recorded start, checking each
    // interval again on the way.
    for (auto it = starts.rbegin() + 1; it != starts.rend(); ++it) {
        s->SelectPrev();
        ASSERT_NE(s->ItemIndex(), 0);
        ASSERT_EQ(text(s->CurrentItem()->Start()), text(*it));
    }
}

// Whole-day selection must step exactly one calendar day at a time, including through 29 February
// in a leap year.
TEST_F(ShedulerTest, WholeDayStepsByDays)
{
    setNow(at(2024, 2, 28, 15));
    auto s = make(kDayNight);
    s->SelectCurrent();
    s->SelectWholeDay();
    expectSelection(*s, 0, at(2024, 2, 28, 0), at(2024, 2, 29, 0));
    s->SelectNext();
    expectSelection(*s, 0, at(2024, 2, 29, 0), at(2024, 3, 1, 0));
    s->SelectNext();
    expectSelection(*s, 0, at(2024, 3, 1, 0), at(2024, 3, 2, 0));
    s->SelectPrev();
    s->SelectPrev();
    s->SelectPrev();
    expectSelection(*s, 0, at(2024, 2, 27, 0), at(2024, 2, 28, 0));
}

// The only real shift runs 22:00 to 10:00. At 09:00 on 10 March it is the one that began on 9
// March. With no second shift to step to, next and previous move it by whole days.
TEST_F(ShedulerTest, SingleShiftMovesByDays)
{
    setNow(at(2024, 3, 10, 9));
    auto s = make({{0, 24, "Сутки"}, {-2, 12, "Единственная"}});
    s->SelectCurrent();
    expectSelection(*s, 1, at(2024, 3, 9, 22), at(2024, 3, 10, 10));
    s->SelectNext();
    expectSelection(*s, 1, at(2024, 3, 10, 22), at(2024, 3, 11, 10));
    s->SelectPrev();
    s->SelectPrev();
    expectSelection(*s, 1, at(2024, 3, 8, 22), at(2024, 3, 9, 10));
}

// Indexes below zero or past the last item fall back to item 0. Selecting 2 first each time makes
// sure the fallback really changes the selection.
TEST_F(ShedulerTest, SelectItemOutOfRangeSelectsWholeDay)
{
    auto s = make(kDayNight);
    for (const int index : {-1, 3, 100}) {
        s->SelectItem(2);
        s->SelectItem(index);
        EXPECT_EQ(s->ItemIndex(), 0) << index;
    }
    // Items deleted behind the selection never leave it pointing past the list.
    s->SelectItem(2);
    s->Delete(2);
    ASSERT_NE(s->CurrentItem(), nullptr);
    EXPECT_EQ(s->ItemIndex(), 0);
    // After Clear there is no current item, HourLabel counts from midnight, and stepping in either
    // direction is only required to return without failing.
    s->Clear();
    EXPECT_EQ(s->CurrentItem(), nullptr);
    EXPECT_EQ(s->HourLabel(3), QStringLiteral("03:00"));
    s->SelectNext();
    s->SelectPrev();
}

// At 21:00 the night shift started at 20:00 is current. Label n is the start plus n hours, taken
// modulo 24, so 20 + 5 gives 01:00 and 20 + 12 gives 08:00.
TEST_F(ShedulerTest, HourLabelsCountFromTheShiftStart)
{
    setNow(at(2024, 3, 10, 21));
    auto s = make(kDayNight);
    s->SelectCurrent();
    EXPECT_EQ(s->HourLabel(0), QStringLiteral("20:00"));
    EXPECT_EQ(s->HourLabel(5), QStringLiteral("01:00"));
    EXPECT_EQ(s->HourLabel(12), QStringLiteral("08:00"));
}
