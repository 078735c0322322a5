#pragma once
// A small HTTP/1.1 server on the loopback interface for the web-service
// client tests. It records every request (method, target, headers, body) and
// answers from a handler; it can also hold its answers until released, stay
// silent, drop the connection or send its answer one byte at a time. The same stub serves as an
// HTTP proxy: a proxied request arrives with an absolute target ("http://host:port/path").

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <utility>

class HttpStub
{
  public:
    struct Request {
        QByteArray method;
        QByteArray target;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    struct Answer {
        int status = 200;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers = {}; // beyond the length
    };
    enum class Mode {
        Answer,  // answer at once
        Hold,    // answer when release() is called
        Silent,  // read the request, never answer
        Drop,    // close the connection without an answer
        Trickle, // the head at once, then one byte of the body per trickleInterval
    };

    HttpStub()
    {
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] { accept(); });
        server.listen(QHostAddress::LocalHost, 0);
    }

    bool isListening() const { return server.isListening(); }
    quint16 port() const { return server.serverPort(); }
    QUrl url(const QString &path = QStringLiteral("/PNRRequest.jsp")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
    }

    void setMode(Mode m) { mode = m; }
    void setTrickleInterval(int ms) { trickleInterval = ms; }
    // Body bytes sent so far in Trickle mode.
    qsizetype trickled() const { return sentBytes; }
    void setAnswer(int status, const QByteArray &body)
    {
        handler = [status, body](const Request &) { return Answer{status, body}; };
    }
    void setHandler(std::function<Answer(const Request &)> h) { handler = std::move(h); }

    // Answers every held request.
    void release()
    {
        const auto held = std::exchange(pending, {});
        for (const auto &[socket, request] : held)
            if (socket)
                respond(socket, request);
    }

    QList<Request> requests;

  private:
    void accept()
    {
        while (QTcpSocket *s = server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                *buffer += s->readAll();
                Request r;
                if (parse(buffer.get(), &r))
                    received(s, r);
            });
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    }

    // One complete request at the front of the buffer, removed from it.
    static bool parse(QByteArray *buffer, Request *r)
    {
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        const QList<QByteArray> first = lines.front().trimmed().split(' ');
        if (first.size() < 2)
            return false;
        r->method = first[0];
        r->target = first[1];
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                r->headers.insert(lines[i].left(colon).trimmed().toLower(),
                                  lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = r->headers.value("content-length", "0").toLongLong();
        if (buffer->size() < end + 4 + length)
            return false;
        r->body = buffer->mid(end + 4, length);
        buffer->remove(0, end + 4 + length);
        return true;
    }

    void received(QTcpSocket *s, const Request &r)
    {
        requests.append(r);
        switch (mode) {
        case Mode::Answer:
            respond(s, r);
            break;
        case Mode::Hold:
            pending.append({QPointer<QTcpSocket>(s), r});
            break;
        case Mode::Silent:
            break;
        case Mode::Drop:
            s->abort();
            break;
        case Mode::Trickle:
            trickle(s, r);
            break;
        }
    }

    static QByteArray head(const Answer &a)
    {
        QByteArray h = "HTTP/1.1 " + QByteArray::number(a.status) + " Stub\r\n";
        for (const auto &[name, value] : a.headers)
            h += name + ": " + value + "\r\n";
        h += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
        h += "Connection: close\r\n\r\n";
        return h;
    }

    void trickle(QTcpSocket *s, const Request &r)
    {
        const Answer a = handler ? handler(r) : Answer{404, {}};
        s->write(head(a));
        auto *timer = new QTimer(s);
        QPointer<QTcpSocket> socket(s);
        auto next = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, s, [this, socket, timer, next, body = a.body] {
            if (!socket || *next >= body.size()) {
                timer->stop();
                if (socket)
                    socket->disconnectFromHost();
                return;
            }
            socket->write(body.mid((*next)++, 1));
            ++sentBytes;
        });
        timer->start(trickleInterval);
    }

    void respond(QTcpSocket *s, const Request &r)
    {
        const Answer a = handler ? handler(r) : Answer{404, {}};
        s->write(head(a) + a.body);
        s->disconnectFromHost();
    }

    QTcpServer server;
    Mode mode = Mode::Answer;
    int trickleInterval = 100;
    qsizetype sentBytes = 0;
    std::function<Answer(const Request &)> handler;
    QList<std::pair<QPointer<QTcpSocket>, Request>> pending;
};
