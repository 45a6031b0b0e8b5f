#pragma once

#include "TSrCollection.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QToolButton>

#include <functional>
#include <memory>

class QWidget;
class TSrFont;

// The push button control of a button shape: a flat-capable tool button whose stored look (caption,
// hint, flat look, glyph file and its place beside the caption, margin, spacing, transparency, font)
// survives in the scheme file. Position, size and enabled state belong to
// the shape and are set whenever it places or attaches the control. The control widget is owned here
// even after it gets a parent window; if that window goes first, the widget goes with it.
class TButton1 : public TSrObject
{
    SR_CLASS(TButton1)
public:
    TButton1();
    ~TButton1() override;

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &text);
    QString Hint() const { return m_hint; }
    void SetHint(const QString &text);
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool on);
    bool Flat() const { return m_flat; }
    void SetFlat(bool on);
    // Where the glyph stands against the caption.
    enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
    int Layout() const { return m_layout; }
    void SetLayout(int v);
    // Pixels between the edge and the glyph (-1: glyph and caption centred together), and between
    // the glyph and the caption.
    int Margin() const { return m_margin; }
    void SetMargin(int v);
    int Spacing() const { return m_spacing; }
    void SetSpacing(int v);
    // A flat button shows the scheme through it.
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool on);
    TSrFont *Font() const { return m_font.get(); }
    QString ImageFile() const { return m_imageFile; }
    // Loads the glyph from "Img/<name>" (working folder, then project folder); a missing or unreadable
    // file leaves the glyph as it was, an empty name clears it.
    void SetImageFile(const QString &name);

    // Copies the stored look of another control.
    void AssignLook(const TButton1 &other);

    QToolButton *Control() const { return m_control; }
    void SetParentWindow(QWidget *parent);
    void SetBounds(const QRect &bounds);
    void SetEnabled(bool on);

    // Runs on every click of the control.
    std::function<void()> OnClick;

private:
    void applyHint();
    void applyLayout();
    void applyFont();

    QString m_caption;
    QString m_hint;
    bool m_showHint = false;
    bool m_flat = false;
    int m_layout = blGlyphLeft;
    int m_margin = -1;
    int m_spacing = 4;
    bool m_transparent = true;
    std::unique_ptr<TSrFont> m_font;
    QString m_imageFile;
    QPointer<QToolButton> m_control;
};
