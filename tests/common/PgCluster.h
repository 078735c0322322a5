#pragma once
// A private PostgreSQL server for the web-service server's tests and bench:
// initdb into a fresh temporary folder, postgres on a socket in that folder
// only (no TCP), password login for one user, and PNRserver processes that
// talk to it. When the tests run as root the database server runs as the
// "postgres" user, which the Debian package creates.
//
// Everything started here is a child process that gets a signal when the
// test process dies, so nothing outlives a crashed test.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <memory>

namespace pgtest
{

// Runs the child as uid/gid (when not -1) and sends it sig when the parent dies.
inline void childSetup(QProcess &p, uid_t uid, gid_t gid, int sig)
{
    p.setChildProcessModifier([uid, gid, sig] {
        if (gid != gid_t(-1)) {
            ::setgroups(1, &gid);
            if (::setgid(gid) != 0)
                ::_exit(126);
        }
        if (uid != uid_t(-1) && ::setuid(uid) != 0)
            ::_exit(126);
        ::prctl(PR_SET_PDEATHSIG, sig);
    });
}

// Stops a child: sig, then a kill after the grace time.
inline void stopProcess(QProcess &p, int sig, int graceMs)
{
    if (p.state() == QProcess::NotRunning)
        return;
    ::kill(static_cast<pid_t>(p.processId()), sig);
    if (!p.waitForFinished(graceMs)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

class PgCluster
{
  public:
    static constexpr const char *user = "pnrtest";
    static constexpr const char *password = "s3cret-Pa55";

    PgCluster() = default;
    PgCluster(const PgCluster &) = delete;
    PgCluster &operator=(const PgCluster &) = delete;
    ~PgCluster() { stop(); }

    // The folder of initdb, postgres and psql; empty when none is installed.
    static QString binaries()
    {
        QStringList candidates{QStringLiteral("/usr/lib/postgresql/15/bin")};
        const QDir root(QStringLiteral("/usr/lib/postgresql"));
        for (const QString &v : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            candidates << root.filePath(v + QStringLiteral("/bin"));
        for (const QString &c : candidates)
            if (QFile::exists(c + QStringLiteral("/initdb")) &&
                QFile::exists(c + QStringLiteral("/postgres")) &&
                QFile::exists(c + QStringLiteral("/psql")))
                return c;
        return {};
    }

    // initdb and start; false with the reason.
    bool start(QString *error)
    {
        bin = binaries();
        if (bin.isEmpty())
            return fail(error, QStringLiteral("PostgreSQL is not installed (no initdb, postgres "
                                              "and psql under /usr/lib/postgresql/*/bin)"));
        // A short path: the socket's path must stay below about 100 bytes.
        dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/pnrpg-XXXXXX"));
        if (!dir->isValid())
            return fail(error, QStringLiteral("cannot create a temporary folder"));
        if (::geteuid() == 0) {
            const passwd *pw = ::getpwnam("postgres");
            if (!pw)
                return fail(error, QStringLiteral("running as root, but there is no user "
                                                  "\"postgres\" to run the database server"));
            uid = pw->pw_uid;
            gid = pw->pw_gid;
            if (::chown(QFile::encodeName(dir->path()).constData(), uid, gid) != 0)
                return fail(error, QStringLiteral("cannot hand the temporary folder to postgres"));
        }
        const QString pwfile = dir->filePath(QStringLiteral("pw"));
        if (!writeFile(pwfile, password))
            return fail(error, QStringLiteral("cannot write ") + pwfile);
        if (uid != uid_t(-1) && ::chown(QFile::encodeName(pwfile).constData(), uid, gid) != 0)
            return fail(error, QStringLiteral("cannot hand the password file to postgres"));

        QProcess initdb;
        childSetup(initdb, uid, gid, SIGKILL);
        initdb.setProcessChannelMode(QProcess::MergedChannels);
        initdb.start(bin + QStringLiteral("/initdb"),
                     {QStringLiteral("-D"), dataDir(), QStringLiteral("-U"), QLatin1String(user),
                      QStringLiteral("--pwfile=") + pwfile, QStringLiteral("-A"),
                      QStringLiteral("scram-sha-256"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                      QStringLiteral("--no-locale"), QStringLiteral("-N")});
        if (!initdb.waitForFinished(120000) || initdb.exitStatus() != QProcess::NormalExit ||
            initdb.exitCode() != 0)
            return fail(error, QStringLiteral("initdb failed: ") +
                                   QString::fromLocal8Bit(initdb.readAll()).right(2000));
        QFile::remove(pwfile);
        QDir().mkpath(socketDir());
        if (uid != uid_t(-1) && ::chown(QFile::encodeName(socketDir()).constData(), uid, gid) != 0)
            return fail(error, QStringLiteral("cannot hand the socket folder to postgres"));

        server = std::make_unique<QProcess>();
        childSetup(*server, uid, gid, SIGQUIT);
        // Into a file: nobody may have to read a pipe for the server to go on.
        server->setStandardOutputFile(logFile());
        server->setStandardErrorFile(logFile(), QIODevice::Append);
        server->start(bin + QStringLiteral("/postgres"),
                      {QStringLiteral("-D"), dataDir(),
                       QStringLiteral("-k"), socketDir(),
                       QStringLiteral("-c"), QStringLiteral("listen_addresses="),
                       QStringLiteral("-c"), QStringLiteral("fsync=off"),
                       QStringLiteral("-c"), QStringLiteral("synchronous_commit=off"),
                       QStringLiteral("-c"), QStringLiteral("full_page_writes=off"),
                       QStringLiteral("-c"), QStringLiteral("max_connections=120"),
                       QStringLiteral("-c"), QStringLiteral("shared_buffers=16MB"),
                       QStringLiteral("-c"), QStringLiteral("dynamic_shared_memory_type=mmap"),
                       QStringLiteral("-c"), QStringLiteral("max_parallel_workers_per_gather=0"),
                       QStringLiteral("-c"), QStringLiteral("log_min_messages=warning")});
        if (!server->waitForStarted(10000))
            return fail(error, QStringLiteral("postgres does not start: ") + server->errorString());
        // Ready once a client can log in.
        QString why;
        for (int i = 0; i < 300; ++i) {
            if (server->state() == QProcess::NotRunning)
                return fail(error, QStringLiteral("postgres stopped: ") + log());
            if (psql(QStringLiteral("postgres"), {QStringLiteral("-c"), QStringLiteral("select 1")},
                     &why))
                return true;
            QThread::msleep(100);
        }
        return fail(error, QStringLiteral("postgres does not accept connections: ") + why +
                               QStringLiteral("\n") + log());
    }

    // The end of the database server's log.
    QString log() const
    {
        QFile f(logFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(f.readAll()).right(2000);
    }

    void stop()
    {
        if (server) {
            stopProcess(*server, SIGINT, 10000);
            server.reset();
        }
        dir.reset();
    }

    bool createDatabase(const QString &name, QString *error)
    {
        return psql(QStringLiteral("postgres"),
                    {QStringLiteral("-c"), QStringLiteral("create database \"%1\"").arg(name)},
                    error);
    }
    // A new empty database of that name, in place of one an earlier run of
    // the same test left (a test program run with repeats).
    bool recreateDatabase(const QString &name, QString *error)
    {
        return psql(QStringLiteral("postgres"),
                    {QStringLiteral("-c"),
                     QStringLiteral("drop database if exists \"%1\" with (force)").arg(name)},
                    error) &&
               createDatabase(name, error);
    }

    // Runs psql on the database with the arguments ("-f file", "-c sql").
    bool psql(const QString &database, const QStringList &args, QString *error) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), QLatin1String(password));
        p.setProcessEnvironment(env);
        childSetup(p, uid_t(-1), gid_t(-1), SIGKILL);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(bin + QStringLiteral("/psql"),
                QStringList{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                            QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), socketDir(),
                            QStringLiteral("-U"), QLatin1String(user), QStringLiteral("-d"),
                            database} +
                    args);
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0) {
            if (error)
                *error = QString::fromLocal8Bit(p.readAll()).right(2000);
            return false;
        }
        return true;
    }

    QString socketDir() const { return dir->filePath(QStringLiteral("sock")); }
    QString dataDir() const { return dir->filePath(QStringLiteral("data")); }
    QString folder() const { return dir->path(); }
    // Written by the test process, which may be root: outside the data folder.
    QString logFile() const { return dir->filePath(QStringLiteral("postgres.log")); }

    static bool writeFile(const QString &path, const QByteArray &data)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size() &&
               f.flush();
    }

