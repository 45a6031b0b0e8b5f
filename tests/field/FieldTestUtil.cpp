/*
 * Starts and stops the external helpers the field tests talk to, and hooks the program's clock and
 * log output for as long as a test needs them. PtyPair runs socat to make two linked
 * pseudo-terminals in its temporary directory. Peer runs a helper, waits for its "ready" line on
 * standard output, then sends one line and reads one line back. SharedClock keeps a seconds offset
 * in a shared atomic that both the installed TClock source and termsimArgs read. LogCapture
 * installs a VesLog sink that appends to a shared list. Each of these two clears its global hook
 * in its destructor, even if another instance still lives.
 */
#include "FieldTestUtil.h"

#include "TClock.h"
#include "TFieldClock.h"
#include "TestUtil.h"
#include "VesLog.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTcpServer>
#include <QTimer>

#include <csignal>
#include <sys/prctl.h>

namespace FieldTest {

namespace {
// Helpers die with the test process, also when a time-out kills it before its destructors run.
void dieWithParent(QProcess &process)
{
    // The lambda runs in the forked child before exec, so the setting lands on the helper program
    // itself.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}
} // namespace

PtyPair::PtyPair()
{
    m_socat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    dieWithParent(m_socat);
    m_socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + a(),
                                            QStringLiteral("pty,raw,echo=0,link=") + b()});
    // socat makes the link names only after it has created the terminals, so seeing both files
    // shows that a() and b() can be opened; m_ok is false if either 5 s wait runs out.
    m_ok = m_socat.waitForStarted(5000) &&
           TestUtil::waitFor([this] { return QFileInfo::exists(a()) && QFileInfo::exists(b()); }, 5000);
}

PtyPair::~PtyPair()
{
    // Terminate first, kill after 3 s, and the last wait reaps the process either way.
    if (m_socat.state() != QProcess::NotRunning) {
        m_socat.terminate();
        if (!m_socat.waitForFinished(3000))
            m_socat.kill();
        m_socat.waitForFinished(1000);
    }
}

Peer::Peer(const QString &program, const QStringList &args) : m_process(std::make_unique<QProcess>())
{
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    dieWithParent(*m_process);
    m_process->start(program, args);
    if (!m_process->waitForStarted(5000))
        return;
    // Lines printed before the "ready" line are read and dropped. The predicate also returns true
    // once the process has exited, so a helper that dies early ends the wait at once; the check
    // below then tells that case apart by the empty m_readyLine.
    m_ok = TestUtil::waitFor(
        [this] {
            while (m_process->canReadLine()) {
                const QString line = QString::fromUtf8(m_process->readLine()).trimmed();
                if (line.startsWith(QLatin1String("ready"))) {
                    m_readyLine = line;
                    return true;
                }
            }
            return m_process->state() == QProcess::NotRunning;
        },
        15000);
    m_ok = m_ok && !m_readyLine.isEmpty();
}

Peer::~Peer()
{
    kill();
}

int Peer::tcpPort() const
{
    const qsizetype at = m_readyLine.indexOf(QLatin1String("tcp="));
    // For "ready tcp=5020 x", at is 6, mid(10) gives "5020 x", and its first space-separated
    // section gives 5020; a non-number there yields 0.
    return at < 0 ? 0 : m_readyLine.mid(at + 4).section(QLatin1Char(' '), 0, 0).toInt();
}

QString Peer::command(const QString &line, int timeoutMs)
{
    if (!m_process || m_process->state() != QProcess::Running)
        return QString();
    // Returns an empty string when the helper is not running or no full line arrives within
    // timeoutMs; only one line is read.
    m_process->write((line + QLatin1Char('\n')).toUtf8());
    QString reply;
    TestUtil::waitFor(
        [&] {
            if (!m_process->canReadLine())
                return false;
            reply = QString::fromUtf8(m_process->readLine()).trimmed();
            return true;
        },
        timeoutMs);
    return reply;
}

void Peer::kill()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(3000);
    }
}

QString Peer::output() const
{
    // Returns standard error received so far and consumes it; the ready and reply lines travel
    // separately on standard output.
    return QString::fromUtf8(m_process->readAllStandardError());
}

// The offset is whole seconds from now to start, e.g. 3600 for a start one hour ahead; the source
// lambda holds its own copy of the shared pointer.
SharedClock::SharedClock(const QDateTime &start)
    : m_offsetSecs(std::make_shared<std::atomic<qint64>>(QDateTime::currentDateTime().secsTo(start)))
{
    TClock::setSource(
        [offset = m_offsetSecs] { return QDateTime::currentDateTime().addSecs(offset->load()); });
    TFieldClock::Global().Reset();
}

SharedClock::~SharedClock()
{
    TClock::setSource(nullptr);
    TFieldClock::Global().Reset();
}

QDateTime SharedClock::now() const
{
    return QDateTime::currentDateTime().addSecs(m_offsetSecs->load());
}

void SharedClock::moveTo(const QDateTime &t)
{
    m_offsetSecs->store(QDateTime::currentDateTime().secsTo(t));
}

QStringList SharedClock::termsimArgs() const
{
    return {QStringLiteral("--clock-offset"), QString::number(m_offsetSecs->load())};
}

QDateTime SharedClock::halfPastThisHour()
{
    const QDateTime real = QDateTime::currentDateTime();
    // At 14:07:33 it gives 14:30:00 of the same date, which may lie before or after the current
    // time.
    return QDateTime(real.date(), QTime(real.time().hour(), 30));
}

QString termsimPath()
{
    return TestUtil::binDir() + QStringLiteral("/termsim");
}

bool runLoopUntil(const std::function<bool()> &pred, int timeoutMs)
{
    // pred is checked before any loop starts, then every 20 ms from inside the loop; the last call
    // gives the result whether pred or the time-out ended the loop.
    if (pred())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (pred())
            loop.quit();
    });
    check.start(20);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return pred();
}

QString linetimingPath()
{
    return TestUtil::binDir() + QStringLiteral("/linetiming");
}

bool tickPacing()
{
    // Only the exact value 1 selects tick pacing; unset or non-numeric values read as 0.
    return qEnvironmentVariableIntValue("QUARVEL_TEST_TICK_PACING") == 1;
}

QString systemPython()
{
    return QStringLiteral("/usr/bin/python3");
}

QString pymodbusSlaveScript()
{
    return TestUtil::sourceDir() + QStringLiteral("/tests/field/peers/pymodbus_slave.py");
}

int freeTcpPort()
{
    QTcpServer probe;
    // Port 0 lets the system pick one; the probe closes on return, so the port is free only until
    // something else binds it.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

LogCapture::LogCapture() : m_lines(std::make_shared<QStringList>())
{
    auto lines = m_lines;
    SetVesLogSink([lines](const QString &text) { lines->append(text); });
}

LogCapture::~LogCapture()
{
    SetVesLogSink(nullptr);
}

} // namespace FieldTest
