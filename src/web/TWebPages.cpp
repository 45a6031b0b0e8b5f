/*
 * Answers the web page's reading requests on the worker's thread, each as a TWebReply built from
 * the worker's loaded plant and database connection. A plant that failed to load gives a 500 with
 * the worker's error, and bad query values give a 400 before any database work. The hour table
 * drives the plant's scheduler and views, so each request recomputes its figures from the
 * database. The charts answer only describes pictures whose URLs lead back to ChartSvg with the
 * interval already cut. Reports are built through the export job into a temporary file and
 * returned as an attachment.
 */
#include "TWebPages.h"

#include "TChartPicture.h"
#include "TChartReader.h"
#include "TChartSet.h"
#include "TConvPlant.h"
#include "TDataModuleReports.h"
#include "TDbError.h"
#include "THourRow.h"
#include "TPlantViewCollection.h"
#include "TReportExportJob.h"
#include "TRptExport.h"
#include "TSheduler.h"
#include "TSqlDialect.h"
#include "TStatSchema.h"
#include "TSummView.h"
#include "TWebWorker.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <set>

namespace {
// A longer report is a job for the command line, not for a page that waits for it.
constexpr int MaxReportDays = 366;

QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Only conveyors and summators get hour table columns; other view kinds are listed by Views but
// left out of the table.
bool shown(const TPlantView *view)
{
    return dynamic_cast<const TConvView *>(view) || dynamic_cast<const TSummView *>(view);
}

QString hourText(TDateTime t)
{
    return SrDateTime::toQDateTime(t).toString(QStringLiteral("HH:mm"));
}
} // namespace

TWebReply TWebPages::Views(TWebWorker &worker)
{
    TConvPlant *plant = worker.Plant();
    if (!plant)
        return TWebReply::Error(500, QStringLiteral("Ошибка загрузки предприятия: ") + worker.PlantError());
    QJsonArray views;
    const TPlantViewCollection *list = plant->Conveyers();
    // Unlike the live snapshot and the hour table, every non-null view is listed here, with kind
    // "view" for a type that is neither conveyor nor summator. In all three the vid is the
    // collection index plus one.
    for (int i = 0; i < list->Count(); ++i) {
        const TPlantView *view = list->ViewAt(i);
        if (!view)
            continue;
        QJsonObject v;
        v.insert(QStringLiteral("vid"), i + 1);
        v.insert(QStringLiteral("kind"), dynamic_cast<const TConvView *>(view)   ? QStringLiteral("conv")
                                         : dynamic_cast<const TSummView *>(view) ? QStringLiteral("summ")
                                                                                 : QStringLiteral("view"));
        v.insert(QStringLiteral("title"), view->Title());
        v.insert(QStringLiteral("product"), view->Product());
        views.append(v);
    }
    QJsonObject o;
    o.insert(QStringLiteral("plant"), plant->Title());
    o.insert(QStringLiteral("views"), views);
    return TWebReply::Json(json(o));
}

