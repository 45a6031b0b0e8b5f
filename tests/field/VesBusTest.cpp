// The bus engine stepped by hand: against a scripted port for the engine's own rules, and against a
// real RTU port on a pseudo-terminal for the answer timing.

#include "VesBus.h"
#include "FieldTestUtil.h"
#include "MbRtuPort.h"
#include "ModbusCrc16.h"
#include "MultiReader.h"
#include "TestUtil.h"
#include "UnitBackoff.h"

#include <QSerialPort>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <vector>

namespace {

// A port that answers as the script says: each Exchange after a send takes the next result, and an
// answer of n bytes can be laid into the buffer with it.
class ScriptPort : public VesPort
{
public:
    std::deque<int> openResults;     // empty: opens at once
    std::deque<int> exchangeResults; // empty: done with nothing
    int opens = 0, closes = 0, resets = 0, exchanges = 0;
    std::vector<int> sentLengths;
    bool waiting = false;
    // Event-driven: what each announced arrival of bytes makes of the answer.
    std::deque<int> collectResults; // empty: not complete yet
    int collects = 0;
    int silenceUs = 0, spacingUs = 0;
    int answerLength = 0; // length of an answer that Collect completes
    int wireUs = 0;       // nominal line time of one exchange
    std::vector<std::chrono::steady_clock::time_point> sentAt;

    int WireUs(int, int) const override { return wireUs; }

    void announce() { notifyReady(); }
    int Collect() override
    {
        ++collects;
        if (!waiting || collectResults.empty())
            return vrPending;
        const int r = collectResults.front();
        collectResults.pop_front();
        if (r != vrPending)
            waiting = false;
        if (r == vrDone)
            m_length = answerLength;
        return r;
    }
    int SilenceUs() const override { return silenceUs; }
    int SpacingUs() const override { return spacingUs; }

    int Open() override
    {
        ++opens;
        if (openResults.empty())
            return vrDone;
        const int r = openResults.front();
        openResults.pop_front();
        return r;
    }
    void Close() override { ++closes; }
    void Reset() override
    {
        ++resets;
        waiting = false;
        m_length = 0;
    }
    int Exchange() override
    {
        ++exchanges;
        if (!waiting) {
            if (m_length == 0)
                return vrDone;
            sentLengths.push_back(m_length);
            sentAt.push_back(std::chrono::steady_clock::now());
            m_length = 0;
            waiting = true;
            return vrPending;
        }
        int r = vrDone;
        if (!exchangeResults.empty()) {
            r = exchangeResults.front();
            exchangeResults.pop_front();
        }
        if (r != vrPending)
            waiting = false;
        return r;
    }
};

// A request that counts what happens to it.
class CountingReq : public VesReq
{
public:
    explicit CountingReq(int address) : VesReq(address)
    {
        m_active = true;
        m_repeat = true;
    }
    int made = 0, handled = 0, busDown = 0, lastLength = -1;
    int length = 2; // 0: nothing to send
    int MakeRequest(std::uint8_t *place) override
    {
        ++made;
        place[0] = addressByte();
        place[1] = 4;
        return length;
    }
    void HandleResponse(const std::uint8_t *, int length) override
    {
        ++handled;
        lastLength = length;
        m_active = m_repeat;
    }
    void OnBusEvent(int) override { ++busDown; }
};

struct BusFixture : ::testing::Test
{
    ScriptPort port;
    VesBus bus{&port};
    std::vector<std::unique_ptr<CountingReq>> reqs;

    CountingReq *add(int address)
    {
        reqs.push_back(std::make_unique<CountingReq>(address));
        bus.AddRequest(reqs.back().get());
        return reqs.back().get();
    }
    // Runs one transaction of the current request (send, one tick of answer, done).
    void transaction()
    {
        bus.Step(); // send
        bus.Step(); // done
    }
};

} // namespace

TEST_F(BusFixture, EmptyTableNeverStarts)
{
    bus.Start();
    EXPECT_EQ(bus.state(), VesBus::bsStopped);
    bus.Step();
    EXPECT_EQ(port.opens, 0);
}

