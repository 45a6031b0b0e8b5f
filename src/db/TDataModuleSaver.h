#pragma once

#include "TProcessModule.h"

#include <QObject>

// Statistics saver: its message window receives the relayed WM_TIMER and writes queued records.
// Placeholder: counts the ticks it receives and writes nothing.
class TDataModuleSaver : public QObject, public TProcessModule<TDataModuleSaver>
{
    Q_OBJECT
public:
    explicit TDataModuleSaver(QObject *parent = nullptr);
    ~TDataModuleSaver() override;

    QObject *MessageWindow() { return this; }
    void SetMinuteAge(int days) { m_minuteAge = days; }
    int MinuteAge() const { return m_minuteAge; }
    // Makes this saver the receiver of the conveyors' completed hour and minute records.
    void InstallHooks();
    int TicksReceived() const { return m_ticks; }

protected:
    void customEvent(QEvent *event) override;

private:
    int m_minuteAge = 7;
    int m_ticks = 0;
};
