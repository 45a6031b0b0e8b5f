/*
 * Turns one terminal's readings into conveyor statistics once per cycle: Update copies the live
 * record, accepts the terminal's hour figures only when they belong to the clock's current hour,
 * and on an hour change emits the last stored hour. updateMinutes turns counter differences into
 * production per minute interval, and emitJournal forwards completed journal hours when the
 * journal's read serial changes. All counter and hour state lives in the conveyor.
 */
#include "TConveyer.h"

#include "AddLog.h"

#include "TDravel.h"
#include "TFieldClock.h"
#include "TJournal.h"
#include "TStatQueues.h"

#include <algorithm>
#include <tuple>

namespace {
constexpr std::uint32_t kCounterMax = 999999999u;
constexpr std::uint32_t kCounterWrap = 1000000000u;
// More than this per minute of the interval is a counter reset or a misread, not production: 60 000 t/h,
// far above any belt. A fixed limit per interval would drop the real production of a big belt over a
// long interval (1 000 000 kg in 30 minutes is only 2 000 t/h).
constexpr std::uint32_t kMaxKgPerMinute = 1000000u;

bool counterValid(std::uint32_t c)
{
    // 0 and anything past 999 999 999 are not counter readings.
    return c >= 1 && c <= kCounterMax;
}
} // namespace

const TPropList &TConveyer::staticProperties()
{
    using C = TConveyer;
    static const TPropList list =
        TPropList(TSrObject::staticProperties())
            .integer<C>("ConvId", &C::ConvId, [](C &c, qint64 v) { c.SetConvId(static_cast<int>(v)); })
            .integer<C>("TermId", &C::TermId, [](C &c, qint64 v) { c.SetTermId(static_cast<int>(v)); })
            .string<C>("Title", &C::Title, &C::SetTitle)
            .boolean<C>("SaveHour", &C::SaveHour, [](C &c, qint64 v) { c.SetSaveHour(v != 0); })
            .integer<C>("MinuteSpan", &C::MinuteSpan,
                        [](C &c, qint64 v) { c.SetMinuteSpan(static_cast<int>(v)); });
    return list;
}

void TConveyer::SetConvId(int id)
{
    m_convId = std::max(0, id);
}

void TConveyer::SetTermId(int id)
{
    m_termId = std::max(0, id);
}

void TConveyer::SetMinuteSpan(int minutes)
{
    if (minutes < 1)
        m_minuteSpan = 0;
    else if (minutes > 30)
        m_minuteSpan = 30;
    else
        m_minuteSpan = 60 / (60 / minutes);
}

std::uint32_t TConveyer::MaxIntervalKg(int minuteSpan)
{
    // A span of 0 counts as one minute; 30 minutes allow 30 000 000 kg.
    return kMaxKgPerMinute * static_cast<std::uint32_t>(std::max(1, minuteSpan));
}

std::uint32_t TConveyer::CounterDiff(std::uint32_t previous, std::uint32_t current)
{
    if (current >= previous)
        return current - previous;
    // Example: 999 999 990 to 5 gives 5 + 10 = 15 kg; 100 to 95 gives 0; 100 to 50 reads as a wrap
    // of 999 999 950 kg, which updateMinutes then rejects as a jump.
    if (previous - current > 9)
        return current + (kCounterWrap - previous);
    return 0;
}

void TConveyer::Update()
{
    Update(TFieldClock::Global());
}

void TConveyer::Update(const TFieldClock &clock)
{
    if (!m_term)
        return;

    if (clock.HourChanged) {
        // The hour that just ended is emitted from the stored copy, then both copies start empty
        // for the new hour.
        if (m_saveHour && m_storedHour.IsValid())
            TStatQueues::EmitHour({m_convId, m_storedHour});
        m_storedHour.Clear();
        m_currentHour.Clear();
    }

    m_keyYear = clock.Year;
    m_keyMonth = clock.Month;
    m_keyDay = clock.Day;
    m_keyHour = clock.Hour;

    const TLiveRecord &live = m_term->Live();
    if (live.IsValid())
        m_live = live;
    else
        m_live.Clear();

    if (m_minuteSpan != 0)
        updateMinutes(clock);

    const THourStat &hour = m_term->HourStat();
    if (hour.IsValid()) {
        // A terminal clock that lags behind still reports the past hour: not this hour's figures.
        if (hour.Year == m_keyYear && hour.Month == m_keyMonth && hour.Day == m_keyDay &&
            hour.Hour == m_keyHour) {
            m_currentHour = hour;
            m_storedHour = hour;
        }
    } else if (!m_saveHour) {
        m_currentHour.Summ = 0;
        m_currentHour.FCounter = 0;
        m_currentHour.Stopped = 0;
        m_currentHour.Worked = 0;
    }

    if (TJournal *journal = m_term->GetJournal()) {
        const unsigned long long serial = journal->ReadSerial();
        if (serial != 0 && serial != m_lastJournalRead)
            emitJournal();
        // Stored every cycle, so one new serial emits the journal once.
        m_lastJournalRead = serial;
    }
}