TEST_F(BusFixture, RoundRobinSkipsInactiveRequests)
{
    CountingReq *r0 = add(1), *r1 = add(2), *r2 = add(3);
    bus.Start();
    std::vector<int> order;
    auto run = [&](int n) {
        for (int i = 0; i < n; ++i) {
            const int before = r0->made + r1->made + r2->made;
            transaction();
            ASSERT_EQ(r0->made + r1->made + r2->made, before + 1);
            order.push_back(bus.currentIndex());
        }
    };
    run(4);
    EXPECT_EQ(r0->made, 2);
    EXPECT_EQ(r1->made, 1);
    EXPECT_EQ(r2->made, 1);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 0, 1})) << "turns 0, 1, 2, 0 leave the index at the next one";

    r2->setActive(false); // skipped from the next advance on
    order.clear();
    transaction(); // r1's turn (index was 1)
    EXPECT_EQ(bus.currentIndex(), 0) << "index 2 is skipped";
    transaction();
    EXPECT_EQ(r2->made, 1);
}

TEST_F(BusFixture, InactiveRequestAtTheIndexCostsOnePauseAndResetsThePort)
{
    CountingReq *r0 = add(1);
    CountingReq *r1 = add(2);
    bus.SetPause(90); // 3 ticks
    bus.Start();
    bus.Step(); // r0 sent, waiting
    ASSERT_TRUE(port.waiting);
    // r0 goes inactive while its answer is awaited: the exchange is abandoned.
    r0->setActive(false);
    const int resets = port.resets;
    bus.Step();
    EXPECT_FALSE(port.waiting) << "the port no longer waits for an answer nobody takes";
    EXPECT_EQ(port.Length(), 0);
    EXPECT_GT(port.resets, resets);
    EXPECT_EQ(r0->handled, 0);
    EXPECT_EQ(bus.currentIndex(), 1);
    EXPECT_EQ(bus.waitTicks(), 3);
    for (int i = 0; i < 3; ++i)
        bus.Step();
    bus.Step(); // r1 is sent on a port that is no longer waiting
    EXPECT_EQ(r1->made, 1);
    EXPECT_EQ(port.sentLengths.back(), 2);
}

TEST_F(BusFixture, PauseTicks)
{
    struct Case
    {
        int ms, ticks;
    } cases[] = {{0, 0}, {20, 0}, {100, 3}, {5000, 166}, {10000, 166}, {-5, 0}};
    for (const auto &c : cases) {
        bus.SetPause(c.ms);
        EXPECT_EQ(bus.pauseTicks(), c.ticks) << c.ms;
    }
}

TEST_F(BusFixture, FailedOpenWaits200TicksAndRetries)
{
    CountingReq *r = add(1);
    port.openResults = {vrFailed, vrPending, vrDone};
    bus.Start();
    bus.Step();
    EXPECT_EQ(port.opens, 1);
    EXPECT_EQ(r->busDown, 1);
    EXPECT_EQ(bus.state(), VesBus::bsOpening);
    for (int i = 0; i < 200; ++i)
        bus.Step();
    EXPECT_EQ(port.opens, 1) << "200 ticks of wait";
    bus.Step();
    EXPECT_EQ(port.opens, 2);
    EXPECT_EQ(r->made, 0) << "still connecting";
    bus.Step();
    EXPECT_EQ(port.opens, 3);
    EXPECT_EQ(r->made, 1) << "sent in the same step as the port opened";
    EXPECT_TRUE(bus.GetStatus().connected);
}

TEST_F(BusFixture, IoErrorClosesWaitsAndReopens)
{
    CountingReq *r = add(1);
    bus.Start();
    transaction();
    ASSERT_EQ(r->handled, 1);
    port.exchangeResults = {vrFailed};
    bus.Step(); // send
    bus.Step(); // I/O error
    EXPECT_EQ(port.closes, 1);
    EXPECT_EQ(r->busDown, 1);
    EXPECT_FALSE(bus.GetStatus().connected);
    EXPECT_EQ(bus.GetStatus().lastSent, 0);
    EXPECT_EQ(bus.waitTicks(), 200);
    for (int i = 0; i < 200; ++i)
        bus.Step();
    EXPECT_EQ(port.opens, 1);
    bus.Step();
    EXPECT_EQ(port.opens, 2) << "reopened after the wait";
    EXPECT_EQ(r->made, 3);
}

