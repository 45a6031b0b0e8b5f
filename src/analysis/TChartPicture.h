#pragma once

#include "SrDateTime.h"
#include "TConvProdData.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <vector>

class QFontMetrics;
class QPainter;
class QSqlDatabase;

// The production chart itself: one conveyor's bars over an interval, scaled by the view's nominal,
// with the hour grid under it, and how it is laid out and drawn. No widget: the chart frame draws it
// on the screen and into pictures, and the web page draws it as SVG on a worker thread.
class TChartPicture
{
public:
    // Where the chart's parts lie for a given paint box size and font.
    struct TLayout
    {
        QRect client;
        QRect plot; // right and bottom exclusive: plot.x() .. plotRight - 1
        int plotRight = 1;
        int plotBottom = 1;
        int plotWidth = 1;
        int plotHeight = 1;
        int lineHeight = 2;
        int numberWidth = 0; // "9999"
    };

    TChartPicture();

    // Reads the rows of the conveyor through an open connection and sets up the axes. Title, nominal,
    // minute mode and show values are set before. A failed read throws TDbError; the chart then shows
    // that its data could not be read rather than looking empty.
    void Load(const QSqlDatabase &db, int convId, TDateTime start, TDateTime end);
    // The same set-up from bars read elsewhere.
    void SetData(TDateTime start, TDateTime end, std::vector<TConvProdData> bars);
    // The set-up after a read elsewhere failed: no bars, and the reason on the chart.
    void SetLoadError(TDateTime start, TDateTime end, const QString &error);

    QString Title() const { return m_title; }
    void SetTitle(const QString &title) { m_title = title; }
    double Nominal() const { return m_nominal; }
    void SetNominal(double nominal) { m_nominal = nominal; }
    bool MinuteMode() const { return m_minuteMode; }
    void SetMinuteMode(bool on) { m_minuteMode = on; }
    bool ShowValues() const { return m_showValues; }
    void SetShowValues(bool on) { m_showValues = on; }
    bool ShowNominalLine() const { return m_showNominalLine; }
    void SetShowNominalLine(bool on) { m_showNominalLine = on; }

    TDateTime Start() const { return m_start; }
    int Divisions() const { return m_divisions; }
    int SpanSeconds() const { return m_spanSeconds; }
    double ScaleMaximum() const { return m_scaleMax; }
    QString ScaleLabel() const { return m_scaleLabel; }
    QString NominalLabel() const { return m_nominalLabel; }
    QString StartText() const { return m_startText; }
    QString EndText() const { return m_endText; }
    const std::vector<TConvProdData> &Bars() const { return m_bars; }
    QString LoadError() const { return m_loadError; }

    // r = truncate(2x + 0.5), rounded down to tens below 100, to hundreds up to 1000, to thousands above.
    static double Nice(double x);

    TLayout Layout(const QFontMetrics &metrics, const QSize &size) const;
    // Lays out and draws the chart as on a paint box of the given size; with a clip set on the painter,
    // only what reaches into the clip.
    void Draw(QPainter &painter, const QSize &size, const QFont &font, const QColor &background,
              const QColor &windowText) const;
    // The chart as an SVG document of the given size, black text on white.
    QByteArray Svg(const QSize &size, const QFont &font, int dpi = 96) const;

private:
    void setupAxes(TDateTime start, TDateTime end);

    TDateTime m_start = 0;
    int m_divisions = 24;
    int m_spanSeconds = 86400;
    double m_scaleMax = 1000;
    double m_nominal = 500;
    QString m_scaleLabel = QStringLiteral("1000");
    QString m_nominalLabel = QStringLiteral("500");
    QString m_startText;
    QString m_endText;
    QString m_title;
    bool m_minuteMode = false;
    bool m_showValues = false;
    bool m_showNominalLine = true;
    QString m_loadError;
    std::vector<TConvProdData> m_bars;
};
