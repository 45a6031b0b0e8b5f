/*
 * Simulates a terminal that exposes its hour journal as a ring read through input-register
 * windows. The shared base class keeps the journal newest first and counts closed hours.
 * newestIndex turns that count into a ring position, and journalWindow maps a window number back
 * to a distance from the newest hour. readData serves those windows and passes every other read to
 * the plain register table that layoutRegisters fills.
 */
#include "Dravel25Slave.h"

Dravel25Slave::Dravel25Slave(int address, const Options &options) : SimDravelSlave(address, options)
{
    layoutRegisters();
}

int Dravel25Slave::newestIndex() const
{
    // Each closed hour moves the newest index one step on, wrapping at JournalDepth, so with no
    // hour closed yet it is FirstIndex, 5.
    return (FirstIndex + closedHours()) % JournalDepth;
}

QList<quint16> Dravel25Slave::journalWindow(int k) const
{
    QList<quint16> r(WindowRegisters, 0);
    r[0] = static_cast<quint16>(newestIndex());
    // This is the distance back from the newest record: with the newest at 5, window 5 gives
    // journal entry 0, window 4 gives entry 1, and window 6 gives entry JournalDepth - 1.
    const int pos = (newestIndex() - k + JournalDepth) % JournalDepth;
    // A window older than the kept journal reads as zeros, apart from the newest index in register
    // 0.
    if (pos >= static_cast<int>(journal().size()))
        return r;
    const Hour &h = journal()[static_cast<std::size_t>(pos)];
    r[1] = static_cast<quint16>(h.start.date().year() - 2000);
    // A damaged hour reports month 13, a month no date can have.
    r[2] = static_cast<quint16>(h.damaged ? 13 : h.start.date().month());
    r[3] = static_cast<quint16>(h.start.date().day());
    r[4] = static_cast<quint16>(h.start.time().hour());
    // Work time is kept as the time of the hour's last second minus standstill.
    r[5] = 59;
    r[6] = 59;
    // Both 32-bit figures go out low word first.
    r[7] = static_cast<quint16>(h.summKg & 0xFFFF);
    r[8] = static_cast<quint16>(h.summKg >> 16);
    r[9] = h.stopped;
    r[10] = 0x0001;
    r[11] = 0;
    r[12] = static_cast<quint16>(h.counter & 0xFFFF);
    r[13] = static_cast<quint16>(h.counter >> 16);
    return r;
}

void Dravel25Slave::layoutRegisters()
{
    constexpr auto IR = QModbusDataUnit::InputRegisters;
    writeLive();
    const QDateTime now = terminalNow();
    const QDate d = hourStart().date();
    const quint32 summ = hourSummKg();
    const quint32 counter = counterKg();
    setRegisters(IR, 24, QList<quint16>(9, 0));
    // Registers 33..45 carry the hour in progress in the layout of journal window registers 1..13,
    // but with the current minute and second and with register 43 left at zero.
    setRegisters(IR, 33,
                 {static_cast<quint16>(d.year() - 2000), static_cast<quint16>(d.month()),
                  static_cast<quint16>(d.day()), static_cast<quint16>(hourStart().time().hour()),
                  static_cast<quint16>(now.time().minute()), static_cast<quint16>(now.time().second()),
                  static_cast<quint16>(summ & 0xFFFF), static_cast<quint16>(summ >> 16), hourStopped(), 0, 0,
                  static_cast<quint16>(counter & 0xFFFF), static_cast<quint16>(counter >> 16)});
}

bool Dravel25Slave::readData(QModbusDataUnit *newData) const
{
    const int start = newData->startAddress();
    const int count = static_cast<int>(newData->valueCount());
    if (newData->registerType() == QModbusDataUnit::InputRegisters && start >= JournalBase &&
        start < JournalBase + JournalDepth) {
        if (count < 1 || count > WindowRegisters)
            return false;
        newData->setValues(journalWindow(start - JournalBase).mid(0, count));
        return true;
    }
    return SimDravelSlave::readData(newData);
}

void registerDravel25Slaves()
{
    SimSlaveKinds::add(QStringLiteral("dravel-25"),
                       [](int a) { return std::make_unique<Dravel25Slave>(a, SimDravelSlave::Options{}); });
    SimSlaveKinds::add(QStringLiteral("dravel-25-wrap"), [](int a) {
        SimDravelSlave::Options o;
        o.startCounterKg = 999999800; // passes 999 999 999 within a few seconds
        return std::make_unique<Dravel25Slave>(a, o);
    });
    SimSlaveKinds::add(QStringLiteral("dravel-25-damaged"), [](int a) {
        SimDravelSlave::Options o;
        o.damagedHour = true; // the third-newest journal hour carries month 13
        return std::make_unique<Dravel25Slave>(a, o);
    });
}
