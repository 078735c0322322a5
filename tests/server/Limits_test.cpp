// PNRserver under what an operator meets: slow and idle clients, a locked
// table, a very large answer, requests without a field, names with control
// characters, and odd HTTP framing.

#include "common/ProcessMemory.h"
#include "model/CombiList.h"
#include "service/Gzip.h"
#include "service/XMLMapping.h"
#include "service/client/XMLImport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "ServerSupport.h"
#include "ServiceClient.h"

using namespace pelnora;
using namespace pelnora::talvenorxml;
using servertest::http;
using servertest::Receiver;
using servertest::request;
using servertest::Service;
using Clock = std::chrono::steady_clock;

namespace
{

QByteArray unpacked(const QByteArray &body)
{
    QByteArray xml;
    EXPECT_EQ(gzip::decompress(body, qsizetype(1) << 30, &xml), gzip::Status::Ok);
    return xml;
}

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// A database of its own in the shared cluster: the schema, the fixture and
// the extra rows.
bool makeDatabase(const QString &name, const QString &extra)
{
    static QStringList made;
    if (made.contains(name))
        return true;
    Service &s = Service::get();
    QString why;
    const bool ok = s.cluster.createDatabase(name, &why) &&
                    s.cluster.psql(name,
                                   servertest::schemaAndFixture()
                                       << QStringLiteral("-c")
                                       << (extra.isEmpty() ? QStringLiteral("select 1") : extra),
                                   &why);
    EXPECT_TRUE(ok) << why.toStdString();
    if (ok)
        made << name;
    return ok;
}

// A server of its own on that database, with the extra configuration lines.
std::unique_ptr<pgtest::ServerProcess> serverOn(const QString &database, const QString &extra)
{
    auto server = std::make_unique<pgtest::ServerProcess>();
    QString error;
    EXPECT_TRUE(servertest::startOn(*server, database, extra, &error)) << error.toStdString();
    return server;
}

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// The raw text of a POST of body to the service.
QByteArray postText(const QByteArray &body)
{
    return "POST /PNRRequest.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

void sendText(int fd, const QByteArray &text)
{
    ::send(fd, text.constData(), std::size_t(text.size()), MSG_NOSIGNAL);
}

// All the server sends on fd until it closes the connection, or, with a
// limit, until a read has waited that many seconds; then closes fd.
QByteArray readToEnd(int fd, int limitSeconds = 0)
{
    if (limitSeconds > 0) {
        timeval limit{limitSeconds, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    QByteArray all;
    char buffer[4096];
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        all.append(buffer, got);
    ::close(fd);
    return all;
}

// How many connections on port the process pid has taken (accepted): the
// established sockets on that port, from the kernel's tables, whose inode is
// one of the process's open files. A connection still waiting in the listen
// queue has no file yet.
int heldConnections(qint64 pid, quint16 port)
{
    QSet<QByteArray> inodes;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString &fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char text[64];
        const QByteArray path = QFile::encodeName(fds + QLatin1Char('/') + fd);
        const ssize_t n = ::readlink(path.constData(), text, sizeof text - 1);
        if (n > 0 && QByteArray(text, n).startsWith("socket:["))
            inodes.insert(QByteArray(text + 8, n - 9));
    }
    int held = 0;
    const QByteArray local = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        f.readLine(); // the heading
        for (QByteArray line; !(line = f.readLine()).isEmpty();) {
            const QList<QByteArray> field = line.simplified().split(' ');
            // local address, remote address, state (01: established), ..., inode
            if (field.size() > 9 && field[1].endsWith(local) && field[3] == "01" &&
                inodes.contains(field[9]))
                ++held;
        }
    }
    return held;
}

// Waits until the process pid has taken at least count connections on port.
bool waitUntilHeld(qint64 pid, quint16 port, int count, int ms = 20000)
{
    for (QDeadlineTimer d(ms); !d.hasExpired(); QThread::msleep(5))
        if (heldConnections(pid, port) >= count)
            return true;
    return false;
}

// Whether the server has closed the socket (without waiting).
bool closedByServer(int fd)
{
    char c;
    const ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// A genome of kBigGenome proteins of 1024 letters each: about 23 MB of XML.
constexpr int kBigGenome = 20000;
bool makeBigDatabase()
{
    return makeDatabase(
        QStringLiteral("talvenor_big"),
        QStringLiteral(
            "insert into genome values (100, 'Grandis', %1);"
            "insert into protein select 100000 + g, 100, 'big' || g, 'Big protein ' || g,"
            "  'G' || g from generate_series(1, %1) g;"
            "insert into protein_state select 100000 + g, 100000 + g "
            "  from generate_series(1, %1) g;"
            // 32 different md5 sums per sequence: the answer compresses
            // only to about half, more than the sockets can buffer.
            "insert into polypeptide select 100000 + g, "
            "  (select string_agg(translate(md5(g::text || '-' || i::text), '0123456789',"
            "   'ghiklmnpqr'), '') from generate_series(1, 32) i) "
            "  from generate_series(1, %1) g;"
            "insert into polypeptide2protein_state select 100000 + g, 100000 + g "
            "  from generate_series(1, %1) g;")
            .arg(kBigGenome));
}

} // namespace

TEST(PNRserverLimits, SlowAndIdleClientsDoNotStopOthers)
{
    REQUIRE_SERVICE();
    ASSERT_TRUE(makeDatabase(QStringLiteral("talvenor_slow"), QString()));
    constexpr int requestTimeout = 4; // seconds
    auto server = serverOn(QStringLiteral("talvenor_slow"),
                           QStringLiteral("request_timeout = %1\n").arg(requestTimeout));
    const quint16 port = server->port();
    // 64 clients that send their request one byte a second, and 64 that
    // connect and send nothing.
    std::vector<int> slow, idle;
    for (int i = 0; i < 64; ++i) {
        slow.push_back(connectTo(port));
        idle.push_back(connectTo(port));
        ASSERT_GE(slow.back(), 0);
        ASSERT_GE(idle.back(), 0);
    }
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        const QByteArray text = "POST /PNRRequest.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        for (qsizetype at = 0; !done && at < text.size(); ++at) {
            for (int fd : slow)
                ::send(fd, text.constData() + at, 1, MSG_NOSIGNAL);
            for (int i = 0; i < 10 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // The server holds them all.
    ASSERT_TRUE(waitUntilHeld(server->pid(), port, int(slow.size() + idle.size())));
    // A normal client is served, again and again, while they are held: it
    // does not wait for their time-out to clear them away.
    const auto start = Clock::now();
    for (int i = 0; i < 10; ++i) {
        const auto r = http(port, "POST", "/PNRRequest.jsp",
                            request(3, "genome_name", QStringLiteral("Escherichia coli")));
        EXPECT_EQ(r.status, 200) << i;
    }
    std::vector<bool> closed(slow.size() + idle.size(), false);
    for (std::size_t i = 0; i < closed.size(); ++i)
        closed[i] = closedByServer(i < slow.size() ? slow[i] : idle[i - slow.size()]);
    EXPECT_EQ(std::count(closed.begin(), closed.end(), true), 0)
        << "closed before the normal requests were served";
    // After the request time-out the server closes them all (the wait is a
    // guard against a hang).
    int open = 0;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        open = 0;
        for (std::size_t i = 0; i < closed.size(); ++i) {
            const int fd = i < slow.size() ? slow[i] : idle[i - slow.size()];
            closed[i] = closed[i] || closedByServer(fd);
            open += closed[i] ? 0 : 1;
        }
    } while (open > 0 && seconds(Clock::now() - start) < requestTimeout + 30.0);
    done = true;
    trickle.join();
    EXPECT_EQ(open, 0) << "connections still open after the request time-out";
    for (int fd : slow)
        ::close(fd);
    for (int fd : idle)
        ::close(fd);
    EXPECT_EQ(http(port, "POST", "/PNRRequest.jsp", request(1)).status, 200);
    EXPECT_EQ(server->stop(), 0);
    // Closing them is logged, not once per connection.
    EXPECT_LE(server->errors().count(QStringLiteral("not sending their request")), 1)
        << server->errors().toStdString();
}

TEST(PNRserverLimits, FarMoreConnectionsThanWorkersAreQueuedNotRefused)
{
    REQUIRE_SERVICE();
    ASSERT_TRUE(makeDatabase(QStringLiteral("talvenor_slow"), QString()));
    auto server = serverOn(QStringLiteral("talvenor_slow"), QStringLiteral("workers = 2\n"));
    // 300 connections open at once, then each sends its request.
    constexpr int n = 300;
    std::vector<int> fds;
    for (int i = 0; i < n; ++i) {
        fds.push_back(connectTo(server->port()));
        ASSERT_GE(fds.back(), 0) << i;
    }
    const QByteArray body = request(3, "genome_name", QStringLiteral("Escherichia coli"));
    const QByteArray text = postText(body);
    for (int fd : fds)
        sendText(fd, text);
    int ok = 0;
    for (int fd : fds)
        ok += readToEnd(fd, 10).startsWith("HTTP/1.1 200") ? 1 : 0;
    EXPECT_EQ(ok, n);
    EXPECT_EQ(server->stop(), 0);
    EXPECT_FALSE(server->errors().contains(QStringLiteral("connection limit")))
        << server->errors().toStdString();
}

TEST(PNRserverLimits, ConnectionsBeyondTheLimitWaitTheirTurn)
{
    REQUIRE_SERVICE();
    ASSERT_TRUE(makeDatabase(QStringLiteral("talvenor_slow"), QString()));
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    if (files.rlim_cur < 2000) {
        files.rlim_cur = std::min<rlim_t>(2000, files.rlim_max);
        setrlimit(RLIMIT_NOFILE, &files);
    }
    if (files.rlim_cur < 2000)
        GTEST_SKIP() << "this process may not open 1200 connections";
    auto server =
        serverOn(QStringLiteral("talvenor_slow"), QStringLiteral("request_timeout = 5\n"));
    // 1100 idle connections take every place the server keeps open, then
    // 100 more send their request.
    std::vector<int> idle, late;
    for (int i = 0; i < 1100; ++i) {
        idle.push_back(connectTo(server->port()));
        ASSERT_GE(idle.back(), 0) << i;
    }
    const QByteArray body = request(1);
    const QByteArray text = postText(body);
    for (int i = 0; i < 100; ++i) {
        late.push_back(connectTo(server->port()));
        ASSERT_GE(late.back(), 0) << i;
        sendText(late.back(), text);
    }
    // The server has taken every place it keeps. What it does with those
    // beyond them leaves no sign while they wait (they stay in the listen
    // queue), so a pause gives a refusal its time to show.
    constexpr int places = 1024; // the server's connection limit
    ASSERT_TRUE(waitUntilHeld(server->pid(), server->port(), places));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int fd : late) {
        char c;
        const ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT | MSG_PEEK);
        EXPECT_TRUE(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) << "refused or answered";
    }
    // They wait, neither refused nor reset, and are served once places free.
    for (int fd : idle)
        ::close(fd);
    int ok = 0;
    for (int fd : late)
        ok += readToEnd(fd, 10).startsWith("HTTP/1.1 200") ? 1 : 0;
    EXPECT_EQ(ok, 100);
    EXPECT_EQ(server->stop(), 0);
    // Whatever the library says about its limit, it says it once.
    EXPECT_LE(server->errors().count(QStringLiteral("connection limit")), 1)
        << server->errors().toStdString();
}

