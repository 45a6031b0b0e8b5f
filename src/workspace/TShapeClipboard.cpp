/*
 * Puts scheme shapes on the system clipboard as an XML document under a private data type, and
 * reads such a document back into a new collection. Write builds a "Shapes" root tagged with the
 * project writer's application name and version, lets the writer save each shape with the label
 * its owner gives it, and serializes as UTF-8. Read accepts the bytes only when the root name and
 * application match. Copy, Paste, HasShapes and ClearShapes wrap these around the clipboard, and
 * each first checks that one exists.
 */
#include "TShapeClipboard.h"

#include "TNwCustomShape.h"
#include "TNwShapeCollection.h"
#include "TProjectConfigLoader.h"
#include "TSrXmlDocument.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <exception>

namespace {
const QString kRoot = QStringLiteral("Shapes");

// The writer of project files, for its attribute form and application name.
std::unique_ptr<TProjectConfigLoader> shapeWriter()
{
    return std::make_unique<TProjectConfigLoader>(QString());
}

QClipboard *clipboard()
{
    // Only a QGuiApplication has a clipboard, so under a plain QCoreApplication or no application
    // this gives null and every caller does nothing or returns null.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                         : nullptr;
}
} // namespace

QString TShapeClipboard::MimeType()
{
    return QStringLiteral("application/x-quarvel-shapes");
}

QByteArray TShapeClipboard::Write(const TNwShapeCollection &owner,
                                  const std::vector<TNwCustomShape *> &shapes)
{
    const auto writer = shapeWriter();
    TXmlElement root(kRoot);
    root.setAttribute(QStringLiteral("app"), writer->AppName());
    root.setAttribute(QStringLiteral("ver"), writer->Version());
    // The writer pulls shape i from the caller's vector, for i from 0 to size - 1, and asks the
    // owning collection for each label.
    writer->SaveItems([&shapes](int i) { return static_cast<TSrObject *>(shapes[size_t(i)]); },
                      [&owner](const TSrObject *item) { return owner.GetItemLabel(item); },
                      int(shapes.size()), &root);
    QByteArray bytes;
    QString error;
    // The error text is dropped. Copy would then store empty bytes under the type, which Read
    // rejects as empty.
    if (!TSrXmlDocument::serialize(root, QStringLiteral("UTF-8"), &bytes, &error))
        return QByteArray();
    return bytes;
}

std::unique_ptr<TNwShapeCollection> TShapeClipboard::Read(const QByteArray &bytes)
{
    // The size check comes before parsing, so oversized data is refused without building a tree.
    if (bytes.isEmpty() || bytes.size() > TSrXmlConfig::kMaxFileSize)
        return nullptr;
    const auto reader = shapeWriter();
    QString error;
    try {
        const std::unique_ptr<TXmlElement> root = TSrXmlDocument::parse(bytes, &error);
        // Only the root name and application are compared; "ver" is written but not checked, so
        // shapes from another version still load.
        if (!root || root->name() != kRoot || root->attribute(QStringLiteral("app")) != reader->AppName())
            return nullptr;
        auto shapes = std::make_unique<TNwShapeCollection>();
        reader->LoadClass(shapes.get(), root.get());
        return shapes;
    } catch (const std::exception &) {
        return nullptr;
    }
}

bool TShapeClipboard::HasShapes(const QMimeData *data)
{
    return data && data->hasFormat(MimeType());
}

bool TShapeClipboard::HasShapes()
{
    const QClipboard *board = clipboard();
    return board && HasShapes(board->mimeData());
}

void TShapeClipboard::Copy(const TNwShapeCollection &owner, const std::vector<TNwCustomShape *> &shapes)
{
    QClipboard *board = clipboard();
    if (!board)
        return;
    auto data = std::make_unique<QMimeData>();
    data->setData(MimeType(), Write(owner, shapes));
    board->setMimeData(data.release()); // the clipboard takes it
}

std::unique_ptr<TNwShapeCollection> TShapeClipboard::Paste()
{
    const QClipboard *board = clipboard();
    if (!board || !HasShapes(board->mimeData()))
        return nullptr;
    return Read(board->mimeData()->data(MimeType()));
}

void TShapeClipboard::ClearShapes()
{
    // The clipboard is emptied only while it holds our type, so text copied elsewhere since then
    // survives.
    if (QClipboard *board = clipboard(); board && HasShapes(board->mimeData()))
        board->clear();
}
