#include "TButton1.h"

#include "TNwImageFiles.h"

#include <QIcon>
#include <QPixmap>
#include <QScrollArea>
#include <QToolButton>

const TPropList &TButton1::staticProperties()
{
    using C = TButton1;
    static const TPropList list =
        TPropList(TSrObject::staticProperties())
            .string<C>(QStringLiteral("Caption"), &C::Caption, &C::SetCaption)
            .string<C>(QStringLiteral("Hint"), &C::Hint, &C::SetHint)
            .boolean<C>(QStringLiteral("ShowHint"), &C::ShowHint, &C::SetShowHint, false)
            .boolean<C>(QStringLiteral("Flat"), &C::Flat, &C::SetFlat, false)
            .string<C>(QStringLiteral("ImageFile"), &C::ImageFile, &C::SetImageFile);
    return list;
}

TButton1::TButton1() : m_control(new QToolButton)
{
    m_control->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_control->setEnabled(false);
    m_control->hide();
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
