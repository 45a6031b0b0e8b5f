// A manager's correction of a stored hour outlives the next start: the terminal simulator serves the
// demo's lines, the workstation stores the journals' past hours, the hour is changed as the hour
// statistics editor changes it, and the workstation starts again and reads the same journals.

#include "FieldTestUtil.h"
#include "TClock.h"
#include "TConvField.h"
#include "TFormConvDb.h"
#include "TFormConvField.h"
#include "TFormQuarvel.h"
#include "TMsgBox.h"
#include "TQuarvelModules.h"
#include "TSrConfigPaths.h"
#include "TestUtil.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {
// Runs a statement on the statistics file from a connection of the test's own; the first column of
// the first row, or NaN.
double onStatFile(const QString &file, const QString &sql, const QVariantList &values)
{
    const QString name = QStringLiteral("correction-check");
    // NaN stands for "no row" or a failed open; since NaN never compares equal, storedSumm() !=
    // corrected stays true while the hour's row is missing.
    double result = std::nan("");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // There is no read-only option because the same helper also runs the UPDATE; the busy
        // timeout lets a statement wait while the workstation's saver holds the file.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(sql);
            for (const QVariant &v : values)
                q.addBindValue(v);
            // A failed statement fails the test and still returns NaN, as does a successful
            // statement without a result row, such as the UPDATE.
            if (!q.exec())
                ADD_FAILURE() << q.lastError().text().toStdString();
            else if (q.next())
                result = q.value(0).toDouble();
        }
        db.close();
    }
    // The connection name is removed only after the inner block has destroyed its QSqlDatabase
    // handle, so no handle to it is still alive; one name then serves every call.
    QSqlDatabase::removeDatabase(name);
    return result;
}

int ymdhOf(const QDateTime &hour)
{
    const QDate d = hour.date();
    // Packs year mod 100, month, day and hour into one byte each, highest first: 2024-12-31 15:00
    // gives 24*16777216 + 12*65536 + 31*256 + 15 = 403447567.
    return (d.year() % 100) * 16777216 + d.month() * 65536 + d.day() * 256 + hour.time().hour();
}

struct Workstation : TQuarvelModules
{
    Workstation() { mainWindow->show(); }
    // Acquisition stops in the derived destructor, whose body runs before the TQuarvelModules base
    // destroys the windows and modules.
    ~Workstation()
    {
        if (auto *field = monitor->Field())
            field->StopAcquisition();
    }
    QStringList log() const { return monitor->LogLines(); }
};
} // namespace

