/*
 * Keeps one conveyor's production bars with their time axis and value scale, and paints them onto
 * any QPainter. Load, SetData and SetLoadError each store bars or an error and then call
 * setupAxes, which turns the interval into whole-hour divisions, takes the scale top from the
 * nominal or else from the bars, and formats the labels; nominal and minute mode are read during
 * that set-up, so they must be set first. Draw reads only that stored state: it gets the boxes
 * from Layout, then paints bars, hour grid, scale line, nominal line, header and an error or empty
 * message in that order. Svg runs the same Draw into an SVG generator.
 */
#include "TChartPicture.h"

#include "TChartReader.h"
#include "TDbError.h"
#include "TNumberPattern.h"

#include <QBuffer>
#include <QPainter>
#include <QSqlDatabase>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

namespace {
// Valid bars are green and invalid ones red; the red fill also colours the read-error message.
const QColor kValidPen(0, 128, 0);
const QColor kValidFill(0, 255, 0);
const QColor kInvalidPen(128, 0, 0);
const QColor kInvalidFill(255, 0, 0);
const QColor kGray(128, 128, 128);
const QColor kSilver(192, 192, 192);

// Far outside any paint box, yet safe to convert and to add a few pixels to.
constexpr double kPixelLimit = 1.0e7;

int toPixel(double v)
{
    // Converting NaN to int is undefined, so it maps to 0; the clamp keeps infinities and huge
    // values within int.
    if (std::isnan(v))
        return 0;
    return static_cast<int>(std::clamp(v, -kPixelLimit, kPixelLimit));
}

// Whole milliseconds of a day fraction, so that hour sums land on exact hours.
qint64 msecOf(TDateTime days)
{
    // Example: 1.5 days gives 129 600 000 ms; the clamp keeps llround inside the qint64 range.
    const double ms = days * 86400000.0;
    if (!std::isfinite(ms))
        return 0;
    return std::llround(std::clamp(ms, -9.0e15, 9.0e15));
}

// A scale for a chart whose nominal gives none: the largest bar rounded up to 1, 2 or 5 times a power of
// ten, so that every bar fits.
double scaleFromBars(const std::vector<TConvProdData> &bars)
{
    // Starting at 0 means negative and non-finite bars are ignored, and a chart of only such bars
    // gets scale 1. Example: top 730 gives power 100, and 100, 200, 500 fall short, so 1000; top 3
    // gives 5.
    double top = 0;
    for (const TConvProdData &bar : bars)
        if (std::isfinite(bar.value))
            top = std::max(top, bar.value);
    if (top <= 0)
        return 1;
    const double power = std::pow(10.0, std::floor(std::log10(top)));
    for (const double step : {1.0, 2.0, 5.0, 10.0})
        if (step * power >= top)
            return step * power;
    return 10 * power;
}

void textAt(QPainter &p, int x, int top, const QString &text)
{
    // drawText takes a baseline, so adding the ascent makes the given y the top of the text.
    p.drawText(QPoint(x, top + p.fontMetrics().ascent()), text);
}

QString dateText(TDateTime t, const QString &format)
{
    return SrDateTime::toDate(t).toString(format);
}

} // namespace

TChartPicture::TChartPicture()
{
    // An unloaded chart shows today's date through tomorrow's, matching the default 24 divisions.
    const TDateTime today = SrDateTime::dateOf(SrDateTime::now());
    m_start = today;
    m_startText = dateText(today, QStringLiteral("dd.MM.yyyy"));
    m_endText = dateText(today + 1, QStringLiteral("dd.MM.yyyy"));
}

double TChartPicture::Nice(double x)
{
    if (!std::isfinite(x))
        return 0;
    // Examples: 500 gives 1000, 37 gives 74 and then 70, 3 gives 6, 2000 gives 4000, and 0 gives
    // 0, which makes setupAxes fall back to the bars.
    double r = std::trunc(2 * x + 0.5);
    if (r > 10) {
        if (r < 100)
            r = std::floor(r / 10) * 10;
        else if (r <= 1000)
            r = std::floor(r / 100) * 100;
        else
            r = std::floor(r / 1000) * 1000;
    }
    return r;
}

void TChartPicture::Load(const QSqlDatabase &db, int convId, TDateTime start, TDateTime end)
{
    try {
        // On a database error the bars are cleared, the axes set and the message stored before
        // rethrowing, so the chart stays drawable and shows the reason while the caller still sees
        // the exception.
        TChartReader::Read(db, m_minuteMode, convId, start, end, m_bars);
    } catch (const TDbError &e) {
        // An empty chart would read as a conveyor that stood still.
        m_bars.clear();
        setupAxes(start, end);
        m_loadError = e.text();
        throw;
    }
    // A successful read removes the message of an earlier failure.
    m_loadError.clear();
    setupAxes(start, end);
}

void TChartPicture::SetData(TDateTime start, TDateTime end, std::vector<TConvProdData> bars)
{
    m_bars = std::move(bars);
    m_loadError.clear();
    setupAxes(start, end);
}

