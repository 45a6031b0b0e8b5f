#pragma once

#include "SrDateTime.h"
#include "TWebReply.h"

#include <QString>
#include <QUrlQuery>

class TWebWorker;

// What the pages read, built on the worker's thread from its own plant and connection. Every name and
// number a request gives is checked against the lists offered here before anything is read.
namespace TWebPages {
// The hour table of a shift: day (yyyy-MM-dd), item (the schedule's item) and nav
// (prev, next, day, current) as the workstation's shift actions.
TWebReply HourTable(TWebWorker &worker, const QUrlQuery &query);
// The views of the plant: every view for the reports, the conveyors for the charts.
TWebReply Views(TWebWorker &worker);
// The charts' placement (titles, sizes, the message of a cut interval) and one chart as SVG.
TWebReply Charts(TWebWorker &worker, const QUrlQuery &query);
TWebReply ChartSvg(TWebWorker &worker, const QUrlQuery &query);
// The report templates and one report as a download.
TWebReply Templates(TWebWorker &worker);
// The interval of a request: from and to as yyyy-MM-ddTHH:mm (or with a blank), to after from.
bool Interval(const QUrlQuery &query, TDateTime *start, TDateTime *end, QString *error);
// soft: the program's name for the report variable "Soft"; operatorName: "Operator".
TWebReply Report(TWebWorker &worker, const QUrlQuery &query, const QString &operatorName,
                 const QString &soft);
} // namespace TWebPages
