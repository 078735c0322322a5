#include "service/client/HttpPost.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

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
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    return request;
}

namespace
{

const char *const reasonProperty = "failureReason";

int defaultPort(const QString &scheme)
{
    return scheme == QLatin1String("https") ? 443 : 80;
}

} // namespace

void endReply(QNetworkReply *reply, const QString &reason)
{
    if (failureOf(reply).isEmpty())
        reply->setProperty(reasonProperty, reason);
    reply->abort();
}

QString failureOf(const QNetworkReply *reply)
{
    return reply->property(reasonProperty).toString();
}

QString replyFailure(const QNetworkReply *reply, int timeoutMs)
{
    if (QString reason = failureOf(reply); !reason.isEmpty())
        return reason;
    if (reply->error() == QNetworkReply::OperationCanceledError)
        return QStringLiteral("no answer within %1 ms").arg(timeoutMs);
    if (reply->error() != QNetworkReply::NoError)
        return reply->errorString();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        return QStringLiteral("HTTP status %1").arg(status);
    return QString();
}

void followRedirects(QNetworkReply *reply, const QUrl &origin)
{
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, origin](const QUrl &to) {
        const QUrl target = origin.resolved(to);
        const QString scheme = origin.scheme().toLower();
        if (target.scheme().toLower() == scheme &&
            target.host().compare(origin.host(), Qt::CaseInsensitive) == 0 &&
            target.port(defaultPort(scheme)) == origin.port(defaultPort(scheme))) {
            emit reply->redirectAllowed();
            return;
        }
        endReply(reply, QStringLiteral("a redirect to ") + target.toDisplayString() +
                            QStringLiteral(" was refused (only the service's own host, port "
                                           "and scheme are followed)"));
    });
}

HttpResult httpPost(const QUrl &url, const QByteArray &body, const QNetworkProxy &proxy,
                    int timeoutMs, qsizetype maxAnswer, int deadlineMs)
{
    QNetworkAccessManager manager;
    manager.setProxy(proxy);
    QNetworkReply *reply = manager.post(webServiceRequest(url, timeoutMs), body);
    followRedirects(reply, url);
    HttpResult r;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        endReply(reply, QStringLiteral("no complete answer within %1 ms").arg(deadlineMs));
    });
    deadline.start(deadlineMs);
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        r.body += reply->readAll();
        if (r.body.size() > maxAnswer)
            endReply(reply, QStringLiteral("the answer is too large"));
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    deadline.stop();
    if (reply->isOpen())
        r.body += reply->readAll();
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.error = replyFailure(reply, timeoutMs);
    r.ok = r.error.isEmpty();
    if (!r.ok)
        r.body.clear();
    delete reply;
    return r;
}

} // namespace pelnora
