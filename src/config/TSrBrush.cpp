/*
 * Maps a brush, kept as a colour value and a style, to a QBrush, and calls OnChange only when a
 * setter or Assign actually alters a field.
 */
#include "TSrBrush.h"

#include "SrColor.h"

const TPropList &TSrBrush::staticProperties()
{
    using C = TSrBrush;
    // The enumeration names follow enum order, so a file's "bsCross" reads as index 6, which is
    // bsCross; the declared defaults match the member initialisers.
    static const TPropList list =
        TPropList(TSrObject::staticProperties())
            .color<C>(
                QStringLiteral("Color"), &C::Color, [](C &c, qint64 v) { c.SetColor(qint32(v)); }, 0xFFFFFF)
            .enumeration<C>(
                QStringLiteral("Style"), QStringLiteral("TBrushStyle"),
                {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal", "bsBDiagonal", "bsCross",
                 "bsDiagCross"},
                [](const C &c) { return int(c.Style()); }, [](C &c, qint64 v) { c.SetStyle(TBrushStyle(v)); },
                bsSolid);
    return list;
}

void TSrBrush::changed()
{
    if (OnChange)
        OnChange();
}

void TSrBrush::SetColor(qint32 v)
{
    if (v != m_color) {
        m_color = v;
        changed();
    }
}

void TSrBrush::SetStyle(TBrushStyle v)
{
    if (v != m_style) {
        m_style = v;
        changed();
    }
}

void TSrBrush::Assign(const TSrBrush &o)
{
    // Equal brushes cause no notification; otherwise both fields are copied before the one
    // OnChange call, so the handler sees the complete new brush.
    if (*this == o)
        return;
    m_color = o.m_color;
    m_style = o.m_style;
    changed();
}

bool TSrBrush::operator==(const TSrBrush &o) const
{
    return m_color == o.m_color && m_style == o.m_style;
}

QColor TSrBrush::qColor() const
{
    return ColorFromTColor(m_color);
}

QBrush TSrBrush::toQBrush() const
{
    switch (m_style) {
    case bsClear:
        return QBrush(Qt::NoBrush);
    case bsHorizontal:
        return QBrush(qColor(), Qt::HorPattern);
    case bsVertical:
        return QBrush(qColor(), Qt::VerPattern);
    case bsFDiagonal:
        return QBrush(qColor(), Qt::FDiagPattern);
    case bsBDiagonal:
        return QBrush(qColor(), Qt::BDiagPattern);
    case bsCross:
        return QBrush(qColor(), Qt::CrossPattern);
    case bsDiagCross:
        return QBrush(qColor(), Qt::DiagCrossPattern);
    // bsSolid, and any value outside the enum, gives a solid brush of the colour.
    default:
        return QBrush(qColor());
    }
}
