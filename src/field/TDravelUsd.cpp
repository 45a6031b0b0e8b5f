/*
 * Builds and drives the requests of a "dravel-usd" terminal: one reader of input registers 0..39,
 * plus, by the settings, a configuration writer, a clock setter and a journal reader. It keeps raw
 * pointers to them in the GetRequest slots until DropRequests. ReadValues accepts a cycle's live
 * and hour values only when the keyed CRC-32 held in the terminal matches the one computed over
 * the data read, and otherwise shows none.
 */
#include "TDravelUsd.h"

#include "Dravel25.h"
#include "RegWriter.h"
#include "TJournalUsd.h"
#include "TKeyedCrc32.h"
#include "TTimeSync.h"

#include <algorithm>

const TPropList &TDravelUsd::staticProperties()
{
    using C = TDravelUsd;
    static const TPropList list =
        TPropList(TDravel::staticProperties())
            .integer<C>("Journal", &C::Journal, [](C &c, qint64 v) { c.SetJournal(static_cast<int>(v)); })
            .boolean<C>("SyncTime", &C::SyncTime, [](C &c, qint64 v) { c.SetSyncTime(v != 0); })
            .integer<C>("ConfigReg", &C::ConfigReg,
                        [](C &c, qint64 v) { c.SetConfigReg(static_cast<int>(v)); });
    return list;
}

void TDravelUsd::SetJournal(int n)
{
    m_journal = std::max(0, n);
}

void TDravelUsd::SetConfigReg(int value)
{
    m_configReg = std::max(0, value);
}

TDravelUsd::TDravelUsd() = default;

TDravelUsd::~TDravelUsd() = default;

void TDravelUsd::BuildRequests()
{
    auto term = std::make_unique<Dravel25>(Address());
    term->SetRead(4, 0, ReadCount);
    term->SetErrorLimit(ErrorCount());
    term->setActive(Enabled());
    m_term = KeepRequest(std::move(term));

    m_configWriter = nullptr;
    // Only a nonzero ConfigReg gets a writer. It is addressed at 255, not at the terminal's
    // address.
    if (m_configReg != 0)
        m_configWriter = KeepRequest(std::make_unique<RegWriter>(ConfigAddress));

    m_timeSync = nullptr;
    if (m_syncTime) {
        auto sync = std::make_unique<TTimeSync>(Address());
        sync->setActive(Enabled());
        m_timeSync = KeepRequest(std::move(sync));
    }

    m_journalReader = nullptr;
    // A journal needs at least 2 records, so Journal values 0 and 1 both give no journal reader.
    if (m_journal >= 2)
        m_journalReader = KeepRequest(std::make_unique<TJournalUsd>(Address(), m_journal));
}

void TDravelUsd::DropRequests()
{
    m_term = nullptr;
    m_configWriter = nullptr;
    m_timeSync = nullptr;
    m_journalReader = nullptr;
}

VesReq *TDravelUsd::GetRequest(int index) const
{
    switch (index) {
    case rqTerm:
        return m_term;
    case rqConfig:
        return m_configWriter;
    case rqClock:
        return m_timeSync;
    case rqJournal:
        return m_journalReader;
    default:
        return nullptr;
    }
}

void TDravelUsd::ApplyEnabled()
{
    // Only the terminal request follows the flag. The one-shot requests are guarded instead by
    // Enabled() in Trigger and ForceJournal.
    if (m_term)
        m_term->setActive(Enabled());
}

void TDravelUsd::ReadValues()
{
    // A disabled terminal shows no values, as a "dravel-25" does: stale figures would otherwise stay
    // on display and keep feeding the conveyor's hour record.
    if (!Enabled()) {
        Live().Clear();
        HourStat().Clear();
        return;
    }
    // The values are read into locals first, so a read that fails or a check that does not match
    // never leaves partial figures in Live() or HourStat().
    TLiveRecord live;
    THourStat hour;
    std::uint16_t check[2] = {0, 0};
    // The three reads cover registers 0..23 (live), 24..37 (the 28 value bytes of the hour) and
    // 38..39 (the check value). The && stops at the first read that fails.
    const bool read = m_term && m_term->GetData(&live, 4, 0, 24) &&
                      m_term->GetData(&hour, 4, 24, kHourStatValueBytes / 2) &&
                      m_term->GetData(check, 4, 38, 2);
    if (read) {
        TKeyedCrc32 crc;
        crc.Add(&live, sizeof live);
        // Only the value bytes of the hour are hashed, so the Spare bytes never take part in the
        // check.
        crc.Add(&hour, kHourStatValueBytes);
        // The low word comes first: check[0] = 0x5678 and check[1] = 0x1234 give 0x12345678.
        const std::uint32_t expected = check[0] | (static_cast<std::uint32_t>(check[1]) << 16);
        if (crc.Value() == expected) {
            Live() = live;
            HourStat() = hour;
            return;
        }
    }
    Live().Clear();
    HourStat().Clear();
}

void TDravelUsd::SendCommand(int code)
{
    if (Enabled() && m_term)
        m_term->SendCommand(code);
}

void TDravelUsd::SetParameter(float value)
{
    if (Enabled() && m_term)
        m_term->SetParameter(value);
}

void TDravelUsd::Trigger(int flags)
{
    if (!Enabled())
        return;
    if ((flags & tfClock) && m_timeSync)
        m_timeSync->setActive(true);
    if ((flags & tfJournal) && m_journalReader)
        m_journalReader->setActive(true);
    if ((flags & tfConfig) && m_configWriter)
        m_configWriter->Queue(0, m_configReg);
}

TJournal *TDravelUsd::GetJournal() const
{
    return m_journalReader;
}

void TDravelUsd::ForceJournal()
{
    if (Enabled() && m_journalReader)
        m_journalReader->Restart();
}
