// The workstation stopped shortly before an hour ends and started again after it: the service process
// ("quarvel -Service") against its terminal simulator, once killed with SIGKILL and once stopped in
// order, each on a database of its own, all on one clock that the test chooses (libfaketime for the
// workstation, --clock-offset for the simulators). Counted independently: the terminals' journals are
// read from the simulators over Modbus TCP by this test itself, and every journal hour the workstation
// was given must be stored exactly once with the journal's figures; minute rows are not doubled.

#include "DbTestSupport.h"
#include "FieldTestUtil.h"
#include "TestUtil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

using namespace DbTest;

namespace {
constexpr int kJournalSize = 6;
// 65 seconds before an hour ends (a minute changes on the way), on a date far from any clock change.
const QDateTime kStart(QDate(2027, 1, 20), QTime(10, 58, 55));
const QTime kStopAt(10, 59, 45);
const QTime kRestartAt(11, 0, 2);
constexpr int kTerminals = 2; // Modbus addresses 1, 2 serve conveyors 11, 12

QByteArray fieldXml(int tcpPort)
{
    QByteArray terms, convs;
    for (int t = 1; t <= kTerminals; ++t) {
        terms += "<Item id=\"" + QByteArray::number(t) + "\" class=\"dravel-25\" PortId=\"1\" Address=\"" +
                 QByteArray::number(t) + "\" ErrorCount=\"3\" Enabled=\"1\" JournalSize=\"" +
                 QByteArray::number(kJournalSize) + "\" ReducedSize=\"2\" SyncTime=\"0\" StatMode=\"1\"/>\n";
        convs += "<Item id=\"" + QByteArray::number(t) + "\" class=\"conveyer\" ConvId=\"" +
                 QByteArray::number(10 + t) + "\" TermId=\"" + QByteArray::number(t) + "\" Title=\"K" +
                 QByteArray::number(10 + t) + "\" SaveHour=\"1\" MinuteSpan=\"1\"/>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"WINDOWS-1251\"?>\n"
           "<Field app=\"RodaRureze\" ver=\"2.5\">\n<Ports><Items>\n"
           "<Item id=\"1\" class=\"mbtcp\" SleepTime=\"0\" IpAddr=\"127.0.0.1\" IpPort=\"" +
           QByteArray::number(tcpPort) +
           "\" TimeoutConnect=\"1000\" TimeoutReceive=\"600\" NoDelay=\"1\"/>\n"
           "</Items></Ports>\n<Terms><Items>\n" +
           terms + "</Items></Terms>\n<Convs><Items>\n" + convs + "</Items></Convs>\n</Field>\n";
}

// One hour of a terminal's journal as the terminal's registers give it.
struct JournalHour
{
    QDateTime start;
    quint32 summKg = 0, counterKg = 0;
    int stopped = 0;
};

// Input registers [address, address + count) of a Modbus unit, by function 4 on a connection of its
// own; empty on any failure.
QList<quint16> readInputs(QTcpSocket &socket, int unit, int address, int count)
{
    static quint16 transaction = 0;
    QByteArray request(12, '\0');
    qToBigEndian<quint16>(++transaction, request.data());
    qToBigEndian<quint16>(6, request.data() + 4);
    request[6] = static_cast<char>(unit);
    request[7] = 4;
    qToBigEndian<quint16>(static_cast<quint16>(address), request.data() + 8);
    qToBigEndian<quint16>(static_cast<quint16>(count), request.data() + 10);
    socket.write(request);
    QByteArray answer;
    const int expected = 9 + 2 * count;
    QElapsedTimer t;
    t.start();
    while (answer.size() < expected && t.elapsed() < 3000 && socket.waitForReadyRead(500))
        answer += socket.readAll();
    if (answer.size() != expected || answer[7] != 4 || answer[8] != static_cast<char>(2 * count))
        return {};
    QList<quint16> values;
    for (int i = 0; i < count; ++i)
        values.append(qFromBigEndian<quint16>(answer.constData() + 9 + 2 * i));
    return values;
}

// The terminal's newest `count` journal records. The journal is a ring of 1000 records from input
// register 10000, 14 registers each; the first register of any record holds the newest one's index.
QList<JournalHour> readJournal(int port, int unit, int count)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    if (!socket.waitForConnected(3000))
        return {};
    const QList<quint16> head = readInputs(socket, unit, 10000, 14);
    if (head.isEmpty())
        return {};
    QList<JournalHour> hours;
    for (int k = 0; k < count; ++k) {
        const QList<quint16> r = readInputs(socket, unit, 10000 + (head[0] - k + 1000) % 1000, 14);
        if (r.isEmpty())
            return {};
        JournalHour h;
        h.start = QDateTime(QDate(2000 + r[1], r[2], r[3]), QTime(r[4], 0));
        h.summKg = r[7] | (quint32(r[8]) << 16);
        h.stopped = r[9];
        h.counterKg = r[12] | (quint32(r[13]) << 16);
        hours.append(h);
    }
    return hours;
}

// The hour key as the tables document it.
int ymdhOf(const QDateTime &t)
{
    return (t.date().year() % 100) * 16777216 + t.date().month() * 65536 + t.date().day() * 256 +
           t.time().hour();
}

// -1 when the query fails (the workstation may hold the file for a moment).
int count(const ScratchDatabase &db, const QString &sql)
{
    QSqlQuery q(db.check());
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

// One workstation: its configuration root with its own database, its simulator on the shared clock,
// and its process, which runs on the same clock through libfaketime.
class Station
{
public:
    Station(Backend backend, bool killed) : killed(killed)
    {
        db = std::make_unique<ScratchDatabase>(backend, m_root.path());
        name =
            QStringLiteral("%1, %2").arg(QLatin1String(BackendName(backend)),
                                         killed ? QStringLiteral("kill -9") : QStringLiteral("normal stop"));
    }
    // The simulator on the shared clock, and the root's files that name it and the database.
    bool prepare(qint64 clockOffset)
    {
        m_offset = clockOffset;
        m_sim = std::make_unique<FieldTest::Peer>(
            FieldTest::termsimPath(),
            QStringList{QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--slaves"),
                        QStringLiteral("1-%1:dravel-25").arg(kTerminals), QStringLiteral("--update-ms"),
                        QStringLiteral("200"), QStringLiteral("--clock-offset"),
                        QString::number(clockOffset)});
        if (!m_sim->ok()) {
            ADD_FAILURE() << m_sim->output().toStdString();
            return false;
        }
        const auto p = db->params();
        const QByteArray ini = "[General]\r\nMinuteAge=7\r\n[DbParams]\r\nProvider=" + p->Provider.toUtf8() +
                               "\r\nConnectString=" + p->ConnectString.toUtf8() + "\r\nDb=" + p->Db.toUtf8() +
                               "\r\nTryCount=1\r\nTryPause=0\r\n";
        return TestUtil::writeFile(m_root.filePath(QStringLiteral("Project/field.xml")),
                                   fieldXml(m_sim->tcpPort())) &&
               TestUtil::writeFile(m_root.filePath(QStringLiteral("ConvSettings.ini")), ini);
    }
    ~Station()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }

    void start()
    {
        m_process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(var));
        // As tests/clock/run-at.sh: a fixed offset from the system clock, timers left on the real one.
        // When this test itself runs under that fake clock, its offset was taken from the fake time:
        // the service's is counted from the real one, and the library is not loaded twice.
        const QString preload = env.value(QStringLiteral("LD_PRELOAD"));
        bool outer = false;
        const qint64 outerOffset = env.value(QStringLiteral("FAKETIME")).toLongLong(&outer);
        const qint64 offset = m_offset + (outer ? outerOffset : 0);
        if (!preload.contains(QLatin1String("libfaketime")))
            env.insert(QStringLiteral("LD_PRELOAD"),
                       QStringLiteral(QUARVEL_LIBFAKETIME) +
                           (preload.isEmpty() ? QString() : QLatin1Char(':') + preload));
        env.insert(QStringLiteral("FAKETIME"),
                   (offset >= 0 ? QStringLiteral("+") : QString()) + QString::number(offset));
        env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
        // libfaketime's correction of monotonic waits would end every timed wait of a thread at once.
        env.insert(QStringLiteral("FAKETIME_FORCE_MONOTONIC_FIX"), QStringLiteral("0"));
        m_process->setProcessEnvironment(env);
        m_process->setWorkingDirectory(m_root.path());
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->start(QDir(TestUtil::binDir()).filePath(QStringLiteral("quarvel")),
                         {QStringLiteral("-Service")});
        EXPECT_TRUE(m_process->waitForStarted(10000)) << name.toStdString();
    }
    // The stop this station stands for; true when the process ended as that stop ends it.
    bool stop() { return send(killed ? SIGKILL : SIGTERM); }
    // The orderly end of a run.
    bool end() { return send(SIGTERM); }
    bool send(int sig)
    {
        const bool killing = sig == SIGKILL;
        ::kill(static_cast<pid_t>(m_process->processId()), sig);
        if (!m_process->waitForFinished(30000))
            return false;
        m_output += m_process->readAll();
        return killing ? m_process->exitStatus() == QProcess::CrashExit
                       : m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0;
    }
    bool running() const { return m_process && m_process->state() == QProcess::Running; }
    QString output()
    {
        if (m_process)
            m_output += m_process->readAll();
        return QString::fromUtf8(m_output);
    }
    // Rows of HOURSTAT for every conveyor at `hour`, the fewest of them.
    int hourRows(const QDateTime &hour) const
    {
        int fewest = INT_MAX;
        for (int t = 1; t <= kTerminals; ++t)
            fewest =
                std::min(fewest, count(*db, QStringLiteral("SELECT COUNT(*) FROM HOURSTAT WHERE YMDH = %1 "
                                                           "AND CONV_ID = %2")
                                                .arg(ymdhOf(hour))
                                                .arg(10 + t)));
        return fewest;
    }
    int minuteRows() const { return count(*db, QStringLiteral("SELECT COUNT(*) FROM MINUTESTAT")); }
    int simPort() const { return m_sim->tcpPort(); }

