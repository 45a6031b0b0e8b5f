#pragma once

#include "SimDravelSlave.h"

// A "dravel-25" terminal: live block in input registers 0..23, the hour in progress in 33..45, and
// the journal behind input register 10000: reading 14 registers at 10000 + k gives record k of a
// ring of 1000, register 0 of every window holding the index of the newest record.
class Dravel25Slave : public SimDravelSlave
{
    Q_OBJECT
public:
    static constexpr int JournalBase = 10000;
    static constexpr int WindowRegisters = 14;
    // Index of the newest record at start: near the start of the ring, so that a long read wraps.
    static constexpr int FirstIndex = 5;

    Dravel25Slave(int address, const Options &options);

    int newestIndex() const;
    // The 14 registers of journal window k.
    QList<quint16> journalWindow(int k) const;

protected:
    void layoutRegisters() override;
    bool readData(QModbusDataUnit *newData) const override;
};

void registerDravel25Slaves();
