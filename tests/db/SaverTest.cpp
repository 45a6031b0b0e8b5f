/*
 * Checks the saver that moves queued hour and minute records from TStatQueues into HOURSTAT and
 * MINUTESTAT, once for each backend that EveryBackend() yields. Each test fills the queues with
 * EmitHour and EmitMinute, drives the saver with the fixture's Tick, and then reads back the
 * queues, the stored rows, the log lines, the refresh counter and the rejects file. Many
 * expectations count ticks, because one tick writes hours only and the minutes wait for a later
 * tick. Two helpers set up special conditions: refuse666 makes single rows fail inside the
 * database, and unreachable builds connection parameters that point at a port with no server
 * behind it.
 */
#include "SaverFixture.h"

#include "TClock.h"
#include "THourRow.h"
#include "TSqlDialect.h"
#include "TStatRejects.h"

#include <QSqlQuery>
#include <QTcpServer>

using namespace DbTest;

namespace {
// HourRows and the rejects line compare against this key; kYmdh + 1 serves as a different hour in
// the first test.
constexpr int kYmdh = 402853639; // 15 March 2024, hour 7

// Makes CONV_ID 666 (hours) and SPAN 666 (minutes) fail as a record's own fault.
void refuse666(const ScratchDatabase &db)
{
    // SQLite cannot add a constraint to an existing table, so a BEFORE INSERT trigger that raises
    // ABORT gives the same refusal of that one row there.
    if (db.backend() == Backend::SQLite) {
        db.exec("CREATE TRIGGER HOURSTAT_666 BEFORE INSERT ON HOURSTAT WHEN NEW.CONV_ID = 666 "
                "BEGIN SELECT RAISE(ABORT, 'conveyor 666 refused'); END");
        db.exec("CREATE TRIGGER MINUTESTAT_666 BEFORE INSERT ON MINUTESTAT WHEN NEW.SPAN = 666 "
                "BEGIN SELECT RAISE(ABORT, 'span 666 refused'); END");
    } else {
        // The CHECK rejects only rows holding 666, so the failure belongs to that record and every
        // other row still goes in.
        db.exec("ALTER TABLE HOURSTAT ADD CONSTRAINT HOURSTAT_666 CHECK (CONV_ID <> 666)");
        db.exec("ALTER TABLE MINUTESTAT ADD CONSTRAINT MINUTESTAT_666 CHECK (SPAN <> 666)");
    }
}

// The result is owned by the caller, who passes it to ApplyParams; the connection settings point
// at a local port that was free a moment ago.
std::unique_ptr<TDbParams> unreachable()
{
    // The listener lives only until the function returns, so by the time the saver connects the
    // port normally has no server behind it.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    auto result = std::make_unique<TDbParams>();
    TDbParams &p = *result;
    p.Provider = QStringLiteral("PostgreSQL");
    p.Host = QStringLiteral("127.0.0.1");
    p.HostPort = s.serverPort();
    p.TryCount = 1;
    p.TryPause = 0;
    return result;
}

using Saver = SaverFixture;

// The unique key is dropped first so conveyor 3 can hold two rows for one hour, and one tick must
// leave every key with exactly one row carrying the emitted values.
TEST_P(Saver, EveryKeyEndsAsExactlyOneRowWithTheNewValues)
{
    // Conveyor 1 has no row for the hour, conveyor 2 one, conveyor 3 two (left by an older writer, in
    // a table made before it had its unique key).
    DropHourKey();
    // The rows written here carry other values (1.0, 2.0, 9.0), so a leftover old row would fail
    // the row count or the SUMM check.
    InsertHour(2, kYmdh, 1.0);
    InsertHour(3, kYmdh, 1.0);
    InsertHour(3, kYmdh, 2.0);
    InsertHour(4, kYmdh + 1, 9.0); // another hour: untouched
    // Every field is derived from the conveyor number (conveyor 2 gives 20.125, 2000, 3002 and
    // 598), so a row from another conveyor or from the old inserts cannot pass.
    for (int conv : {1, 2, 3})
        TStatQueues::EmitHour(
            MakeHour(conv, 2024, 3, 15, 7, 10.0 * conv + 0.125, 1000u * conv, 3000 + conv, 600 - conv));
    Tick();
    EXPECT_TRUE(TStatQueues::Hours().empty());
    for (int conv : {1, 2, 3}) {
        const THourStat s =
            MakeHour(conv, 2024, 3, 15, 7, 10.0 * conv + 0.125, 1000u * conv, 3000 + conv, 600 - conv).Stat;
        const QList<HourRow> rows = HourRows(conv, kYmdh);
        ASSERT_EQ(rows.size(), 1) << "conveyor " << conv;
        EXPECT_EQ(rows[0].summ, s.Summ);
        EXPECT_EQ(rows[0].fcounter, s.FCounter);
        EXPECT_EQ(rows[0].worked, static_cast<int>(s.Worked));
        EXPECT_EQ(rows[0].stopped, static_cast<int>(s.Stopped));
        // CHECKSUM is compared as unsigned because the column can read back as a negative signed
        // value, as the next test shows.
        EXPECT_EQ(static_cast<quint32>(rows[0].checksum), THourRow::Checksum(s));
        // An hour row's DT is the last second of its hour: hour 7 is stored as 07:59:59.
        EXPECT_EQ(rows[0].dt, QDateTime(QDate(2024, 3, 15), QTime(7, 59, 59)));
    }
    EXPECT_EQ(HourRows(4, kYmdh + 1).size(), 1);
    // The log line reports three hour records saved, and it appears once, so all three keys went
    // in one batch in the one tick.
    EXPECT_EQ(m_log->lines().count(QStringLiteral("Сохранено часовых записей - 3")), 1);
    // Writing hours refreshes the workspace once per tick, not once per record.
    EXPECT_EQ(m_refresh.count, 1);

    // A journal hour already stored from live data is written again with the journal's figures.
    TStatQueues::EmitHour(MakeHour(2, 2024, 3, 15, 7, 99.5, 5555));
    Tick();
    // The second record for conveyor 2 replaced the stored row instead of being skipped or added
    // next to it.
    const QList<HourRow> rows = HourRows(2, kYmdh);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].summ, 99.5);
    EXPECT_EQ(rows[0].fcounter, 5555);
}

