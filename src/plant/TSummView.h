#pragma once

#include "TPlantView.h"
#include "TSummChain.h"

#include <memory>

// A weighted sum of conveyor views, or the ratio of two such sums when Denominator has quants. A
// denominator value of exactly 0 gives NaN, which consumers show as "---".
class TSummView : public TPlantView
{
    SR_CLASS(TSummView)
public:
    TSummView();
    ~TSummView() override;

    double Koeff() const { return m_koeff; }
    void SetKoeff(double value) { m_koeff = value; }
    TSummChain *Numerator() const { return m_numerator.get(); }
    TSummChain *Denominator() const { return m_denominator.get(); }

    // One tick, after the conveyor views: live values, the current hour under hourKey (the present
    // hour of the acquisition clock), its entry in Hours and the total.
    void Update(const THourStat &hourKey);
    // Every entry of Hours from the linked views' Hours; an entry without a valid sum is left alone.
    void RecomputeHours();
    // Total from the linked views' totals.
    void RecomputeTotal();
    // Hour from the linked views' Hour records, as a tick computes it, without touching Hours or the
    // live values (the reports sum whole intervals into Hour). Without any valid link the key stays.
    void RecomputeHour();

private:
    THourStat hourRatio(const TSummChain::RecordOf &recordOf) const;

    double m_koeff = 1.0;
    std::unique_ptr<TSummChain> m_numerator;
    std::unique_ptr<TSummChain> m_denominator;
};
