#include "TServiceMetrics.h"

#include "TConvField.h"
#include "TConvTermCollection.h"
#include "TDravel.h"
#include "VesBus.h"
#include "VesPort.h"

#include <cmath>

namespace {
QByteArray number(double value)
{
    if (!std::isfinite(value))
        return QByteArrayLiteral("0");
    return QByteArray::number(value, 'f', 3);
}

class Writer
{
public:
    void family(const char *name, const char *type, const char *help)
    {
        m_name = name;
        m_out += QByteArrayLiteral("# HELP ") + name + ' ' + help + '\n';
        m_out += QByteArrayLiteral("# TYPE ") + name + ' ' + type + '\n';
    }
    void sample(const QByteArray &value) { m_out += m_name + ' ' + value + '\n'; }
    void sample(const char *label, const QByteArray &labelValue, const QByteArray &value)
    {
        m_out += m_name + '{' + label + "=\"" + labelValue + "\"} " + value + '\n';
    }
    QByteArray take() { return std::move(m_out); }

private:
    QByteArray m_name;
    QByteArray m_out;
};
} // namespace

TServiceMetrics::TServiceMetrics(const TConvField *field, SaverSource saver)
    : m_field(field), m_saver(std::move(saver))
{
}

QByteArray TServiceMetrics::text() const
{
    Writer w;
    struct PortRow
    {
        QByteArray port;
        VesBus::Traffic traffic;
        bool connected = false;
        std::uint64_t exchanges = 0;
        std::uint64_t answered = 0;
    };
    std::vector<PortRow> ports;
    int configured = 0;
    int online = 0;
    if (m_field) {
        for (int i = 0; i < m_field->PortCount(); ++i) {
            const VesBus *bus = m_field->GetBus(i);
            ports.push_back({QByteArray::number(i + 1), bus->traffic(), bus->GetStatus().connected,
                             bus->transactions(), bus->answered()});
        }
        for (int i = 0; i < m_field->Terms()->Count(); ++i) {
            const TDravel *term = m_field->Terms()->GetTerm(i);
            if (!term)
                continue;
            ++configured;
            // As the field monitor tells a terminal that answers from one that does not.
            if (term->Live().CounterLo != 0)
                ++online;
        }
    }

    w.family("quarvel_port_requests_per_second", "gauge",
             "Completed requests per second on the port over the last processing cycle.");
    for (const PortRow &p : ports)
        w.sample("port", p.port, number(p.traffic.sampled ? p.traffic.rate : 0));
    w.family("quarvel_port_line_load_ratio", "gauge",
             "Share of the line's capacity taken by the requests (1 is a full line).");
    for (const PortRow &p : ports)
        w.sample("port", p.port, number(p.traffic.sampled ? p.traffic.lineShare : 0));
    w.family("quarvel_port_connected", "gauge", "1 while the port is open.");
    for (const PortRow &p : ports)
        w.sample("port", p.port, p.connected ? "1" : "0");
    w.family("quarvel_port_exchanges_total", "counter", "Exchanges ended on the port since start.");
    for (const PortRow &p : ports)
        w.sample("port", p.port, QByteArray::number(static_cast<qulonglong>(p.exchanges)));
    w.family("quarvel_port_failed_exchanges_total", "counter",
             "Exchanges that ended without an answer (time-out, damaged answer, port failure).");
    for (const PortRow &p : ports)
        w.sample("port", p.port, QByteArray::number(static_cast<qulonglong>(p.exchanges - p.answered)));

    w.family("quarvel_terminals_configured", "gauge", "Terminals in the field.");
    w.sample(QByteArray::number(configured));
    w.family("quarvel_terminals_online", "gauge", "Terminals with live values.");
    w.sample(QByteArray::number(online));

    const SaverFigures s = m_saver ? m_saver() : SaverFigures{};
    w.family("quarvel_saver_queue_length", "gauge", "Records waiting for the database.");
    w.sample("queue", "hour", QByteArray::number(s.hourQueue));
    w.sample("queue", "minute", QByteArray::number(s.minuteQueue));
    w.family("quarvel_saver_last_write_timestamp_seconds", "gauge",
             "Unix time of the last batch stored, 0 before the first.");
    w.sample(QByteArray::number(s.lastWrite.isValid() ? s.lastWrite.toSecsSinceEpoch() : 0));
    w.family("quarvel_saver_rows_set_aside", "gauge", "Records kept in the rejects file.");
    w.sample(QByteArray::number(s.setAside));
    w.family("quarvel_database_connected", "gauge", "1 while the saver's database connection is open.");
    w.sample(s.dbConnected ? "1" : "0");
    return w.take();
}
