/*
 * Resolves the given file name under the configuration root and adds no properties to the INI
 * reader's list.
 */
#include "TMainConfigLoader.h"

#include "TSrConfigPaths.h"

const TPropList &TMainConfigLoader::staticProperties()
{
    static const TPropList list(TSrIniConfig::staticProperties());
    return list;
}

TMainConfigLoader::TMainConfigLoader(const QString &fileName) : TSrIniConfig(ConfigPath(fileName)) {}
