/*
 * Sets up a report for export without a window. Prepare finds and loads the template, loads the
 * report plant, and fills the report context with the interval, caption, software name and view
 * choice; Build then runs the template on that context. Every failure returns a result code and,
 * when errors is given, appends one line to it. errors also collects the warnings raised while the
 * report is built.
 */
#include "TReportExportJob.h"

#include "TDataModuleReports.h"

#include <vector>

namespace {
QString timeText(TDateTime t)
{
    return SrDateTime::toQDateTime(t).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}
} // namespace

int TReportExportJob::Prepare(const QString &name, TDateTime start, TDateTime end, const QStringList *views,
                              const QString &soft, QString *errors, bool exactName)
{
    auto fail = [errors](int code, const QString &text) {
        if (errors)
            *errors += text + QLatin1Char('\n');
        return code;
    };
    QStringList files;
    const QStringList names = TDataModuleReports::FindTemplates(&files);
    int index = static_cast<int>(names.indexOf(name));
    // Unless exactName is set, a name with no exact match may match a template ignoring case; the
    // first such template wins.
    for (int i = 0; !exactName && index < 0 && i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            index = i;
    if (index < 0)
        return fail(rArguments, QStringLiteral("Отчет \"") + name + QStringLiteral("\" не найден в папке ") +
                                    TDataModuleReports::TemplateFolder());
    const QString loadError = m_report.LoadFromFile(files[index]);
    if (!loadError.isEmpty())
        return fail(rTemplate, QStringLiteral("Ошибка загрузки отчета: ") + loadError);

    m_plant.LoadReportPlant();
    if (!m_plant.ReportError().isEmpty())
        return fail(rTemplate, QStringLiteral("Ошибка загрузки предприятия: ") + m_plant.ReportError());
    m_plant.Bind(nullptr);

    m_context.Plant = &m_plant;
    m_context.PrepareDataSets();
    m_context.IntervalStart = start;
    m_context.IntervalEnd = end;
    // An interval too long for the hourly set is refused outright, so no file is written with rows
    // cut short.
    if (m_context.CoverInterval(m_report.DataSetNames()))
        return fail(rTooLong, QStringLiteral("Интервал отчета \"") + name +
                                  QStringLiteral("\" длиннее 32 суток (768 часов): почасовая детализация ") +
                                  QStringLiteral("не помещается в отчет, файл не записан. ") +
                                  QStringLiteral("Разбейте интервал на части не длиннее 32 суток"));
    // After the cut to whole days the caption names the days the rows cover.
    m_context.IntervalCaption =
        timeText(m_context.IntervalStart) + QStringLiteral(" - ") + timeText(m_context.IntervalEnd);
    m_context.Soft = soft;
    // Warnings that arrive while the report is built become single lines of errors, with newlines
    // flattened to spaces.
    m_context.OnWarning = [errors](const QString &text, const QString &caption) {
        if (errors)
            *errors += caption + QStringLiteral(": ") +
                       QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QLatin1Char('\n');
    };
    if (views) {
        std::vector<bool> checks(static_cast<std::size_t>(m_context.ViewCount()), false);
        for (const QString &part : *views) {
            bool ok = false;
            // Numbers are 1-based and trimmed, and repeats do no harm. One bad entry fails the
            // whole job before ViewChecks is set, and without views ViewChecks is left as it was.
            const int n = part.trimmed().toInt(&ok);
            if (!ok || n < 1 || n > m_context.ViewCount())
                return fail(rArguments, QStringLiteral("Неверный номер участка \"") + part.trimmed() +
                                            QStringLiteral("\" в -Views: допустимы 1..") +
                                            QString::number(m_context.ViewCount()));
            checks[static_cast<std::size_t>(n - 1)] = true;
        }
        // The lambda holds its own copy of checks, which outlives this call.
        m_context.ViewChecks = [checks] { return checks; };
    }
    return rOk;
}

TRptPrepared TReportExportJob::Build()
{
    return TDataModuleReports::Build(m_report, m_context);
}
