#pragma once

#include "TSrTreeLoader.h"

// Tree loader that also shows the items of typed collections, numbered and with their label.
class TSrTreeLoaderEx : public TSrTreeLoader
{
public:
    using TSrTreeLoader::TSrTreeLoader;

    void FillObjectNode(TSrObject *object, QTreeWidgetItem *node) override;
    // Node text: class name, running number and, when the label is not empty, " : " and the label.
    QTreeWidgetItem *AddObjectNode(TSrObject *item, const QString &itemLabel, QTreeWidgetItem *node);
    QString ItemNodeText(TSrObject *collection, TSrObject *item, int position) const override;
};
