#pragma once

#include "SrDateTime.h"
#include "TReportViewIndex.h"
#include "TRptDataSet.h"

class TReportContext;

// "Детализация" (HourTable): one row per hour of the interval (at most 768), then the total row.
// Fields "HOUR" and SUMM_n, WORK_n, STOP_n of view n.
class TReportHourSet : public TRptDataSet
{
public:
    static constexpr int kMaxHours = 768;

    explicit TReportHourSet(TReportContext &context);

    QString Name() const override { return QStringLiteral("Детализация"); }
    void First() override;
    void Next() override;
    bool Eof() const override { return m_hourRow > m_hours; }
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
    int RowCountHint() const override { return m_hours + 1; }

    int Hours() const { return m_hours; }

private:
    void loadDayChunk(TDateTime a, TDateTime b);

    TReportContext &m_context;
    TReportViewIndex m_views;
    int m_hourRow = 0;
    int m_hours = 0;
    int m_hourOfDay = 0;
};
