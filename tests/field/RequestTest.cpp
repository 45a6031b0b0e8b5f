// Request objects: what they put on the wire and how they take answers.

#include "ModbusCrc16.h"
#include "MultiReader.h"
#include "MultiWriter.h"
#include "RegWriter.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {
using Bytes = std::vector<std::uint8_t>;

// Returns only the n bytes MakeRequest reports; the expected frames below end at the last data
// byte, so no CRC bytes take part in these comparisons.
Bytes request(VesReq &r)
{
    // The 300 bytes cover the largest frame tested here, a 128-register MultiWriter frame of 7 +
    // 256 = 263 bytes; zeroing keeps unwritten bytes at a known value.
    std::uint8_t buf[300] = {};
    const int n = r.MakeRequest(buf);
    return Bytes(buf, buf + n);
}

// An answer to a read: [address][function][byte count][registers high byte first].
Bytes readAnswer(int address, int function, const std::vector<std::uint16_t> &regs)
{
    // The count byte is a uint8_t cast, so it wraps for big answers: 200 registers give 400, which
    // becomes 144. For {5, 6} at address 1 the answer is 01 04 04 00 05 00 06.
    Bytes b{static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(function),
            static_cast<std::uint8_t>(regs.size() * 2)};
    for (auto r : regs) {
        b.push_back(static_cast<std::uint8_t>(r >> 8));
        b.push_back(static_cast<std::uint8_t>(r));
    }
    return b;
}

void answer(VesReq &r, const Bytes &b)
{
    r.HandleResponse(b.data(), static_cast<int>(b.size()));
}
} // namespace

