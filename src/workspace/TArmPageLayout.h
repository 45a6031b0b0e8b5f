#pragma once

#include <QLayout>
#include <QList>
#include <QRect>

// Places the frame windows of a workspace page as the classic toolkit placed aligned children: windows
// aligned to the top, bottom, left and right take strips off the page's free area in that order (each
// group in the order of its stored position), a client window fills what is left, and unaligned windows
// (none, custom) keep their own bounds.
class TArmPageLayout : public QLayout
{
    Q_OBJECT
public:
    enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

    explicit TArmPageLayout(QWidget *page);
    ~TArmPageLayout() override;

    // The page's layout, installed on first use.
    static TArmPageLayout *of(QWidget *page);

    // Makes window a child of the page (if it is not) and gives it its alignment and stored bounds.
    void place(QWidget *window, int align, const QRect &bounds);
    int alignOf(const QWidget *window) const; // -1 for a window not placed here

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    struct Entry
    {
        QLayoutItem *item = nullptr;
        int align = alNone;
        QRect bounds;
    };
    int indexOf(const QWidget *window) const;

    QList<Entry> m_entries;
};