// Summ rises in steps of 0.001 until the checksum is above 0x80000000, so its top bit is set and
// the value no longer fits a signed 32-bit int.
TEST_P(Saver, CheckValueAboveTwoToThe31SurvivesTheRoundTrip)
{
    TConvHourStat r = MakeHour(7, 2024, 3, 15, 7, 0.0);
    while (THourRow::Checksum(r.Stat) <= 0x80000000u)
        r.Stat.Summ += 0.001;
    TStatQueues::EmitHour(r);
    Tick();
    const QList<HourRow> rows = HourRows(7, kYmdh);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(static_cast<quint32>(rows[0].checksum), THourRow::Checksum(r.Stat));
    // Read as a signed 32-bit value, a pattern with the top bit set is below zero: 0x80000001
    // reads as -2147483647.
    EXPECT_LT(rows[0].checksum, 0) << "stored as the signed 32-bit pattern";
    EXPECT_EQ(rows[0].summ, r.Stat.Summ) << "SUMM is a full double";
}

// Minutes are queued both before and between the hours, so the check covers record kind, not order
// of arrival.
TEST_P(Saver, HoursGoBeforeMinutes)
{
    TStatQueues::EmitMinute(MakeMinute(1, 2024, 3, 15, 11, 58, 120.5, 2));
    TStatQueues::EmitHour(MakeHour(1, 2024, 3, 15, 10, 1.5));
    TStatQueues::EmitHour(MakeHour(2, 2024, 3, 15, 10, 2.5));
    TStatQueues::EmitMinute(MakeMinute(2, 2024, 3, 15, 11, 59, 80.25, 1));
    // The first tick stores both hours and leaves both minutes queued; the second stores the
    // minutes.
    Tick();
    EXPECT_TRUE(TStatQueues::Hours().empty());
    EXPECT_EQ(TStatQueues::Minutes().size(), 2u);
    EXPECT_EQ(Count("HOURSTAT"), 2);
    EXPECT_EQ(Count("MINUTESTAT"), 0);
    EXPECT_EQ(m_refresh.count, 1);
    Tick();
    EXPECT_TRUE(TStatQueues::Minutes().empty());
    EXPECT_EQ(Count("MINUTESTAT"), 2);
    EXPECT_EQ(m_refresh.count, 1) << "minute rows do not refresh the workspace";
    QSqlQuery q(m_scratch->check());
    ASSERT_TRUE(q.exec("SELECT DT, PROD, SPAN FROM MINUTESTAT WHERE CONV_ID = 1"));
    ASSERT_TRUE(q.next());
    // Minute rows keep second zero in DT, and MakeMinute's last argument comes back as SPAN.
    EXPECT_EQ(TSqlDialect::DateTimeValue(q.value(0)), QDateTime(QDate(2024, 3, 15), QTime(11, 58, 0)));
    EXPECT_EQ(q.value(1).toDouble(), 120.5);
    EXPECT_EQ(q.value(2).toInt(), 2);
}

