#pragma once

#include "TJournalRecord.h"
#include "VesReq.h"

#include <vector>

// Base of the journal readers: a request that fetches a terminal's hour journal record by record
// whenever it is activated, then deactivates itself.
class TJournal : public VesReq
{
public:
    TJournal(int address, int capacity);

    // Records the current read covers (the first Size() places of the array).
    virtual int Size() const;
    // A full read from the start: completed reads := 0, active.
    virtual void Restart();
    // Records fetched so far by the read in progress (Size() once a read has ended).
    virtual int RecordsRead() const = 0;

    int CompletedReads() const { return m_completedReads; }
    // A number given to every completed read of any journal reader of the process, never repeated and
    // never 0 (0: no read completed yet). CompletedReads goes back to 0 on a forced read, so a reader
    // of the results cannot tell a forced read that ended quickly from one it has already seen; this
    // number can.
    unsigned long long ReadSerial() const { return m_readSerial; }
    int Capacity() const { return static_cast<int>(m_records.size()); }
    const TJournalRecord &Record(int index) const;
    const std::vector<TJournalRecord> &Records() const { return m_records; }

protected:
    // Ends the read in progress: inactive, one more completed read.
    void completeRead();
    TJournalRecord &recordAt(int index) { return m_records[static_cast<std::size_t>(index)]; }

private:
    std::vector<TJournalRecord> m_records;
    int m_completedReads = 0;
    unsigned long long m_readSerial = 0;
};
