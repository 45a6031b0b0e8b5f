#pragma once

#include "TServiceMetrics.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class TConvField;
class TConvPlant;
class TDMDB;
class TDataModuleField;
class TDataModuleSaver;
class TMainConfig;
class TRootLock;
class TServiceLog;
class TWebServer;

// The workstation as a system service ("quarvel -Service"): acquisition, the terminals' journals, the
// statistics and the saver run on a QCoreApplication, with no window and no display. It takes its
// configuration root exclusively (a second service or a workstation on the same root is refused and
// says why), keeps the system log in the root's log/quarvel.log and on standard error for the journal,
// tells systemd when it is ready, and ends on SIGTERM or SIGINT with the workstation's bounded flush
// of the queued records.
class TQuarvelService : public QObject
{
public:
    enum TExitCode {
        ecOk = 0,
        ecRootTaken = 3, // another copy holds the configuration root, or its lock cannot be written
    };

    TQuarvelService();
    ~TQuarvelService() override;

    // Whether the command line asks for the service rather than the workstation.
    static bool Requested(const QStringList &args);

    // Takes the root, loads the settings and the field, starts acquisition and the saver, and
    // from then on ends itself on SIGTERM or SIGINT (Stop, then the application's loop quits). False
    // when the root is taken; the reason is then in the log and on standard error.
    bool Start();
    // The end: acquisition stops, the queued records get their one bounded attempt at the database
    // (what it cannot store goes to the rejects file), the connection closes. Runs once.
    void Stop();
    bool Stopped() const { return m_stopped; }
    QString RefusalReason() const { return m_refusal; }
    // Milliseconds the last Stop took.
    qint64 StopMs() const { return m_stopMs; }

    TDataModuleField *Field() const { return m_field.get(); }
    TDataModuleSaver *Saver() const { return m_saver.get(); }
    // The health figures; the web server serves Metrics().text() as GET /metrics.
    const TServiceMetrics &Metrics() const { return *m_metrics; }

protected:
    // The saver's refresh requests have nobody to refresh here.
    void customEvent(QEvent *event) override;

private:
    void startWeb(TConvField *field);
    void Record(const QString &line);

    QString m_root;
    std::unique_ptr<TRootLock> m_lock;
    std::unique_ptr<TServiceLog> m_log;
    std::unique_ptr<TMainConfig> m_config;
    std::unique_ptr<TDataModuleField> m_field;
    std::unique_ptr<TDataModuleSaver> m_saver;
    std::unique_ptr<TDMDB> m_db;
    std::unique_ptr<TServiceMetrics> m_metrics;
    // The office page, when [Web] enables it, and the plant it shows; the page goes first.
    std::unique_ptr<TConvPlant> m_plant;
    std::unique_ptr<TWebServer> m_web;
    QString m_refusal;
    bool m_started = false;
    bool m_stopped = false;
    qint64 m_stopMs = 0;
};

// The saver's figures for TServiceMetrics, from the process's saver and queues (none: all zero); on
// the saver's thread. The workstation's metrics take them from here as the service's do.
TServiceMetrics::SaverFigures SaverFiguresNow();

// Entry of "quarvel -Service": returns the process exit code.
int RunService(int argc, char **argv);