// With a budget of 1 a single tick cannot finish 3000 records, but it must store at least one and
// commit what it wrote.
TEST_P(Saver, ABigBackFillIsSpreadOverTicksWithinTheBudget)
{
    m_saver->SetTickBudget(1);
    constexpr int kRecords = 3000;
    // Conveyor is 1 + i % 64, hour is (i / 64) % 24 and day is 1 + i / 1536: i = 1600 gives
    // conveyor 1 on 2 March at 01:00, so every key is distinct.
    for (int i = 0; i < kRecords; ++i)
        TStatQueues::EmitHour(MakeHour(1 + i % 64, 2024, 3, 1 + i / (64 * 24), (i / 64) % 24, i * 0.5));
    TStatQueues::EmitMinute(MakeMinute(1, 2024, 3, 15, 7, 5, 1.0));
    Tick();
    const std::size_t left = TStatQueues::Hours().size();
    EXPECT_GT(left, 0u);
    EXPECT_LT(left, static_cast<std::size_t>(kRecords)) << "each tick writes at least one record";
    EXPECT_EQ(Count("HOURSTAT"), kRecords - static_cast<int>(left)) << "what a tick wrote is committed";
    EXPECT_EQ(m_refresh.count, 1);
    // Hours are still queued after this tick, so the minute record has to wait.
    Tick();
    EXPECT_EQ(Count("MINUTESTAT"), 0) << "hours still go first";
    // With budget 0 the next tick drains all remaining hours, so 0 removes the limit here.
    m_saver->SetTickBudget(0);
    Tick();
    EXPECT_TRUE(TStatQueues::Hours().empty());
    EXPECT_EQ(Count("HOURSTAT"), kRecords);
    Tick();
    EXPECT_EQ(Count("MINUTESTAT"), 1);
}

TEST_P(Saver, OldMinuteRowsGoAtTheStartOfEveryMinuteBatch)
{
    TClock::setSource([] { return QDateTime(QDate(2024, 3, 15), QTime(12, 0)); });
    // The clock stands at 15 March 12:00 and the age is 7 days, so the cutoff is 8 March 12:00; of
    // the three rows only 11:59 is older.
    m_saver->SetMinuteAge(7);
    InsertMinute(QDateTime(QDate(2024, 3, 8), QTime(11, 59)), 1, 1.0);
    InsertMinute(QDateTime(QDate(2024, 3, 8), QTime(12, 0)), 1, 2.0);
    InsertMinute(QDateTime(QDate(2024, 3, 8), QTime(12, 1)), 1, 3.0);
    // With no minute records queued the tick does not reach the clean-up, so all three old rows
    // stay.
    Tick();
    EXPECT_EQ(Count("MINUTESTAT"), 3) << "no minute records queued: nothing is deleted";
    TStatQueues::EmitMinute(MakeMinute(1, 2024, 3, 15, 11, 59, 4.0));
    // Three old rows, minus the 11:59 row, plus the one new minute gives 3 again; the row at
    // exactly 12:00 stays, so only rows strictly before the cutoff go.
    Tick();
    EXPECT_EQ(Count("MINUTESTAT"), 3);
    EXPECT_EQ(m_scratch->scalar("SELECT MIN(PROD) FROM MINUTESTAT").toDouble(), 2.0)
        << "only the row before 08.03 12:00 went";
}