    const bool killed;
    QString name;
    std::unique_ptr<ScratchDatabase> db;

private:
    qint64 m_offset = 0;
    QTemporaryDir m_root;
    std::unique_ptr<FieldTest::Peer> m_sim;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_output;
};

// Waits, with this thread's events running, until `pred` holds or the shared clock reads `until`.
bool waitUntil(const std::function<bool()> &pred, const std::function<QDateTime()> &now,
               const QDateTime &until)
{
    while (!pred()) {
        if (now() >= until)
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(100);
    }
    return true;
}

struct Figures
{
    int journalHours = 0, stored = 0, doubled = 0, lost = 0, wrong = 0, minutes = 0, minuteKeysDoubled = 0;
};

// The station's tables against its terminals' journals: the hours [first, last] of every journal.
Figures countAgainstJournals(Station &s, const QDateTime &first, const QDateTime &last)
{
    Figures f;
    struct Want
    {
        JournalHour hour;
        int rows = 0;
    };
    QHash<quint64, Want> want;
    const int hours = static_cast<int>(first.secsTo(last) / 3600) + 1;
    for (int t = 1; t <= kTerminals; ++t) {
        const QList<JournalHour> journal = readJournal(s.simPort(), t, hours + 2);
        EXPECT_EQ(journal.size(), hours + 2) << "terminal " << t << " of " << s.name.toStdString();
        for (const JournalHour &h : journal)
            if (h.start >= first && h.start <= last)
                want.insert((quint64(quint32(ymdhOf(h.start))) << 32) | quint32(10 + t), {h, 0});
    }
    f.journalHours = static_cast<int>(want.size());
    EXPECT_EQ(f.journalHours, kTerminals * hours) << s.name.toStdString();
    QSqlQuery q(s.db->check());
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT YMDH, CONV_ID, SUMM, FCOUNTER, WORKED, STOPPED FROM HOURSTAT")))
        << q.lastError().text().toStdString();
    while (q.next()) {
        ++f.stored;
        const quint64 key = (quint64(quint32(q.value(0).toInt())) << 32) | quint32(q.value(1).toInt());
        auto it = want.find(key);
        if (it == want.end()) {
            ++f.wrong;
            continue;
        }
        const JournalHour &h = it->hour;
        // The terminal counts work as the hour's seconds less its standstill.
        if (q.value(2).toDouble() != h.summKg * 0.001 || q.value(3).toLongLong() != h.counterKg ||
            q.value(4).toInt() != 3600 - h.stopped || q.value(5).toInt() != h.stopped)
            ++f.wrong;
        if (++it->rows == 2)
            ++f.doubled;
    }
    for (const Want &w : std::as_const(want))
        f.lost += w.rows == 0 ? 1 : 0;
    f.minutes = s.minuteRows();
    f.minuteKeysDoubled =
        count(*s.db, QStringLiteral("SELECT COUNT(*) FROM (SELECT DT, CONV_ID FROM MINUTESTAT "
                                    "GROUP BY DT, CONV_ID HAVING COUNT(*) > 1) D"));
    return f;
}
} // namespace

