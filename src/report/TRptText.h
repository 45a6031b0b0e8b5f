#pragma once

#include "TRptObject.h"

#include <memory>

class TSrFont;

// A text box. Text may hold expressions in square brackets: [Variable] or [Data set."FIELD"]; each is
// replaced by its value when the band is laid out. DisplayFormat formats numbers ("0.00", "#,##0.0")
// and date-times ("dd.mm.yyyy hh:nn") given by an expression.
class TRptText : public TRptObject
{
    SR_CLASS(TRptText)
public:
    enum THAlign { haLeft, haRight, haCenter };
    enum TVAlign { vaTop, vaBottom, vaCenter };
    enum TFrameLine { ftLeft, ftRight, ftTop, ftBottom };
    static constexpr quint32 kAllFrames = 0xF;

    TRptText();
    ~TRptText() override;

    QString Text() const { return m_text; }
    void SetText(const QString &v) { m_text = v; }
    QString DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString &v) { m_displayFormat = v; }
    THAlign HAlign() const { return m_hAlign; }
    void SetHAlign(THAlign v) { m_hAlign = v; }
    TVAlign VAlign() const { return m_vAlign; }
    void SetVAlign(TVAlign v) { m_vAlign = v; }
    quint32 Frame() const { return m_frame; } // bit n: TFrameLine n
    void SetFrame(quint32 v) { m_frame = v & kAllFrames; }
    int FrameWidth() const { return m_frameWidth; } // tenths of a millimetre
    void SetFrameWidth(int v) { m_frameWidth = std::max(v, 0); }
    qint32 FrameColor() const { return m_frameColor; }
    void SetFrameColor(qint32 v) { m_frameColor = v; }
    bool Filled() const { return m_filled; }
    void SetFilled(bool v) { m_filled = v; }
    qint32 FillColor() const { return m_fillColor; }
    void SetFillColor(qint32 v) { m_fillColor = v; }
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool v) { m_wordWrap = v; }
    TSrFont *Font() const { return m_font.get(); }

private:
    QString m_text;
    QString m_displayFormat;
    THAlign m_hAlign = haLeft;
    TVAlign m_vAlign = vaCenter;
    quint32 m_frame = 0;
    int m_frameWidth = 2;
    qint32 m_frameColor = 0;
    bool m_filled = false;
    qint32 m_fillColor = 0xFFFFFF;
    bool m_wordWrap = true;
    std::unique_ptr<TSrFont> m_font;
};
