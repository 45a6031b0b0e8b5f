#pragma once

#include "TSrCollection.h"
#include "TSrPlainCollection.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class TArmFrameCollection;

// One workspace tab: its page caption, wanted position and picture, and its frames.
class TArmTabItem : public TSrCollectionItem
{
    SR_CLASS(TArmTabItem)
public:
    TArmTabItem();
    ~TArmTabItem() override;

    QString Title() const { return m_title; }
    void SetTitle(const QString &value) { m_title = value; }
    int TabIndex() const { return m_tabIndex; }
    void SetTabIndex(int value) { m_tabIndex = value; }
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int value) { m_imageIndex = value; }
    TArmFrameCollection *Frames() const { return m_frames.get(); }

    // Run-time: the page built for this tab; the page control owns it.
    QWidget *Page() const { return m_page; }
    void SetPage(QWidget *page) { m_page = page; }

private:
    QString m_title = QStringLiteral("Вкладка");
    int m_tabIndex = 0;
    int m_imageIndex = -1;
    std::unique_ptr<TArmFrameCollection> m_frames;
    QPointer<QWidget> m_page;
};
