#include "TMainConfigLoader.h"

#include "TSrConfigPaths.h"

TMainConfigLoader::TMainConfigLoader(const QString &fileName) : m_filePath(ConfigPath(fileName)) {}

void TMainConfigLoader::Load(TSrObject *) {}

void TMainConfigLoader::Save(TSrObject *) {}
