#pragma once

#include "TSrCollection.h" // SR_CLASS

#include <QBrush>

#include <functional>

// Brush as the configuration files keep it: Color and Style, with the declared defaults white and
// solid.
class TSrBrush : public TSrObject
{
    SR_CLASS(TSrBrush)
public:
    enum TBrushStyle {
        bsSolid,
        bsClear,
        bsHorizontal,
        bsVertical,
        bsFDiagonal,
        bsBDiagonal,
        bsCross,
        bsDiagCross
    };

    TSrBrush() = default;

    qint32 Color() const { return m_color; }
    void SetColor(qint32 v);
    TBrushStyle Style() const { return m_style; }
    void SetStyle(TBrushStyle v);

    void Assign(const TSrBrush &other);
    bool operator==(const TSrBrush &other) const;

    // bsClear gives Qt::NoBrush: figures are not filled and texts are written without background.
    QBrush toQBrush() const;
    QColor qColor() const;

    std::function<void()> OnChange;

private:
    void changed();

    qint32 m_color = 0xFFFFFF;
    TBrushStyle m_style = bsSolid;
};
