#pragma once

#include "TSrCollection.h"

class TDravel;

// The field's terminals: "dravel-25" and "dravel-usd"; any other label gives the empty base driver.
class TConvTermCollection : public TSrTypedCollection
{
    SR_OBJECT(TConvTermCollection)
public:
    // The terminal at a 0-based index, or none outside the list.
    TDravel *GetTerm(int index) const;

protected:
    const TSrClassTable &classTable() const override;
};
