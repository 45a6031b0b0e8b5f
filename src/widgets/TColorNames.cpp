/*
 * Converts between colour values and their names through one fixed table of value and name pairs.
 * All three lookups walk that table linearly in its written order, so the table alone decides
 * which name a value has, which value a name has, and the order in which names() lists them.
 */
#include "TColorNames.h"

#include <array>

namespace {
struct NamedColor
{
    quint32 value;
    const char *name;
};

// Scheme colours are this base plus a small number, so their top byte is set, which keeps them
// apart from any 0x00BBGGRR RGB value.
constexpr quint32 kScheme = 0xFF000000u;

// The table's order is also the order of names(), and the first entry that matches wins in both
// lookups.
constexpr std::array<NamedColor, 52> kColors{{
    {0x000000, "clBlack"},
    {0x000080, "clMaroon"},
    {0x008000, "clGreen"},
    {0x008080, "clOlive"},
    {0x800000, "clNavy"},
    {0x800080, "clPurple"},
    {0x808000, "clTeal"},
    {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"},
    {0x00FF00, "clLime"},
    {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},
    {0xFF00FF, "clFuchsia"},
    {0xFFFF00, "clAqua"},
    {0xFFFFFF, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"},
    {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"},
    {0xA4A0A0, "clMedGray"},
    {0x1FFFFFFF, "clNone"},
    {0x20000000, "clDefault"},
    {kScheme + 0, "clScrollBar"},
    {kScheme + 1, "clBackground"},
    {kScheme + 2, "clActiveCaption"},
    {kScheme + 3, "clInactiveCaption"},
    {kScheme + 4, "clMenu"},
    {kScheme + 5, "clWindow"},
    {kScheme + 6, "clWindowFrame"},
    {kScheme + 7, "clMenuText"},
    {kScheme + 8, "clWindowText"},
    {kScheme + 9, "clCaptionText"},
    {kScheme + 10, "clActiveBorder"},
    {kScheme + 11, "clInactiveBorder"},
    {kScheme + 12, "clAppWorkSpace"},
    {kScheme + 13, "clHighlight"},
    {kScheme + 14, "clHighlightText"},
    {kScheme + 15, "clBtnFace"},
    {kScheme + 16, "clBtnShadow"},
    {kScheme + 17, "clGrayText"},
    {kScheme + 18, "clBtnText"},
    {kScheme + 19, "clInactiveCaptionText"},
    {kScheme + 20, "clBtnHighlight"},
    {kScheme + 21, "cl3DDkShadow"},
    {kScheme + 22, "cl3DLight"},
    {kScheme + 23, "clInfoText"},
    {kScheme + 24, "clInfoBk"},
    {kScheme + 26, "clHotLight"},
    {kScheme + 27, "clGradientActiveCaption"},
    {kScheme + 28, "clGradientInactiveCaption"},
    {kScheme + 29, "clMenuHighlight"},
    {kScheme + 30, "clMenuBar"},
}};
} // namespace

QString TColorNames::nameOf(qint32 value)
{
    // Read as unsigned so that negative inputs still match the table. For example, -16777201 is
    // 0xFF00000F, which is kScheme + 15, clBtnFace.
    const auto u = static_cast<quint32>(value);
    for (const auto &c : kColors)
        if (c.value == u)
            return QString::fromLatin1(c.name);
    // Any value not in the table, such as an arbitrary RGB mix, has no name.
    return QString();
}

std::optional<qint32> TColorNames::valueOf(const QString &name)
{
    for (const auto &c : kColors)
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return static_cast<qint32>(c.value);
    return std::nullopt;
}

QStringList TColorNames::names()
{
    QStringList out;
    out.reserve(static_cast<qsizetype>(kColors.size()));
    for (const auto &c : kColors)
        out << QString::fromLatin1(c.name);
    return out;
}
