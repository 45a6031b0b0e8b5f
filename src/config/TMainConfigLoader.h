#pragma once

#include "TSrIniConfig.h"

// Reads and writes a settings file of the configuration root (ConvSettings.ini) with the INI defaults:
// root section "General", NoDefaults and NoEmpty off.
class TMainConfigLoader : public TSrIniConfig
{
    SR_OBJECT(TMainConfigLoader)
public:
    explicit TMainConfigLoader(const QString &fileName);
};
