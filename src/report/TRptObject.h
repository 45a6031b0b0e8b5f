#pragma once

#include "TSrCollection.h"

#include <algorithm>

// Common part of every object placed on a band. Geometry is in tenths of a millimetre relative to the
// band's top left corner: whole numbers keep a template independent of the desktop's decimal separator.
class TRptObject : public TSrObject
{
    SR_CLASS(TRptObject)
public:
    TRptObject() = default;

    QString Name() const { return m_name; }
    void SetName(const QString &v) { m_name = v; }
    int Left() const { return m_left; }
    void SetLeft(int v) { m_left = v; }
    int Top() const { return m_top; }
    void SetTop(int v) { m_top = v; }
    int Width() const { return m_width; }
    void SetWidth(int v) { m_width = std::max(v, 0); }
    int Height() const { return m_height; }
    void SetHeight(int v) { m_height = std::max(v, 0); }
    void SetBounds(int left, int top, int width, int height);

private:
    QString m_name;
    int m_left = 0;
    int m_top = 0;
    int m_width = 200;
    int m_height = 50;
};
