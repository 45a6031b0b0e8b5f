/*
 * Holds the process-wide plant pointer and rights source. Both start empty, so ViewByVid gives
 * null and Rights gives 0 until set.
 */
#include "TWorkspace.h"

#include "TConvPlant.h"
#include "TPlantViewCollection.h"

#include <QPointer>

namespace {
TConvPlant *g_plant = nullptr;
TWorkspace::TRightsSource &rightsSource()
{
    static TWorkspace::TRightsSource source;
    return source;
}
} // namespace

TConvPlant *TWorkspace::Plant()
{
    return g_plant;
}

void TWorkspace::SetPlant(TConvPlant *plant)
{
    g_plant = plant;
}

TPlantView *TWorkspace::ViewByVid(int vid)
{
    if (!g_plant || !g_plant->Conveyers())
        return nullptr;
    // Vid 1 names the view at index 0.
    return g_plant->Conveyers()->ViewAt(vid - 1);
}

void TWorkspace::SetRightsSource(TRightsSource source)
{
    rightsSource() = std::move(source);
}

quint32 TWorkspace::Rights()
{
    const auto &source = rightsSource();
    return source ? source() : 0u;
}

bool TWorkspace::HasRight(int bit)
{
    // Bits outside 0..31 answer false and are never shifted. With rights 0x10, bit 4 answers true.
    return bit >= 0 && bit < 32 && ((Rights() >> bit) & 1u);
}