TEST_F(BusFixture, StopClosesAndTellsRequests)
{
    CountingReq *r = add(1);
    bus.Start();
    transaction();
    bus.Stop();
    EXPECT_EQ(bus.state(), VesBus::bsStopped);
    EXPECT_EQ(port.closes, 1);
    EXPECT_EQ(r->busDown, 1);
    const auto s = bus.GetStatus();
    EXPECT_FALSE(s.connected);
    EXPECT_EQ(s.lastSent + s.lastAnswer, 0);
    bus.Step();
    EXPECT_EQ(r->made, 1);
}

TEST_F(BusFixture, TableHolds256Requests)
{
    for (int i = 0; i < VesBus::TableSize; ++i)
        add(1);
    CountingReq extra(9);
    EXPECT_FALSE(bus.AddRequest(&extra));
    EXPECT_EQ(bus.requestCount(), 256);
}

// ---- event-driven pacing on the scripted port ----

namespace {
struct EventBus : BusFixture
{
    void SetUp() override { port.SetEventDriven(true); }
};
} // namespace

TEST_F(EventBus, CompleteAnswerEndsTheExchangeWithoutATick)
{
    CountingReq *r0 = add(1), *r1 = add(2);
    bus.Start();
    ASSERT_TRUE(bus.eventDriven());
    bus.Step(); // opens and sends r0
    ASSERT_EQ(r0->made, 1);
    port.announce(); // the first bytes: not complete yet
    EXPECT_EQ(r0->handled, 0);
    EXPECT_EQ(bus.state(), VesBus::bsExchanging);
    port.collectResults = {vrDone};
    port.announce();
    EXPECT_EQ(r0->handled, 1) << "ended by the arrival, no tick in between";
    EXPECT_EQ(r1->made, 1) << "the next request went out at once (this line needs no silence)";
    port.collectResults = {vrDone};
    port.announce();
    EXPECT_EQ(r1->handled, 1);
    EXPECT_EQ(r0->made, 2);
    EXPECT_EQ(bus.transactions(), 2u);
    EXPECT_EQ(port.exchanges, 3) << "one call per send, none to collect";
}

TEST_F(EventBus, AnswersThatNeverCompleteEndByTheTickRules)
{
    CountingReq *r = add(1);
    bus.Start();
    bus.Step();                                 // sent
    port.announce();                            // garbage or a short answer: bytes that make no frame
    port.exchangeResults = {vrPending, vrDone}; // a tick that saw the bytes, then an idle tick
    bus.Step();
    EXPECT_EQ(r->handled, 0);
    bus.Step();
    EXPECT_EQ(r->handled, 1);
    EXPECT_EQ(r->made, 2) << "the next request follows without waiting for another tick";

    port.exchangeResults = {vrPending, vrPending, vrDone}; // unanswered: the time-out
    bus.Step();
    bus.Step();
    EXPECT_EQ(r->handled, 1);
    bus.Step();
    EXPECT_EQ(r->handled, 2);

    port.collectResults = {vrFailed}; // an I/O error seen on arrival
    port.announce();
    EXPECT_EQ(port.closes, 1);
    EXPECT_EQ(r->busDown, 1);
    EXPECT_EQ(bus.waitTicks(), 200);
}

TEST_F(EventBus, BytesOutsideAnExchangeAreLeftToThePort)
{
    CountingReq *r = add(1);
    bus.SetPause(60); // 2 ticks
    bus.Start();
    bus.Step();
    port.collectResults = {vrDone};
    port.announce();
    ASSERT_EQ(r->handled, 1);
    ASSERT_EQ(bus.waitTicks(), 2);
    const int collects = port.collects;
    port.announce(); // during the pause
    EXPECT_EQ(port.collects, collects + 1) << "the port sees them (a TCP port drops late frames)";
    EXPECT_EQ(r->handled, 1);
    EXPECT_EQ(r->made, 1) << "the pause still holds";
    bus.Step();
    bus.Step();
    EXPECT_EQ(r->made, 1);
    bus.Step();
    EXPECT_EQ(r->made, 2);
}

