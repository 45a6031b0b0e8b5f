#pragma once

#include "TSrCollection.h"

#include <QRect>

#include <functional>

// Position, size, corner ellipse and extra border lines of a scheme shape. Every setter notifies once
// and only when the value changed; the declared default -1 makes every other value stored.
class TShapeRect : public TSrObject
{
    SR_CLASS(TShapeRect)
public:
    TShapeRect() = default;
    TShapeRect(int left, int top, int width, int height);

    int Left() const { return m_left; }
    void SetLeft(int v) { set(m_left, v); }
    int Top() const { return m_top; }
    void SetTop(int v) { set(m_top, v); }
    int Width() const { return m_width; }
    void SetWidth(int v) { set(m_width, v); }
    int Height() const { return m_height; }
    void SetHeight(int v) { set(m_height, v); }
    int Rx() const { return m_rx; }
    void SetRx(int v) { set(m_rx, v); }
    int Ry() const { return m_ry; }
    void SetRy(int v) { set(m_ry, v); }
    int Borders() const { return m_borders; }
    void SetBorders(int v) { set(m_borders, v); }

    // Left, Top, Left + Width, Top + Height; right and bottom exclusive. Sums of values read from a
    // file saturate instead of overflowing.
    QRect Bounds() const;
    int Right() const { return sum(m_left, m_width); }
    int Bottom() const { return sum(m_top, m_height); }
    void SetPosition(int left, int top);
    void SetSize(int width, int height);
    void MoveBy(int dx, int dy);
    bool Contains(int x, int y) const;
    // All seven values, without notification.
    void CopyFrom(const TShapeRect &other);

    std::function<void()> OnChange;

    static int sum(int a, int b);

private:
    void set(int &field, int v);
    void changed();

    int m_left = 0;
    int m_top = 0;
    int m_width = 60;
    int m_height = 30;
    int m_rx = 0;
    int m_ry = 0;
    int m_borders = 0;
};
