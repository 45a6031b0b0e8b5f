#include "TNwLed.h"

#include "SrColor.h"
#include "TNwLedShape.h"
#include "TPlantParam.h"
#include "TPlantView.h"
#include "TShapeRect.h"
#include "TSrBrush.h"
#include "TSrPen.h"

const TPropList &TNwLed::staticProperties()
{
    static const TPropList list = [] {
        TPropList l(TNwCustomShape::staticProperties());
        AddVid(l);
        AddParam(l);
        l.integer<TNwLed>(QStringLiteral("Mask"), &TNwLed::Mask, &TNwLed::SetMask, 0);
        l.integer<TNwLed>(QStringLiteral("Inv"), &TNwLed::Inv, &TNwLed::SetInv, 0);
        AddShape(l);
        AddText(l);
        AddTextAlign(l);
        AddPadding(l);
        AddRect(l);
        AddPen(l);
        AddBrush(l);
        AddFont(l);
        l.object<TNwLed>(QStringLiteral("Off"), &TNwLed::Off);
        l.object<TNwLed>(QStringLiteral("On"), &TNwLed::On);
        return l;
    }();
    return list;
}

TNwLed::TNwLed() : m_off(std::make_unique<TNwLedShape>()), m_on(std::make_unique<TNwLedShape>())
{
    SetShape(skRectangle);
    Pen()->SetColor(SrColors::Gray);
    Brush()->SetColor(SrColors::Silver);
    m_off->Pen()->SetColor(SrColors::Gray);
    m_off->Brush()->SetColor(SrColors::Silver);
    m_on->Pen()->SetColor(SrColors::Green);
    m_on->Brush()->SetColor(SrColors::Lime);
}

TNwLed::~TNwLed() = default;

void TNwLed::Assign(const TNwCustomShape &other)
{
    TNwCustomShape::Assign(other);
    if (auto *o = dynamic_cast<const TNwLed *>(&other)) {
        m_mask = o->m_mask;
        m_inv = o->m_inv;
        m_off->Assign(*o->m_off);
        m_on->Assign(*o->m_on);
    }
}

void TNwLed::Attach(TNwCanvas *canvas, QWidget *owner, bool buttonsEnabled)
{
    TNwCustomShape::Attach(canvas, owner, buttonsEnabled);
    for (TNwLedShape *look : {m_off.get(), m_on.get()}) {
        // The looks take the LED's placement without painting themselves.
        look->Attach(nullptr, owner, buttonsEnabled);
        look->SetTextAlign(TextAlign());
        look->SetPadding(Padding());
        look->Rect()->CopyFrom(*Rect());
        look->Attach(canvas, owner, buttonsEnabled);
    }
    m_view = FindView();
}

void TNwLed::UpdateValue()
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

void TNwLed::Paint()
{
    if (!Canvas())
        return;
    if (!m_valid) {
        PaintCommon();
        return;
    }
    TNwLedShape *look = m_state != 0 ? m_on.get() : m_off.get();
    look->Rect()->CopyFrom(*Rect());
    look->Paint();
}
