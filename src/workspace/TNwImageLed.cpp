#include "TNwImageLed.h"

#include "TPlantParam.h"
#include "TPlantView.h"
#include "TShapeRect.h"

const TPropList &TNwImageLed::staticProperties()
{
    static const TPropList list = [] {
        TPropList l(TNwImage::staticProperties());
        AddVid(l);
        AddParam(l);
        using C = TNwImageLed;
        l.integer<C>(QStringLiteral("Mask"), &C::Mask, &C::SetMask, 0);
        l.integer<C>(QStringLiteral("Inv"), &C::Inv, &C::SetInv, 0);
        l.object<C>(QStringLiteral("Off"), &C::Off);
        l.object<C>(QStringLiteral("On"), &C::On);
        return l;
    }();
    return list;
}

TNwImageLed::TNwImageLed() : m_off(std::make_unique<TNwImage>()), m_on(std::make_unique<TNwImage>()) {}

TNwImageLed::~TNwImageLed() = default;

void TNwImageLed::Assign(const TNwCustomShape &other)
{
    TNwImage::Assign(other);
    if (auto *o = dynamic_cast<const TNwImageLed *>(&other)) {
        m_mask = o->m_mask;
        m_inv = o->m_inv;
        m_off->Assign(*o->m_off);
        m_on->Assign(*o->m_on);
    }
}

void TNwImageLed::Attach(TNwCanvas *canvas, QWidget *owner, bool buttonsEnabled)
{
    TNwImage::Attach(canvas, owner, buttonsEnabled);
    for (TNwImage *look : {m_off.get(), m_on.get()}) {
        look->Rect()->CopyFrom(*Rect());
        look->Attach(canvas, owner, buttonsEnabled);
    }
    m_view = FindView();
}

void TNwImageLed::UpdateValue()
{
    const bool valid = m_view && m_view->Live.IsValid();
    const quint32 a = valid ? TPlantParam::LedValue(m_view->Live, Param()) : 0u;
    const int s = int((a ^ quint32(m_inv)) & quint32(m_mask));
    if (valid == m_valid && s == m_state)
        return;
    m_valid = valid;
    m_state = s;
    Paint();
}

void TNwImageLed::Paint()
{
    if (!Canvas())
        return;
    if (!m_valid) {
        PaintImage();
        return;
    }
    TNwImage *look = m_state != 0 ? m_on.get() : m_off.get();
    look->Rect()->CopyFrom(*Rect());
    look->Paint();
}
