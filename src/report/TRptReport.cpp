/*
 * Answers questions about a report template and moves it to and from disk. The template is a tree
 * of pages, each holding bands, each holding objects, and both searches walk it in that order, so
 * "first" means by page, then band, then object. LoadFromFile and SaveToFile pass the whole object
 * to TRptTemplateLoader and read its LastError, and the file name changes only when that error is
 * empty.
 */
#include "TRptReport.h"

#include "TRptBand.h"
#include "TRptObject.h"
#include "TRptObjectCollection.h"
#include "TRptPage.h"
#include "TRptTemplateLoader.h"

const TPropList &TRptReport::staticProperties()
{
    static const TPropList list =
        TPropList(TSrObject::staticProperties())
            .string<TRptReport>(QStringLiteral("Title"), &TRptReport::Title, &TRptReport::SetTitle)
            .object<TRptReport>(QStringLiteral("Pages"), &TRptReport::Pages);
    return list;
}

TRptReport::TRptReport() : m_pages(std::make_unique<TRptPageCollection>()) {}

TRptReport::~TRptReport() = default;

void TRptReport::Clear()
{
    m_title.clear();
    m_pages->Clear();
}

QStringList TRptReport::DataSetNames() const
{
    QStringList names;
    for (int p = 0; p < m_pages->Count(); ++p) {
        const TRptBandCollection *bands = m_pages->item(p)->Bands();
        for (int b = 0; b < bands->Count(); ++b) {
            const TRptBand *band = bands->item(b);
            const QString name = band->DataSet().trimmed();
            // Only master data bands count, and blank or repeated names are skipped. A name set on
            // two pages is listed once, at the place of its first band.
            if (band->BandType() == TRptBand::btMasterData && !name.isEmpty() && !names.contains(name))
                names << name;
        }
    }
    return names;
}

TRptObject *TRptReport::FindObject(const QString &name) const
{
    for (int p = 0; p < m_pages->Count(); ++p) {
        const TRptBandCollection *bands = m_pages->item(p)->Bands();
        for (int b = 0; b < bands->Count(); ++b) {
            const TRptObjectCollection *objects = bands->item(b)->Objects();
            for (int i = 0; i < objects->Count(); ++i) {
                TRptObject *o = objects->ObjectAt(i);
                if (o && o->Name() == name)
                    return o;
            }
        }
    }
    return nullptr;
}

QString TRptReport::LoadFromFile(const QString &path)
{
    // Clearing first means a template loaded into a used report never mixes with the previous one.
    Clear();
    TRptTemplateLoader loader(path);
    loader.Load(this);
    if (!loader.LastError().isEmpty()) {
        // The loader may have filled part of the model before it failed, so the report is cleared
        // again. Clear does not touch m_fileName, so FileName still gives the previous path.
        Clear();
        return loader.LastError();
    }
    m_fileName = path;
    return QString();
}

QString TRptReport::SaveToFile(const QString &path)
{
    TRptTemplateLoader loader(path);
    loader.Save(this);
    // On failure FileName keeps the last path that loaded or saved successfully.
    if (loader.LastError().isEmpty())
        m_fileName = path;
    return loader.LastError();
}
