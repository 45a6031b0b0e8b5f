#pragma once

#include "TRptDataSet.h"

class TReportContext;

// "Сводка" (CrossTable1) and "Сводка 2" (CrossTable2): one row per view of the report plant, or per
// checked view when some but not all are checked. "Сводка 2" takes a conveyor's production from its
// weight counter instead of the sum of its hours.
class TReportSummarySet : public TRptDataSet
{
public:
    TReportSummarySet(TReportContext &context, const QString &name, bool byCounter);

    QString Name() const override { return m_name; }
    void First() override;
    void Next() override;
    bool Eof() const override;
    QVariant Value(const QString &field) const override;
    int RowCountHint() const override;
    bool IsDurationField(const QString &field) const override
    {
        return field == QLatin1String("WORKED") || field == QLatin1String("STOPPED");
    }

    bool ViewFilter() const { return m_filter; }
    int Position() const { return m_pos; }

    // The production of a counter that went from c0 to c1, in kg: a drop of more than 9 kg is a wrap
    // of the 9-digit counter, a smaller one is noise. -1 when either counter is not a valid reading.
    static qint64 CounterDelta(qint64 c0, qint64 c1);

private:
    bool checked(int index) const;
    void fillTotals();

    TReportContext &m_context;
    QString m_name;
    bool m_byCounter;
    bool m_filter = false;
    std::vector<bool> m_checks;
    int m_pos = 0;
};
