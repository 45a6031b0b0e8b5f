#pragma once

#include "TSrCollection.h"

class TArmFrame;

// The frames of a workspace tab: "graph" schemes and "grid" hour tables; any other label loads as a
// plain frame that shows nothing and is written back without a label.
class TArmFrameCollection : public TSrTypedCollection
{
    SR_CLASS(TArmFrameCollection)
public:
    TArmFrameCollection() : TSrTypedCollection(true) {}

    TArmFrame *FrameAt(int index) const;

protected:
    const TSrClassTable &classTable() const override;
};