  private:
    static bool fail(QString *error, const QString &why)
    {
        if (error)
            *error = why;
        return false;
    }

    QString bin;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QProcess> server;
    uid_t uid = uid_t(-1);
    gid_t gid = gid_t(-1);
};

// One PNRserver process; its output goes to files in its own folder.
class ServerProcess
{
  public:
    ServerProcess() = default;
    ServerProcess(const ServerProcess &) = delete;
    ~ServerProcess() { stop(); }

    // Starts program with the config file and waits for its listening line.
    bool start(const QString &program, const QString &config, QString *error)
    {
        logs = std::make_unique<QTemporaryDir>();
        p = std::make_unique<QProcess>();
        childSetup(*p, uid_t(-1), gid_t(-1), SIGTERM);
        p->setStandardOutputFile(logs->filePath(QStringLiteral("out")));
        p->setStandardErrorFile(logs->filePath(QStringLiteral("err")));
        p->start(program, {config});
        if (!p->waitForStarted(10000)) {
            *error =
                QStringLiteral("cannot start ") + program + QStringLiteral(": ") + p->errorString();
            return false;
        }
        static const QRegularExpression line(
            QStringLiteral("^(?:\\S+ )?PNRserver listening on (http://\\S+)\\n"));
        for (int i = 0; i < 400; ++i) {
            const auto m = line.match(output());
            if (m.hasMatch()) {
                address = QUrl(m.captured(1));
                return true;
            }
            if (p->state() == QProcess::NotRunning || p->waitForFinished(25))
                break;
        }
        *error = QStringLiteral("PNRserver did not start: ") + errors();
        return false;
    }

    // Stops with the signal; the exit code, or -1 after a crash.
    int stop(int sig = SIGTERM)
    {
        if (!p)
            return -1;
        stopProcess(*p, sig, 10000);
        const int code = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
        p.reset();
        return code;
    }

    QString errors() const { return read(QStringLiteral("err")); }
    QString output() const { return read(QStringLiteral("out")); }
    qint64 pid() const { return p ? p->processId() : 0; }
    QUrl url() const { return address; }
    quint16 port() const { return static_cast<quint16>(address.port()); }

  private:
    QString read(const QString &name) const
    {
        if (!logs)
            return {};
        QFile f(logs->filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    std::unique_ptr<QTemporaryDir> logs;
    std::unique_ptr<QProcess> p;
    QUrl address;
};

} // namespace pgtest
