/*
 * Builds and drives the requests of a "dravel-25" terminal. Each BuildRequests makes a fresh set
 * and passes every request to KeepRequest for the field to take over. The set is always the live
 * reader, plus, by the settings, a separate hour reader, a clock setter and a journal. The driver
 * keeps only raw pointers to them, which GetRequest, Trigger and the command methods use until
 * DropRequests clears them. Once per cycle ReadValues copies the live block and decodes the
 * current hour with DecodeHour, clearing both when the terminal is disabled or a read fails.
 */
#include "TDravel25.h"

#include "Dravel25.h"
#include "MultiReader.h"
#include "TJournal25.h"
#include "TTimeSync.h"

#include <algorithm>
#include <bit>

// Register images are copied into the records as they lie in memory.
static_assert(std::endian::native == std::endian::little, "the record layouts assume a little-endian host");

const TPropList &TDravel25::staticProperties()
{
    using C = TDravel25;
    static const TPropList list =
        TPropList(TDravel::staticProperties())
            .integer<C>("JournalSize", &C::JournalSize,
                        [](C &c, qint64 v) { c.SetJournalSize(static_cast<int>(v)); })
            .integer<C>("ReducedSize", &C::ReducedSize,
                        [](C &c, qint64 v) { c.SetReducedSize(static_cast<int>(v)); })
            .boolean<C>("SyncTime", &C::SyncTime, [](C &c, qint64 v) { c.SetSyncTime(v != 0); })
            .integer<C>("StatMode", &C::StatMode, [](C &c, qint64 v) { c.SetStatMode(static_cast<int>(v)); });
    return list;
}

void TDravel25::SetJournalSize(int n)
{
    m_journalSize = std::max(0, n);
}

void TDravel25::SetReducedSize(int n)
{
    m_reducedSize = std::max(0, n);
}

void TDravel25::SetStatMode(int mode)
{
    m_statMode = std::max(0, mode);
}

TDravel25::TDravel25() = default;

TDravel25::~TDravel25() = default;

void TDravel25::BuildRequests()
{
    auto term = std::make_unique<Dravel25>(Address());
    term->SetErrorLimit(ErrorCount());
    term->setActive(Enabled());
    // In StatMode 1 the one terminal read spans registers 0..45 (33 + 13 = 46 registers), so the
    // hour arrives with the live block.
    if (m_statMode == 1)
        term->SetRead(4, 0, HourStart + HourCount);
    m_term = KeepRequest(std::move(term));

    // Each slot is reset before it is rebuilt, so a setting that is now off leaves no pointer to a
    // request of an earlier build.
    m_statReader = nullptr;
    if (m_statMode == 2) {
        auto reader = std::make_unique<MultiReader>(Address());
        reader->Configure(4, HourStart, HourCount, true);
        reader->SetErrorLimit(ErrorCount());
        m_statReader = KeepRequest(std::move(reader));
        applyStatReader();
    }

    m_timeSync = nullptr;
    if (m_syncTime) {
        // Active on an enabled terminal: every build sets the clock once.
        auto sync = std::make_unique<TTimeSync>(Address());
        sync->setActive(Enabled());
        m_timeSync = KeepRequest(std::move(sync));
    }

    m_journal = nullptr;
    // A JournalSize of 0 means no journal request, and GetJournal then returns none.
    if (m_journalSize >= 1)
        m_journal = KeepRequest(std::make_unique<TJournal25>(Address(), m_journalSize, m_reducedSize));
}

void TDravel25::DropRequests()
{
    m_term = nullptr;
    m_statReader = nullptr;
    m_timeSync = nullptr;
    m_journal = nullptr;
}

VesReq *TDravel25::GetRequest(int index) const
{
    switch (index) {
    case rqTerm:
        return m_term;
    case rqStat:
        return m_statReader;
    case rqClock:
        return m_timeSync;
    case rqJournal:
        return m_journal;
    default:
        return nullptr;
    }
}

