/*
 * Sums a summator's chain of weighted conveyor terms in three ways. LiveSum adds live records,
 * HourSum adds one hour record per view chosen by a RecordOf callback, and KeyedSum adds hour
 * entries matched by key in each view's Hours. A term's weight is k times its Koeff, and hour
 * times are merged by addTimes rather than added. Every term reads its view through Link().
 */
#include "TSummChain.h"

#include "TConvView.h"

#include <algorithm>

const TPropList &TSummChain::staticProperties()
{
    static const TPropList list(TSrPlainCollection::staticProperties());
    return list;
}

TLiveRecord TSummChain::LiveSum(double k) const
{
    TLiveRecord r;
    for (int i = 0; i < Count(); ++i) {
        const TSummQuant *q = item(i);
        const TConvView *view = q->Link();
        // A missing link invalidates the live sum, whereas HourSum and KeyedSum pass over such a
        // term.
        if (!view) {
            r.Clear();
            return r;
        }
        const TLiveRecord &v = view->Live;
        if (!v.IsValid()) {
            if (q->SkipInvalid())
                continue;
            r.Clear();
            return r;
        }
        // With k 2 and Koeff 0.5, w is 1, so that view's values enter unscaled.
        const double w = k * q->Koeff();
        // Accumulated in single precision, as the record holds it.
        r.Load = static_cast<float>(r.Load + w * v.Load);
        r.Speed = static_cast<float>(r.Speed + w * v.Speed);
        r.Productivity = static_cast<float>(r.Productivity + w * v.Productivity);
        r.Setpoint = static_cast<float>(r.Setpoint + w * v.Setpoint);
        r.Deviation = static_cast<float>(r.Deviation + w * v.Deviation);
        r.Accumulated = static_cast<float>(r.Accumulated + w * v.Accumulated);
        // CounterLo ends up as the value of the last term that contributed.
        r.CounterLo = v.CounterLo;
        // Alarms are ORed across terms, so any alarm bit shows; State bits are ANDed, so a bit
        // stays set only if every term has it.
        if (i == 0) {
            r.Alarms = v.Alarms;
            r.State = v.State;
        } else {
            r.Alarms |= v.Alarms;
            r.State &= v.State;
        }
    }
    return r;
}

namespace {
// The conveyors of a summator run side by side in the same hours: the complex worked while any of
// them worked and stood only while all of them stood. Adding their times would count an hour twice.
void addTimes(THourStat &sum, const THourStat &part, bool first)
{
    // Worked times of 3000 and 2000 s merge to 3000; Stopped times of 600 and 0 s merge to 0.
    sum.Worked = first ? part.Worked : std::max(sum.Worked, part.Worked);
    sum.Stopped = first ? part.Stopped : std::min(sum.Stopped, part.Stopped);
}
} // namespace

THourStat TSummChain::HourSum(double k, const RecordOf &recordOf) const
{
    THourStat r;
    // counted, not i, marks the first addTimes call, so terms skipped before it do not enter the
    // max/min as zeros.
    int counted = 0;
    for (int i = 0; i < Count(); ++i) {
        const TSummQuant *q = item(i);
        const TConvView *view = q->Link();
        if (!view)
            continue;
        const THourStat &v = recordOf(*view);
        if (!v.IsValid()) {
            if (q->SkipInvalid())
                continue;
            r.Clear();
            return r;
        }
        r.Summ += k * q->Koeff() * v.Summ;
        addTimes(r, v, counted++ == 0);
        // FCounter and the key come from the last valid term.
        r.FCounter = v.FCounter;
        r.Year = v.Year;
        r.Month = v.Month;
        r.Day = v.Day;
        r.Hour = v.Hour;
    }
    return r;
}

THourStat TSummChain::KeyedSum(double k, const THourStat &key) const
{
    // The key is copied first so the result carries it; Clear() below erases it along with the
    // sums.
    THourStat r;
    r.Year = key.Year;
    r.Month = key.Month;
    r.Day = key.Day;
    r.Hour = key.Hour;
    int counted = 0;
    for (int i = 0; i < Count(); ++i) {
        const TSummQuant *q = item(i);
        const TConvView *view = q->Link();
        if (!view)
            continue;
        const THourStat *found = nullptr;
        // Only the first valid entry with a matching key counts; invalid entries with that key are
        // passed over.
        for (const THourStat &e : view->Hours) {
            if (e.IsValid() && TPlantView::SameKey(e, key)) {
                found = &e;
                break;
            }
        }
        if (!found) {
            if (q->SkipInvalid())
                continue;
            r.Clear();
            return r;
        }
        r.Summ += k * q->Koeff() * found->Summ;
        addTimes(r, *found, counted++ == 0);
        r.FCounter = found->FCounter;
    }
    return r;
}
