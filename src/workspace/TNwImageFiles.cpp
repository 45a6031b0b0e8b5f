/*
 * Resolves a picture name to an existing file path. Find tries "Img/<name>" under the current
 * working folder first, then "Project/Img/<name>" under the configuration root. FindIn walks the
 * relative path one part at a time, taking an exact match when there is one and otherwise a match
 * that ignores letter case.
 */
#include "TNwImageFiles.h"

#include "TSrConfigPaths.h"

#include <QDir>
#include <QFileInfo>

QString TNwImageFiles::FindIn(const QString &folder, const QString &relative)
{
    QString path = folder;
    // Backslashes become slashes and empty parts are dropped, so "Img\Belt.png" and
    // "Img//Belt.png" both give the parts "Img" and "Belt.png". A path made only of separators
    // gives no parts and an empty result.
    const QStringList parts = QString(relative)
                                  .replace(QLatin1Char('\\'), QLatin1Char('/'))
                                  .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QString();
    for (int i = 0; i < parts.size(); ++i) {
        const bool last = i == parts.size() - 1;
        const QString exact = QDir(path).filePath(parts[i]);
        const QFileInfo info(exact);
        // Every part but the last must be a folder and the last must be a file, so a file named
        // like a middle folder does not match.
        if (info.exists() && (last ? info.isFile() : info.isDir())) {
            path = exact;
            continue;
        }
        QDir dir(path);
        const QStringList entries = dir.entryList(last ? QDir::Files | QDir::Hidden
                                                       : QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        QString found;
        // The first listed entry that is equal apart from letter case is taken, and hidden entries
        // count too.
        for (const QString &e : entries)
            if (e.compare(parts[i], Qt::CaseInsensitive) == 0) {
                found = e;
                break;
            }
        if (found.isEmpty())
            return QString();
        path = dir.filePath(found);
    }
    return path;
}

QString TNwImageFiles::Find(const QString &name)
{
    if (name.isEmpty())
        return QString();
    const QString relative = QStringLiteral("Img/") + name;
    // An empty result in the working folder falls back to the configuration root; a name found in
    // neither stays empty.
    QString path = FindIn(QDir::currentPath(), relative);
    if (path.isEmpty())
        path = FindIn(GetConfigRoot(), QStringLiteral("Project/") + relative);
    return path;
}
