#pragma once

#include "THourStat.h"
#include "TLiveRecord.h"
#include "TSrCollection.h"

#include <QString>

#include <cstdint>

class TDravel;
class TFieldClock;

// One conveyor, measured by the terminal at TermId in the field's terminal list.
class TConveyer : public TSrObject
{
    SR_CLASS(TConveyer)
public:
    int ConvId() const { return m_convId; }
    int TermId() const { return m_termId; }
    QString Title() const { return m_title; }
    bool SaveHour() const { return m_saveHour; }
    int MinuteSpan() const { return m_minuteSpan; }
    void SetConvId(int id);
    void SetTermId(int id);
    void SetTitle(const QString &title) { m_title = title; }
    void SetSaveHour(bool on) { m_saveHour = on; }
    // Below 1 switches minute statistics off, above 30 gives 30, any other value the nearest divisor
    // of the hour not below it (60 div (60 div v)).
    void SetMinuteSpan(int minutes);

    // The measuring terminal, set by the field's LinkConveyors; none when TermId names no terminal.
    TDravel *Term() const { return m_term; }
    void SetTerm(TDravel *term) { m_term = term; }

    // Once per processing cycle, after the statistics clock advanced: copies the terminal's records,
    // counts minute production and hands completed minute, hour and journal hour records to the
    // statistics queues (TStatQueues).
    void Update();
    void Update(const TFieldClock &clock);

    // Counter difference in kg from previous to current: a step back of more than 9 kg is a wrap at
    // 1 000 000 000, a smaller one counts nothing.
    static std::uint32_t CounterDiff(std::uint32_t previous, std::uint32_t current);
    // The most production one minute interval of minuteSpan minutes may count (1 000 000 kg per
    // minute); a difference that would take the interval beyond it is a jump, dropped and logged.
    static std::uint32_t MaxIntervalKg(int minuteSpan);

    // Records for displays.
    const TLiveRecord &Live() const { return m_live; }
    const THourStat &CurrentHour() const { return m_currentHour; }
    const THourStat &StoredHour() const { return m_storedHour; }
    std::uint32_t PrevCounter() const { return m_prevCounter; }
    std::uint32_t AccumulatedKg() const { return m_accumulated; }
    // Passed to the linked terminal (command and parameter buttons).
    void SendCommand(int code);
    void SetParameter(float value);

private:
    int m_convId = 0;
    int m_termId = 0;
    QString m_title = QStringLiteral("Конвейер");
    bool m_saveHour = true;
    int m_minuteSpan = 0;
    TDravel *m_term = nullptr;

    void updateMinutes(const TFieldClock &clock);
    void emitJournal();

    // Statistics state; kept over rebuilds of the field.
    std::uint32_t m_prevCounter = 0;
    std::uint32_t m_accumulated = 0; // kg since the start of the minute interval
    unsigned long long m_lastJournalRead = 0;
    THourStat m_storedHour;
    TLiveRecord m_live;
    THourStat m_currentHour;
    std::uint16_t m_keyYear = 0, m_keyMonth = 0, m_keyDay = 0, m_keyHour = 0;
};
