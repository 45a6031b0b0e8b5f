#pragma once

#include "TSrCollection.h"

class TConveyer;

// The field's conveyors ("conveyer").
class TConveyerCollection : public TSrTypedCollection
{
    SR_OBJECT(TConveyerCollection)
public:
    TConveyer *conveyer(int index) const;
    // The first conveyor with this ConvId, or none.
    TConveyer *FindByConvId(int id) const;

protected:
    const TSrClassTable &classTable() const override;
};
