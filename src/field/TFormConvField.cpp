/*
 * A field monitor window with monitor, log and configuration tabs. It owns the field model: it
 * loads it when the window is created and stops its acquisition when the window is destroyed. The
 * window's log keeps at most MaxLogLines time-stamped lines and redraws the whole view on each
 * addition.
 */
#include "TFormConvField.h"

#include "TClock.h"
#include "TConvField.h"
#include "TWinMessage.h"

#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

TFormConvField::TFormConvField(QWidget *parent) : QWidget(parent, Qt::Window), m_field(std::make_unique<TConvField>())
{
    setObjectName(QStringLiteral("FormConvField"));
    setWindowTitle(QStringLiteral("Конвейеры"));
    resize(900, 600);
    auto *layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_monitorPage = new QWidget(m_pages);
    m_logView = new QPlainTextEdit(m_pages);
    m_logView->setReadOnly(true);
    m_configPage = new QWidget(m_pages);
    m_pages->addTab(m_monitorPage, QStringLiteral("Монитор"));
    m_pages->addTab(m_logView, QStringLiteral("Протокол"));
    m_pages->addTab(m_configPage, QStringLiteral("Конфигурация"));
    layout->addWidget(m_pages);

    // A load error only goes to the log. Build runs anyway on whatever was loaded.
    const QString error = m_field->LoadField();
    if (!error.isEmpty())
        AddLog(error);
    m_field->Build();
}

TFormConvField::~TFormConvField()
{
    m_field->StopAcquisition();
}

void TFormConvField::AddLog(const QString &text)
{
    const QString line = TClock::now().toString(QStringLiteral("dd.MM.yy hh:mm:ss")) + QStringLiteral(" | ") + text;
    m_log.append(line);
    // Oldest lines go first. With MaxLogLines = 201, adding the 202nd line drops the first.
    while (m_log.size() > MaxLogLines)
        m_log.removeFirst();
    m_logView->setPlainText(m_log.join(QLatin1Char('\n')));
}

void TFormConvField::ShowLogPage()
{
    m_pages->setCurrentWidget(m_logView);
}

void TFormConvField::RefreshGrid() {}

void TFormConvField::SetConfigPageVisible(bool visible)
{
    m_pages->setTabVisible(m_pages->indexOf(m_configPage), visible);
}

void TFormConvField::customEvent(QEvent *event)
{
    // Only the startup message is consumed here, and it marks the tree as built. Every other
    // custom event goes to QWidget.
    if (event->type() == TWinMessage::eventType() && static_cast<TWinMessage *>(event)->message() == UM_STARTUP) {
        m_treeBuilt = true;
        return;
    }
    QWidget::customEvent(event);
}
