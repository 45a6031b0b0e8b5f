/*
 * Drives the interval selector frame through its shift, day, month, year and free modes and checks
 * the start and end it reports, its caption and which fields it shows. A schedule built from a
 * small shift table is attached with SetSheduler. The fixture replaces the clock source, so "now"
 * is fixed, and the message box answerer, so every message the frame raises is collected instead
 * of shown. Each test sets the fields or clicks the navigation buttons, then reads the interval
 * through GetInterval. GetInterval either fills start and end, or returns false with an error text
 * and leaves both untouched.
 */
#include "SrDateTime.h"
#include "TClock.h"
#include "TFrameTimeSelector.h"
#include "TMsgBox.h"
#include "TSheduler.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
// One schedule entry as make() feeds it to a TDuty: start hour, length in hours and title.
struct Shift
{
    // Start hour relative to the calendar day; a negative value starts on the previous evening, so
    // kEvening's -4 means 20:00 of the day before.
    int begin;
    int hours;
    const char *title;
};

// The first entry spans the whole production day and is not offered as a shift: the combo lists
// only the day shift, 08:00–20:00, and the night shift, 20:00 to 08:00 next day.
const std::vector<Shift> kDayNight = {{0, 24, "Сутки"}, {8, 12, "Дневная"}, {20, 12, "Ночная"}};
// A production day that begins at 20:00 of the previous calendar day: its first shift runs
// 20:00–08:00 and belongs to the later date, its second 08:00–20:00.
const std::vector<Shift> kEvening = {{-4, 24, "Сутки"}, {-4, 12, "Первая"}, {8, 12, "Вторая"}};

// Adds h whole hours to midnight of the date, so expected moments are written without any time
// conversion.
TDateTime at(int y, int mo, int d, int h = 0)
{
    return SrDateTime::encodeDate(y, mo, d) + h * SrDateTime::oneHour;
}

// Date and hour apart, so that no time zone rule can move a wall-clock moment.
std::string text(TDateTime t)
{
    // Milliseconds are kept, so a result off by a fraction of a second still fails the comparison.
    const QString s = SrDateTime::toDate(t).toString(Qt::ISODate) + QLatin1Char(' ') +
                      SrDateTime::toTime(t).toString(QStringLiteral("hh:mm:ss.zzz"));
    return s.toStdString();
}

class TimeSelectorTest : public ::testing::Test
{
protected:
    // Every message box the frame raises is answered Ok at once and its text recorded, so tests
    // can assert that a refusal was shown and that no other box was.
    void SetUp() override
    {
        TMsgBox::setAnswerer([this](const TMsgBox::Request &r) {
            messages.push_back(r.text);
            return QMessageBox::Ok;
        });
    }
    void TearDown() override
    {
        // Both hooks are cleared so neither the fixed moment nor the collector, which captures
        // this fixture, outlives the test.
        TClock::setSource({});
        TMsgBox::setAnswerer({});
    }

    static void setNow(TDateTime t)
    {
        // The moment is converted once and captured by value, so every clock read in the test
        // returns the same instant.
        const QDateTime dt = SrDateTime::toQDateTime(t);
        TClock::setSource([dt] { return dt; });
    }

    static std::unique_ptr<TSheduler> make(const std::vector<Shift> &items)
    {
        // Entries keep table order: entry 0 is the whole day, and combo index i shows entry i+1,
        // as the tests below assume.
        auto s = std::make_unique<TSheduler>();
        for (const Shift &i : items) {
            TDuty *d = s->add();
            d->SetBegin(i.begin);
            d->SetHours(i.hours);
            d->SetTitle(QString::fromUtf8(i.title));
        }
        return s;
    }

    // The month combo is zero-based, hence mo - 1. The three fields are set independently and
    // unchecked, so impossible dates such as 31 February can be entered.
    static void setFields(TFrameTimeSelector &f, int y, int mo, int d)
    {
        f.EditYear->setValue(y);
        f.ComboBoxMonth->setCurrentIndex(mo - 1);
        f.EditDay->setValue(d);
    }

    // ASSERT_TRUE returns only from this helper, so the calling test goes on after a refusal; the
    // -1 seeds make an unfilled result visible in the comparison.
    static void expectInterval(TFrameTimeSelector &f, TDateTime start, TDateTime end)
    {
        TDateTime s = -1, e = -1;
        QString error;
        ASSERT_TRUE(f.GetInterval(s, e, &error)) << error.toStdString();
        EXPECT_EQ(text(s), text(start));
        EXPECT_EQ(text(e), text(end));
    }

