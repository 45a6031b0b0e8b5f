#pragma once

#include "TNwCustomShape.h"

#include <optional>

// One live value of a view as text ("display"). Only its text area is redrawn, and only when the text
// changed.
class TNwDisplay : public TNwCustomShape
{
    SR_CLASS(TNwDisplay)
public:
    TNwDisplay();

    QString Format() const { return m_format; }
    void SetFormat(const QString &v)
    {
        m_format = v;
        m_shown.reset();
    }
    QString ErrorText() const { return m_errorText; }
    void SetErrorText(const QString &v)
    {
        m_errorText = v;
        m_shown.reset();
    }

    void Assign(const TNwCustomShape &other) override;
    void UpdateValue() override;
    void Attach(TNwCanvas *canvas, QWidget *owner, bool buttonsEnabled) override;

    // A value as the display writes it: number patterns ("0.00") and, for patterns written the other
    // way ("%.2f", "%6.1f", "%d"), the fixed-point number they ask for.
    static QString FormatValue(const QString &format, double value);

private:
    QString m_format = QStringLiteral("%.2f");
    QString m_errorText;
    TPlantView *m_view = nullptr;
    // The value whose text is shown: the same value again needs no formatting.
    std::optional<double> m_shown;
};
