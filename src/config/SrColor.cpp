#include "SrColor.h"

#include <QGuiApplication>
#include <QPalette>

namespace {
struct TRoleOf
{
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// The desktop scheme's colours by their classic numbers, as roles of the application palette.
std::optional<TRoleOf> systemRole(int n)
{
    using P = QPalette;
    switch (n) {
    case 0:  // scroll bar
    case 4:  // menu
    case 15: // button face
        return TRoleOf{P::Active, P::Button};
    case 1: // background
        return TRoleOf{P::Active, P::Window};
    case 2:  // active caption
    case 13: // highlight
        return TRoleOf{P::Active, P::Highlight};
    case 9:  // caption text
    case 14: // highlight text
        return TRoleOf{P::Active, P::HighlightedText};
    case 5: // window
        return TRoleOf{P::Active, P::Base};
    case 6: // window frame
        return TRoleOf{P::Active, P::Shadow};
    case 7: // menu text
    case 8: // window text
        return TRoleOf{P::Active, P::WindowText};
    case 16: // button shadow
        return TRoleOf{P::Active, P::Dark};
    case 17: // grey text
        return TRoleOf{P::Disabled, P::Text};
    case 18: // button text
        return TRoleOf{P::Active, P::ButtonText};
    case 20: // button highlight
        return TRoleOf{P::Active, P::Light};
    case 21: // 3D dark shadow
        return TRoleOf{P::Active, P::Shadow};
    case 22: // 3D light
        return TRoleOf{P::Active, P::Midlight};
    case 23: // info text
        return TRoleOf{P::Active, P::ToolTipText};
    case 24: // info background
        return TRoleOf{P::Active, P::ToolTipBase};
    case 26: // hot light
        return TRoleOf{P::Active, P::Link};
    default:
        return std::nullopt;
    }
}

QColor systemColor(int n)
{
    const QPalette pal = QGuiApplication::palette();
    if (const auto r = systemRole(n))
        return pal.color(r->group, r->role);
    return pal.color(QPalette::Window);
}

} // namespace

QColor ColorFromTColor(qint32 value)
{
    const auto u = static_cast<quint32>(value);
    if ((u & 0xFF000000u) == 0xFF000000u)
        return systemColor(static_cast<int>(u & 0xFFu));
    return QColor(static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF),
                  static_cast<int>((u >> 16) & 0xFF));
}

qint32 TColorFromColor(const QColor &color)
{
    return static_cast<qint32>(static_cast<quint32>(color.red()) |
                               (static_cast<quint32>(color.green()) << 8) |
                               (static_cast<quint32>(color.blue()) << 16));
}

bool IsSystemTColor(qint32 value)
{
    return (static_cast<quint32>(value) & 0xFF000000u) == 0xFF000000u;
}

std::optional<QPalette::ColorRole> ColorRoleFromTColor(qint32 value)
{
    if (!IsSystemTColor(value))
        return std::nullopt;
    const auto r = systemRole(static_cast<int>(static_cast<quint32>(value) & 0xFFu));
    if (!r || r->group != QPalette::Active)
        return std::nullopt;
    return r->role;
}
