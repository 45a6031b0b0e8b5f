#pragma once

#include "TNwButton.h"

#include <optional>

class TParamCollection;

// A button that asks for a number and writes it, scaled per conveyor, as the set value of their
// terminals ("param_button").
class TNwParamButton : public TNwButton
{
    SR_CLASS(TNwParamButton)
public:
    TNwParamButton();
    ~TNwParamButton() override;

    // The value proposed in the input dialog; it stays as it is after a click.
    double Task() const { return m_task; }
    void SetTask(double v) { m_task = v; }
    QString Title() const { return m_title; }
    void SetTitle(const QString &text) { m_title = text; }
    TParamCollection *Params() const { return m_params.get(); }

    void Assign(const TNwCustomShape &other) override;

    // The set value an entered text stands for, or none when the terminals must not get it: an
    // unreadable text counts as 0, and the value must be at least 0.001 and, scaled by every factor
    // to single precision, finite.
    std::optional<double> ReadValue(const QString &text) const;
    // Writes the value, scaled per conveyor, to the terminals.
    void WriteValue(double value);

protected:
    void Clicked() override;

private:
    double m_task = 0.0;
    QString m_title;
    std::unique_ptr<TParamCollection> m_params;
};