    // Texts of the message boxes the frame raised during the test, in order.
    std::vector<QString> messages;
};
} // namespace

TEST_F(TimeSelectorTest, InitialStateAndModeVisibility)
{
    TFrameTimeSelector f;
    EXPECT_EQ(f.title(), QStringLiteral(" Интервал времени "));
    EXPECT_EQ(f.Mode(), TFrameTimeSelector::tmDay);
    EXPECT_EQ(f.EditDay->value(), 1);
    EXPECT_EQ(f.EditDayCount->minimum(), -31);
    EXPECT_EQ(f.EditDayCount->value(), 1);
    EXPECT_EQ(f.EditYear->value(), 2016);
    EXPECT_EQ(f.EditYear->maximum(), 3000);
    EXPECT_EQ(f.ComboBoxMonth->count(), 12);
    EXPECT_EQ(f.ComboBoxMonth->itemText(11), QStringLiteral("Декабрь"));
    EXPECT_EQ(f.EditH2->toolTip(), QStringLiteral("Конечный час (не включая)"));

    // A schedule with real shifts is attached so the shift button can be clicked; a schedule
    // holding only the whole-day entry disables it, as the next test checks.
    auto sheduler = make(kDayNight);
    f.SetSheduler(sheduler.get());
    // Which fields each mode shows: duties, day, day count and its label, month, year, manual, navi.
    struct Row
    {
        TFrameTimeSelector::TMode mode;
        bool duties, day, count, month, year, manual;
    };
    const Row rows[] = {
        {TFrameTimeSelector::tmDuty, true, true, false, true, true, false},
        {TFrameTimeSelector::tmDay, false, true, true, true, true, false},
        {TFrameTimeSelector::tmMonth, false, false, false, true, true, false},
        {TFrameTimeSelector::tmYear, false, false, false, false, true, false},
        {TFrameTimeSelector::tmManual, false, false, false, false, false, true},
    };
    // Indexed with r.mode, so the buttons must follow the TMode values tmDuty through tmManual in
    // this order.
    QRadioButton *buttons[] = {f.RadioButtonDuty, f.RadioButtonDay, f.RadioButtonMonth, f.RadioButtonYear,
                               f.RadioButtonManual};
    for (const Row &r : rows) {
        SCOPED_TRACE(static_cast<int>(r.mode));
        // A click as the operator makes it.
        buttons[r.mode]->click();
        EXPECT_EQ(f.Mode(), r.mode);
        EXPECT_EQ(f.ComboBoxDuties->isVisibleTo(&f), r.duties);
        EXPECT_EQ(f.EditDay->isVisibleTo(&f), r.day);
        EXPECT_EQ(f.EditDayCount->isVisibleTo(&f), r.count);
        EXPECT_EQ(f.LabelDayCount->isVisibleTo(&f), r.count);
        EXPECT_EQ(f.ComboBoxMonth->isVisibleTo(&f), r.month);
        EXPECT_EQ(f.EditYear->isVisibleTo(&f), r.year);
        EXPECT_EQ(f.PanelManual->isVisibleTo(&f), r.manual);
        // The navigation panel is expected to be the exact complement of the manual panel in every
        // mode.
        EXPECT_EQ(f.PanelNavi->isVisibleTo(&f), !r.manual);
    }
}

TEST_F(TimeSelectorTest, ScheduleWithoutShiftsDisablesShiftMode)
{
    auto sheduler = make({{0, 24, "Сутки"}});
    TFrameTimeSelector f;
    // Shift mode is asked for before the schedule arrives; attaching a schedule with nothing but
    // the whole-day entry must pull the frame out of it and leave the combo empty.
    f.SetMode(TFrameTimeSelector::tmDuty);
    f.SetSheduler(sheduler.get());
    EXPECT_FALSE(f.RadioButtonDuty->isEnabled());
    EXPECT_FALSE(f.ComboBoxDuties->isVisibleTo(&f));
    EXPECT_EQ(f.ComboBoxDuties->count(), 0);
    EXPECT_NE(f.Mode(), TFrameTimeSelector::tmDuty);
}

