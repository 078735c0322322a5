#include "service/client/HttpPost.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace pelnora
{

void storeProxy(QString &host, std::int32_t &port, const QString &newHost, std::int32_t newPort)
{
    if (newHost.isEmpty()) {
        host = QString();
        return;
    }
    host = newHost;
    port = newPort;
}

QNetworkProxy webServiceProxy(const QString &host, std::int32_t port)
{
    const QString h = host.trimmed().toLower();
    if (!host.isNull() && !h.isEmpty() && port > 0 && port <= 65535)
        return QNetworkProxy(QNetworkProxy::HttpProxy, h, static_cast<quint16>(port));
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

QNetworkRequest webServiceRequest(const QUrl &url, int timeoutMs)
{
    QUrl target = url;
    target.setFragment(QString());
    QNetworkRequest request(target);
    request.setTransferTimeout(timeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    return request;
}

HttpResult httpPost(const QUrl &url, const QByteArray &body, const QNetworkProxy &proxy,
                    int timeoutMs, qsizetype maxAnswer)
{
    QNetworkAccessManager manager;
    manager.setProxy(proxy);
    QNetworkReply *reply = manager.post(webServiceRequest(url, timeoutMs), body);
    HttpResult r;
    bool tooLarge = false;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        r.body += reply->readAll();
        if (r.body.size() > maxAnswer) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    if (reply->isOpen())
        r.body += reply->readAll();
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (tooLarge)
        r.error = QStringLiteral("the answer is too large");
    else if (reply->error() == QNetworkReply::OperationCanceledError)
        r.error = QStringLiteral("no answer within %1 ms").arg(timeoutMs);
    else if (reply->error() != QNetworkReply::NoError)
        r.error = reply->errorString();
    else if (r.status < 200 || r.status > 299)
        r.error = QStringLiteral("HTTP status %1").arg(r.status);
    r.ok = r.error.isEmpty();
    if (!r.ok)
        r.body.clear();
    delete reply;
    return r;
}

} // namespace pelnora
