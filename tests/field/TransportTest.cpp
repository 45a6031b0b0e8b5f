// Serial and TCP transports: naming, opening, failures and their log texts, time-out settings.

#include "ComPort.h"
#include "FieldTestUtil.h"
#include "MbRtuPort.h"
#include "MbTcpPort.h"
#include "THostResolver.h"
#include "TestUtil.h"

#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using FieldTest::LogCapture;

namespace {
// Lays out COM numbers as links in a folder of the test, so that COM2 can exist while COM1 does not.
struct ComNaming
{
    // Every COM number n becomes the path dir/COMn, so only the links a test makes exist as ports;
    // the destructor clears the hook again with nullptr.
    explicit ComNaming(const QString &dir)
    {
        ComPort::SetDeviceNaming([dir](int n) -> QString { return dir + QStringLiteral("/COM%1").arg(n); });
    }
    ~ComNaming() { ComPort::SetDeviceNaming(nullptr); }
};

// A listening socket whose accept queue is full: further connection attempts get no answer at all.
struct DeafListener
{
    // Descriptors stay -1 until they are opened, so the destructor closes only the ones that were
    // made.
    int listener = -1;
    int clients[4] = {-1, -1, -1, -1};
    // Stays 0 if bind, listen or getsockname fails, and the test treats a port of 0 as no
    // listener.
    int port = 0;

    DeafListener()
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // Binding to port 0 on loopback lets the system pick a free port, which getsockname then
        // reads back into a.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(listener, 0) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        port = ntohs(a.sin_port);
        // A backlog of 0 takes one connection into the queue; the next ones fill it up.
        for (int &c : clients) {
            // Non-blocking, so each connect returns at once even when the queue is already full,
            // instead of stalling the constructor.
            c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a);
        }
        ::usleep(100000);
    }
    ~DeafListener()
    {
        for (int c : clients)
            if (c >= 0)
                ::close(c);
        if (listener >= 0)
            ::close(listener);
    }
};
} // namespace

