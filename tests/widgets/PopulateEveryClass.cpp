/*
 * Walks a configuration object recursively. It descends into each object property that has a
 * getter and a non-null value. It fills each empty typed collection with one item per offered
 * label plus one unknown label, and each empty plain collection with one new item. It then walks
 * every item. Collections that already hold items are walked but not filled.
 */
#include "PopulateEveryClass.h"

#include "TSrCollection.h"
#include "TSrPlainCollection.h"

namespace ConfigTest {
void PopulateEveryClass(TSrObject *object)
{
    for (const TPropInfo &prop : object->properties())
        if (prop.kind == TPropKind::Object && prop.getObject)
            if (TSrObject *sub = prop.getObject(*object))
                PopulateEveryClass(sub);
    if (TSrCollection *typed = object->asTypedCollection()) {
        if (typed->Count() == 0) {
            QStringList labels;
            typed->FillItemLabels(&labels);
            for (const QString &label : labels)
                typed->AddObjectItem(label);
            typed->AddObjectItem(QStringLiteral("no-such-class"));
        }
        for (int i = 0; i < typed->Count(); ++i)
            PopulateEveryClass(typed->GetObjectItem(i));
    }
    if (TSrPlainCollection *plain = object->asPlainCollection()) {
        if (plain->Count() == 0)
            plain->addNew();
        for (int i = 0; i < plain->Count(); ++i)
            PopulateEveryClass(plain->itemAt(i));
    }
}
} // namespace ConfigTest
