/*
 * Creates terminal drivers by their label in the field file, with TDravel for unknown labels, and
 * hands them out by index.
 */
#include "TConvTermCollection.h"

#include "TDravel25.h"
#include "TDravelUsd.h"

const TPropList &TConvTermCollection::staticProperties()
{
    static const TPropList list(TSrTypedCollection::staticProperties());
    return list;
}

const TSrClassTable &TConvTermCollection::classTable() const
{
    static const TSrClassTable table = TSrClassTable()
                                           .add<TDravel25>(QStringLiteral("dravel-25"))
                                           .add<TDravelUsd>(QStringLiteral("dravel-usd"))
                                           .fallback<TDravel>();
    return table;
}

TDravel *TConvTermCollection::GetTerm(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    // An item that is not a TDravel gives none, like an index outside the list.
    return dynamic_cast<TDravel *>(GetObjectItem(index));
}
