/*
 * Checks what TFrameChart paints, using an SQLite scratch database that ChartFixture fills. Each
 * test loads or sets bars, draws into an image or shows the widget, and compares exact pixels
 * against the layout the chart reports for that size. The fixture's draw keeps m_layout in step
 * with the last drawing, so barCenter and expectedTop are only meaningful after a draw. The tests
 * cover scale choice, bar colours, the nominal line, value and midnight labels, the balloon
 * read-out, extreme input, failed reads, PNG and SVG export, the Ctrl+click copy and clipped
 * redraws. Setting QUARVEL_CHART_PICTURES to a folder saves every drawn image there for
 * inspection.
 */
#include "ChartFixture.h"
#include "DbTestSupport.h"

#include "TFrameChart.h"
#include "TMsgBox.h"
#include "TestUtil.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace DbTest;
using ChartFixture::At;

namespace {
// Exact colours the tests expect. Lime and green are the fill and edge of a bar whose check
// passed, red and maroon those of a tampered bar, gray the nominal line, silver a midnight label's
// background and white the empty plot. Pixels are compared with ==, so sample points must avoid
// antialiased edges.
const QRgb kLime = qRgb(0, 255, 0);
const QRgb kGreen = qRgb(0, 128, 0);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kMaroon = qRgb(128, 0, 0);
const QRgb kGray = qRgb(128, 128, 128);
const QRgb kSilver = qRgb(192, 192, 192);
const QRgb kWhite = qRgb(255, 255, 255);

// Text drawn in a bar's pen colour (smoothed against white): clearly more green than red or blue.
bool greenish(QRgb c)
{
    // The 40-level margin keeps gray and black pixels out: (128,128,128) fails, while a smoothed
    // green such as (90,170,90) passes.
    return qGreen(c) >= qRed(c) + 40 && qGreen(c) >= qBlue(c) + 40;
}

// A chart of conveyor 1 drawn from an SQLite fixture: one day of hours with hour 7 tampered, hour 10 at
// 123.45 t, hour 15 above the scale, and nothing in hours 20 to 23.
class ChartDrawTest : public ::testing::Test
{
protected:
    // Conveyor 1 gets hours 0 to 19 of 5 March valued 300 + 10h, except hour 10 at 123.45 and hour
    // 15 at 5000. Conveyor 2 gets 48 hours at 200: h / 24 picks the day and h % 24 the hour, so h
    // = 30 is 6 March, 06:00. A single transaction wraps the inserts, and a failed ASSERT here
    // skips the test body.
    void SetUp() override
    {
        m_db = std::make_unique<ScratchDatabase>(Backend::SQLite, m_dir.path());
        QSqlDatabase c = m_db->check();
        ASSERT_TRUE(c.transaction());
        for (int h = 0; h < 20; ++h)
            ChartFixture::InsertHour(*m_db, 1, 2024, 3, 5, h,
                                     h == 10   ? 123.45
                                     : h == 15 ? 5000
                                               : 300 + 10 * h);
        // Runs after the insert, so hour 7 stores 300 + 70 + 1 = 371 while its CHECKSUM still
        // matches 370.
        ChartFixture::TamperHour(*m_db, 1, 2024, 3, 5, 7);
        for (int h = 0; h < 48; ++h)
            ChartFixture::InsertHour(*m_db, 2, 2024, 3, 5 + h / 24, h % 24, 200);
        ASSERT_TRUE(c.commit());
        if (qEnvironmentVariableIsSet("QUARVEL_CHART_PICTURES")) {
            // For a look at the charts: QUARVEL_CHART_PICTURES=<folder>.
            m_pictures = qEnvironmentVariable("QUARVEL_CHART_PICTURES");
        }
        m_chart = std::make_unique<TFrameChart>();
        m_chart->SetTitle(QStringLiteral("Конвейер 1 / Щебень"));
    }
    // The answerer is cleared so that a lambda capturing a finished test's locals by reference is
    // never called from a later test.
    void TearDown() override
    {
        m_chart.reset();
        m_db.reset();
        TMsgBox::setAnswerer({});
    }

