// INI reader: any bytes parse; writing the image and parsing it again is stable; a settings reader
// loads any file without failing.

#include "ConfigTestObjects.h"
#include "SrPropText.h"
#include "TIniFile.h"
#include "TSrIniConfig.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {
QString scratchFile()
{
    static const QString path = QDir::tempPath() + QStringLiteral("/quarvel-fuzz-ini-%1.ini").arg(getpid());
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SrSetDecimalSeparatorForTests(QLatin1Char(','));
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    TIniFile first;
    first.parse(bytes);
    const QByteArray written = first.toBytes();
    TIniFile second;
    second.parse(written);
    if (second.toBytes() != written || second.sectionNames() != first.sectionNames())
        std::abort();

    QFile file(scratchFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(bytes);
    file.close();
    TTestPlant plant;
    TTestKinds kinds;
    TSrIniConfig plantReader(scratchFile());
    plantReader.Load(&plant);
    TSrIniConfig kindsReader(scratchFile());
    kindsReader.SetNoEmpty(size % 2 == 0);
    kindsReader.Load(&kinds);
    if (!plantReader.LastError().isEmpty() || !kindsReader.LastError().isEmpty())
        std::abort(); // an existing, readable file never fails as a whole
    return 0;
}
