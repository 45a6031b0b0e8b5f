#pragma once

#include "TSrCollection.h"
#include "TSrPlainCollection.h"

#include <algorithm>
#include <memory>

class TRptObjectCollection;

// A horizontal strip of a page. The report title is printed once at the start, the page header and
// footer on every page, the master data band once for every row of its data set, the summary once at
// the end. Height is in tenths of a millimetre.
class TRptBand : public TSrCollectionItem
{
    SR_CLASS(TRptBand)
public:
    enum TBandType { btReportTitle, btPageHeader, btMasterData, btReportSummary, btPageFooter };

    TRptBand();
    ~TRptBand() override;

    QString Name() const { return m_name; }
    void SetName(const QString &v) { m_name = v; }
    TBandType BandType() const { return m_bandType; }
    void SetBandType(TBandType v) { m_bandType = v; }
    int Height() const { return m_height; }
    void SetHeight(int v) { m_height = std::max(v, 0); }
    QString DataSet() const { return m_dataSet; } // master data: the data set's name
    void SetDataSet(const QString &v) { m_dataSet = v; }
    TRptObjectCollection *Objects() const { return m_objects.get(); }

private:
    QString m_name;
    TBandType m_bandType = btMasterData;
    int m_height = 60;
    QString m_dataSet;
    std::unique_ptr<TRptObjectCollection> m_objects;
};

class TRptBandCollection : public TSrOwnedCollection<TRptBand>
{
    SR_CLASS(TRptBandCollection)
};
