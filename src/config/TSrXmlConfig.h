#pragma once

#include "TSrConfig.h"

class TSrPlainCollection;
class TXmlElement;

// A configuration object as an XML document: the object is the root element, object properties are
// child elements, scalar properties attributes (attribute mode) or text elements (element mode), and the
// items of a plain collection numbered "Item" elements under "Items".
class TSrXmlConfig : public TSrConfig
{
    SR_OBJECT(TSrXmlConfig)
public:
    explicit TSrXmlConfig(const QString &filePath = QString());
    ~TSrXmlConfig() override;

    void Load(TSrObject *object = nullptr) override;
    void Save(TSrObject *object = nullptr) override;
    void LoadFromFile(const QString &fileName, TSrObject *object = nullptr);
    void SaveToFile(const QString &fileName, TSrObject *object = nullptr);

    virtual void SaveClass(TSrObject *object, TXmlElement *element);
    virtual void LoadClass(TSrObject *object, TXmlElement *element);
    virtual QString GetTagName(const QString &propertyName) const { return propertyName; }
    virtual QString GetAttributeName(const QString &propertyName) const { return propertyName; }

    void LoadCollectionItems(TSrPlainCollection *collection, TXmlElement *element);
    void SaveCollectionItems(TSrPlainCollection *collection, TXmlElement *element);
    void LoadItems(const TAddObjectProc &addObject, TXmlElement *element);
    void SaveItems(const TGetObjectProc &getObject, const TGetLabelProc &getLabel, int count,
                   TXmlElement *element);

    QString Encoding() const { return m_encoding; }
    void SetEncoding(const QString &encoding) { m_encoding = encoding; }
    bool UseAttributes() const { return m_useAttributes; }
    void SetUseAttributes(bool on) { m_useAttributes = on; }

    // Project files stay a few megabytes; anything far larger is refused instead of filling memory.
    static constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

private:
    QString m_encoding = QStringLiteral("WINDOWS-1251");
    bool m_useAttributes = false;
};
