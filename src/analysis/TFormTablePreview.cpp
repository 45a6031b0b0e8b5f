/*
 * Builds a top-level window filled edge to edge by a single report preview, and adds a form-editor
 * button to that preview's tool bar. Clicks on the button are passed to the OnFormEdit callback.
 * ShowReport hands a prepared report to the preview, then shows the window and brings it to the
 * front.
 */
#include "TFormTablePreview.h"

#include "TRptPreview.h"

#include <QPushButton>
#include <QVBoxLayout>

TFormTablePreview::TFormTablePreview(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FormTablePreview"));
    setWindowTitle(QStringLiteral("Часовая таблица"));
    resize(1000, 760);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Preview = new TRptPreview(this);
    layout->addWidget(Preview);
    // After the preview's own buttons: at a fixed place it would cover one of them.
    ButtonFormEdit1 = new QPushButton(QStringLiteral("Редактор формы"), Preview->ToolBar());
    ButtonFormEdit1->setObjectName(QStringLiteral("ButtonFormEdit1"));
    ButtonFormEdit1->setMinimumSize(150, 40);
    Preview->AddToolButton(ButtonFormEdit1);
    // With OnFormEdit left empty, a click does nothing.
    connect(ButtonFormEdit1, &QPushButton::clicked, this, [this] {
        if (OnFormEdit)
            OnFormEdit();
    });
}

TFormTablePreview::~TFormTablePreview() = default;

void TFormTablePreview::ShowReport(const TRptPrepared &report)
{
    Preview->SetReport(report);
    // Calling show, raise and activateWindow together also brings back a window that is already
    // open but lies behind others.
    show();
    raise();
    activateWindow();
}
