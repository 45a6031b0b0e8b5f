// The terminal simulator serving several Modbus TCP stations from one process: each station's
// terminals have figures of their own, read here with plain Modbus TCP frames over loopback, while a
// station keeps the figures it gives when served alone.

#include "FieldTestUtil.h"
#include "TestUtil.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <cstring>

using FieldTest::Peer;

namespace {

QList<int> tcpPorts(const Peer &sim)
{
    QList<int> ports;
    static const QRegularExpression re(QStringLiteral("tcp=(\\d+)"));
    for (auto it = re.globalMatch(sim.readyLine()); it.hasNext();)
        ports << it.next().captured(1).toInt();
    return ports;
}

// Input registers 0..15 of a unit (the live floats and the counter), with function 4 in one MBAP
// frame; empty when no well-formed answer comes.
QList<quint16> liveRegisters(int port, int unit, int timeoutMs = 3000)
{
    constexpr int Count = 16;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    if (!socket.waitForConnected(3000))
        return {};
    const QByteArray request =
        QByteArray::fromHex("000700000006") + char(unit) + QByteArray::fromHex("04000000") + char(Count);
    socket.write(request);
    QByteArray answer;
    while (answer.size() < 9 + 2 * Count && socket.waitForReadyRead(timeoutMs))
        answer += socket.readAll();
    if (answer.size() != 9 + 2 * Count || answer.left(2) != request.left(2) || answer[6] != char(unit) ||
        answer[7] != 4 || answer[8] != char(2 * Count))
        return {};
    QList<quint16> regs;
    for (int i = 0; i < Count; ++i)
        regs << static_cast<quint16>((static_cast<quint8>(answer[9 + 2 * i]) << 8) |
                                     static_cast<quint8>(answer[10 + 2 * i]));
    return regs;
}

QList<quint16> liveRegistersAlone(const QStringList &args, int unit)
{
    Peer sim(FieldTest::termsimPath(), args + QStringList{"--static"});
    const QList<int> ports = tcpPorts(sim);
    return sim.ok() && ports.size() == 1 ? liveRegisters(ports[0], unit) : QList<quint16>();
}

} // namespace

TEST(TermsimStations, AddressOneOnTwoStationsHasFiguresOfItsOwn)
{
    // The same port as given ("0") on both stations: the second is told apart by its number.
    Peer sim(FieldTest::termsimPath(), {"--tcp", "0", "--tcp", "0", "--slaves", "1:dravel-25", "--static"});
    ASSERT_TRUE(sim.ok()) << sim.output().toStdString();
    const QList<int> ports = tcpPorts(sim);
    ASSERT_EQ(ports.size(), 2) << sim.readyLine().toStdString();
    ASSERT_NE(ports[0], ports[1]);
    const QList<quint16> first = liveRegisters(ports[0], 1);
    const QList<quint16> second = liveRegisters(ports[1], 1);
    ASSERT_EQ(first.size(), 16);
    ASSERT_EQ(second.size(), 16);
    EXPECT_NE(first.mid(0, 6), second.mid(0, 6)) << "load, speed and productivity";
    EXPECT_NE(first.mid(12, 2), second.mid(12, 2)) << "the weight counter";

    // The first station shows what the same line shows when served alone.
    EXPECT_EQ(first, liveRegistersAlone({"--tcp", "0", "--slaves", "1:dravel-25"}, 1));

    // Commands name a station's terminal as <station>/<address>; a bare address is the first station's.
    EXPECT_EQ(sim.command(QStringLiteral("get 2/1 input 12")), QStringLiteral("value %1").arg(second[12]));
    EXPECT_EQ(sim.command(QStringLiteral("get 1 input 12")), QStringLiteral("value %1").arg(first[12]));
    EXPECT_EQ(sim.command(QStringLiteral("get 3/1 input 12")), QStringLiteral("error no slave 3/1"));
    ASSERT_EQ(sim.command(QStringLiteral("set 2/1 input 16 4242")).left(2), QStringLiteral("ok"));
    EXPECT_EQ(sim.command(QStringLiteral("get 1/1 input 16")), QStringLiteral("value 0"));
}

