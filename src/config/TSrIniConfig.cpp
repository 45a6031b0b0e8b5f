/*
 * Reads and writes a configuration object's published properties to an INI file image, which m_ini
 * holds only while Load or Save runs. Load first records the case-folded section names, then
 * LoadClass walks the property list: nested objects recurse into dotted child sections, scalars
 * come from their object's section, and plain collections are refilled from numbered item sections
 * until the first gap. Save empties the image, runs the same walk through SaveClass and writes the
 * file. LoadItems and SaveItems number a caller's item list carrying "class" labels, and act only
 * while a Load or Save has the image open.
 */
#include "TSrIniConfig.h"

#include "SrPropText.h"
#include "TIniFile.h"
#include "TSrPlainCollection.h"

#include <QFileInfo>

namespace {
const QString kItems = QStringLiteral("Items");
const QString kItem = QStringLiteral("Item");
} // namespace

const TPropList &TSrIniConfig::staticProperties()
{
    // The class adds no properties of its own; its list is a copy of TSrConfig's.
    static const TPropList list(TSrConfig::staticProperties());
    return list;
}

TSrIniConfig::TSrIniConfig(const QString &filePath) : TSrConfig(filePath)
{
    SetRootNode(QStringLiteral("General"));
}

TSrIniConfig::~TSrIniConfig() = default;

void TSrIniConfig::Load(TSrObject *object)
{
    if (!QFileInfo::exists(FilePath())) {
        SetLastError(QStringLiteral("Не найден файл ") + FilePath());
        return;
    }
    m_ini = std::make_unique<TIniFile>(FilePath());
    QString error;
    // An unreadable file must not stop the caller (the start-up reads the main settings with it): the
    // reason goes to LastError and the object keeps its values.
    if (!m_ini->load(&error)) {
        SetLastError(error);
        m_ini.reset();
        return;
    }
    m_sections.clear();
    // Case-folding makes IsSectionExists ignore case, so a lookup of "general" finds a file's
    // "[General]".
    for (const QString &name : m_ini->sectionNames())
        m_sections.insert(name.toCaseFolded());
    // LoadClass swallows per-property failures, so what arrives here comes from the collection
    // steps; properties read before the failure keep their new values.
    try {
        LoadClass(target(object), QString());
    } catch (const std::exception &e) {
        SetLastError(QString::fromUtf8(e.what()));
    } catch (...) {
        SetLastError(QStringLiteral("Ошибка чтения файла ") + FilePath());
    }
    // With the image released, LoadClass and LoadItems called outside a Load return at once.
    m_ini.reset();
}

void TSrIniConfig::Save(TSrObject *object)
{
    m_ini = std::make_unique<TIniFile>(FilePath());
    // Only the encoding of the present file is of interest; its content is replaced.
    m_ini->load();
    // Clearing after loading leaves the encoding read from the present file but no keys, so only
    // what SaveClass writes ends up in the file.
    m_ini->clear();
    try {
        SaveClass(target(object), QString());
        QString error;
        // A failed write is reported like a thrown error, through LastError only.
        if (!m_ini->save(&error))
            SetLastError(error);
    } catch (const std::exception &e) {
        SetLastError(QString::fromUtf8(e.what()));
    } catch (...) {
        SetLastError(QStringLiteral("Ошибка записи файла ") + FilePath());
    }
    m_ini.reset();
}

bool TSrIniConfig::IsSectionExists(const QString &section) const
{
    return m_sections.contains(section.toCaseFolded());
}

QString TSrIniConfig::scalarSection(const TSrObject &object, const QString &place) const
{
    // At top level the place is empty, so scalars go to RootNode ("General" from the constructor),
    // or to the class name once RootNode is set empty.
    if (!place.isEmpty())
        return place;
    return RootNode().isEmpty() ? object.className() : RootNode();
}

QString TSrIniConfig::childSection(const QString &place, const QString &name) const
{
    // Top-level nested objects are not under RootNode: property "Font" of the root object gives
    // section "Font", its own "Pen" gives "Font.Pen".
    return place.isEmpty() ? name : place + m_separator + name;
}

QString TSrIniConfig::collectionBase(const TSrObject &object, const QString &place) const
{
    // With RootNode "General", a top-level collection's items live in "General.Items.Item1",
    // "General.Items.Item2", and so on.
    return scalarSection(object, place) + m_separator + kItems + m_separator + kItem;
}

QString TSrIniConfig::labelledBase(const QString &place) const
{
    // Same scheme as collectionBase, without the class-name fallback: empty place and empty
    // RootNode give "Items.Item1", ...
    if (!place.isEmpty())
        return place + m_separator + kItems + m_separator + kItem;
    if (!RootNode().isEmpty())
        return RootNode() + m_separator + kItems + m_separator + kItem;
    return kItems + m_separator + kItem;
}

