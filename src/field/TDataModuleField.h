#pragma once

#include "TProcessModule.h"

#include <QStringList>

#include <functional>
#include <memory>

class TConvField;

// Data acquisition as a process module: it owns the field model (loaded from field.xml and built when the
// module is created) and the system log. Windows only show them: whoever shows the field subscribes to
// the log lines and to the end of every acquisition cycle. Nothing here needs a window, so acquisition
// runs with none created.
class TDataModuleField : public TProcessModule<TDataModuleField>
{
public:
    static constexpr int MaxLogLines = 201;

    TDataModuleField();
    ~TDataModuleField();
    TDataModuleField(const TDataModuleField &) = delete;
    TDataModuleField &operator=(const TDataModuleField &) = delete;

    TConvField *Field() const { return m_field.get(); }
    // Acquisition runs and every terminal gets its one-shot requests.
    void Start();

    // The system log: "dd.mm.yy hh:nn:ss | " and the text; the oldest line goes beyond MaxLogLines.
    void AddLog(const QString &text);
    QStringList LogLines() const { return m_log; }
    // Why field.xml could not be read at creation, empty when it was.
    QString LoadError() const { return m_loadError; }

    // Each line as it is added (with its time stamp); none: nobody shows the log.
    using LogSink = std::function<void(const QString &line)>;
    void SetLogSink(LogSink sink) { m_logSink = std::move(sink); }
    // Each line as it is added, for whoever keeps the log beyond its last lines (a file, the journal);
    // the lines already kept are handed over first, so that nothing written before is missing.
    void SetRecordSink(LogSink sink);
    // After the field's own end-of-cycle work; none: nobody shows the field.
    using CycleSink = std::function<void()>;
    void SetCycleSink(CycleSink sink) { m_cycleSink = std::move(sink); }

private:
    std::unique_ptr<TConvField> m_field;
    QStringList m_log;
    QString m_loadError;
    LogSink m_logSink;
    LogSink m_recordSink;
    CycleSink m_cycleSink;
};
