// Answers that break the frame rules, sent by scripted slaves over loopback TCP and pseudo-terminals
// to a bus driven by a 20 ms timer as in the program: each is a failed poll of its request while the
// connection stays, and the next good answer is taken. A serial line that dies in the middle of the
// polling is closed, waited for and reopened.

#include "FieldTestUtil.h"
#include "MbRtuPort.h"
#include "MbTcpPort.h"
#include "ModbusCrc16.h"
#include "MultiReader.h"
#include "TestUtil.h"
#include "VesBus.h"
#include "VesLog.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/prctl.h>

namespace {
// What the reader and the bus looked like when a request reached the slave.
struct Arrival
{
    bool valid = false;
    int pending = 0;
    bool connected = false;
};

// One reader of two input registers on a bus, stepped every 20 ms like the acquisition timer.
struct PolledBus
{
    // The reader is configured and added before the timer and bus start, so the first Step already
    // has a request to send. Steps are counted so the serial-line test can tag each log line with
    // the bus tick it came on.
    explicit PolledBus(VesPort *port) : bus(port)
    {
        reader.Configure(4, 0, 2, true);
        reader.SetErrorLimit(0); // one failed poll drops the values
        bus.AddRequest(&reader);
        // Every 20 ms timeout makes one Step of the bus, then bumps steps. The tests measure waits
        // in these steps, so 200 steps are about 4 s.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            bus.Step();
            ++steps;
        });
        timer.start(20);
        bus.Start();
    }
    // The timer stops first, so no Step can run on a bus that is already stopped.
    ~PolledBus()
    {
        timer.stop();
        bus.Stop();
    }
    // Taken at the moment a request reaches the slave and before the answer is written. It shows
    // the state left by the previous answer.
    Arrival snapshot() const { return {reader.valid(), reader.pending(), bus.GetStatus().connected}; }

    // Declared before bus, so the reader is built first and destroyed after the bus that holds a
    // pointer to it. The timer comes after both, so it is destroyed first.
    MultiReader reader{1};
    VesBus bus;
    QTimer timer;
    int steps = 0;
};

// The CRC goes on low byte first, then high byte. The 7-byte kPdu becomes a 9-byte RTU frame.
QByteArray withCrc(QByteArray frame)
{
    const auto crc = ModbusCrc16(reinterpret_cast<const std::uint8_t *>(frame.constData()), frame.size());
    frame.append(static_cast<char>(crc & 0xFF));
    frame.append(static_cast<char>(crc >> 8));
    return frame;
}

// The answer to a read of 2 registers at address 1: 0x1234, 0x5678.
const QByteArray kPdu = QByteArray::fromHex("01040412345678");

// What a slave sends for one request: parts written one after another, the later ones after a pause.
struct Reply
{
    // The first part is written at once, and part i is written pauseMs*i ms after it. For example,
    // two parts with pauseMs 150 send the second part 150 ms later.
    QList<QByteArray> parts;
    int pauseMs = 0;
};
} // namespace

// ---- Modbus TCP ----

namespace {
// A Modbus TCP slave that answers the nth request with script(n, transaction id) and counts the
// connections it accepted.
class TcpSlave
{
public:
    using Script = std::function<Reply(int n, const QByteArray &tid)>;

    // Listening on port 0 lets the system pick a free port, which port() reads back for the
    // client.
    explicit TcpSlave(Script script) : m_script(std::move(script))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // Every pending connection is taken. A new socket replaces and deletes the previous
            // one, and connections counts each accept, so a reconnect by the port shows up as 2.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                ++connections;
                m_socket.reset(s);
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] { serve(s); });
            }
        });
    }
    int port() const { return m_server.serverPort(); }

    int connections = 0;
    int requests = 0;
    std::function<void(int n)> onRequest;

private:
    // Bytes pile up until a full 12-byte request is there. Only its transaction id is kept, and
    // the rest is dropped unread. onRequest runs before the script, so snapshots record the state
    // before this answer.
    void serve(QTcpSocket *s)
    {
        m_pending += s->readAll();
        while (m_pending.size() >= 12) { // header 6 + unit, function, start, count
            const QByteArray tid = m_pending.left(2);
            m_pending.remove(0, 12);
            ++requests;
            if (onRequest)
                onRequest(requests);
            const Reply reply = m_script(requests, tid);
            for (int i = 0; i < reply.parts.size(); ++i) {
                if (i == 0) {
                    s->write(reply.parts[i]);
                    s->flush();
                } else {
                    // The delayed part may fire after the socket was replaced or the slave
                    // destroyed. The guard skips the write then.
                    QPointer<QTcpSocket> guard(s);
                    const QByteArray part = reply.parts[i];
                    QTimer::singleShot(reply.pauseMs * i, s, [guard, part] {
                        if (guard) {
                            guard->write(part);
                            guard->flush();
                        }
                    });
                }
            }
        }
    }

    Script m_script;
    QTcpServer m_server;
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_pending;
};

