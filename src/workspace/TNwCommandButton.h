#pragma once

#include "TNwButton.h"

class TCommandCollection;

// A button that sends fixed command codes to the terminals of chosen conveyors ("command_button"),
// after the confirmation question Alert when there is one.
class TNwCommandButton : public TNwButton
{
    SR_CLASS(TNwCommandButton)
public:
    TNwCommandButton();
    ~TNwCommandButton() override;

    QString Alert() const { return m_alert; }
    void SetAlert(const QString &text) { m_alert = text; }
    TCommandCollection *Commands() const { return m_commands.get(); }

    void Assign(const TNwCustomShape &other) override;

protected:
    void Clicked() override;

private:
    QString m_alert;
    std::unique_ptr<TCommandCollection> m_commands;
};
