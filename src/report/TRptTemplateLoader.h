#pragma once

#include "TSrXmlConfigEx.h"

// Reader and writer of report template files: the XML form of the configuration files in attribute
// mode, root element "Report", UTF-8. A file of any other kind (another program's template, a damaged
// file) is refused with the reason in LastError.
class TRptTemplateLoader : public TSrXmlConfigEx
{
    SR_OBJECT(TRptTemplateLoader)
public:
    explicit TRptTemplateLoader(const QString &path);
};