void TSrIniConfig::LoadClass(TSrObject *object, const QString &section)
{
    if (!object || !m_ini)
        return;
    for (const TPropInfo &prop : object->properties()) {
        // A property that cannot be read keeps its value; the others are still read.
        try {
            if (prop.kind == TPropKind::Object) {
                if (TSrObject *sub = prop.getObject ? prop.getObject(*object) : nullptr)
                    LoadClass(sub, childSection(section, prop.name));
            } else if (SrIsScalarKind(prop.kind)) {
                // All scalars of one object share one section; when it is absent the property
                // keeps its value instead of receiving empty text.
                const QString s = scalarSection(*object, section);
                if (!IsSectionExists(s))
                    continue;
                const QString value = m_ini->readString(s, prop.name);
                // With NoEmpty set, an empty or missing key leaves the property unchanged;
                // otherwise empty text is handed to SrSetPropText.
                if (!NoEmpty() || !value.isEmpty())
                    SrSetPropText(*object, prop, value);
            }
        } catch (...) {
        }
    }
    // Items are read after the collection's own properties.
    if (TSrPlainCollection *plain = object->asPlainCollection())
        LoadCollectionItems(plain, section);
}

void TSrIniConfig::SaveClass(TSrObject *object, const QString &section)
{
    if (!object || !m_ini)
        return;
    for (const TPropInfo &prop : object->properties()) {
        // A property that cannot be written is missing from the file; the others are still written.
        try {
            if (prop.kind == TPropKind::Object) {
                if (TSrObject *sub = SrWrittenObject(*object, prop))
                    SaveClass(sub, childSection(section, prop.name));
            } else if (SrIsScalarKind(prop.kind) && SrScalarIsWritten(*object, prop, NoDefaults())) {
                const QString text = SrGetPropText(*object, prop);
                if (!NoEmpty() || !text.isEmpty())
                    m_ini->writeString(scalarSection(*object, section), prop.name, text);
            }
        } catch (...) {
        }
    }
    if (TSrPlainCollection *plain = object->asPlainCollection())
        SaveCollectionItems(plain, section);
}

void TSrIniConfig::LoadCollectionItems(TSrPlainCollection *collection, const QString &section)
{
    const QString base = collectionBase(*collection, section);
    // Clearing first means a file without item sections yields an empty collection. Numbering
    // stops at the first gap: Item1, Item2, Item4 give two items.
    collection->Clear();
    for (int k = 1;; ++k) {
        const QString s = base + QString::number(k);
        if (!IsSectionExists(s))
            break;
        LoadClass(collection->addNew(), s);
    }
}

void TSrIniConfig::SaveCollectionItems(TSrPlainCollection *collection, const QString &section)
{
    const QString base = collectionBase(*collection, section);
    // Index i goes to Item<i+1>, the numbering LoadCollectionItems reads back from 1.
    for (int i = 0; i < collection->Count(); ++i)
        SaveClass(collection->itemAt(i), base + QString::number(i + 1));
}

void TSrIniConfig::LoadItems(const TAddObjectProc &addObject, const QString &section)
{
    if (!m_ini || !addObject)
        return;
    const QString base = labelledBase(section);
    for (int k = 1;; ++k) {
        const QString s = base + QString::number(k);
        if (!IsSectionExists(s))
            break;
        // The "class" label chooses what addObject creates; a null result skips that section but
        // the numbering goes on.
        if (TSrObject *object = addObject(m_ini->readString(s, QStringLiteral("class"))))
            LoadClass(object, s);
    }
}

void TSrIniConfig::SaveItems(const TGetObjectProc &getObject, const TGetLabelProc &getLabel, int count,
                             const QString &section)
{
    if (!m_ini)
        return;
    const QString base = labelledBase(section);
    for (int i = 0; i < count; ++i) {
        const QString s = base + QString::number(i + 1);
        // The "id" key is written for every slot, even one whose object is null, so the numbered
        // sections stay without gaps on reading.
        m_ini->writeString(s, QStringLiteral("id"), QString::number(i + 1));
        TSrObject *object = getObject ? getObject(i) : nullptr;
        const QString label = getLabel ? getLabel(object) : QString();
        // An empty label writes no "class" key, and LoadItems then hands addObject an empty
        // string.
        if (!label.isEmpty())
            m_ini->writeString(s, QStringLiteral("class"), label);
        if (object)
            SaveClass(object, s);
    }
}