// Transaction id, then a zero protocol id, then the length big-endian. With kPdu's 7 bytes this
// gives 00 07, and goodTcp yields 13 bytes.
QByteArray mbap(const QByteArray &tid, int length)
{
    QByteArray h = tid;
    h.append('\0').append('\0');
    h.append(static_cast<char>(length >> 8)).append(static_cast<char>(length & 0xFF));
    return h;
}

QByteArray goodTcp(const QByteArray &tid)
{
    return mbap(tid, kPdu.size()) + kPdu;
}

struct TcpCase
{
    const char *name;
    // Builds the reply sent to request 2 only. Every other request gets goodTcp.
    std::function<Reply(const QByteArray &tid)> bad;
};
} // namespace

class TcpAnswerTable : public ::testing::TestWithParam<TcpCase>
{
};

TEST_P(TcpAnswerTable, IsAFailedPollAndTheConnectionStays)
{
    const TcpCase &c = GetParam();
    // Request 1 is good, request 2 gets the bad reply, and requests 3 and later are good again.
    TcpSlave slave([&](int n, const QByteArray &tid) { return n == 2 ? c.bad(tid) : Reply{{goodTcp(tid)}}; });
    MbTcpPort port(QStringLiteral("127.0.0.1"), slave.port());
    port.SetEventDriven(!FieldTest::tickPacing());
    port.SetTimeouts(3000, 300);
    PolledBus polled(&port);
    std::vector<Arrival> arrivals;
    // Set after PolledBus exists, so snapshot() always has a bus to read.
    slave.onRequest = [&](int) { arrivals.push_back(polled.snapshot()); };

    // At least 6 requests and valid values prove the bus kept polling past the bad answer and took
    // a later good one.
    ASSERT_TRUE(TestUtil::waitFor([&] { return slave.requests >= 6 && polled.reader.valid(); }, 10000))
        << c.name << ": polling goes on and takes good answers again";
    ASSERT_GE(arrivals.size(), 3u);
    // arrivals[k] is taken when request k+1 arrives. Index 1 therefore shows the good answer to
    // request 1, and index 2 shows the bad answer to request 2.
    EXPECT_TRUE(arrivals[1].valid) << c.name << ": the first answer was good";
    EXPECT_FALSE(arrivals[2].valid) << c.name << ": the bad answer dropped the values";
    EXPECT_EQ(arrivals[2].pending, 2) << c.name << ": a failed poll, then the next request";
    for (const Arrival &a : arrivals)
        EXPECT_TRUE(a.connected) << c.name;
    // A single accept means the bad answer never made the port drop and redial the connection.
    EXPECT_EQ(slave.connections, 1) << c.name << ": never reconnected";
    EXPECT_EQ(polled.reader.reg(0), 0x1234);
    EXPECT_EQ(polled.reader.reg(1), 0x5678);
}

