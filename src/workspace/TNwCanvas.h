#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QPen>
#include <QVector>

#include "TNwGlyphSet.h"

#include <memory>
#include <optional>

class TSrBrush;
class TSrFont;
class TSrPen;

// The drawing surface that scheme shapes draw on directly, as they did on a window's canvas: a picture
// with a current pen, brush and font and the classic primitives (right and bottom edges exclusive, line
// end points left out). Whatever a primitive touches is collected and announced once per pass of the
// event loop (Updated), so that a window repaints exactly those areas and nothing else.
class TNwCanvas : public QObject
{
    Q_OBJECT
public:
    explicit TNwCanvas(QObject *parent = nullptr);
    ~TNwCanvas() override;

    // The picture; ends a drawing pass first, so that it is complete.
    const QImage &Image();
    QSize Size() const { return m_image.size(); }
    // Gives the picture a new size, filled with fill.
    void Resize(const QSize &size, const QColor &fill);
    void Fill(const QColor &color);

    // Current pen, brush and font.
    void SetPen(const TSrPen &pen);
    void SetPen(const QColor &color, int width = 1, Qt::PenStyle style = Qt::SolidLine);
    int PenWidth() const { return m_penWidth; }
    static constexpr int kMaxPenWidth = 1024;
    void SetBrush(const TSrBrush &brush);
    void SetBrushColor(const QColor &color); // a solid brush
    QColor BrushColor() const { return m_brush.color(); }
    void SetFont(const TSrFont &font);
    void SetFont(const QFont &font, const QColor &color);
    QFont Font() const { return m_font; }
    void SetFontColor(const QColor &color) { SetFont(m_font, color); }
    // Tallest line (pixels) whose characters are kept as pictures; taller text is laid out by Qt.
    static constexpr int kMaxGlyphHeight = 256;
    // Whether the text would be written from character pictures (a test of the bound above).
    bool UsesGlyphPictures(const QString &text) { return glyphsFor(text); }
    QSize TextExtent(const QString &text);

    // Figures into a rectangle (left, top, width, height): outline with the pen inside the rectangle,
    // interior with the brush.
    void Rectangle(const QRect &r);
    void FillRect(const QRect &r);
    void FrameRect(const QRect &r); // one pixel in the brush colour
    void RoundRect(const QRect &r, int rx, int ry);
    void Ellipse(const QRect &r);
    // Text with its top-left corner at (x, y), on the brush unless the brush is clear.
    void TextOut(int x, int y, const QString &text);
    void MoveTo(int x, int y);
    void LineTo(int x, int y); // from the current position, end point left out
    void SetPixel(int x, int y, const QColor &color);
    // Inverting dotted rectangle: drawn a second time on the same rectangle, it is gone.
    void DrawFocusRect(const QRect &r);
    void StretchDraw(const QRect &dest, const QImage &picture);
    void CopyRect(const QRect &dest, const QRect &source);

    // While off, drawing is not announced (a window drawing its whole picture announces it itself).
    void SetNotify(bool on) { m_notify = on; }
    // Ends the drawing pass now and announces what was touched.
    void Flush();

Q_SIGNALS:
    void Updated(const QVector<QRect> &areas);

private:
    QPainter &painter();
    void endPainter();
    bool glyphsFor(const QString &text);
    void touched(const QRect &r);
    void applyMode(QPainter &p) const;
    void outline(QPainter &p, const QRect &r);
    bool clipToPicture(QPoint &a, QPoint &b, bool &includeEnd) const;

    QImage m_image;
    std::unique_ptr<QPainter> m_painter;
    QPen m_pen{Qt::black};
    int m_penWidth = 1;
    int m_penMode = 4; // copy
    QBrush m_brush{Qt::white};
    QFont m_font;
    QColor m_fontColor{Qt::black};
    std::optional<QFontMetrics> m_metrics; // for texts the glyph sets leave to Qt
    TNwGlyphCache m_glyphCache;
    TNwGlyphSet *m_glyphs = nullptr; // of the current font and colour
    QPoint m_position;
    bool m_notify = true;
    bool m_flushQueued = false;
    QVector<QRect> m_dirty;
};
