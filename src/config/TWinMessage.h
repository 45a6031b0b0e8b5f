#pragma once

#include <QEvent>
#include <QPointer>

class QObject;

// The window messages the program's parts post to each other. Their numbers are kept as the plant's
// documentation and log texts name them; they travel inside one registered Qt event type.
enum TWinMessageId : int {
    WM_QUERYENDSESSION = 17,
    WM_TIMER = 275,
    UM_STARTUP = 1334,
    UM_ACTIVATE = 1335,
    UM_REFRESH = 1336,
};

class TWinMessage : public QEvent
{
public:
    explicit TWinMessage(int message);
    int message() const { return m_message; }
    static QEvent::Type eventType();

private:
    int m_message;
};

// Posts a message to a receiver on its thread's event loop; a null receiver drops it.
void PostWinMessage(QObject *receiver, int message);
