/*
 * Keeps the shift selection of a schedule. SetDay places every TDuty on the chosen date, the
 * Select methods move m_itemIndex across items and days, and SelectionStart and SelectionEnd turn
 * the selection into a time range. Index 0 is the whole day, and stepping past the first or last
 * shift moves to the neighbouring day.
 */
#include "TSheduler.h"

const TPropList &TSheduler::staticProperties()
{
    static const TPropList list(TSrPlainCollection::staticProperties());
    return list;
}

TSheduler::TSheduler()
{
    // A new schedule starts on the current date with item 0 selected.
    SetDay(SrDateTime::now());
}

TDuty *TSheduler::GetItem(int index) const
{
    return index >= 0 && index < Count() ? item(index) : nullptr;
}

int TSheduler::ItemIndex() const
{
    // Items may have been deleted in the editor since the selection was made.
    return m_itemIndex < Count() ? m_itemIndex : 0;
}

TDuty *TSheduler::CurrentItem() const
{
    return GetItem(ItemIndex());
}

void TSheduler::SetDay(TDateTime moment)
{
    m_day = SrDateTime::dateOf(moment);
    for (int i = 0; i < Count(); ++i)
        item(i)->PlaceOnDay(m_day);
}

int TSheduler::findShift(TDateTime moment) const
{
    // The search starts at 1 so the whole-day item never wins over a real shift.
    for (int i = 1; i < Count(); ++i)
        if (item(i)->Contains(moment))
            return i;
    return 0;
}

void TSheduler::SelectCurrent()
{
    m_itemIndex = 0;
    const TDateTime moment = SrDateTime::now();
    // A shift placed on the previous or next date can still contain the present moment, as one
    // running past midnight does. Each candidate date re-places all items before the search.
    for (const TDateTime day : {moment, moment - 1.0, moment + 1.0}) {
        SetDay(day);
        if (const int found = findShift(moment)) {
            m_itemIndex = found;
            return;
        }
    }
    // When no shift matches, the day returns to today with the whole day selected.
    SetDay(moment);
}

void TSheduler::SelectPrev()
{
    const int index = ItemIndex();
    // From the whole day, Prev goes to the previous whole day; from the first shift, it goes to
    // the last shift of the previous day.
    if (index == 0) {
        SetDay(m_day - 1.0);
        m_itemIndex = 0;
    } else if (index == 1) {
        SetDay(m_day - 1.0);
        m_itemIndex = Count() - 1;
    } else {
        m_itemIndex = index - 1;
    }
}

void TSheduler::SelectNext()
{
    const int index = ItemIndex();
    if (index == 0) {
        SetDay(m_day + 1.0);
        m_itemIndex = 0;
    } else if (index == Count() - 1) {
        SetDay(m_day + 1.0);
        m_itemIndex = 1;
    } else {
        m_itemIndex = index + 1;
    }
}

void TSheduler::SelectWholeDay()
{
    m_itemIndex = 0;
}

void TSheduler::SelectItem(int index)
{
    m_itemIndex = index < 0 || index >= Count() ? 0 : index;
}

QString TSheduler::HourLabel(int offset) const
{
    // offset may be negative or past the selection's end; the label is still the start plus that
    // many hours.
    const TDateTime t = SelectionStart() + offset * SrDateTime::oneHour;
    return SrDateTime::toTime(t).toString(QStringLiteral("hh:mm"));
}

void TSheduler::AddDefault()
{
    TDuty *duty = add();
    duty->SetBegin(0);
    duty->SetHours(24);
    duty->SetTitle(QStringLiteral("Сутки"));
    duty->PlaceOnDay(m_day);
}

TDateTime TSheduler::SelectionStart() const
{
    const TDuty *duty = CurrentItem();
    return duty ? duty->Start() : m_day;
}

TDateTime TSheduler::SelectionEnd() const
{
    const TDuty *duty = CurrentItem();
    // With no items, the range runs from the day to the next midnight.
    return duty ? duty->End() : SrDateTime::normalize(m_day + 1.0);
}