TEST(PNRserverLimits, LockedTableAnswers500WithinTheQueryTimeOutAndStopIsPrompt)
{
    REQUIRE_SERVICE();
    Service &s = Service::get();
    const QString db = QStringLiteral("talvenor_locked");
    ASSERT_TRUE(makeDatabase(db, QString()));
    // Started first: a server checks its database at start.
    auto quick = serverOn(db, QStringLiteral("query_timeout = 1\nworkers = 4\n"));
    auto patient = serverOn(db, QStringLiteral("query_timeout = 60\nworkers = 4\n"));
    // Another session holds the genome table locked.
    // Starts psql on the database with the output option and the command.
    const auto startPsql = [&](QProcess &p, const QString &output, const QString &sql) {
        p.start(pgtest::PgCluster::binaries() + QStringLiteral("/psql"),
                {QStringLiteral("-X"), output, QStringLiteral("-h"), s.cluster.socketDir(),
                 QStringLiteral("-U"), QLatin1String(pgtest::PgCluster::user), QStringLiteral("-d"),
                 db, QStringLiteral("-c"), sql});
    };
    QProcess holder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), QLatin1String(pgtest::PgCluster::password));
    holder.setProcessEnvironment(env);
    startPsql(holder, QStringLiteral("-q"),
              QStringLiteral("begin; lock table genome in access exclusive mode; "
                             "select pg_sleep(60);"));
    ASSERT_TRUE(holder.waitForStarted());
    struct Release {
        QString db;
        QProcess &holder;
        ~Release()
        {
            Service::get().cluster.psql(
                db,
                {QStringLiteral("-c"),
                 QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                                "where query like '%pg_sleep(60)%' and pid <> pg_backend_pid()")},
                nullptr);
            holder.waitForFinished(5000);
        }
    } release{db, holder};
    // The number a query of the database gives.
    const auto countOf = [&](const QString &sql) {
        QProcess q;
        q.setProcessEnvironment(holder.processEnvironment());
        startPsql(q, QStringLiteral("-At"), sql);
        q.waitForFinished(5000);
        return QString::fromUtf8(q.readAllStandardOutput()).trimmed();
    };
    QString count;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            count = countOf(QStringLiteral("select count(*) from pg_locks where granted and "
                                           "relation = 'genome'::regclass and "
                                           "mode = 'AccessExclusiveLock'"));
            return count == QLatin1String("1");
        },
        10000))
        << count.toStdString();

    // Eight requests on four workers with a time-out of one second: all
    // answer 500 after about two seconds, none waits for the lock.
    {
        auto &server = quick;
        std::vector<int> status(8, 0);
        const auto start = Clock::now();
        std::vector<std::thread> clients;
        for (int i = 0; i < 8; ++i)
            clients.emplace_back([&, i] {
                status[std::size_t(i)] =
                    http(server->port(), "POST", "/PNRRequest.jsp",
                         i % 2 ? request(1)
                               : request(3, "genome_name", QStringLiteral("Escherichia coli")))
                        .status;
            });
        for (auto &t : clients)
            t.join();
        const double took = seconds(Clock::now() - start);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(status[std::size_t(i)], 500) << i;
        // Not before the query time-out; and well before the lock, held for
        // a minute, could have been let go.
        EXPECT_GE(took, 0.9);
        EXPECT_LT(took, 30.0);
        EXPECT_EQ(server->stop(), 0);
        EXPECT_TRUE(server->errors().contains(QStringLiteral("statement timeout")))
            << server->errors().toStdString();
    }
    // A server whose requests wait on the lock stops at once on SIGTERM.
    {
        auto &server = patient;
        std::vector<int> status(6, -1);
        std::vector<std::thread> clients;
        for (int i = 0; i < 6; ++i)
            clients.emplace_back([&, i] {
                status[std::size_t(i)] =
                    http(server->port(), "POST", "/PNRRequest.jsp", request(1)).status;
            });
        // Until each of its four workers waits on the lock.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                count = countOf(QStringLiteral(
                    "select count(*) from pg_stat_activity where datname = current_database() "
                    "and wait_event_type = 'Lock'"));
                return count.toInt() >= 4;
            },
            10000))
            << count.toStdString();
        // It ends on the signal by itself, without waiting for the queries,
        // whose time-out is a minute: the helper kills a server that is not
        // gone within its grace of ten seconds, which gives -1.
        EXPECT_EQ(server->stop(SIGTERM), 0);
        for (auto &t : clients)
            t.join();
        // None of them gets an answer that looks like one.
        for (int i = 0; i < 6; ++i)
            EXPECT_NE(status[std::size_t(i)], 200) << i;
    }
}

