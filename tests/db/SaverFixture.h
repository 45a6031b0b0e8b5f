#pragma once

#include "DbTestSupport.h"

#include "TDMDB.h"
#include "TDataModuleSaver.h"
#include "TStatQueues.h"

#include <QDateTime>
#include <QObject>

#include <gtest/gtest.h>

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
    QStringList Rejects() const;
    // Inserts a row directly, past the saver.
    void InsertHour(int convId, int ymdh, double summ) const;
    void InsertMinute(const QDateTime &dt, int convId, double prod) const;

    std::unique_ptr<ConfigRoot> m_root;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<ScratchDatabase> m_scratch;
    std::unique_ptr<TDMDB> m_db;
    std::unique_ptr<TDataModuleSaver> m_saver;
    RefreshCounter m_refresh;
};

std::string BackendParamName(const ::testing::TestParamInfo<Backend> &info);

} // namespace DbTest
