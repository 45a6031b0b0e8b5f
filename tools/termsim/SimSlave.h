#pragma once

#include <QModbusServer>

#include <functional>
#include <memory>

// What a slave does wrong on purpose, set from the control input.
struct SimFaults
{
    bool silent = false;         // no answer at all
    int lateMs = 0;              // answer this much later
    bool badCrc = false;         // RTU: the answer's CRC is wrong
    bool badByteCount = false;   // read answers carry a byte count that disagrees with their payload
    int exceptionCode = 0;       // answer every request with this exception (0: none)
    bool dropConnection = false; // TCP: close the connection instead of answering
};

// One simulated terminal: its register map and its behaviour. Qt's Modbus server does the protocol
// work (function codes, register ranges, exception answers); the lines only frame and route.
// Terminal families subclass it: tick() moves their values, processPrivateRequest() answers their own
// function codes, readData() may compute registers on request.
class SimSlave : public QModbusServer
{
    Q_OBJECT
public:
    static constexpr int DefaultRegisters = 256;

    explicit SimSlave(int address, QObject *parent = nullptr);

    int address() const { return m_address; }
    SimFaults &faults() { return m_faults; }
    const SimFaults &faults() const { return m_faults; }
    bool frozen() const { return m_frozen; }
    void setFrozen(bool frozen) { m_frozen = frozen; }

    // The answer PDU for a request PDU; an invalid response means: stay silent.
    QModbusResponse answer(const QModbusRequest &request);
    // Moves the values on by elapsedMs (not called while frozen).
    virtual void tick(qint64 elapsedMs);
    // Sets consecutive registers of a table.
    bool setRegisters(QModbusDataUnit::RegisterType table, int start, const QList<quint16> &values);
    quint16 registerValue(QModbusDataUnit::RegisterType table, int reg) const;

    // The two halves of a 32-bit value; the lower-numbered register holds the low half.
    void setUInt32(QModbusDataUnit::RegisterType table, int reg, quint32 value);
    void setFloat(QModbusDataUnit::RegisterType table, int reg, float value);

protected:
    bool open() override { return true; }
    void close() override {}
    QModbusResponse processRequest(const QModbusPdu &request) override;

private:
    int m_address;
    SimFaults m_faults;
    bool m_frozen = false;
    double m_phase = 0;
    double m_counter = 1000;
};

// Creates slaves by kind; "generic" is SimSlave. Terminal families register theirs.
class SimSlaveKinds
{
public:
    using Factory = std::function<std::unique_ptr<SimSlave>(int address)>;
    static void add(const QString &kind, Factory factory);
    // None for an unknown kind.
    static std::unique_ptr<SimSlave> create(const QString &kind, int address);
    static QStringList kinds();
};
