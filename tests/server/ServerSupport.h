#pragma once
// The database and PNRserver that the server tests share within one test
// process: started on first use, stopped when the tests end. A missing
// PostgreSQL installation skips the tests that need it; one that cannot be
// started fails them with the reason.

#include "common/PgCluster.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace servertest
{

inline QString program()
{
    // The path is a macro set by the build and must expand to a string literal, as QStringLiteral
    // accepts nothing else.
    return QStringLiteral(PNRSERVER_PROGRAM);
}

struct HttpResult {
    int status = 0; // 0: no answer
    QByteArray headers;
    QByteArray body;
    bool complete = true; // false: a chunked body that broke off
};

// The body of a chunked answer; false when it breaks off before its last chunk.
inline bool dechunk(const QByteArray &in, QByteArray *out)
{
    out->clear();
    qsizetype at = 0;
    for (;;) {
        const qsizetype eol = in.indexOf("\r\n", at);
        if (eol < 0)
            return false;
        bool ok = false;
        const qsizetype n = in.mid(at, eol - at).split(';').front().trimmed().toLongLong(&ok, 16);
        if (!ok || n < 0)
            return false;
        if (n == 0)
            return true;
        if (eol + 2 + n + 2 > in.size())
            return false;
        out->append(in.mid(eol + 2, n));
        at = eol + 2 + n + 2;
    }
}

// One raw HTTP/1.1 exchange on a connection of its own.
inline HttpResult http(quint16 port, const QByteArray &method, const QByteArray &path,
                       const QByteArray &body, bool chunked = false)
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    HttpResult r;
    if (!s.waitForConnected(5000))
        return r;
    QByteArray request =
        method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (chunked) {
        request += "Transfer-Encoding: chunked\r\n\r\n";
        for (qsizetype i = 0; i < body.size(); i += 4096) {
            const QByteArray piece = body.mid(i, 4096);
            request += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        }
        request += "0\r\n\r\n";
    } else {
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }
    s.write(request);
    QByteArray all;
    while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(10000))
        all += s.readAll();
    all += s.readAll();
    const qsizetype end = all.indexOf("\r\n\r\n");
    if (end < 0 || !all.startsWith("HTTP/1."))
        return r;
    r.status = all.mid(9, 3).toInt();
    r.headers = all.left(end);
    r.body = all.mid(end + 4);
    if (r.headers.toLower().contains("\r\ntransfer-encoding: chunked")) {
        QByteArray body;
        r.complete = dechunk(r.body, &body);
        r.body = body;
    }
    return r;
}

// The psql arguments that load the service's schema and the test rows.
inline QStringList schemaAndFixture()
{
    return {QStringLiteral("-f"),
            QStringLiteral(PELNORA_SOURCE_DIR "/resources/service/schema.sql"),
            QStringLiteral("-f"), QStringLiteral(PELNORA_TEST_DATA_DIR "/service/fixture.sql")};
}

class Service
{
  public:
    static Service &get()
    {
        Service &s = instance();
        if (!s.tried) {
            // Set before the attempt, so a failed start is not repeated for each later test; they
            // all see the same error.
            s.tried = true;
            s.ok = s.startAll();
        }
        return s;
    }
    // Stops whatever was started (end of the test program).
    static void shutdown() { instance().stopAll(); }

    // A config for the shared database; extra lines are appended.
    QString writeConfig(const QString &name, const QString &extra = QString()) const
    {
        const QString file = cluster.folder() + QLatin1Char('/') + name;
        // The three values are filled in by one arg() call, so a percent sign in a path is not
        // taken for a placeholder. The extra lines are added afterwards for the same reason.
        const QString text =
            QStringLiteral("# test server\n"
                           "db_host = %1\n"
                           "db_user = %2\n"
                           "db_password_file = %3\n"
                           "listen_port = 0\n")
                .arg(cluster.socketDir(), QLatin1String(pgtest::PgCluster::user), passwordFile()) +
            extra;
        pgtest::PgCluster::writeFile(file, text.toUtf8());
        return file;
    }
    QString passwordFile() const { return cluster.folder() + QStringLiteral("/db-password"); }

    pgtest::PgCluster cluster;
    // Declared after the cluster, so it is destroyed before it.
    pgtest::ServerProcess server;
    bool tried = false;
    bool ok = false;
    // Set only when no PostgreSQL programs are found; with every other failure it stays false and
    // ok does too.
    bool skipped = false;
    QString error;

  private:
    static Service &instance()
    {
        static Service s;
        return s;
    }
    bool startAll()
    {
        if (pgtest::PgCluster::binaries().isEmpty()) {
            skipped = true;
            error = QStringLiteral("PostgreSQL is not installed (apt-get install postgresql)");
            return false;
        }
        if (!cluster.start(&error))
            return false;
        pgtest::PgCluster::writeFile(passwordFile(),
                                     QByteArray(pgtest::PgCluster::password) + "\n");
        QFile::setPermissions(passwordFile(), QFile::ReadOwner | QFile::WriteOwner);
        QString why;
        if (!cluster.createDatabase(QStringLiteral("talvenor_ag2"), &why) ||
            !cluster.psql(QStringLiteral("talvenor_ag2"), schemaAndFixture(), &why)) {
            error = QStringLiteral("cannot load the schema and fixture: ") + why;
            return false;
        }
        if (!server.start(program(), writeConfig(QStringLiteral("server.conf")), &error))
            return false;
        return true;
    }
    void stopAll()
    {
        server.stop();
        cluster.stop();
    }
};

// Starts server on a database of the shared cluster, with a config of its
// own (named after the database) to which the extra lines are appended.
inline bool startOn(pgtest::ServerProcess &server, const QString &database, const QString &extra,
                    QString *error)
{
    const QString config = Service::get().writeConfig(database + QStringLiteral(".conf"),
                                                      QStringLiteral("db_name = ") + database +
                                                          QLatin1Char('\n') + extra);
    return server.start(program(), config, error);
}

} // namespace servertest

// At the start of a test that needs the database and the shared server.
#define REQUIRE_SERVICE()                                                                          \
    do {                                                                                           \
        servertest::Service &s_ = servertest::Service::get();                                      \
        if (s_.skipped)                                                                            \
            GTEST_SKIP() << s_.error.toStdString();                                                \
        ASSERT_TRUE(s_.ok) << "PostgreSQL test server: " << s_.error.toStdString();                \
    } while (0)
