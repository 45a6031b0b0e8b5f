#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class QMimeData;
class TNwCustomShape;
class TNwShapeCollection;

// Scheme shapes on the system clipboard: the shape list of a scheme file (as in arm.xml) under a data
// type of our own, so that copies travel between schemes, windows and workstations and a paste never
// depends on the shapes it was copied from still existing.
class TShapeClipboard
{
public:
    static QString MimeType();

    // The shapes as a document with the root "Shapes"; labels as the collection names them.
    static QByteArray Write(const TNwShapeCollection &owner, const std::vector<TNwCustomShape *> &shapes);
    // The shapes of such a document, or null for anything else (another root, a broken document).
    static std::unique_ptr<TNwShapeCollection> Read(const QByteArray &bytes);

    static bool HasShapes(const QMimeData *data);
    static bool HasShapes();
    // Puts the shapes on the clipboard.
    static void Copy(const TNwShapeCollection &owner, const std::vector<TNwCustomShape *> &shapes);
    // The shapes on the clipboard, or null.
    static std::unique_ptr<TNwShapeCollection> Paste();
    // Empties the clipboard when it still holds our shapes (a copy is pasted once).
    static void ClearShapes();
};
