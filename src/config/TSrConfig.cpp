/*
 * Only stores the file path; subclasses supply Load and Save.
 */
#include "TSrConfig.h"

const TPropList &TSrConfig::staticProperties()
{
    static const TPropList list(TSrObject::staticProperties());
    return list;
}

TSrConfig::TSrConfig(const QString &filePath) : m_filePath(filePath) {}

TSrConfig::~TSrConfig() = default;