TEST(TermsimStations, NamedLinesGiveEachStationTheFiguresOfItsOwnProcess)
{
    // The demo's two stations in one process, each with its own terminal list, match the demo's
    // one process per station.
    Peer sim(FieldTest::termsimPath(),
             {"--tcp", "0", "--line", "tcp:15020", "--slaves", "1:dravel-25,2:dravel-usd", "--tcp", "0",
              "--line", "tcp:15021", "--slaves", "1:dravel-usd", "--static"});
    ASSERT_TRUE(sim.ok()) << sim.output().toStdString();
    const QList<int> ports = tcpPorts(sim);
    ASSERT_EQ(ports.size(), 2);
    EXPECT_EQ(liveRegisters(ports[0], 1),
              liveRegistersAlone({"--tcp", "0", "--line", "tcp:15020", "--slaves", "1:dravel-25"}, 1));
    EXPECT_EQ(liveRegisters(ports[0], 2),
              liveRegistersAlone({"--tcp", "0", "--line", "tcp:15020", "--slaves", "2:dravel-usd"}, 2));
    const QList<quint16> second = liveRegisters(ports[1], 1);
    ASSERT_EQ(second.size(), 16);
    EXPECT_EQ(second,
              liveRegistersAlone({"--tcp", "0", "--line", "tcp:15021", "--slaves", "1:dravel-usd"}, 1));
    EXPECT_NE(second, liveRegisters(ports[0], 1));
    EXPECT_TRUE(liveRegisters(ports[1], 2, 500).isEmpty()) << "address 2 is on the first station only";
}

namespace {
float productivityOf(const QList<quint16> &regs)
{
    const quint32 bits = regs.value(4) | (static_cast<quint32>(regs.value(5)) << 16);
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// One input register (function 4), or -1 without a well-formed answer.
int inputRegister(int port, int unit, int reg)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    if (!socket.waitForConnected(3000))
        return -1;
    QByteArray request = QByteArray::fromHex("000900000006") + char(unit) + char(4);
    request += char(reg >> 8);
    request += char(reg & 0xFF);
    request += QByteArray::fromHex("0001");
    socket.write(request);
    QByteArray answer;
    while (answer.size() < 11 && socket.waitForReadyRead(3000))
        answer += socket.readAll();
    if (answer.size() != 11 || answer[7] != 4)
        return -1;
    return (static_cast<quint8>(answer[9]) << 8) | static_cast<quint8>(answer[10]);
}

// Function 6 on register 2: the command register of both families.
bool sendCommand(int port, int unit, int code)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    if (!socket.waitForConnected(3000))
        return false;
    QByteArray request = QByteArray::fromHex("000800000006") + char(unit) + QByteArray::fromHex("060002");
    request += char(code >> 8);
    request += char(code & 0xFF);
    socket.write(request);
    QByteArray answer;
    while (answer.size() < request.size() && socket.waitForReadyRead(3000))
        answer += socket.readAll();
    return answer == request;
}
} // namespace

// Simulators of one plant in separate processes keep its mass balance: the crusher passes what the
// feed gives it and the belts that split the flow carry their shares of it, at every moment. The feed's
// stop and start commands act on the simulated belt, and its state lamp follows.
TEST(TermsimFlow, PlantKeepsItsMassBalanceAndTheFeedObeysStartAndStop)
{
    Peer head(FieldTest::termsimPath(), {"--tcp", "0", "--slaves", "1:dravel-25,2:dravel-usd", "--flow",
                                         "1:1,2:1", "--update-ms", "200"});
    Peer tail(FieldTest::termsimPath(), {"--tcp", "0", "--slaves", "1:dravel-usd,2:dravel-25", "--flow",
                                         "1:0.6,2:0.4", "--update-ms", "200"});
    ASSERT_TRUE(head.ok()) << head.output().toStdString();
    ASSERT_TRUE(tail.ok()) << tail.output().toStdString();
    const int headPort = tcpPorts(head).value(0), tailPort = tcpPorts(tail).value(0);
    const float feed = productivityOf(liveRegisters(headPort, 1));
    const float crusher = productivityOf(liveRegisters(headPort, 2));
    const float stock = productivityOf(liveRegisters(tailPort, 1));
    const float shipping = productivityOf(liveRegisters(tailPort, 2));
    ASSERT_GT(feed, 200.0f);
    // Read within a fraction of a second of a wave of a minute: within 3 %.
    EXPECT_NEAR(crusher, feed, feed * 0.03f);
    EXPECT_NEAR(stock + shipping, feed, feed * 0.03f);
    EXPECT_NEAR(stock / (stock + shipping), 0.6f, 0.01f);

    ASSERT_TRUE(sendCommand(headPort, 1, 2)); // "Стоп"
    EXPECT_TRUE(TestUtil::waitFor([&] { return (inputRegister(headPort, 1, 21) & 1) == 0; }, 3000));
    EXPECT_EQ(productivityOf(liveRegisters(headPort, 1)), 0.0f);
    ASSERT_TRUE(sendCommand(headPort, 1, 1)); // "Пуск"
    EXPECT_TRUE(TestUtil::waitFor([&] { return inputRegister(headPort, 1, 21) == 1; }, 3000));
    EXPECT_GT(productivityOf(liveRegisters(headPort, 1)), 200.0f);
}
