#pragma once

#include "TWebStaff.h"

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>

#include <QObject>
#include <QPointer>

#include <functional>

// What the owner's thread hands to the server's thread: the operators, the live figures of the last
// tick, and the metrics text. Copies only: the server never reaches into the plant.
class TWebShared
{
public:
    TWebStaff Staff;

    void SetLive(const QByteArray &json)
    {
        QMutexLocker lock(&m_mutex);
        m_live = json;
        ++m_sequence;
    }
    QByteArray Live(quint64 *sequence = nullptr) const
    {
        QMutexLocker lock(&m_mutex);
        if (sequence)
            *sequence = m_sequence;
        return m_live;
    }

    // The metrics text is made on the owner's thread (owner as the context), never on the server's.
    void SetMetrics(QObject *owner, std::function<QByteArray()> source)
    {
        QMutexLocker lock(&m_mutex);
        m_owner = owner;
        m_metrics = std::move(source);
    }
    std::function<QByteArray()> Metrics(QPointer<QObject> *owner) const
    {
        QMutexLocker lock(&m_mutex);
        *owner = m_owner;
        return m_metrics;
    }

    void SetSoftName(const QString &text)
    {
        QMutexLocker lock(&m_mutex);
        m_soft = text;
    }
    QString SoftName() const
    {
        QMutexLocker lock(&m_mutex);
        return m_soft;
    }

private:
    mutable QMutex m_mutex;
    QString m_soft;
    QPointer<QObject> m_owner;
    std::function<QByteArray()> m_metrics;
    QByteArray m_live = QByteArrayLiteral("{\"views\":[]}");
    quint64 m_sequence = 0;
};
