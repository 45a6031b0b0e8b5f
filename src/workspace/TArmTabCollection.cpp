#include "TArmTabCollection.h"

#include "TConvPlant.h"

void TArmTabCollection::LoadTabs() {}

void TArmTabCollection::BuildTabs(QTabWidget *) {}

void TArmTabCollection::RefreshWorkspace(TConvPlant *plant)
{
    // The plant's views take the live conveyor data first; the tabs that show them come after.
    if (plant)
        plant->UpdateLive();
}

void TArmTabCollection::ApplySettings() {}
