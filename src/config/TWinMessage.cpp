/*
 * Wraps a message number in a Qt event of one type, registered on first use, and posts it to a
 * receiver's event loop.
 */
#include "TWinMessage.h"

#include <QCoreApplication>

TWinMessage::TWinMessage(int message) : QEvent(eventType()), m_message(message) {}

QEvent::Type TWinMessage::eventType()
{
    // The function-local static makes registerEventType run once, so every TWinMessage shares one
    // type.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostWinMessage(QObject *receiver, int message)
{
    // postEvent takes ownership of the event.
    if (receiver)
        QCoreApplication::postEvent(receiver, new TWinMessage(message));
}
