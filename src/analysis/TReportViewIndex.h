#pragma once

#include <unordered_map>
#include <vector>

class TConvPlant;
class TConvView;
class TPlantView;
class TSummView;

// The views of the report plant, taken when a data set starts: its rows then find a view by position
// or by ConvId without walking and casting the plant's collection for every row and every cell.
class TReportViewIndex
{
public:
    void Load(const TConvPlant *plant);
    int Count() const { return static_cast<int>(m_views.size()); }
    TPlantView *At(int index) const
    {
        return valid(index) ? m_views[static_cast<std::size_t>(index)].view : nullptr;
    }
    TConvView *Conv(int index) const
    {
        return valid(index) ? m_views[static_cast<std::size_t>(index)].conv : nullptr;
    }
    TSummView *Summ(int index) const
    {
        return valid(index) ? m_views[static_cast<std::size_t>(index)].summ : nullptr;
    }
    // The first conveyor view with that ConvId, as the plant's own search finds it.
    TConvView *FindConv(int convId) const;

private:
    bool valid(int index) const { return index >= 0 && index < Count(); }
    struct Entry
    {
        TPlantView *view = nullptr;
        TConvView *conv = nullptr;
        TSummView *summ = nullptr;
    };
    std::vector<Entry> m_views;
    std::unordered_map<int, TConvView *> m_byConvId;
};