// A table made before MINUTESTAT had its unique key, holding minute rows an earlier writer doubled:
// the saver still starts and writes, a key it writes again ends as one row, and it says once why the
// key is missing. The embedded file gets the key at the first connection after the doubled rows are gone.
TEST_P(Saver, AMinuteTableWithoutItsKeyStillTakesEveryRowOnce)
{
    TClock::setSource([] { return QDateTime(QDate(2024, 3, 15), QTime(12, 0)); });
    DropMinuteKey();
    // Conveyor 1 at 07:01 and conveyor 2 at 07:02 each start with two identical rows.
    for (int copy = 0; copy < 2; ++copy) {
        InsertMinute(QDateTime(QDate(2024, 3, 15), QTime(7, 1)), 1, 9.0);
        InsertMinute(QDateTime(QDate(2024, 3, 15), QTime(7, 2)), 2, 4.0); // never written again: stays
    }
    // Each batch gets its own tick and must leave the minute queue empty; if it does not, the log
    // is printed to show why.
    const auto writeMinutes = [this](std::initializer_list<TConvMinuteStat> records) {
        for (const TConvMinuteStat &r : records)
            TStatQueues::EmitMinute(r);
        Tick();
        EXPECT_TRUE(TStatQueues::Minutes().empty()) << m_log->lines().join('\n').toStdString();
    };
    // Conveyor 1 at 07:01 is rewritten with 1.5, which has to replace both doubled 9.0 rows.
    writeMinutes({MakeMinute(1, 2024, 3, 15, 7, 0, 1.0), MakeMinute(1, 2024, 3, 15, 7, 1, 1.5)});
    writeMinutes({MakeMinute(1, 2024, 3, 15, 7, 3, 3.0)});
    // Five rows remain: conveyor 1 at 07:00, 07:01 and 07:03, plus conveyor 2's two untouched
    // copies, which are the one duplicate key left.
    EXPECT_EQ(Count("MINUTESTAT"), 5);
    EXPECT_EQ(DuplicateKeys("MINUTESTAT"), 1);
    QSqlQuery q(m_scratch->check());
    ASSERT_TRUE(q.exec("SELECT PROD FROM MINUTESTAT WHERE CONV_ID = 1 ORDER BY DT"));
    QList<double> prods;
    while (q.next())
        prods.append(q.value(0).toDouble());
    EXPECT_EQ(prods, (QList<double>{1.0, 1.5, 3.0}));
    EXPECT_TRUE(Rejects().isEmpty());

    // Firebird's insert has no form that depends on the key: nothing to say there.
    const QStringList said = m_log->lines().filter(QStringLiteral("MINUTESTAT"));
    // On SQLite the log names the doubled minute rows that keep the key from being built; the
    // server backends name the missing unique key on (DT, CONV_ID).
    const char *reason = GetParam() == Backend::SQLite ? "повторяющиеся минутные записи (2)"
                                                       : "нет уникального ключа (DT, CONV_ID)";
    if (GetParam() == Backend::Firebird) {
        EXPECT_TRUE(said.isEmpty()) << said.join('\n').toStdString();
    } else {
        ASSERT_EQ(said.size(), 1) << m_log->lines().join('\n').toStdString();
        EXPECT_TRUE(said[0].contains(QString::fromUtf8(reason))) << said[0].toStdString();
    }

    // On SQLite only, conveyor 2's doubled rows are removed and a fresh saver connects again, and
    // that connection creates MINUTESTAT_UKEY.
    if (GetParam() == Backend::SQLite) {
        m_scratch->exec(QStringLiteral("DELETE FROM MINUTESTAT WHERE CONV_ID = 2"));
        // Assigning a new instance destroys the old saver, so the next tick runs on a saver that
        // has not connected yet.
        m_saver = std::make_unique<TDataModuleSaver>();
        m_saver->InstallHooks();
        writeMinutes({MakeMinute(1, 2024, 3, 15, 7, 3, 3.5)});
        EXPECT_EQ(
            m_scratch
                ->scalar(QStringLiteral(
                    "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'MINUTESTAT_UKEY'"))
                .toInt(),
            1);
        // Deleting conveyor 2 leaves conveyor 1's three rows, and rewriting 07:03 with 3.5 keeps
        // the count at 3.
        EXPECT_EQ(Count("MINUTESTAT"), 3);
    }
}

