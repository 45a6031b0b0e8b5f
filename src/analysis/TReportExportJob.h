#pragma once

#include "SrDateTime.h"
#include "TConvPlant.h"
#include "TReportContext.h"
#include "TRptPrepared.h"
#include "TRptReport.h"

#include <QString>
#include <QStringList>

// One report of a listed template over an interval, laid out without a window and written as a file:
// the steps the command-line export and the web page share. The caller connects the context to the
// database (Context().Db or Context().Connection) between Prepare and Build.
class TReportExportJob
{
public:
    enum TResult {
        rOk = 0,
        rArguments = 2, // template name, interval or views
        rTemplate = 3,  // the template or the plant cannot be read
        rDatabase = 4,
        rFile = 5,
        rTooLong = 6, // the hourly detail would be cut: no report rather than a partial one
    };

    // Finds the template among the listed ones (letter case decides only between two otherwise equal
    // names; exactName: only the listed spelling), loads it and the report plant, and sets the
    // interval, the views (1-based numbers as texts; none given: every view) and the program's name. The
    // reason of a failure goes to errors in Russian.
    int Prepare(const QString &name, TDateTime start, TDateTime end, const QStringList *views,
                const QString &soft, QString *errors, bool exactName = false);
    TReportContext &Context() { return m_context; }
    // Lays the report out on the connected context; a failed read throws TDbError.
    TRptPrepared Build();

private:
    TRptReport m_report;
    TConvPlant m_plant;
    TReportContext m_context;
};
