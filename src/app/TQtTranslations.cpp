/*
 * Loads Qt's qtbase catalogue for Russian from Qt's translations path and installs it on the
 * application.
 */
#include "TQtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

QTranslator *InstallQtTranslations(QCoreApplication &app)
{
    // The workstation speaks Russian whatever the desktop's language is.
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    auto translator = std::make_unique<QTranslator>();
    // On a failed load the unique_ptr deletes the translator, so nothing is installed.
    if (!translator->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    // The application, as parent, deletes it.
    translator->setParent(&app);
    QCoreApplication::installTranslator(translator.get());
    return translator.release();
}
