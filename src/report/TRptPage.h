#pragma once

#include "TSrCollection.h"
#include "TSrPlainCollection.h"

#include <QSizeF>
#include <algorithm>

#include <memory>

class TRptBandCollection;

// One page template: paper, orientation, margins (tenths of a millimetre) and its bands.
class TRptPage : public TSrCollectionItem
{
    SR_CLASS(TRptPage)
public:
    enum TOrientation { poPortrait, poLandscape };

    TRptPage();
    ~TRptPage() override;

    int PaperWidth() const { return m_paperWidth; }
    void SetPaperWidth(int v) { m_paperWidth = std::clamp(v, 100, 20000); }
    int PaperHeight() const { return m_paperHeight; }
    void SetPaperHeight(int v) { m_paperHeight = std::clamp(v, 100, 20000); }
    TOrientation Orientation() const { return m_orientation; }
    void SetOrientation(TOrientation v) { m_orientation = v; }
    int LeftMargin() const { return m_leftMargin; }
    void SetLeftMargin(int v) { m_leftMargin = std::max(v, 0); }
    int TopMargin() const { return m_topMargin; }
    void SetTopMargin(int v) { m_topMargin = std::max(v, 0); }
    int RightMargin() const { return m_rightMargin; }
    void SetRightMargin(int v) { m_rightMargin = std::max(v, 0); }
    int BottomMargin() const { return m_bottomMargin; }
    void SetBottomMargin(int v) { m_bottomMargin = std::max(v, 0); }
    TRptBandCollection *Bands() const { return m_bands.get(); }

    // The sheet as printed, in millimetres: width and height swapped in landscape.
    QSizeF SheetSizeMm() const;
    // Printable width and height inside the margins, in tenths of a millimetre.
    int ContentWidth() const;
    int ContentHeight() const;

private:
    int m_paperWidth = 2100;
    int m_paperHeight = 2970;
    TOrientation m_orientation = poPortrait;
    int m_leftMargin = 200;
    int m_topMargin = 100;
    int m_rightMargin = 100;
    int m_bottomMargin = 100;
    std::unique_ptr<TRptBandCollection> m_bands;
};

class TRptPageCollection : public TSrOwnedCollection<TRptPage>
{
    SR_CLASS(TRptPageCollection)
};
