/*
 * Maps the labels stored in the file to frame classes when frames are loaded, and gives typed
 * access to frames by index.
 */
#include "TArmFrameCollection.h"

#include "TArmFrameGraph.h"
#include "TArmFrameGrid.h"

const TPropList &TArmFrameCollection::staticProperties()
{
    static const TPropList list(TSrCollection::staticProperties());
    return list;
}

const TSrClassTable &TArmFrameCollection::classTable() const
{
    // Any other label creates a plain TArmFrame.
    static const TSrClassTable table = TSrClassTable()
                                           .add<TArmFrameGraph>(QStringLiteral("graph"))
                                           .add<TArmFrameGrid>(QStringLiteral("grid"))
                                           .fallback<TArmFrame>();
    return table;
}

TArmFrame *TArmFrameCollection::FrameAt(int index) const
{
    // Returns null for an index out of range, or for an item that is not a TArmFrame.
    if (index < 0 || index >= Count())
        return nullptr;
    return dynamic_cast<TArmFrame *>(GetObjectItem(index));
}
