#pragma once

#include "TBusField.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class TConvTermCollection;
class TConveyerCollection;

// The field model: ports (TBusField), terminals and conveyors, loaded from Project\field.xml, turned
// into running ports, buses and requests by Build, and polled by the acquisition timer. Everything
// runs on the GUI thread; no step blocks.
class TConvField : public QObject, public TBusField
{
    Q_OBJECT
    SR_OBJECT(TConvField)
public:
    using CycleHook = std::function<void()>;

    // Bits of TriggerTerms; tkAll asks for everything.
    enum TriggerKind : int { tkClock = 1, tkJournal = 2, tkConfig = 4, tkAll = -1 };

    explicit TConvField(QObject *parent = nullptr);
    ~TConvField() override;

    TConvTermCollection *Terms() const { return m_terms.get(); }
    TConveyerCollection *Convs() const { return m_convs.get(); }

    // Reads Project\field.xml into the field; returns the reader's error text or an empty string.
    QString LoadField();
    // Writes the field to the same file; returns the error text or an empty string.
    QString SaveField();

    void Build() override;
    void Clear() override;
    // Links every conveyor to the terminal at TermId (1-based) or to none.
    void LinkConveyors();
    // One processing cycle: terminals decode, the statistics clock advances, conveyors update, then
    // the cycle-done hook runs.
    void Process();
    void TriggerTerms(int flags = tkAll);
    void ForceJournals();

    // Starts every bus, and the timer when there is at least one port.
    void StartAcquisition();
    void StopAcquisition();
    bool AcquisitionRunning() const { return m_timer.isActive(); }
    // The timer's routine: steps every bus; every 32nd tick runs Process.
    void Tick();
    int TickCounter() const { return m_tickCounter; }

    // Runs at the end of every processing cycle; the field starts with CycleDone.
    void SetCycleDone(CycleHook hook) { m_cycleDone = std::move(hook); }
    // The standard end of a cycle: the timetable, then WM_TIMER to the notify window.
    void CycleDone();
    // Journals 14 cycles after each full hour, clocks and configuration registers 14 cycles after
    // each half hour; a change of minute in between cancels the action.
    void Timetable();
    int TimetableCountdown() const { return m_countdown; }

    // Where every processing cycle posts WM_TIMER; none until the start-up step records it.
    void SetNotifyWindow(QObject *window) { m_notifyWindow = window; }
    QObject *NotifyWindow() const { return m_notifyWindow; }

private:
    std::unique_ptr<TConvTermCollection> m_terms;
    std::unique_ptr<TConveyerCollection> m_convs;
    QTimer m_timer;
    int m_tickCounter = 0;
    int m_countdown = 0;
    CycleHook m_cycleDone;
    QPointer<QObject> m_notifyWindow;
};
