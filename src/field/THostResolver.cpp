/*
 * Sorts the address text of a port into empty, dotted IPv4, host name or invalid. It also looks
 * host names up asynchronously through QHostInfo, tied to an owned context object. The look-up's
 * answer updates the state, address and error in place, and Abort or a new Start disowns any
 * answer that is still on its way.
 */
#include "THostResolver.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QObject>
#include <QRegularExpression>

THostResolver::THostResolver() : m_context(std::make_unique<QObject>()) {}

THostResolver::~THostResolver()
{
    // A look-up still running is abandoned, so its answer never reaches a destroyed resolver.
    Abort();
}

THostResolver::Kind THostResolver::Classify(const QString &text, std::uint32_t *ipv4)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Kind::Empty;
    // Numbers and dots only: an address, and then exactly four numbers 0..255. Shorter forms such as
    // "10.1" that some resolvers accept are far more often a typing error than meant.
    static const QRegularExpression dotted(QStringLiteral("^[0-9.]+$"));
    if (dotted.match(t).hasMatch()) {
        const QStringList parts = t.split(QLatin1Char('.'));
        if (parts.size() != 4)
            return Kind::Invalid;
        std::uint32_t value = 0;
        for (const QString &p : parts) {
            bool ok = false;
            const uint n = p.toUInt(&ok);
            // Empty parts ("1..2.3"), more than three digits ("0001") and values above 255 are
            // rejected.
            if (!ok || p.isEmpty() || p.size() > 3 || n > 255)
                return Kind::Invalid;
            value = (value << 8) | n;
        }
        if (ipv4)
            *ipv4 = value;
        return Kind::Ipv4;
    }
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    QString name = t;
    // One trailing dot, as in a fully qualified name, is allowed and dropped before the length and
    // label checks.
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (name.isEmpty() || name.size() > 253)
        return Kind::Invalid;
    const QStringList labels = name.split(QLatin1Char('.'));
    for (const QString &l : labels)
        if (!label.match(l).hasMatch())
            return Kind::Invalid;
    return Kind::HostName;
}

void THostResolver::Start(const QString &hostName)
{
    // The previous look-up is disowned first, and the results are reset, so the caller sees only
    // this name's answer.
    Abort();
    m_state = State::Resolving;
    m_address = 0;
    m_error.clear();
    m_lookupId = QHostInfo::lookupHost(hostName.trimmed(), m_context.get(), [this](const QHostInfo &info) {
        m_lookupId = -1;
        // The first IPv4 address in the answer wins. IPv6 addresses are passed over.
        for (const QHostAddress &a : info.addresses()) {
            bool isV4 = false;
            const quint32 v4 = a.toIPv4Address(&isV4);
            if (isV4) {
                m_address = v4;
                m_state = State::Resolved;
                return;
            }
        }
        // When the resolver reports no error but returned no IPv4 address, a fixed text is stored
        // instead.
        m_error = info.error() != QHostInfo::NoError ? info.errorString() : QStringLiteral("нет адреса IPv4");
        m_state = State::Failed;
    });
}

void THostResolver::Abort()
{
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
        // A fresh receiver: an answer already on its way to the old one is dropped with it.
        m_context = std::make_unique<QObject>();
    }
    if (m_state == State::Resolving)
        m_state = State::Idle;
}
