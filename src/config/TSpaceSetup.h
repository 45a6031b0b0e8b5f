#pragma once

#include <QString>

class QWidget;

// Window placement store (ConvSpace.ini). Placeholder: restores and saves nothing yet.
class TSpaceSetup
{
public:
    explicit TSpaceSetup(const QString &path);
    void RestoreForm(QWidget *window);
    void SaveForm(QWidget *window);

private:
    QString m_path;
};
