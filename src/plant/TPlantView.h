#pragma once

#include "SrDateTime.h"
#include "THourStat.h"
#include "TLiveRecord.h"
#include "TSrCollection.h"
#include "TSrObject.h"

#include <vector>

// One view of the plant: what every scheme shape, grid column, chart and report reads through its
// Vid. A view of an unknown class is never bound and never computed.
class TPlantView : public TSrObject
{
    SR_CLASS(TPlantView)
public:
    TPlantView() = default;

    int Nominal() const { return m_nominal; }
    void SetNominal(int value) { m_nominal = value; }
    QString Title() const { return m_title; }
    void SetTitle(const QString &value) { m_title = value; }
    QString Product() const { return m_product; }
    void SetProduct(const QString &value) { m_product = value; }
    QString Format() const { return m_format; }
    void SetFormat(const QString &value) { m_format = value; }
    QString Dim() const { return m_dim; }
    void SetDim(const QString &value) { m_dim = value; }

    // Run-time state, cleared (invalid) until computed.
    TLiveRecord Live;
    THourStat Hour;
    THourStat Total;
    std::vector<THourStat> Hours; // one entry per hour of the shift on display
    int CurrentIndex = 0;         // 1-based entry of Hours keyed like Hour, 0 when none

    // Copies the values of rec into the first entry of Hours with the same key (whatever that entry
    // holds) and returns its 1-based position, or 0 when no entry has that key.
    int StoreHour(const THourStat &rec);
    // Text of one value of rec (param 1 Summ, 2 Stopped, 3 Worked) with this view's Format.
    QString HourText(const THourStat &rec, int param) const;
    // Clears Hour, Total and CurrentIndex and gives Hours count cleared entries keyed with the hours
    // from start on.
    void PrepareHours(TDateTime start, int count);

    static bool SameKey(const THourStat &a, const THourStat &b);
    static void SetKey(THourStat &rec, TDateTime moment);
    static QString DurationText(quint32 seconds);

private:
    int m_nominal = 100;
    QString m_title = QStringLiteral("Конвейер");
    QString m_product = QStringLiteral("Материал");
    QString m_format = QStringLiteral("0.00");
    QString m_dim = QStringLiteral("т/ч");
};
