#pragma once

#include "TSrConfig.h"

#include <QSet>

#include <memory>

class TIniFile;
class TSrPlainCollection;

// A configuration object as an INI file: the scalars of the top-level object in section RootNode
// ("General"), nested objects in sections named by their dotted property path, the items of a plain
// collection in numbered sections <base>.Items.Item<k>.
class TSrIniConfig : public TSrConfig
{
    SR_OBJECT(TSrIniConfig)
public:
    explicit TSrIniConfig(const QString &filePath = QString());
    ~TSrIniConfig() override;

    // A missing file leaves "Не найден файл <path>" in LastError; a file that exists but cannot be read
    // leaves its reason there. In both cases the object keeps all its values. LastError is not cleared
    // beforehand.
    void Load(TSrObject *object = nullptr) override;
    // Replaces the whole file: keys and comments that the object does not write are gone.
    void Save(TSrObject *object = nullptr) override;

    virtual void LoadClass(TSrObject *object, const QString &section);
    virtual void SaveClass(TSrObject *object, const QString &section);
    void LoadCollectionItems(TSrPlainCollection *collection, const QString &section);
    void SaveCollectionItems(TSrPlainCollection *collection, const QString &section);
    void LoadItems(const TAddObjectProc &addObject, const QString &section);
    void SaveItems(const TGetObjectProc &getObject, const TGetLabelProc &getLabel, int count,
                   const QString &section);

    // Whether the section was in the file when the last Load started.
    bool IsSectionExists(const QString &section) const;

    QString ObjectSeparator() const { return m_separator; }
    void SetObjectSeparator(const QString &separator) { m_separator = separator; }

private:
    QString scalarSection(const TSrObject &object, const QString &place) const;
    QString childSection(const QString &place, const QString &name) const;
    QString collectionBase(const TSrObject &object, const QString &place) const;
    QString labelledBase(const QString &place) const;

    QString m_separator = QStringLiteral(".");
    std::unique_ptr<TIniFile> m_ini; // the file's image while Load or Save runs
    QSet<QString> m_sections;        // case-folded section names found by the last Load
};