TEST_P(Saver, ARecordThatFailsOnItsOwnIsSetAsideAndTheRestGoOn)
{
    // The first tick stores a plain record so the worker's connection is open before the refused
    // record comes.
    refuse666(*m_scratch);
    TStatQueues::EmitHour(MakeHour(1, 2024, 3, 15, 7, 1.0));
    Tick();
    ASSERT_TRUE(m_saver->WorkerConnected());
    // On the open connection: fails, reconnects, fails again, the table still takes statements.
    TStatQueues::EmitHour(MakeHour(666, 2024, 3, 15, 7, 6.0));
    // In the same tick, conveyor 2's hour and the minute with SPAN 1 must still be stored around
    // the refused records.
    TStatQueues::EmitHour(MakeHour(2, 2024, 3, 15, 7, 2.0));
    TStatQueues::EmitMinute(MakeMinute(1, 2024, 3, 15, 7, 0, 1.0, 666));
    TStatQueues::EmitMinute(MakeMinute(1, 2024, 3, 15, 7, 1, 1.0, 1));
    Tick();
    EXPECT_TRUE(TStatQueues::Hours().empty()) << m_log->lines().join('\n').toStdString();
    EXPECT_EQ(HourRows(1, kYmdh).size(), 1);
    EXPECT_EQ(HourRows(2, kYmdh).size(), 1);
    EXPECT_EQ(HourRows(666, kYmdh).size(), 0);
    // A refused record does not start the reconnect wait that an unreachable server starts.
    EXPECT_EQ(m_saver->RetryCountdown(), 0);
    // One-record batches are logged twice, for conveyor 1 in the first tick and conveyor 2 in this
    // one, so 666 was split off and conveyor 2 stored on its own.
    EXPECT_EQ(m_log->lines().count(QStringLiteral("Сохранено часовых записей - 1")), 2);
    Tick();
    EXPECT_TRUE(TStatQueues::Minutes().empty());
    EXPECT_EQ(Count("MINUTESTAT"), 1);

    // Each rejects line is tab-separated: the table, then field=value pairs, then the error text
    // last; the hour comes before the minute, and SUMM 6.0 prints as 6.
    const QStringList rejects = Rejects();
    ASSERT_EQ(rejects.size(), 2);
    EXPECT_TRUE(
        rejects[0].contains("\tHOURSTAT\tCONV_ID=666\tYMDH=402853639\tDT=2024-03-15 07:59:59\tSUMM=6\t"));
    EXPECT_FALSE(rejects[0].section('\t', -1).isEmpty())
        << "the reason is kept: " << rejects[0].toStdString();
    EXPECT_TRUE(rejects[1].contains("\tMINUTESTAT\tCONV_ID=1\tDT=2024-03-15 07:00:00\tPROD=1\tSPAN=666\t"));
    // The log reports a record not saved and names the rejects file, so the operator knows where
    // to find it.
    EXPECT_TRUE(m_log->contains(QStringLiteral("Запись не сохранена")));
    EXPECT_TRUE(m_log->contains(TStatRejects::FilePath()));
}

TEST_P(Saver, RecordsTheColumnsCannotHoldAreSetAsideUntouched)
{
    // A WORKED value of 40000, which the test expects the column cannot take, is set aside before
    // any insert, while conveyor 2 in the same batch is stored.
    TStatQueues::EmitHour(MakeHour(1, 2024, 3, 15, 7, 1.0, 1000, 40000, 0));
    TStatQueues::EmitHour(MakeHour(2, 2024, 3, 15, 7, 2.0));
    Tick();
    EXPECT_TRUE(TStatQueues::Hours().empty());
    EXPECT_EQ(HourRows(1, kYmdh).size(), 0);
    EXPECT_EQ(HourRows(2, kYmdh).size(), 1);
    const QStringList rejects = Rejects();
    ASSERT_EQ(rejects.size(), 1);
    EXPECT_TRUE(rejects[0].contains("WORKED=40000"));
}