TEST_F(TimeSelectorTest, SetShedulerShowsTheSelection)
{
    setNow(at(2024, 3, 10, 3));
    auto sheduler = make(kDayNight);
    sheduler->SelectCurrent(); // the night shift of 9 March
    TFrameTimeSelector f;
    // The shift mode opens on the shift (the calendar modes on the calendar's day, tested below).
    f.SetMode(TFrameTimeSelector::tmDuty);
    f.SetSheduler(sheduler.get());
    // Only the two shifts are listed; index 1 is the night shift that SelectCurrent picked at
    // 03:00 on 10 March.
    EXPECT_EQ(f.ComboBoxDuties->count(), 2);
    EXPECT_EQ(f.ComboBoxDuties->itemText(0), QStringLiteral("Дневная"));
    EXPECT_EQ(f.ComboBoxDuties->currentIndex(), 1);
    // The fields show the shift's production day, 9 March, while the free-interval pickers hold
    // its span, 9 to 10 March.
    EXPECT_EQ(f.FieldsDate(), QDate(2024, 3, 9));
    EXPECT_EQ(f.DateTimePickerD1->date(), QDate(2024, 3, 9));
    EXPECT_EQ(f.DateTimePickerD2->date(), QDate(2024, 3, 10));
}

// At 20:50 the current shift of an evening schedule belongs to tomorrow's production day; the day,
// month and year modes still open on today, the shift mode on the shift.
TEST_F(TimeSelectorTest, CalendarModesOpenOnTodayAfterTheNightShiftBegan)
{
    // 20:50 on 31 December is after the 20:00 start of kEvening's first shift, so the schedule's
    // day is already 1 January 2025.
    setNow(at(2024, 12, 31, 20) + 50 * SrDateTime::oneMinute);
    auto sheduler = make(kEvening);
    sheduler->SelectCurrent();
    ASSERT_EQ(SrDateTime::toDate(sheduler->Day()), QDate(2025, 1, 1)) << "the schedule's own day";
    TFrameTimeSelector day;
    day.SetSheduler(sheduler.get());
    ASSERT_EQ(day.Mode(), TFrameTimeSelector::tmDay);
    EXPECT_EQ(day.FieldsDate(), QDate(2024, 12, 31));
    // Day mode gives midnight to midnight of the calendar day, here across the year boundary.
    expectInterval(day, at(2024, 12, 31), at(2025, 1, 1));
    EXPECT_EQ(day.IntervalCaption(), QStringLiteral("Сутки 31 декабря 2024"));
    // Year mode keeps the fields' 2024, not the schedule's 2025.
    day.SetMode(TFrameTimeSelector::tmYear);
    EXPECT_EQ(day.IntervalCaption(), QStringLiteral("Год 2024"));

    // Selected again because reading an interval can write the fields' date into the schedule, as
    // MonthAndYearModes checks.
    sheduler->SelectCurrent();
    TFrameTimeSelector shift;
    shift.SetMode(TFrameTimeSelector::tmDuty);
    shift.SetSheduler(sheduler.get());
    EXPECT_EQ(shift.FieldsDate(), QDate(2025, 1, 1));
    // Twelve hours from the -4 start: 20:00 on 31 December to 08:00 on 1 January.
    expectInterval(shift, at(2024, 12, 31, 20), at(2025, 1, 1, 8));
}

TEST_F(TimeSelectorTest, DayModeCountsAndCaptions)
{
    struct Case
    {
        int y, m, d, count;
        TDateTime start, end;
        const char *caption;
    };
    // Counts 0 and -1 both give the single day. A positive count runs forward from the day, a
    // negative one ends with it: -7 from 5 March ends on 6 March and starts seven days earlier, 28
    // February in 2024 because 29 February lies between, and 27 February in 2023.
    const Case cases[] = {
        {2024, 3, 5, 1, at(2024, 3, 5), at(2024, 3, 6), "Сутки 05 марта 2024"},
        {2024, 3, 5, 0, at(2024, 3, 5), at(2024, 3, 6), "Сутки 05 марта 2024"},
        {2024, 3, 5, -1, at(2024, 3, 5), at(2024, 3, 6), "Сутки 05 марта 2024"},
        {2024, 3, 5, 7, at(2024, 3, 5), at(2024, 3, 12), "7 суток"},
        // Back over the leap day.
        {2024, 3, 5, -7, at(2024, 2, 28), at(2024, 3, 6), "7 суток"},
        {2023, 3, 5, -7, at(2023, 2, 27), at(2023, 3, 6), "7 суток"},
        {2024, 12, 31, 2, at(2024, 12, 31), at(2025, 1, 2), "2 суток"},
        {2024, 2, 29, 1, at(2024, 2, 29), at(2024, 3, 1), "Сутки 29 февраля 2024"},
    };
    // One frame for all cases in its initial day mode; each case sets all three fields and the
    // count, so nothing carries over.
    TFrameTimeSelector f;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        setFields(f, c.y, c.m, c.d);
        f.EditDayCount->setValue(c.count);
        expectInterval(f, c.start, c.end);
        EXPECT_EQ(f.IntervalCaption(), QString::fromUtf8(c.caption));
    }
}

