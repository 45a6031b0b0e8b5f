#include "SrColor.h"

#include <QGuiApplication>
#include <QPalette>

namespace {
// The desktop scheme's colours by their classic numbers, taken from the application palette.
QColor systemColor(int n)
{
    const QPalette pal = QGuiApplication::palette();
    switch (n) {
    case 0: // scroll bar
        return pal.color(QPalette::Button);
    case 1: // background
        return pal.color(QPalette::Window);
    case 2:  // active caption
    case 13: // highlight
        return pal.color(QPalette::Highlight);
    case 14: // highlight text
    case 9:  // caption text
        return pal.color(QPalette::HighlightedText);
    case 4:  // menu
    case 15: // button face
        return pal.color(QPalette::Button);
    case 5: // window
        return pal.color(QPalette::Base);
    case 6: // window frame
        return pal.color(QPalette::Shadow);
    case 7: // menu text
    case 8: // window text
        return pal.color(QPalette::WindowText);
    case 16: // button shadow
        return pal.color(QPalette::Dark);
    case 17: // grey text
        return pal.color(QPalette::Disabled, QPalette::Text);
    case 18: // button text
        return pal.color(QPalette::ButtonText);
    case 20: // button highlight
        return pal.color(QPalette::Light);
    case 23: // info text
        return pal.color(QPalette::ToolTipText);
    case 24: // info background
        return pal.color(QPalette::ToolTipBase);
    case 26: // hot light
        return pal.color(QPalette::Link);
    default:
        return pal.color(QPalette::Window);
    }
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
