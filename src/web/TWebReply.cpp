/*
 * Builds the web server's replies. Text and Json set the status, content type and body. Error
 * wraps its text as the compact JSON object {"error": text} through Json, so an error reply has
 * the JSON content type.
 */
#include "TWebReply.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

TWebReply TWebReply::Text(int status, const QString &text)
{
    TWebReply r;
    r.status = status;
    r.contentType = "text/plain; charset=utf-8";
    r.body = text.toUtf8();
    return r;
}

TWebReply TWebReply::Json(const QByteArray &json, int status)
{
    TWebReply r;
    r.status = status;
    r.contentType = "application/json; charset=utf-8";
    r.body = json;
    return r;
}

TWebReply TWebReply::Error(int status, const QString &text)
{
    QJsonObject o;
    o.insert(QStringLiteral("error"), text);
    return Json(QJsonDocument(o).toJson(QJsonDocument::Compact), status);
}
