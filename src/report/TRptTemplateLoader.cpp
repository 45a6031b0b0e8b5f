/*
 * Sets up a loader for report template files, with the application name, version, root element,
 * encoding and attribute mode that a template file must have.
 */
#include "TRptTemplateLoader.h"

const TPropList &TRptTemplateLoader::staticProperties()
{
    static const TPropList list(TSrXmlConfigEx::staticProperties());
    return list;
}

TRptTemplateLoader::TRptTemplateLoader(const QString &path) : TSrXmlConfigEx(path)
{
    SetAppName(QStringLiteral("QuarvelReport"));
    SetVersion(QStringLiteral("1.0"));
    SetRootNode(QStringLiteral("Report"));
    SetEncoding(QStringLiteral("UTF-8"));
    SetUseAttributes(true);
    SetNoDefaults(true);
}
