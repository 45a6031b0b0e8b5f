#pragma once

#include <QString>

class TSrObject;

// Reads and writes the main settings file in the configuration root.
// Placeholder until the INI mapping lands: loads and saves nothing and reports no error.
class TMainConfigLoader
{
public:
    explicit TMainConfigLoader(const QString &fileName);
    void Load(TSrObject *object);
    void Save(TSrObject *object);
    QString FilePath() const { return m_filePath; }
    QString LastError() const { return m_lastError; }

private:
    QString m_filePath;
    QString m_lastError;
};
