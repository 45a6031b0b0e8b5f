#pragma once

#include "TArmTabItem.h"

#include <QIcon>
#include <QList>
#include <QString>

#include <functional>

class QTabWidget;
class TArmFrame;
class TConvPlant;

// The workspace tabs, kept in arm.xml (root "Tabs", defaults left out). Their pages stand in the main
// window's page control next to the reports and charts pages.
class TArmTabCollection : public TSrOwnedCollection<TArmTabItem>
{
    SR_CLASS(TArmTabCollection)
public:
    // arm.xml of the project folder. Nothing is thrown: the loader's text is left in LastError.
    void LoadTabs();
    void SaveTabs();
    QString LastError() const { return m_lastError; }
    // Same, for any file (tests, imports); return the loader's text.
    QString LoadFromFile(const QString &path);
    QString SaveToFile(const QString &path);

    // Creates a page for every tab that has none, builds and places the frames' windows, moves the
    // pages to their TabIndex and shows page 0. Built a second time, it only re-places. Each page shows
    // the picture of images that its tab's ImageIndex names, none for -1 or an index beyond the list.
    void BuildTabs(QTabWidget *pages, const QList<QIcon> &images = {});
    // The frame operations, tabs in order, frames in order.
    void ApplySettings();
    void Refresh();
    void ShiftChanged();
    // One refresh tick: the plant's views take the live conveyor data, then every frame shows it.
    void RefreshWorkspace(TConvPlant *plant);

    // Every frame of every tab, in order.
    void ForEachFrame(const std::function<void(TArmFrame *)> &visit) const;

private:
    QString load(const QString &path);
    QString save(const QString &path);

    QString m_lastError;
};
