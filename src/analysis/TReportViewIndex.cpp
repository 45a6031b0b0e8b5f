/*
 * Caches the plant's views with their conveyor and summary casts, and a map from ConvId to
 * conveyor view. Each Load rebuilds both from scratch.
 */
#include "TReportViewIndex.h"

#include "TConvPlant.h"
#include "TConvView.h"
#include "TPlantViewCollection.h"
#include "TSummView.h"

void TReportViewIndex::Load(const TConvPlant *plant)
{
    m_views.clear();
    m_byConvId.clear();
    if (!plant)
        return;
    const TPlantViewCollection *views = plant->Conveyers();
    m_views.reserve(static_cast<std::size_t>(views->Count()));
    for (int i = 0; i < views->Count(); ++i) {
        Entry e;
        e.view = views->ViewAt(i);
        e.conv = dynamic_cast<TConvView *>(e.view);
        e.summ = dynamic_cast<TSummView *>(e.view);
        if (e.conv)
            m_byConvId.emplace(e.conv->ConvId(), e.conv); // the first one stays
        m_views.push_back(e);
    }
}

TConvView *TReportViewIndex::FindConv(int convId) const
{
    const auto it = m_byConvId.find(convId);
    return it == m_byConvId.end() ? nullptr : it->second;
}
