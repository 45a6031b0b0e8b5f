#pragma once

#include <QApplication>

// The application object: shows an error that escapes an event handler instead of letting it end the
// process.
class TQuarvelApplication : public QApplication
{
    Q_OBJECT
public:
    TQuarvelApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Entry of the workstation: the single-instance guard, the creation order, the message loop and the
// reverse destruction order. Returns the process exit code.
int RunQuarvel(int argc, char **argv);

// Names the application: its name for the platform, and the caption of message boxes that give none.
void SetApplicationTitle();
