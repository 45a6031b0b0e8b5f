/*
 * Turns configured labels into port classes and hands the items back as TVesPort.
 */
#include "TVesPortCollection.h"

#include "TVesPortMBRTU.h"
#include "TVesPortMBTCP.h"

const TPropList &TVesPortCollection::staticProperties()
{
    static const TPropList list(TSrTypedCollection::staticProperties());
    return list;
}

const TSrClassTable &TVesPortCollection::classTable() const
{
    static const TSrClassTable table = TSrClassTable()
                                           .add<TVesPortMBRTU>(QStringLiteral("mbrtu"))
                                           .add<TVesPortMBTCP>(QStringLiteral("mbtcp"))
                                           .fallback<TVesPort>();
    return table;
}

TVesPort *TVesPortCollection::port(int index) const
{
    // An index out of range gives nullptr, as does an item that is not a TVesPort.
    if (index < 0 || index >= Count())
        return nullptr;
    return dynamic_cast<TVesPort *>(GetObjectItem(index));
}
