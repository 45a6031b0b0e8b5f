#include "TReportCommand.h"

#include "CmdLineSwitch.h"
#include "TConvPlant.h"
#include "TDMDB.h"
#include "TDataModuleReports.h"
#include "TFileVerInfo.h"
#include "TMainConfig.h"
#include "TMainConfigLoader.h"
#include "TReportContext.h"
#include "TRptExport.h"
#include "TRptReport.h"
#include "TSrConfigPaths.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

namespace {
constexpr int kDatabaseWaitMs = 10 * 60 * 1000;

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

QString timeText(TDateTime t)
{
    return SrDateTime::toQDateTime(t).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}
} // namespace

bool TReportCommand::Requested(const QStringList &args)
{
    return FindCmdLineSwitch(args, QStringLiteral("Report"), nullptr);
}

int TReportCommand::Run(const QStringList &args, QString *errors)
{
    auto fail = [errors](int code, const QString &text) {
        if (errors)
            *errors += text + QLatin1Char('\n');
        return code;
    };
    QString name, from, to, file, views;
    FindCmdLineSwitch(args, QStringLiteral("Report"), &name);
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
    if (end <= start)
        return fail(ecArguments, QStringLiteral("Конец интервала должен быть позже его начала"));

    // The template, by its listed name; letter case decides only between two otherwise equal names.
    QStringList files;
    const QStringList names = TDataModuleReports::FindTemplates(&files);
    int index = static_cast<int>(names.indexOf(name));
    for (int i = 0; index < 0 && i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            index = i;
    if (index < 0)
        return fail(ecArguments, QStringLiteral("Отчет \"") + name + QStringLiteral("\" не найден в папке ") +
                                     TDataModuleReports::TemplateFolder());
    TRptReport report;
    const QString loadError = report.LoadFromFile(files[index]);
    if (!loadError.isEmpty())
        return fail(ecTemplate, QStringLiteral("Ошибка загрузки отчета: ") + loadError);

    TMainConfig config;
    TMainConfigLoader settings(QStringLiteral("ConvSettings.ini"));
    settings.Load(&config);
    if (!settings.LastError().isEmpty() && QFileInfo::exists(settings.FilePath()))
        return fail(ecTemplate, QStringLiteral("Ошибка чтения настроек: ") + settings.LastError());
    TConvPlant plant;
    plant.LoadReportPlant();
    if (!plant.ReportError().isEmpty())
        return fail(ecTemplate, QStringLiteral("Ошибка загрузки предприятия: ") + plant.ReportError());
    plant.Bind(nullptr);

    TReportContext context;
    context.Plant = &plant;
    context.PrepareDataSets();
    context.IntervalStart = start;
    context.IntervalEnd = end;
    if (context.CoverInterval(report.DataSetNames()))
        return fail(ecTooLong, QStringLiteral("Интервал отчета \"") + name +
                                   QStringLiteral("\" длиннее 32 суток (768 часов): почасовая детализация ") +
                                   QStringLiteral("не помещается в отчет, файл не записан. ") +
                                   QStringLiteral("Разбейте интервал на части не длиннее 32 суток"));
    // After the cut to whole days the caption names the days the rows cover.
    context.IntervalCaption =
        timeText(context.IntervalStart) + QStringLiteral(" - ") + timeText(context.IntervalEnd);
    context.Soft =
        TFileVerInfo::Instance().ProductName + QLatin1Char(' ') + TFileVerInfo::Instance().FileDescription;
    context.OnWarning = [errors](const QString &text, const QString &caption) {
        if (errors)
            *errors += caption + QStringLiteral(": ") +
                       QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QLatin1Char('\n');
    };
    if (hasViews) {
        std::vector<bool> checks(static_cast<std::size_t>(context.ViewCount()), false);
        for (const QString &part : views.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int n = part.trimmed().toInt(&ok);
            if (!ok || n < 1 || n > context.ViewCount())
                return fail(ecArguments, QStringLiteral("Неверный номер участка \"") + part.trimmed() +
                                             QStringLiteral("\" в -Views: допустимы 1..") +
                                             QString::number(context.ViewCount()));
            checks[static_cast<std::size_t>(n - 1)] = true;
        }
        context.ViewChecks = [checks] { return checks; };
    }

    TDMDB db;
    db.ApplyParams(*config.DbParams());
    context.Db = &db;
    TRptPrepared prepared;
    bool done = false, built = false;
    QString dbError;
    QEventLoop loop;
    db.Execute(
        false,
        [&](TDMDB &) {
            dbError = db.ConnectError();
            done = true;
            loop.quit();
        },
        [&](TDMDB &) {
            prepared = TDataModuleReports::Build(report, context);
            built = true;
            done = true;
            loop.quit();
        });
    // A threaded connection attempt ends on the event loop.
    if (!done) {
        QTimer::singleShot(kDatabaseWaitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!built)
        return fail(ecDatabase, QStringLiteral("Ошибка обращения к базе данных") +
                                    (dbError.isEmpty() ? QString() : QStringLiteral(": ") + dbError));
    db.Disconnect();
    const QString exportError = TRptExport::ToFile(prepared, file);
    if (!exportError.isEmpty())
        return fail(ecFile, exportError);
    return ecOk;
}
