/*
 * Publishes a pen's Color, Mode, Style and Width as configuration properties and turns them into a
 * QPen for painting. Setters store only a changed value and then call OnChange; Assign copies all
 * four at once with a single notification.
 */
#include "TSrPen.h"

#include "SrColor.h"

#include <algorithm>

const TPropList &TSrPen::staticProperties()
{
    using C = TSrPen;
    // Member lists are in ordinal order, so the stored integer is the index: Mode 4 is "pmCopy",
    // Style 5 is "psClear". Declared defaults are Color 0, pmCopy, psSolid and Width 1.
    static const TPropList list =
        TPropList(TSrObject::staticProperties())
            .color<C>(
                QStringLiteral("Color"), &C::Color, [](C &c, qint64 v) { c.SetColor(qint32(v)); }, 0)
            .enumeration<C>(
                QStringLiteral("Mode"), QStringLiteral("TPenMode"),
                {"pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy", "pmMergePenNot",
                 "pmMaskPenNot", "pmMergeNotPen", "pmMaskNotPen", "pmMerge", "pmNotMerge", "pmMask",
                 "pmNotMask", "pmXor", "pmNotXor"},
                [](const C &c) { return int(c.Mode()); }, [](C &c, qint64 v) { c.SetMode(TPenMode(v)); },
                pmCopy)
            .enumeration<C>(
                QStringLiteral("Style"), QStringLiteral("TPenStyle"),
                {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame",
                 "psUserStyle", "psAlternate"},
                [](const C &c) { return int(c.Style()); }, [](C &c, qint64 v) { c.SetStyle(TPenStyle(v)); },
                psSolid)
            .integer<C>(
                QStringLiteral("Width"), &C::Width, [](C &c, qint64 v) { c.SetWidth(int(v)); }, 1);
    return list;
}

void TSrPen::changed()
{
    // OnChange may be unset; changes then go unnoticed.
    if (OnChange)
        OnChange();
}

void TSrPen::SetColor(qint32 v)
{
    if (v != m_color) {
        m_color = v;
        changed();
    }
}

void TSrPen::SetMode(TPenMode v)
{
    if (v != m_mode) {
        m_mode = v;
        changed();
    }
}

void TSrPen::SetStyle(TPenStyle v)
{
    if (v != m_style) {
        m_style = v;
        changed();
    }
}

void TSrPen::SetWidth(int v)
{
    // Width is at least 1: SetWidth(0) or SetWidth(-3) stores 1, and stores nothing new when the
    // width is already 1.
    v = std::max(1, v);
    if (v != m_width) {
        m_width = v;
        changed();
    }
}

void TSrPen::Assign(const TSrPen &o)
{
    // Equal pens cause no notification; otherwise the fields are copied directly, bypassing the
    // setters, and OnChange runs once.
    if (*this == o)
        return;
    m_color = o.m_color;
    m_mode = o.m_mode;
    m_style = o.m_style;
    m_width = o.m_width;
    changed();
}

bool TSrPen::operator==(const TSrPen &o) const
{
    return m_color == o.m_color && m_mode == o.m_mode && m_style == o.m_style && m_width == o.m_width;
}

QColor TSrPen::qColor() const
{
    return ColorFromTColor(m_color);
}

QPen TSrPen::toQPen() const
{
    // psClear draws nothing whatever the colour and width.
    if (m_style == psClear)
        return QPen(Qt::NoPen);
    QPen pen(qColor(), m_width);
    switch (m_style) {
    case psDash:
        pen.setStyle(Qt::DashLine);
        break;
    case psDot:
    // psAlternate has no Qt counterpart here and is drawn dotted.
    case psAlternate:
        pen.setStyle(Qt::DotLine);
        break;
    case psDashDot:
        pen.setStyle(Qt::DashDotLine);
        break;
    case psDashDotDot:
        pen.setStyle(Qt::DashDotDotLine);
        break;
    // psSolid, psInsideFrame and psUserStyle all draw solid lines. Mode is not used for the QPen.
    default:
        pen.setStyle(Qt::SolidLine);
        break;
    }
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}
