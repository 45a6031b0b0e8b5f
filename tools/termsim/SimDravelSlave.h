#pragma once

#include "SimSlave.h"

#include <QDateTime>

#include <deque>

// What a weighing terminal of either family knows, independent of its register map: its own clock
// (set with function 0x50), the weight counter wrapping at 1 000 000 000 kg, the hour in progress,
// and an hour journal of past hours, newest first. Families lay these out in their registers.
//
// Writes of commands and set values and every clock setting are printed on standard output, one per
// line, so that a test driving the simulator sees what reached the terminal:
//   command <addr> <code>          (function 6, register 2)
//   setpoint <addr> <value>        (function 16, registers 0..1 as a float)
//   write <addr> <reg> <value>...  (any other write)
//   clock <addr> yyyy-MM-dd hh:mm:ss
class SimDravelSlave : public SimSlave
{
    Q_OBJECT
public:
    struct Options
    {
        double startCounterKg = 123456000; // counter at start
        bool damagedHour = false;          // the journal's third-newest hour is damaged
        int historyHours = 96;             // past hours in the journal at start
    };

    struct Hour
    {
        QDateTime start;     // terminal clock, on the hour
        quint32 counter = 0; // kg at the end of the hour
        quint32 summKg = 0;
        quint16 stopped = 0; // s
        quint16 worked = 0;  // s
        bool damaged = false;
    };

    static constexpr int JournalDepth = 1000;

    SimDravelSlave(int address, const Options &options);

    // Figures of a terminal of its own: nominal productivity, belt speed, the rhythm of its load, the
    // hours it stood and its past production all follow from the line it is served on and its address,
    // so that two terminals differ and every run of the same line looks the same. The line is named
    // before the terminals on it are created (the TCP port or serial device as given on the command
    // line, told apart by the station's number where two stations would share a name).
    static void setLineKey(const QString &key);
    // Where the terminals' clocks stand at start, as an offset from the system clock: a test that moves
    // the workstation's clock gives the simulator the same offset, so that both sides see one time.
    static void setClockOffset(qint64 ms);
    // Terminals of one plant (given per station, "address:share,...", before its terminals are
    // created) carry shares of the plant's one ore flow instead of figures of their own: a feed and the
    // crusher behind it share 1, the belts that split the flow their parts of it. The flow follows the
    // terminal's clock alone, so that simulators in separate processes keep the plant's mass balance.
    static bool setFlowShares(const QString &list, QString *error);
    struct Profile
    {
        double nominal = 230; // t/h
        double speed = 1.6;   // m/s
        double periodS = 60;  // seconds of one load wave
        double phase = 0;     // radians
        int stopEvery = 4;    // one hour in this many stood 10 minutes
        int stopOffset = 0;
        quint32 seed = 0;
        double share = -1; // of the plant's flow; below 0: figures of its own
    };
    // The plant's ore flow at full share.
    static constexpr double PlantNominal = 320; // t/h
    static Profile profileFor(const QString &lineKey, int address);
    const Profile &profile() const { return m_profile; }

    void tick(qint64 elapsedMs) override;
    bool running() const { return m_running; }
    QDateTime terminalNow() const;
    const std::deque<Hour> &journal() const { return m_journal; }

protected:
    // Lays the model out in the family's registers.
    virtual void layoutRegisters() = 0;

    QModbusResponse processRequest(const QModbusPdu &request) override;
    QModbusResponse processPrivateRequest(const QModbusPdu &request) override;

    // Live values for the registers 0..23 of both families.
    struct Live
    {
        float load = 0, speed = 0, productivity = 0, setpoint = 0, deviation = 0, accumulated = 0;
        quint32 counterLo = 0, counterHi = 0;
        quint16 alarms = 0, state = 0, inputs = 0, outputs = 0;
    };
    Live live() const;
    // Fills input registers 0..23 with the live values.
    void writeLive();
    // The hour in progress: its start, production, standstill and seconds since its start.
    QDateTime hourStart() const { return m_hourStart; }
    quint32 hourSummKg() const;
    quint16 hourStopped() const { return static_cast<quint16>(m_hourStopped); }
    quint32 counterKg() const;
    // Hours closed since the start (each one added a journal record).
    int closedHours() const { return m_closedHours; }

private:
    void fillHistory(const QDateTime &newestStart);
    void closeHour();
    void printLine(const QString &line) const;

    Options m_options;
    Profile m_profile;
    qint64 m_offsetMs = 0; // terminal clock minus system clock
    double m_phase = 0;
    double m_counter = 0; // kg, not yet wrapped
    double m_hourStartCounter = 0;
    double m_hourStopped = 0;
    float m_setpoint = 230.0f;
    bool m_running = true;
    int m_closedHours = 0;
    QDateTime m_hourStart;
    std::deque<Hour> m_journal;
};