// These replies go wrong in the header length, the size or the timing. "split over ticks" is the
// control case: a well-formed answer that arrives in pieces.
INSTANTIATE_TEST_SUITE_P(
    Answers, TcpAnswerTable,
    ::testing::Values(
        TcpCase{"MBAP length too big",
                [](const QByteArray &tid) { return Reply{{mbap(tid, kPdu.size() + 1) + kPdu}}; }},
        TcpCase{"MBAP length too small",
                [](const QByteArray &tid) { return Reply{{mbap(tid, kPdu.size() - 1) + kPdu}}; }},
        TcpCase{"a trailing byte", [](const QByteArray &tid) { return Reply{{goodTcp(tid) + '\x00'}}; }},
        TcpCase{"six bytes", [](const QByteArray &tid) { return Reply{{mbap(tid, 0)}}; }},
        TcpCase{"five bytes", [](const QByteArray &tid) { return Reply{{goodTcp(tid).left(5)}}; }},
        TcpCase{"split over ticks",
                [](const QByteArray &tid) {
                    // The first 8 bytes go at once and the rest 150 ms later, which is several 20
                    // ms bus steps.
                    const QByteArray a = goodTcp(tid);
                    return Reply{{a.left(8), a.mid(8)}, 150};
                }},
        TcpCase{"a 1024-byte flood", [](const QByteArray &) { return Reply{{QByteArray(1024, '\xAA')}}; }}),
    [](const auto &info) {
        // gtest accepts only letters, digits and underscores in parameter names. For example, "a
        // 1024-byte flood" becomes "a_1024_byte_flood".
        std::string n = info.param.name;
        for (char &ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

// ---- Modbus RTU ----

namespace {
// An RTU slave on the far side of a pseudo-terminal pair.
class RtuSlave
{
public:
    using Script = std::function<Reply(int n)>;

    // A failed open is kept in opened for the test to assert on, not raised.
    RtuSlave(const QString &device, Script script) : m_script(std::move(script))
    {
        m_serial.setPortName(device);
        opened = m_serial.open(QIODevice::ReadWrite);
        QObject::connect(&m_serial, &QSerialPort::readyRead, [this] { serve(); });
    }
    void close() { m_serial.close(); }

    bool opened = false;
    int requests = 0;
    std::function<void(int n)> onRequest;

private:
    // Each 8 bytes count as one request whatever they hold. Leftover bytes wait for the next
    // readyRead.
    void serve()
    {
        m_pending += m_serial.readAll();
        while (m_pending.size() >= 8) {
            m_pending.remove(0, 8);
            ++requests;
            if (onRequest)
                onRequest(requests);
            const Reply reply = m_script(requests);
            for (int i = 0; i < reply.parts.size(); ++i) {
                if (i == 0) {
                    m_serial.write(reply.parts[i]);
                    m_serial.flush();
                } else {
                    const QByteArray part = reply.parts[i];
                    // With m_serial as context, the delayed write is dropped if the slave is
                    // destroyed before it fires.
                    QTimer::singleShot(reply.pauseMs * i, &m_serial, [this, part] {
                        m_serial.write(part);
                        m_serial.flush();
                    });
                }
            }
        }
    }

    Script m_script;
    QSerialPort m_serial;
    QByteArray m_pending;
};

struct RtuCase
{
    const char *name;
    Reply bad;
};
} // namespace

class RtuAnswerTable : public ::testing::TestWithParam<RtuCase>
{
};

TEST_P(RtuAnswerTable, IsAFailedPollAndTheLineStaysOpen)
{
    const RtuCase &c = GetParam();
    FieldTest::PtyPair pty;
    ASSERT_TRUE(pty.ok()) << "socat";
    // As in the TCP table, only request 2 gets the bad reply, and every other request gets a
    // CRC-framed kPdu.
    RtuSlave slave(pty.b(), [&](int n) { return n == 2 ? c.bad : Reply{{withCrc(kPdu)}}; });
    ASSERT_TRUE(slave.opened);
    FieldTest::LogCapture log;
    MbRtuPort port(0, 19200, pty.a());
    port.SetEventDriven(!FieldTest::tickPacing());
    port.SetAnswerTimeout(300);
    PolledBus polled(&port);
    std::vector<Arrival> arrivals;
    slave.onRequest = [&](int) { arrivals.push_back(polled.snapshot()); };

    ASSERT_TRUE(TestUtil::waitFor([&] { return slave.requests >= 6 && polled.reader.valid(); }, 10000))
        << c.name;
    ASSERT_GE(arrivals.size(), 3u);
    EXPECT_TRUE(arrivals[1].valid) << c.name;
    EXPECT_FALSE(arrivals[2].valid) << c.name;
    EXPECT_EQ(arrivals[2].pending, 2) << c.name;
    for (const Arrival &a : arrivals)
        EXPECT_TRUE(a.connected) << c.name;
    // The open message must appear exactly once and the close message never, so the bad answer did
    // not close and reopen the line.
    EXPECT_EQ(log.lines().filter(QStringLiteral(" открыт,")).size(), 1) << c.name << ": never reopened";
    EXPECT_TRUE(log.lines().filter(QStringLiteral(" закрыт")).isEmpty()) << c.name;
}

// "three bytes with a good CRC" is a one-byte body plus its CRC. "a damaged CRC" keeps the body
// and the first CRC byte and puts a zero byte in place of the second.
INSTANTIATE_TEST_SUITE_P(
    Answers, RtuAnswerTable,
    ::testing::Values(RtuCase{"a trailing byte", Reply{{withCrc(kPdu) + '\x7E'}}},
                      RtuCase{"two trailing bytes", Reply{{withCrc(kPdu) + QByteArray("\x55\xAA", 2)}}},
                      RtuCase{"three bytes with a good CRC", Reply{{withCrc(QByteArray(1, '\x01'))}}},
                      RtuCase{"a damaged CRC", Reply{{withCrc(kPdu).left(kPdu.size() + 1) + '\x00'}}},
                      RtuCase{"a 1024-byte flood", Reply{{QByteArray(1024, '\x11')}}}),
    [](const auto &info) {
        std::string n = info.param.name;
        for (char &ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

// ---- a serial line that dies while it is polled ----

namespace {
// A pseudo-terminal pair at fixed paths that can be ended and made again, as a USB adapter that is
// pulled and plugged in again.
class LinePair
{
public:
    LinePair() { start(); }
    ~LinePair() { stop(); }
    QString a() const { return m_dir.filePath(QStringLiteral("a")); }
    QString b() const { return m_dir.filePath(QStringLiteral("b")); }
    bool start()
    {
        m_socat = std::make_unique<QProcess>();
        // The child socat gets SIGKILL if the test process dies, so no pseudo-terminals outlive a
        // crashed run.
        m_socat->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        // The links sit at fixed names in the temporary directory, so a restarted socat gives the
        // same device paths and the port can reopen the same name.
        m_socat->start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + a(),
                                                 QStringLiteral("pty,raw,echo=0,link=") + b()});
        // Succeeds only when socat has started and both links exist, each within 5 s.
        return m_socat->waitForStarted(5000) &&
               TestUtil::waitFor([this] { return QFileInfo::exists(a()) && QFileInfo::exists(b()); }, 5000);
    }
    void stop()
    {
        // Stops with SIGTERM first and falls back to kill after 3 s. It does nothing when socat is
        // not running.
        if (m_socat && m_socat->state() != QProcess::NotRunning) {
            m_socat->terminate();
            if (!m_socat->waitForFinished(3000))
                m_socat->kill();
            m_socat->waitForFinished(1000);
        }
    }

private:
    // Declared before m_socat, so the process object is destroyed before the directory holding its
    // links.
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_socat;
};
} // namespace

TEST(SerialLine, DyingInTheMiddleClosesWaits200TicksAndReopens)
{
    LinePair line;
    ASSERT_TRUE(QFileInfo::exists(line.a())) << "socat";
    auto slave = std::make_unique<RtuSlave>(line.b(), [](int) { return Reply{{withCrc(kPdu)}}; });
    ASSERT_TRUE(slave->opened);

    MbRtuPort port(0, 19200, line.a());
    port.SetEventDriven(!FieldTest::tickPacing());
    port.SetAnswerTimeout(300);
    std::unique_ptr<PolledBus> polled;
    // Log lines with the step of the bus at which they were written.
    std::vector<std::pair<QString, int>> log;
    // The sink is installed before the bus exists, so the first open message is caught. Lines
    // written then are tagged with step 0.
    SetVesLogSink([&](const QString &text) { log.emplace_back(text, polled ? polled->steps : 0); });
    polled = std::make_unique<PolledBus>(&port);
    ASSERT_TRUE(TestUtil::waitFor([&] { return slave->requests >= 3 && polled->reader.valid(); }, 5000));

    // The line goes while requests keep going out.
    line.stop();
    slave->close();
    ASSERT_TRUE(TestUtil::waitFor([&] { return !polled->bus.GetStatus().connected; }, 5000));
    EXPECT_FALSE(polled->reader.valid()) << "a failed line drops the values at once";
    // Waits until the newest log line is the open failure for this path, which shows a reopen was
    // tried and failed.
    ASSERT_TRUE(TestUtil::waitFor(
        [&] { return log.back().first == line.a() + QStringLiteral(" - порт не открывается"); }, 8000))
        << "the first attempt to reopen comes after the wait";

    // Back again: polling resumes by itself.
    ASSERT_TRUE(line.start());
    slave = std::make_unique<RtuSlave>(line.b(), [](int) { return Reply{{withCrc(kPdu)}}; });
    ASSERT_TRUE(slave->opened);
    EXPECT_TRUE(TestUtil::waitFor([&] { return polled->reader.valid(); }, 12000));
    // The sink captures log and polled by reference, so it is removed before they go out of scope.
    SetVesLogSink(nullptr);

    // Linear search from index from. It returns log.size() when the text is absent, which the
    // ASSERT_LT checks then catch.
    const auto at = [&](const QString &text, std::size_t from = 0) {
        for (std::size_t i = from; i < log.size(); ++i)
            if (log[i].first == text)
                return i;
        return log.size();
    };
    const std::size_t closed = at(line.a() + QStringLiteral(" закрыт"));
    ASSERT_LT(closed, log.size());
    const std::size_t openError = at(line.a() + QStringLiteral(" - порт не открывается"), closed);
    ASSERT_LT(openError, log.size());
    // At least 200 bus steps must pass between the close and the first open attempt, about 4 s at
    // 20 ms.
    EXPECT_GE(log[openError].second - log[closed].second, 200)
        << "200 ticks between the failure and the retry";
    const std::size_t reopened = at(line.a() + QStringLiteral(" открыт, 19200 бод"), openError);
    ASSERT_LT(reopened, log.size());
    // A failed open waits another 200 steps before the next attempt succeeds.
    EXPECT_GE(log[reopened].second - log[openError].second, 200);
}
