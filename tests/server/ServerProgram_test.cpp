// PNRserver as a program: configuration, start and stop, what it links and
// what it shows. Only the tests that need a database start one.

#include "service/server/TestServlet.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

#include "ServerSupport.h"
#include "common/NeededLibraries.h"

using servertest::Service;

namespace
{

// The code stays -1 unless the program ended by itself, so a crash, a timeout or a failed start
// can never match an expected exit code of 1 or 2.
struct Outcome {
    int code = -1;
    QString err;
};

// Runs the server program to its end and collects its exit code and error output. It suits only
// configurations that make the program exit, because one that goes on listening is killed after
// ten seconds.
Outcome runWith(const QStringList &args)
{
    QProcess p;
    p.start(servertest::program(), args);
    Outcome r;
    if (!p.waitForFinished(10000)) {
        // The second wait reaps the killed process before its QProcess is destroyed. The error
        // output is not read on this path, so err stays empty.
        p.kill();
        p.waitForFinished();
        return r;
    }
    // The exit code means something only after a normal exit; after a crash it is undefined.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

TEST(PNRserverProgram, BadConfigurationStopsWithTheKeyNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = QStringLiteral("db_host = /tmp\ndb_user = talvenor\n");
    struct Case {
        const char *what;
        QString text;
        const char *named; // in the message
    };
    const Case cases[] = {
        {"unknown key", base + "db_hots = x\n", "unknown key \"db_hots\""},
        {"no host", "db_user = u\n", "db_host is missing"},
        {"no user", "db_host = h\n", "db_user is missing"},
        {"port not a number", base + "db_port = fivefour\n", "db_port"},
        {"port out of range", base + "db_port = 70000\n", "db_port"},
        {"port zero", base + "db_port = 0\n", "db_port"},
        {"listen port negative", base + "listen_port = -1\n", "listen_port"},
        {"listen port with text", base + "listen_port = 80x\n", "listen_port"},
        {"listen address a name", base + "listen_address = localhost\n", "listen_address"},
        {"empty value", base + "db_name =\n", "db_name"},
        {"key given twice", base + "db_user = other\n", "db_user: given twice"},
        {"no equals sign", base + "listen_port 8080\n", ":3: expected \"key = value\""},
        {"password file missing", base + "db_password_file = /nonexistent/pw\n",
         "db_password_file"},
        {"workers not a number", base + "workers = many\n", "workers"},
        {"no workers", base + "workers = 0\n", "workers"},
        {"request time-out zero", base + "request_timeout = 0\n", "request_timeout"},
        {"query time-out negative", base + "query_timeout = -5\n", "query_timeout"},
    };
    for (const Case &c : cases) {
        const QString file = dir.filePath(QStringLiteral("c.conf"));
        ASSERT_TRUE(pgtest::PgCluster::writeFile(file, c.text.toUtf8()));
        const Outcome r = runWith({file});
        EXPECT_EQ(r.code, 2) << c.what;
        EXPECT_TRUE(r.err.contains(QLatin1String(c.named)))
            << c.what << ": " << r.err.toStdString();
    }
    const Outcome none = runWith({});
    EXPECT_EQ(none.code, 2);
    EXPECT_TRUE(none.err.contains(QStringLiteral("usage: PNRserver CONFIG")));
    const Outcome missing = runWith({dir.filePath(QStringLiteral("none.conf"))});
    EXPECT_EQ(missing.code, 2);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("none.conf")));
}