// Both stops at once on one clock: the workstations start 65 s before the hour ends, store the
// journals' hours and a minute, stop 15 s before the hour ends and start again 2 s after it.
TEST(RestartAcrossHour, EveryJournalHourIsStoredOnceAfterAKillAndAStop)
{
    std::vector<Backend> backends{Backend::SQLite};
    if (UnavailableReason(Backend::PostgreSQL).isEmpty())
        backends.push_back(Backend::PostgreSQL);
    else if (InCi())
        FAIL() << UnavailableReason(Backend::PostgreSQL).toStdString();

    std::vector<std::unique_ptr<Station>> stations;
    for (Backend b : backends)
        for (bool killed : {true, false})
            stations.push_back(std::make_unique<Station>(b, killed));
    // The clock is chosen once the databases are made: the workstations start at kStart.
    const qint64 offset = QDateTime::currentDateTime().secsTo(kStart);
    const auto now = [offset] { return QDateTime::currentDateTime().addSecs(offset); };
    for (auto &s : stations)
        ASSERT_TRUE(s->prepare(offset));
    QElapsedTimer took;
    took.start();
    for (auto &s : stations)
        s->start();

    const QDateTime hourStart(kStart.date(), QTime(kStart.time().hour(), 0));
    const QDateTime firstJournalHour = hourStart.addSecs(-3600LL * kJournalSize);
    const QDateTime stopAt(kStart.date(), kStopAt);
    // The journals' hours read at start, and the minute that ended on the way.
    for (auto &s : stations) {
        EXPECT_TRUE(waitUntil(
            [&] {
                return s->hourRows(firstJournalHour) >= 1 && s->hourRows(hourStart.addSecs(-3600)) >= 1 &&
                       s->minuteRows() >= kTerminals;
            },
            now, stopAt))
            << s->name.toStdString() << " stored nothing before the stop:\n"
            << s->output().toStdString();
    }
    ASSERT_FALSE(::testing::Test::HasFailure());
    waitUntil([] { return false; }, now, stopAt);
    for (auto &s : stations)
        EXPECT_TRUE(s->stop()) << s->name.toStdString() << ":\n" << s->output().toStdString();
    ASSERT_LT(now(), QDateTime(kStart.date(), QTime(11, 0))) << "the stops came after the hour changed";

    // Started again after the hour changed: the journals now hold the hour that just ended.
    waitUntil([] { return false; }, now, QDateTime(kStart.date(), kRestartAt));
    for (auto &s : stations)
        s->start();
    for (auto &s : stations)
        EXPECT_TRUE(waitUntil([&] { return s->hourRows(hourStart) >= 1; }, now, now().addSecs(40)))
            << s->name.toStdString() << " did not store the hour that ended while it was down:\n"
            << s->output().toStdString();
    // The second runs end in order, so that everything they took is in the tables when counted.
    for (auto &s : stations)
        EXPECT_TRUE(s->end()) << s->name.toStdString() << ":\n" << s->output().toStdString();

    for (auto &s : stations) {
        SCOPED_TRACE(s->name.toStdString());
        const Figures f = countAgainstJournals(*s, firstJournalHour, hourStart);
        std::printf(
            "RESTART %-24s journal hours %d, stored %d, doubled %d, lost %d, wrong %d, minute rows %d, "
            "minute keys doubled %d, %lld ms in all\n",
            qPrintable(s->name), f.journalHours, f.stored, f.doubled, f.lost, f.wrong, f.minutes,
            f.minuteKeysDoubled, static_cast<long long>(took.elapsed()));
        std::fflush(stdout);
        EXPECT_EQ(f.stored, f.journalHours);
        EXPECT_EQ(f.doubled, 0);
        EXPECT_EQ(f.lost, 0);
        EXPECT_EQ(f.wrong, 0);
        EXPECT_GE(f.minutes, kTerminals);
        EXPECT_EQ(f.minuteKeysDoubled, 0);
    }
}
