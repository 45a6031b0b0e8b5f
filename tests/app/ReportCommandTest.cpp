/*
 * Runs the quarvel executable as a separate process in report mode and checks the exported files,
 * the text of the PDFs, and the exit codes and messages of failures. SetUp copies the demo root
 * into a temporary directory and fills its SQLite statistics database with hourly rows. run starts
 * the program there and returns its exit code together with standard error. PDF contents are read
 * through the pdftotext tool, and tests that need it are skipped when it cannot be run. kFrom and
 * kTo give a 12-hour window over the night from 1 to 2 March.
 */
#include "TSqlDialect.h"
#include "TStatSchema.h"
#include "TestUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// A copy of the demo root with a statistics database: conveyor c produced 10 x c t in every hour of
// 1 and 2 March 2026.
class ReportCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // cp -r with the trailing /. copies the contents of the demo root, hidden files included,
        // into the existing temporary directory rather than into a subdirectory of it.
        const QString demo = TestUtil::sourceDir() + QStringLiteral("/examples/demo");
        ASSERT_EQ(QProcess::execute(QStringLiteral("cp"),
                                    {QStringLiteral("-r"), demo + QStringLiteral("/."), m_root.path()}),
                  0);
        // A named connection leaves any default connection untouched. The inner block destroys db
        // before removeDatabase, which Qt needs to drop the connection without warning that it is
        // still in use.
        const QString name = QStringLiteral("report-command-db");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(m_root.filePath(QStringLiteral("ConvStat.db")));
            ASSERT_TRUE(db.open());
            TStatSchema::EnsureEmbeddedTables(db);
            // One transaction around all 240 inserts (48 hours x 5 conveyors).
            db.transaction();
            QSqlQuery q(db);
            q.prepare(QStringLiteral(
                "insert into HOURSTAT (DT, YMDH, CONV_ID, SUMM, FCOUNTER, WORKED, STOPPED, CHECKSUM) "
                "values (?, ?, ?, ?, ?, 3000, 600, 0)"));
            // DT marks the last second of each hour. Row h = 20 is 20:59:59 on 1 March, and h = 31
            // is 07:59:59 on 2 March.
            const QDateTime first(QDate(2026, 3, 1), QTime(0, 59, 59));
            for (int h = 0; h < 48; ++h)
                for (int c = 1; c <= 5; ++c) {
                    q.addBindValue(
                        TSqlDialect::DateTimeParam(QStringLiteral("QSQLITE"), first.addSecs(3600LL * h)));
                    q.addBindValue(h); // the reports read DT; the hour key only has to be unique
                    q.addBindValue(c);
                    q.addBindValue(10.0 * c);
                    // FCOUNTER rises by 100 each hour, the same for every conveyor.
                    q.addBindValue(1000 + 100 * h);
                    ASSERT_TRUE(q.exec());
                }
            db.commit();
        }
        QSqlDatabase::removeDatabase(name);
    }

    // Runs quarvel in the root; returns the exit code, standard error in *err.
    int run(const QStringList &args, QString *err = nullptr)
    {
        // Standard error is read on its own channel so messages are not mixed with standard
        // output.
        QProcess p;
        p.setWorkingDirectory(m_root.path());
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(TestUtil::binDir() + QStringLiteral("/quarvel"), args);
        EXPECT_TRUE(p.waitForFinished(120000));
        if (err)
            *err = QString::fromUtf8(p.readAllStandardError());
        // A crash returns -1 rather than an exit code that could match an expected one. A run
        // longer than 120 s fails the current test but still returns.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QString file(const QString &name) const { return m_root.filePath(name); }

    QTemporaryDir m_root;
};

// The window holds the rows stamped 20:59:59 on 1 March through 07:59:59 on 2 March, which is 12
// rows.
const QString kFrom = QStringLiteral("-From:2026-03-01 20:00");
const QString kTo = QStringLiteral("-To:2026-03-02 08:00");
} // namespace

