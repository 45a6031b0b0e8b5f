#pragma once

#include "DbTestSupport.h"

#include "TDMDB.h"
#include "TDataModuleSaver.h"
#include "TStatQueues.h"

#include <QDateTime>
#include <QObject>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace DbTest {

// Counts the UM_REFRESH messages the saver posts.
class RefreshCounter : public QObject
{
public:
    int count = 0;

protected:
    void customEvent(QEvent *event) override;
};

// The acquisition's 20 ms timer on the GUI thread, relaying every tick to the saver, as the event loop
// runs it. Measures the longest gap between two ticks: the time the GUI thread was held.
class TickLoop
{
public:
    explicit TickLoop(TDataModuleSaver &saver) : m_saver(saver) {}
    // Runs the event loop until done() holds (checked every tick) or timeoutMs passed; true when done.
    bool run(const std::function<bool()> &done, int timeoutMs);
    qint64 longestGapMs() const { return m_longestGapMs; }
    int ticks() const { return m_ticks; }

private:
    TDataModuleSaver &m_saver;
    qint64 m_longestGapMs = 0;
    int m_ticks = 0;
};

// One hour row as read back.
struct HourRow
{
    QDateTime dt;
    double summ = 0;
    qint64 fcounter = 0;
    int worked = 0;
    int stopped = 0;
    qint64 checksum = 0;
};

TConvHourStat MakeHour(int convId, int year, int month, int day, int hour, double summ,
                       quint32 fcounter = 1000, quint32 worked = 3000, quint32 stopped = 600);
TConvMinuteStat MakeMinute(int convId, int year, int month, int day, int hour, int minute, double prod,
                           int span = 1);

// A saver and a database module on a scratch database of the backend under test, empty queues, and
// the test's own configuration root (where the rejects file goes).
class SaverFixture : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override;
    void TearDown() override;

    // One saver tick through its message window, as the main window relays it.
    void Tick();
    QList<HourRow> HourRows(int convId, int ymdh) const;
    int Count(const char *table) const;
    // Keys (DT and CONV_ID of MINUTESTAT, YMDH and CONV_ID of HOURSTAT) held by more than one row.
    int DuplicateKeys(const char *table) const;
    // The scratch database's parameters with the server port replaced (a proxy in between).
    std::unique_ptr<TDbParams> ParamsWithPort(int port) const;
    QStringList Rejects() const;
    // Inserts a row directly, past the saver, with the check value the saver would give it.
    void InsertHour(int convId, int ymdh, double summ) const;
    // Corrects a stored hour as the hour statistics editor does: new SUMM, CHECKSUM left as it was.
    void CorrectHour(int convId, int ymdh, double summ) const;
    // Takes the unique key off HOURSTAT, as in a database made before the table had one.
    void DropHourKey() const;
    // The same for MINUTESTAT.
    void DropMinuteKey() const;
    void InsertMinute(const QDateTime &dt, int convId, double prod) const;

    std::unique_ptr<ConfigRoot> m_root;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<ScratchDatabase> m_scratch;
    std::unique_ptr<TDMDB> m_db;
    std::unique_ptr<TDataModuleSaver> m_saver;
    RefreshCounter m_refresh;
};

} // namespace DbTest
