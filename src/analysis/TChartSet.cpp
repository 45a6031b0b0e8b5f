/*
 * Lays out up to MaxCharts chart frames stacked in a scroll box, each sized by the hours shown and
 * the pixels per hour. Build checks and trims a request, then reads each conveyor's bars on the
 * database module's reader. When the reply arrives, Show places the frames, but only for the
 * newest request, tracked through m_serial. Place does the same work synchronously on a given
 * connection. Both share placeFrames for layout and fitSingle, which the content's resize filter
 * also calls, so that a lone chart fills the box's height.
 */
#include "TChartSet.h"

#include "TChartReader.h"
#include "TConvView.h"
#include "TDMDB.h"
#include "TDbReader.h"
#include "TFrameChart.h"
#include "TMsgBox.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QSqlDatabase>

#include <cmath>
#include <memory>

namespace {
// The wait cursor for as long as a read runs, whichever way it ends.
class TBusyCursor
{
public:
    // Qt stacks override cursors. Each object pushes one cursor and pops one, even when the read
    // it guards throws.
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor &) = delete;
    TBusyCursor &operator=(const TBusyCursor &) = delete;
};
} // namespace

TChartSet::TChartSet(QScrollArea *box, QObject *parent) : QObject(parent), m_box(box)
{
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("ScrollBoxChartsContent"));
    m_box->setWidgetResizable(true);
    m_box->setWidget(m_content);
    m_content->installEventFilter(this);
    // ensureSlot would name slot 0 "FrameTabChart1". The first frame is renamed to "FrameTabChart"
    // instead.
    TFrameChart *first = ensureSlot(0);
    first->setObjectName(QStringLiteral("FrameTabChart"));
    first->hide();
}

TFrameChart *TChartSet::Slot(int index) const
{
    return index >= 0 && index < MaxCharts ? m_slots[static_cast<std::size_t>(index)] : nullptr;
}

TFrameChart *TChartSet::ensureSlot(int index)
{
    // The index must be in 0..MaxCharts-1. Callers keep it below a count that is capped at
    // MaxCharts.
    TFrameChart *&slot = m_slots[static_cast<std::size_t>(index)];
    if (!slot) {
        slot = new TFrameChart(m_content);
        slot->setObjectName(QStringLiteral("FrameTabChart") + QString::number(index + 1));
    }
    return slot;
}

int TChartSet::WholeHours(TDateTime start, TDateTime end)
{
    // The difference in days is rounded to whole milliseconds first. For example, 1.5 hours gives
    // 5 400 000 ms, then 1.5, and so 1 whole hour.
    const double ms = std::round((end - start) * 86400000.0);
    // This also catches NaN. A reversed or empty interval gives 0.
    if (!(ms > 0))
        return 0;
    return static_cast<int>(std::min(ms / 3600000.0, 1.0e6));
}

bool TChartSet::LimitInterval(bool minutes, TDateTime start, TDateTime &end, QString *message)
{
    const int limit = minutes ? MinuteLimitDays : HourLimitDays;
    // The interval is left alone and false is returned when it is within the limit. For example,
    // 40 days of hour rows sets end to start + 32 days.
    if (SrDateTime::normalize(end - start) <= limit)
        return false;
    end = SrDateTime::normalize(start + limit);
    if (message)
        *message = QStringLiteral("Запрошено слишком много данных. Запрос урезан до ") +
                   QString::number(limit) + QStringLiteral(" дней.");
    return true;
}

int TChartSet::HourPitch(bool minutes, int hours)
{
    if (minutes)
        return 120;
    if (hours <= 48)
        return 36;
    if (hours <= 96)
        return 26;
    return 20;
}

// The request is taken by value, so that its interval and conveyor list can be trimmed here
// without touching the caller's copy.
bool TChartSet::Build(TRequest request)
{
    QWidget *window = m_box->window();
    if (WholeHours(request.start, request.end) < 1) {
        TMsgBox::error(window, QStringLiteral("Интервал должен быть не короче одного часа."));
        return false;
    }
    QString message;
    if (LimitInterval(request.minutes, request.start, request.end, &message))
        TMsgBox::info(window, message);
    if (request.views.size() > static_cast<std::size_t>(MaxCharts)) {
        // Once per choice of conveyors: a refresh of the same choice knows it already.
        if (request.views != m_warnedChoice) {
            m_warnedChoice = request.views;
            TMsgBox::info(window, QStringLiteral("Можно показать не более 4 диаграмм"));
        }
        request.views.resize(MaxCharts);
    } else {
        m_warnedChoice.clear();
    }
    TDMDB *db = TDMDB::instance();
    if (!db)
        return false;
    // Read on the database module's reader: the window goes on polling while the server answers.
    // Only the newest request is shown when several were asked for meanwhile.
    const quint64 serial = ++m_serial;
    // The ids are copied on the GUI thread, so the reader never touches the views.
    std::vector<int> convIds;
    for (const TConvView *view : request.views)
        convIds.push_back(view->ConvId());
    // This vector is shared by both callbacks. The worker appends one vector per conveyor in
    // order, so after a throw it holds the bars of the conveyors before the one that failed.
    auto loaded = std::make_shared<std::vector<std::vector<TConvProdData>>>();
    QPointer<TChartSet> self(this);
    db->Reader()->Read(
        [loaded, convIds, minutes = request.minutes, start = request.start,
         end = request.end](QSqlDatabase &c) {
            for (int convId : convIds) {
                std::vector<TConvProdData> bars;
                TChartReader::Read(c, minutes, convId, start, end, bars);
                loaded->push_back(std::move(bars));
                TDbReader::Beat();
            }
        },
        [self, serial, request, loaded](const QString &error) {
            // The QPointer becomes null if this set was destroyed before the reply came.
            if (!self || serial != self->m_serial)
                return;
            self->Show(request, std::move(*loaded), error);
            if (!error.isEmpty())
                TMsgBox::show(self->m_box->window(),
                              QStringLiteral("Ошибка обращения к базе данных\n") + error,
                              QStringLiteral("Ошибка выполнения"), QMessageBox::Ok, QMessageBox::Critical);
        });
    // True means the read was queued. The charts appear later, in Show.
    return true;
}