TEST(PNRserverProgram, ListensAndStopsCleanlyOnBothSignals)
{
    REQUIRE_SERVICE();
    Service &s = Service::get();
    const QString file = s.cluster.folder() + QStringLiteral("/layout.conf");
    // Comments, blanks and the defaults of the other keys.
    ASSERT_TRUE(pgtest::PgCluster::writeFile(
        file,
        QStringLiteral("# PNRserver\n\n  db_host = %1  \ndb_user=%2\ndb_password_file = %3\n"
                       "listen_port = 0\n")
            .arg(s.cluster.socketDir(), QLatin1String(pgtest::PgCluster::user), s.passwordFile())
            .toUtf8()));
    for (int sig : {SIGTERM, SIGINT}) {
        pgtest::ServerProcess server;
        QString error;
        ASSERT_TRUE(server.start(servertest::program(), file, &error)) << error.toStdString();
        EXPECT_EQ(server.url().host(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(server.url().path(), QStringLiteral("/PNRRequest.jsp"));
        EXPECT_GT(server.port(), 0);
        EXPECT_EQ(servertest::http(server.port(), "POST", "/PNRRequest.jsp", "x").status, 400);
        EXPECT_EQ(server.stop(sig), 0) << sig;
        EXPECT_TRUE(server.output().contains(QStringLiteral("PNRserver stopped"))) << sig;
        // Every line begins with its time stamp.
        static const QRegularExpression stamp(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z "));
        for (const QString &line :
             (server.output() + server.errors()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
    }
}

TEST(PNRserverProgram, RefusesToStartWithoutAUsableDatabase)
{
    REQUIRE_SERVICE();
    Service &s = Service::get();
    QString why;
    ASSERT_TRUE(s.cluster.recreateDatabase(QStringLiteral("talvenor_bare"), &why))
        << why.toStdString();
    ASSERT_TRUE(s.cluster.psql(
        QStringLiteral("talvenor_bare"),
        {QStringLiteral("-c"), QStringLiteral("create table genome (genome_no integer, "
                                              "genome_name text)")},
        &why))
        << why.toStdString();
    const QString wrongPassword = s.cluster.folder() + QStringLiteral("/wrong-password");
    pgtest::PgCluster::writeFile(wrongPassword, "not-the-password\n");
    const QString emptyPassword = s.cluster.folder() + QStringLiteral("/empty-password");
    pgtest::PgCluster::writeFile(emptyPassword, "\n");
    const QString base = QStringLiteral("db_host = %1\ndb_user = %2\nlisten_port = 0\n")
                             .arg(s.cluster.socketDir(), QLatin1String(pgtest::PgCluster::user));
    struct Case {
        const char *what;
        QString extra;
        int code;
        const char *named; // in the message
    };
    const Case cases[] = {
        {"missing database", "db_name = missing_db\ndb_password_file = " + s.passwordFile() + "\n",
         1, "\"missing_db\""},
        {"wrong password", "db_password_file = " + wrongPassword + "\n", 1,
         "password authentication failed"},
        {"no password", QString(), 1, "cannot use the database"},
        {"schema missing", "db_name = talvenor_bare\ndb_password_file = " + s.passwordFile() + "\n",
         1, "protein_number"},
        {"empty password file", "db_password_file = " + emptyPassword + "\n", 2, "is empty"},
        {"no database server", "db_port = 1\ndb_password_file = " + s.passwordFile() + "\n", 1,
         "cannot use the database"},
    };
    for (const Case &c : cases) {
        const QString file = s.cluster.folder() + QStringLiteral("/refused.conf");
        ASSERT_TRUE(pgtest::PgCluster::writeFile(file, (base + c.extra).toUtf8()));
        const Outcome r = runWith({file});
        EXPECT_EQ(r.code, c.code) << c.what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.named)))
            << c.what << ": " << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QLatin1String(pgtest::PgCluster::password))) << c.what;
    }
}

TEST(PNRserverProgram, WarnsOfAPasswordFileOthersCanRead)
{
    REQUIRE_SERVICE();
    Service &s = Service::get();
    for (const auto mode : {QFile::ReadOwner | QFile::WriteOwner,
                            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther}) {
        const QString pw = s.cluster.folder() + QStringLiteral("/mode-password");
        pgtest::PgCluster::writeFile(pw, QByteArray(pgtest::PgCluster::password) + "\n");
        ASSERT_TRUE(QFile::setPermissions(pw, mode));
        const QString file = s.cluster.folder() + QStringLiteral("/mode.conf");
        pgtest::PgCluster::writeFile(
            file, QStringLiteral("db_host = %1\ndb_user = %2\ndb_password_file = %3\n"
                                 "listen_port = 0\n")
                      .arg(s.cluster.socketDir(), QLatin1String(pgtest::PgCluster::user), pw)
                      .toUtf8());
        pgtest::ServerProcess server;
        QString error;
        ASSERT_TRUE(server.start(servertest::program(), file, &error)) << error.toStdString();
        EXPECT_EQ(server.stop(), 0);
        EXPECT_EQ(server.errors().contains(QStringLiteral("warning: the password file")),
                  bool(mode & QFile::ReadOther))
            << server.errors().toStdString();
    }
}