TEST(ComPort, ComNumbersNameSerialDevices)
{
    // COM n maps to ttyS n-1: COM1 is ttyS0 and COM12 is ttyS11.
    EXPECT_EQ(ComPort::DeviceOf(1), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(ComPort::DeviceOf(12), QStringLiteral("/dev/ttyS11"));
}

TEST(ComPort, NumberZeroTakesTheFirstThatOpens)
{
    FieldTest::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    ComNaming naming(pty.dir());
    // Only COM2 is linked, so the search from number 0 passes over COM1 and stops at 2.
    ASSERT_TRUE(QFile::link(pty.a(), pty.dir() + QStringLiteral("/COM2")));
    LogCapture log;
    ComPort port(0, 9600);
    EXPECT_EQ(port.Open(), vrDone);
    EXPECT_EQ(port.comNo(), 2);
    EXPECT_TRUE(log.contains(QStringLiteral("COM2 открыт, 9600 бод")));
    // Opening an open port closes it and reports a failure, so that the bus waits and starts afresh.
    EXPECT_EQ(port.Open(), vrFailed);
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(log.contains(QStringLiteral("COM2 закрыт")));
}

TEST(ComPort, MissingDeviceFailsWithItsText)
{
    FieldTest::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    ComNaming naming(pty.dir());
    LogCapture log;
    // Nothing is linked in the folder, so COM5 cannot open; when an explicit path is given, the
    // log names that path instead of the COM number.
    ComPort byNumber(5, 19200);
    EXPECT_EQ(byNumber.Open(), vrFailed);
    EXPECT_TRUE(log.contains(QStringLiteral("COM5 - порт не открывается")));
    ComPort byPath(1, 19200, pty.dir() + QStringLiteral("/nothing"));
    EXPECT_EQ(byPath.Open(), vrFailed);
    EXPECT_TRUE(log.contains(pty.dir() + QStringLiteral("/nothing - порт не открывается")));
    EXPECT_FALSE(byPath.isOpen());
}

TEST(ComPort, ParametersTakeEffectAtTheNextOpen)
{
    FieldTest::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    LogCapture log;
    ComPort port(0, 19200, pty.a());
    // A baud of 0 leaves 19200 in place. The 4800 set below is taken, but it is used only when
    // Open runs.
    port.SetParameters(3, 0);
    EXPECT_EQ(port.baud(), 19200) << "a baud rate of 0 is not taken";
    port.SetParameters(3, 4800);
    ASSERT_EQ(port.Open(), vrDone);
    EXPECT_TRUE(log.contains(pty.a() + QStringLiteral(" открыт, 4800 бод")));
}

TEST(ComPort, ShortWriteDiscardsWhatTheLineDidNotTake)
{
    // Exposes the protected Write so the test can push frames straight onto the line.
    struct Writer : ComPort
    {
        using ComPort::ComPort;
        using ComPort::Write;
    };
    FieldTest::PtyPair pty; // nobody reads the far end: the line fills up
    ASSERT_TRUE(pty.ok());
    Writer port(0, 19200, pty.a());
    ASSERT_EQ(port.Open(), vrDone);
    const QByteArray frame(1000, '\x55');
    // Far more than the buffers of the terminal pair and socat hold.
    for (int i = 0; i < 2000; ++i) {
        ASSERT_TRUE(port.Write(reinterpret_cast<const std::uint8_t *>(frame.constData()), frame.size()));
        QCoreApplication::processEvents();
        // bytesUnsent must stay 0 after every write, which shows the port discards the excess
        // instead of queueing it for a line nobody drains.
        ASSERT_EQ(port.bytesUnsent(), 0) << "write " << i << ": bytes the line did not take stay queued";
    }
}

TEST(RtuAndTcpPorts, TimeoutConversions)
{
    MbRtuPort rtu(1, 19200);
    EXPECT_EQ(rtu.answerTimeoutTicks(), 10);
    struct RtuCase
    {
        int ms, ticks;
    } rtuCases[] = {{600, 20}, {0, 20}, {29, 0}, {95, 3}};
    // The values fit whole ticks of 30 ms rounded down, so 95 ms gives 3 ticks and 29 ms gives 0,
    // while 0 ms gives 20 ticks, the same as 600.
    for (const auto &c : rtuCases) {
        rtu.SetAnswerTimeout(c.ms);
        EXPECT_EQ(rtu.answerTimeoutTicks(), c.ticks) << c.ms;
    }

    MbTcpPort tcp;
    EXPECT_EQ(tcp.answerTimeoutTicks(), 20);
    // The defaults are 20 answer ticks and 166 connect ticks, about 5 s at 30 ms a tick.
    EXPECT_EQ(tcp.connectLimitTicks(), 166);
    struct TcpCase
    {
        int connectMs, answerMs, connectTicks, answerTicks;
    } tcpCases[] = {
        {3000, 1000, 100, 33},
        {20, 29, 100, 33},         // below one tick: kept
        {60000, 20000, 1000, 333}, // capped at 30 s and 10 s
    };
    // The cases run in order on one port, so the second case shows the first case's 100 and 33
    // ticks surviving values below one tick.
    for (const auto &c : tcpCases) {
        tcp.SetTimeouts(c.connectMs, c.answerMs);
        EXPECT_EQ(tcp.connectLimitTicks(), c.connectTicks);
        EXPECT_EQ(tcp.answerTimeoutTicks(), c.answerTicks);
    }
}

TEST(TcpPort, EmptyAddressKeepsTheAddressInForce)
{
    TcpPort p;
    EXPECT_EQ(p.endpoint(), QStringLiteral("127.0.0.1:502"));
    p.SetParameters(QStringLiteral("10.1.2.3"), 1502, true);
    EXPECT_EQ(p.endpoint(), QStringLiteral("10.1.2.3:1502"));
    p.SetParameters(QString(), 65535, false);
    EXPECT_EQ(p.endpoint(), QStringLiteral("10.1.2.3:65535"));
    EXPECT_FALSE(p.noDelay());
}

// An out-of-range port used to leave port 502 in force, so the line polled whatever served there.
TEST(TcpPort, OutOfRangePortConnectsNowhereAndIsLoggedOnce)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    // 70000 and 65536 are above the 16-bit range and 0 and -5 are below 1. Each must refuse to
    // open and log exactly one line, although Open runs twice.
    for (const int bad : {70000, 0, -5, 65536}) {
        SCOPED_TRACE(bad);
        LogCapture log;
        // A fresh port and a fresh log for each value, so each value's single log line is checked
        // on its own.
        TcpPort port(QStringLiteral("127.0.0.1"), server.serverPort());
        port.SetParameters(QString(), bad, false);
        EXPECT_FALSE(port.portValid());
        EXPECT_EQ(port.Open(), vrFailed);
        EXPECT_EQ(port.Open(), vrFailed) << "and again at the next attempt";
        EXPECT_EQ(log.lines(),
                  QStringList{QStringLiteral("127.0.0.1:%1 - Неверный порт %1: опрос не ведется").arg(bad)});
        // Corrected, the port connects.
        port.SetParameters(QString(), server.serverPort(), false);
        // Once the port number is valid, the connect starts and reports pending until it
        // completes.
        ASSERT_EQ(port.Open(), vrPending);
        int result = vrPending;
        TestUtil::waitFor(
            [&] {
                result = port.Open();
                return result != vrPending;
            },
            3000);
        EXPECT_EQ(result, vrDone);
        port.Close();
    }
    // The wait never succeeds and only lets events run for 100 ms, so the server can take in every
    // connection before they are counted.
    TestUtil::waitFor([] { return false; }, 100);
    int connections = 0;
    while (QTcpSocket *s = server.nextPendingConnection()) {
        ++connections;
        s->deleteLater();
    }
    EXPECT_EQ(connections, 4) << "only the corrected ports connected";
}

