// What the pages read, through the server and its worker, from a statistics database filled as the
// saver fills it.

#include "ChartFixture.h"
#include "TConvPlant.h"
#include "TPlantViewCollection.h"
#include "TSummView.h"
#include "TWebLive.h"
#include "TestUtil.h"
#include "WebTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using WebTest::Fixture;

namespace {
QJsonObject jsonOf(const WebTest::Response &r)
{
    return QJsonDocument::fromJson(r.body).object();
}
} // namespace

// Each line-numbered hour goes into row (hour − 8) of the 08:00–20:00 day shift, because row 0 is
// 08:00–09:00. So conveyor 1's 12.5 at 09:00 lands in cell(1, 0). Conveyor 2's tampered 10:00 hour
// is cell(2, 1), and conveyor 3's 11:00 hour is cell(3, 2).
TEST(WebPages, HourTableOfAShiftWithAlteredHoursMarked)
{
    Fixture f;
    ChartFixture::InsertHour(f.Db(), 1, 2026, 3, 10, 9, 12.5);
    ChartFixture::InsertHour(f.Db(), 2, 2026, 3, 10, 10, 7.25);
    ChartFixture::TamperHour(f.Db(), 2, 2026, 3, 10, 10);
    // Conveyors 4 and 5 feed the summator in column 5. At 08:00 they give 3.0 + 4.5 = 7.5, shown
    // as "7,50". At 09:00 conveyor 5's hour is tampered, so that sum is marked altered.
    ChartFixture::InsertHour(f.Db(), 4, 2026, 3, 10, 8, 3.0);
    ChartFixture::InsertHour(f.Db(), 5, 2026, 3, 10, 8, 4.5);
    ChartFixture::InsertHour(f.Db(), 4, 2026, 3, 10, 9, 1.0);
    ChartFixture::InsertHour(f.Db(), 5, 2026, 3, 10, 9, 2.0);
    ChartFixture::TamperHour(f.Db(), 5, 2026, 3, 10, 9);
    // Hour 20 is the first hour of the next shift. It must stay out of this table and its total,
    // and shows up only after nav=next.
    ChartFixture::InsertHour(f.Db(), 1, 2026, 3, 10, 20, 99.0); // the next shift's
    // A counter beyond 32 bits that the hour record would read as 0, the figure its check value was
    // computed over: still altered, as the other readers see it.
    ChartFixture::InsertHour(f.Db(), 3, 2026, 3, 10, 11, 5.0, 0);
    // 4294967296 is 2^32, the first value no 32-bit counter holds; its low 32 bits are all zero.
    f.Db().exec(QStringLiteral("UPDATE HOURSTAT SET FCOUNTER = 4294967296 WHERE CONV_ID = 3"));
    const QByteArray session = f.Login();
    ASSERT_FALSE(session.isEmpty());

    // The demo's day shift: 08:00 - 20:00.
    const QJsonObject t = jsonOf(f.Get("/api/hours?day=2026-03-10&item=2", session));
    EXPECT_EQ(t.value("day").toString(), QStringLiteral("2026-03-10"));
    EXPECT_EQ(t.value("item").toInt(), 2);
    EXPECT_EQ(t.value("title").toString(), QStringLiteral("10 марта 2026 - Дневная смена"));
    // The cells read below put conveyors 1, 2 and 3 in columns 0, 1 and 2, and the summator of 4
    // and 5 in column 5.
    const QJsonArray columns = t.value("columns").toArray();
    ASSERT_EQ(columns.size(), 6);
    EXPECT_EQ(columns[0].toObject().value("title").toString(), QStringLiteral("Подача руды"));
    EXPECT_EQ(columns[5].toObject().value("title").toString(), QStringLiteral("Выпуск всего"));
    const QJsonArray rows = t.value("rows").toArray();
    // One row per hour of the twelve-hour shift.
    ASSERT_EQ(rows.size(), 12);
    auto cell = [&rows](int row, int col) {
        return rows[row].toObject().value("cells").toArray()[col].toObject();
    };
    EXPECT_EQ(rows[1].toObject().value("label").toString(), QStringLiteral("09:00 - 10:00"));
    // Figures are written with a decimal comma and two places: 12.5 becomes "12,50".
    EXPECT_EQ(cell(1, 0).value("text").toString(), QStringLiteral("12,50"));
    EXPECT_FALSE(cell(1, 0).value("altered").toBool());
    EXPECT_TRUE(cell(2, 1).value("altered").toBool()) << "changed past the saver";
    EXPECT_TRUE(cell(3, 2).value("altered").toBool()) << "a counter the record cannot hold";
    EXPECT_EQ(cell(0, 5).value("text").toString(), QStringLiteral("7,50")) << "the summator of 4 and 5";
    EXPECT_FALSE(cell(0, 5).value("altered").toBool());
    EXPECT_TRUE(cell(1, 5).value("altered").toBool()) << "a sum over an altered conveyor hour";
    EXPECT_FALSE(cell(2, 5).value("altered").toBool()) << "conveyors 1-3 are not in the sum";
    EXPECT_EQ(cell(0, 0).value("text").toString(), QString()) << "no stored hour";
    for (const auto &row : rows)
        EXPECT_FALSE(row.toObject().value("current").toBool()) << "a past shift has no hour in progress";
    // Only conveyor 1's 09:00 hour counts toward its total. The 99.0 at 20:00 belongs to the next
    // shift.
    EXPECT_EQ(t.value("total").toArray()[0].toString(), QStringLiteral("12,50"));

    // The shift actions, from what the page shows.
    struct Nav
    {
        const char *query;
        const char *day;
        int item;
    };
    // From the day shift (item 2) of the 10th, next gives item 1 of the 11th and prev gives item 1
    // of the 10th. From item 1 of the 10th, prev gives item 2 of the 9th, and nav=day gives item 0
    // of the same day.
    const Nav navs[] = {
        {"day=2026-03-10&item=2&nav=next", "2026-03-11", 1},
        {"day=2026-03-10&item=2&nav=prev", "2026-03-10", 1},
        {"day=2026-03-10&item=1&nav=prev", "2026-03-09", 2},
        {"day=2026-03-10&item=2&nav=day", "2026-03-10", 0},
    };
    for (const Nav &n : navs) {
        const QJsonObject r = jsonOf(f.Get(QByteArray("/api/hours?") + n.query, session));
        EXPECT_EQ(r.value("day").toString(), QString::fromLatin1(n.day)) << n.query;
        EXPECT_EQ(r.value("item").toInt(), n.item) << n.query;
    }
    // The shift after the 10th's day shift, addressed as 2026-03-11 item 1, starts at 20:00 on the
    // 10th. Its first row, column 0, therefore holds conveyor 1's 99.0.
    const QJsonObject next = jsonOf(f.Get("/api/hours?day=2026-03-10&item=2&nav=next", session));
    EXPECT_EQ(next.value("rows")
                  .toArray()[0]
                  .toObject()
                  .value("cells")
                  .toArray()[0]
                  .toObject()
                  .value("text")
                  .toString(),
              QStringLiteral("99,00"));

    // The current shift has its hour in progress marked.
    const QJsonObject current = jsonOf(f.Get("/api/hours?nav=current", session));
    // Counts the rows flagged as the hour in progress. Exactly one must be flagged in the shift
    // running now.
    int marked = 0;
    for (const auto &row : current.value("rows").toArray())
        marked += row.toObject().value("current").toBool() ? 1 : 0;
    EXPECT_EQ(marked, 1);

    // A month of 13 with day 40, an item outside the shifts, a non-numeric item and an unknown nav
    // word each get 400.
    for (const char *bad : {"day=2026-13-40&item=1", "day=2026-03-10&item=9", "day=2026-03-10&item=x",
                            "day=2026-03-10&item=1&nav=up"})
        EXPECT_EQ(f.Get(QByteArray("/api/hours?") + bad, session).status, 400) << bad;
}

