#pragma once

#include "TArmFrame.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class TColList;
class TFrameGrid;
class TSrFont;

// An hour table of the shift on display: its columns, font, row height and caption (empty: the
// plant's title).
class TArmFrameGrid : public TArmFrame
{
    SR_CLASS(TArmFrameGrid)
public:
    TArmFrameGrid();
    ~TArmFrameGrid() override;

    TColList *Cols() const { return m_cols.get(); }
    TSrFont *Font() const { return m_font.get(); }
    int RowHeight() const { return m_rowHeight; }
    void SetRowHeight(int value) { m_rowHeight = value; }
    QString Title() const { return m_title; }
    void SetTitle(const QString &value) { m_title = value; }

    // Creates the table window (FrameGrid1, FrameGrid2, ...) on the page when there is none, places
    // it and applies the settings. Without a window the other operations do nothing.
    void Build(QWidget *page) override;
    // Resolves the columns' views, edit mode (right 4), font, caption, row height, then the layout.
    void ApplySettings() override;
    // The current-hour cells and the totals (every refresh tick).
    void Refresh() override;
    void ShiftChanged() override;
    TFrameGrid *Window() const;

    // Number of table windows built in this process; names them FrameGrid1, FrameGrid2, ...
    static int WindowCounter;

private:
    std::unique_ptr<TColList> m_cols;
    std::unique_ptr<TSrFont> m_font;
    int m_rowHeight = 0;
    QString m_title;
    QPointer<QWidget> m_window; // a TFrameGrid, owned by its page
};
