#pragma once

#include "TSrCollection.h"

#include <memory>

class TRptObject;
class TRptPageCollection;

// A report template: pages of bands of objects, kept in a file of its own XML form (LoadFromFile,
// SaveToFile). The whole model is made of configuration objects, so the configuration editor can edit
// every part of it.
class TRptReport : public TSrObject
{
    SR_CLASS(TRptReport)
public:
    TRptReport();
    ~TRptReport() override;

    QString Title() const { return m_title; }
    void SetTitle(const QString &v) { m_title = v; }
    TRptPageCollection *Pages() const { return m_pages.get(); }

    // The first object of that name on any band of any page, or none.
    TRptObject *FindObject(const QString &name) const;
    // The data sets the master data bands of all pages walk, each once, in the order of the bands.
    QStringList DataSetNames() const;

    // Nothing is thrown: the reason of a failure is returned (empty on success). A failed load leaves
    // the report empty; a failed save leaves the old file as it was.
    QString LoadFromFile(const QString &path);
    QString SaveToFile(const QString &path);
    QString FileName() const { return m_fileName; }

    void Clear();

private:
    QString m_title;
    std::unique_ptr<TRptPageCollection> m_pages;
    QString m_fileName;
};
