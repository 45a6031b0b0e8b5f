/*
 * Command button: after a permitted click, it asks for confirmation when an Alert text is set. It
 * then walks its command list and sends each non-zero command code to the conveyor found by that
 * item's ConvId. Assign copies the alert and the commands on top of the base button's copy.
 */
#include "TNwCommandButton.h"

#include "TCommandCollection.h"
#include "TConveyer.h"
#include "TMsgBox.h"

const TPropList &TNwCommandButton::staticProperties()
{
    using C = TNwCommandButton;
    // The base list plus the button properties, Alert and Commands, built once.
    static const TPropList list = [] {
        TPropList l(TNwCustomShape::staticProperties());
        AddButtonProps(l);
        l.string<C>(QStringLiteral("Alert"), &C::Alert, &C::SetAlert);
        l.object<C>(QStringLiteral("Commands"), &C::Commands);
        return l;
    }();
    return list;
}

TNwCommandButton::TNwCommandButton() : m_commands(std::make_unique<TCommandCollection>()) {}

TNwCommandButton::~TNwCommandButton() = default;

void TNwCommandButton::Assign(const TNwCustomShape &other)
{
    TNwButton::Assign(other);
    if (auto *o = dynamic_cast<const TNwCommandButton *>(&other)) {
        m_alert = o->m_alert;
        m_commands->CopyFrom(*o->m_commands);
    }
}

void TNwCommandButton::Clicked()
{
    // Any answer but Ok, including closing the box, cancels every command.
    if (!m_alert.isEmpty() &&
        TMsgBox::show(Owner(), m_alert, QStringLiteral("Подтверждение"),
                      QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Warning) != QMessageBox::Ok)
        return;
    for (int i = 0; i < m_commands->Count(); ++i) {
        const TCommandItem *item = m_commands->item(i);
        // A zero code is skipped. An item whose conveyor is not found is skipped silently, and the
        // other items are still sent.
        if (item->Command() == 0)
            continue;
        if (TConveyer *conv = FindConveyer(item->ConvId()))
            conv->SendCommand(item->Command());
    }
}
