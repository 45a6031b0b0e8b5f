#pragma once

#include "TNumberPattern.h"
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
        m_formatter.reset();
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

    // A format read once: the printf-like part of it, or the compiled number pattern.
    struct Formatter
    {
        explicit Formatter(const QString &format);
        QString Format(double value) const;

        QString format;
        bool printfLike = false;
        bool leftAligned = false;
        int width = 0;
        int precision = 6;
        char kind = 'f';
        qsizetype start = 0;  // where the printf-like part stands in the format
        qsizetype length = 0; // and its length
        TNumberPattern::Compiled pattern;
    };

private:
    QString m_format = QStringLiteral("%.2f");
    QString m_errorText;
    TPlantView *m_view = nullptr;
    // The value whose text is shown: the same value again needs no formatting.
    std::optional<double> m_shown;
    // The format, read when a value is first written with it: every display writes on every tick.
    std::optional<Formatter> m_formatter;
};
