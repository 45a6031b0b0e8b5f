/*
 * Hour table frame. Build creates its window once and places it on the page. It then applies the
 * settings and makes the table re-read the shift. ApplySettings, Refresh and ShiftChanged forward
 * to that window, and do nothing while there is none.
 */
#include "TArmFrameGrid.h"

#include "SrColor.h"
#include "TColList.h"
#include "TConvPlant.h"
#include "TFrameGrid.h"
#include "TSrFont.h"
#include "TWorkspace.h"

int TArmFrameGrid::WindowCounter = 0;

const TPropList &TArmFrameGrid::staticProperties()
{
    using C = TArmFrameGrid;
    static const TPropList list =
        TPropList(TArmFrame::staticProperties())
            .object<C>(QStringLiteral("Cols"), &C::Cols)
            .object<C>(QStringLiteral("Font"), &C::Font)
            .integer<C>(QStringLiteral("RowHeight"), &C::RowHeight, &C::SetRowHeight, 0)
            .string<C>(QStringLiteral("Title"), &C::Title, &C::SetTitle);
    return list;
}

TArmFrameGrid::TArmFrameGrid() : m_cols(std::make_unique<TColList>()), m_font(std::make_unique<TSrFont>()) {}

TArmFrameGrid::~TArmFrameGrid()
{
    // The window stays on its page; without its columns it draws nothing.
    if (TFrameGrid *window = Window())
        window->SetCols(nullptr);
}

TFrameGrid *TArmFrameGrid::Window() const
{
    // m_window is only ever set to a TFrameGrid in Build, so the cast holds. It yields null once
    // the page has deleted the window.
    return static_cast<TFrameGrid *>(m_window.data());
}

void TArmFrameGrid::Build(QWidget *page)
{
    if (!page)
        return;
    if (!m_window) {
        // The counter is increased before naming, so the first table window is FrameGrid1.
        ++WindowCounter;
        auto *window = new TFrameGrid(page);
        window->setObjectName(QStringLiteral("FrameGrid%1").arg(WindowCounter));
        window->SetCols(m_cols.get());
        m_window = window;
    }
    PlaceWindow(m_window, page);
    ApplySettings();
    // Runs after Setup, so the shift is read into the table with its final columns and layout.
    Window()->ShiftChanged();
}

void TArmFrameGrid::ApplySettings()
{
    TFrameGrid *window = Window();
    if (!window)
        return;
    m_cols->ResolveViews();
    window->SetEditMode(TWorkspace::HasRight(TWorkspace::kRightEditWorkspace));
    window->SetGridFont(m_font->toQFont(), ColorFromTColor(m_font->Color()));
    const TConvPlant *plant = TWorkspace::Plant();
    // The caption is the frame's own title if set, otherwise the plant's title, otherwise empty.
    window->SetOwnerTitle(!m_title.isEmpty() ? m_title : plant ? plant->Title() : QString());
    // A row height of 15 or less, including the default 0, leaves the window's own row height
    // unchanged.
    if (m_rowHeight > 15)
        window->SetRowHeight(m_rowHeight);
    window->Setup();
}

void TArmFrameGrid::Refresh()
{
    if (TFrameGrid *window = Window())
        window->Update();
}

void TArmFrameGrid::ShiftChanged()
{
    if (TFrameGrid *window = Window())
        window->ShiftChanged();
}