TEST_F(EventBus, NextRequestWaitsForTheLineSilence)
{
    port.silenceUs = 5000;
    CountingReq *r = add(1);
    bus.Start();
    bus.Step();
    port.collectResults = {vrDone};
    const auto answered = std::chrono::steady_clock::now();
    port.announce();
    ASSERT_EQ(r->handled, 1);
    ASSERT_TRUE(TestUtil::waitFor([&] { return r->made == 2; }, 2000)) << "sent on the bus's own timer";
    ASSERT_EQ(port.sentAt.size(), 2u);
    EXPECT_GE(port.sentAt[1] - answered, std::chrono::microseconds(5000));
}

TEST_F(EventBus, OneUnitIsNotPolledFasterThanTheSpacing)
{
    port.spacingUs = 40000;
    CountingReq *a = add(1), *b = add(2);
    bus.Start();
    bus.Step(); // a
    port.collectResults = {vrDone};
    port.announce();
    EXPECT_EQ(b->made, 1) << "another unit goes at once";
    port.collectResults = {vrDone};
    port.announce();
    ASSERT_TRUE(TestUtil::waitFor([&] { return a->made == 2; }, 2000));
    ASSERT_EQ(port.sentAt.size(), 3u);
    EXPECT_GE(port.sentAt[2] - port.sentAt[0], std::chrono::microseconds(40000));
}

TEST_F(EventBus, NothingToSendWaitsForTheTick)
{
    CountingReq *r = add(1);
    r->length = 0;
    CountingReq *idle = add(2);
    idle->setActive(false);
    bus.Start();
    bus.Step(); // must come back: a request with nothing to send cannot chain into itself
    EXPECT_EQ(r->made, 1);
    EXPECT_EQ(r->handled, 1);
    bus.Step();
    EXPECT_EQ(r->made, 2);
    EXPECT_EQ(bus.transactions(), 0u);
}

TEST_F(EventBus, StoppedBusIgnoresArrivals)
{
    CountingReq *r = add(1);
    bus.Start();
    bus.Step();
    bus.Stop();
    port.collectResults = {vrDone};
    port.announce();
    EXPECT_EQ(r->handled, 0);
    EXPECT_EQ(port.sentLengths.size(), 1u);
}

TEST_F(EventBus, TrafficCountsRequestsPerSecond)
{
    CountingReq *r = add(1);
    port.answerLength = 5;
    bus.Start();
    bus.SampleTraffic(); // opens the first period
    EXPECT_FALSE(bus.traffic().sampled);
    bus.Step();
    for (int i = 0; i < 10; ++i) {
        port.collectResults = {vrDone};
        port.announce();
    }
    ASSERT_EQ(r->handled, 10);
    TestUtil::waitFor([] { return false; }, 100);
    bus.SampleTraffic();
    const VesBus::Traffic t = bus.traffic();
    EXPECT_EQ(bus.transactions(), 10u);
    EXPECT_TRUE(t.sampled);
    EXPECT_TRUE(t.turnaround);
    EXPECT_GT(t.rate, 0.0);
    EXPECT_LE(t.rate, 100.0) << "10 requests in at least 0.1 s";
    bus.SampleTraffic();
    EXPECT_EQ(bus.traffic().rate, 0.0) << "a period without requests";
}

