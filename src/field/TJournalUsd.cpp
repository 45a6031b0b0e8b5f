/*
 * Reads the whole journal in blocks of up to four 12-register records with function 3, each block
 * addressed at 12 times its first record's position. HandleResponse uses the m_perRequest left by
 * the latest MakeRequest, so each answer must belong to the request just sent.
 */
#include "TJournalUsd.h"

#include "TKeyedCrc32.h"

#include <algorithm>
#include <cstring>

TJournalUsd::TJournalUsd(int address, int size) : TJournal(address, std::clamp(size, 1, MaxSize)) {}

int TJournalUsd::MakeRequest(std::uint8_t *place)
{
    // Example: size 10 gives blocks at records 0, 4 and 8 of 4, 4 and 2 records, at registers 0,
    // 48 and 96.
    m_perRequest = std::min(MaxPerRequest, Size() - m_position);
    const int reg = RecordRegisters * m_position;
    const int count = RecordRegisters * m_perRequest;
    place[0] = addressByte();
    place[1] = 3;
    place[2] = static_cast<std::uint8_t>(reg >> 8);
    place[3] = static_cast<std::uint8_t>(reg);
    place[4] = static_cast<std::uint8_t>(count >> 8);
    place[5] = static_cast<std::uint8_t>(count);
    return 6;
}

void TJournalUsd::HandleResponse(const std::uint8_t *data, int length)
{
    const int n = m_perRequest;
    if (n <= 0 || length < 3 || data[0] != addressByte() || data[1] != 3 ||
        data[2] < 2 * RecordRegisters * n || length != data[2] + 3)
        return;
    for (int k = 0; k < n; ++k) {
        std::uint16_t regs[RecordRegisters];
        const std::uint8_t *src = data + 3 + 2 * RecordRegisters * k;
        for (int i = 0; i < RecordRegisters; ++i)
            regs[i] = static_cast<std::uint16_t>((src[2 * i] << 8) | src[2 * i + 1]);
        TJournalRecord &rec = recordAt(m_position + k);
        // The registers, turned into machine byte order, are copied in as the 24-byte record
        // image.
        std::memcpy(&rec, regs, sizeof rec);
        // A record whose check value over its first 20 bytes disagrees with Flags is zeroed, so
        // its counter of 0 fails IsValid.
        if (TKeyedCrc32::Of(&rec, kJournalValueBytes) != rec.Flags)
            rec.Clear();
    }
    m_position += n;
    if (m_position >= Size()) {
        m_position = 0;
        completeRead();
    }
}

int TJournalUsd::RecordsRead() const
{
    if (!isActive())
        return ReadSerial() != 0 ? Size() : 0;
    return m_position;
}