TWebReply TWebPages::HourTable(TWebWorker &worker, const QUrlQuery &query)
{
    TConvPlant *plant = worker.Plant();
    if (!plant)
        return TWebReply::Error(500, QStringLiteral("Ошибка загрузки предприятия: ") + worker.PlantError());
    TSheduler *s = plant->Sheduler();
    const QString nav = query.queryItemValue(QStringLiteral("nav"), QUrl::FullyDecoded);
    const QString dayText = query.queryItemValue(QStringLiteral("day"), QUrl::FullyDecoded);
    // The shift is chosen as the workstation's shift actions choose it, from the day and item the page
    // shows: the server keeps no selection of its own per browser.
    if (nav == QLatin1String("current") || dayText.isEmpty()) {
        s->SelectCurrent();
    } else {
        const QDate day = QDate::fromString(dayText, QStringLiteral("yyyy-MM-dd"));
        bool ok = false;
        const int item = query.queryItemValue(QStringLiteral("item"), QUrl::FullyDecoded).toInt(&ok);
        // Years outside 1990 to 2200 are refused as in Interval, and item must index an existing
        // shift, so SelectItem only ever gets a valid index.
        if (!day.isValid() || day.year() < 1990 || day.year() > 2200)
            return TWebReply::Error(400, QStringLiteral("Неверная дата"));
        if (!ok || item < 0 || item >= s->Count())
            return TWebReply::Error(400, QStringLiteral("Неверная смена"));
        // The day is set and the item selected before nav is applied, so a prev, next or day move
        // starts from the shift the page showed.
        s->SetDay(SrDateTime::fromQDateTime(QDateTime(day, QTime(0, 0))));
        s->SelectItem(item);
        if (nav == QLatin1String("prev"))
            s->SelectPrev();
        else if (nav == QLatin1String("next"))
            s->SelectNext();
        else if (nav == QLatin1String("day"))
            s->SelectWholeDay();
        else if (!nav.isEmpty())
            return TWebReply::Error(400, QStringLiteral("Неверный переход"));
    }
    // With no current duty, hours is zero and the table has no rows; columns and totals are still
    // sent.
    const TDuty *duty = s->CurrentItem();
    const int hours = duty ? duty->Hours() : 0;
    const TDateTime start = s->SelectionStart();
    const TDateTime end = s->SelectionEnd();
    // PrepareHours runs before the query, so StoreHour below fills views prepared for this start
    // and number of hours.
    plant->PrepareHours(start, hours);

    // Hours whose stored check value does not match their figures, marked as the charts mark them.
    std::set<std::pair<const TPlantView *, int>> altered; // (view, hour index)
    const TPlantViewCollection *views = plant->Conveyers();
    {
        QSqlDatabase db = worker.Connection();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // Reads every stored hour row between the selection's start and end; the driver name
        // decides how each date-time parameter is bound.
        TDbError::check(q.prepare(QString::fromLatin1(TStatSchema::HourBetween)), q);
        q.bindValue(QStringLiteral(":DT1"),
                    TSqlDialect::DateTimeParam(db.driverName(), SrDateTime::toQDateTime(start)));
        q.bindValue(QStringLiteral(":DT2"),
                    TSqlDialect::DateTimeParam(db.driverName(), SrDateTime::toQDateTime(end)));
        TDbError::check(q.exec(), q);
        const THourRowReader reader(q);
        int convId = 0;
        THourStat rec;
        while (q.next()) {
            // Rows the reader cannot decode, rows of conveyors the plant lacks, and rows StoreHour
            // places at position zero or below are skipped. A position p marks hour index p - 1,
            // the same index as the table rows below, so position 1 is the first row.
            if (!reader.Read(q, &convId, &rec))
                continue;
            TConvView *view = views->FindConvView(convId);
            if (!view)
                continue;
            const int position = view->StoreHour(rec);
            if (position <= 0)
                continue;
            // The columns as stored, not as the hour record holds them: a figure the record cannot
            // hold marks the hour as altered, as every other reader marks it.
            const bool valid = TChartReader::HourRowValid(
                q.value(QStringLiteral("SUMM")).toDouble(), q.value(QStringLiteral("FCOUNTER")).toLongLong(),
                q.value(QStringLiteral("STOPPED")).toLongLong(),
                q.value(QStringLiteral("WORKED")).toLongLong(), q.value(QStringLiteral("YMDH")).toLongLong(),
                q.value(QStringLiteral("CHECKSUM")));
            if (!valid)
                altered.insert({view, position - 1});
        }
        // A failure that surfaces while fetching rows, rather than in exec, is raised here through
        // the same check.
        if (q.lastError().isValid())
            TDbError::check(false, q);
    }
    // Conveyor totals are summed before the summators are recomputed, since a summator adds up its
    // conveyors' figures.
    for (int i = 0; i < views->Count(); ++i)
        if (auto *view = dynamic_cast<TConvView *>(views->ViewAt(i)))
            view->SumTotal();
    for (int i = 0; i < views->Count(); ++i)
        if (auto *summ = dynamic_cast<TSummView *>(views->ViewAt(i))) {
            summ->RecomputeHours();
            summ->RecomputeTotal();
        }
    // A summator's hour adds up its conveyors' hours: one altered figure among them alters the sum.
    const auto summAltered = [&altered](const TSummView &summ, int hour) {
        // Both the numerator and the denominator chains are searched. A quant without a link is
        // passed over, and one linked conveyor altered at that hour is enough.
        for (const TSummChain *chain : {summ.Numerator(), summ.Denominator()})
            for (int q = 0; chain && q < chain->Count(); ++q)
                if (const TSummQuant *quant = chain->item(q);
                    quant && quant->Link() && altered.count({quant->Link(), hour}) > 0)
                    return true;
        return false;
    };

    THourStat now;
    // The present hour's key, compared with each row's key to flag the row of the current hour.
    TPlantView::SetKey(now, SrDateTime::now());
    QJsonArray columns, rows, total;
    for (int i = 0; i < views->Count(); ++i) {
        const TPlantView *view = views->ViewAt(i);
        if (!view || !shown(view))
            continue;
        QJsonObject c;
        c.insert(QStringLiteral("vid"), i + 1);
        c.insert(QStringLiteral("title"), view->Title());
        c.insert(QStringLiteral("product"), view->Product());
        c.insert(QStringLiteral("dim"), view->Dim());
        columns.append(c);
        // Columns and totals use the same filter as the row cells below, so each row has one cell
        // per column.
        total.append(view->HourText(view->Total, 1));
    }
    for (int h = 0; h < hours; ++h) {
        const TDateTime from = start + h * SrDateTime::oneHour;
        THourStat key;
        TPlantView::SetKey(key, from);
        QJsonArray cells;
        for (int i = 0; i < views->Count(); ++i) {
            const TPlantView *view = views->ViewAt(i);
            if (!view || !shown(view))
                continue;
            QJsonObject cell;
            // A view with fewer stored hours than the selection gives an empty cell instead of
            // reading past its list.
            cell.insert(QStringLiteral("text"),
                        h < static_cast<int>(view->Hours.size())
                            ? view->HourText(view->Hours[static_cast<std::size_t>(h)], 1)
                            : QString());
            const auto *summ = dynamic_cast<const TSummView *>(view);
            // A conveyor cell is altered by its own check value; a summator cell is also altered
            // when a linked conveyor is altered at that hour.
            cell.insert(QStringLiteral("altered"),
                        altered.count({view, h}) > 0 || (summ && summAltered(*summ, h)));
            cells.append(cell);
        }
        QJsonObject row;
        row.insert(QStringLiteral("label"),
                   QString(hourText(from) + QStringLiteral(" - ") + hourText(from + SrDateTime::oneHour)));
        row.insert(QStringLiteral("current"), TPlantView::SameKey(key, now));
        row.insert(QStringLiteral("cells"), cells);
        rows.append(row);
    }
    QJsonArray items;
    for (int i = 0; i < s->Count(); ++i)
        items.append(s->GetItem(i)->Title());
    QJsonObject o;
    o.insert(QStringLiteral("day"), SrDateTime::toDate(s->Day()).toString(QStringLiteral("yyyy-MM-dd")));
    // The chosen day and shift index go back to the page, so its next prev or next request starts
    // from them.
    o.insert(QStringLiteral("item"), s->ItemIndex());
    o.insert(QStringLiteral("items"), items);
    o.insert(QStringLiteral("title"),
             QString(QLocale(QLocale::Russian, QLocale::Russia)
                         .toString(SrDateTime::toDate(s->Day()), QStringLiteral("d MMMM yyyy - ")) +
                     (duty ? duty->Title() : QString())));
    o.insert(QStringLiteral("columns"), columns);
    o.insert(QStringLiteral("rows"), rows);
    o.insert(QStringLiteral("total"), total);
    return TWebReply::Json(json(o));
}

