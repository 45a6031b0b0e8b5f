// XML reader: any bytes either fail with a message or load into the objects; what the writer then
// produces from those objects must always read back.

#include "ConfigTestObjects.h"
#include "SrPropText.h"
#include "TSrXmlConfigEx.h"
#include "TSrXmlDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void roundTrip(TSrObject &object, bool attributes)
{
    TSrXmlConfigEx writer;
    writer.SetUseAttributes(attributes);
    TXmlElement root(QStringLiteral("Config"));
    writer.SaveClass(&object, &root);
    QByteArray bytes;
    QString error;
    if (!TSrXmlDocument::serialize(root, writer.Encoding(), &bytes, &error))
        std::abort();
    if (!TSrXmlDocument::parse(bytes, &error))
        std::abort(); // the writer produced a document its own reader refuses
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SrSetDecimalSeparatorForTests(QLatin1Char(','));
    QString error;
    const auto root =
        TSrXmlDocument::parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), &error);
    if (!root) {
        if (error.isEmpty())
            std::abort(); // a failure always carries its message
        return 0;
    }
    for (bool attributes : {true, false}) {
        TSrXmlConfigEx reader;
        reader.SetUseAttributes(attributes);
        TTestPlant plant;
        reader.LoadClass(&plant, root.get());
        TTestKinds kinds;
        reader.LoadClass(&kinds, root.get());
        roundTrip(plant, attributes);
        roundTrip(kinds, attributes);
    }
    return 0;
}
