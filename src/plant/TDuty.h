#pragma once

#include "SrDateTime.h"
#include "TSrCollection.h"
#include "TSrPlainCollection.h"

// One item of a shift schedule: the whole working day (item 0) or one shift. Begin may name the
// evening of the day before (negative hours), so a 20:00-08:00 shift belongs to the day it ends on.
class TDuty : public TSrCollectionItem
{
    SR_CLASS(TDuty)
public:
    TDuty();

    int Begin() const { return m_begin; }
    void SetBegin(int value); // clamped to -23..23
    int Hours() const { return m_hours; }
    void SetHours(int value); // clamped to 0..24
    QString Title() const { return m_title; }
    void SetTitle(const QString &value) { m_title = value; }

    bool PrevDay() const { return m_prevDay; }
    TDateTime BeginOffset() const { return m_beginOffset; }
    TDateTime EndOffset() const { return m_endOffset; }

    // Placement on a schedule day; valid for the last PlaceOnDay only.
    void PlaceOnDay(TDateTime day);
    TDateTime Start() const { return m_start; }
    TDateTime End() const { return m_end; }
    // start <= moment < end, to the millisecond.
    bool Contains(TDateTime moment) const;

private:
    void recompute();

    int m_begin = 0;
    int m_hours = 0;
    QString m_title;
    bool m_prevDay = false;
    TDateTime m_beginOffset = 0;
    TDateTime m_endOffset = 0;
    TDateTime m_start = 0;
    TDateTime m_end = 0;
};