namespace {
struct TChartRequest
{
    bool minutes = false;
    bool values = false;
    TDateTime start = 0, end = 0;
    QString message; // the interval was cut
};

// Interval and kind of a charts request, cut to the charts tab's limits.
bool chartRequest(const QUrlQuery &query, TChartRequest *r, QString *error)
{
    // Only the exact value 1 turns minutes or values on; any other value, or an absent item,
    // leaves them off.
    r->minutes = query.queryItemValue(QStringLiteral("minutes"), QUrl::FullyDecoded) == QLatin1String("1");
    r->values = query.queryItemValue(QStringLiteral("values"), QUrl::FullyDecoded) == QLatin1String("1");
    if (!TWebPages::Interval(query, &r->start, &r->end, error))
        return false;
    // The interval is parsed first and only then cut. A cut is not an error; message just keeps
    // the note about it.
    TChartSet::LimitInterval(r->minutes, r->start, r->end, &r->message);
    return true;
}

// A conveyor view of the plant by its number, or none.
const TConvView *conveyorOf(TConvPlant *plant, const QString &text)
{
    bool ok = false;
    const int vid = text.trimmed().toInt(&ok);
    // A number that does not parse, a vid with no view, or a view that is not a conveyor all give
    // null.
    return ok ? dynamic_cast<const TConvView *>(plant->ViewByVid(vid)) : nullptr;
}

QString momentText(TDateTime t)
{
    // The same form Interval parses, with T between date and time, so a URL built from it reads
    // back the same moment.
    return SrDateTime::toQDateTime(t).toString(QStringLiteral("yyyy-MM-ddTHH:mm"));
}
} // namespace

