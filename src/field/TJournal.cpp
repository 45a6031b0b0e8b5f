/*
 * A journal request keeps a fixed number of records, and each completed read receives a new serial
 * from a counter shared by the process.
 */
#include "TJournal.h"

#include "THourStat.h"

bool TJournalRecord::IsValid() const
{
    // A journal record is checked with the hour record's own rules.
    THourStat s;
    s.FCounter = Counter;
    s.Year = Year;
    s.Month = Month;
    s.Day = Day;
    s.Hour = Hour;
    return s.IsValid();
}

namespace {
unsigned long long nextReadSerial()
{
    static unsigned long long serial = 0;
    return ++serial;
}
} // namespace

TJournal::TJournal(int address, int capacity)
    : VesReq(address), m_records(static_cast<std::size_t>(capacity > 0 ? capacity : 0))
{
}

int TJournal::Size() const
{
    return Capacity();
}

void TJournal::Restart()
{
    m_completedReads = 0;
    m_active = true;
}

const TJournalRecord &TJournal::Record(int index) const
{
    static const TJournalRecord none;
    // An index out of range gets a shared default record instead of a reference into the vector.
    if (index < 0 || index >= Capacity())
        return none;
    return m_records[static_cast<std::size_t>(index)];
}

void TJournal::completeRead()
{
    m_active = false;
    ++m_completedReads;
    m_readSerial = nextReadSerial();
}
