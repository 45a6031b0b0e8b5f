// Journal readers of both families against scripted terminals: what they ask for, in which order the
// records land, reduced and forced reads, damaged answers and records.

#include "DriverFrames.h"
#include "TJournal25.h"
#include "TJournalUsd.h"
#include "TKeyedCrc32.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace DriverFrames;

namespace {
// A "dravel-25" terminal's journal: 14-register windows at 10000 + k, register 0 of every window the
// index the journal stands at. Record k is dated hour k mod 24 of a day in March 2024 and counts
// 1000 + k kg.
struct Terminal25
{
    int address = 1;
    int headerIndex = 2;
    // An override replaces the whole window for its index; asked records each start address minus
    // 10000.
    std::map<int, Regs> overrides;
    std::vector<int> asked; // journal indexes asked for, header included

    // Record k falls on day 1 + k / 24 % 28 at hour k % 24, so k = 999 lands on day 14 at hour 15.
    // The counter 1000 + k goes in registers 12–13 and the summed weight 2000 + k in 7–8.
    Regs window(int k) const
    {
        if (auto it = overrides.find(k); it != overrides.end())
            return it->second;
        Regs r(14, 0);
        r[0] = static_cast<std::uint16_t>(headerIndex);
        r[1] = 24;
        r[2] = 3;
        r[3] = static_cast<std::uint16_t>(1 + k / 24 % 28);
        r[4] = static_cast<std::uint16_t>(k % 24);
        r[5] = 50;
        r[6] = 0;
        putU32(r, 7, 2000 + k);
        r[9] = 60;
        putU32(r, 10, 0x00010002);
        putU32(r, 12, 1000 + k);
        return r;
    }

    // Serves one turn of the reader; returns false when it had nothing to send.
    bool serve(TJournal25 &j)
    {
        const Bytes req = request(j);
        if (req.empty())
            return false;
        const ReadRange rr = readRange(req);
        EXPECT_EQ(rr.function, 4);
        EXPECT_EQ(rr.count, 14);
        asked.push_back(rr.start - 10000);
        answer(j, readAnswer(address, 4, window(rr.start - 10000)));
        return true;
    }

    void readAll(TJournal25 &j)
    {
        // The guard gives up after 3000 turns, and the assertion then fails a reader that never
        // went inactive.
        for (int guard = 0; j.isActive() && guard < 3000; ++guard)
            serve(j);
        ASSERT_FALSE(j.isActive());
    }
};

std::vector<std::uint32_t> counters(const TJournal &j, int n)
{
    std::vector<std::uint32_t> c;
    for (int i = 0; i < n; ++i)
        c.push_back(j.Record(i).Counter);
    return c;
}
} // namespace

TEST(Journal25, ReadsBackwardsFromTheHeaderAndWraps)
{
    // Address 1, full size 4, reduced size 2, in the order the size test passes them.
    TJournal25 j(1, 4, 2);
    EXPECT_FALSE(j.isActive()) << "inactive until activated";
    EXPECT_EQ(j.RecordsRead(), 0);
    j.setActive(true);
    Terminal25 t;
    t.readAll(j);
    // Index 0 is read first as the header and gives 2; then come 2, 1, 0 and the wrap to 999, the
    // last of the terminal's 1000 records.
    EXPECT_EQ(t.asked, (std::vector<int>{0, 2, 1, 0, 999}));
    EXPECT_EQ(counters(j, 4), (std::vector<std::uint32_t>{1002, 1001, 1000, 1999}));
    EXPECT_EQ(j.CompletedReads(), 1);
    EXPECT_EQ(j.Size(), 4);
    EXPECT_EQ(j.RecordsRead(), 4);

    const TJournalRecord &r = j.Record(0);
    EXPECT_EQ(r.Year, 2024);
    EXPECT_EQ(r.Month, 3);
    EXPECT_EQ(r.Hour, 2);
    EXPECT_EQ(r.SummKg, 2002u);
    EXPECT_EQ(r.Stopped, 60);
    // Worked is minutes × 60 + seconds + 1 − stopped: 50 × 60 + 0 + 1 − 60 = 2941.
    EXPECT_EQ(r.Worked, 50 * 60 + 0 + 1 - 60);
    EXPECT_EQ(r.Flags, 0x00010002u);
    EXPECT_TRUE(r.IsValid());
}

TEST(Journal25, ReducedReadsAfterTheFirstAndFullAgainWhenForced)
{
    TJournal25 j(1, 4, 2);
    Terminal25 t;
    j.setActive(true);
    t.readAll(j);

    // The terminal moved on by one hour: a timetable read fetches the reduced size.
    t.headerIndex = 3;
    t.asked.clear();
    j.setActive(true);
    t.readAll(j);
    // With reduced size 2 and the header now at 3, only windows 3 and 2 follow the header.
    EXPECT_EQ(t.asked, (std::vector<int>{0, 3, 2}));
    EXPECT_EQ(j.Size(), 2);
    EXPECT_EQ(counters(j, 4), (std::vector<std::uint32_t>{1003, 1002, 1000, 1999}))
        << "places beyond the reduced size keep the earlier read";

    t.asked.clear();
    // Restart sets the completed-read count back to 0, and with it the reduced size, so the next
    // read is full.
    j.Restart();
    EXPECT_EQ(j.CompletedReads(), 0);
    EXPECT_EQ(j.Size(), 4);
    t.readAll(j);
    EXPECT_EQ(t.asked.size(), 5u) << "a forced read fetches the full size";
    EXPECT_EQ(j.CompletedReads(), 1);

    t.asked.clear();
    j.setActive(true);
    t.readAll(j);
    EXPECT_EQ(t.asked.size(), 3u) << "and the next timetable read the reduced one";
}

