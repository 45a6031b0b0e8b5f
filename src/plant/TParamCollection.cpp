/*
 * Property tables for the parameter-button conveyor list. Each item publishes ConvId (default 0)
 * and Param, and the collection adds nothing to its base's table. CopyFrom rebuilds a list value
 * by value.
 */
#include "TParamCollection.h"

const TPropList &TParamItem::staticProperties()
{
    using C = TParamItem;
    static const TPropList list = TPropList(TSrCollectionItem::staticProperties())
                                      .integer<C>(QStringLiteral("ConvId"), &C::ConvId, &C::SetConvId, 0)
                                      .real<C>(QStringLiteral("Param"), &C::Param, &C::SetParam);
    return list;
}

const TPropList &TParamCollection::staticProperties()
{
    static const TPropList list(TSrPlainCollection::staticProperties());
    return list;
}

void TParamCollection::CopyFrom(const TParamCollection &other)
{
    // Self-copy returns early, because Clear() would otherwise empty other before it is read.
    if (&other == this)
        return;
    Clear();
    for (int i = 0; i < other.Count(); ++i) {
        TParamItem *item = add();
        item->SetConvId(other.item(i)->ConvId());
        item->SetParam(other.item(i)->Param());
    }
}
