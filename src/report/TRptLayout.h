#pragma once

#include "TRptPrepared.h"

#include <QHash>

#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class TRptBand;
class TRptCross;
class TRptDataSet;
class TRptDataSource;
class TRptObject;
class TRptPage;
class TRptReport;
class TRptText;

// The one layout pass: walks the bands of each page template, evaluates the texts, and cuts the flow
// into pages. Page headers and footers are repeated on every page, a band is never cut (one that does
// not fit goes to the next page), and the rows of a cross view run over pages with their header
// repeated. [Page] and [TotalPages] are known to every text, the other names are asked of the data
// source at the moment the text is laid out.
class TRptLayout
{
public:
    TRptLayout(const TRptReport &report, TRptDataSource *source);

    // Called every few rows with the pages and data rows laid out so far; false stops the layout, and
    // the pages built so far are kept (TRptPrepared::cancelled).
    std::function<bool(int pages, int rows)> OnProgress;
    // Called for every cross view just before it is laid out, so that the program can fill its cells.
    std::function<void(TRptCross *)> OnBeforePrint;
    // Where relative picture file names are looked up after the template's own folder.
    QString PictureFolder;

    TRptPrepared Run();

private:
    struct Flow;
    void layoutPage(const TRptPage &page);
    void newSheet(const std::vector<const TRptBand *> &titles = {});
    void finishSheet();
    bool placeBand(const TRptBand &band, TRptItem::TBandKind kind);
    void emitObjects(const TRptBand &band, double top, TRptItem::TBandKind kind, int limit);
    void emitText(const TRptText &text, double x, double y, TRptItem::TBandKind kind);
    // A text object as the layout uses it on every row: its look as a ready item, its text cut into
    // literal pieces and expressions with their data sets found once.
    struct Segment
    {
        enum TKind { Literal, Page, TotalPages, Date, Time, Field, Variable } kind;
        QString text; // literal, or the variable's name
        QString dataSetName;
        QString field;
        TRptDataSet *dataSet;
        int fieldKey;
    };
    struct Compiled
    {
        TRptItem proto;
        QString format;
        std::vector<Segment> segments;
        bool hasExpression = false;
        bool totalPages = false; // has [TotalPages], known only when the last page is
        bool duration = false;   // one field whose texts are durations
    };
    struct BandObject
    {
        const TRptObject *object = nullptr;
        const TRptText *text = nullptr;
        TRptCross *cross = nullptr;
    };
    Compiled &compiled(const TRptText &text);
    const std::vector<BandObject> &objectsOf(const TRptBand &band);
    QString evaluate(const Compiled &c);
    QString segmentText(const Segment &seg, const QString &format);
    void emitObject(const TRptObject &object, double x, double y, TRptItem::TBandKind kind);
    void layoutCross(TRptCross &cross, double bandTop, TRptItem::TBandKind kind);
    bool progress();
    QImage picture(const QString &fileName);

    const TRptReport &m_report;
    TRptDataSource *m_source;
    TRptPrepared m_out;
    const TRptPage *m_page = nullptr;
    std::vector<const TRptBand *> m_headers, m_footers;
    double m_y = 0;       // mm from the sheet's top
    double m_limit = 0;   // lowest y a band may reach on this sheet
    double m_bodyTop = 0; // y below the page headers
    bool m_open = false;  // a sheet is being filled
    bool m_stop = false;
    int m_rows = 0;
    int m_instance = 0;
    std::size_t m_lastPageItems = 0;
    std::vector<std::pair<std::size_t, std::size_t>> m_totalPagesAt; // page, item
    QHash<QString, QImage> m_pictures;
    std::unordered_map<const TRptText *, std::unique_ptr<Compiled>> m_compiled;
    std::unordered_map<const TRptBand *, std::vector<BandObject>> m_bandObjects;
};
