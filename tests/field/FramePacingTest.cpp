// The ports' own answer handling under both pacings: numbered Modbus TCP frames split out of the
// stream (late answers dropped), and the RTU answer length that lets an event-driven port end an
// exchange at once.

#include "FieldTestUtil.h"
#include "MbRtuPort.h"
#include "MbTcpPort.h"
#include "ModbusCrc16.h"
#include "TestUtil.h"

#include <QCoreApplication>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray fromHex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// A TCP peer of one MbTcpPort: the test writes what the "server" answers.
struct TcpPeer
{
    QTcpServer server;
    std::unique_ptr<MbTcpPort> port;
    QTcpSocket *peer = nullptr;
    // readyCalls counts every ready notification; collected keeps the first result seen for the
    // current exchange, from the handler or from ticksToEnd, with vrPending meaning none yet.
    int readyCalls = 0;
    int collected = vrPending;

    bool open(bool eventDriven)
    {
        if (!server.listen(QHostAddress::LocalHost, 0))
            return false;
        port = std::make_unique<MbTcpPort>(QStringLiteral("127.0.0.1"), server.serverPort(), true);
        port->SetEventDriven(eventDriven);
        port->SetTimeouts(1000, 90); // 3 ticks for the first byte
        // The handler collects only once per exchange; later notifications just raise readyCalls,
        // which the closed-peer test counts.
        port->SetReadyHandler([this] {
            ++readyCalls;
            if (collected == vrPending)
                collected = port->Collect();
        });
        // The first Open must report a connection in progress. Open is then polled until it
        // settles, and only vrDone together with a connection seen by the server counts as opened.
        if (port->Open() != vrPending)
            return false;
        int r = vrPending;
        TestUtil::waitFor(
            [&] {
                r = port->Open();
                return r != vrPending;
            },
            3000);
        if (r != vrDone || !TestUtil::waitFor([&] { return server.hasPendingConnections(); }, 3000))
            return false;
        peer = server.nextPendingConnection();
        return peer != nullptr;
    }
    // Sends "read 2 input registers of unit 1" and returns the request as the server saw it.
    QByteArray send()
    {
        // Only the 6-byte PDU goes into the port's buffer; the port puts its own header in front,
        // which is why the server waits for 12 bytes.
        std::uint8_t *b = port->Buffer();
        const std::uint8_t pdu[] = {1, 4, 0, 0, 0, 2};
        std::copy(std::begin(pdu), std::end(pdu), b);
        port->SetLength(6);
        // Resetting collected lets the handler take this exchange's result instead of keeping the
        // last one.
        collected = vrPending;
        EXPECT_EQ(port->Exchange(), vrPending);
        QByteArray got;
        TestUtil::waitFor(
            [&] {
                got += peer->readAll();
                return got.size() >= 12;
            },
            2000);
        return got;
    }
    void write(const QByteArray &bytes)
    {
        peer->write(bytes);
        peer->flush();
        // The wait ends when the port's unread byte count has grown by the written size, or when a
        // notification has come, since an event-driven port may read the bytes itself; the extra
        // 20 ms lets queued notifications run.
        const qint64 before = port->bytesWaiting();
        // Let the bytes reach our socket (and, event-driven, its notification run).
        TestUtil::waitFor([&] { return port->bytesWaiting() >= before + bytes.size() || readyCalls > 0; },
                          1000);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Steps the port's ticks until the exchange ends; returns the ticks it took.
    int ticksToEnd()
    {
        // Events run before each tick, so a result already collected by the handler returns 0,
        // meaning the exchange ended without a tick. Otherwise the tick at which Exchange stopped
        // is returned, or -1 after 50 ticks.
        for (int tick = 1; tick <= 50; ++tick) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (collected != vrPending)
                return 0;
            const int r = port->Exchange();
            if (r != vrPending) {
                collected = r;
                return tick;
            }
        }
        return -1;
    }
    QByteArray answer() const
    {
        // The buffer up to Length, after the port has taken its header off.
        return QByteArray(reinterpret_cast<const char *>(port->Buffer()), port->Length());
    }
};

// The answer to the request as a frame with the given transaction id.
QByteArray answerFrame(std::uint16_t transaction)
{
    QByteArray f;
    // The id goes high byte first (2 gives 00 02), and 11 fixed bytes follow, so the frame is 13
    // bytes; its last 7 are what answer() should return, which leaves 6 header bytes.
    f.append(static_cast<char>(transaction >> 8));
    f.append(static_cast<char>(transaction & 0xFF));
    f.append(fromHex("0000000701040400070009"));
    return f;
}

} // namespace

