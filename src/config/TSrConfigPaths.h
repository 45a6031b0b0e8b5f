#pragma once

#include <QString>

// The configuration root: found once per process from redirect.ini in the working folder.
QString GetConfigRoot();
// Joins the root and a relative path written with backslashes, using the platform's separator.
QString ConfigPath(const QString &relative);
// For tests: forget the computed root so that the next call reads redirect.ini again.
void ResetConfigRootForTests();