TEST(PNRserverLimits, BigAnswerIsStreamedWithBoundedMemory)
{
    REQUIRE_SERVICE();
    constexpr int proteins = kBigGenome;
    const QString db = QStringLiteral("talvenor_big");
    ASSERT_TRUE(makeBigDatabase());
    auto server = serverOn(db, QString());
    const QByteArray big = request(3, "genome_name", QStringLiteral("Grandis"));
    ASSERT_EQ(http(server->port(), "POST", "/PNRRequest.jsp", request(1)).status, 200);
    const long before = testsupport::peakMemoryKiB(server->pid());
    ASSERT_GT(before, 0);
    // Four at once, each about 21 MB of XML.
    constexpr int n = 4;
    std::vector<servertest::HttpResult> answers(n);
    std::vector<std::thread> clients;
    for (int i = 0; i < n; ++i)
        clients.emplace_back([&, i] {
            answers[std::size_t(i)] = http(server->port(), "POST", "/PNRRequest.jsp", big);
        });
    for (auto &t : clients)
        t.join();
    const long after = testsupport::peakMemoryKiB(server->pid());
    qsizetype xmlBytes = 0;
    for (const auto &a : answers) {
        ASSERT_EQ(a.status, 200);
        EXPECT_TRUE(a.complete);
        const QByteArray xml = unpacked(a.body);
        xmlBytes = xml.size();
        EXPECT_EQ(xml.count("<Protein "), proteins);
        EXPECT_TRUE(xml.endsWith("</XMLProteinListTransport>\n"));
    }
    EXPECT_GT(xmlBytes, 20 << 20);
    // Held whole, each answer would take several times its size; streamed,
    // the four together stay within a few MB. (The sanitizers keep freed
    // memory for a while: only the normal build can tell.)
#ifndef PELNORA_SANITIZED
    EXPECT_LT(after - before, 16 * 1024)
        << "peak memory grew from " << before << " to " << after << " KiB for " << n
        << " answers of " << xmlBytes << " bytes";
#endif
    EXPECT_EQ(server->stop(), 0);
}

