#pragma once

#include "TRptPrepared.h"

#include <QString>

#include <memory>

class TColList;
class TRptCross;
class TRptReport;
class TSheduler;

// The table report of a grid frame: a fixed template whose cross view "Cross1" the program fills cell
// by cell with the hour table of the shift on display, and the variables "Enterprise", "Operator",
// "Soft" and "Duty".
class TTableReport
{
public:
    TTableReport();
    ~TTableReport();

    // Reads the template when the file exists; otherwise, or when it cannot be read, the built-in
    // form (title, the table, operator and program lines) prints the table. Returns the reason a
    // present file was refused, or the empty text.
    QString LoadTemplate(const QString &path);
    TRptReport *Template() const { return m_template.get(); }
    QString TemplatePath() const { return m_path; }
    // The built-in form: the same layout the shipped table.fr3 holds.
    static std::unique_ptr<TRptReport> DefaultTemplate();

    QString Enterprise, Operator, Soft, Duty;

    // Lays the table out: n + 2 rows (date, the hours, "Итого") by the columns of cols + 1.
    TRptPrepared Build(const TColList *cols, const TSheduler *sheduler) const;
    // Fills a cross view with the table, rows outer, columns inner.
    static void FillCross(TRptCross *cross, const TColList *cols, const TSheduler *sheduler);

private:
    std::unique_ptr<TRptReport> m_template;
    QString m_path;
};