TEST(HandCorrectionEndToEnd, ACorrectedHourOutlivesTheNextStart)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(TestUtil::copyTree(QDir(TestUtil::sourceDir()).filePath(QStringLiteral("examples/demo")),
                                   root.path()));
    const QString saved = QDir::currentPath();
    TMsgBox::setAnswerer([](const TMsgBox::Request &r) {
        ADD_FAILURE() << "unexpected message box: " << r.caption.toStdString() << ": "
                      << r.text.toStdString();
        return QMessageBox::Cancel;
    });

    FieldTest::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    const QString termsim = FieldTest::termsimPath();
    // Port "0" lets each simulator take a free TCP port, read back with tcpPort(); these peers get
    // no clock arguments.
    FieldTest::Peer stationA(termsim, {"--tcp", "0", "--slaves", "1:dravel-25,2:dravel-usd"});
    FieldTest::Peer stationB(termsim, {"--tcp", "0", "--slaves", "1:dravel-usd"});
    FieldTest::Peer rtuLine(termsim, {"--rtu", pty.b(), "--slaves", "1:dravel-25,2:dravel-usd"});
    ASSERT_TRUE(stationA.ok() && stationB.ok() && rtuLine.ok());
    {
        const QString path = root.filePath(QStringLiteral("Project/field.xml"));
        QByteArray xml = TestUtil::readFile(path);
        // Rewrites the demo's fixed ports and device in field.xml to the ones just created; an
        // attribute that is absent leaves the file as it was.
        auto attr = [](const char *name, const QByteArray &value) {
            return QByteArray(name) + "=\"" + value + '"';
        };
        xml.replace(attr("IpPort", "15020"), attr("IpPort", QByteArray::number(stationA.tcpPort())));
        xml.replace(attr("IpPort", "15021"), attr("IpPort", QByteArray::number(stationB.tcpPort())));
        xml.replace(attr("Device", "/tmp/quarvel-demo/ttyV0"), attr("Device", pty.a().toUtf8()));
        ASSERT_TRUE(TestUtil::writeFile(path, xml));
    }
    QDir::setCurrent(root.path());
    ResetConfigRootForTests();
    const QString statFile = root.filePath(QStringLiteral("ConvStat.db"));
    // An hour well inside the journals, whatever the minute of the run: two hours back.
    const QDateTime now = TClock::now();
    // Truncating to the hour and going back two hours keeps the chosen hour complete and past,
    // however near the run is to an hour change.
    const QDateTime hour = QDateTime(now.date(), QTime(now.time().hour(), 0)).addSecs(-2 * 3600);
    const int ymdh = ymdhOf(hour);
    constexpr int kConv = 1;
    auto storedSumm = [&] {
        return onStatFile(statFile,
                          QStringLiteral("SELECT SUMM FROM HOURSTAT WHERE YMDH = ? AND CONV_ID = ?"),
                          {ymdh, kConv});
    };

    double journal = std::nan("");
    {
        Workstation ws;
        // The first start stores the journal's figure for the hour; the wait polls the file until
        // that row appears.
        ASSERT_TRUE(TestUtil::waitFor([&] { return !std::isnan(storedSumm()); }, 60000))
            << "the start-up journal read stores the hour";
        journal = storedSumm();
    }
    // The correction differs from the journal's figure by between 7 and 8, so the two cannot be
    // confused: a SUMM of 1234.4 becomes 1234 + 7.5 = 1241.5.
    const double corrected = std::round(journal) + 7.5;
    // Each named parameter of the editor's statement becomes a positional "?", so the values bind
    // by position and must follow the order of the names in UpdateSql.
    onStatFile(statFile,
               QString::fromLatin1(TFormConvDb::UpdateSql).replace(QRegularExpression(":\\w+"), "?"),
               {corrected, 3000, 600, ymdh, kConv});
    ASSERT_EQ(storedSumm(), corrected);
    // This count is compared with the one after the second start, so that the journal read there
    // cannot have lost rows.
    const double rowsBefore = onStatFile(statFile, QStringLiteral("SELECT COUNT(*) FROM HOURSTAT"), {});

    // The next start reads the same journals again; their figures for the hour are the ones stored
    // first, not the correction.
    const QString said = QStringLiteral("Конвейер %1, час %2:")
                             .arg(kConv)
                             .arg(hour.toString(QStringLiteral("dd.MM.yyyy hh:mm")));
    QStringList lines;
    {
        Workstation ws;
        // The wait ends either when the log reports the hour or as soon as the stored SUMM moves
        // away from the correction.
        const bool heard = TestUtil::waitFor(
            [&] {
                lines = ws.log().filter(said);
                return !lines.isEmpty() || storedSumm() != corrected;
            },
            60000);
        EXPECT_TRUE(heard) << ws.log().join('\n').toStdString();
        // Whatever else the journal read brings is stored as well, and it says the hour once.
        TestUtil::waitFor(
            [&] { return ws.log().filter(QStringLiteral("Сохранено часовых записей")).size() >= 1; }, 20000);
        // The log is read again after the save, so the single-mention check sees the final log.
        lines = ws.log().filter(said);
    }
    const double rowsAfter = onStatFile(statFile, QStringLiteral("SELECT COUNT(*) FROM HOURSTAT"), {});
    // Counts key pairs stored more than once; zero means the second read kept or updated rows
    // instead of adding duplicates.
    const double doubled = onStatFile(
        statFile,
        QStringLiteral("SELECT COUNT(*) FROM (SELECT YMDH, CONV_ID FROM HOURSTAT GROUP BY YMDH, CONV_ID "
                       "HAVING COUNT(*) > 1)"),
        {});
    // Prints the figures into the run's output, whatever the checks below decide.
    std::printf(
        "hour %s conveyor %d: journal %g, corrected %g, stored after the next start %g; rows %g -> %g, "
        "doubled %g\n",
        qPrintable(hour.toString(QStringLiteral("dd.MM hh:mm"))), kConv, journal, corrected, storedSumm(),
        rowsBefore, rowsAfter, doubled);
    EXPECT_EQ(storedSumm(), corrected) << "the correction went back to the journal's figure";
    ASSERT_EQ(lines.size(), 1);
    // The one log line must carry both the journal's figure and the correction, each written with
    // 15 significant digits.
    EXPECT_TRUE(lines[0].contains(QString::number(journal, 'g', 15)) &&
                lines[0].contains(QString::number(corrected, 'g', 15)))
        << lines[0].toStdString();
    EXPECT_GE(rowsAfter, rowsBefore);
    EXPECT_EQ(doubled, 0);

    TMsgBox::setAnswerer({});
    QDir::setCurrent(saved);
    ResetConfigRootForTests();
}
