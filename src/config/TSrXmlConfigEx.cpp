/*
 * Extends the XML configuration with typed collections. After the base class handles an object's
 * properties, any object that is a typed collection gets its items written through SaveItems, each
 * with its class label. On reading, the collection is cleared and refilled by AddObjectItem from
 * each item's label.
 */
#include "TSrXmlConfigEx.h"

#include "TSrCollection.h"

const TPropList &TSrXmlConfigEx::staticProperties()
{
    static const TPropList list(TSrXmlConfig::staticProperties());
    return list;
}

void TSrXmlConfigEx::SaveClass(TSrObject *object, TXmlElement *element)
{
    TSrXmlConfig::SaveClass(object, element);
    if (TSrCollection *typed = object ? object->asTypedCollection() : nullptr) {
        SaveItems([typed](int i) { return typed->GetObjectItem(i); },
                  [typed](const TSrObject *item) { return typed->GetItemLabel(item); }, typed->Count(),
                  element);
    }
}

void TSrXmlConfigEx::LoadClass(TSrObject *object, TXmlElement *element)
{
    TSrXmlConfig::LoadClass(object, element);
    if (TSrCollection *typed = object ? object->asTypedCollection() : nullptr) {
        // Clearing first makes the loaded items replace the existing ones instead of being
        // appended to them.
        typed->Clear();
        LoadItems([typed](const QString &label) { return typed->AddObjectItem(label); }, element);
    }
}
