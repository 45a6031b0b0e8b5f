#pragma once

#include <QByteArray>
#include <QDateTime>

#include <functional>

class TConvField;

// The health figures for monitoring, in the Prometheus text format (version 0.0.4): numbers only, no
// names of the plant, so that the page may be served without a login. Read on the thread that runs
// acquisition (the figures are the field's and the saver's own, taken without locks).
//
//   quarvel_port_requests_per_second{port="N"}  completed requests per second, last processing cycle
//   quarvel_port_line_load_ratio{port="N"}      share of the line's capacity those requests take
//   quarvel_port_connected{port="N"}            1 while the port is open
//   quarvel_port_exchanges_total{port="N"}      exchanges ended since start (counter)
//   quarvel_port_failed_exchanges_total{port="N"}  of those, without a valid answer (counter)
//   quarvel_terminals_configured, quarvel_terminals_online   terminals, and those with live values
//   quarvel_saver_queue_length{queue="hour|minute"}           records waiting for the database
//   quarvel_saver_last_write_timestamp_seconds               Unix time of the last stored batch, 0: none
//   quarvel_saver_rows_set_aside                             records kept in the rejects file
//   quarvel_database_connected                               1 while the saver's connection is open
//
// Ports are numbered from 1 in the order of field.xml, as the field monitor shows them.
class TServiceMetrics
{
public:
    struct SaverFigures
    {
        qint64 hourQueue = 0;
        qint64 minuteQueue = 0;
        QDateTime lastWrite; // invalid: nothing stored yet
        qint64 setAside = 0;
        bool dbConnected = false;
    };
    using SaverSource = std::function<SaverFigures()>;

    static constexpr const char *ContentType = "text/plain; version=0.0.4; charset=utf-8";

    TServiceMetrics(const TConvField *field, SaverSource saver);

    QByteArray text() const;
    // For a web server's handler that takes a std::function<QByteArray()>.
    std::function<QByteArray()> source() const
    {
        return [this] { return text(); };
    }

private:
    const TConvField *m_field;
    SaverSource m_saver;
};
