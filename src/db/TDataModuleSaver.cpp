#include "TDataModuleSaver.h"

#include "TWinMessage.h"

TDataModuleSaver::TDataModuleSaver(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DataModuleSaver"));
}

TDataModuleSaver::~TDataModuleSaver() = default;

void TDataModuleSaver::InstallHooks() {}

void TDataModuleSaver::customEvent(QEvent *event)
{
    if (event->type() == TWinMessage::eventType() && static_cast<TWinMessage *>(event)->message() == WM_TIMER) {
        ++m_ticks;
        return;
    }
    QObject::customEvent(event);
}
