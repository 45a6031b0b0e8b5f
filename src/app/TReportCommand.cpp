/*
 * Runs a report from the command line without the workstation. The switches are checked one by
 * one, and the first bad one ends the run with ecArguments. TReportExportJob then prepares the
 * template and interval, the settings give the database parameters, a TDMDB connection builds the
 * report inside a local event loop, and TRptExport writes it to the file. Each failure returns its
 * own exit code, with its reason appended to errors.
 */
#include "TReportCommand.h"

#include "CmdLineSwitch.h"
#include "TConvPlant.h"
#include "TDMDB.h"
#include "TDataModuleReports.h"
#include "TFileVerInfo.h"
#include "TMainConfig.h"
#include "TMainConfigLoader.h"
#include "TReportContext.h"
#include "TReportExportJob.h"
#include "TRptExport.h"
#include "TRptReport.h"
#include "TSrConfigPaths.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

namespace {
// Ten minutes (600000 ms) for the connection and the build together; when they run out, the report
// counts as unbuilt and the run ends with ecDatabase.
constexpr int kDatabaseWaitMs = 10 * 60 * 1000;

// Tries a full date and time, then the same with a one-digit hour, then a bare date taken at
// midnight; returns false when none of the three fits, leaving value unchanged.
bool parseMoment(const QString &text, TDateTime *value)
{
    const QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!dt.isValid())
        dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd H:mm"));
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    if (!dt.isValid())
        return false;
    *value = SrDateTime::fromQDateTime(dt);
    return true;
}
} // namespace

bool TReportCommand::Requested(const QStringList &args)
{
    return FindCmdLineSwitch(args, QStringLiteral("Report"), nullptr);
}

int TReportCommand::Run(const QStringList &args, QString *errors)
{
    // Appends the reason as a line of its own, so reasons from Prepare and from here read as
    // separate lines, and passes the code through as the result.
    auto fail = [errors](int code, const QString &text) {
        if (errors)
            *errors += text + QLatin1Char('\n');
        return code;
    };
    QString name, from, to, file, views;
    FindCmdLineSwitch(args, QStringLiteral("Report"), &name);
    // Whether the switch is present is kept apart from its text, so an absent -From or -To fails
    // just as an unreadable one does.
    const bool hasFrom = FindCmdLineSwitch(args, QStringLiteral("From"), &from);
    const bool hasTo = FindCmdLineSwitch(args, QStringLiteral("To"), &to);
    FindCmdLineSwitch(args, QStringLiteral("Export"), &file);
    const bool hasViews = FindCmdLineSwitch(args, QStringLiteral("Views"), &views);
    const QString usage =
        QStringLiteral("Формат: quarvel -Report:<отчет> -From:\"гггг-мм-дд чч:мм\" "
                       "-To:\"гггг-мм-дд чч:мм\" -Export:<файл.pdf|.xlsx|.ods|.rtf> [-Views:1,3]");
    if (name.trimmed().isEmpty())
        return fail(ecArguments, QStringLiteral("Не задано имя отчета.\n") + usage);
    if (file.trimmed().isEmpty())
        return fail(ecArguments, QStringLiteral("Не задан файл для сохранения отчета (-Export).\n") + usage);
    // The format follows the file's extension and is checked before any work, so a run with a
    // wrong extension never touches the template or the database.
    if (TRptExport::FormatOfFile(file) == TRptExport::fmtUnknown)
        return fail(ecArguments, QStringLiteral("Неизвестный формат файла ") + file +
                                     QStringLiteral(": допустимы .pdf, .xlsx, .ods, .rtf"));
    TDateTime start = 0, end = 0;
    if (!hasFrom || !parseMoment(from, &start))
        return fail(ecArguments, QStringLiteral("Неверное начало интервала \"") + from +
                                     QStringLiteral("\": ожидается гггг-мм-дд чч:мм"));
    if (!hasTo || !parseMoment(to, &end))
        return fail(ecArguments, QStringLiteral("Неверный конец интервала \"") + to +
                                     QStringLiteral("\": ожидается гггг-мм-дд чч:мм"));
    // An empty interval (end equal to start) is refused as well as a reversed one.
    if (end <= start)
        return fail(ecArguments, QStringLiteral("Конец интервала должен быть позже его начала"));

    // Empty parts are skipped, so "1,,3" gives two views; an absent -Views passes null to Prepare,
    // which differs from the empty list that "-Views:" gives.
    const QStringList viewParts = views.split(QLatin1Char(','), Qt::SkipEmptyParts);
    TReportExportJob job;
    const int prepared = job.Prepare(name, start, end, hasViews ? &viewParts : nullptr,
                                     TFileVerInfo::Instance().ProductName + QLatin1Char(' ') +
                                         TFileVerInfo::Instance().FileDescription,
                                     errors);
    // Prepare's own code (such as ecTemplate or ecTooLong) becomes the exit code unchanged; its
    // reason is already in errors.
    if (prepared != TReportExportJob::rOk)
        return prepared;

    TMainConfig config;
    TMainConfigLoader settings(QStringLiteral("ConvSettings.ini"));
    settings.Load(&config);
    // A missing settings file is not an error; only a file that exists and fails to load stops the
    // run.
    if (!settings.LastError().isEmpty() && QFileInfo::exists(settings.FilePath()))
        return fail(ecTemplate, QStringLiteral("Ошибка чтения настроек: ") + settings.LastError());
    TReportContext &context = job.Context();

    TDMDB db;
    db.ApplyParams(*config.DbParams());
    context.Db = &db;
    TRptPrepared report;
    bool done = false, built = false;
    QString dbError;
    QEventLoop loop;
    // The first callback keeps the connection error and the second builds the report; both set
    // done and quit the loop, so whichever comes first ends the wait.
    db.Execute(
        false,
        [&](TDMDB &) {
            dbError = db.ConnectError();
            done = true;
            loop.quit();
        },
        [&](TDMDB &) {
            report = job.Build();
            built = true;
            done = true;
            loop.quit();
        });
    // A threaded connection attempt ends on the event loop.
    if (!done) {
        QTimer::singleShot(kDatabaseWaitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // built stays false when the connection failed or the wait ran out; either way no file is
    // written.
    if (!built)
        return fail(ecDatabase, QStringLiteral("Ошибка обращения к базе данных") +
                                    (dbError.isEmpty() ? QString() : QStringLiteral(": ") + dbError));
    // The connection closes before the file is written, so a slow export does not hold it open.
    db.Disconnect();
    const QString exportError = TRptExport::ToFile(report, file);
    if (!exportError.isEmpty())
        return fail(ecFile, exportError);
    return ecOk;
}
