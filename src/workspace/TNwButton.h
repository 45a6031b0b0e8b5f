#pragma once

#include "TNwCustomShape.h"

#include <memory>

class TButton1;
class TConveyer;

// Common base of the command and parameter buttons: a shape that carries a push button control over
// the scheme. A plain one is written with the label "shape".
class TNwButton : public TNwCustomShape
{
    SR_CLASS(TNwButton)
public:
    TNwButton();
    ~TNwButton() override;

    // Position and size of the control relative to the shape's Left and Top.
    TShapeRect *ButtonRect() const { return m_buttonRect.get(); }
    TButton1 *Button() const { return m_button.get(); }

    void Assign(const TNwCustomShape &other) override;
    void Attach(TNwCanvas *canvas, QWidget *owner, bool buttonsEnabled) override;

    // Moves the control to ButtonRect shifted by the shape's position.
    void PlaceButton();
    // What a click of the control does: nothing unless the shape was attached with buttons enabled
    // and the operator at the desk holds the command right now (rights can change while a scheme
    // stays open).
    void Click();

protected:
    static void AddButtonProps(TPropList &list);
    virtual void Clicked() {}
    // The field's conveyor with this ConvId, or none.
    static TConveyer *FindConveyer(int convId);

private:
    std::unique_ptr<TShapeRect> m_buttonRect;
    std::unique_ptr<TButton1> m_button;
};
