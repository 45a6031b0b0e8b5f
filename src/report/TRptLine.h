#pragma once

#include "TRptObject.h"

// A straight line from the object's top left corner to its bottom right one: a zero height gives a
// horizontal rule, a zero width a vertical one.
class TRptLine : public TRptObject
{
    SR_CLASS(TRptLine)
public:
    TRptLine();

    qint32 Color() const { return m_color; }
    void SetColor(qint32 v) { m_color = v; }
    int LineWidth() const { return m_lineWidth; } // tenths of a millimetre
    void SetLineWidth(int v) { m_lineWidth = std::max(v, 0); }

private:
    qint32 m_color = 0;
    int m_lineWidth = 3;
};
