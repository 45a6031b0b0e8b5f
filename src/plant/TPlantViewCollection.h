#pragma once

#include "TSrCollection.h"

class TPlantView;
class TConvView;

// The ordered views of a plant; a view's Vid is its position counted from 1.
class TPlantViewCollection : public TSrTypedCollection
{
    SR_CLASS(TPlantViewCollection)
public:
    TPlantViewCollection() : TSrTypedCollection(true) {}

    // View at a 0-based index (Vid - 1), or none.
    TPlantView *ViewAt(int index) const;
    // First conveyor view with that ConvId, or none; summators and plain views are passed over.
    TConvView *FindConvView(int convId) const;

protected:
    const TSrClassTable &classTable() const override;
};