TEST_P(Saver, AnUnreachableDatabaseKeepsEveryRecordQueued)
{
    // A failed connect sets RetryCountdown to RetryTicks and leaves both records queued.
    m_db->ApplyParams(*unreachable());
    TStatQueues::EmitHour(MakeHour(1, 2024, 3, 15, 7, 1.0));
    TStatQueues::EmitMinute(MakeMinute(1, 2024, 3, 15, 7, 5, 1.0));
    Tick();
    EXPECT_EQ(m_saver->RetryCountdown(), TDataModuleSaver::RetryTicks);
    EXPECT_EQ(TStatQueues::Hours().size(), 1u);
    EXPECT_EQ(TStatQueues::Minutes().size(), 1u);
    // Ten quiet ticks, then the next attempt.
    m_db->ApplyParams(*m_scratch->params());
    m_log->clear();
    // The countdown ticks make no connect attempt: the log stays empty even though the parameters
    // now point at a working database.
    for (int i = 0; i < TDataModuleSaver::RetryTicks; ++i)
        Tick();
    EXPECT_TRUE(m_log->lines().isEmpty()) << m_log->lines().join('\n').toStdString();
    EXPECT_EQ(TStatQueues::Hours().size(), 1u);
    // Of the two ticks after the countdown, one stores the hour and the next the minute, since
    // hours still go first.
    Tick();
    Tick();
    EXPECT_TRUE(TStatQueues::Hours().empty());
    EXPECT_TRUE(TStatQueues::Minutes().empty());
    EXPECT_EQ(Count("HOURSTAT"), 1);
    EXPECT_EQ(Count("MINUTESTAT"), 1);
    EXPECT_TRUE(Rejects().isEmpty());
}

TEST_P(Saver, FinalFlushStoresWhatIsQueuedOrKeepsItInTheRejectsFile)
{
    for (int h = 0; h < 5; ++h)
        TStatQueues::EmitHour(MakeHour(1, 2024, 3, 15, h, h + 0.5));
    TStatQueues::EmitMinute(MakeMinute(1, 2024, 3, 15, 7, 5, 1.0));
    // FinalFlush drains both queues in one call, where Tick needs one call per kind of record.
    m_saver->FinalFlush();
    EXPECT_TRUE(TStatQueues::Hours().empty());
    EXPECT_TRUE(TStatQueues::Minutes().empty());
    EXPECT_EQ(Count("HOURSTAT"), 5);
    EXPECT_EQ(Count("MINUTESTAT"), 1);
    EXPECT_TRUE(Rejects().isEmpty());

    // With the database gone the records are not lost with the process.
    m_db->Disconnect();
    // Disconnect comes first so that FinalFlush has to connect again with the unreachable
    // parameters.
    m_db->ApplyParams(*unreachable());
    TStatQueues::EmitHour(MakeHour(9, 2024, 3, 15, 7, 1.0));
    TStatQueues::EmitMinute(MakeMinute(9, 2024, 3, 15, 7, 5, 1.0));
    // When nothing can be stored, the queues are still emptied and every record lands in the
    // rejects file, hour first.
    m_saver->FinalFlush(500);
    EXPECT_TRUE(TStatQueues::Hours().empty());
    const QStringList rejects = Rejects();
    ASSERT_EQ(rejects.size(), 2);
    EXPECT_TRUE(rejects[0].contains("\tHOURSTAT\tCONV_ID=9\t"));
    EXPECT_TRUE(rejects[1].contains("\tMINUTESTAT\tCONV_ID=9\t"));
}

// BackendParamName gives each instantiation a readable name in the test output.
INSTANTIATE_TEST_SUITE_P(Backends, Saver, EveryBackend(), BackendParamName);
} // namespace
