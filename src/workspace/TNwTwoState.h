#pragma once

#include "TPlantParam.h"
#include "TPlantView.h"
#include "TShapeRect.h"

#include <memory>

class TNwCanvas;
class QWidget;

// What a led and an image led share: while the view has data the shape shows its On look when
// (value XOR Inv) AND Mask is not 0 and its Off look otherwise; without data it shows itself. It draws
// only when that state changes. Base is the shape drawn without data, Look the class of the two looks.
template<class Base, class Look> class TNwTwoState : public Base
{
public:
    TNwTwoState() : m_off(std::make_unique<Look>()), m_on(std::make_unique<Look>()) {}

    int Mask() const { return m_mask; }
    void SetMask(int v) { m_mask = v; }
    int Inv() const { return m_inv; }
    void SetInv(int v) { m_inv = v; }
    Look *Off() const { return m_off.get(); }
    Look *On() const { return m_on.get(); }

    bool Valid() const { return m_valid; }
    int State() const { return m_state; }

    void Assign(const TNwCustomShape &other) override
    {
        Base::Assign(other);
        if (auto *o = dynamic_cast<const TNwTwoState *>(&other)) {
            m_mask = o->m_mask;
            m_inv = o->m_inv;
            m_off->Assign(*o->m_off);
            m_on->Assign(*o->m_on);
        }
    }

    void UpdateValue() override
    {
        const bool valid = m_view && m_view->Live.IsValid();
        const quint32 a = valid ? TPlantParam::LedValue(m_view->Live, this->Param()) : 0u;
        const int s = int((a ^ quint32(m_inv)) & quint32(m_mask));
        if (valid == m_valid && s == m_state)
            return;
        m_valid = valid;
        m_state = s;
        Paint();
    }

    void Paint() override
    {
        if (!this->Canvas())
            return;
        if (!m_valid) {
            PaintWithoutData();
            return;
        }
        Look *look = m_state != 0 ? m_on.get() : m_off.get();
        look->Rect()->CopyFrom(*this->Rect());
        look->Paint();
    }

protected:
    virtual void PaintWithoutData() = 0;
    // After the shape itself was attached: the view it shows, looked up again.
    void FindOwnView() { m_view = this->FindView(); }

private:
    int m_mask = 0;
    int m_inv = 0;
    std::unique_ptr<Look> m_off;
    std::unique_ptr<Look> m_on;
    bool m_valid = false;
    int m_state = 0;
    TPlantView *m_view = nullptr;
};