TEST(MbTcpFrames, RequestsAreNumbered)
{
    TcpPeer t;
    ASSERT_TRUE(t.open(false));
    EXPECT_EQ(t.send(), fromHex("000100000006010400000002"));
    // After Reset the next request still takes the next id, so the numbering runs on across
    // exchanges.
    t.port->Reset();
    EXPECT_EQ(t.send(), fromHex("000200000006010400000002"));
    EXPECT_EQ(t.port->transactionId(), 2);
}

namespace {
struct StreamCase
{
    const char *name;
    // What the server writes, in separate writes; "T" stands for the awaited id, "L" for the late one.
    std::vector<std::vector<char>> writes;
    // A case that is not good still ends as vrDone, but with an empty answer.
    bool good;
};

QByteArray expand(const std::vector<char> &parts, std::uint16_t awaited)
{
    QByteArray out;
    for (char p : parts) {
        // A late frame carries awaited minus one, the id of the exchange before. left(8) of the
        // awaited frame ends two bytes past its 6-byte header, and left(5) of a late frame stops
        // inside the header.
        if (p == 'T')
            out += answerFrame(awaited);
        else if (p == 'L')
            out += answerFrame(static_cast<std::uint16_t>(awaited - 1));
        else if (p == 'h') // the first half of the awaited frame
            out += answerFrame(awaited).left(8);
        else if (p == 'r') // its rest
            out += answerFrame(awaited).mid(8);
        else if (p == 'j') // junk behind a frame
            out += fromHex("ff");
        else if (p == 'l') // the first half of a late frame
            out += answerFrame(static_cast<std::uint16_t>(awaited - 1)).left(5);
        else if (p == 'm') // its rest
            out += answerFrame(static_cast<std::uint16_t>(awaited - 1)).mid(5);
    }
    return out;
}

class MbTcpStream : public ::testing::TestWithParam<bool>
{
};
} // namespace

TEST_P(MbTcpStream, LateFramesAreDroppedAndTheAwaitedOneTaken)
{
    const bool event = GetParam();
    const StreamCase cases[] = {
        {"alone", {{'T'}}, true},
        {"late answer piled up before it", {{'L', 'T'}}, true},
        {"late answer in its own segment first", {{'L'}, {'T'}}, true},
        {"late answer split across segments", {{'l'}, {'m', 'T'}}, true},
        {"awaited answer split", {{'h'}, {'r'}}, true},
        {"only a late answer", {{'L'}}, false},
        {"junk behind the answer", {{'T', 'j'}}, false},
    };
    for (const StreamCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh port per case keeps one case's leftover bytes and ids away from the next.
        TcpPeer t;
        ASSERT_TRUE(t.open(event));
        t.send();
        for (const auto &w : c.writes)
            t.write(expand(w, t.port->transactionId()));
        const int ticks = t.ticksToEnd();
        ASSERT_NE(ticks, -1);
        EXPECT_EQ(t.collected, vrDone);
        if (c.good) {
            EXPECT_EQ(t.answer(), fromHex("01040400070009"));
            // Under ticks a good answer still ends on a tick, so only the event-driven run must
            // end at 0.
            if (event) {
                EXPECT_EQ(ticks, 0) << "complete before any tick";
            }
        } else {
            EXPECT_EQ(t.port->Length(), 0);
        }
        EXPECT_FALSE(t.port->waiting());
    }
}

TEST_P(MbTcpStream, LateAnswerDoesNotCutTheWaitShort)
{
    // A late frame alone is no progress of the awaited answer: the full first-byte time-out runs.
    TcpPeer t;
    ASSERT_TRUE(t.open(GetParam()));
    t.send();
    t.write(answerFrame(static_cast<std::uint16_t>(t.port->transactionId() - 1)));
    EXPECT_EQ(t.ticksToEnd(), 4) << "3 ticks of time-out, then the end";
    EXPECT_EQ(t.port->Length(), 0);
}

