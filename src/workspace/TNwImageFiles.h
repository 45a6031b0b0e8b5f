#pragma once

#include <QString>

// Pictures of schemes: "Img/<name>" under the working folder first, then under the project folder of
// the configuration root. Names are matched without regard to letter case (projects come from a
// desktop whose file names ignore it), folder by folder; backslashes separate folders.
namespace TNwImageFiles {
// The existing file, or empty when neither place holds it.
QString Find(const QString &name);
// Same, in one folder (for tests and the stencil).
QString FindIn(const QString &folder, const QString &relative);
} // namespace TNwImageFiles
