#pragma once

#include <QDateTime>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <memory>

namespace FieldTest {

// Two linked pseudo-terminals made by socat: what is written to one is read from the other.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    bool ok() const { return m_ok; }
    QString a() const { return m_dir.filePath(QStringLiteral("a")); }
    QString b() const { return m_dir.filePath(QStringLiteral("b")); }
    QString dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QProcess m_socat;
    bool m_ok = false;
};

// A helper process that prints a line starting with "ready" once it serves.
class Peer
{
public:
    Peer(const QString &program, const QStringList &args);
    ~Peer();
    bool ok() const { return m_ok; }
    QString readyLine() const { return m_readyLine; }
    // The TCP port the simulator listens on, from its "ready ... tcp=<port>" line; 0 without one.
    int tcpPort() const;
    // Sends a command line and waits for its one-line reply.
    QString command(const QString &line, int timeoutMs = 3000);
    void kill();
    QString output() const;

private:
    std::unique_ptr<QProcess> m_process;
    QString m_readyLine;
    bool m_ok = false;
};

// One clock for a test's workstation and the simulators it talks to: the system clock moved by a whole
// number of seconds. The workstation reads it through TClock while the object lives; a termsim started
// with termsimArgs() runs its terminals' clocks on the same offset, so that both sides change hours
// together, whatever the time of day or date the test runs at.
class SharedClock
{
public:
    // Reads start now, and runs on from there.
    explicit SharedClock(const QDateTime &start);
    ~SharedClock();
    SharedClock(const SharedClock &) = delete;
    SharedClock &operator=(const SharedClock &) = delete;

    QDateTime now() const;
    // Moves the workstation's clock; simulators already running keep theirs until the workstation sets
    // them, as real terminals do.
    void moveTo(const QDateTime &t);
    // Arguments that put a termsim started now on this clock.
    QStringList termsimArgs() const;

    // Half past the hour in progress on the system clock: half an hour away from any hour change.
    static QDateTime halfPastThisHour();

private:
    std::shared_ptr<std::atomic<qint64>> m_offsetSecs;
};

// termsim from the build tree.
QString termsimPath();
// Debian's own interpreter: the pymodbus package is installed for it, not for others on PATH.
QString systemPython();
QString pymodbusSlaveScript();
// Runs a real event loop (no sleeping between turns, unlike TestUtil::waitFor) until pred holds or the
// time is up; for timing that the event loop itself drives.
bool runLoopUntil(const std::function<bool()> &pred, int timeoutMs);
// linetiming from the build tree.
QString linetimingPath();
// Pacing of the ports that peer and end-to-end tests set up: event-driven unless the environment
// variable QUARVEL_TEST_TICK_PACING is 1, so that ctest runs the same tests under both pacings.
bool tickPacing();
// A TCP port on 127.0.0.1 that was free a moment ago.
int freeTcpPort();

// Collects the transports' log texts while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const { return *m_lines; }
    bool contains(const QString &text) const { return m_lines->contains(text); }
    void clear() { m_lines->clear(); }

private:
    std::shared_ptr<QStringList> m_lines;
};

} // namespace FieldTest
