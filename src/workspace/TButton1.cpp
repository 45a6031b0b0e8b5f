#include "TButton1.h"

#include "SrColor.h"
#include "TNwImageFiles.h"
#include "TSrFont.h"

#include <QIcon>
#include <QPixmap>
#include <QScrollArea>
#include <QToolButton>

#include <algorithm>

const TPropList &TButton1::staticProperties()
{
    using C = TButton1;
    static const TPropList list =
        TPropList(TSrObject::staticProperties())
            .string<C>(QStringLiteral("Caption"), &C::Caption, &C::SetCaption)
            .string<C>(QStringLiteral("Hint"), &C::Hint, &C::SetHint)
            .boolean<C>(QStringLiteral("ShowHint"), &C::ShowHint, &C::SetShowHint, false)
            .boolean<C>(QStringLiteral("Flat"), &C::Flat, &C::SetFlat, false)
            .enumeration<C>(QStringLiteral("Layout"), QStringLiteral("TButtonLayout"),
                            {QStringLiteral("blGlyphLeft"), QStringLiteral("blGlyphRight"),
                             QStringLiteral("blGlyphTop"), QStringLiteral("blGlyphBottom")},
                            &C::Layout, &C::SetLayout, C::blGlyphLeft)
            .integer<C>(QStringLiteral("Margin"), &C::Margin, &C::SetMargin, -1)
            .integer<C>(QStringLiteral("Spacing"), &C::Spacing, &C::SetSpacing, 4)
            .boolean<C>(QStringLiteral("Transparent"), &C::Transparent, &C::SetTransparent, true)
            .object<C>(QStringLiteral("Font"), &C::Font)
            // A button in the platform's font stores none, as the files written before it could.
            .storedIf<C>([](const C &c) { return !(*c.Font() == TSrFont()); })
            .string<C>(QStringLiteral("ImageFile"), &C::ImageFile, &C::SetImageFile);
    return list;
}

TButton1::TButton1() : m_font(std::make_unique<TSrFont>()), m_control(new QToolButton)
{
    m_font->OnChange = [this] { applyFont(); };
    m_control->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_control->setEnabled(false);
    m_control->hide();
    applyFont();
    QObject::connect(m_control, &QToolButton::clicked, m_control, [this] {
        if (OnClick)
            OnClick();
    });
}

TButton1::~TButton1()
{
    delete m_control.data();
}

void TButton1::SetCaption(const QString &text)
{
    m_caption = text;
    if (m_control)
        m_control->setText(text);
}

void TButton1::SetHint(const QString &text)
{
    m_hint = text;
    applyHint();
}

void TButton1::SetShowHint(bool on)
{
    m_showHint = on;
    applyHint();
}

void TButton1::applyHint()
{
    if (m_control)
        m_control->setToolTip(m_showHint ? m_hint : QString());
}

void TButton1::SetFlat(bool on)
{
    m_flat = on;
    if (m_control)
        m_control->setAutoRaise(on);
}

void TButton1::SetLayout(int v)
{
    m_layout = std::clamp(v, int(blGlyphLeft), int(blGlyphBottom));
    applyLayout();
}

void TButton1::SetMargin(int v)
{
    m_margin = v;
    applyLayout();
}

void TButton1::SetSpacing(int v)
{
    m_spacing = v;
    applyLayout();
}

void TButton1::SetTransparent(bool on)
{
    m_transparent = on;
    if (m_control)
        m_control->setAutoFillBackground(!on);
}

void TButton1::applyLayout()
{
    if (!m_control)
        return;
    // Qt's tool button puts the glyph left of or above the caption; right of it is the same
    // arrangement mirrored. Below the caption Qt has no arrangement: the glyph goes above it.
    const bool vertical = m_layout == blGlyphTop || m_layout == blGlyphBottom;
    m_control->setToolButtonStyle(vertical ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
    m_control->setLayoutDirection(m_layout == blGlyphRight ? Qt::RightToLeft : Qt::LeftToRight);
    // A margin keeps the glyph that far from its edge (within sane bounds: the file is edited by
    // hand); the default -1 centres glyph and caption and leaves the platform's look alone. Qt's tool
    // button has no setting for the space between glyph and caption: Spacing is kept for the file.
    if (m_margin < 0) {
        m_control->setStyleSheet(QString());
        return;
    }
    static const char *const sides[] = {"left", "right", "top", "bottom"};
    m_control->setStyleSheet(QStringLiteral("QToolButton { padding-%1: %2px; }")
                                 .arg(QLatin1String(sides[m_layout]))
                                 .arg(std::min(m_margin, 64)));
}

void TButton1::applyFont()
{
    if (!m_control)
        return;
    m_control->setFont(m_font->cachedQFont());
    QPalette palette = m_control->palette();
    palette.setColor(QPalette::ButtonText, ColorFromTColor(m_font->Color()));
    m_control->setPalette(palette);
}

void TButton1::SetImageFile(const QString &name)
{
    m_imageFile = name;
    if (!m_control)
        return;
    if (name.isEmpty()) {
        m_control->setIcon(QIcon());
        return;
    }
    const QString path = TNwImageFiles::Find(name);
    if (path.isEmpty())
        return;
    QPixmap glyph;
    if (glyph.load(path)) {
        m_control->setIcon(QIcon(glyph));
        m_control->setIconSize(glyph.size());
    }
}

void TButton1::AssignLook(const TButton1 &other)
{
    SetCaption(other.m_caption);
    SetHint(other.m_hint);
    SetShowHint(other.m_showHint);
    SetFlat(other.m_flat);
    SetLayout(other.m_layout);
    SetMargin(other.m_margin);
    SetSpacing(other.m_spacing);
    SetTransparent(other.m_transparent);
    m_font->Assign(*other.m_font);
    applyFont();
    SetImageFile(other.m_imageFile);
}

void TButton1::SetParentWindow(QWidget *parent)
{
    // Inside a scroll area the control sits on the scrolled drawing surface, so that it moves with
    // the scheme.
    if (auto *box = qobject_cast<QScrollArea *>(parent); box && box->widget())
        parent = box->widget();
    if (!m_control || m_control->parentWidget() == parent)
        return;
    m_control->setParent(parent);
    if (parent) {
        m_control->show();
        m_control->raise();
    }
}

void TButton1::SetBounds(const QRect &bounds)
{
    if (m_control)
        m_control->setGeometry(bounds);
}

void TButton1::SetEnabled(bool on)
{
    if (m_control)
        m_control->setEnabled(on);
}
