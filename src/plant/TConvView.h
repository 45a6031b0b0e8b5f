#pragma once

#include "TPlantView.h"

// The records of a conveyor that a bound conveyor view copies on every tick. Both point into the
// conveyor, which outlives the binding: the plant is bound again whenever a conveyor is deleted.
class TConveyer;

struct TConvFeed
{
    TConveyer *Conveyer = nullptr; // the linked conveyor of the field, if any
    const TLiveRecord *Live = nullptr;
    const THourStat *Hour = nullptr;
    bool IsBound() const { return Live && Hour; }
};

// View of one conveyor of the field model, found by ConvId.
class TConvView : public TPlantView
{
    SR_CLASS(TConvView)
public:
    TConvView() = default;

    int ConvId() const { return m_convId; }
    void SetConvId(int value) { m_convId = value; }

    const TConvFeed &Feed() const { return m_feed; }
    void SetFeed(const TConvFeed &feed) { m_feed = feed; }
    bool IsBound() const { return m_feed.IsBound(); }

    // One tick: copy live and current-hour records, place the hour, sum the shift. Unbound, the live
    // and hour records are cleared while the shift's hours and total stay.
    void Update();
    // Total := sum of the valid entries of Hours.
    void SumTotal();

private:
    int m_convId = 0;
    TConvFeed m_feed;
};
