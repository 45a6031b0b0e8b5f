/*
 * Builds the grid frame's table report from a template read from a file or built in code. Build
 * lays it out with a source that offers only four text variables. Through the before-print hook it
 * fills the cross view named Cross1 cell by cell from the column list and the schedule's current
 * duty, marking stopped and worked time columns as durations.
 */
#include "TTableReport.h"

#include "TColList.h"
#include "TFrameGrid.h"
#include "TRptBand.h"
#include "TRptCross.h"
#include "TRptDataSet.h"
#include "TRptLayout.h"
#include "TRptObjectCollection.h"
#include "TRptPage.h"
#include "TRptReport.h"
#include "TRptText.h"
#include "TSheduler.h"
#include "TSrFont.h"

#include <QFileInfo>
#include <QHash>
#include <QVariant>

namespace {
// The report's variables; the table report has no data sets.
class TableSource : public TRptDataSource
{
public:
    // The variables are copied when the source is built, so Build sees the texts as they are at
    // that call.
    explicit TableSource(const TTableReport &report)
    {
        m_values.insert(QStringLiteral("Enterprise"), report.Enterprise);
        m_values.insert(QStringLiteral("Operator"), report.Operator);
        m_values.insert(QStringLiteral("Soft"), report.Soft);
        m_values.insert(QStringLiteral("Duty"), report.Duty);
    }
    TRptDataSet *FindDataSet(const QString &) override { return nullptr; }
    bool Variable(const QString &name, QVariant *value) override
    {
        const auto it = m_values.constFind(name);
        // An unknown name returns false and leaves value untouched.
        if (it == m_values.constEnd())
            return false;
        *value = it.value();
        return true;
    }

private:
    QHash<QString, QString> m_values;
};

TRptText *addText(TRptBand *band, const QString &text, int left, int top, int width, int height,
                  TRptText::THAlign align, int pixelHeight, bool bold)
{
    // The band's object collection takes ownership; the returned pointer is only for setting the
    // object up.
    auto *t = band->Objects()->Add(std::make_unique<TRptText>());
    t->SetText(text);
    t->SetBounds(left, top, width, height);
    t->SetHAlign(align);
    t->Font()->SetHeight(-pixelHeight);
    // Bold replaces the whole style set with the single bold bit.
    if (bold)
        t->Font()->SetStyle(1u << TSrFont::fsBold);
    return t;
}
} // namespace

TTableReport::TTableReport() : m_template(DefaultTemplate()) {}

TTableReport::~TTableReport() = default;

QString TTableReport::LoadTemplate(const QString &path)
{
    // The path is kept even when the default is used, so Build still takes pictures from its
    // folder.
    m_path = path;
    if (!QFileInfo::exists(path)) {
        m_template = DefaultTemplate();
        return QString();
    }
    auto loaded = std::make_unique<TRptReport>();
    const QString error = loaded->LoadFromFile(path);
    // A failed read falls back to the built-in form but still returns its error.
    m_template = error.isEmpty() ? std::move(loaded) : DefaultTemplate();
    return error;
}

std::unique_ptr<TRptReport> TTableReport::DefaultTemplate()
{
    auto report = std::make_unique<TRptReport>();
    report->SetTitle(QStringLiteral("Часовая таблица"));
    TRptPage *page = report->Pages()->add();
    // Every text spans the page's content width; the bands stack as title, table, summary and page
    // footer.
    const int width = page->ContentWidth();

    TRptBand *title = page->Bands()->add();
    title->SetName(QStringLiteral("ReportTitle1"));
    title->SetBandType(TRptBand::btReportTitle);
    title->SetHeight(220);
    addText(title, QStringLiteral("[Enterprise]"), 0, 0, width, 90, TRptText::haCenter, 20, true);
    addText(title, QStringLiteral("Смена: [Duty]"), 0, 110, width, 70, TRptText::haCenter, 15, false);

    TRptBand *table = page->Bands()->add();
    table->SetName(QStringLiteral("MasterData1"));
    table->SetBandType(TRptBand::btMasterData);
    table->SetHeight(100);
    auto *cross = table->Objects()->Add(std::make_unique<TRptCross>());
    cross->SetName(QStringLiteral("Cross1"));
    // The cross is named Cross1 because Build's hook fills only a cross of that name.
    cross->SetBounds(0, 0, width, 100);
    cross->SetFirstColumnWidth(300);
    cross->SetRowHeight(50);
    cross->SetHeaderRows(1);

    TRptBand *summary = page->Bands()->add();
    summary->SetName(QStringLiteral("ReportSummary1"));
    summary->SetBandType(TRptBand::btReportSummary);
    summary->SetHeight(140);
    addText(summary, QStringLiteral("Оператор: [Operator]"), 0, 60, width, 60, TRptText::haLeft, 13, false);

    TRptBand *footer = page->Bands()->add();
    footer->SetName(QStringLiteral("PageFooter1"));
    footer->SetBandType(TRptBand::btPageFooter);
    footer->SetHeight(60);
    addText(footer, QStringLiteral("[Soft]"), 0, 0, width / 2, 50, TRptText::haLeft, 11, false);
    // The right half takes width - width / 2, so odd widths still add up: 1001 gives 500 and 501.
    addText(footer, QStringLiteral("Страница [Page] из [TotalPages]"), width / 2, 0, width - width / 2, 50,
            TRptText::haRight, 11, false);
    return report;
}

void TTableReport::FillCross(TRptCross *cross, const TColList *cols, const TSheduler *sheduler)
{
    cross->ClearCells();
    const TDuty *duty = sheduler ? sheduler->CurrentItem() : nullptr;
    // Without a duty there are no hour rows, and the table still has its first and last rows, 2 in
    // all.
    const int n = duty ? duty->Hours() : 0;
    const int c = cols ? cols->Count() : 0;
    for (int r = 0; r <= n + 1; ++r)
        for (int k = 0; k <= c; ++k)
            cross->AddValue(r, k, TFrameGrid::CellText(cols, sheduler, k, r));
    // Stopped and worked time (Param 2 and 3) are durations.
    for (int k = 1; k <= c; ++k)
        if (const TColItem *item = cols->item(k - 1); item && (item->Param() == 2 || item->Param() == 3))
            cross->SetDurationColumn(k);
}

TRptPrepared TTableReport::Build(const TColList *cols, const TSheduler *sheduler) const
{
    TableSource source(*this);
    TRptLayout layout(*m_template, &source);
    if (!m_path.isEmpty())
        layout.PictureFolder = QFileInfo(m_path).absolutePath();
    // The hook captures raw pointers, which Run uses before Build returns; any other cross view
    // prints as the template holds it.
    layout.OnBeforePrint = [cols, sheduler](TRptCross *cross) {
        if (cross->Name() == QLatin1String("Cross1"))
            FillCross(cross, cols, sheduler);
    };
    return layout.Run();
}
