/*
 * Fills the program's identity texts from values compiled into the build. It does so only for an
 * empty path or for the running executable, and any other file gets empty texts. Instance keeps
 * one such record for the whole run.
 */
#include "TFileVerInfo.h"

#include "QuarvelVersion.h"

#include <QCoreApplication>
#include <QFileInfo>

TFileVerInfo::TFileVerInfo(const QString &path)
{
    // Only the running executable carries the record; any other file reads as empty.
    if (!path.isEmpty()) {
        // Without an application object there is no executable to compare against, so every
        // non-empty path reads as empty.
        const QString self =
            QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
        if (self.isEmpty() || QFileInfo(path).canonicalFilePath() != QFileInfo(self).canonicalFilePath())
            return;
    }
    ProductName = QString::fromUtf8(QUARVEL_PRODUCT_NAME);
    ProductVersion = QString::fromUtf8(QUARVEL_PRODUCT_VERSION);
    CompanyName = QString::fromUtf8(QUARVEL_COMPANY_NAME);
    FileName = QString::fromUtf8(QUARVEL_ORIGINAL_FILE_NAME);
    FileVersion = QString::fromUtf8(QUARVEL_FILE_VERSION);
    FileDescription = QString::fromUtf8(QUARVEL_FILE_DESCRIPTION);
    LegalCopyright = QString::fromUtf8(QUARVEL_LEGAL_COPYRIGHT);
}

const TFileVerInfo &TFileVerInfo::Instance()
{
    // Built once with the default empty path, so it takes the compiled texts without any file
    // comparison.
    static const TFileVerInfo info;
    return info;
}