void TDravel25::ApplyEnabled()
{
    if (m_term)
        m_term->setActive(Enabled());
    applyStatReader();
}

void TDravel25::applyStatReader()
{
    if (!m_statReader)
        return;
    // A reader comes back to life after every port failure or bus stop (active := repeat); without
    // repeat a disabled terminal's statistics stay unpolled until it is enabled again.
    m_statReader->setRepeat(Enabled());
    m_statReader->setActive(Enabled());
}

THourStat TDravel25::DecodeHour(const std::array<std::uint16_t, HourCount> &regs)
{
    // Maps a register number to its array index: register 33 is index 0 and register 45 is index
    // 12.
    auto r = [&regs](int reg) {
        return static_cast<std::uint32_t>(regs[static_cast<std::size_t>(reg - HourStart)]);
    };
    THourStat h;
    h.Year = static_cast<std::uint16_t>(r(33) + 2000);
    h.Month = static_cast<std::uint16_t>(r(34));
    h.Day = static_cast<std::uint16_t>(r(35));
    h.Hour = static_cast<std::uint16_t>(r(36));
    // Kilograms over a low and a high word, scaled to tonnes. For example r39 = 1000 and r40 = 1
    // give (1000 + 65536) × 0.001 = 66.536.
    h.Summ = (r(39) + 65536.0 * r(40)) * 0.001;
    h.Stopped = r(41);
    h.FCounter = r(44) + 65536u * r(45);
    // Minutes and seconds plus one, less the stopped seconds, in signed arithmetic so that a
    // result below zero is caught. For example 30 min 0 s with 120 s stopped gives 1800 + 0 + 1 −
    // 120 = 1681, while 59 min 59 s gives 3600 and counts as a full hour.
    const long long worked = static_cast<long long>(r(37)) * 60 + r(38) + 1 - r(41);
    if (worked < 0) {
        h.Worked = 0;
    } else if (worked > 3598) {
        // A full hour: the terminal counts one second short or over at the edges of the hour.
        h.Worked = 3600;
        h.Stopped = 0;
    } else {
        h.Worked = static_cast<std::uint32_t>(worked);
    }
    return h;
}

void TDravel25::ReadValues()
{
    if (!Enabled()) {
        Live().Clear();
        HourStat().Clear();
        return;
    }
    // Live() is filled straight from the terminal request. It is only cleared afterwards if that
    // read fails.
    const bool liveOk = m_term && m_term->GetData(&Live(), 4, 0, 24);
    std::array<std::uint16_t, HourCount> regs{};
    bool hourOk = false;
    // Mode 1 takes the hour from the terminal's own read, and only when the live read succeeded.
    // Otherwise the separate reader is used, which exists only in mode 2. In mode 0 neither
    // applies and the hour is cleared.
    if (m_statMode == 1 && liveOk)
        hourOk = m_term->GetData(regs.data(), 4, HourStart, HourCount);
    else if (m_statReader)
        hourOk = m_statReader->GetData(regs.data(), 4, HourStart, HourCount);
    if (!liveOk)
        Live().Clear();
    if (hourOk)
        HourStat() = DecodeHour(regs);
    else
        HourStat().Clear();
}

void TDravel25::SendCommand(int code)
{
    if (Enabled() && m_term)
        m_term->SendCommand(code);
}

void TDravel25::SetParameter(float value)
{
    if (Enabled() && m_term)
        m_term->SetParameter(value);
}

void TDravel25::Trigger(int flags)
{
    if (!Enabled())
        return;
    // Trigger only switches one-shot requests on. The clock and journal requests then run once on
    // the bus.
    if ((flags & tfClock) && m_timeSync)
        m_timeSync->setActive(true);
    if ((flags & tfJournal) && m_journal)
        m_journal->setActive(true);
}

TJournal *TDravel25::GetJournal() const
{
    return m_journal;
}

void TDravel25::ForceJournal()
{
    if (Enabled() && m_journal)
        m_journal->Restart();
}