TWebReply TWebPages::Charts(TWebWorker &worker, const QUrlQuery &query)
{
    TConvPlant *plant = worker.Plant();
    if (!plant)
        return TWebReply::Error(500, QStringLiteral("Ошибка загрузки предприятия: ") + worker.PlantError());
    TChartRequest r;
    QString error;
    if (!chartRequest(query, &r, &error))
        return TWebReply::Error(400, error);
    const QStringList vids = query.queryItemValue(QStringLiteral("views"), QUrl::FullyDecoded)
                                 .split(QLatin1Char(','), Qt::SkipEmptyParts);
    QStringList messages;
    if (!r.message.isEmpty())
        messages << r.message;
    // The width uses the same formula as ChartSvg, so the box the page reserves matches the SVG it
    // loads.
    const int hours = TChartSet::WholeHours(r.start, r.end);
    const int width = TChartSet::HourPitch(r.minutes, hours) * (hours + 1);
    QJsonArray charts;
    for (const QString &vid : vids) {
        const TConvView *view = conveyorOf(plant, vid);
        // An unknown vid refuses the whole request, even one listed after the limit, because this
        // check comes before the limit.
        if (!view)
            return TWebReply::Error(400, QStringLiteral("Неверный конвейер ") + vid);
        // Once MaxCharts entries exist, the remaining vids are dropped with a message instead of
        // an error.
        if (charts.size() >= TChartSet::MaxCharts) {
            messages << QStringLiteral("Можно показать не более 4 диаграмм");
            break;
        }
        // The SVG URL carries the interval after the cut, not as the page sent it, with both flags
        // as 0 or 1.
        QUrlQuery svg;
        svg.addQueryItem(QStringLiteral("view"), vid.trimmed());
        svg.addQueryItem(QStringLiteral("from"), momentText(r.start));
        svg.addQueryItem(QStringLiteral("to"), momentText(r.end));
        svg.addQueryItem(QStringLiteral("minutes"), r.minutes ? QStringLiteral("1") : QStringLiteral("0"));
        svg.addQueryItem(QStringLiteral("values"), r.values ? QStringLiteral("1") : QStringLiteral("0"));
        QJsonObject c;
        // The vid goes out as its parsed number and into the URL trimmed, so spaces around it do
        // no harm.
        c.insert(QStringLiteral("vid"), vid.trimmed().toInt());
        c.insert(QStringLiteral("title"), QString(view->Title() + QStringLiteral(" / ") + view->Product()));
        c.insert(QStringLiteral("width"), width);
        c.insert(QStringLiteral("height"), TChartSet::ChartHeight);
        c.insert(QStringLiteral("url"),
                 QString(QStringLiteral("/api/chart.svg?") + svg.toString(QUrl::FullyEncoded)));
        charts.append(c);
    }
    QJsonObject o;
    o.insert(QStringLiteral("message"), messages.join(QLatin1Char(' ')));
    o.insert(QStringLiteral("charts"), charts);
    return TWebReply::Json(json(o));
}

