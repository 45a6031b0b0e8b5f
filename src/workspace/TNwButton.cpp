/*
 * Shape that carries a push-button control placed over the scheme. The control's position is its
 * own rectangle offset by the shape's rectangle, and it is recomputed whenever either rectangle
 * changes or the shape is attached. A press of the control goes through Click, which checks the
 * attach-time enable flag and the workspace right before calling the virtual Clicked, so
 * subclasses decide what a press does. FindConveyer lets them reach a conveyor of the current
 * plant's field by id.
 */
#include "TNwButton.h"

#include "TButton1.h"
#include "TConvField.h"
#include "TConvPlant.h"
#include "TConveyerCollection.h"
#include "TShapeRect.h"
#include "TWorkspace.h"

const TPropList &TNwButton::staticProperties()
{
    // Built once, on the first call, from the base shape's list plus the button properties; later
    // calls return the same list.
    static const TPropList list = [] {
        TPropList l(TNwCustomShape::staticProperties());
        AddButtonProps(l);
        return l;
    }();
    return list;
}

void TNwButton::AddButtonProps(TPropList &l)
{
    AddBoxedText(l);
    l.object<TNwButton>(QStringLiteral("ButtonRect"), &TNwButton::ButtonRect);
    l.object<TNwButton>(QStringLiteral("Button"), &TNwButton::Button);
}

TNwButton::TNwButton()
    : m_buttonRect(std::make_unique<TShapeRect>(0, 0, 60, 30)), m_button(std::make_unique<TButton1>())
{
    // A moved shape takes its control along.
    Rect()->OnChange = [this, repaint = Rect()->OnChange] {
        // The handler that was there before is captured by value and then replaced, so the base
        // class's repaint still runs first; the check skips an empty handler.
        if (repaint)
            repaint();
        PlaceButton();
    };
    m_buttonRect->OnChange = [this] { PlaceButton(); };
    m_button->OnClick = [this] { Click(); };
}

TNwButton::~TNwButton() = default;

void TNwButton::Assign(const TNwCustomShape &other)
{
    TNwCustomShape::Assign(other);
    if (auto *o = dynamic_cast<const TNwButton *>(&other)) {
        m_button->AssignLook(*o->m_button);
        m_buttonRect->CopyFrom(*o->m_buttonRect);
    }
    // Re-attaching with this shape's own owner and enable flag parents, enables and places the
    // copied control.
    Attach(Canvas(), Owner(), ButtonsEnabled());
}

void TNwButton::Attach(TNwCanvas *canvas, QWidget *owner, bool buttonsEnabled)
{
    TNwCustomShape::Attach(canvas, owner, buttonsEnabled);
    m_button->SetParentWindow(owner);
    m_button->SetEnabled(buttonsEnabled);
    PlaceButton();
}

void TNwButton::PlaceButton()
{
    // Both rectangles are kept within a picture's reach, so that their sum stays within int.
    m_button->SetBounds(m_buttonRect->Bounds().translated(Rect()->Bounds().topLeft()));
}

void TNwButton::Click()
{
    if (!ButtonsEnabled() || !TWorkspace::HasRight(TWorkspace::kRightButtons))
        return;
    Clicked();
}

TConveyer *TNwButton::FindConveyer(int convId)
{
    TConvPlant *plant = TWorkspace::Plant();
    TConvField *field = plant ? plant->Field() : nullptr;
    return field && field->Convs() ? field->Convs()->FindByConvId(convId) : nullptr;
}
