#include "TProjectConfigLoader.h"

#include "TSrConfigPaths.h"

const TPropList &TProjectConfigLoader::staticProperties()
{
    static const TPropList list(TSrXmlConfigEx::staticProperties());
    return list;
}

TProjectConfigLoader::TProjectConfigLoader(const QString &fileName)
    : TSrXmlConfigEx(ConfigPath(QStringLiteral("Project\\") + fileName))
{
    SetAppName(QStringLiteral("RodaRureze"));
    SetVersion(QStringLiteral("2.5"));
    SetUseAttributes(true);
}