TEST_F(TimeSelectorTest, MonthAndYearModes)
{
    auto sheduler = make(kDayNight);
    TFrameTimeSelector f;
    f.SetSheduler(sheduler.get());
    f.SetMode(TFrameTimeSelector::tmMonth);
    setFields(f, 2024, 2, 10);
    // Month mode ignores the day: 10 February gives 1 February to 1 March.
    expectInterval(f, at(2024, 2, 1), at(2024, 3, 1));
    EXPECT_EQ(f.IntervalCaption(), QStringLiteral("Месяц февраль 2024"));
    // Reading the interval also moved the schedule to the fields' date, day included.
    EXPECT_EQ(SrDateTime::toDate(sheduler->Day()), QDate(2024, 2, 10));
    setFields(f, 2024, 12, 10);
    // December's end wraps to 1 January of the next year.
    expectInterval(f, at(2024, 12, 1), at(2025, 1, 1));

    // Day 31 stays in the hidden day field when February is picked: the month is still usable.
    f.SetMode(TFrameTimeSelector::tmDay);
    setFields(f, 2023, 1, 31);
    f.SetMode(TFrameTimeSelector::tmMonth);
    f.ComboBoxMonth->setCurrentIndex(1);
    expectInterval(f, at(2023, 2, 1), at(2023, 3, 1));
    EXPECT_EQ(f.IntervalCaption(), QStringLiteral("Месяц февраль 2023"));

    f.SetMode(TFrameTimeSelector::tmYear);
    // Year mode uses the year field alone: 2023 gives 1 January 2023 to 1 January 2024.
    expectInterval(f, at(2023, 1, 1), at(2024, 1, 1));
    EXPECT_EQ(f.IntervalCaption(), QStringLiteral("Год 2023"));
    // None of these field combinations raised a message box.
    EXPECT_TRUE(messages.empty());
}

TEST_F(TimeSelectorTest, FreeIntervalAndItsRefusals)
{
    TFrameTimeSelector f;
    f.SetMode(TFrameTimeSelector::tmManual);
    f.DateTimePickerD1->setDate(QDate(2024, 3, 1));
    f.EditH1->setValue(8);
    f.DateTimePickerD2->setDate(QDate(2024, 3, 2));
    f.EditH2->setValue(8);
    // Free mode takes both dates and hours as given: 08:00 on 1 March to 08:00 on 2 March.
    expectInterval(f, at(2024, 3, 1, 8), at(2024, 3, 2, 8));
    EXPECT_EQ(f.IntervalCaption(), QStringLiteral("Произвольно"));

    // Even an invalid hidden day does not matter here.
    setFields(f, 2024, 2, 31);
    f.DateTimePickerD2->setDate(QDate(2024, 3, 1));
    // EditH2's tooltip calls the end hour exclusive, so 8 to 9 is a one-hour interval.
    f.EditH2->setValue(9);
    expectInterval(f, at(2024, 3, 1, 8), at(2024, 3, 1, 9));

    struct Refused
    {
        QDate d2;
        int h2;
    };
    // An end equal to the start, one hour before it, or on an earlier day is refused with the same
    // text.
    for (const Refused &r :
         {Refused{QDate(2024, 3, 1), 8}, Refused{QDate(2024, 3, 1), 7}, Refused{QDate(2024, 2, 29), 23}}) {
        f.DateTimePickerD2->setDate(r.d2);
        f.EditH2->setValue(r.h2);
        // Seeded with 7 to show that a refusal leaves both outputs as they were.
        TDateTime s = 7, e = 7;
        QString error;
        EXPECT_FALSE(f.GetInterval(s, e, &error));
        EXPECT_EQ(error, QStringLiteral("Окончание интервала должно быть позже его начала."));
        EXPECT_EQ(s, 7);
        EXPECT_EQ(e, 7);
    }
}

