/*
 * Reads and writes a configuration object tree as XML. Save builds an element tree from each
 * object's property list and hands it to TSrXmlDocument for encoding, then writes the file
 * atomically. Load reads and parses the file, checks the root name and app attribute, then walks
 * the same property lists to fill the objects. SaveClass and LoadClass recurse into object
 * properties and plain collection items. Errors are stored in LastError instead of escaping, and
 * LastError is cleared at the start of each Load and Save.
 */
#include "TSrXmlConfig.h"

#include "SrPropText.h"
#include "SrSaveFile.h"
#include "TSrPlainCollection.h"
#include "TSrXmlDocument.h"

#include <QFileInfo>

#include <exception>

namespace {
const QString kItems = QStringLiteral("Items");
const QString kItem = QStringLiteral("Item");
const QString kId = QStringLiteral("id");
const QString kClass = QStringLiteral("class");

QString exceptionText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}
} // namespace

const TPropList &TSrXmlConfig::staticProperties()
{
    static const TPropList list(TSrConfig::staticProperties());
    return list;
}

TSrXmlConfig::TSrXmlConfig(const QString &filePath) : TSrConfig(filePath) {}

TSrXmlConfig::~TSrXmlConfig() = default;

void TSrXmlConfig::Save(TSrObject *object)
{
    // LastError stays empty after a successful call, so callers test it rather than a return
    // value.
    SetLastError(QString());
    try {
        TXmlElement root(RootNode());
        root.setAttribute(QStringLiteral("app"), AppName());
        root.setAttribute(QStringLiteral("ver"), Version());
        // The root carries the app and ver attributes that Load checks and reads back.
        SaveClass(target(object), &root);
        QByteArray bytes;
        QString error;
        // Both steps report through error; a failed serialization short-circuits, so no file is
        // written.
        if (!TSrXmlDocument::serialize(root, Encoding(), &bytes, &error) ||
            !SrWriteFileAtomic(FilePath(), bytes, &error))
            SetLastError(error);
    } catch (const std::exception &e) {
        SetLastError(exceptionText(e));
    } catch (...) {
        SetLastError(QStringLiteral("Ошибка записи файла ") + FilePath());
    }
}

void TSrXmlConfig::Load(TSrObject *object)
{
    SetLastError(QString());
    // A missing file is reported before any reading, so the message names it as absent rather than
    // unreadable.
    if (!QFileInfo::exists(FilePath())) {
        SetLastError(QStringLiteral("Не найден файл ") + FilePath());
        return;
    }
    try {
        QByteArray bytes;
        QString error;
        // kMaxFileSize bounds the read; a larger file fails with the reader's message.
        if (!SrReadFile(FilePath(), kMaxFileSize, &bytes, &error)) {
            SetLastError(error);
            return;
        }
        const std::unique_ptr<TXmlElement> root = TSrXmlDocument::parse(bytes, &error);
        if (!root) {
            SetLastError(QStringLiteral("Ошибка в файле ") + FilePath() + QStringLiteral(": ") + error);
            return;
        }
        // A document from another application, or with another root name, is refused before any
        // property is touched.
        if (root->name() != RootNode() || root->attribute(QStringLiteral("app")) != AppName()) {
            SetLastError(QStringLiteral("Недопустимая конфигурация ") + FilePath());
            return;
        }
        // The version is taken from the file before the objects are loaded.
        SetVersion(root->attribute(QStringLiteral("ver")));
        LoadClass(target(object), root.get());
    } catch (const std::exception &e) {
        SetLastError(QStringLiteral("Ошибка чтения файла ") + FilePath() + QStringLiteral(": ") +
                     exceptionText(e));
    } catch (...) {
        SetLastError(QStringLiteral("Ошибка чтения файла ") + FilePath());
    }
}

void TSrXmlConfig::LoadFromFile(const QString &fileName, TSrObject *object)
{
    SetFilePath(fileName);
    Load(object);
}

void TSrXmlConfig::SaveToFile(const QString &fileName, TSrObject *object)
{
    SetFilePath(fileName);
    Save(object);
}