void TChartPicture::setupAxes(TDateTime start, TDateTime end)
{
    m_start = start;
    m_startText = dateText(start, QStringLiteral("dd.MM.yyyy"));
    m_endText = dateText(end, QStringLiteral("dd.MM.yyyy"));
    // Every pixel position is divided by the hours and seconds of the axis: never fewer than one hour.
    const qint64 hours = msecOf(end - start) / 3600000;
    m_divisions = static_cast<int>(std::clamp<qint64>(hours, 1, 24 * 366 * 10));
    m_spanSeconds = m_divisions * 3600;
    // A nominal that rounds to 0 or below gives no usable scale.
    m_scaleMax = Nice(m_nominal);
    if (!(m_scaleMax > 0))
        m_scaleMax = scaleFromBars(m_bars);
    m_scaleLabel = TNumberPattern::format(QStringLiteral("0.###"), m_scaleMax);
    m_nominalLabel = TNumberPattern::format(QStringLiteral("0.###"), m_nominal);
}

void TChartPicture::SetLoadError(TDateTime start, TDateTime end, const QString &error)
{
    // An empty chart would read as a conveyor that stood still.
    m_bars.clear();
    setupAxes(start, end);
    m_loadError = error;
}

// Example: 800×400 with numberWidth 28 and lineHeight 16 gives a plot from x 32, y 36, 736 wide
// and 364 high. The top keeps room for the header and hour labels, and the max(1) keeps tiny boxes
// at one pixel.
TChartPicture::TLayout TChartPicture::Layout(const QFontMetrics &metrics, const QSize &size) const
{
    TLayout l;
    l.client = QRect(QPoint(0, 0), size);
    l.numberWidth = metrics.horizontalAdvance(QStringLiteral("9999"));
    l.lineHeight = metrics.height() + 2;
    const int left = l.numberWidth + 4;
    const int top = 2 * l.lineHeight + 4;
    l.plotRight = size.width() - (l.numberWidth + 4);
    l.plotBottom = size.height();
    l.plotWidth = std::max(1, l.plotRight - left);
    l.plotHeight = std::max(1, l.plotBottom - top);
    l.plot = QRect(left, top, l.plotWidth, l.plotHeight);
    return l;
}

