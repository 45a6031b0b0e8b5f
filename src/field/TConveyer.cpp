#include "TConveyer.h"

#include "TDravel.h"

#include <algorithm>

const TPropList &TConveyer::staticProperties()
{
    using C = TConveyer;
    static const TPropList list =
        TPropList(TSrObject::staticProperties())
            .integer<C>("ConvId", &C::ConvId, [](C &c, qint64 v) { c.SetConvId(static_cast<int>(v)); })
            .integer<C>("TermId", &C::TermId, [](C &c, qint64 v) { c.SetTermId(static_cast<int>(v)); })
            .string<C>("Title", &C::Title, &C::SetTitle)
            .boolean<C>("SaveHour", &C::SaveHour, [](C &c, qint64 v) { c.SetSaveHour(v != 0); })
            .integer<C>("MinuteSpan", &C::MinuteSpan,
                        [](C &c, qint64 v) { c.SetMinuteSpan(static_cast<int>(v)); });
    return list;
}

void TConveyer::SetConvId(int id)
{
    m_convId = std::max(0, id);
}

void TConveyer::SetTermId(int id)
{
    m_termId = std::max(0, id);
}

void TConveyer::SetMinuteSpan(int minutes)
{
    if (minutes < 1)
        m_minuteSpan = 0;
    else if (minutes > 30)
        m_minuteSpan = 30;
    else
        m_minuteSpan = 60 / (60 / minutes);
}

void TConveyer::Update()
{
    // Minute and hour statistics are computed by the conveyor statistics; until then a conveyor only
    // keeps its link.
}

void TConveyer::SendCommand(int code)
{
    if (m_term)
        m_term->SendCommand(code);
}

void TConveyer::SetParameter(float value)
{
    if (m_term)
        m_term->SetParameter(value);
}
