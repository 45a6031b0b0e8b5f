#pragma once

#include "SimDravelSlave.h"

// A "dravel-usd" terminal: input registers 0..23 live block, 24..37 the hour in progress as the
// workstation's 28-byte hour record, 38..39 the keyed CRC-32 of both; the journal in holding
// registers, 12 per record, newest first, each record ending with its own keyed CRC-32.
class DravelUsdSlave : public SimDravelSlave
{
    Q_OBJECT
public:
    static constexpr int RecordRegisters = 12;

    DravelUsdSlave(int address, const Options &options);

    // The 12 registers of journal record p (zero beyond the journal's depth).
    QList<quint16> journalRecord(int p) const;

protected:
    void layoutRegisters() override;
    bool readData(QModbusDataUnit *newData) const override;
};

void registerDravelUsdSlaves();
