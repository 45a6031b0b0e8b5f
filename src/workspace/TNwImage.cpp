/*
 * Shows a PNG picture inside or around the shape. SetFile loads the picture at once and paints;
 * the align, padding and stretch setters repaint through Changed only when the value differs.
 * Paint draws the common figure, text and borders first. It then draws the picture at PictureRect
 * or, when there is no picture, the load message near the top left.
 */
#include "TNwImage.h"

#include "SrColor.h"
#include "TNwCanvas.h"
#include "TNwImageFiles.h"
#include "TShapeRect.h"
#include "TSrBrush.h"
#include "TSrFont.h"
#include "TSrPen.h"

#include <QImageReader>

#include <algorithm>

const TPropList &TNwImage::staticProperties()
{
    static const TPropList list = [] {
        TPropList l(TNwCustomShape::staticProperties());
        // The boxed text entries, with File, ImageAlign, ImagePadding and Stretch placed before
        // the rectangle.
        AddBoxedText(l, &TNwImage::AddImageProps);
        return l;
    }();
    return list;
}

void TNwImage::AddImageProps(TPropList &l)
{
    using C = TNwImage;
    l.string<C>(QStringLiteral("File"), &C::File, &C::SetFile);
    // Named by TTextAlign, so its values are the alignment codes that PictureRect reads.
    l.integer<C>(QStringLiteral("ImageAlign"), &C::ImageAlign, &C::SetImageAlign, 0, INT32_MIN, INT32_MAX,
                 QStringLiteral("TTextAlign"));
    l.integer<C>(QStringLiteral("ImagePadding"), &C::ImagePadding, &C::SetImagePadding, 0);
    l.boolean<C>(QStringLiteral("Stretch"), &C::Stretch, &C::SetStretch, false);
}

void TNwImage::SetFile(const QString &name)
{
    m_file = name;
    // An empty name loads nothing and keeps the current picture and message, without repainting.
    if (name.isEmpty())
        return;
    const QString path = TNwImageFiles::Find(name + QStringLiteral(".png"));
    if (path.isEmpty()) {
        // The picture shown before stays: only its message changes.
        m_message = QStringLiteral("Не найден файл ") + name;
        return;
    }
    QImageReader reader(path);
    QImage picture = reader.read();
    // An unreadable file drops the old picture and shows the reader's error; in both cases the
    // shape repaints, which draws nothing while detached.
    if (picture.isNull()) {
        m_picture = QImage();
        m_message = name + QStringLiteral(" - ") + reader.errorString();
    } else {
        m_picture = std::move(picture);
        m_message.clear();
    }
    Paint();
}

void TNwImage::SetImageAlign(int v)
{
    if (v == m_imageAlign)
        return;
    m_imageAlign = v;
    Changed();
}

void TNwImage::SetImagePadding(int v)
{
    if (v == m_imagePadding)
        return;
    m_imagePadding = v;
    Changed();
}

void TNwImage::SetStretch(bool v)
{
    if (v == m_stretch)
        return;
    m_stretch = v;
    Changed();
}

QRect TNwImage::PictureRect() const
{
    if (m_stretch)
        return Bounds();
    // Computed wide: a hand-edited file may hold paddings and positions near the ends of int.
    const qint64 w = m_picture.width(), h = m_picture.height();
    const QRect b = Bounds();
    const qint64 L = b.left(), T = b.top(), R = qint64(b.left()) + b.width(),
                 B = qint64(b.top()) + b.height();
    const qint64 m = qint64(Pen()->Width()) + m_imagePadding;
    const int a = m_imageAlign;
    // The margin m is pen width plus padding, and centred columns ignore it. Codes 9 to 11 put the
    // picture above the bounds, 12 to 14 below, and other codes put it at the top left inside.
    // Example: bounds at (10,20) sized 100x50, pen 1, padding 2, picture 30x20, code 5: x =
    // 110-30-3 = 77, y = 20+(50-20)/2 = 35.
    qint64 x = L + m;
    if (a == 1 || a == 4 || a == 7 || a == 10 || a == 13)
        x = L + (R - L - w) / 2;
    else if (a == 2 || a == 5 || a == 8 || a == 11 || a == 14)
        x = R - w - m;
    qint64 y = T + m;
    if (a >= 3 && a <= 5)
        y = T + (B - T - h) / 2;
    else if (a >= 6 && a <= 8)
        y = B - h - m;
    else if (a >= 9 && a <= 11)
        y = T - h - m;
    else if (a >= 12 && a <= 14)
        y = B + m;
    // Keeps the position well within int when it is converted back.
    constexpr qint64 kFar = 1 << 28;
    return QRect(int(std::clamp(x, -kFar, kFar)), int(std::clamp(y, -kFar, kFar)), int(w), int(h));
}

void TNwImage::PaintImage()
{
    TNwCanvas *c = Canvas();
    if (!c)
        return;
    PaintCommon();
    if (!m_picture.isNull()) {
        // An unstretched rectangle has the picture's own size, so the picture is drawn unscaled.
        c->StretchDraw(PictureRect(), m_picture);
    } else if (!m_message.isEmpty()) {
        c->SetBrush(*Brush());
        QFont font = Font()->cachedQFont();
        font.setPixelSize(11); // 8 points at 96 pixels per inch
        c->SetFont(font, ColorFromTColor(Font()->Color()));
        c->TextOut(Bounds().left() + 2, Bounds().top() + 2, m_message);
    }
}

void TNwImage::Paint()
{
    PaintImage();
}

void TNwImage::Assign(const TNwCustomShape &other)
{
    TNwCustomShape::Assign(other);
    auto *o = dynamic_cast<const TNwImage *>(&other);
    if (!o)
        return;
    // This canvas is the one the base Assign took from the other shape; it is restored after
    // loading.
    TNwCanvas *canvas = Canvas();
    QWidget *owner = Owner();
    const bool enabled = ButtonsEnabled();
    // The copy loads its own picture but draws only when attached again below.
    Attach(nullptr, owner, enabled);
    SetFile(o->m_file);
    m_imageAlign = o->m_imageAlign;
    m_imagePadding = o->m_imagePadding;
    m_stretch = o->m_stretch;
    Attach(canvas, owner, enabled);
}