// The line load is the share of the measured time in which the line carried bytes: a line that
// delivers faster than its nominal rate (a pseudo-terminal) reads 100 %, never more; a quiet one reads
// its wire time over the period, unanswered requests included.
TEST_F(EventBus, LineLoadIsAShareOfTheTimeMeasured)
{
    struct Case
    {
        int wireUs;
        bool answered;
        double atMost, atLeast;
    } cases[] = {{200000, true, 1.0, 1.0}, {200000, false, 1.0, 1.0}, {100, true, 1.0, 0.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.wireUs);
        ScriptPort line;
        line.SetEventDriven(true);
        line.wireUs = c.wireUs;
        line.answerLength = c.answered ? 5 : 0;
        VesBus lineBus(&line);
        CountingReq r(1);
        lineBus.AddRequest(&r);
        lineBus.Start();
        lineBus.SampleTraffic();
        lineBus.Step();
        for (int i = 0; i < 10; ++i) {
            line.collectResults = {vrDone};
            line.announce();
            lineBus.Step();
        }
        TestUtil::waitFor([] { return false; }, 60);
        lineBus.SampleTraffic();
        const VesBus::Traffic t = lineBus.traffic();
        ASSERT_TRUE(t.sampled);
        EXPECT_GT(lineBus.transactions(), 0u);
        // The period lasted at least the 60 ms waited, however busy the machine: the wire time of the
        // requests made bounds the share from above.
        const double bound = static_cast<double>(lineBus.transactions()) * c.wireUs / 60000.0;
        EXPECT_LE(t.lineShare, std::min(c.atMost, bound));
        EXPECT_GE(t.lineShare, c.atLeast);
        EXPECT_GT(t.lineShare, 0.0);
    }
}

// ---- the answer timing on a real RTU port ----

namespace {
struct RtuBus : ::testing::Test
{
    FieldTest::PtyPair pty;
    std::unique_ptr<MbRtuPort> port;
    std::unique_ptr<VesBus> bus;
    QSerialPort peer;
    MultiReader reader{1};
    FieldTest::LogCapture log;

    void SetUp() override
    {
        ASSERT_TRUE(pty.ok()) << "socat";
        port = std::make_unique<MbRtuPort>(0, 19200, pty.a());
        port->SetAnswerTimeout(90); // 3 ticks
        bus = std::make_unique<VesBus>(port.get());
        reader.Configure(4, 0, 24, true);
        bus->AddRequest(&reader);
        peer.setPortName(pty.b());
        ASSERT_TRUE(peer.open(QIODevice::ReadWrite));
        bus->Start();
    }

    QByteArray peerReads(int bytes)
    {
        QByteArray got;
        TestUtil::waitFor(
            [&] {
                got += peer.readAll();
                return got.size() >= bytes;
            },
            2000);
        return got;
    }
    void peerWrites(const QByteArray &bytes)
    {
        peer.write(bytes);
        peer.waitForBytesWritten(1000);
        const qint64 before = port->bytesWaiting();
        TestUtil::waitFor([&] { return port->bytesWaiting() >= before + bytes.size(); }, 2000);
    }
    static QByteArray answerFrame()
    {
        QByteArray f("\x01\x04\x30", 3);
        for (int i = 0; i < 24; ++i) {
            f.append(static_cast<char>(0));
            f.append(static_cast<char>(i + 1));
        }
        const auto crc = ModbusCrc16(reinterpret_cast<const std::uint8_t *>(f.constData()), f.size());
        f.append(static_cast<char>(crc & 0xFF));
        f.append(static_cast<char>(crc >> 8));
        return f;
    }
};
} // namespace

TEST_F(RtuBus, ThreeTicksAtLeastPerTransaction)
{
    bus->Step(); // opens and sends
    EXPECT_EQ(peerReads(8), QByteArray::fromHex("010400000018F000"));
    peerWrites(answerFrame());
    bus->Step(); // the bytes arrive
    EXPECT_FALSE(reader.valid());
    bus->Step(); // a tick without new bytes ends the answer
    EXPECT_TRUE(reader.valid());
    EXPECT_EQ(reader.reg(23), 24);
    EXPECT_EQ(bus->GetStatus().lastAnswer, 51);
    EXPECT_TRUE(log.contains(pty.a() + QStringLiteral(" открыт, 19200 бод")));
}

