#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The named colours of configuration files and the editor: the basic RGB colours (clRed, ...) and the
// desktop scheme's colours (clBtnFace, ...), whose values are 0xFF000000 + the scheme colour number.
class TColorNames
{
public:
    // Name of a colour value, or empty when it has none.
    static QString nameOf(qint32 value);
    // Value of a colour name, ignoring letter case.
    static std::optional<qint32> valueOf(const QString &name);
    // Every name in table order: RGB colours first, then the scheme's colours.
    static QStringList names();
};
