/*
 * Stores each command item's ConvId and Command, and copies a whole command list from another
 * list.
 */
#include "TCommandCollection.h"

const TPropList &TCommandItem::staticProperties()
{
    using C = TCommandItem;
    static const TPropList list = TPropList(TSrCollectionItem::staticProperties())
                                      .integer<C>(QStringLiteral("ConvId"), &C::ConvId, &C::SetConvId, 0)
                                      .integer<C>(QStringLiteral("Command"), &C::Command, &C::SetCommand, 0);
    return list;
}

const TPropList &TCommandCollection::staticProperties()
{
    static const TPropList list(TSrPlainCollection::staticProperties());
    return list;
}

void TCommandCollection::CopyFrom(const TCommandCollection &other)
{
    // Copying into itself would clear the source before reading it, leaving the list empty.
    if (&other == this)
        return;
    // Only ConvId and Command travel. New items are made by add(), so this list keeps ownership of
    // them.
    Clear();
    for (int i = 0; i < other.Count(); ++i) {
        TCommandItem *item = add();
        item->SetConvId(other.item(i)->ConvId());
        item->SetCommand(other.item(i)->Command());
    }
}
