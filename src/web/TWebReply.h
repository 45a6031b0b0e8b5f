#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// One answer of the web server, built anywhere and written on the server's thread.
struct TWebReply
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    void AddHeader(const QByteArray &name, const QByteArray &value)
    {
        headers.append(qMakePair(name, value));
    }

    static TWebReply Text(int status, const QString &text);
    static TWebReply Json(const QByteArray &json, int status = 200);
    // {"error": text}
    static TWebReply Error(int status, const QString &text);
};
