#pragma once

#include "SrDateTime.h"
#include "TReportViewIndex.h"
#include "TRptDataSet.h"

class TReportContext;

// "Сутки" (DayTable): one row per whole day of the interval, then the total row. Fields "DAY" and
// SUMM_n, WORK_n, STOP_n of view n. Starting it cuts the interval to whole days for the rest of the
// report, and to MaxDays days at most: a row takes one query, and a century of days would hold the
// report for minutes and fill hundreds of megabytes.
class TReportDaySet : public TRptDataSet
{
public:
    static constexpr int MaxDays = 366;

    explicit TReportDaySet(TReportContext &context);

    QString Name() const override { return QStringLiteral("Сутки"); }
    void First() override;
    void Next() override;
    bool Eof() const override { return m_dayRow > m_days; }
    QVariant Value(const QString &field) const override;
    int FieldKey(const QString &field) const override;
    QVariant ValueByKey(int key) const override;
    bool TextByKey(int key, QString *text) const override;
    // WORK_n and STOP_n.
    bool IsDurationField(const QString &field) const override
    {
        const int part = FieldKey(field) % 4;
        return FieldKey(field) >= 0 && (part == 2 || part == 3);
    }
    int RowCountHint() const override { return m_days + 1; }

    int Days() const { return m_days; }

private:
    void loadDay(TDateTime d);

    TReportContext &m_context;
    TReportViewIndex m_views;
    int m_dayRow = 0;
    int m_days = 0;
};
