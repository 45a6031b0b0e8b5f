/*
 * Registers the five web page settings as properties for the configuration files, with setters
 * that tidy what is read. The address is trimmed, the port is clamped to 0..65535, and any nonzero
 * integer turns Enabled on.
 */
#include "TWebParams.h"

#include <algorithm>

const TPropList &TWebParams::staticProperties()
{
    using P = TWebParams;
    // Example: a file value of 70000 for Port gives 65535, and -1 gives 0; the certificate and key
    // file names are stored as read, without trimming.
    static const TPropList list =
        TPropList(TSrObject::staticProperties())
            .boolean<P>(
                "Enabled", [](const P &p) { return p.Enabled; }, [](P &p, qint64 v) { p.Enabled = v != 0; })
            .string<P>(
                "Address", [](const P &p) { return p.Address; },
                [](P &p, const QString &v) { p.Address = v.trimmed(); })
            .integer<P>(
                "Port", [](const P &p) { return p.Port; },
                [](P &p, qint64 v) { p.Port = static_cast<int>(std::clamp<qint64>(v, 0, 65535)); })
            .string<P>(
                "CertFile", [](const P &p) { return p.CertFile; },
                [](P &p, const QString &v) { p.CertFile = v; })
            .string<P>(
                "KeyFile", [](const P &p) { return p.KeyFile; },
                [](P &p, const QString &v) { p.KeyFile = v; });
    return list;
}