TEST(Journal25, SizesAreClamped)
{
    struct Case
    {
        int full, reduced;
        int capacity, firstRead, laterRead;
    } cases[] = {
        {5000, 3, 1000, 1000, 3}, // a full read is at most the terminal's 1000 records
        {0, 0, 1, 1, 1},
        {4, -1, 4, 4, 4}, // a negative reduced size is 0: every read is full
        {3, 10, 3, 3, 3}, // a reduced size above the full size would write past the array
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.full << "/" << c.reduced);
        // A full size of 0 still gives a capacity of 1 and one record per read.
        TJournal25 j(1, c.full, c.reduced);
        EXPECT_EQ(j.Capacity(), c.capacity);
        Terminal25 t;
        j.setActive(true);
        t.readAll(j);
        // The + 1 is the header window, asked for on every read.
        EXPECT_EQ(static_cast<int>(t.asked.size()), c.firstRead + 1);
        t.asked.clear();
        j.setActive(true);
        t.readAll(j);
        EXPECT_EQ(static_cast<int>(t.asked.size()), c.laterRead + 1);
        EXPECT_LE(j.Size(), j.Capacity());
    }
}

TEST(Journal25, DamagedAnswersAreAskedAgain)
{
    TJournal25 j(5, 2, 0);
    j.setActive(true);
    Terminal25 t;
    t.address = 5;
    ASSERT_TRUE(t.serve(j)); // header
    const Bytes next = request(j);
    const Regs good = t.window(2);
    const Bytes bad[] = {
        {},                                                      // no answer
        readAnswer(6, 4, good),                                  // another terminal
        Bytes{5, 0x84, 2},                                       // exception
        readAnswer(5, 3, good),                                  // other function
        readAnswer(5, 4, Regs(good.begin(), good.begin() + 13)), // byte count below 28
    };
    // Each damaged answer leaves the same request to be sent again and the position at 1; 28 bytes
    // are the 14 registers of a window.
    for (const Bytes &b : bad) {
        j.HandleResponse(b.data(), static_cast<int>(b.size()));
        EXPECT_EQ(request(j), next);
        EXPECT_EQ(j.Position(), 1);
    }
    // A frame one byte longer than its byte count says is refused too.
    Bytes longer = readAnswer(5, 4, good);
    longer.push_back(0); // length disagrees with the byte count
    answer(j, longer);
    EXPECT_EQ(j.Position(), 1);
    answer(j, readAnswer(5, 4, good));
    EXPECT_EQ(j.Position(), 2);
}

TEST(Journal25, WorkTimeEdges)
{
    struct Case
    {
        std::uint16_t minutes, seconds, stopped;
        // 59:59 with no stop gives 59 × 60 + 59 + 1 = 3600; 0:10 with 20 stopped would be −9 and
        // is held at 0, while Stopped stays 20; 59:00 with 600 stopped gives 2941; 59:58 also
        // gives 3600.
        std::uint16_t worked, stoppedOut;
    } cases[] = {{59, 59, 0, 3600, 0}, {0, 10, 20, 0, 20}, {59, 58, 0, 3600, 0}, {59, 0, 600, 2941, 600}};
    for (const Case &c : cases) {
        TJournal25 j(1, 1, 0);
        Terminal25 t;
        // Header index 7 points the single read at window 7, whose override carries the case's
        // times.
        t.headerIndex = 7;
        Regs w = t.window(7);
        w[5] = c.minutes;
        w[6] = c.seconds;
        w[9] = c.stopped;
        t.overrides[7] = w;
        j.setActive(true);
        t.readAll(j);
        EXPECT_EQ(j.Record(0).Worked, c.worked);
        EXPECT_EQ(j.Record(0).Stopped, c.stoppedOut);
    }
}

namespace {
// A "dravel-usd" journal: 12 holding registers per record, each with its keyed CRC-32.
Regs usdRecord(int p, bool badCheck)
{
    // Record p is dated 29 February 2024 at hour 23 − p, with counter 500000 + p and summed weight
    // 3000 + p. The keyed CRC-32 of the first ten registers' bytes goes in registers 10–11, and
    // badCheck flips its top bit.
    Regs r(12, 0);
    r[0] = 2024;
    r[1] = 2;
    r[2] = 29;
    r[3] = static_cast<std::uint16_t>(23 - p);
    putU32(r, 4, 500000 + p);
    putU32(r, 6, 3000 + p);
    r[8] = 100;
    r[9] = 3500;
    const Bytes b = memoryBytes(r, 0, 10);
    putU32(r, 10, TKeyedCrc32::Of(b.data(), b.size()) ^ (badCheck ? 0x80000000u : 0));
    return r;
}
} // namespace