TEST_F(RtuBus, SplitAnswerIsJoined)
{
    bus->Step();
    peerReads(8);
    const QByteArray frame = answerFrame();
    peerWrites(frame.left(20));
    bus->Step();
    peerWrites(frame.mid(20));
    bus->Step();
    EXPECT_FALSE(reader.valid()) << "still coming";
    bus->Step();
    EXPECT_TRUE(reader.valid());
}

TEST_F(RtuBus, UnansweredRequestEndsAtTheTimeout)
{
    bus->Step(); // sent
    peerReads(8);
    for (int i = 0; i < 3; ++i) {
        bus->Step();
        EXPECT_EQ(reader.pending(), 1) << "waiting, tick " << i;
        EXPECT_EQ(bus->state(), VesBus::bsExchanging);
    }
    bus->Step(); // the time-out runs out: a failed poll, not a port failure
    EXPECT_EQ(bus->state(), VesBus::bsSending);
    EXPECT_TRUE(bus->GetStatus().connected);
    EXPECT_EQ(bus->GetStatus().lastAnswer, 0);
    bus->Step(); // next request goes out at once
    EXPECT_EQ(peerReads(8).size(), 8);
    EXPECT_EQ(reader.pending(), 2);
}

TEST_F(RtuBus, DamagedAnswerIsAFailedPoll)
{
    bus->Step();
    peerReads(8);
    QByteArray frame = answerFrame();
    frame[frame.size() - 1] = static_cast<char>(frame[frame.size() - 1] ^ 0x01);
    peerWrites(frame);
    bus->Step();
    bus->Step();
    EXPECT_FALSE(reader.valid());
    EXPECT_EQ(bus->GetStatus().lastAnswer, 0);
    EXPECT_TRUE(bus->GetStatus().connected);
}

// The hold of a terminal that keeps failing: when it starts, how it grows, what ends it.
TEST(UnitBackoff, HoldsAFailingTerminalOnlyWhileOthersAnswer)
{
    using namespace std::chrono;
    using Clock = UnitBackoff::Clock;
    const Clock::time_point t0 = Clock::now();
    const auto at = [&](int ms) { return t0 + milliseconds(ms); };
    const milliseconds cost(300);

    UnitBackoff b;
    // A line where nobody answers holds nobody.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(b.failed(1, cost, at(i * 300)));
    EXPECT_FALSE(b.anyHeld());

    b.clear();
    b.answered(2, at(0));
    EXPECT_FALSE(b.failed(1, cost, at(100)));
    b.answered(2, at(150));
    EXPECT_FALSE(b.failed(1, cost, at(400)));
    EXPECT_TRUE(b.failed(1, cost, at(700))) << "the third failure in a row starts the hold";
    EXPECT_TRUE(b.held(1, at(1699)));
    EXPECT_FALSE(b.held(1, at(1700)));
    EXPECT_FALSE(b.held(2, at(800)));
    // Every failed try after a hold doubles it, up to 16 s.
    int now = 1700;
    for (const int hold : {2000, 4000, 8000, 16000, 16000}) {
        EXPECT_FALSE(b.failed(1, cost, at(now))) << "still held, not newly";
        EXPECT_TRUE(b.held(1, at(now + hold - 1))) << hold;
        EXPECT_FALSE(b.held(1, at(now + hold))) << hold;
        now += hold;
    }
    EXPECT_EQ(b.holds(1), 6);
    // One answer of any kind ends it.
    b.answered(1, at(now));
    EXPECT_FALSE(b.held(1, at(now)));
    EXPECT_FALSE(b.anyHeld());

    // A try that costs a lot is made rare enough to take at most a twentieth of the line.
    UnitBackoff slow;
    slow.answered(2, at(0));
    for (int i = 0; i < 2; ++i)
        slow.failed(1, seconds(2), at(i));
    slow.failed(1, seconds(2), at(10));
    for (int i = 0; i < 6; ++i)
        slow.failed(1, seconds(2), at(100 + i));
    EXPECT_TRUE(slow.held(1, at(105) + seconds(37)));
    EXPECT_FALSE(slow.held(1, at(105) + seconds(38)));
}
