/*
 * Holds the views of a plant and creates each stored item by its class name. "conveyer" makes a
 * TConvView, "summator" a TSummView, and any other name a plain TPlantView. The lookups return
 * null for an out-of-range index or when nothing matches.
 */
#include "TPlantViewCollection.h"

#include "TConvView.h"
#include "TSummView.h"

const TPropList &TPlantViewCollection::staticProperties()
{
    static const TPropList list(TSrCollection::staticProperties());
    return list;
}

const TSrClassTable &TPlantViewCollection::classTable() const
{
    static const TSrClassTable table = TSrClassTable()
                                           .add<TConvView>(QStringLiteral("conveyer"))
                                           .add<TSummView>(QStringLiteral("summator"))
                                           .fallback<TPlantView>();
    return table;
}

TPlantView *TPlantViewCollection::ViewAt(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    // dynamic_cast gives null when the item is not a TPlantView.
    return dynamic_cast<TPlantView *>(GetObjectItem(index));
}

TConvView *TPlantViewCollection::FindConvView(int convId) const
{
    for (int i = 0; i < Count(); ++i) {
        // Items that are not conveyor views cast to null and are passed over.
        auto *view = dynamic_cast<TConvView *>(GetObjectItem(i));
        if (view && view->ConvId() == convId)
            return view;
    }
    return nullptr;
}
