#include "TArmTabCollection.h"

void TArmTabCollection::LoadTabs() {}

void TArmTabCollection::BuildTabs(QTabWidget *) {}

void TArmTabCollection::RefreshWorkspace(TConvPlant *) {}

void TArmTabCollection::ApplySettings() {}
