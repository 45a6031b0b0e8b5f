#pragma once

#include "TSrCollection.h"

#include <QString>

class TDravel;

// One conveyor, measured by the terminal at TermId in the field's terminal list.
class TConveyer : public TSrObject
{
    SR_CLASS(TConveyer)
public:
    int ConvId() const { return m_convId; }
    int TermId() const { return m_termId; }
    QString Title() const { return m_title; }
    bool SaveHour() const { return m_saveHour; }
    int MinuteSpan() const { return m_minuteSpan; }
    void SetConvId(int id);
    void SetTermId(int id);
    void SetTitle(const QString &title) { m_title = title; }
    void SetSaveHour(bool on) { m_saveHour = on; }
    // Below 1 switches minute statistics off, above 30 gives 30, any other value the nearest divisor
    // of the hour not below it (60 div (60 div v)).
    void SetMinuteSpan(int minutes);

    // The measuring terminal, set by the field's LinkConveyors; none when TermId names no terminal.
    TDravel *Term() const { return m_term; }
    void SetTerm(TDravel *term) { m_term = term; }

    // Once per processing cycle, after the statistics clock advanced: the conveyor's statistics.
    void Update();
    // Passed to the linked terminal (command and parameter buttons).
    void SendCommand(int code);
    void SetParameter(float value);

private:
    int m_convId = 0;
    int m_termId = 0;
    QString m_title = QStringLiteral("Конвейер");
    bool m_saveHour = true;
    int m_minuteSpan = 0;
    TDravel *m_term = nullptr;
};