void TSrXmlConfig::SaveClass(TSrObject *object, TXmlElement *element)
{
    if (!object || !element)
        return;
    // Object properties become child elements named by GetTagName; scalar properties are written
    // only when SrScalarIsWritten allows it under the NoDefaults setting.
    for (const TPropInfo &prop : object->properties()) {
        // A property that cannot be written is missing from the file; the others still are written.
        try {
            if (prop.kind == TPropKind::Object) {
                if (TSrObject *sub = SrWrittenObject(*object, prop))
                    SaveClass(sub, element->addChild(GetTagName(prop.name)));
            } else if (SrIsScalarKind(prop.kind) && SrScalarIsWritten(*object, prop, NoDefaults())) {
                const QString text = SrGetPropText(*object, prop);
                if (UseAttributes()) {
                    // In attribute mode an empty text writes no attribute, whereas element mode
                    // writes an empty element; on loading, both read back as empty and leave the
                    // property unchanged.
                    if (!text.isEmpty())
                        element->setAttribute(GetAttributeName(prop.name), text);
                } else {
                    element->addChild(GetTagName(prop.name))->setText(text);
                }
            }
        } catch (...) {
        }
    }
    // Collection items follow the object's own properties, in an Items element inside the same
    // element.
    if (TSrPlainCollection *plain = object->asPlainCollection())
        SaveCollectionItems(plain, element);
}

void TSrXmlConfig::LoadClass(TSrObject *object, TXmlElement *element)
{
    if (!object || !element)
        return;
    for (const TPropInfo &prop : object->properties()) {
        // A property that cannot be read keeps its value; the others are still read.
        try {
            if (prop.kind == TPropKind::Object) {
                // A property without a getter, or whose getter gives null, is skipped, and its
                // element in the file stays unread.
                TSrObject *sub = prop.getObject ? prop.getObject(*object) : nullptr;
                if (!sub)
                    continue;
                if (TXmlElement *child = element->firstChild(GetTagName(prop.name)))
                    LoadClass(sub, child);
            } else if (SrIsScalarKind(prop.kind)) {
                QString value;
                if (UseAttributes()) {
                    value = element->attribute(GetAttributeName(prop.name));
                } else if (TXmlElement *child = element->firstChild(GetTagName(prop.name))) {
                    value = child->text();
                }
                // An empty or missing value keeps the property's current value, so a file that
                // lacks a property does not reset it.
                if (!value.isEmpty())
                    SrSetPropText(*object, prop, value);
            }
        } catch (...) {
        }
    }
    if (TSrPlainCollection *plain = object->asPlainCollection())
        LoadCollectionItems(plain, element);
}

void TSrXmlConfig::SaveCollectionItems(TSrPlainCollection *collection, TXmlElement *element)
{
    TXmlElement *items = element->addChild(kItems);
    for (int i = 0; i < collection->Count(); ++i) {
        TXmlElement *item = items->addChild(kItem);
        // Ids start at 1; LoadCollectionItems ignores them and goes by order.
        item->setAttribute(kId, QString::number(i + 1));
        SaveClass(collection->itemAt(i), item);
    }
}

void TSrXmlConfig::LoadCollectionItems(TSrPlainCollection *collection, TXmlElement *element)
{
    // The collection is emptied even when the file has no Items element, so afterwards it holds
    // exactly the file's items, possibly none.
    collection->Clear();
    TXmlElement *items = element->firstChild(kItems);
    if (!items)
        return;
    // Every child of Items creates an item, whatever its tag name.
    for (const auto &child : items->children())
        LoadClass(collection->addNew(), child.get());
}

void TSrXmlConfig::SaveItems(const TGetObjectProc &getObject, const TGetLabelProc &getLabel, int count,
                             TXmlElement *element)
{
    TXmlElement *items = element->addChild(kItems);
    for (int i = 0; i < count; ++i) {
        TXmlElement *item = items->addChild(kItem);
        item->setAttribute(kId, QString::number(i + 1));
        // A null getObject or a null object still writes a numbered, empty Item, keeping the ids
        // in step with the positions.
        TSrObject *object = getObject ? getObject(i) : nullptr;
        const QString label = getLabel ? getLabel(object) : QString();
        if (!label.isEmpty())
            item->setAttribute(kClass, label);
        if (object)
            SaveClass(object, item);
    }
}

void TSrXmlConfig::LoadItems(const TAddObjectProc &addObject, TXmlElement *element)
{
    TXmlElement *items = element->firstChild(kItems);
    if (!items || !addObject)
        return;
    for (const auto &child : items->children()) {
        // When addObject returns null for a label, that item is skipped; the others still load.
        if (TSrObject *object = addObject(child->attribute(kClass)))
            LoadClass(object, child.get());
    }
}