TEST_F(ReportCommand, WritesEachFormatFromADemoTemplate)
{
    // Each format is recognised by its first bytes: PDF by its header, XLSX and ODS as zip
    // archives beginning with PK, and RTF by its opening group.
    const struct
    {
        const char *name;
        QByteArray head;
    } formats[] = {{"out.pdf", "%PDF"}, {"out.xlsx", "PK"}, {"out.ods", "PK"}, {"out.rtf", "{\\rtf1"}};
    for (const auto &f : formats) {
        const QString path = file(QString::fromLatin1(f.name));
        QString err;
        EXPECT_EQ(
            run({QStringLiteral("-Report:Сводка"), kFrom, kTo, QStringLiteral("-Export:") + path}, &err), 0)
            << f.name << err.toStdString();
        EXPECT_TRUE(TestUtil::readFile(path).startsWith(f.head)) << f.name;
    }
    QProcess text;
    text.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-layout"), file(QStringLiteral("out.pdf")), QStringLiteral("-")});
    // waitForFinished also returns false when the program could not be started, so a missing tool
    // skips the rest instead of failing.
    if (!text.waitForFinished(60000))
        GTEST_SKIP() << "pdftotext is unavailable";
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    // Over the 12 rows, 120,00 is 12 x 10 t and 1080,00 is 12 x 90 t, printed with a comma as the
    // decimal separator.
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Подача руды\\s+Руда\\s+120,00"))));
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Выпуск всего\\s+Щебень\\s+1080,00"))));
    EXPECT_TRUE(out.contains(QStringLiteral("с 01 мар 2026 20:00 по 02 мар 2026 08:00")));
}

TEST_F(ReportCommand, ViewsAreCheckedAsInTheReportsTab)
{
    const QString path = file(QStringLiteral("views.pdf"));
    // The report name is given in lower case here and must still find the template. -Views:1,3
    // keeps only those views, so two view titles appear and a third is absent.
    ASSERT_EQ(run({QStringLiteral("-Report:сводка"), kFrom, kTo, QStringLiteral("-Export:") + path,
                   QStringLiteral("-Views:1,3")}),
              0);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!text.waitForFinished(60000))
        GTEST_SKIP() << "pdftotext is unavailable";
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("Подача руды")));
    EXPECT_TRUE(out.contains(QStringLiteral("Грохот")));
    EXPECT_FALSE(out.contains(QStringLiteral("Дробилка")));
}

TEST_F(ReportCommand, FailuresSayWhyInRussianAndLeaveNoFile)
{
    QTcpServer probe;
    // Listening on port 0 gets a free port from the system. Closing it at once leaves a port where
    // connections are refused, for the unreachable-database case below.
    probe.listen(QHostAddress::LocalHost, 0);
    const int closedPort = probe.serverPort();
    probe.close();
    // An unterminated template, so that loading it fails with exit code 3.
    TestUtil::writeFile(file(QStringLiteral("Project/Rpt/Битый.fr3")),
                        "<Report app=\"QuarvelReport\"><Pages>");
    const QString out = file(QStringLiteral("fail.pdf"));
    const QString exportOut = QStringLiteral("-Export:") + out;
    // Argument errors exit with 2, a template that fails to load with 3, and an export that cannot
    // be written with 5. Each case checks that the message names the cause.
    const struct
    {
        QStringList args;
        int code;
        const char *says;
    } cases[] = {
        {{QStringLiteral("-Report:Нет такого"), kFrom, kTo, exportOut}, 2, "не найден"},
        {{QStringLiteral("-Report:Сводка"), QStringLiteral("-From:01.03.2026"), kTo, exportOut},
         2,
         "Неверное начало"},
        {{QStringLiteral("-Report:Сводка"), kFrom, QStringLiteral("-To:2026-02-30 08:00"), exportOut},
         2,
         "Неверный конец"},
        {{QStringLiteral("-Report:Сводка"), QStringLiteral("-From:2026-03-02 08:00"),
          QStringLiteral("-To:2026-03-01 08:00"), exportOut},
         2,
         "позже"},
        {{QStringLiteral("-Report:Сводка"), kFrom, kTo,
          QStringLiteral("-Export:") + file(QStringLiteral("a.doc"))},
         2,
         "Неизвестный формат"},
        {{QStringLiteral("-Report:Сводка"), kFrom, kTo, exportOut, QStringLiteral("-Views:1,9")},
         2,
         "Неверный номер"},
        {{QStringLiteral("-Report:Сводка"), kFrom, kTo}, 2, "Не задан файл"},
        {{QStringLiteral("-Report:Битый"), kFrom, kTo, exportOut}, 3, "Ошибка загрузки отчета"},
        {{QStringLiteral("-Report:Сводка"), kFrom, kTo,
          QStringLiteral("-Export:") + file(QStringLiteral("нет/a.pdf"))},
         5,
         "Не удалось записать файл"},
    };
    for (const auto &c : cases) {
        QString err;
        EXPECT_EQ(run(c.args, &err), c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.says))) << err.toStdString();
        // Checked after every case, including those whose export path is another file, so any
        // partial write to out would show here.
        EXPECT_FALSE(QFileInfo::exists(out));
    }
    // A database that cannot be reached.
    TestUtil::writeFile(
        file(QStringLiteral("ConvSettings.ini")),
        QStringLiteral("[DbParams]\nProvider=PostgreSQL\nHost=127.0.0.1\nHostPort=%1\nDb=x\nUser=u\n"
                       "TryCount=1\nTryPause=0\n")
            .arg(closedPort)
            .toUtf8());
    QString err;
    // The settings point the database at PostgreSQL on the closed port with a single try and no
    // pause, so the failure comes quickly and exits with 4.
    EXPECT_EQ(run({QStringLiteral("-Report:Сводка"), kFrom, kTo, exportOut}, &err), 4);
    EXPECT_TRUE(err.contains(QStringLiteral("Ошибка обращения к базе данных"))) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));
}

