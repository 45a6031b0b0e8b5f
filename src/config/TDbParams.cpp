/*
 * Describes TDbParams to the property system by giving each field a named getter and setter.
 * Integer setters bound values that are read from text, and the connection string is stored with
 * its passwords protected. Assign copies each connection field from another instance.
 */
#include "TDbParams.h"

#include "TConnectString.h"

#include <algorithm>

namespace {
// Turns a pointer to member into a getter lambda, so each property names its field once. The
// lambda returns the field by value.
template<class T> auto fieldGet(T TDbParams::*m)
{
    return [m](const TDbParams &p) { return p.*m; };
}
} // namespace

const TPropList &TDbParams::staticProperties()
{
    using P = TDbParams;
    // The list is built once, on the first call. A negative port, try count or pause read from
    // text becomes 0, and ThreadedConnect is true for any non-zero number. The ConnectString
    // getter encrypts and its setter decrypts, so the field keeps clear passwords while every text
    // form carries enc: values.
    static const TPropList list =
        TPropList(TSrObject::staticProperties())
            .string<P>("Host", fieldGet(&P::Host), [](P &p, const QString &v) { p.Host = v; })
            .string<P>("Db", fieldGet(&P::Db), [](P &p, const QString &v) { p.Db = v; })
            .string<P>("User", fieldGet(&P::User), [](P &p, const QString &v) { p.User = v; })
            .string<P>("Password", fieldGet(&P::Password), [](P &p, const QString &v) { p.Password = v; })
            .string<P>("Provider", fieldGet(&P::Provider), [](P &p, const QString &v) { p.Provider = v; })
            // A password inside the connection string is kept encrypted in files like every password.
            .string<P>(
                "ConnectString", [](const P &p) { return TConnectString::ProtectPasswords(p.ConnectString); },
                [](P &p, const QString &v) { p.ConnectString = TConnectString::UnprotectPasswords(v); })
            .integer<P>("HostPort", fieldGet(&P::HostPort),
                        [](P &p, qint64 v) { p.HostPort = static_cast<int>(std::max<qint64>(0, v)); })
            .integer<P>("TryCount", fieldGet(&P::TryCount),
                        [](P &p, qint64 v) { p.TryCount = static_cast<int>(std::max<qint64>(0, v)); })
            .integer<P>("TryPause", fieldGet(&P::TryPause),
                        [](P &p, qint64 v) { p.TryPause = static_cast<int>(std::max<qint64>(0, v)); })
            .boolean<P>("ThreadedConnect", fieldGet(&P::ThreadedConnect),
                        [](P &p, qint64 v) { p.ThreadedConnect = v != 0; })
            .integer<P>(
                "ConnectTimeout", fieldGet(&P::ConnectTimeout),
                [](P &p, qint64 v) { p.ConnectTimeout = static_cast<int>(std::clamp<qint64>(v, 0, 3600)); })
            .integer<P>(
                "StatementTimeout", fieldGet(&P::StatementTimeout),
                [](P &p, qint64 v) { p.StatementTimeout = static_cast<int>(std::clamp<qint64>(v, 0, 3600)); })
            .integer<P>("LockTimeout", fieldGet(&P::LockTimeout), [](P &p, qint64 v) {
                // All three timeouts are clamped to 0..3600 seconds: -5 stores 0, and 7200 stores
                // 3600.
                p.LockTimeout = static_cast<int>(std::clamp<qint64>(v, 0, 3600));
            });
    return list;
}

// Copies field by field. A field added to the class must also be added here, or copies will leave
// it out.
void TDbParams::Assign(const TDbParams &o)
{
    Host = o.Host;
    Db = o.Db;
    User = o.User;
    Password = o.Password;
    Provider = o.Provider;
    ConnectString = o.ConnectString;
    HostPort = o.HostPort;
    TryCount = o.TryCount;
    TryPause = o.TryPause;
    ThreadedConnect = o.ThreadedConnect;
    ConnectTimeout = o.ConnectTimeout;
    StatementTimeout = o.StatementTimeout;
    LockTimeout = o.LockTimeout;
}
