#pragma once

#include <QString>

// Identity texts of the program: the main window's caption, the report variable "Soft" and the About
// window read them here. They are compiled into the executable; another file has none.
class TFileVerInfo
{
public:
    explicit TFileVerInfo(const QString &path = QString());

    QString ProductName, ProductVersion, CompanyName, FileName, FileVersion, FileDescription, LegalCopyright;

    static const TFileVerInfo &Instance();
};
