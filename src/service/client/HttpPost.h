#pragma once
// HTTP pieces shared by the web-service clients: the proxy rule, and one
// blocking POST for workers.

#include <QByteArray>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <cstdint>

class QNetworkReply;

namespace pelnora
{

// The proxy setting of a client: a host that is null or "" clears the host
// (the port stays); any other host is stored with the port.
void storeProxy(QString &host, std::int32_t &port, const QString &newHost, std::int32_t newPort);

// The proxy a request goes through: the host trimmed and in lower case with
// the port, when the host is set, not blank and the port is 1-65535; else
// explicitly none (never a process-wide or environment proxy).
QNetworkProxy webServiceProxy(const QString &host, std::int32_t port);

// A POST request to url without its fragment, with the time-out for connecting
// and waiting, and no header beyond the content type that the HTTP client
// would otherwise add itself. Redirects wait for followRedirects().
QNetworkRequest webServiceRequest(const QUrl &url, int timeoutMs);

// Lets reply follow a redirect only to the scheme, host and port of origin;
// any other one ends the reply, with the reason in its property
// failureReason (see failureOf).
void followRedirects(QNetworkReply *reply, const QUrl &origin);
// Ends reply with that reason, unless it has one already.
void endReply(QNetworkReply *reply, const QString &reason);
// The reason a reply was ended with; empty when none.
QString failureOf(const QNetworkReply *reply);
// Why a finished reply failed, empty when it did not: the reason it was
// ended with, a time-out of timeoutMs without a byte, the network's error,
// or a status outside 2xx.
QString replyFailure(const QNetworkReply *reply, int timeoutMs);

// The longest a request may take as a whole (ms), beside the time-out that
// applies while no byte arrives.
constexpr int defaultDeadline = 300000;

struct HttpResult {
    bool ok = false; // a 2xx answer arrived in full
    int status = 0;  // HTTP status, 0 without answer
    QByteArray body;
    QString error; // why not ok
};

// Posts body to url (the fragment removed) and waits for the whole answer.
// Runs its own event loop: call it on a worker thread. Answers above
// maxAnswer bytes fail, and so does an answer not complete within deadlineMs
// (however steadily its bytes come), or a redirect to another host.
HttpResult httpPost(const QUrl &url, const QByteArray &body, const QNetworkProxy &proxy,
                    int timeoutMs, qsizetype maxAnswer, int deadlineMs);

} // namespace pelnora
