#pragma once

#include "TSrCollection.h"

class TVesPort;

// The field's ports: "mbrtu" and "mbtcp"; any other label gives the inert base port.
class TVesPortCollection : public TSrTypedCollection
{
    SR_OBJECT(TVesPortCollection)
public:
    TVesPort *port(int index) const;

protected:
    const TSrClassTable &classTable() const override;
};
