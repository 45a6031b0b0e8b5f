#pragma once

#include "TLocalNames.h"

#include <QString>

// The six local name tables of the configuration editor: texts of tree nodes, grid names, hints,
// enumeration texts, bit names and pick lists.
class TLocalTables
{
public:
    enum TTable { tObjects, tProps, tHints, tEnums, tMasks, tPicks, tCount };

    TLocalNames Objects; // key=display text of tree nodes; "-" hides an object property
    TLocalNames Props;   // class.property or property = grid name; "-" hides the row
    TLocalNames Hints;   // class.property or property = hint
    TLocalNames Enums;   // member=display text and display text=member
    TLocalNames Masks;   // property=name of bit 0;name of bit 1;...
    TLocalNames Picks;   // property=choice;choice;...

    TLocalNames &table(TTable t);
    static QString resourceName(TTable t); // "local_objects", ...
    static QString fileName(TTable t);     // "objects.txt", ...

    // The tables built into the program; when any of them cannot be read, all six are read from the
    // folder "Local" of the working folder instead.
    void load();
    // All six from the program's resources under the given prefix; false when any is missing.
    bool loadResources(const QString &prefix = QStringLiteral(":/"));
    // All six from the files of a folder; a missing file leaves its table empty.
    void loadFolder(const QString &folder);
    void clear();
};