void TConveyer::updateMinutes(const TFieldClock &clock)
{
    const std::uint32_t counter = m_term->Live().CounterLo;
    // Unseeded or out of range: seeding from the current reading makes the first difference 0
    // rather than the whole counter.
    if (m_prevCounter == 0 || m_prevCounter > kCounterMax)
        m_prevCounter = counter;
    if (counterValid(m_prevCounter) && counterValid(counter)) {
        const std::uint32_t d = CounterDiff(m_prevCounter, counter);
        if (std::uint64_t(m_accumulated) + d <= MaxIntervalKg(m_minuteSpan))
            m_accumulated += d;
        else
            AddLog(QStringLiteral(
                       "Конвейер %1: скачок счетчика с %2 до %3 (%4 кг) не учтен в минутной статистике")
                       .arg(m_convId)
                       .arg(m_prevCounter)
                       .arg(counter)
                       // Signed: a counter set back reads as the drop it is, not as the wrap the
                       // difference above assumes.
                       .arg(qint64(counter) - qint64(m_prevCounter)));
        // Set only when both readings are valid, so an invalid reading leaves the old base; a
        // rejected jump still moves the base on.
        m_prevCounter = counter;
    }
    // An interval ends where the minute is a multiple of the span: span 15 closes at minutes 0,
    // 15, 30 and 45.
    if (clock.MinuteChanged && clock.Minute % m_minuteSpan == 0) {
        if (counterValid(m_prevCounter)) {
            TConvMinuteStat rec;
            rec.ConvId = m_convId;
            // Kilograms to tonnes per hour: 2 500 kg over 15 minutes give 2.5 × 4 = 10 t/h.
            rec.Prod = m_accumulated * 0.001 * (60 / m_minuteSpan);
            rec.Span = m_minuteSpan;
            rec.Year = clock.Year;
            rec.Month = clock.Month;
            rec.Day = clock.Day;
            rec.Hour = clock.Hour;
            rec.Minute = clock.Minute;
            TStatQueues::EmitMinute(rec);
        }
        // Reset even when no record was emitted, so an interval never carries kilograms into the
        // next one.
        m_accumulated = 0;
    }
}

void TConveyer::emitJournal()
{
    const TJournal *journal = m_term->GetJournal();
    const auto key = std::make_tuple(m_keyYear, m_keyMonth, m_keyDay, m_keyHour);
    // Never reads past Capacity, whatever Size reports.
    const int size = std::min(journal->Size(), journal->Capacity());
    for (int i = 0; i < size; ++i) {
        const TJournalRecord &rec = journal->Record(i);
        if (!rec.IsValid())
            continue;
        // Only complete hours: the hour in progress (or a terminal clock ahead) is not final yet.
        if (std::make_tuple(rec.Year, rec.Month, rec.Day, rec.Hour) >= key)
            continue;
        TConvHourStat out;
        out.ConvId = m_convId;
        out.Stat.Summ = rec.SummKg * 0.001;
        out.Stat.FCounter = rec.Counter;
        out.Stat.Stopped = rec.Stopped;
        out.Stat.Worked = rec.Worked;
        out.Stat.Year = rec.Year;
        out.Stat.Month = rec.Month;
        out.Stat.Day = rec.Day;
        out.Stat.Hour = rec.Hour;
        TStatQueues::EmitHour(out);
    }
}

void TConveyer::SendCommand(int code)
{
    if (m_term)
        m_term->SendCommand(code);
}

void TConveyer::SetParameter(float value)
{
    if (m_term)
        m_term->SetParameter(value);
}