TEST(PNRserverProgram, PortInUseIsReported)
{
    // Holds a port chosen by the system until the test ends. The server is then told to listen on
    // this very port, so the clash does not depend on a fixed number being free.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("c.conf"));
    ASSERT_TRUE(pgtest::PgCluster::writeFile(
        file, QStringLiteral("db_host = h\ndb_user = u\nlisten_port = %1\n")
                  .arg(taken.serverPort())
                  .toUtf8()));
    const Outcome r = runWith({file});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("cannot listen"))) << r.err.toStdString();
}

TEST(PNRserverProgram, LinksNoWidgetsGuiOrNetwork)
{
    const std::optional<QString> needed =
        pelnora::testsupport::neededLibraries(servertest::program());
    if (!needed)
        GTEST_SKIP() << "readelf (binutils) is not installed";
    // Guards the checks below: an empty or unreadable list would contain none of the unwanted
    // libraries either, and they would pass without showing a thing.
    ASSERT_TRUE(needed->contains(QStringLiteral("libQt6Core"))) << needed->toStdString();
#ifdef PELNORA_SANITIZED
    // The sanitizers' type checks pull in the type information of model
    // classes, and with it their uses of Qt Gui: only the normal build can
    // tell whether the server needs Gui.
    const char *const libs[] = {"libQt6Widgets", "libQt6Network"};
#else
    const char *const libs[] = {"libQt6Widgets", "libQt6Gui", "libQt6Network"};
#endif
    // The names are matched as parts of the list, so a version suffix such as ".so.6" does not
    // matter.
    for (const char *lib : libs)
        EXPECT_FALSE(needed->contains(QLatin1String(lib))) << lib;
}

TEST(PNRserverProgram, PasswordIsNeitherInTheConfigNorTheProcessList)
{
    REQUIRE_SERVICE();
    Service &s = Service::get();
    // Writes the text the server was started with under another name, which leaves its own
    // server.conf alone.
    QFile config(s.writeConfig(QStringLiteral("shown.conf")));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    EXPECT_FALSE(config.readAll().contains(pgtest::PgCluster::password));
    // The command line in /proc separates its arguments with null bytes. QByteArray searches
    // across them, where a C string would end after the program's name.
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(s.server.pid()));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    const QByteArray args = cmdline.readAll();
    // Shows that the right process was read and that the text is not empty, without which the next
    // check would mean little.
    EXPECT_TRUE(args.contains("PNRserver"));
    EXPECT_FALSE(args.contains(pgtest::PgCluster::password));
    QFile environ(QStringLiteral("/proc/%1/environ").arg(s.server.pid()));
    // The system may refuse to open another process's environment, so this check is made only
    // where it can be read.
    if (environ.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(environ.readAll().contains(pgtest::PgCluster::password));
    }
    // Nor in what it printed.
    EXPECT_FALSE(s.server.output().contains(QLatin1String(pgtest::PgCluster::password)));
    EXPECT_FALSE(s.server.errors().contains(QLatin1String(pgtest::PgCluster::password)));
}

TEST(PNRserverProgram, TestServletPageNamesTheMethod)
{
    const pelnora::pnrserver::TestServlet servlet;
    EXPECT_STREQ(pelnora::pnrserver::TestServlet::contentType, "text/html; charset=UTF-8");
    // Called directly, without a server or a request. The argument is the method name that the
    // page shows.
    const std::string page = servlet.doPost("POST");
    EXPECT_NE(page.find("<title>TestServlet</title>"), std::string::npos);
    EXPECT_NE(page.find("bgcolor=\"#00ff00\""), std::string::npos);
    EXPECT_NE(page.find("Methode POST"), std::string::npos);
    // The name goes into HTML, so its markup characters must arrive escaped: "<b>" becomes
    // "&lt;b&gt;".
    EXPECT_NE(servlet.doGet("<b>").find("Methode &lt;b&gt;"), std::string::npos);
}
