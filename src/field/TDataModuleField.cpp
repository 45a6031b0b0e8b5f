/*
 * Owns the field and the log: the constructor routes transport messages into AddLog, wraps the
 * field's cycle hook, loads and builds, and Start begins acquisition; AddLog keeps the last
 * MaxLogLines time-stamped lines and passes each to the two sinks.
 */
#include "TDataModuleField.h"

#include "TClock.h"
#include "TConvField.h"
#include "VesLog.h"

TDataModuleField::TDataModuleField()
{
    // 1. Whatever the transports report goes to the system log.
    SetVesLogSink([this](const QString &text) { AddLog(text); });
    // 2. The field with its cycle-done hook, loaded and built. A failed load still gets a field.
    m_field = std::make_unique<TConvField>();
    m_field->SetCycleDone([this] {
        m_field->CycleDone();
        if (m_cycleSink)
            m_cycleSink();
    });
    m_loadError = m_field->LoadField();
    if (!m_loadError.isEmpty())
        AddLog(m_loadError);
    m_field->Rebuild();
}

TDataModuleField::~TDataModuleField()
{
    // The transports' sink is removed first, so messages from ports closing during the stop no
    // longer reach AddLog.
    SetVesLogSink({});
    m_field->StopAcquisition();
    m_field->Clear();
    m_field.reset();
}

void TDataModuleField::Start()
{
    m_field->StartAcquisition();
    m_field->TriggerTerms(TConvField::tkAll);
}

void TDataModuleField::AddLog(const QString &text)
{
    const QString line =
        TClock::now().toString(QStringLiteral("dd.MM.yy hh:mm:ss")) + QStringLiteral(" | ") + text;
    // At the limit the oldest line goes, so the list never exceeds MaxLogLines.
    if (m_log.size() >= MaxLogLines)
        m_log.removeFirst();
    m_log.append(line);
    if (m_logSink)
        m_logSink(line);
    if (m_recordSink)
        m_recordSink(line);
}

void TDataModuleField::SetRecordSink(LogSink sink)
{
    m_recordSink = std::move(sink);
    // A newly set record sink first receives every kept line, oldest first.
    if (m_recordSink)
        for (const QString &line : m_log)
            m_recordSink(line);
}
