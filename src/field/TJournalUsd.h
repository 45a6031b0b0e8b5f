#pragma once

#include "TJournal.h"

// Journal reader of a "dravel-usd" terminal: holding registers, 12 per record, up to four records
// per request, every record protected by its own keyed CRC-32. Every read fetches the whole journal.
class TJournalUsd : public TJournal
{
public:
    // Register addresses 12 x position must stay within 16 bits: record 5460 is the last one that
    // can be addressed.
    static constexpr int MaxSize = 5461;
    static constexpr int RecordRegisters = 12;
    static constexpr int MaxPerRequest = 4;

    // size is clamped to 1..5461.
    TJournalUsd(int address, int size);

    int MakeRequest(std::uint8_t *place) override;
    void HandleResponse(const std::uint8_t *data, int length) override;
    int RecordsRead() const override;

    int Position() const { return m_position; }

private:
    int m_position = 0;
    int m_perRequest = 0;
};
