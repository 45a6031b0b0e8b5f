#pragma once

#include <QColor>
#include <QPalette>

#include <optional>

// Colour values as configuration files store them: 0x00BBGGRR for an RGB colour (red in the low byte),
// 0xFF000000 + n for colour n of the desktop's scheme.
QColor ColorFromTColor(qint32 value);
qint32 TColorFromColor(const QColor &color);

// The palette role that stands for a scheme colour, or none for an RGB colour (and for the few scheme
// colours without a role of their own), so that widgets follow the desktop's palette.
std::optional<QPalette::ColorRole> ColorRoleFromTColor(qint32 value);
bool IsSystemTColor(qint32 value);

// Colour values that the workspace's defaults name.
namespace SrColors {
constexpr qint32 System = qint32(0xFF000000u);
constexpr qint32 BtnFace = qint32(0xFF00000Fu);
constexpr qint32 WindowText = qint32(0xFF000008u);
constexpr qint32 Black = 0x000000;
constexpr qint32 White = 0xFFFFFF;
constexpr qint32 Gray = 0x808080;
constexpr qint32 Silver = 0xC0C0C0;
constexpr qint32 Green = 0x008000;
constexpr qint32 Lime = 0x00FF00;
constexpr qint32 Red = 0x0000FF;
// Red in the low byte: rgb(r, g, b) as a stored value.
constexpr qint32 rgb(int r, int g, int b)
{
    return qint32((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
} // namespace SrColors
