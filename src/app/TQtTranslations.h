#pragma once

class QCoreApplication;
class QTranslator;

// Qt's own Russian texts (standard buttons, file, input and colour dialogs, the reasons Qt gives for
// failed file and XML operations), from the system's Qt translations folder. Returns the installed
// catalogue, owned by the application, or none when it is not installed: the dialogs then stay in
// English, which is no reason to refuse to start.
QTranslator *InstallQtTranslations(QCoreApplication &app);
