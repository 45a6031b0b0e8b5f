#pragma once

#include "TSrCollection.h" // SR_CLASS

#include <QPen>

#include <functional>

// Pen as the configuration files keep it: Color, Mode, Style, Width, with the declared defaults black,
// copy, solid and 1 (values equal to them are left out of files written without defaults).
class TSrPen : public TSrObject
{
    SR_CLASS(TSrPen)
public:
    enum TPenStyle {
        psSolid,
        psDash,
        psDot,
        psDashDot,
        psDashDotDot,
        psClear,
        psInsideFrame,
        psUserStyle,
        psAlternate
    };
    enum TPenMode {
        pmBlack,
        pmWhite,
        pmNop,
        pmNot,
        pmCopy,
        pmNotCopy,
        pmMergePenNot,
        pmMaskPenNot,
        pmMergeNotPen,
        pmMaskNotPen,
        pmMerge,
        pmNotMerge,
        pmMask,
        pmNotMask,
        pmXor,
        pmNotXor
    };

    TSrPen() = default;

    qint32 Color() const { return m_color; }
    void SetColor(qint32 v);
    TPenMode Mode() const { return m_mode; }
    void SetMode(TPenMode v);
    TPenStyle Style() const { return m_style; }
    void SetStyle(TPenStyle v);
    int Width() const { return m_width; }
    void SetWidth(int v); // below 1 counts as 1

    void Assign(const TSrPen &other);
    bool operator==(const TSrPen &other) const;

    // A cosmetic Qt pen of the colour, width and dash style; psClear gives Qt::NoPen.
    QPen toQPen() const;
    QColor qColor() const;

    std::function<void()> OnChange;

private:
    void changed();

    qint32 m_color = 0;
    TPenMode m_mode = pmCopy;
    TPenStyle m_style = psSolid;
    int m_width = 1;
};