TEST_F(ReportCommand, HourlyDetailOverMoreThan768HoursFailsAndWritesNoFile)
{
    // 1 March to 10 April is 40 days, or 960 hours, which is beyond the 768-hour (32-day) limit of
    // the hourly detail.
    const QStringList over40Days = {QStringLiteral("-Report:Детализация"),
                                    QStringLiteral("-From:2026-03-01 00:00"),
                                    QStringLiteral("-To:2026-04-10 00:00")};
    // A file filed by an earlier run stays as it was; a new path gets no file at all.
    const QString older = file(QStringLiteral("older.pdf"));
    // A file already at the export path must survive a rejected run byte for byte.
    ASSERT_TRUE(TestUtil::writeFile(older, "%PDF older"));
    const QString fresh = file(QStringLiteral("fresh.xlsx"));
    for (const QString &path : {older, fresh}) {
        QString err;
        // Exit code 6 is expected for both the existing PDF path and the new XLSX path, with
        // nothing written to either.
        EXPECT_EQ(run(over40Days + QStringList{QStringLiteral("-Export:") + path}, &err), 6)
            << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("длиннее 32 суток"))) << err.toStdString();
    }
    EXPECT_EQ(TestUtil::readFile(older), QByteArray("%PDF older"));
    EXPECT_FALSE(QFileInfo::exists(fresh));

    // 32 days exactly is whole; a summary has no limit.
    QString err;
    // 1 March to 2 April is 31 + 1 = 32 days, exactly 768 hours, and is accepted.
    EXPECT_EQ(run({QStringLiteral("-Report:Детализация"), QStringLiteral("-From:2026-03-01 00:00"),
                   QStringLiteral("-To:2026-04-02 00:00"), QStringLiteral("-Export:") + fresh},
                  &err),
              0)
        << err.toStdString();
    // The same 40-day range is accepted for the summary, and a real export overwrites older.
    EXPECT_EQ(run({QStringLiteral("-Report:Сводка"), QStringLiteral("-From:2026-03-01 00:00"),
                   QStringLiteral("-To:2026-04-10 00:00"), QStringLiteral("-Export:") + older},
                  &err),
              0)
        << err.toStdString();
}

TEST_F(ReportCommand, DailySummaryPrintsTheWholeDaysItsRowsCover)
{
    const QString path = file(QStringLiteral("days.pdf"));
    QString err;
    // The request starts and ends at 08:00. The printed period is still widened to 1 March 00:00
    // through 3 March 00:00, the whole days that the daily rows cover.
    ASSERT_EQ(run({QStringLiteral("-Report:Сутки"), QStringLiteral("-From:2026-03-01 08:00"),
                   QStringLiteral("-To:2026-03-03 08:00"), QStringLiteral("-Export:") + path},
                  &err),
              0)
        << err.toStdString();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!text.waitForFinished(60000))
        GTEST_SKIP() << "pdftotext is unavailable";
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("с 01 мар 2026 00:00 по 03 мар 2026 00:00")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("01.03.2026 00:00 - 03.03.2026 00:00"))) << out.toStdString();
}
