#pragma once

#include "SrDateTime.h"
#include "TConvProdData.h"

#include <QObject>

#include <array>
#include <vector>

class QScrollArea;
class QSqlDatabase;
class QWidget;
class TConvView;
class TFrameChart;

// The charts of the charts tab: up to four chart frames placed one under the other in the scroll box.
// The first frame exists from the start; the others are created on first use and kept.
class TChartSet : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxCharts = 4;
    static constexpr int ChartHeight = 300;
    static constexpr int MinuteLimitDays = 2;
    static constexpr int HourLimitDays = 32;

    struct TRequest
    {
        std::vector<const TConvView *> views; // checked conveyor views in list order
        bool minutes = false;
        bool showValues = false;
        TDateTime start = 0;
        TDateTime end = 0;
    };

    // Puts its content into the scroll box; the content and the charts are owned by the box.
    explicit TChartSet(QScrollArea *box, QObject *parent = nullptr);

    TFrameChart *Slot(int index) const; // none outside 0..3 or before first use
    int PlacedCount() const { return m_placed; }
    QWidget *Content() const { return m_content; }

    // Cuts end so that [start, end) lasts at most the limit of the statistics kind; the message when cut.
    static bool LimitInterval(bool minutes, TDateTime start, TDateTime &end, QString *message);
    // Pixels per hour: 120 for minute rows; 36, 26 or 20 for hour rows by the number of hours.
    static int HourPitch(bool minutes, int hours);
    static int WholeHours(TDateTime start, TDateTime end);

    // Checks and cuts the request with the operator's messages, then reads the bars on the database
    // module's reader, off the GUI thread, and places the charts when they arrive (a failure is shown on
    // the chart that failed and in a message box). False when the request was refused before any reading.
    bool Build(TRequest request);
    // A read of the database module's reader is on its way.
    static bool Reading();
    // Places the charts of a request with bars read for it; error: the read of the chart after the
    // last bars failed.
    void Show(const TRequest &request, std::vector<std::vector<TConvProdData>> bars, const QString &error);
    // Places and loads the charts on an open connection (the database module's action); a failed read
    // throws after the charts before it were placed.
    void Place(const TRequest &request, const QSqlDatabase &db);
    void SetShowValues(bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TFrameChart *ensureSlot(int index);
    void placeFrames(const TRequest &request);
    void fitSingle();

    QScrollArea *m_box = nullptr;
    QWidget *m_content = nullptr;
    std::array<TFrameChart *, MaxCharts> m_slots{};
    int m_placed = 0;
    int m_width = 0;
    quint64 m_serial = 0; // the newest request
    std::vector<const TConvView *> m_warnedChoice; // the choice last told it is too large
};
