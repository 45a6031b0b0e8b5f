#pragma once

#include "TSrObject.h"

#include <QObject>

// Field model of ports, terminals and conveyors. Placeholder until acquisition lands: it loads nothing
// and its operations do nothing, so that the start-up order is already the real one.
class TConvField : public QObject, public TSrObject
{
    Q_OBJECT
    SR_OBJECT(TConvField)
public:
    explicit TConvField(QObject *parent = nullptr);
    ~TConvField() override;

    // Loads Project\field.xml; returns the error text or an empty string.
    QString LoadField();
    void Build();
    void Clear();
    void StartAcquisition();
    void StopAcquisition();

    enum TriggerKind : unsigned { tkJournal = 1, tkClock = 2, tkConfig = 4, tkAll = 7 };
    void TriggerTerms(unsigned kinds = tkAll);
    void ForceJournals();

    // Where every processing cycle posts WM_TIMER; none until the start-up step records it.
    void SetNotifyWindow(QObject *window) { m_notifyWindow = window; }
    QObject *NotifyWindow() const { return m_notifyWindow; }

private:
    QObject *m_notifyWindow = nullptr;
};
