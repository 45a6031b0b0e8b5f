/*
 * Simulates a terminal whose hour in progress and whose journal records each end with a keyed
 * CRC-32 over their registers as little-endian bytes. layoutRegisters packs the live block and the
 * current hour into input registers and seals both with one check value. journalRecord builds one
 * sealed record from the base class's newest-first journal. readData assembles holding-register
 * reads register by register from those records.
 */
#include "DravelUsdSlave.h"

#include "SimKeyedCrc.h"

#include <cstring>

namespace {
// Registers as the workstation's memory holds them: each one low byte first.
QByteArray littleEndianBytes(const QList<quint16> &regs)
{
    // Each register becomes two bytes, low byte first, so 0x1234 adds 0x34 and then 0x12.
    QByteArray b;
    for (quint16 r : regs) {
        b.append(static_cast<char>(r & 0xFF));
        b.append(static_cast<char>(r >> 8));
    }
    return b;
}

void appendUInt32(QList<quint16> &regs, quint32 v)
{
    regs << static_cast<quint16>(v & 0xFFFF) << static_cast<quint16>(v >> 16);
}
} // namespace

DravelUsdSlave::DravelUsdSlave(int address, const Options &options) : SimDravelSlave(address, options)
{
    layoutRegisters();
}

QList<quint16> DravelUsdSlave::journalRecord(int p) const
{
    // An index outside the journal gives twelve zeros, check value included.
    if (p < 0 || p >= static_cast<int>(journal().size()))
        return QList<quint16>(RecordRegisters, 0);
    const Hour &h = journal()[static_cast<std::size_t>(p)];
    QList<quint16> r{static_cast<quint16>(h.start.date().year()),
                     static_cast<quint16>(h.start.date().month()), static_cast<quint16>(h.start.date().day()),
                     static_cast<quint16>(h.start.time().hour())};
    appendUInt32(r, h.counter);
    appendUInt32(r, h.summKg);
    r << h.stopped << h.worked;
    // The check value covers the ten data registers only; a damaged hour has bit 16 flipped, so
    // its stored value no longer matches.
    quint32 crc = SimKeyedCrc::of(littleEndianBytes(r));
    if (h.damaged)
        crc ^= 0x00010000u;
    appendUInt32(r, crc);
    return r;
}

void DravelUsdSlave::layoutRegisters()
{
    constexpr auto IR = QModbusDataUnit::InputRegisters;
    writeLive();
    QList<quint16> regs;
    // The live block that writeLive just wrote is read back because the hour's check value covers
    // registers 0..23 as well.
    for (int i = 0; i < 24; ++i)
        regs << registerValue(IR, i);
    const QDateTime now = terminalNow();
    const int secondsIn = static_cast<int>(hourStart().secsTo(now));
    // Worked seconds are the seconds since the hour began minus the stopped ones, held at zero if
    // the difference is negative.
    const quint32 worked = static_cast<quint32>(std::max(0, secondsIn - hourStopped()));
    // The hour's sum goes out in tonnes as a double, its 64 bits split into four registers with
    // the lowest 16 bits first.
    const double summ = hourSummKg() * 0.001;
    quint64 bits = 0;
    std::memcpy(&bits, &summ, sizeof bits);
    QList<quint16> hour;
    for (int i = 0; i < 4; ++i)
        hour << static_cast<quint16>(bits >> (16 * i));
    appendUInt32(hour, counterKg());
    appendUInt32(hour, hourStopped());
    appendUInt32(hour, worked);
    const QDate d = hourStart().date();
    hour << static_cast<quint16>(d.year()) << static_cast<quint16>(d.month()) << static_cast<quint16>(d.day())
         << static_cast<quint16>(hourStart().time().hour());
    const quint32 crc = SimKeyedCrc::of(littleEndianBytes(regs + hour));
    appendUInt32(hour, crc);
    setRegisters(IR, 24, hour);
}

bool DravelUsdSlave::readData(QModbusDataUnit *newData) const
{
    if (newData->registerType() != QModbusDataUnit::HoldingRegisters)
        return SimDravelSlave::readData(newData);
    const int start = newData->startAddress();
    const int count = static_cast<int>(newData->valueCount());
    // The whole read must fit in the 16-bit address space, so a read starting at 0xFFFF may take
    // only one register.
    if (count < 1 || start + count > 0x10000)
        return false;
    QList<quint16> values;
    // Register r is word r % 12 of record r / 12, so register 32 holds the stopped seconds of
    // record 2, the third-newest hour.
    for (int r = start; r < start + count; ++r)
        values << journalRecord(r / RecordRegisters).at(r % RecordRegisters);
    newData->setValues(values);
    return true;
}

void registerDravelUsdSlaves()
{
    SimSlaveKinds::add(QStringLiteral("dravel-usd"),
                       [](int a) { return std::make_unique<DravelUsdSlave>(a, SimDravelSlave::Options{}); });
    SimSlaveKinds::add(QStringLiteral("dravel-usd-wrap"), [](int a) {
        SimDravelSlave::Options o;
        o.startCounterKg = 999999800;
        return std::make_unique<DravelUsdSlave>(a, o);
    });
    SimSlaveKinds::add(QStringLiteral("dravel-usd-damaged"), [](int a) {
        SimDravelSlave::Options o;
        o.damagedHour = true; // the third-newest journal record fails its check value
        return std::make_unique<DravelUsdSlave>(a, o);
    });
}
