/*
 * Asks for a set value when clicked, checks it, and writes it multiplied by each item's factor to
 * the conveyor that item names. ReadValue does the checking, WriteValue the writing, and Clicked
 * joins them behind the input dialog.
 */
#include "TNwParamButton.h"

#include "SrInputDialog.h"
#include "SrPropText.h"
#include "TConveyer.h"
#include "TMsgBox.h"
#include "TParamCollection.h"

#include <cmath>
#include <limits>

const TPropList &TNwParamButton::staticProperties()
{
    using C = TNwParamButton;
    static const TPropList list = [] {
        TPropList l(TNwCustomShape::staticProperties());
        AddButtonProps(l);
        l.real<C>(QStringLiteral("Task"), &C::Task, &C::SetTask);
        l.string<C>(QStringLiteral("Title"), &C::Title, &C::SetTitle);
        l.object<C>(QStringLiteral("Params"), &C::Params);
        return l;
    }();
    return list;
}

TNwParamButton::TNwParamButton() : m_params(std::make_unique<TParamCollection>()) {}

TNwParamButton::~TNwParamButton() = default;

void TNwParamButton::Assign(const TNwCustomShape &other)
{
    TNwButton::Assign(other);
    // Task, Title and the item list are copied only from another parameter button.
    if (auto *o = dynamic_cast<const TNwParamButton *>(&other)) {
        m_task = o->m_task;
        m_title = o->m_title;
        m_params->CopyFrom(*o->m_params);
    }
}

std::optional<double> TNwParamButton::ReadValue(const QString &text) const
{
    double value = 0.0;
    // For example, "abc" reads as 0 and is then rejected, like any value under 0.001.
    if (!SrStrToFloat(text, &value))
        value = 0.0;
    // A NaN fails every comparison, so the test is written to let only real numbers through.
    if (!(std::isfinite(value) && value >= 0.001))
        return std::nullopt;
    // Checked before the conversion: a double beyond the single range has no single value at all.
    for (int i = 0; i < m_params->Count(); ++i)
        if (!(std::fabs(value * m_params->item(i)->Param()) <= double(std::numeric_limits<float>::max())))
            return std::nullopt;
    // Reached only when every item's scaled value fits in a single. A value of 1e30 with a factor
    // of 1e10 gives 1e40 and is rejected; with no items, every finite value from 0.001 up passes.
    return value;
}

void TNwParamButton::WriteValue(double value)
{
    for (int i = 0; i < m_params->Count(); ++i) {
        const TParamItem *item = m_params->item(i);
        // Items whose conveyor is not found are skipped without notice. Each of the others gets
        // the value times its own factor.
        if (TConveyer *conv = FindConveyer(item->ConvId()))
            conv->SetParameter(float(value * item->Param()));
    }
}

void TNwParamButton::Clicked()
{
    bool ok = false;
    // The dialog proposes Task, and cancelling writes nothing.
    const QString text =
        SrInputText(Owner(), QStringLiteral("Ввод значения"), m_title, SrFloatToStr(m_task), &ok);
    if (!ok)
        return;
    const std::optional<double> value = ReadValue(text);
    // A rejected value shows an error and is written to no conveyor.
    if (!value) {
        TMsgBox::error(Owner(), QStringLiteral("Некорректное значение"));
        return;
    }
    WriteValue(*value);
}
