/*
 * Maps a socket errno code to a fixed Russian phrase for the log; related codes such as EACCES and
 * EPERM, or EMFILE and ENFILE, share one phrase.
 */
#include "SocketErrorText.h"

#include <cerrno>

QString SocketErrorText(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return QStringLiteral("в подключении отказано");
    case ETIMEDOUT:
        return QStringLiteral("время ожидания истекло");
    case EHOSTUNREACH:
        return QStringLiteral("узел недоступен");
    case ENETUNREACH:
        return QStringLiteral("сеть недоступна");
    case ENETDOWN:
        return QStringLiteral("сеть не работает");
    case ECONNRESET:
        return QStringLiteral("подключение сброшено узлом");
    case EADDRNOTAVAIL:
        return QStringLiteral("адрес недоступен");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет разрешения");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("слишком много открытых файлов");
    case ENOBUFS:
    case ENOMEM:
        return QStringLiteral("недостаточно памяти");
    default:
        // Any other code, 0 included, gives the prefix followed by the number, e.g. 42 gives "код
        // 42".
        return QStringLiteral("код %1").arg(error);
    }
}
