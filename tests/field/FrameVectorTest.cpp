// The frames on the wire for a 24-register read of input registers at address 1, over RTU on a
// pseudo-terminal and over TCP on loopback, and the answer taken back into the reader.

#include "FieldTestUtil.h"
#include "MbRtuPort.h"
#include "MbTcpPort.h"
#include "MultiReader.h"
#include "TestUtil.h"
#include "VesBus.h"

#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// One end of a line driven by the test, the other by our port.
struct Wire
{
    // Each transport supplies the port under test, the device at the far end, and the framing the
    // far end puts around an answer.
    virtual ~Wire() = default;
    virtual bool ready() const = 0;
    virtual VesPort *port() = 0;
    virtual QIODevice *peer() = 0;
    // The answer PDU with the transport's frame around it.
    virtual QByteArray frame(const QByteArray &unitAndPdu) const = 0;
};

struct RtuWire : Wire
{
    FieldTest::PtyPair pty;
    // Members are built in declaration order, so the pty exists and a() names a live terminal when
    // rtu is made on it.
    MbRtuPort rtu{0, 19200, pty.a()};
    QSerialPort serial;
    RtuWire()
    {
        serial.setPortName(pty.b());
        serial.open(QIODevice::ReadWrite);
    }
    bool ready() const override { return pty.ok() && serial.isOpen(); }
    VesPort *port() override { return &rtu; }
    QIODevice *peer() override { return &serial; }
    QByteArray frame(const QByteArray &unitAndPdu) const override
    {
        // The Modbus CRC-16 (start 0xFFFF, reflected polynomial 0xA001, low byte sent first) is
        // computed by hand here rather than with the port's code.
        quint16 crc = 0xFFFF;
        for (char ch : unitAndPdu) {
            crc ^= static_cast<quint8>(ch);
            for (int i = 0; i < 8; ++i)
                crc = (crc & 1) ? static_cast<quint16>((crc >> 1) ^ 0xA001) : static_cast<quint16>(crc >> 1);
        }
        return unitAndPdu + QByteArray(1, static_cast<char>(crc & 0xFF)) +
               QByteArray(1, static_cast<char>(crc >> 8));
    }
};

struct TcpWire : Wire
{
    QTcpServer server;
    std::unique_ptr<MbTcpPort> tcp;
    QTcpSocket *accepted = nullptr;
    TcpWire()
    {
        server.listen(QHostAddress::LocalHost, 0);
        tcp = std::make_unique<MbTcpPort>(QStringLiteral("127.0.0.1"), server.serverPort());
        QObject::connect(&server, &QTcpServer::newConnection,
                         [this] { accepted = server.nextPendingConnection(); });
    }
    bool ready() const override { return server.isListening(); }
    VesPort *port() override { return tcp.get(); }
    QIODevice *peer() override { return accepted; }
    QByteArray frame(const QByteArray &unitAndPdu) const override
    {
        // Fixed at 1, so it matches only the port's first request, as in the single read of this
        // test.
        QByteArray f("\x00\x01\x00\x00", 4); // the first request's transaction id
        f.append(static_cast<char>(unitAndPdu.size() >> 8));
        f.append(static_cast<char>(unitAndPdu.size() & 0xFF));
        return f + unitAndPdu;
    }
};

struct FrameCase
{
    const char *name;
    std::function<std::unique_ptr<Wire>()> make;
    const char *requestHex;
};

class FrameVectors : public ::testing::TestWithParam<FrameCase>
{
};

} // namespace

TEST_P(FrameVectors, ReadOf24InputRegistersAtAddress1)
{
    auto wire = GetParam().make();
    ASSERT_TRUE(wire->ready());
    MultiReader reader(1);
    reader.Configure(4, 0, 24, true);
    VesBus bus(wire->port());
    bus.AddRequest(&reader);
    bus.Start();

    QByteArray request;
    ASSERT_TRUE(TestUtil::waitFor(
        [&] {
            if (reader.pending() == 0)
                bus.Step(); // opening until the request goes out
            if (QIODevice *peer = wire->peer())
                request += peer->readAll();
            // The wait ends when as many bytes have arrived as the hex string holds: 8 for RTU, 12
            // for TCP.
            return request.size() >= static_cast<int>(strlen(GetParam().requestHex)) / 2;
        },
        3000));
    EXPECT_EQ(request.toHex().toUpper(), QByteArray(GetParam().requestHex));

    QByteArray pdu = QByteArray::fromHex("010430");
    for (int i = 0; i < 24; ++i) {
        // Register i reads (0x10 + i) << 8 | i, so register 0 is 0x1000 and register 23 is 0x2717.
        pdu.append(static_cast<char>(0x10 + i));
        pdu.append(static_cast<char>(i));
    }
    wire->peer()->write(wire->frame(pdu));
    ASSERT_TRUE(TestUtil::waitFor(
        [&] {
            bus.Step();
            return reader.valid();
        },
        3000));
    std::uint16_t regs[24] = {};
    ASSERT_TRUE(reader.GetData(regs, 4, 0, 24));
    EXPECT_EQ(regs[0], 0x1000);
    EXPECT_EQ(regs[23], 0x2717);
    // Both counts exclude the transport's framing: 6 for the request, and 3 + 48 = 51 for the
    // answer, on both wires.
    EXPECT_EQ(bus.GetStatus().lastSent, 6);
    EXPECT_EQ(bus.GetStatus().lastAnswer, 51);
}

INSTANTIATE_TEST_SUITE_P(Transports, FrameVectors,
                         ::testing::Values(FrameCase{"rtu", [] { return std::unique_ptr<Wire>(new RtuWire); },
                                                     "010400000018F000"},
                                           FrameCase{"tcp", [] { return std::unique_ptr<Wire>(new TcpWire); },
                                                     "000100000006010400000018"}),
                         [](const auto &info) { return std::string(info.param.name); });
