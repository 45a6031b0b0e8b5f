#pragma once

#include "THourStat.h"
#include "TLiveRecord.h"
#include "TSummQuant.h"

#include <functional>

class TPlantView;

// Numerator or denominator of a summator: weighted conveyor views.
class TSummChain : public TSrOwnedCollection<TSummQuant>
{
    SR_CLASS(TSummChain)
public:
    using RecordOf = std::function<const THourStat &(const TPlantView &)>;

    // Weighted sum of the linked views' live records. A quant without a view, or with invalid data
    // and SkipInvalid off, makes the whole sum invalid (cleared); valid when any quant contributed.
    TLiveRecord LiveSum(double k) const;
    // Weighted sum of one hour record of each linked view (its Hour or its Total). Quants without a
    // view are passed over; invalid data without SkipInvalid clears the sum.
    THourStat HourSum(double k, const RecordOf &recordOf) const;
    // Sum of the entries of the linked views' Hours keyed like key; the result carries that key, or
    // is cleared (key included) when a quant without SkipInvalid has no valid entry for it.
    THourStat KeyedSum(double k, const THourStat &key) const;
};