TEST(TcpPort, AddressTextsAreAddressesNamesOrRefused)
{
    using K = THostResolver::Kind;
    struct Case
    {
        const char *text;
        K kind;
        const char *endpoint; // after SetParameters on a port at 10.1.2.3:502
    } cases[] = {
        {"192.168.0.10", K::Ipv4, "192.168.0.10:502"},
        {" 10.0.0.1 ", K::Ipv4, "10.0.0.1:502"},
        {"0.0.0.0", K::Ipv4, "0.0.0.0:502"},
        {"", K::Empty, "10.1.2.3:502"},
        {"plc-1.local", K::HostName, "plc-1.local:502"},
        {"gateway", K::HostName, "gateway:502"},
        {"GW3.plant.example.", K::HostName, "GW3.plant.example.:502"},
        {"192.168.1.300", K::Invalid, "192.168.1.300:502"},
        {"10.1", K::Invalid, "10.1:502"},
        {"10.0.0.1.5", K::Invalid, "10.0.0.1.5:502"},
        {"10..0.1", K::Invalid, "10..0.1:502"},
        {"192.168.001.0010", K::Invalid, "192.168.001.0010:502"},
        {"my plc", K::Invalid, "my plc:502"},
        {"-plc", K::Invalid, "-plc:502"},
        {"plc_1", K::Invalid, "plc_1:502"},
        {"::1", K::Invalid, "::1:502"},
        {"http://plc", K::Invalid, "http://plc:502"},
    };
    // The cases show that padded parts, missing, extra or empty parts, spaces, underscores, a
    // leading hyphen, IPv6 and a scheme are all refused, while outer spaces around an address are
    // trimmed.
    for (const Case &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(THostResolver::Classify(text), c.kind) << c.text;
        TcpPort p(QStringLiteral("10.1.2.3"));
        p.SetParameters(text, 502, false);
        EXPECT_EQ(p.endpoint(), QString::fromLatin1(c.endpoint)) << c.text;
        EXPECT_EQ(p.addressValid(), c.kind != K::Invalid) << c.text;
    }
}

// A mistyped address used to leave 127.0.0.1 in force, so the line polled whatever device answered
// there and its values went to this line's conveyors.
TEST(TcpPort, BadAddressConnectsNowhereAndIsLoggedOnce)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    LogCapture log;
    TcpPort port(QStringLiteral("127.0.0.300"), server.serverPort());
    // The invalid address fails at once on every Open but is logged only the first time.
    EXPECT_EQ(port.Open(), vrFailed);
    EXPECT_EQ(port.Open(), vrFailed) << "and again at the next attempt";
    // Waiting up to 300 ms gives any stray connection time to arrive before its absence is
    // checked.
    TestUtil::waitFor([&] { return server.hasPendingConnections(); }, 300);
    EXPECT_FALSE(server.hasPendingConnections());
    const QString line = QStringLiteral("127.0.0.300:%1 - Неверный адрес \"127.0.0.300\": опрос не ведется")
                             .arg(server.serverPort());
    EXPECT_EQ(log.lines(), QStringList{line});
    // Corrected, the port connects.
    port.SetParameters(QStringLiteral("127.0.0.1"), server.serverPort(), false);
    // After the correction, the same port object starts a real connect.
    ASSERT_EQ(port.Open(), vrPending);
    int result = vrPending;
    TestUtil::waitFor(
        [&] {
            result = port.Open();
            return result != vrPending;
        },
        3000);
    EXPECT_EQ(result, vrDone);
}