bool TChartSet::Reading()
{
    auto *db = TDMDB::instance();
    return db && db->Reader()->Busy();
}

void TChartSet::Show(const TRequest &request, std::vector<std::vector<TConvProdData>> bars,
                     const QString &error)
{
    placeFrames(request);
    const int count = static_cast<int>(std::min<std::size_t>(request.views.size(), MaxCharts));
    m_placed = 0;
    for (int i = 0; i < count; ++i) {
        TFrameChart *chart = ensureSlot(i);
        // Charts after the one that failed are not drawn, as when the read stops there.
        if (static_cast<std::size_t>(i) < bars.size())
            chart->SetData(request.start, request.end, std::move(bars[static_cast<std::size_t>(i)]));
        else if (!error.isEmpty())
            chart->SetLoadError(request.start, request.end, error);
        else
            break;
        m_placed = i + 1;
        chart->show();
        if (!error.isEmpty() && static_cast<std::size_t>(i) >= bars.size())
            break;
    }
    if (m_placed == 1)
        m_content->setMinimumSize(m_width, 0);
    fitSingle();
}

void TChartSet::placeFrames(const TRequest &request)
{
    const int hours = std::max(1, WholeHours(request.start, request.end));
    // Example: 24 hour rows give 36 × 25 = 900 px, and 48 hours of minute rows give 120 × 49 =
    // 5880 px.
    m_width = HourPitch(request.minutes, hours) * (hours + 1);
    // Frames from a larger earlier request are hidden, so that only this request's charts show.
    for (TFrameChart *slot : m_slots)
        if (slot)
            slot->hide();
    m_placed = 0;
    const int count = static_cast<int>(std::min<std::size_t>(request.views.size(), MaxCharts));
    // Stacked frames set the height, for example 3 × 300 = 900 px. A single chart drops this again
    // after it is placed.
    m_content->setMinimumSize(m_width, count * ChartHeight);
    for (int i = 0; i < count; ++i) {
        const TConvView *view = request.views[static_cast<std::size_t>(i)];
        TFrameChart *chart = ensureSlot(i);
        chart->setGeometry(0, i * ChartHeight, m_width, ChartHeight);
        chart->SetTitle(view->Title() + QStringLiteral(" / ") + view->Product());
        chart->SetNominal(view->Nominal());
        chart->SetMinuteMode(request.minutes);
        chart->SetShowValues(request.showValues);
    }
}

void TChartSet::Place(const TRequest &request, const QSqlDatabase &db)
{
    const TBusyCursor busy;
    placeFrames(request);
    const int count = static_cast<int>(std::min<std::size_t>(request.views.size(), MaxCharts));
    for (int i = 0; i < count; ++i) {
        const TConvView *view = request.views[static_cast<std::size_t>(i)];
        TFrameChart *chart = ensureSlot(i);
        // The count is raised before the load. If LoadData throws, this chart is already counted
        // and shown.
        m_placed = i + 1;
        chart->show();
        chart->LoadData(db, view->ConvId(), request.start, request.end);
    }
    // One chart takes the box's whole height.
    if (m_placed == 1)
        m_content->setMinimumSize(m_width, 0);
    fitSingle();
}

void TChartSet::fitSingle()
{
    if (m_placed == 1 && m_slots[0])
        m_slots[0]->setGeometry(0, 0, m_width, std::max(1, m_content->height()));
}

void TChartSet::SetShowValues(bool on)
{
    for (TFrameChart *slot : m_slots)
        if (slot)
            slot->SetShowValues(on);
}

bool TChartSet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::Resize)
        fitSingle();
    // The base result is passed on, so the resize is not filtered out.
    return QObject::eventFilter(watched, event);
}
