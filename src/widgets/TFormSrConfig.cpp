#include "TFormSrConfig.h"

#include "TFrameSrConfig.h"
#include "TSrValueListEditor.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {
// A window made on first use without start-up lives until the application object goes.
std::unique_ptr<TFormSrConfig> &ownerless()
{
    static std::unique_ptr<TFormSrConfig> window;
    return window;
}
} // namespace

TFormSrConfig::TFormSrConfig(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSrConfig"));
    setMinimumSize(400, 200);
    resize(640, 480);
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    auto *layout = new QVBoxLayout(this);
    FrameSrConfig1 = new TFrameSrConfig(this);
    FrameSrConfig1->setObjectName(QStringLiteral("FrameSrConfig1"));
    layout->addWidget(FrameSrConfig1, 1);

    PanelButtons = new QWidget(this);
    PanelButtons->setObjectName(QStringLiteral("PanelButtons"));
    auto *buttons = new QHBoxLayout(PanelButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    ButtonSave = new QPushButton(QStringLiteral("Сохранить"), PanelButtons);
    ButtonSave->setObjectName(QStringLiteral("ButtonSave"));
    ButtonClose = new QPushButton(QStringLiteral("Закрыть"), PanelButtons);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    // Enter belongs to the grid (it applies a value); it must never end the window by surprise.
    for (QPushButton *b : {ButtonSave, ButtonClose}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        buttons->addWidget(b);
    }
    layout->addWidget(PanelButtons);
    connect(ButtonSave, &QPushButton::clicked, this, &TFormSrConfig::ButtonSaveClick);
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();
}

TFormSrConfig::~TFormSrConfig() = default;

void TFormSrConfig::FormCreate()
{
    FrameSrConfig1->LoadLocalTables();
    FrameSrConfig1->SetRowHeight(4);
}

TFormSrConfig *TFormSrConfig::ShowConfigEditor(TSrObject *object, const QString &rootName,
                                               const QString &caption)
{
    TFormSrConfig *form = instance();
    if (!form) {
        ownerless() = std::make_unique<TFormSrConfig>();
        qAddPostRoutine([] { ownerless().reset(); });
        form = ownerless().get();
    }
    if (form->isVisible())
        form->done(QDialog::Rejected);
    form->FrameSrConfig1->ShowObject(object, rootName);
    form->setWindowTitle(caption);
    form->PanelButtons->setVisible(true);
    form->OnEditorClosed = nullptr;
    form->ButtonClose->setFocus();
    return form;
}

void TFormSrConfig::ButtonSaveClick()
{
    // A value typed but not yet confirmed with Enter is part of what the user saves.
    FrameSrConfig1->Editor->CommitEdit();
    accept();
}

void TFormSrConfig::done(int result)
{
    // Whatever is typed in an open cell is applied on leaving, as when leaving the cell.
    FrameSrConfig1->Editor->CommitEdit();
    QDialog::done(result);
    if (OnEditorClosed)
        OnEditorClosed(this);
}
