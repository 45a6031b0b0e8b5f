#pragma once

#include "TSrXmlConfig.h"

// Adds the typed collections: their items are written under "Items" with their class label in a
// "class" attribute, and re-created from that label on reading.
class TSrXmlConfigEx : public TSrXmlConfig
{
    SR_OBJECT(TSrXmlConfigEx)
public:
    using TSrXmlConfig::TSrXmlConfig;

    void SaveClass(TSrObject *object, TXmlElement *element) override;
    void LoadClass(TSrObject *object, TXmlElement *element) override;
};