    // The black fill exposes any pixel the chart leaves unpainted. The layout is taken with font
    // metrics of the same image and size, so its geometry matches what Draw used. The painter is
    // ended before saving so the file holds the finished picture.
    QImage draw(const QSize &size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        m_chart->Draw(p, size);
        p.end();
        m_layout = m_chart->Layout(QFontMetrics(m_chart->PaintBox->font(), &image), size);
        if (!m_pictures.isEmpty())
            image.save(
                QDir(m_pictures)
                    .filePath(
                        QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                        QLatin1Char('_') + QString::number(++m_pictureCount) + QStringLiteral(".png")));
        return image;
    }

    // The width gives 36 pixels per hour plus one extra hour: 36 * 25 = 900 for one day and 36 *
    // 49 = 1764 for two. The end is midnight after the last day.
    QImage loadDay(int convId, double nominal, int days = 1)
    {
        m_chart->SetNominal(nominal);
        m_chart->LoadData(m_db->check(), convId, At(2024, 3, 5), At(2024, 3, 5 + days));
        return draw(QSize(36 * (24 * days + 1), 300));
    }

    // Middle of the bar of hour h (its right edge is the hour's last second).
    int barCenter(int h, int hours = 24) const
    {
        // Splits the plot width into 2 * hours halves and takes the odd one. For h = 0 of 24 this
        // is plot.x + plotWidth / 48, truncated by integer division.
        return m_layout.plot.x() + m_layout.plotWidth * (2 * h + 1) / (2 * hours);
    }
    int expectedTop(double value, double scale) const
    {
        // Rounds half up. A value of 500 on a scale of 1000 lands at plot.y + plotHeight / 2,
        // rounded to the nearest row.
        return static_cast<int>(
            std::trunc(m_layout.plot.y() + (1 - value / scale) * m_layout.plotHeight + 0.5));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<TFrameChart> m_chart;
    // Written by draw (or taken from PaintBoxLayout in the widget tests) and read by the two
    // helpers above.
    TFrameChart::TLayout m_layout;
    QString m_pictures;
    // Numbers the saved pictures within one test, so several draws do not overwrite each other.
    int m_pictureCount = 0;
};
} // namespace

TEST_F(ChartDrawTest, NiceScale)
{
    // Pairs of nominal and expected scale maximum. A nominal of 0.1 yields 0, which leaves the
    // bars to set the scale, as WildFiguresNeitherFailNorStopPainting checks with a bar of 37.
    const std::pair<double, double> cases[] = {{500, 1000},  {350, 700},   {1234, 2000}, {45, 90},
                                               {4, 8},       {5.2, 10},    {0.1, 0},     {100, 200},
                                               {449.9, 900}, {499.9, 1000}};
    for (const auto &[nominal, scale] : cases)
        EXPECT_EQ(TFrameChart::Nice(nominal), scale) << nominal;
}

// Nominal 500 gives a scale of 1000. There are only 20 bars because hours 20 to 23 have no rows,
// yet the day still has 24 divisions.
TEST_F(ChartDrawTest, BarsColouredByTheirCheckAndCappedAtTheScale)
{
    const QImage image = loadDay(1, 500);
    ASSERT_EQ(m_chart->Bars().size(), 20u);
    EXPECT_EQ(m_chart->ScaleMaximum(), 1000);
    EXPECT_EQ(m_chart->Divisions(), 24);
    // Two rows above the plot bottom lies inside every non-empty bar, whatever its height.
    const int bottom = m_layout.plotBottom - 2;
    for (int h = 0; h < 20; ++h) {
        SCOPED_TRACE(h);
        const int x = barCenter(h);
        EXPECT_EQ(image.pixel(x, bottom), h == 7 ? kRed : kLime);
        if (h == 15)
            continue;
        // The stored value for hour 7 includes the +1 from TamperHour.
        const double value = 300 + 10 * h + (h == 7 ? 1 : 0);
        const int top = expectedTop(h == 10 ? 123.45 : value, 1000);
        // The doubled top edge in the pen colour, the fill under it, the white above.
        const QRgb pen = h == 7 ? kMaroon : kGreen;
        EXPECT_EQ(image.pixel(x, top), pen);
        EXPECT_EQ(image.pixel(x, top + 1), pen);
        EXPECT_EQ(image.pixel(x, top + 2), h == 7 ? kRed : kLime);
        // The edge is exactly two rows thick: the row above it must already be something other
        // than the pen.
        EXPECT_NE(image.pixel(x, top - 1), pen);
    }
    // Hours without rows leave the plot white at the bottom.
    for (int h = 20; h < 24; ++h)
        EXPECT_EQ(image.pixel(barCenter(h), bottom), kWhite) << h;
    // Above the scale: filled up to the plot top, no top edge.
    const int x = barCenter(15);
    // Hour 5000 exceeds the scale of 1000, so its fill reaches the row just under the scale line.
    // The loop below confirms that no green edge is drawn anywhere in the column.
    EXPECT_EQ(image.pixel(x, m_layout.plot.y() + 1), kLime);
    for (int y = m_layout.plot.y(); y < m_layout.plotBottom; ++y)
        EXPECT_NE(image.pixel(x, y), kGreen) << y;
}

TEST_F(ChartDrawTest, NominalLineWhereItBelongs)
{
    // A nominal of 1234 gives a scale of 2000, so the line sits at 1 - 0.617 = 0.383 of the plot
    // height below its top.
    const QImage image = loadDay(1, 1234);
    EXPECT_EQ(m_chart->ScaleMaximum(), 2000);
    // Truncated rather than rounded, unlike expectedTop.
    const int y = static_cast<int>(m_layout.plot.y() + (1 - 1234.0 / 2000.0) * m_layout.plotHeight);
    // The whole row across the client width, over bars and grid alike.
    for (int x = 0; x < image.width(); ++x)
        ASSERT_EQ(image.pixel(x, y), kGray) << x;
    // Three rows lower, fewer than a quarter of the pixels may be gray, which shows the line is
    // thin and not a band.
    int grayBelow = 0;
    for (int x = 0; x < image.width(); ++x)
        grayBelow += image.pixel(x, y + 3) == kGray ? 1 : 0;
    EXPECT_LT(grayBelow, image.width() / 4);
    // The scale line across the top of the plot.
    for (int x = 0; x < image.width(); ++x)
        ASSERT_EQ(image.pixel(x, m_layout.plot.y()), qRgb(0, 0, 0)) << x;

    m_chart->SetShowNominalLine(false);
    const QImage without = draw(image.size());
    // Near the right edge, over the empty hours, nothing gray remains once the line is turned off.
    EXPECT_NE(without.pixel(image.width() - 2, y), kGray);
}

TEST_F(ChartDrawTest, ValueLabelsRotated)
{
    // Hour 10's bar at 123.45 is short, leaving a tall empty column above it for the label.
    QImage image = loadDay(1, 500);
    const int top = expectedTop(123.45, 1000);
    const int left = barCenter(10) - 12, right = barCenter(10) + 12;
    // Collects every greenish pixel in a 25-pixel-wide column around bar 10, between the scale
    // line and just above the bar's top. The QRect union grows to their bounding box.
    auto labelBox = [&](const QImage &img) {
        QRect box;
        for (int y = m_layout.plot.y() + 1; y < top - 1; ++y)
            for (int x = left; x <= right; ++x)
                if (greenish(img.pixel(x, y)))
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    EXPECT_TRUE(labelBox(image).isEmpty());

    m_chart->SetShowValues(true);
    image = draw(image.size());
    const QRect box = labelBox(image);
    ASSERT_FALSE(box.isEmpty());
    // "123,45" written upwards: much taller than wide, ending just above the bar.
    EXPECT_GT(box.height(), 2 * box.width());
    // Allows up to 8 rows of gap between the label's lowest pixel and the bar's top.
    EXPECT_GE(box.bottom(), top - 8);
    // Rotated text is at most one line high in width.
    EXPECT_LE(box.width(), m_layout.lineHeight);
}

TEST_F(ChartDrawTest, MidnightsBoldOnSilver)
{
    // A single day from midnight: no date label at all.
    const QImage day = loadDay(1, 500);
    // Smoothed text may hit the silver tone here and there; a label's background is a run of it.
    int longestRun = 0;
    // Searches every row above the plot for the longest horizontal run of silver, which would mark
    // a label background.
    for (int y = 0; y < m_layout.plot.y(); ++y)
        for (int x = 0, run = 0; x < day.width(); ++x) {
            run = day.pixel(x, y) == kSilver ? run + 1 : 0;
            longestRun = std::max(longestRun, run);
        }
    EXPECT_LT(longestRun, 4);

    // Two days: the inner midnight carries "06.03" in bold on silver.
    const QImage two = loadDay(2, 500, 2);
    // Conveyor 2 covers both days, so the chart shows 48 divisions with one inner midnight.
    EXPECT_EQ(m_chart->Divisions(), 48);
    QFont bold = m_chart->PaintBox->font();
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold, &two);
    const QFontMetrics regularMetrics(m_chart->PaintBox->font(), &two);
    // The inner midnight is at division 24 of 48, half-way across the plot.
    const int x = m_layout.plot.x() + 24 * m_layout.plotWidth / 48;
    // The row sampled, labelTop + 1, must cut through the label's background.
    const int labelTop = m_layout.lineHeight + 4;
    int first = -1, last = -1;
    for (int px = 0; px < two.width(); ++px)
        if (two.pixel(px, labelTop + 1) == kSilver) {
            if (first < 0)
                first = px;
            last = px;
        }
    ASSERT_GE(first, 0);
    // The silver box starts exactly one line height left of the midnight.
    EXPECT_EQ(first, x - m_layout.lineHeight);
    const int boldWidth = boldMetrics.horizontalAdvance(QStringLiteral("06.03"));
    EXPECT_NEAR(last - first + 1, boldWidth, 1);
    // The comparison with regular metrics runs only when bold and regular widths differ; it then
    // proves the label used the bold font.
    if (boldWidth != regularMetrics.horizontalAdvance(QStringLiteral("06.03"))) {
        EXPECT_GT(std::abs(last - first + 1 - regularMetrics.horizontalAdvance(QStringLiteral("06.03"))), 1);
    }
}

TEST_F(ChartDrawTest, ReadOutAndEmptyChart)
{
    // Conveyor 9 has no rows. The load must give no bars and no error, which is how an empty chart
    // differs from a failed read.
    m_chart->resize(900, 300);
    m_chart->SetNominal(500);
    m_chart->LoadData(m_db->check(), 9, At(2024, 3, 5), At(2024, 3, 6));
    EXPECT_TRUE(m_chart->Bars().empty());
    EXPECT_TRUE(m_chart->LoadError().isEmpty());
    // Showing the widget and processing events gives PaintBox its final size before the layout is
    // read.
    m_chart->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(m_chart->PaintBox->size(), QSize(900, 300));
    // BalloonText maps a point to a time and a value. At the plot's left and the client's bottom
    // that is the start and 0. Half-way across and at the plot top it is 12:00 and the scale
    // maximum, 1000 for nominal 500. Numbers use a decimal comma.
    const TFrameChart::TLayout l = m_chart->PaintBoxLayout();
    // At the plot's left edge and the client's bottom: the start, nothing.
    EXPECT_EQ(m_chart->BalloonText(QPoint(l.plot.x(), 300)), QStringLiteral("05.03 00:00\n0,0"));
    // Half-way across: noon; at the plot top: the scale maximum.
    EXPECT_EQ(m_chart->BalloonText(QPoint(l.plot.x() + l.plotWidth / 2, l.plot.y())),
              QStringLiteral("05.03 12:00\n1000,0"));
}

TEST_F(ChartDrawTest, WildFiguresNeitherFailNorStopPainting)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each extreme figure goes into an hour-long bar ending at the last second of hour i, for i
    // from 0 to 6.
    std::vector<TConvProdData> bars;
    for (const double v : {inf, -inf, nan, 1e308, -1e308, -5.0, 1e-9})
        bars.push_back({At(2024, 3, 5, static_cast<int>(bars.size()), 59, 59), v, 3600, true});
    // A span of INT_MAX seconds, followed by bars far before and far after the interval.
    bars.push_back({At(2024, 3, 5, 8, 59, 59), 100, std::numeric_limits<int>::max(), true});
    bars.push_back({At(1900, 1, 1), 100, 60, true});
    bars.push_back({At(9000, 1, 1), 100, 60, false});
    // For every nominal, including zero, negative, huge, NaN and infinity, the scale must be a
    // positive finite number. The top-left pixel must also turn white over the black fill, showing
    // that painting ran through.
    for (const double nominal : {0.1, 0.0, -50.0, 1e300, nan, inf}) {
        SCOPED_TRACE(nominal);
        m_chart->SetNominal(nominal);
        m_chart->SetShowValues(true);
        m_chart->SetData(At(2024, 3, 5), At(2024, 3, 6), bars);
        EXPECT_GT(m_chart->ScaleMaximum(), 0);
        EXPECT_TRUE(std::isfinite(m_chart->ScaleMaximum()));
        const QImage image = draw(QSize(900, 300));
        EXPECT_EQ(image.pixel(0, 0), kWhite);
    }
    // A nominal too small for a scale: the bars decide it.
    m_chart->SetNominal(0.1);
    m_chart->SetData(At(2024, 3, 5), At(2024, 3, 6), {{At(2024, 3, 5, 1, 59, 59), 37, 3600, true}});
    // With the nominal unusable, a single bar of 37 sets the scale to 50.
    EXPECT_EQ(m_chart->ScaleMaximum(), 50);
    // An interval shorter than an hour, or reversed, still has one division.
    for (const TDateTime end : {At(2024, 3, 5), At(2024, 3, 4), At(2024, 3, 5, 0, 30)}) {
        // An end equal to, before, or 30 minutes after the start still yields one division of 3600
        // seconds. Drawing then must not fail even at 3x3 pixels.
        m_chart->SetData(At(2024, 3, 5), end, {});
        EXPECT_EQ(m_chart->Divisions(), 1);
        EXPECT_EQ(m_chart->SpanSeconds(), 3600);
        draw(QSize(3, 3));
        draw(QSize(900, 300));
    }
}

