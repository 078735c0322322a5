#pragma once
// A small HTTP/1.1 server on the loopback interface for the web-service
// client tests. It records every request (method, target, headers, body) and
// answers from a handler; it can also hold its answers until released, stay
// silent or drop the connection. The same stub serves as an HTTP proxy: a
// proxied request arrives with an absolute target ("http://host:port/path").

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <functional>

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
    };
    enum class Mode {
        Answer, // answer at once
        Hold,   // answer when release() is called
        Silent, // read the request, never answer
        Drop,   // close the connection without an answer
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
        }
    }

    void respond(QTcpSocket *s, const Request &r)
    {
        const Answer a = handler ? handler(r) : Answer{404, {}};
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + " Stub\r\n";
        head += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        s->write(head + a.body);
        s->disconnectFromHost();
    }

    QTcpServer server;
    Mode mode = Mode::Answer;
    std::function<Answer(const Request &)> handler;
    QList<std::pair<QPointer<QTcpSocket>, Request>> pending;
};