TEST(TcpPort, HostNameIsLookedUpWithoutWaitingAtEveryConnection)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    LogCapture log;
    TcpPort port(QStringLiteral("localhost"), server.serverPort());
    const QString ep = QStringLiteral("localhost:%1").arg(server.serverPort());
    // Two rounds show the name is looked up again for each connection, and each time the first
    // Open returns pending instead of blocking.
    for (int connection = 0; connection < 2; ++connection) {
        log.clear();
        EXPECT_EQ(port.Open(), vrPending) << "the look-up runs elsewhere; this tick goes on";
        int result = vrPending;
        TestUtil::waitFor(
            [&] {
                result = port.Open();
                return result != vrPending;
            },
            5000);
        ASSERT_EQ(result, vrDone) << log.lines().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(port.ipv4(), 0x7F000001u);
        // The log holds exactly the connecting and connected lines, with nothing about the look-up
        // itself.
        EXPECT_EQ(log.lines(),
                  (QStringList{ep + QStringLiteral(" подключение..."), ep + QStringLiteral(" подключен")}));
        port.Close();
    }
    int accepted = 0;
    // Counts accepted sockets until both connections are seen or 2 s pass.
    TestUtil::waitFor(
        [&] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                ++accepted;
                delete s;
            }
            return accepted == 2;
        },
        2000);
    EXPECT_EQ(accepted, 2);
}

TEST(TcpPort, UnknownHostNameFails)
{
    LogCapture log;
    TcpPort port(QStringLiteral("no-such-host.invalid"), 502);
    // Allows 3 s for the connect stage, inside the 8 s the test waits.
    port.SetConnectLimit(3000);
    ASSERT_EQ(port.Open(), vrPending);
    int result = vrPending;
    TestUtil::waitFor(
        [&] {
            result = port.Open();
            return result != vrPending;
        },
        8000);
    EXPECT_EQ(result, vrFailed);
    EXPECT_EQ(log.lines().filter(QStringLiteral("no-such-host.invalid:502 - Адрес не найден")).size(), 1)
        << log.lines().join(QLatin1Char('\n')).toStdString();
    // The missing connecting line shows that no connect is started for a name that did not
    // resolve.
    EXPECT_TRUE(log.lines().filter(QStringLiteral("подключение...")).isEmpty());
}

TEST(TcpPort, ConnectsAndCloses)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    LogCapture log;
    MbTcpPort port(QStringLiteral("127.0.0.1"), server.serverPort(), true);
    const QString ep = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
    EXPECT_EQ(port.Open(), vrPending);
    // The connecting line is logged on the first Open, before the server has answered.
    EXPECT_TRUE(log.contains(ep + QStringLiteral(" подключение...")));
    int result = vrPending;
    TestUtil::waitFor(
        [&] {
            result = port.Open();
            return result != vrPending;
        },
        3000);
    EXPECT_EQ(result, vrDone);
    EXPECT_TRUE(log.contains(ep + QStringLiteral(" подключен")));
    port.Close();
    EXPECT_TRUE(log.contains(ep + QStringLiteral(" закрыт")));
    // After Close there is no socket, so an exchange fails at once.
    EXPECT_EQ(port.Exchange(), vrFailed) << "no socket";
}

TEST(TcpPort, RefusedConnectionFails)
{
    // Nobody listens on this port, so the connect is refused and the log carries the number of
    // ECONNREFUSED along with its text.
    const int freePort = FieldTest::freeTcpPort();
    LogCapture log;
    TcpPort port(QStringLiteral("127.0.0.1"), freePort);
    ASSERT_EQ(port.Open(), vrPending);
    int result = vrPending;
    TestUtil::waitFor(
        [&] {
            result = port.Open();
            return result != vrPending;
        },
        3000);
    EXPECT_EQ(result, vrFailed);
    EXPECT_TRUE(log.contains(
        QStringLiteral("127.0.0.1:%1 - не удалось подключиться, ошибка %2: в подключении отказано")
            .arg(freePort)
            .arg(ECONNREFUSED)))
        << log.lines().join(QLatin1Char('\n')).toStdString();
}

TEST(TcpPort, UnansweredConnectEndsAtTheLimit)
{
    DeafListener deaf;
    ASSERT_GT(deaf.port, 0);
    LogCapture log;
    TcpPort port(QStringLiteral("127.0.0.1"), deaf.port);
    port.SetConnectLimit(150); // 5 ticks
    ASSERT_EQ(port.Open(), vrPending);
    // Each check counts as one tick toward the limit, so the failure must come on exactly the
    // fifth check; the limit of 50 only stops a runaway loop.
    int checks = 0;
    int result = vrPending;
    while (result == vrPending && checks < 50) {
        // Handles up to 5 ms of events per check, so the socket can report any change.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        result = port.Open();
        ++checks;
    }
    EXPECT_EQ(result, vrFailed);
    EXPECT_EQ(checks, 5);
    const QString ep = QStringLiteral("127.0.0.1:%1").arg(deaf.port);
    // The unanswered connect ends with only the closed line, without the failure text a refused
    // connect would log.
    EXPECT_EQ(log.lines(),
              (QStringList{ep + QStringLiteral(" подключение..."), ep + QStringLiteral(" закрыт")}));
    EXPECT_FALSE(port.connecting());
}
