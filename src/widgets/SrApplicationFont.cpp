/*
 * Sets the whole application's font from a TSrFont and, when the font's colour is a plain RGB
 * value, also recolours the text roles of the application palette.
 */
#include "SrApplicationFont.h"

#include "SrColor.h"
#include "TSrFont.h"

#include <QApplication>
#include <QPalette>

void SrApplyApplicationFont(const TSrFont &font)
{
    QApplication::setFont(font.toQFont());
    // The font is applied first in any case; a colour with any bit of its top byte set (such as a
    // scheme colour) is not RGB and leaves the palette untouched.
    if ((static_cast<quint32>(font.Color()) & 0xFF000000u) != 0)
        return;
    const QColor color = ColorFromTColor(font.Color());
    QPalette palette = QApplication::palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::All, role, color);
    QApplication::setPalette(palette);
}
