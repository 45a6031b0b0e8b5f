/*
 * Turns the live value of the bound view into the shape's text. Attach finds the view and forgets
 * the shown value. Each UpdateValue maps the live value through Param, writes ErrorText when there
 * is none, skips a value equal bit for bit to the one shown, and otherwise formats it with a
 * Formatter that is built on first use and rebuilt once Format differs. A Formatter reads its
 * format once, either as a printf-like part spliced into the surrounding text or as a compiled
 * number pattern.
 */
#include "TNwDisplay.h"

#include "SrColor.h"
#include "TNumberPattern.h"
#include "TPlantParam.h"
#include "TPlantView.h"
#include "TShapeRect.h"
#include "TSrBrush.h"
#include "TSrPen.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>

const TPropList &TNwDisplay::staticProperties()
{
    // Built once, on the first call; Format and ErrorText sit between the padding and the
    // rectangle entries.
    static const TPropList list = [] {
        TPropList l(TNwCustomShape::staticProperties());
        AddVid(l);
        AddParam(l);
        AddShape(l);
        AddTextAlign(l);
        AddPadding(l);
        l.string<TNwDisplay>(QStringLiteral("Format"), &TNwDisplay::Format, &TNwDisplay::SetFormat);
        l.string<TNwDisplay>(QStringLiteral("ErrorText"), &TNwDisplay::ErrorText, &TNwDisplay::SetErrorText);
        AddRect(l);
        AddPen(l);
        AddBrush(l);
        AddFont(l);
        return l;
    }();
    return list;
}

TNwDisplay::TNwDisplay()
{
    SetShape(skRoundRect);
    SetTextAlign(taMidCenter);
    Pen()->SetColor(SrColors::Gray);
    Rect()->SetRx(8);
    Rect()->SetRy(8);
    Brush()->SetColor(SrColors::rgb(207, 231, 245));
}

void TNwDisplay::Assign(const TNwCustomShape &other)
{
    TNwCustomShape::Assign(other);
    // From a shape of another kind only the common fields come over, and this display keeps its
    // own format and error text.
    if (auto *o = dynamic_cast<const TNwDisplay *>(&other)) {
        m_format = o->m_format;
        m_errorText = o->m_errorText;
    }
}

void TNwDisplay::Attach(TNwCanvas *canvas, QWidget *owner, bool buttonsEnabled)
{
    TNwCustomShape::Attach(canvas, owner, buttonsEnabled);
    m_view = FindView();
    // The next UpdateValue then writes its text even if the value equals the one shown before
    // attaching.
    m_shown.reset();
}

void TNwDisplay::UpdateValue()
{
    const auto value =
        m_view && m_view->Live.IsValid() ? TPlantParam::DisplayValue(m_view->Live, Param()) : std::nullopt;
    // No view, an invalid live value or no display value for Param all give the error text;
    // forgetting the shown value makes a returning value be written again.
    if (!value) {
        m_shown.reset();
        SetText(m_errorText);
        return;
    }
    // Compared bit for bit: a NaN equals the NaN shown before.
    if (m_shown && std::memcmp(&*m_shown, &*value, sizeof(double)) == 0)
        return;
    m_shown = value;
    // Example: format "%.2f" and value 3.14159 give "3,14".
    if (!m_formatter || m_formatter->format != m_format)
        m_formatter.emplace(m_format);
    SetText(std::isnan(*value) ? QStringLiteral("---") : m_formatter->Format(*value));
}

QString TNwDisplay::FormatValue(const QString &format, double value)
{
    return Formatter(format).Format(value);
}

TNwDisplay::Formatter::Formatter(const QString &f) : format(f)
{
    // A printf-like pattern is never handed to printf: only a width, a precision and one of f, e, g, d
    // are read from it, and the rest is copied as text around the number.
    static const QRegularExpression printfPart(
        QStringLiteral("%(-)?(\\d{0,2})(?:\\.(\\d{1,2}))?([fFeEgGd])"));
    // Only the first match counts. Example: "T=%6.1f °C" gives right alignment, width 6, precision
    // 1, kind f, start 2 and length 5; a missing precision means 6.
    const QRegularExpressionMatch m = printfPart.match(format);
    printfLike = m.hasMatch();
    if (!printfLike) {
        pattern = TNumberPattern::Compiled(format);
        return;
    }
    leftAligned = !m.captured(1).isEmpty();
    width = m.captured(2).toInt();
    precision = m.captured(3).isEmpty() ? 6 : m.captured(3).toInt();
    kind = m.captured(4).at(0).toLatin1();
    start = m.capturedStart(0);
    length = m.capturedLength(0);
}

QString TNwDisplay::Formatter::Format(double value) const
{
    if (!printfLike)
        return pattern.Format(value);
    if (!std::isfinite(value))
        return QStringLiteral("---");
    QString number;
    // 'd' is clamped so that llround stays within long long. Example with "T=%6.1f °C" and
    // 3.14159: "3.1" becomes "3,1", is padded to "   3,1", and the result is "T=   3,1 °C".
    if (kind == 'd')
        number = QString::number(static_cast<qlonglong>(std::llround(std::clamp(value, -9.0e18, 9.0e18))));
    else // the decimal comma, as every other number of the workstation
        number = QString::number(value, kind, precision).replace(QLatin1Char('.'), QLatin1Char(','));
    if (number.size() < width)
        number = leftAligned ? number.leftJustified(width) : number.rightJustified(width);
    QString text = format;
    text.replace(start, length, number);
    text.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return text;
}
