#pragma once

#include <QString>
#include <QStringList>

// Reports without a window, for scheduled jobs:
//   quarvel -Report:<template name> -From:"yyyy-mm-dd hh:nn" -To:"yyyy-mm-dd hh:nn" -Export:<file>
//           [-Views:1,3]
// builds the report from the configuration root and its database as the reports tab does and writes
// the file (.pdf, .xlsx, .ods, .rtf by its extension) as a whole. Nothing else of the workstation
// starts, so it runs beside a workstation on the same root.
class TReportCommand
{
public:
    enum TExitCode {
        ecOk = 0,
        ecArguments = 2, // a switch is missing or wrong: template name, dates, format, views
        ecTemplate = 3,  // the template or the plant cannot be read
        ecDatabase = 4,  // the database cannot be reached or read
        ecFile = 5,      // the file cannot be written
        // The interval is longer than the hourly data set's 768 hours: a cut report would pass for a
        // whole one, so nothing is written.
        ecTooLong = 6,
    };

    // Whether the command line asks for a report rather than the workstation.
    static bool Requested(const QStringList &args);
    // Runs the command; the reason of a failure is written to errors in Russian. Needs a
    // QGuiApplication. Returns the exit code.
    static int Run(const QStringList &args, QString *errors);
};
