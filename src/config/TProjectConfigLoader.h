#pragma once

#include "TSrXmlConfigEx.h"

// Reader and writer of the project files (field.xml, plant.xml, arm.xml) in the folder Project of the
// configuration root, in attribute mode. Each user sets RootNode to its file's root element:
//   TProjectConfigLoader loader("field.xml"); loader.SetRootNode("Field"); loader.Load(&field);
//   if (!loader.LastError().isEmpty()) ...
class TProjectConfigLoader : public TSrXmlConfigEx
{
    SR_OBJECT(TProjectConfigLoader)
public:
    explicit TProjectConfigLoader(const QString &fileName);
};
