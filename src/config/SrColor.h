#pragma once

#include <QColor>

// Colour values as configuration files store them: 0x00BBGGRR for an RGB colour (red in the low byte),
// 0xFF000000 + n for colour n of the desktop's scheme.
QColor ColorFromTColor(qint32 value);
qint32 TColorFromColor(const QColor &color);
