// The terminal simulator serving several Modbus TCP stations from one process: each station's
// terminals have figures of their own, read here with plain Modbus TCP frames over loopback, while a
// station keeps the figures it gives when served alone.

#include "FieldTestUtil.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>

#include <gtest/gtest.h>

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
