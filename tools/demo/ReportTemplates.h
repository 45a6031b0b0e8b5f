#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class TRptReport;

// The demo report templates, built as the report model. QUARVEL_WRITE_DEMO=1 report_template_tests
// writes them into examples/demo/Project/Rpt; the test checks that the shipped files match.
namespace ReportTemplates {
// "Сводка" or "Сводка 2" by view: name, material, production, work and standstill.
std::unique_ptr<TRptReport> Summary(const QString &title, const QString &dataSet);
// "Детализация" (first field HOUR) or "Сутки" (DAY): a row per hour or day, three columns per view.
std::unique_ptr<TRptReport> Grid(const QString &title, const QString &dataSet, const QString &firstField,
                                 const QString &firstCaption, const QStringList &viewTitles);
// The workspace's table report: the cross view "Cross1" under the plant's title and the shift.
std::unique_ptr<TRptReport> Table();
} // namespace ReportTemplates