// false runs as Ticks, true as Events.
INSTANTIATE_TEST_SUITE_P(Pacing, MbTcpStream, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Events" : "Ticks"; });

TEST(MbTcpFrames, ClosedPeerStopsTheNotifications)
{
    TcpPeer t;
    ASSERT_TRUE(t.open(true));
    t.send();
    // The peer closes while the request is outstanding. After 50 ms of events the count is taken,
    // and the twenty 5 ms rounds that follow may add at most one notification.
    t.peer->close();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const int calls = t.readyCalls;
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_LE(t.readyCalls, calls + 1) << "a closed connection must not wake the loop without end";
    EXPECT_EQ(t.ticksToEnd(), 4) << "it ends by its time-out, as paced by ticks";
}

TEST(MbRtuFrames, ExpectedLengthFromFunctionAndByteCount)
{
    struct Case
    {
        const char *hex;
        // 0 means too few bytes to tell yet, -1 a function the port cannot size. For "010430" the
        // byte count 0x30 gives 48 data bytes plus address, function, count and two CRC bytes, 53;
        // "0184" has the function's high bit set, an exception of 5 bytes; "010200" has count 0,
        // also 5.
        int expected;
    } cases[] = {
        {"01", 0},   {"0104", 0}, {"010430", 53}, {"010302", 7}, {"0184", 5},   {"0183", 5},
        {"0106", 8}, {"0110", 8}, {"0150", -1},   {"01d0", 5},   {"010200", 5},
    };
    for (const auto &c : cases) {
        const QByteArray b = fromHex(c.hex);
        EXPECT_EQ(MbRtuPort::ExpectedLength(reinterpret_cast<const std::uint8_t *>(b.constData()),
                                            static_cast<int>(b.size())),
                  c.expected)
            << c.hex;
    }
}

TEST(MbRtuFrames, SilenceAndWireTimeFollowTheBaudRate)
{
    struct Case
    {
        // Silence is rounded up and wire time rounded down. At 9600 baud, 3.5 × 11 = 38.5 bits
        // take 4010.4 µs, expected as 4011, while (6 + 2 + 51 + 2) × 10 = 610 bits take 63541.7
        // µs, expected as 63541. At 115200 the formula would give about 334 µs of silence, and the
        // expected value is 1750 instead.
        int baud, silenceUs, wireUs;
    } cases[] = {
        // Silence: 3.5 characters of 11 bits. Wire: request of 6 + 2 and answer of 51 + 2 bytes, as
        // the line is opened, 8N1 (10 bits a character).
        {9600, 4011, 63541},
        {19200, 2006, 31770},
        {115200, 1750, 5295},
    };
    for (const auto &c : cases) {
        MbRtuPort port(1, c.baud);
        EXPECT_EQ(port.SilenceUs(), c.silenceUs) << c.baud;
        EXPECT_EQ(port.WireUs(6, 51), c.wireUs) << c.baud;
    }
}

TEST(MbRtuFrames, EventDrivenPortEndsACompleteAnswerAtOnce)
{
    FieldTest::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    MbRtuPort port(0, 19200, pty.a());
    port.SetEventDriven(true);
    port.SetAnswerTimeout(90);
    int collected = vrPending;
    port.SetReadyHandler([&] {
        if (collected == vrPending)
            collected = port.Collect();
    });
    ASSERT_EQ(port.Open(), vrDone);
    QSerialPort peer;
    peer.setPortName(pty.b());
    ASSERT_TRUE(peer.open(QIODevice::ReadWrite));

    auto frame = [](const char *hex) {
        QByteArray f = fromHex(hex);
        // The CRC is appended low byte first.
        const auto crc = ModbusCrc16(reinterpret_cast<const std::uint8_t *>(f.constData()), f.size());
        f.append(static_cast<char>(crc & 0xFF));
        f.append(static_cast<char>(crc >> 8));
        return f;
    };
    struct Case
    {
        const char *name;
        QByteArray first, second;
        bool endsAtOnce;
        // Length is the answer without its two CRC bytes: the 9-byte frame gives 7, the 5-byte
        // exception 3.
        int length;
    } cases[] = {
        {"whole answer", frame("010404000a000b"), {}, true, 7},
        {"answer in two pieces", frame("010404000a000b").left(4), frame("010404000a000b").mid(4), true, 7},
        {"exception", frame("018402"), {}, true, 3},
        {"bad CRC waits for the tick", fromHex("010404000a000b0000"), {}, false, 0},
        {"short", fromHex("010404"), {}, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint8_t pdu[] = {1, 4, 0, 0, 0, 2};
        std::copy(std::begin(pdu), std::end(pdu), port.Buffer());
        port.SetLength(6);
        collected = vrPending;
        ASSERT_EQ(port.Exchange(), vrPending);
        for (const QByteArray &part : {c.first, c.second}) {
            if (part.isEmpty())
                continue;
            peer.write(part);
            peer.waitForBytesWritten(1000);
            // Waits up to 300 ms per piece for the handler; a piece that leaves the answer
            // incomplete just runs out the wait.
            TestUtil::waitFor([&] { return collected != vrPending; }, 300);
        }
        EXPECT_EQ(collected == vrDone, c.endsAtOnce);
        int r = collected;
        // Answers not collected at once must end within 10 ticks; the bad-CRC and short cases end
        // as vrDone with length 0.
        for (int tick = 0; r == vrPending && tick < 10; ++tick)
            r = port.Exchange();
        EXPECT_EQ(r, vrDone);
        EXPECT_EQ(port.Length(), c.length);
        // Drains the request bytes the port wrote, so each case starts with an empty line.
        peer.readAll();
    }
}
