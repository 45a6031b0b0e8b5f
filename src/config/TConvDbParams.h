#pragma once

#include "TSrObject.h"

// Settings of the hour statistics editor. The modification password guards every correction of a
// stored hour; like every password it is kept encrypted in the settings file.
class TConvDbParams : public TSrObject
{
    SR_OBJECT(TConvDbParams)
public:
    static constexpr const char *kDefaultPassword = "@dune";

    QString Password = QString::fromLatin1(kDefaultPassword);
};
