#pragma once

#include "TArmFrame.h"

#include <memory>

class TColList;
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

    // Builds no window yet: until the table window exists, a grid frame shows nothing and its
    // settings, refresh and shift change do nothing.
    void Build(QWidget *page) override;

    // Number of table windows built in this process; names them FrameGrid1, FrameGrid2, ...
    static int WindowCounter;

private:
    std::unique_ptr<TColList> m_cols;
    std::unique_ptr<TSrFont> m_font;
    int m_rowHeight = 0;
    QString m_title;
};