TEST_F(TimeSelectorTest, InvalidDayIsRefusedAndNothingChanges)
{
    auto sheduler = make(kDayNight);
    // The schedule is parked on 15 January, so any write of the bad fields into it would show.
    sheduler->SetDay(at(2024, 1, 15));
    TFrameTimeSelector f;
    f.SetSheduler(sheduler.get());
    setFields(f, 2024, 2, 31);
    TDateTime s = 7, e = 7;
    QString error;
    EXPECT_FALSE(f.GetInterval(s, e, &error));
    EXPECT_EQ(error, QStringLiteral("Неверная дата: 31.02.2024"));
    EXPECT_EQ(s, 7);
    // A refused date also leaves the caption empty.
    EXPECT_EQ(f.IntervalCaption(), QString());
    EXPECT_EQ(SrDateTime::toDate(sheduler->Day()), QDate(2024, 1, 15));

    // Navigation on a bad date raises the same text in a message box instead of stepping, and
    // leaves the fields and the schedule as they were.
    f.ButtonNextClick();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], QStringLiteral("Неверная дата: 31.02.2024"));
    EXPECT_EQ(f.EditDay->value(), 31);
    EXPECT_EQ(f.ComboBoxMonth->currentIndex(), 1);
    EXPECT_EQ(SrDateTime::toDate(sheduler->Day()), QDate(2024, 1, 15));

    f.SetMode(TFrameTimeSelector::tmDuty);
    // Shift mode refuses a step back the same way, raising a second box.
    f.ButtonPrevClick();
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(SrDateTime::toDate(sheduler->Day()), QDate(2024, 1, 15));
}

TEST_F(TimeSelectorTest, ShiftModeAcrossMidnightAndMonthEnds)
{
    setNow(at(2024, 3, 10, 3));
    auto sheduler = make(kDayNight);
    TFrameTimeSelector f;
    f.SetSheduler(sheduler.get());
    f.SetMode(TFrameTimeSelector::tmDuty);
    // Current at 03:00 on 10 March lands on the night shift that began on 9 March.
    f.ButtonCurrentClick();
    EXPECT_EQ(f.ComboBoxDuties->currentIndex(), 1);
    EXPECT_EQ(f.FieldsDate(), QDate(2024, 3, 9));
    expectInterval(f, at(2024, 3, 9, 20), at(2024, 3, 10, 8));
    EXPECT_EQ(f.IntervalCaption(), QStringLiteral("09 марта 2024 - Ночная"));

    // Next from the last shift: the next day's first shift.
    f.ButtonNextClick();
    EXPECT_EQ(f.FieldsDate(), QDate(2024, 3, 10));
    EXPECT_EQ(f.ComboBoxDuties->currentIndex(), 0);
    expectInterval(f, at(2024, 3, 10, 8), at(2024, 3, 10, 20));

    // The leap day, both ways across the month end.
    setFields(f, 2024, 3, 1);
    f.ComboBoxDuties->setCurrentIndex(0);
    // Previous from the day shift of 1 March is the night shift of the day before, 29 February in
    // 2024.
    f.ButtonPrevClick();
    EXPECT_EQ(f.FieldsDate(), QDate(2024, 2, 29));
    EXPECT_EQ(f.ComboBoxDuties->currentIndex(), 1);
    expectInterval(f, at(2024, 2, 29, 20), at(2024, 3, 1, 8));
    f.ButtonNextClick();
    EXPECT_EQ(f.FieldsDate(), QDate(2024, 3, 1));
    setFields(f, 2023, 3, 1);
    f.ComboBoxDuties->setCurrentIndex(0);
    // In 2023 the same step reaches 28 February.
    f.ButtonPrevClick();
    EXPECT_EQ(f.FieldsDate(), QDate(2023, 2, 28));
    // The year's end.
    setFields(f, 2024, 12, 31);
    f.ComboBoxDuties->setCurrentIndex(1);
    // From the night shift of 31 December, next is the day shift of 1 January 2025.
    f.ButtonNextClick();
    EXPECT_EQ(f.FieldsDate(), QDate(2025, 1, 1));
    EXPECT_EQ(f.ComboBoxDuties->currentIndex(), 0);

    // Stepping starts from the shift shown, even when the schedule was moved elsewhere meanwhile.
    sheduler->SetDay(at(2024, 6, 1));
    sheduler->SelectItem(2);
    setFields(f, 2024, 3, 5);
    f.ComboBoxDuties->setCurrentIndex(0);
    f.ButtonNextClick();
    EXPECT_EQ(f.FieldsDate(), QDate(2024, 3, 5));
    EXPECT_EQ(f.ComboBoxDuties->currentIndex(), 1);

    // No entry selected: the whole day of the schedule.
    f.ComboBoxDuties->setCurrentIndex(-1);
    expectInterval(f, at(2024, 3, 5), at(2024, 3, 6));
    // With no entry chosen, the schedule is set to entry 0, the whole-day entry, whose title then
    // appears in the caption.
    EXPECT_EQ(sheduler->ItemIndex(), 0);
    EXPECT_EQ(f.IntervalCaption(), QStringLiteral("05 марта 2024 - Сутки"));
    EXPECT_TRUE(messages.empty());
}

