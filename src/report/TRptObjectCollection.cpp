/*
 * Tells the collection's loader which object class to build for each label, with texts as the
 * fallback for any other label. It also gives typed access to the stored objects.
 */
#include "TRptObjectCollection.h"

#include "TRptCross.h"
#include "TRptLine.h"
#include "TRptPicture.h"
#include "TRptText.h"

const TPropList &TRptObjectCollection::staticProperties()
{
    static const TPropList list(TSrCollection::staticProperties());
    return list;
}

const TSrClassTable &TRptObjectCollection::classTable() const
{
    static const TSrClassTable table = TSrClassTable()
                                           .add<TRptText>(QStringLiteral("text"))
                                           .add<TRptLine>(QStringLiteral("line"))
                                           .add<TRptPicture>(QStringLiteral("picture"))
                                           .add<TRptCross>(QStringLiteral("cross"))
                                           .fallback<TRptText>();
    return table;
}

TRptObject *TRptObjectCollection::ObjectAt(int index) const
{
    // Both an index out of range and an item that is no band object give null.
    if (index < 0 || index >= Count())
        return nullptr;
    return dynamic_cast<TRptObject *>(GetObjectItem(index));
}