void TChartPicture::Draw(QPainter &p, const QSize &size, const QFont &font, const QColor &background,
                         const QColor &windowText) const
{
    const QFont regular = font;
    QFont bold = regular;
    bold.setBold(true);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(regular);
    const TLayout l = Layout(p.fontMetrics(), size);
    const int clientWidth = size.width();
    const int clientHeight = size.height();
    const int plotLeft = l.plot.x();
    const int plotTop = l.plot.y();
    const double scale = m_scaleMax > 0 ? m_scaleMax : 1;

    // A 32-day chart is some 15 000 pixels wide, of which the box shows a window: what lies wholly
    // outside the clip is not drawn. Labels reach a few text widths beside their position.
    const QRect clip = p.hasClipping() ? p.clipBoundingRect().toAlignedRect() : l.client;
    // Labels sit up to this far beside their x, so items just outside the clip are still drawn.
    const int reach = 4 * l.numberWidth + l.lineHeight;
    auto outside = [&clip, reach](int x0, int x1) {
        return x1 + reach < clip.left() || x0 - reach > clip.right();
    };

    p.fillRect(l.client, Qt::white);

    // 1. Bars.
    p.setBackgroundMode(Qt::TransparentMode);
    for (const TConvProdData &bar : m_bars) {
        const QColor pen = bar.valid ? kValidPen : kInvalidPen;
        const QColor fill = bar.valid ? kValidFill : kInvalidFill;
        // A bar's time marks its right edge. Example: a day on 720 px, a bar at 06:00 spanning an
        // hour: right is plotLeft + 181, width 3600·720/86400 + 1 = 31.
        const qint64 seconds = msecOf(bar.time - m_start) / 1000;
        const int right =
            plotLeft + toPixel(std::trunc(static_cast<double>(l.plotWidth) * seconds / m_spanSeconds)) + 1;
        const qint64 widthLong = static_cast<qint64>(bar.span) * l.plotWidth / m_spanSeconds + 1;
        const int width = static_cast<int>(std::clamp<qint64>(widthLong, 1, l.plotWidth + 1));
        const int left = right - width;
        // Bars wholly left of the box, right of it, or outside the clip are skipped.
        if (right <= 0 || left > clientWidth || outside(left, right))
            continue;
        // A value the driver could not read as a number is drawn as nothing produced.
        const double value = std::isnan(bar.value) ? 0.0 : bar.value;
        // A bar above the scale fills up to the plot top and gets neither top line nor value.
        // Example: 250 of 1000 with plot top 36 and height 364 gives top 309.
        const bool fits = value <= scale;
        int top = plotTop;
        if (fits)
            top = std::clamp(toPixel(std::trunc(plotTop + (1 - value / scale) * l.plotHeight + 0.5)), plotTop,
                             l.plotBottom);
        p.fillRect(QRect(left, top, right - left, l.plotBottom - top), fill);
        if (!fits)
            continue;
        p.setPen(pen);
        p.drawLine(left, top, right - 1, top);
        p.drawLine(left, top + 1, right - 1, top + 1);
        // The value is written upward, rotated, above the bar's top edge, only when the bar is at
        // least a text line wide.
        if (m_showValues && value > 0.001 && width >= l.lineHeight) {
            const QString text = TNumberPattern::format(QStringLiteral("0.00"), value);
            p.save();
            p.setBackgroundMode(Qt::OpaqueMode);
            p.setBackground(background);
            p.translate(left + (width - l.lineHeight) / 2, top - 3);
            p.rotate(-90);
            textAt(p, 0, 0, text);
            p.restore();
            p.setPen(windowText);
        }
    }

    // 2. Hour grid.
    QPen dotted(kGray, 1, Qt::DotLine);
    dotted.setCosmetic(true);
    // Inner hour lines need more than 16 px per hour; the ends and midnights are always drawn.
    // Labels go on every line when "99:99" fits the pitch, otherwise on even ones.
    const int pitch = l.plotWidth / m_divisions;
    const bool everyLabel = pitch > p.fontMetrics().horizontalAdvance(QStringLiteral("99:99")) + 4;
    const int firstHour = SrDateTime::hourOf(m_start);
    for (int i = 0; i <= m_divisions; ++i) {
        const int hour = firstHour + i;
        const bool midnight = hour % 24 == 0;
        if (!(i == 0 || i == m_divisions || pitch > 16 || midnight))
            continue;
        // Each x comes from i directly, not i·pitch, so rounding does not build up and the last
        // line lands on the plot's right edge.
        const int x = plotLeft + static_cast<int>(static_cast<qint64>(i) * l.plotWidth / m_divisions);
        if (outside(x, x))
            continue;
        p.setPen(dotted);
        // The last line reaches up into the header area; the others stop at the plot top.
        p.drawLine(x, l.plotBottom, x, i == m_divisions ? 2 * l.lineHeight : plotTop);
        if (!(everyLabel || i % 2 == 0))
            continue;
        // Inner midnights show the new date in bold on silver; the ends and other hours show the
        // hour.
        if (midnight && i > 0 && i < m_divisions) {
            p.setFont(bold);
            p.setBackgroundMode(Qt::OpaqueMode);
            p.setBackground(kSilver);
            p.setPen(windowText);
            textAt(p, x - l.lineHeight, l.lineHeight + 4,
                   dateText(m_start + i * SrDateTime::oneHour, QStringLiteral("dd.MM")));
            p.setBackgroundMode(Qt::TransparentMode);
            p.setFont(regular);
        } else {
            p.setPen(windowText);
            textAt(p, x - l.lineHeight, l.lineHeight + 4, QString::number(hour % 24) + QStringLiteral(":00"));
        }
    }

    // 3. Scale.
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(0, plotTop, clientWidth - 1, plotTop);
    p.setFont(bold);
    p.setPen(windowText);
    textAt(p, 1, plotTop + 1, m_scaleLabel);

    // 4. Nominal.
    const double nominalY = plotTop + (1 - m_nominal / scale) * l.plotHeight;
    const int y = std::clamp(toPixel(nominalY), -l.lineHeight * 4, clientHeight + l.lineHeight * 4);
    const int charHeight = p.fontMetrics().height();
    if (m_showNominalLine && std::isfinite(nominalY)) {
        p.setPen(QPen(kGray, 1));
        p.drawLine(0, y, clientWidth - 1, y);
        p.setPen(windowText);
        textAt(p, 1, y - charHeight - 2, m_nominalLabel);
        textAt(p, 2, clientHeight - charHeight - 2, QStringLiteral("0"));
    }

    // 5. Header.
    p.setPen(windowText);
    // Start date at the left, the title 10 px after it, end date right-aligned.
    textAt(p, 2, 6, m_startText);
    textAt(p, 2 + p.fontMetrics().horizontalAdvance(m_startText) + 10, 6, m_title);
    textAt(p, clientWidth - 2 - p.fontMetrics().horizontalAdvance(m_endText), 6, m_endText);

    // 6. Nothing to show, or nothing could be read.
    if (!m_loadError.isEmpty()) {
        p.setPen(kInvalidFill);
        textAt(p, plotLeft + 10, y - charHeight - 4, QStringLiteral("Ошибка чтения данных: ") + m_loadError);
    } else if (m_bars.empty()) {
        textAt(p, plotLeft + 10, y - charHeight - 4, QStringLiteral("Данные отсутствуют"));
    }
    p.restore();
}

QByteArray TChartPicture::Svg(const QSize &size, const QFont &font, int dpi) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A zero or negative size becomes at least 1×1; if the painter cannot start, the result is
    // empty.
    const QSize s = size.expandedTo(QSize(1, 1));
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(s);
    svg.setViewBox(QRect(QPoint(0, 0), s));
    svg.setResolution(dpi);
    svg.setTitle(m_title);
    svg.setDescription(m_startText + QStringLiteral(" - ") + m_endText);
    QPainter p;
    if (!p.begin(&svg))
        return QByteArray();
    Draw(p, s, font, Qt::white, Qt::black);
    p.end();
    return bytes;
}
