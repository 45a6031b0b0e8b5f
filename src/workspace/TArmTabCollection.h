#pragma once

#include <QString>

class QTabWidget;
class TConvPlant;

// Workspace tabs loaded from arm.xml. The tabs themselves are not built yet: holds none, but the refresh
// tick already brings the plant up to date.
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