TEST(JournalUsd, ReadsInBlocksOfFourWithAPerRecordCheck)
{
    TJournalUsd j(9, 10);
    j.setActive(true);
    std::vector<ReadRange> asked;
    while (j.isActive()) {
        const ReadRange rr = readRange(request(j));
        ASSERT_EQ(rr.function, 3);
        asked.push_back(rr);
        Regs regs;
        // Builds exactly the records the request covers; record 5 gets a failing check.
        for (int p = rr.start / 12; p < (rr.start + rr.count) / 12; ++p) {
            const Regs rec = usdRecord(p, p == 5);
            regs.insert(regs.end(), rec.begin(), rec.end());
        }
        // Before each answer, RecordsRead equals the records already taken, start / 12.
        EXPECT_EQ(j.RecordsRead(), rr.start / 12);
        answer(j, readAnswer(9, 3, regs));
        ASSERT_LE(asked.size(), 3u);
    }
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].start, 0);
    EXPECT_EQ(asked[0].count, 48);
    EXPECT_EQ(asked[1].start, 48);
    EXPECT_EQ(asked[2].start, 96);
    // Ten records go in blocks of four: 48, 48, then the last two records as 24 registers, at
    // starts 0, 48 and 96.
    EXPECT_EQ(asked[2].count, 24);
    EXPECT_EQ(j.CompletedReads(), 1);
    EXPECT_EQ(j.Size(), 10);

    for (int p = 0; p < 10; ++p) {
        SCOPED_TRACE(p);
        const TJournalRecord &r = j.Record(p);
        if (p == 5) {
            EXPECT_EQ(r.Counter, 0u) << "a record failing its check is zeroed";
            EXPECT_FALSE(r.IsValid());
            continue;
        }
        EXPECT_TRUE(r.IsValid());
        EXPECT_EQ(r.Year, 2024);
        EXPECT_EQ(r.Day, 29);
        EXPECT_EQ(r.Hour, 23 - p);
        EXPECT_EQ(r.Counter, 500000u + p);
        EXPECT_EQ(r.SummKg, 3000u + p);
        EXPECT_EQ(r.Stopped, 100);
        EXPECT_EQ(r.Worked, 3500);
    }

    // Every read is a full one; a forced read starts it over.
    j.Restart();
    EXPECT_TRUE(j.isActive());
    EXPECT_EQ(j.CompletedReads(), 0);
    EXPECT_EQ(readRange(request(j)).start, 0);
}

TEST(JournalUsd, WrongAnswersAreIgnoredAndSizeStaysAddressable)
{
    TJournalUsd j(9, 3);
    j.setActive(true);
    request(j);
    const Regs one = usdRecord(0, false);
    answer(j, readAnswer(9, 3, one)); // 12 registers where 36 were asked for
    EXPECT_EQ(j.Position(), 0);
    // An answer from address 8 is ignored as well, though its size is right.
    answer(j, readAnswer(8, 3, Regs(36, 0)));
    EXPECT_EQ(j.Position(), 0);

    TJournalUsd big(1, 6000);
    EXPECT_EQ(big.Capacity(), TJournalUsd::MaxSize);
    big.setActive(true);
    int lastStart = 0, lastCount = 0;
    while (big.isActive()) {
        const ReadRange rr = readRange(request(big));
        // Starts must rise from block to block, and the last register of the last block must stay
        // at or below 65535.
        ASSERT_GE(rr.start, lastStart) << "register addresses must not wrap past 65535";
        lastStart = rr.start;
        lastCount = rr.count;
        answer(big, readAnswer(1, 3, Regs(static_cast<std::size_t>(rr.count), 0)));
    }
    EXPECT_LE(lastStart + lastCount - 1, 0xFFFF);
}

TEST(JournalSerial, EveryCompletedReadGetsANewNumber)
{
    TJournalUsd a(1, 2), b(2, 2);
    EXPECT_EQ(a.ReadSerial(), 0u);
    // Each completion restarts the journal and answers both records of the two-record journal in
    // one block.
    auto complete = [](TJournalUsd &j) {
        j.Restart();
        request(j);
        Regs regs = usdRecord(0, false);
        const Regs second = usdRecord(1, false);
        regs.insert(regs.end(), second.begin(), second.end());
        answer(j, readAnswer(j.address(), 3, regs));
        ASSERT_FALSE(j.isActive());
    };
    complete(a);
    const auto first = a.ReadSerial();
    complete(b);
    complete(a);
    EXPECT_EQ(a.CompletedReads(), 1) << "a forced read counts from 0 again";
    EXPECT_NE(a.ReadSerial(), first) << "but its serial number is new";
    // Serials differ between the two journals too, not only between reads of one journal.
    EXPECT_NE(a.ReadSerial(), b.ReadSerial());
}
