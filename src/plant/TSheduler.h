#pragma once

#include "SrDateTime.h"
#include "TDuty.h"
#include "TSrCollection.h"
#include "TSrPlainCollection.h"

// Shift schedule of a plant with its selection (a day and one of its items). Item 0 is the whole
// working day; items 1..n-1 are the shifts in their order within the day. The selection is never
// stored; every change of the day places all items again.
class TSheduler : public TSrOwnedCollection<TDuty>
{
    SR_CLASS(TSheduler)
public:
    TSheduler();

    TDuty *GetItem(int index) const; // none outside 0..Count-1
    // The selected item; none only while the schedule is empty.
    TDuty *CurrentItem() const;
    int ItemIndex() const;
    TDateTime Day() const { return m_day; }

    void SetDay(TDateTime moment);
    void SelectCurrent();
    void SelectPrev();
    void SelectNext();
    void SelectWholeDay();
    void SelectItem(int index);
    // Start of the current item plus offset hours, "hh:nn".
    QString HourLabel(int offset) const;
    void AddDefault();

    // Start and end of the selection: [start, end). A schedule without items selects the day.
    TDateTime SelectionStart() const;
    TDateTime SelectionEnd() const;

private:
    // First shift (items 1..n-1) that contains moment, or 0.
    int findShift(TDateTime moment) const;

    int m_itemIndex = 0;
    TDateTime m_day = 0;
};