TEST(WebPages, ReportDownloadsOfOfferedTemplatesOnly)
{
    Fixture f;
    // These two hours must reappear in the PDF's text as "123,45" and "67,50".
    ChartFixture::InsertHour(f.Db(), 1, 2026, 3, 10, 9, 123.45);
    ChartFixture::InsertHour(f.Db(), 4, 2026, 3, 10, 10, 67.5);
    const QByteArray session = f.Login();
    ASSERT_FALSE(session.isEmpty());

    const QJsonArray names = jsonOf(f.Get("/api/templates", session)).value("templates").toArray();
    ASSERT_TRUE(names.contains(QStringLiteral("Сводка")));
    // The template name is Cyrillic, so it is percent-encoded before going into the query.
    const QByteArray summary = QByteArray("Сводка").toPercentEncoding();
    const QByteArray interval = "&from=2026-03-10T08:00&to=2026-03-10T20:00";

    const WebTest::Response pdf = f.Get("/api/report?name=" + summary + "&format=pdf" + interval, session);
    ASSERT_EQ(pdf.status, 200) << pdf.body.left(300).constData();
    // "%PDF" opens every PDF file.
    EXPECT_TRUE(pdf.body.startsWith("%PDF"));
    EXPECT_EQ(pdf.header("Content-Type"), "application/pdf");
    EXPECT_TRUE(pdf.header("Content-Disposition").startsWith("attachment;"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("r.pdf"));
    ASSERT_TRUE(TestUtil::writeFile(file, pdf.body));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    // The text checks run only when pdftotext exists and succeeds. Otherwise they are silently
    // skipped and the PDF is checked only by its header.
    if (text.waitForFinished(30000) && text.exitCode() == 0) {
        const QString content = QString::fromUtf8(text.readAllStandardOutput());
        EXPECT_TRUE(content.contains(QStringLiteral("123,45"))) << content.toStdString();
        EXPECT_TRUE(content.contains(QStringLiteral("67,50"))) << content.toStdString();
        EXPECT_TRUE(content.contains(QStringLiteral("Администратор"))) << "the web operator is the report's";
    }
    // XLSX and ODS are both ZIP containers, so both bodies begin with "PK".
    for (const char *format : {"xlsx", "ods"}) {
        const WebTest::Response r =
            f.Get("/api/report?name=" + summary + "&format=" + format + interval, session);
        EXPECT_EQ(r.status, 200) << format;
        EXPECT_TRUE(r.body.startsWith("PK")) << format;
    }

    struct Refused
    {
        QByteArray query;
        int status;
    };
    // Any name not in the offered list gets 404: relative and absolute paths, a subfolder name,
    // and the same template in lower case. Bad formats, a reversed interval, an interval reaching
    // back to 2024, and views out of range or badly separated get 400.
    const Refused refused[] = {
        {"name=" + QByteArray("../../ConvSettings").toPercentEncoding() + "&format=pdf" + interval, 404},
        {"name=" + QByteArray("/etc/passwd").toPercentEncoding() + "&format=pdf" + interval, 404},
        {"name=" + QByteArray("Sys/table").toPercentEncoding() + "&format=pdf" + interval, 404},
        {"name=" + QByteArray("сводка").toPercentEncoding() + "&format=pdf" + interval, 404},
        {"name=" + summary + "&format=rtf" + interval, 400},
        {"name=" + summary + "&format=pdf&from=2026-03-10T20:00&to=2026-03-10T08:00", 400},
        {"name=" + summary + "&format=pdf&from=2024-01-01T00:00&to=2026-03-10T08:00", 400},
        {"name=" + summary + "&format=pdf&views=1,99" + interval, 400},
        {"name=" + summary + "&format=pdf&views=1;2" + interval, 400},
        // An hourly detail longer than 768 hours would be cut: refused as on the command line.
        {"name=" + QByteArray("Детализация").toPercentEncoding() +
             "&format=pdf&from=2026-01-01T00:00&to=2026-02-15T00:00",
         400},
    };
    for (const Refused &r : refused)
        EXPECT_EQ(f.Get("/api/report?" + r.query, session).status, r.status) << r.query.constData();
}

TEST(WebPages, ChartsAsSvgWithTheChartsTabLimits)
{
    Fixture f;
    // Twenty-four hours with values 100 to 123 give one bar each in the first chart.
    for (int hour = 0; hour < 24; ++hour)
        ChartFixture::InsertHour(f.Db(), 1, 2026, 3, 10, hour, 100 + hour);
    ChartFixture::TamperHour(f.Db(), 1, 2026, 3, 10, 7);
    const QByteArray session = f.Login();
    ASSERT_FALSE(session.isEmpty());

    const QJsonObject set =
        jsonOf(f.Get("/api/charts?views=1,2,3,4,5&from=2026-03-10T00:00&to=2026-03-11T00:00", session));
    // Five views were asked for. Only four charts come back, with the tab's message.
    EXPECT_EQ(set.value("message").toString(), QStringLiteral("Можно показать не более 4 диаграмм"));
    const QJsonArray charts = set.value("charts").toArray();
    ASSERT_EQ(charts.size(), 4);
    EXPECT_EQ(charts[0].toObject().value("title").toString(), QStringLiteral("Подача руды / Руда"));
    EXPECT_EQ(charts[0].toObject().value("width").toInt(), 36 * 25);
    EXPECT_EQ(charts[0].toObject().value("height").toInt(), 300);

    const WebTest::Response svg = f.Get(charts[0].toObject().value("url").toString().toUtf8(), session);
    ASSERT_EQ(svg.status, 200);
    EXPECT_EQ(svg.header("Content-Type"), "image/svg+xml");
    const QString text = QString::fromUtf8(svg.body);
    // One filled bar per stored hour: lime when its check value matches, red for the altered one.
    EXPECT_EQ(text.count(QStringLiteral("fill=\"#00ff00\"")), 23) << text.left(2000).toStdString();
    EXPECT_EQ(text.count(QStringLiteral("fill=\"#ff0000\"")), 1);

    // Minute rows over three days are cut to two, with the tab's message.
    const QJsonObject cut =
        jsonOf(f.Get("/api/charts?views=1&minutes=1&from=2026-03-10T00:00&to=2026-03-13T00:00", session));
    EXPECT_EQ(cut.value("message").toString(),
              QStringLiteral("Запрошено слишком много данных. Запрос урезан до 2 дней."));
    // The three days from the 10th are cut to two, so the chart's URL now ends on the 12th.
    EXPECT_TRUE(cut.value("charts").toArray()[0].toObject().value("url").toString().contains(
        QStringLiteral("to=2026-03-12T00:00")));

    // View numbers 6 and 0 are refused, while 1 to 5 were accepted above. So are a non-numeric
    // view and a from without a time.
    for (const char *bad : {"/api/charts?views=6&from=2026-03-10T00:00&to=2026-03-11T00:00",
                            "/api/charts?views=0&from=2026-03-10T00:00&to=2026-03-11T00:00",
                            "/api/chart.svg?view=x&from=2026-03-10T00:00&to=2026-03-11T00:00",
                            "/api/chart.svg?view=1&from=2026-03-10&to=2026-03-11T00:00"})
        EXPECT_EQ(f.Get(bad, session).status, 400) << bad;
}

TEST(WebPages, LiveFiguresOfASummatorAreItsProductionOnly)
{
    Fixture f;
    TPlantViewCollection *views = f.Plant().Conveyers();
    ASSERT_NE(views, nullptr);
    THourStat key;
    // Key for the hour 09:00–10:00 of 2026-03-10, which the summators below are updated with.
    TPlantView::SetKey(key, SrDateTime::fromQDateTime(QDateTime(QDate(2026, 3, 10), QTime(9, 30))));
    // Every conveyor view gets nonzero live figures, and a distinct counter so that no view's
    // figures are blank.
    for (int i = 0; i < views->Count(); ++i)
        if (auto *conv = dynamic_cast<TConvView *>(views->ViewAt(i))) {
            conv->Live.CounterLo = 1000 + static_cast<quint32>(i);
            conv->Live.Productivity = 10.0f;
            conv->Live.Load = 20.0f;
            conv->Live.Speed = 1.5f;
        }
    // Summators are updated after the conveyors are filled, so their production is worked out from
    // the figures just set.
    for (int i = 0; i < views->Count(); ++i)
        if (auto *summ = dynamic_cast<TSummView *>(views->ViewAt(i)))
            summ->Update(key);

    const QJsonArray live =
        QJsonDocument::fromJson(TWebLive::Snapshot(f.Plant(), QString())).object().value("views").toArray();
    int summators = 0, conveyors = 0;
    for (const auto &item : live) {
        const QJsonObject v = item.toObject();
        // Every view in the snapshot must be valid. A failure names the view by its title.
        ASSERT_TRUE(v.value("valid").toBool()) << v.value("title").toString().toStdString();
        EXPECT_FALSE(v.value("prod").toString().isEmpty());
        const bool summ = v.value("kind").toString() == QLatin1String("summ");
        (summ ? summators : conveyors) += 1;
        // Loads, speeds and counters of different belts added up mean nothing.
        for (const char *key : {"load", "speed", "counter", "run", "alarm"})
            EXPECT_EQ(v.contains(QLatin1String(key)), !summ)
                << v.value("title").toString().toStdString() << key;
    }
    // The plant has five conveyor views here, and at least one summator.
    EXPECT_EQ(conveyors, 5);
    EXPECT_GE(summators, 1);
}
