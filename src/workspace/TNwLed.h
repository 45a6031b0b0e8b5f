#pragma once

#include "TNwCustomShape.h"

#include <memory>

class TNwLedShape;

// An indicator ("led"): while the view has data it shows On when (value XOR Inv) AND Mask is not 0
// and Off otherwise; without data it shows its own look. It draws only when its state changes.
class TNwLed : public TNwCustomShape
{
    SR_CLASS(TNwLed)
public:
    TNwLed();
    ~TNwLed() override;

    int Mask() const { return m_mask; }
    void SetMask(int v) { m_mask = v; }
    int Inv() const { return m_inv; }
    void SetInv(int v) { m_inv = v; }
    TNwLedShape *Off() const { return m_off.get(); }
    TNwLedShape *On() const { return m_on.get(); }

    bool Valid() const { return m_valid; }
    int State() const { return m_state; }

    void Assign(const TNwCustomShape &other) override;
    void Paint() override;
    void UpdateValue() override;
    void Attach(TNwCanvas *canvas, QWidget *owner, bool buttonsEnabled) override;

private:
    int m_mask = 0;
    int m_inv = 0;
    std::unique_ptr<TNwLedShape> m_off;
    std::unique_ptr<TNwLedShape> m_on;
    bool m_valid = false;
    int m_state = 0;
    TPlantView *m_view = nullptr;
};
