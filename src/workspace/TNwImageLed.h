#pragma once

#include "TNwImage.h"

#include <memory>

// An image that switches between two pictures ("imageled"): On while (value XOR Inv) AND Mask is not
// 0, Off while it is 0, and its own picture while the view has no data.
class TNwImageLed : public TNwImage
{
    SR_CLASS(TNwImageLed)
public:
    TNwImageLed();
    ~TNwImageLed() override;

    int Mask() const { return m_mask; }
    void SetMask(int v) { m_mask = v; }
    int Inv() const { return m_inv; }
    void SetInv(int v) { m_inv = v; }
    TNwImage *Off() const { return m_off.get(); }
    TNwImage *On() const { return m_on.get(); }

    bool Valid() const { return m_valid; }
    int State() const { return m_state; }

    void Assign(const TNwCustomShape &other) override;
    void Paint() override;
    void UpdateValue() override;
    void Attach(TNwCanvas *canvas, QWidget *owner, bool buttonsEnabled) override;

private:
    int m_mask = 0;
    int m_inv = 0;
    std::unique_ptr<TNwImage> m_off;
    std::unique_ptr<TNwImage> m_on;
    bool m_valid = false;
    int m_state = 0;
    TPlantView *m_view = nullptr;
};