// Each case also checks the residue property: appending the CRC, low byte first (for 0x4B37 that
// is 0x37 then 0x4B), makes the CRC of the whole frame zero.
TEST(ModbusCrc16, KnownVectors)
{
    struct Case
    {
        Bytes data;
        std::uint16_t crc;
    } cases[] = {
        {{'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0x4B37},
        {{0x01, 0x04, 0x00, 0x00, 0x00, 0x18}, 0x00F0},
        {{0x11, 0x03, 0x00, 0x6B, 0x00, 0x03}, 0x8776},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ModbusCrc16(c.data.data(), c.data.size()), c.crc);
        // Run over the frame with its CRC (low byte first) the CRC is 0.
        Bytes frame = c.data;
        frame.push_back(static_cast<std::uint8_t>(c.crc & 0xFF));
        frame.push_back(static_cast<std::uint8_t>(c.crc >> 8));
        EXPECT_EQ(ModbusCrc16(frame.data(), frame.size()), 0);
    }
}

TEST(MultiReader, RequestAndCompleteAnswer)
{
    // The constructor argument is the slave address, the frame's first byte. Configure takes
    // function, start register, register count and whether the poll repeats; 0x18 in the frame is
    // the count 24.
    MultiReader r(1);
    r.Configure(4, 0, 24, true);
    EXPECT_EQ(request(r), (Bytes{0x01, 0x04, 0x00, 0x00, 0x00, 0x18}));
    // A request counts as one pending poll until an answer is accepted.
    EXPECT_EQ(r.pending(), 1);

    std::vector<std::uint16_t> regs(24);
    // Each register gets a distinct value, e.g. regs[5] = 0x0511, so GetData's offset can be
    // checked.
    for (int i = 0; i < 24; ++i)
        regs[i] = static_cast<std::uint16_t>(0x0100 * i + 0x11);
    answer(r, readAnswer(1, 4, regs));
    EXPECT_TRUE(r.valid());
    EXPECT_EQ(r.pending(), 0);
    // 24 registers at 2 bytes each give 48.
    EXPECT_EQ(r.validBytes(), 48);
    EXPECT_TRUE(r.isActive()); // repeats

    std::uint16_t out[3] = {};
    // Function 4, start 5, count 3 copies registers 5..7 out of the stored block 0..23.
    ASSERT_TRUE(r.GetData(out, 4, 5, 3));
    EXPECT_EQ(out[0], regs[5]);
    EXPECT_EQ(out[2], regs[7]);
}

TEST(MultiReader, GetDataRefusesWhatWasNotRead)
{
    MultiReader r(1);
    // The block read is registers 10..13 of function 4, so a request must lie within 10..13, and a
    // count of 0 is refused too: 13+1 ends inside, while 11+4 would need register 14.
    r.Configure(4, 10, 4, true);
    request(r);
    answer(r, readAnswer(1, 4, {1, 2, 3, 4}));
    std::uint16_t out[8] = {};
    struct Case
    {
        int function, start, count;
        bool ok;
    } cases[] = {
        {4, 10, 4, true},  {4, 13, 1, true}, {4, 9, 1, false}, // before the block
        {4, 11, 4, false},                                     // runs past the block
        {3, 10, 1, false},                                     // other function
        {4, 10, 0, false},                                     // nothing asked
    };
    for (const auto &c : cases)
        EXPECT_EQ(r.GetData(out, c.function, c.start, c.count), c.ok) << c.start << "+" << c.count;
}

// Answers that are not usable count as failed polls; values survive ErrorCount failures.
TEST(MultiReader, FailedPollsDropValuesAfterTheErrorLimit)
{
    // Each case uses a fresh reader with an error limit of 1: one good poll, then two bad ones.
    // The second bad answer must clear the values, while the repeating poll stays active.
    struct Case
    {
        const char *name;
        Bytes bad;
    } cases[] = {
        {"no answer", {}},
        {"exception", {0x01, 0x84, 0x02}},
        {"other address", readAnswer(2, 4, {7, 7})},
        {"other function", readAnswer(1, 3, {7, 7})},
        {"too short", {0x01, 0x04}},
    };
    for (const auto &c : cases) {
        MultiReader r(1);
        r.Configure(4, 0, 2, true);
        r.SetErrorLimit(1);
        request(r);
        answer(r, readAnswer(1, 4, {5, 6}));
        ASSERT_TRUE(r.valid());
        // A request comes before each answer, as it does on the bus.
        request(r);
        answer(r, c.bad);
        EXPECT_TRUE(r.valid()) << c.name << ": the first failure is survived";
        request(r);
        answer(r, c.bad);
        EXPECT_FALSE(r.valid()) << c.name << ": the second failure drops the values";
        EXPECT_EQ(r.validBytes(), 0);
        EXPECT_TRUE(r.isActive()) << c.name;
    }
}

TEST(MultiReader, ByteCountMismatchStoresPayloadWithoutRefreshing)
{
    MultiReader r(1);
    r.Configure(4, 0, 2, true);
    r.SetErrorLimit(5);
    request(r);
    answer(r, readAnswer(1, 4, {5, 6}));
    request(r);
    Bytes lying = readAnswer(1, 4, {8, 9});
    // The count byte says 6 data bytes while only 4 follow.
    lying[2] = 6; // claims three registers, carries two
    answer(r, lying);
    EXPECT_EQ(r.reg(0), 8) << "the payload is stored";
    EXPECT_EQ(r.pending(), 1) << "but does not count as an answer";
    EXPECT_TRUE(r.valid());
}

TEST(MultiReader, OverlongAnswerIsCutToTheStore)
{
    MultiReader r(1);
    // 125 registers with function 3; the answer carries 200, far more than asked for.
    r.Configure(3, 0, 125, true);
    request(r);
    Bytes big = readAnswer(1, 3, std::vector<std::uint16_t>(200, 0xABCD));
    big[2] = 0; // the count byte cannot say 400
    answer(r, big);
    // Register 125 still takes a value from the oversized answer, while register 126 reads 0.
    EXPECT_EQ(r.reg(126), 0) << "nothing beyond the 256-byte store";
    EXPECT_EQ(r.reg(125), 0xABCD);
}

TEST(MultiReader, BusDownDropsValues)
{
    MultiReader r(1);
    // A one-shot read, not a repeating one; setActive(true) arms it for a single poll.
    r.Configure(4, 0, 1, false);
    r.setActive(true);
    request(r);
    answer(r, readAnswer(1, 4, {1}));
    // A bus drop clears the values but leaves the poll armed.
    r.OnBusEvent(VesReq::beBusDown);
    EXPECT_FALSE(r.valid());
    EXPECT_TRUE(r.isActive());
}

TEST(MultiWriter, FrameAndOneShot)
{
    // The frame is address 3, function 0x10, start 0x0100, count 2, byte count 4, then each value
    // high byte first.
    MultiWriter w(3);
    const std::uint16_t data[2] = {0x1234, 0xABCD};
    w.SetData(data, 0x0100, 0);
    EXPECT_FALSE(w.isActive()) << "count 0 does nothing";
    w.SetData(data, 0x0100, 2);
    EXPECT_TRUE(w.isActive());
    EXPECT_EQ(request(w), (Bytes{0x03, 0x10, 0x01, 0x00, 0x00, 0x02, 0x04, 0x12, 0x34, 0xAB, 0xCD}));
    // An empty answer also ends the write.
    w.HandleResponse(nullptr, 0);
    EXPECT_FALSE(w.isActive()) << "one attempt per SetData, answered or not";

    std::vector<std::uint16_t> many(200, 7);
    // 200 values are cut to 128; the frame is 7 header bytes (address, function, start, count,
    // byte count) plus 128 × 2 data bytes.
    w.SetData(many.data(), 0, 200);
    EXPECT_EQ(w.count(), 128);
    EXPECT_EQ(request(w).size(), 7u + 256u);
    w.SetData(many.data(), 0, std::numeric_limits<int>::max());
    EXPECT_EQ(w.count(), 128) << "a count beyond any frame is cut, not overflowed";
    w.OnBusEvent(VesReq::beBusDown);
    EXPECT_FALSE(w.isActive());
}

TEST(RegWriter, QueueOrderAndLimit)
{
    // RegWriter keeps a queue of single-register writes and sends them with function 6, one per
    // request, oldest first.
    RegWriter w(1);
    EXPECT_TRUE(request(w).empty());
    EXPECT_FALSE(w.isActive());

    for (int i = 0; i < 33; ++i)
        w.Queue(i, 100 + i);
    EXPECT_EQ(w.queued(), 32) << "the 33rd write is dropped";
    // Register 0, value 100 (0x64), each as two bytes high first.
    EXPECT_EQ(request(w), (Bytes{0x01, 0x06, 0x00, 0x00, 0x00, 100}));
    // After the answer, the writer stays active while writes remain queued.
    w.HandleResponse(nullptr, 0);
    EXPECT_TRUE(w.isActive());
    EXPECT_EQ(request(w), (Bytes{0x01, 0x06, 0x00, 0x01, 0x00, 101}));

    // Two of the 32 writes went out as requests, which leaves 30.
    w.OnBusEvent(VesReq::beBusDown);
    EXPECT_FALSE(w.isActive());
    EXPECT_EQ(w.queued(), 30) << "queued writes stay queued";

    RegWriter v(2);
    v.Queue(2, -1);
    EXPECT_EQ(request(v), (Bytes{0x02, 0x06, 0x00, 0x02, 0xFF, 0xFF})) << "the value is taken as 16 bits";
    // v's earlier write was taken by its request, so zero queued shows that this one was refused.
    v.Queue(0xFFFF, 1);
    EXPECT_EQ(v.queued(), 0) << "register 65535 does not fit a slot and is refused";
}
