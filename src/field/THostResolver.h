#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class QObject;

// What the address text of a TCP port names, and the look-up of a host name. A gateway is often named
// rather than numbered; its name is looked up by the system's resolver on a thread of its own, so a
// slow or dead name server never stops the polling of other lines, and the answer is taken on a later
// tick. Every reconnect looks the name up again, so a gateway that moves is followed.
class THostResolver
{
public:
    enum class Kind { Empty, Ipv4, HostName, Invalid };
    enum class State { Idle, Resolving, Resolved, Failed };

    THostResolver();
    ~THostResolver();
    THostResolver(const THostResolver &) = delete;
    THostResolver &operator=(const THostResolver &) = delete;

    // A dotted IPv4 address of four numbers 0..255 (its value in *ipv4), a host name of letters,
    // digits, hyphens and dots (RFC 1123), or neither. Blanks around do not count.
    static Kind Classify(const QString &text, std::uint32_t *ipv4 = nullptr);

    // Starts a look-up of the name's IPv4 address; one already running is abandoned.
    void Start(const QString &hostName);
    // Abandons a running look-up; its late answer is ignored.
    void Abort();
    // The state after the answers that have arrived so far (they arrive through the event loop).
    State state() const { return m_state; }
    std::uint32_t address() const { return m_address; }
    // Why the look-up failed, as the resolver said it.
    QString error() const { return m_error; }

private:
    std::unique_ptr<QObject> m_context; // receives the answer; replaced to disown a running look-up
    int m_lookupId = -1;
    State m_state = State::Idle;
    std::uint32_t m_address = 0;
    QString m_error;
};
