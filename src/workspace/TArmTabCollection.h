#pragma once

#include <QString>

class QTabWidget;
class TConvPlant;

// Workspace tabs loaded from arm.xml. Placeholder: holds no tabs.
class TArmTabCollection
{
public:
    void LoadTabs();
    QString LastError() const { return m_lastError; }
    void BuildTabs(QTabWidget *pages);
    void RefreshWorkspace(TConvPlant *plant);
    void ApplySettings();

private:
    QString m_lastError;
};
