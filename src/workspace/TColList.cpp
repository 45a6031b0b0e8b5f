/*
 * Adds no stored properties of its own and resolves every column's view in display order.
 */
#include "TColList.h"

const TPropList &TColList::staticProperties()
{
    static const TPropList list(TSrPlainCollection::staticProperties());
    return list;
}

void TColList::ResolveViews()
{
    // Columns are visited by index, each on its own.
    for (int i = 0; i < Count(); ++i)
        item(i)->ResolveView();
}
