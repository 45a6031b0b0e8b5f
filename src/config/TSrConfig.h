#pragma once

#include "TSrObject.h"

#include <functional>

// Procedures with which the readers and writers walk a labelled list of objects of several classes.
using TAddObjectProc = std::function<TSrObject *(const QString &label)>;
using TGetObjectProc = std::function<TSrObject *(int index)>;
using TGetLabelProc = std::function<QString(const TSrObject *item)>;

// Common base of the configuration file readers and writers. One reader is made for one file, used for
// one Load or Save, its LastError looked at, and dropped. Load and Save never throw: failures end up in
// LastError. With a null object they read or write the reader itself, so a subclass may publish
// properties of its own.
class TSrConfig : public TSrObject
{
    SR_OBJECT(TSrConfig)
public:
    explicit TSrConfig(const QString &filePath = QString());
    ~TSrConfig() override;

    virtual void Load(TSrObject *object = nullptr) = 0;
    virtual void Save(TSrObject *object = nullptr) = 0;

    QString FilePath() const { return m_filePath; }
    void SetFilePath(const QString &path) { m_filePath = path; }
    QString AppName() const { return m_appName; }
    void SetAppName(const QString &name) { m_appName = name; }
    QString Version() const { return m_version; }
    void SetVersion(const QString &version) { m_version = version; }
    QString RootNode() const { return m_rootNode; }
    void SetRootNode(const QString &name) { m_rootNode = name; }
    bool NoDefaults() const { return m_noDefaults; }
    void SetNoDefaults(bool on) { m_noDefaults = on; }
    bool NoEmpty() const { return m_noEmpty; }
    void SetNoEmpty(bool on) { m_noEmpty = on; }
    QString LastError() const { return m_lastError; }

protected:
    void SetLastError(const QString &text) { m_lastError = text; }
    TSrObject *target(TSrObject *object) { return object ? object : this; }

private:
    QString m_filePath;
    QString m_appName = QStringLiteral("Application");
    QString m_version = QStringLiteral("1.0");
    QString m_rootNode = QStringLiteral("Config");
    bool m_noDefaults = false;
    bool m_noEmpty = false;
    QString m_lastError;
};