TWebReply TWebPages::ChartSvg(TWebWorker &worker, const QUrlQuery &query)
{
    TConvPlant *plant = worker.Plant();
    if (!plant)
        return TWebReply::Error(500, QStringLiteral("Ошибка загрузки предприятия: ") + worker.PlantError());
    TChartRequest r;
    QString error;
    if (!chartRequest(query, &r, &error))
        return TWebReply::Error(400, error);
    const TConvView *view =
        conveyorOf(plant, query.queryItemValue(QStringLiteral("view"), QUrl::FullyDecoded));
    if (!view)
        return TWebReply::Error(400, QStringLiteral("Неверный конвейер"));
    TChartPicture chart;
    chart.SetTitle(view->Title() + QStringLiteral(" / ") + view->Product());
    chart.SetNominal(view->Nominal());
    chart.SetMinuteMode(r.minutes);
    chart.SetShowValues(r.values);
    // The picture is loaded for this one conveyor's database id over the cut interval, on the
    // worker's connection.
    chart.Load(worker.Connection(), view->ConvId(), r.start, r.end);
    const int hours = TChartSet::WholeHours(r.start, r.end);
    const QSize size(TChartSet::HourPitch(r.minutes, hours) * (hours + 1), TChartSet::ChartHeight);
    TWebReply reply;
    reply.contentType = "image/svg+xml";
    reply.body = chart.Svg(size, QGuiApplication::font());
    return reply;
}

TWebReply TWebPages::Templates(TWebWorker &)
{
    QStringList files;
    QJsonArray names;
    for (const QString &name : TDataModuleReports::FindTemplates(&files))
        names.append(name);
    QJsonObject o;
    o.insert(QStringLiteral("templates"), names);
    return TWebReply::Json(json(o));
}

bool TWebPages::Interval(const QUrlQuery &query, TDateTime *start, TDateTime *end, QString *error)
{
    // Accepts yyyy-MM-dd HH:mm with either a space or a T between date and time, after trimming
    // surrounding spaces. Years outside 1990 to 2200 fail.
    auto parse = [](const QString &text, TDateTime *value) {
        QString t = text.trimmed();
        t.replace(QLatin1Char('T'), QLatin1Char(' '));
        const QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm"));
        if (!dt.isValid() || dt.date().year() < 1990 || dt.date().year() > 2200)
            return false;
        *value = SrDateTime::fromQDateTime(dt);
        return true;
    };
    if (!parse(query.queryItemValue(QStringLiteral("from"), QUrl::FullyDecoded), start)) {
        *error = QStringLiteral("Неверное начало интервала");
        return false;
    }
    if (!parse(query.queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded), end)) {
        *error = QStringLiteral("Неверный конец интервала");
        return false;
    }
    // An empty or reversed interval is refused, so a true result always has end later than start.
    if (*end <= *start) {
        *error = QStringLiteral("Конец интервала должен быть позже его начала");
        return false;
    }
    return true;
}