TEST_F(TimeSelectorTest, EveningShiftBelongsToTheNextDay)
{
    // 21:00 on 9 March is after kEvening's 20:00 start, so the current shift is the first shift of
    // 10 March.
    setNow(at(2024, 3, 9, 21));
    auto sheduler = make(kEvening);
    TFrameTimeSelector f;
    f.SetSheduler(sheduler.get());
    f.SetMode(TFrameTimeSelector::tmDuty);
    f.ButtonCurrentClick();
    EXPECT_EQ(f.FieldsDate(), QDate(2024, 3, 10));
    EXPECT_EQ(f.ComboBoxDuties->currentIndex(), 0);
    expectInterval(f, at(2024, 3, 9, 20), at(2024, 3, 10, 8));
    // Previous from a day's first shift is the second shift of the day before, 08:00–20:00 on 9
    // March.
    f.ButtonPrevClick();
    EXPECT_EQ(f.FieldsDate(), QDate(2024, 3, 9));
    expectInterval(f, at(2024, 3, 9, 8), at(2024, 3, 9, 20));
}

TEST_F(TimeSelectorTest, NavigationByDayMonthAndYear)
{
    setNow(at(2024, 2, 29, 13));
    TFrameTimeSelector f;
    // The count set beforehand is reset to 1 by Current, as the DayCount check shows.
    f.EditDayCount->setValue(5);
    f.ButtonCurrentClick();
    EXPECT_EQ(f.FieldsDate(), QDate(2024, 2, 29));
    EXPECT_EQ(f.DayCount(), 1);
    // Day steps cross the leap day: 29 February, then 1 March, then back to 29 and 28 February.
    f.ButtonNextClick();
    EXPECT_EQ(f.FieldsDate(), QDate(2024, 3, 1));
    f.ButtonPrevClick();
    f.ButtonPrevClick();
    EXPECT_EQ(f.FieldsDate(), QDate(2024, 2, 28));

    f.SetMode(TFrameTimeSelector::tmMonth);
    setFields(f, 2024, 1, 31);
    // Next from 31 January in month mode lands in February even though 31 February does not exist.
    f.ButtonNextClick();
    expectInterval(f, at(2024, 2, 1), at(2024, 3, 1));
    f.ButtonNextClick();
    expectInterval(f, at(2024, 3, 1), at(2024, 4, 1));
    setFields(f, 2023, 6, 1);
    // Current returns to the fixed clock's month, February 2024, wherever the fields stood.
    f.ButtonCurrentClick();
    expectInterval(f, at(2024, 2, 1), at(2024, 3, 1));

    f.SetMode(TFrameTimeSelector::tmYear);
    setFields(f, 2024, 2, 29);
    // A year back from 29 February 2024 gives 2023, with the day moved to 28 February.
    f.ButtonPrevClick();
    expectInterval(f, at(2023, 1, 1), at(2024, 1, 1));
    EXPECT_EQ(f.FieldsDate(), QDate(2023, 2, 28));
    // The fields cannot show a year before 2016: the step is not taken.
    setFields(f, 2016, 5, 1);
    f.ButtonPrevClick();
    EXPECT_EQ(f.FieldsDate(), QDate(2016, 5, 1));
    EXPECT_TRUE(messages.empty());
}
