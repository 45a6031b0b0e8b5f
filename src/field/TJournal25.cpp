/*
 * Reads a terminal's hour journal one record per exchange. MakeRequest asks for 14 input registers
 * at 10000 plus the current journal index. HandleResponse either takes the header's index (at
 * position 0) or fills record position − 1 and steps the index back. Position and journal index
 * carry a read across exchanges. Both return to 0 when the read ends, so the next read again
 * begins with the header.
 */
#include "TJournal25.h"

#include <algorithm>

TJournal25::TJournal25(int address, int full, int reduced)
    : TJournal(address, std::clamp(full, 1, MaxSize)), m_fullSize(std::clamp(full, 1, MaxSize)),
      m_reducedSize(std::clamp(reduced, 0, m_fullSize)), m_currentSize(m_fullSize)
{
}

int TJournal25::MakeRequest(std::uint8_t *place)
{
    // Position 0 has journal index 0, so each read's first request fetches the header at 10000; a
    // header index of 5 then gives records at 10005, 10004 and so on.
    const auto reg = static_cast<std::uint16_t>(BaseRegister + m_journalIndex);
    place[0] = addressByte();
    place[1] = 4;
    place[2] = static_cast<std::uint8_t>(reg >> 8);
    place[3] = static_cast<std::uint8_t>(reg);
    place[4] = 0;
    place[5] = RecordRegisters;
    return 6;
}

void TJournal25::HandleResponse(const std::uint8_t *data, int length)
{
    // Anything else is ignored and the same request goes out again at the next turn.
    if (length < 3 || data[0] != addressByte() || data[1] != 4 || data[2] < 2 * RecordRegisters ||
        length != data[2] + 3)
        return;
    // r(i) is register i of the answer, high byte first.
    auto r = [data](int i) { return static_cast<int>((data[3 + 2 * i] << 8) | data[4 + 2 * i]); };

    if (m_position == 0) {
        m_journalIndex = static_cast<std::int16_t>(r(0));
        m_position = 1;
        return;
    }

    TJournalRecord &rec = recordAt(m_position - 1);
    rec.Year = static_cast<std::uint16_t>(r(1) + 2000);
    rec.Month = static_cast<std::uint16_t>(r(2));
    rec.Day = static_cast<std::uint16_t>(r(3));
    rec.Hour = static_cast<std::uint16_t>(r(4));
    rec.SummKg = static_cast<std::uint32_t>(r(7)) + 65536u * static_cast<std::uint32_t>(r(8));
    int stopped = r(9);
    // Example: r(5)=30, r(6)=0 and 100 s stopped give 1801 − 100 = 1701 s worked; 59 and 59 with
    // nothing stopped give 3600 and take the full-hour branch.
    int worked = r(5) * 60 + r(6) + 1 - stopped;
    if (worked < 0) {
        worked = 0;
    } else if (worked > 3598) {
        // A full hour: the terminal counts one second short or over at the edges of the hour.
        worked = 3600;
        // A full hour reports no stopped time.
        stopped = 0;
    }
    rec.Stopped = static_cast<std::uint16_t>(stopped);
    rec.Worked = static_cast<std::uint16_t>(worked);
    rec.Flags = static_cast<std::uint32_t>(r(10)) + 65536u * static_cast<std::uint32_t>(r(11));
    rec.Counter = static_cast<std::uint32_t>(r(12)) + 65536u * static_cast<std::uint32_t>(r(13));

    m_journalIndex = m_journalIndex == 0 ? 999 : m_journalIndex - 1;
    ++m_position;
    // During the first read CompletedReads is 0, so it runs to the full size; from the second read
    // on, the first record taken already switches the end to the reduced size.
    if (CompletedReads() > 0 && m_reducedSize > 0)
        m_currentSize = m_reducedSize;
    // m_position counts the header too, so a size of 3 ends after the fourth answer: the header
    // plus three records.
    if (m_position > m_currentSize) {
        m_position = 0;
        m_journalIndex = 0;
        completeRead();
    }
}

void TJournal25::Restart()
{
    m_currentSize = m_fullSize;
    TJournal::Restart();
}

int TJournal25::RecordsRead() const
{
    // When inactive, a finished read covered the whole current size, and before any completed read
    // nothing; when active, the header exchange is not counted.
    if (!isActive())
        return ReadSerial() != 0 ? m_currentSize : 0;
    return m_position > 0 ? m_position - 1 : 0;
}
