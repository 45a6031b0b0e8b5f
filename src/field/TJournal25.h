#pragma once

#include "TJournal.h"

// Journal reader of a "dravel-25" terminal: input registers 10000 + index, one record per request.
// A read first fetches the header (register 10000: the index the terminal's journal stands at), then
// goes backwards from that index, wrapping from 0 to 999. The first read after a start or a forced
// read fetches the full size; later reads only the reduced size (the full size again when it is 0).
class TJournal25 : public TJournal
{
public:
    static constexpr int MaxSize = 1000;
    static constexpr int BaseRegister = 10000;
    static constexpr int RecordRegisters = 14;

    // full is clamped to 1..1000, reduced to 0..full: a reduced read longer than the array would
    // write past it.
    TJournal25(int address, int full, int reduced);

    int MakeRequest(std::uint8_t *place) override;
    void HandleResponse(const std::uint8_t *data, int length) override;
    int Size() const override { return m_currentSize; }
    void Restart() override;
    int RecordsRead() const override;

    int FullSize() const { return m_fullSize; }
    int ReducedSize() const { return m_reducedSize; }
    int Position() const { return m_position; }
    int JournalIndex() const { return m_journalIndex; }

private:
    int m_fullSize;
    int m_reducedSize;
    int m_position = 0;
    int m_journalIndex = 0;
    int m_currentSize;
};
