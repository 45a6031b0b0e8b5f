/*
 * Turns a report model object into template XML bytes and back through the template loader, so
 * both directions share one element layout under a "Snapshot" root; the loader is built with an
 * empty path.
 */
#include "TRptSnapshot.h"

#include "TRptTemplateLoader.h"
#include "TSrXmlDocument.h"
#include "TXmlElement.h"

#include <memory>

namespace TRptSnapshot {

QByteArray Save(TSrObject *object)
{
    TRptTemplateLoader loader{QString()};
    TXmlElement root(QStringLiteral("Snapshot"));
    loader.SaveClass(object, &root);
    QByteArray bytes;
    QString error;
    // On a failed serialisation the error text is dropped and the caller gets empty bytes.
    if (!TSrXmlDocument::serialize(root, QStringLiteral("UTF-8"), &bytes, &error))
        return QByteArray();
    return bytes;
}

bool Restore(TSrObject *object, const QByteArray &bytes)
{
    QString error;
    const std::unique_ptr<TXmlElement> root = TSrXmlDocument::parse(bytes, &error);
    // False comes only from bytes that do not parse into a root element.
    if (!root)
        return false;
    TRptTemplateLoader loader{QString()};
    loader.LoadClass(object, root.get());
    return true;
}

} // namespace TRptSnapshot