TEST_F(ChartDrawTest, FailedReadSaysSoInsteadOfAnEmptyChart)
{
    // An in-memory database without tables, so every query fails.
    QSqlDatabase db =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("chart-draw-empty"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    ASSERT_TRUE(db.open());
    // Bars are set first, so the test shows that a failed LoadData clears them instead of keeping
    // the old ones.
    m_chart->SetData(At(2024, 3, 5), At(2024, 3, 6), {{At(2024, 3, 5, 1, 59, 59), 37, 3600, true}});
    EXPECT_ANY_THROW(m_chart->LoadData(db, 1, At(2024, 3, 5), At(2024, 3, 6)));
    EXPECT_TRUE(m_chart->Bars().empty());
    EXPECT_FALSE(m_chart->LoadError().isEmpty());
    // Red text where an empty chart would say "Данные отсутствуют".
    const QImage image = draw(QSize(900, 300));
    // Counts strongly red, weakly green pixels. More than 20 means the error text was painted.
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            red += qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 100 ? 1 : 0;
    EXPECT_GT(red, 20);
    // The handle is released before removeDatabase; otherwise Qt reports the connection as still
    // in use.
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("chart-draw-empty"));
}

TEST_F(ChartDrawTest, ExportsAsPngAndSvg)
{
    m_chart->resize(900, 300);
    m_chart->show();
    QCoreApplication::processEvents();
    m_chart->SetNominal(500);
    m_chart->LoadData(m_db->check(), 1, At(2024, 3, 5), At(2024, 3, 6));
    // Picture renders at the shown widget's size, 900x300.
    const QImage shown = m_chart->Picture();
    ASSERT_EQ(shown.size(), QSize(900, 300));
    // The widget's own layout replaces the fixture's so that barCenter matches the shown chart.
    m_layout = m_chart->PaintBoxLayout();
    const int tampered = barCenter(7);

    const QString png = m_dir.filePath(QStringLiteral("chart.png"));
    QString error;
    ASSERT_TRUE(m_chart->ExportPng(png, &error)) << error.toStdString();
    const QImage loaded(png);
    ASSERT_EQ(loaded.size(), shown.size());
    // The PNG must reload pixel-identical once converted to the widget picture's format.
    EXPECT_EQ(loaded.convertToFormat(QImage::Format_RGB32), shown);

    const QString svg = m_dir.filePath(QStringLiteral("chart.svg"));
    ASSERT_TRUE(m_chart->ExportSvg(svg, &error)) << error.toStdString();
    QSvgRenderer renderer(svg);
    ASSERT_TRUE(renderer.isValid());
    // The SVG's view box matches the widget size, so its renderer draws at the same coordinates.
    EXPECT_EQ(renderer.viewBox(), QRect(0, 0, 900, 300));
    QImage rendered(900, 300, QImage::Format_RGB32);
    rendered.fill(Qt::black);
    {
        QPainter p(&rendered);
        renderer.render(&p);
    }
    // Row 290 lies inside the bars: the tampered hour is red and an ordinary hour lime.
    EXPECT_EQ(rendered.pixel(tampered, 290), kRed);
    EXPECT_EQ(rendered.pixel(barCenter(3), 290), kLime);
    const QByteArray xml = TestUtil::readFile(svg);
    // The title is written as UTF-8 text in the SVG source.
    EXPECT_TRUE(xml.contains("Конвейер 1 / Щебень"));

    // The context menu offers both files besides the clipboard.
    QStringList captions;
    // Separators are skipped so only the action captions are compared, in order.
    for (const QAction *a : m_chart->PopupMenuChart->actions())
        if (!a->isSeparator())
            captions << a->text();
    EXPECT_EQ(captions,
              (QStringList{QStringLiteral("Копировать в буфер обмена"),
                           QStringLiteral("Сохранить как PNG..."), QStringLiteral("Сохранить как SVG...")}));

    // An impossible path must return false and fill the error text, for both formats.
    EXPECT_FALSE(m_chart->ExportPng(QStringLiteral("/nonexistent-folder/chart.png"), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Не удалось сохранить файл "))) << error.toStdString();
    EXPECT_FALSE(m_chart->ExportSvg(QStringLiteral("/nonexistent-folder/chart.svg"), &error));
}

TEST_F(ChartDrawTest, CtrlClickCopiesAfterAsking)
{
    m_chart->resize(900, 300);
    m_chart->show();
    QCoreApplication::processEvents();
    m_chart->SetNominal(500);
    m_chart->LoadData(m_db->check(), 1, At(2024, 3, 5), At(2024, 3, 6));
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("keep"));
    QStringList asked;
    // Captured by reference, so changing answer later alters the next reply.
    QMessageBox::StandardButton answer = QMessageBox::No;
    TMsgBox::setAnswerer([&](const TMsgBox::Request &r) {
        asked << r.text + QLatin1Char('|') + r.caption;
        return answer;
    });
    // With answer No, the copy is skipped and the clipboard keeps its text.
    m_chart->PaintBoxMouseUp(Qt::LeftButton, Qt::ControlModifier, QPoint(100, 100));
    EXPECT_EQ(asked, QStringList{QStringLiteral("Скопировать график в буфер обмена?|Подтверждение")});
    EXPECT_EQ(clipboard->text(), QStringLiteral("keep"));

    answer = QMessageBox::Yes;
    // The right button with Ctrl asks and copies too.
    m_chart->PaintBoxMouseUp(Qt::RightButton, Qt::ControlModifier, QPoint(100, 100));
    // Only the low 24 bits are compared, so an alpha channel in the clipboard image does not
    // matter.
    const QImage copied = clipboard->image();
    // The copy has the widget's full size.
    ASSERT_EQ(copied.size(), QSize(900, 300));
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(899, 0), QPoint(0, 299), QPoint(899, 299), QPoint(450, 299)})
        EXPECT_EQ(copied.pixel(corner) & 0xFFFFFF, 0u) << corner.x() << "," << corner.y();
}

TEST_F(ChartDrawTest, ClippedDrawingMatchesTheWholeChart)
{
    // Value labels are on, so clipped drawing must also reproduce the rotated text.
    m_chart->SetShowValues(true);
    const QImage whole = loadDay(2, 500, 2);
    // The clips straddle bar boundaries and labels. One ends at the image's right edge, 1700 + 64
    // = 1764 = 36 * 49.
    for (const QRect clip :
         {QRect(700, 0, 150, 300), QRect(0, 0, 60, 300), QRect(1700, 0, 64, 300), QRect(870, 0, 40, 300)}) {
        // A separate black image per clip: any pixel inside the clip that Draw skips stays black
        // and fails the comparison.
        QImage part(whole.size(), QImage::Format_RGB32);
        part.fill(Qt::black);
        {
            QPainter p(&part);
            p.setClipRect(clip);
            m_chart->Draw(p, part.size());
        }
        // Only pixels inside the clip are compared. Outside it, the image stays black.
        for (int y = clip.top(); y <= clip.bottom(); ++y)
            for (int x = clip.left(); x <= clip.right(); ++x)
                ASSERT_EQ(part.pixel(x, y), whole.pixel(x, y)) << x << "," << y;
    }
}