TWebReply TWebPages::Report(TWebWorker &worker, const QUrlQuery &query, const QString &operatorName,
                            const QString &soft)
{
    const QString name = query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded);
    const QString format = query.queryItemValue(QStringLiteral("format"), QUrl::FullyDecoded);
    // Only a name of the offered list, in its listed spelling, is ever looked for.
    QStringList files;
    // A name outside the list gets 404 before the format or interval is even checked.
    if (!TDataModuleReports::FindTemplates(&files).contains(name))
        return TWebReply::Error(404, QStringLiteral("Отчет не найден"));
    static const QHash<QString, QByteArray> types = {
        {QStringLiteral("pdf"), "application/pdf"},
        {QStringLiteral("xlsx"), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {QStringLiteral("ods"), "application/vnd.oasis.opendocument.spreadsheet"},
    };
    // The format also picks the file extension and the MIME type, so only the three keys of types
    // ever reach the exporter.
    if (!types.contains(format))
        return TWebReply::Error(400, QStringLiteral("Неверный формат: допустимы pdf, xlsx, ods"));
    TDateTime start = 0, end = 0;
    QString error;
    if (!Interval(query, &start, &end, &error))
        return TWebReply::Error(400, error);
    // The difference of the two TDateTime values is compared with MaxReportDays directly.
    if (end - start > MaxReportDays)
        return TWebReply::Error(400, QStringLiteral("Интервал отчета не длиннее ") +
                                         QString::number(MaxReportDays) + QStringLiteral(" дней"));
    // An absent views item passes null to Prepare, while one present but empty passes an empty
    // list, so the two cases stay apart.
    const bool hasViews = query.hasQueryItem(QStringLiteral("views"));
    const QStringList views = query.queryItemValue(QStringLiteral("views"), QUrl::FullyDecoded)
                                  .split(QLatin1Char(','), Qt::SkipEmptyParts);

    TReportExportJob job;
    QString messages;
    const int prepared = job.Prepare(name, start, end, hasViews ? &views : nullptr, soft, &messages, true);
    // Bad arguments and an interval too long for the template give 400. Any other failure of
    // Prepare gives 500 with its messages.
    if (prepared == TReportExportJob::rArguments || prepared == TReportExportJob::rTooLong)
        return TWebReply::Error(400, messages.trimmed());
    if (prepared != TReportExportJob::rOk)
        return TWebReply::Error(500, messages.trimmed());
    // The operator name and the worker's connection are set only after Prepare succeeded, just
    // before Build.
    job.Context().OperatorName = operatorName;
    job.Context().UseConnection(worker.Connection());
    const TRptPrepared report = job.Build();

    // Written outside the configuration root, into a folder of its own that goes with the answer.
    QTemporaryDir folder;
    if (!folder.isValid())
        return TWebReply::Error(500, QStringLiteral("Нет временной папки для отчета"));
    const QString path = folder.filePath(QStringLiteral("report.") + format);
    const QString exportError = TRptExport::ToFile(report, path);
    if (!exportError.isEmpty())
        return TWebReply::Error(500, exportError);
    // The file is declared after the folder, so it is closed before the folder removes itself on
    // return. Its bytes are already copied into the body by then.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return TWebReply::Error(500, QStringLiteral("Файл отчета не читается"));
    TWebReply r;
    r.contentType = types.value(format);
    r.body = file.readAll();
    const QByteArray fileName = (name + QLatin1Char('.') + format).toUtf8();
    // The plain filename is always report.<format> in Latin-1, while filename* carries the
    // template name percent-encoded as UTF-8.
    r.AddHeader("Content-Disposition", "attachment; filename=\"report." + format.toLatin1() +
                                           "\"; filename*=UTF-8''" + fileName.toPercentEncoding());
    return r;
}
