#pragma once

#include "TColItem.h"

// The columns of an hour table, in display order.
class TColList : public TSrOwnedCollection<TColItem>
{
    SR_CLASS(TColList)
public:
    // Every column resolves its Vid on the workspace plant.
    void ResolveViews();
};
