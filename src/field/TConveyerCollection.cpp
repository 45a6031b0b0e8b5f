/*
 * Holds the field's conveyors, every label creating a TConveyer, with lookup by index and a search
 * by ConvId.
 */
#include "TConveyerCollection.h"

#include "TConveyer.h"

const TPropList &TConveyerCollection::staticProperties()
{
    static const TPropList list(TSrTypedCollection::staticProperties());
    return list;
}

const TSrClassTable &TConveyerCollection::classTable() const
{
    static const TSrClassTable table =
        TSrClassTable().add<TConveyer>(QStringLiteral("conveyer")).fallback<TConveyer>();
    return table;
}

TConveyer *TConveyerCollection::conveyer(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return dynamic_cast<TConveyer *>(GetObjectItem(index));
}

TConveyer *TConveyerCollection::FindByConvId(int id) const
{
    // Linear search; with duplicate ConvIds only the first in list order is found.
    for (int i = 0; i < Count(); ++i)
        if (auto *c = conveyer(i); c && c->ConvId() == id)
            return c;
    return nullptr;
}
