#pragma once

#include "TXmlElement.h"

#include <QByteArray>
#include <QString>

#include <memory>

// Reading and writing of whole XML documents for the configuration files.
class TSrXmlDocument
{
public:
    // Hostile files are refused rather than exhausting the stack or memory.
    static constexpr int kMaxDepth = 256;
    static constexpr qint64 kMaxElements = 1000000;

    // Parses a document in the encoding its declaration names (Windows-1251, UTF-8, UTF-16 and whatever
    // else the platform's decoder knows; UTF-8 without a declaration). Returns the document element, or
    // null with the parser's message in *error.
    static std::unique_ptr<TXmlElement> parse(const QByteArray &bytes, QString *error);

    // Writes the declaration with this encoding name and the tree, one element per line indented with one
    // tab per level, CR LF line ends. Characters the encoding cannot hold become character references;
    // characters XML cannot carry at all become U+FFFD. Returns false with *error for an encoding it
    // cannot write.
    static bool serialize(const TXmlElement &root, const QString &encoding, QByteArray *bytes,
                          QString *error);
};
