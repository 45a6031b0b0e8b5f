#pragma once

#include "TSrCollection.h"

class TRptObject;

// The objects of a band, told apart in files by the labels "text", "line", "picture" and "cross".
class TRptObjectCollection : public TSrTypedCollection
{
    SR_CLASS(TRptObjectCollection)
public:
    TRptObjectCollection() : TSrTypedCollection(true) {}

    TRptObject *ObjectAt(int index) const;

protected:
    const TSrClassTable &classTable() const override;
};
