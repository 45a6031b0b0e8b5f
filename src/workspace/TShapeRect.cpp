/*
 * Holds the rectangle values of a scheme shape, registered as seven integer properties on top of
 * the base list, which is built once on first use. Setters compare before writing and call
 * OnChange only on a real change. Right, Bottom and MoveBy saturate their sums, and CopyFrom
 * writes all fields without notifying.
 */
#include "TShapeRect.h"

#include <algorithm>
#include <climits>

const TPropList &TShapeRect::staticProperties()
{
    using C = TShapeRect;
    static const TPropList list = TPropList(TSrObject::staticProperties())
                                      .integer<C>(QStringLiteral("Left"), &C::Left, &C::SetLeft, -1)
                                      .integer<C>(QStringLiteral("Top"), &C::Top, &C::SetTop, -1)
                                      .integer<C>(QStringLiteral("Width"), &C::Width, &C::SetWidth, -1)
                                      .integer<C>(QStringLiteral("Height"), &C::Height, &C::SetHeight, -1)
                                      .integer<C>(QStringLiteral("Rx"), &C::Rx, &C::SetRx, -1)
                                      .integer<C>(QStringLiteral("Ry"), &C::Ry, &C::SetRy, -1)
                                      .integer<C>(QStringLiteral("Borders"), &C::Borders, &C::SetBorders, -1);
    return list;
}

TShapeRect::TShapeRect(int left, int top, int width, int height)
    : m_left(left), m_top(top), m_width(width), m_height(height)
{
}

int TShapeRect::sum(int a, int b)
{
    // The sum is computed in 64 bits before clamping, e.g. INT_MAX + 10 = 2147483657 becomes
    // 2147483647 instead of wrapping negative.
    return int(std::clamp<qint64>(qint64(a) + b, INT_MIN, INT_MAX));
}

QRect TShapeRect::Bounds() const
{
    // Kept within what a picture can hold, so that no width or height computed from them overflows.
    constexpr int kLimit = 1 << 24;
    // E.g. left 20000000 becomes 16777216 and width -5 becomes 0; at most right is 2^25, well
    // inside int.
    const int l = std::clamp(m_left, -kLimit, kLimit), t = std::clamp(m_top, -kLimit, kLimit);
    const int w = std::clamp(m_width, 0, kLimit), h = std::clamp(m_height, 0, kLimit);
    return QRect(l, t, w, h);
}

void TShapeRect::changed()
{
    // OnChange may be empty, and then a change notifies no one.
    if (OnChange)
        OnChange();
}

void TShapeRect::set(int &field, int v)
{
    if (field != v) {
        field = v;
        changed();
    }
}

void TShapeRect::SetPosition(int left, int top)
{
    // Both fields are compared together, so one move yields one notification, and none for the
    // same spot.
    if (left == m_left && top == m_top)
        return;
    m_left = left;
    m_top = top;
    changed();
}

void TShapeRect::SetSize(int width, int height)
{
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    changed();
}

void TShapeRect::MoveBy(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    m_left = sum(m_left, dx);
    m_top = sum(m_top, dy);
    changed();
}

bool TShapeRect::Contains(int x, int y) const
{
    // Half-open: with left 10 and width 5, x = 15 is outside. Right and Bottom saturate, so the
    // test cannot overflow.
    return x >= m_left && x < Right() && y >= m_top && y < Bottom();
}

void TShapeRect::CopyFrom(const TShapeRect &o)
{
    m_left = o.m_left;
    m_top = o.m_top;
    m_width = o.m_width;
    m_height = o.m_height;
    m_rx = o.m_rx;
    m_ry = o.m_ry;
    m_borders = o.m_borders;
}
