#pragma once

#include "TIniFile.h"

#include <QString>

class QWidget;

// Placement of windows between runs (ConvSpace.ini): one section per window, named after its object
// name, with Left, Top, Height, Width and Maximized. Every value is written to the file at once, as the
// profile functions of Windows do, so that the file is complete whenever the process ends.
class TSpaceSetup
{
public:
    // An empty path means the executable's path with the extension ".ini".
    explicit TSpaceSetup(const QString &path);
    ~TSpaceSetup();

    QString path() const { return m_ini.path(); }

    // Bounds from the file (each defaulting to the window's own), then maximised when the file says so.
    void RestoreForm(QWidget *window);
    // Maximized always; the bounds only for a normal window, so that a maximised or minimised window
    // keeps the normal bounds it had before. Never reports a failure.
    void SaveForm(QWidget *window);

private:
    void writeNow(const QString &section, const QString &key, const QString &value);

    TIniFile m_ini;
};
