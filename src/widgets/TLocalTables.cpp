/*
 * Loads the six local tables, addressed by TTable, either from the program's resources or from
 * text files in a folder. kNames gives each enum value its resource name and file name, so its
 * rows must follow the enum's order. table() maps the same values to the members, and every loader
 * walks 0..tCount-1 through it.
 */
#include "TLocalTables.h"

#include <QDir>
#include <QFile>

#include <array>

namespace {
struct TableNames
{
    const char *resource;
    const char *file;
};
constexpr std::array<TableNames, TLocalTables::tCount> kNames{{
    {"local_objects", "objects.txt"},
    {"local_props", "properties.txt"},
    {"local_hints", "hints.txt"},
    {"local_enums", "enums.txt"},
    {"local_masks", "masks.txt"},
    {"local_picks", "picklists.txt"},
}};
} // namespace

// The tables live in a static library: referencing the initialiser keeps them linked in. The macro
// declares the initialiser itself, so it must not stand inside a namespace.
static void initResources()
{
    Q_INIT_RESOURCE(LocalTables);
}

// Any value past tMasks, tCount included, yields Picks.
TLocalNames &TLocalTables::table(TTable t)
{
    switch (t) {
    case tObjects:
        return Objects;
    case tProps:
        return Props;
    case tHints:
        return Hints;
    case tEnums:
        return Enums;
    case tMasks:
        return Masks;
    default:
        return Picks;
    }
}

QString TLocalTables::resourceName(TTable t)
{
    return QString::fromLatin1(kNames[t].resource);
}

QString TLocalTables::fileName(TTable t)
{
    return QString::fromLatin1(kNames[t].file);
}

void TLocalTables::clear()
{
    for (int t = 0; t < tCount; ++t)
        table(static_cast<TTable>(t)).clear();
}

bool TLocalTables::loadResources(const QString &prefix)
{
    initResources();
    clear();
    for (int t = 0; t < tCount; ++t) {
        QFile file(prefix + resourceName(static_cast<TTable>(t)));
        if (!file.open(QIODevice::ReadOnly)) {
            // One unreadable resource empties all tables again, so a partial load never remains.
            clear();
            return false;
        }
        table(static_cast<TTable>(t)).setData(file.readAll());
    }
    return true;
}

void TLocalTables::loadFolder(const QString &folder)
{
    clear();
    const QDir dir(folder);
    for (int t = 0; t < tCount; ++t)
        table(static_cast<TTable>(t)).loadFile(dir.filePath(fileName(static_cast<TTable>(t))));
}

void TLocalTables::load()
{
    if (!loadResources())
        loadFolder(QDir::current().filePath(QStringLiteral("Local")));
}
