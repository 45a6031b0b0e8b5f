#pragma once

#include "SrDateTime.h"
#include "TChartPicture.h"
#include "TConvProdData.h"

#include <QImage>
#include <QWidget>

#include <vector>

class QMenu;
class QPainter;
class QSqlDatabase;

// Bar chart of one conveyor's stored production over an interval: one bar per hour or minute row,
// scaled by the view's nominal, with the hour grid under it. The chart itself (TChartPicture) is drawn
// with the same code on the screen, into pictures (clipboard, PNG) and into SVG files.
class TFrameChart : public QWidget
{
    Q_OBJECT
public:
    using TLayout = TChartPicture::TLayout;

    explicit TFrameChart(QWidget *parent = nullptr);

    // Reads the rows of the conveyor through an open connection (the database module's action) and sets
    // up the axes. Title, nominal, minute mode and show values are set before. A failed read throws
    // TDbError; the chart then shows that its data could not be read rather than looking empty.
    void LoadData(const QSqlDatabase &db, int convId, TDateTime start, TDateTime end);
    // The same set-up from bars read elsewhere.
    void SetData(TDateTime start, TDateTime end, std::vector<TConvProdData> bars);
    // The set-up after a read elsewhere failed: no bars, and the reason on the chart.
    void SetLoadError(TDateTime start, TDateTime end, const QString &error);

    QString Title() const { return m_picture.Title(); }
    void SetTitle(const QString &title);
    double Nominal() const { return m_picture.Nominal(); }
    void SetNominal(double nominal);
    bool MinuteMode() const { return m_picture.MinuteMode(); }
    void SetMinuteMode(bool on) { m_picture.SetMinuteMode(on); }
    bool ShowValues() const { return m_picture.ShowValues(); }
    void SetShowValues(bool on); // repaints
    bool ShowNominalLine() const { return m_picture.ShowNominalLine(); }
    void SetShowNominalLine(bool on);

    TDateTime Start() const { return m_picture.Start(); }
    int Divisions() const { return m_picture.Divisions(); }
    int SpanSeconds() const { return m_picture.SpanSeconds(); }
    double ScaleMaximum() const { return m_picture.ScaleMaximum(); }
    QString ScaleLabel() const { return m_picture.ScaleLabel(); }
    QString NominalLabel() const { return m_picture.NominalLabel(); }
    const std::vector<TConvProdData> &Bars() const { return m_picture.Bars(); }
    QString LoadError() const { return m_picture.LoadError(); }

    // r = truncate(2x + 0.5), rounded down to tens below 100, to hundreds up to 1000, to thousands above.
    static double Nice(double x) { return TChartPicture::Nice(x); }

    TLayout Layout(const QFontMetrics &metrics, const QSize &size) const
    {
        return m_picture.Layout(metrics, size);
    }
    TLayout PaintBoxLayout() const;
    // Lays out and draws the chart as on a paint box of the given size; with a clip set on the painter,
    // only what reaches into the clip.
    void Draw(QPainter &painter, const QSize &size) const;
    // The chart as the paint box shows it.
    QImage Picture() const;
    // The cursor read-out at a paint box position: time and value, or empty before the first load.
    QString BalloonText(const QPoint &pos) const;

    bool ExportPng(const QString &path, QString *error = nullptr) const;
    bool ExportSvg(const QString &path, QString *error = nullptr) const;
    // Asks first; on Yes the chart with a one-pixel black frame replaces the clipboard's content.
    void CopyToClipboard();

    // Draws what the exposed part of the paint box shows.
    void PaintBoxPaint(const QRect &exposed);
    void PaintBoxMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos);

    QWidget *Panel = nullptr;
    QWidget *PaintBox = nullptr;
    QMenu *PopupMenuChart = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void saveAs(const QString &suffix);
    QString suggestedFileName(const QString &suffix) const;

    TChartPicture m_picture;
};