TEST(PNRserverLimits, AnswerBrokenOffIsNeverComplete)
{
    REQUIRE_SERVICE();
    // The database of the test above; a client that reads a little of a
    // long answer, then the server stops in the middle of it.
    ASSERT_TRUE(makeBigDatabase());
    auto server = serverOn(QStringLiteral("talvenor_big"), QString());
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 16 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(server->port());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    const QByteArray body = request(3, "genome_name", QStringLiteral("Grandis"));
    sendText(fd, postText(body));
    timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    QByteArray all;
    char buffer[4096];
    for (ssize_t got; all.size() < 64 * 1024 && (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        all.append(buffer, got);
    ASSERT_TRUE(all.startsWith("HTTP/1.1 200")) << all.left(200).constData();
    // It ends by itself although the client reads no more: the helper kills
    // a server that is not gone within its grace, which gives -1.
    EXPECT_EQ(server->stop(), 0);
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        all.append(buffer, got);
    ::close(fd);
    const qsizetype end = all.indexOf("\r\n\r\n");
    ASSERT_GT(end, 0);
    QByteArray packed;
    EXPECT_FALSE(servertest::dechunk(all.mid(end + 4), &packed)) << "the answer looks whole";
    QByteArray xml;
    EXPECT_NE(gzip::decompress(packed, qsizetype(1) << 30, &xml), gzip::Status::Ok);
}

TEST(PNRserverLimits, MissingFieldMatchesNothingAndControlCharactersTravel)
{
    REQUIRE_SERVICE();
    const QString db = QStringLiteral("talvenor_odd");
    // A genome and an accession that are empty texts, and a genome whose
    // name holds a CR, a TAB and a control character XML cannot carry.
    ASSERT_TRUE(makeDatabase(
        db, QStringLiteral("insert into genome values (70, '', 1), "
                           "  (71, E'Odd\\rname\\twith\\x01', 1);"
                           "insert into protein values (700, 70, 'nameless', 'Of no genome', ''),"
                           "  (710, 71, E'odd\\rA', E'Odd\\x02protein', 'ODD1');"
                           "insert into protein_state values (7000, 700), (7100, 710);"
                           "insert into polypeptide values (70000, 'MKV'), (71000, 'MAAA');"
                           "insert into polypeptide2protein_state values (7000, 70000), "
                           "  (7100, 71000);")));
    auto server = serverOn(db, QString());
    const quint16 port = server->port();
    auto proteinsIn = [&](const QByteArray &body) {
        const auto r = http(port, "POST", "/PNRRequest.jsp", body);
        EXPECT_EQ(r.status, 200);
        return unpacked(r.body).count("<Protein ");
    };
    // Job 3: a missing genome name is not the empty one.
    EXPECT_EQ(proteinsIn(request(3)), 0);
    EXPECT_EQ(proteinsIn(request(3, "genome_name", QStringLiteral(""))), 1);
    // Job 4: a missing accession gives the record's defaults, the empty one
    // its protein.
    auto one = [&](const QByteArray &body) {
        const auto r = http(port, "POST", "/PNRRequest.jsp", body);
        auto answer = answerFromXML(unpacked(r.body));
        auto *p = dynamic_cast<XMLProteinTransport *>(answer.get());
        return p ? p->getProtein() : ProteinPtr();
    };
    const ProteinPtr none = one(request(4));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->getDataSource(), 0);
    EXPECT_TRUE(none->getOrganism().isEmpty());
    const ProteinPtr empty = one(request(4, "protein_acc", QStringLiteral("")));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->getName(), QStringLiteral("Of no genome"));

    // The organism list names the odd genome as the documents carry it, and
    // the client gets its proteins by that name.
    const QString fffd(QChar(QChar::ReplacementCharacter));
    const QString listed = QStringLiteral("Odd\rname\twith") + fffd;
    Receiver organisms;
    XMLImport client(server->url(), &organisms);
    client.getTalvenorSpecies();
    ASSERT_TRUE(QTest::qWaitFor([&] { return organisms.done(); }, 20000));
    ASSERT_TRUE(organisms.species);
    EXPECT_TRUE(organisms.species->contains(listed)) << organisms.species->join('|').toStdString();
    Receiver list;
    XMLImport client2(server->url(), &list);
    client2.getProteinList(listed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.done(); }, 20000));
    ASSERT_TRUE(list.proteins);
    ASSERT_EQ(list.proteins->size(), 1);
    const ProteinPtr odd = list.proteins->proteins().front();
    EXPECT_EQ(odd->getShortName(), QStringLiteral("odd\rA"));
    EXPECT_EQ(odd->getName(), QStringLiteral("Odd") + fffd + QStringLiteral("protein"));
    EXPECT_EQ(odd->getAccNo(), QStringLiteral("ODD1"));
    EXPECT_EQ(server->stop(), 0);
}

TEST(PNRserverLimits, TwoDifferentContentLengthsAreRefused)
{
    REQUIRE_SERVICE();
    const QByteArray body = request(1);
    auto exchange = [&](const QByteArray &lengths) {
        const int fd = connectTo(Service::get().server.port());
        const QByteArray text =
            "POST /PNRRequest.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\n" + lengths + "\r\n" + body;
        sendText(fd, text);
        return readToEnd(fd).mid(9, 3).toInt();
    };
    const QByteArray n = QByteArray::number(body.size());
    struct Case {
        const char *what;
        QByteArray headers;
        int status;
    };
    const Case cases[] = {
        {"one", "Content-Length: " + n + "\r\n", 200},
        {"the same twice", "Content-Length: " + n + "\r\nContent-Length: " + n + "\r\n", 200},
        {"two different", "Content-Length: " + n + "\r\nContent-Length: 3\r\n", 400},
        {"two different, other case", "content-length: 3\r\nContent-Length: " + n + "\r\n", 400},
    };
    for (const Case &c : cases)
        EXPECT_EQ(exchange(c.headers), c.status) << c.what;
}
