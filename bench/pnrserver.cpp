// Load on the web-service server, against PNRserver and a private
// PostgreSQL server (started here, as in the server tests), over loopback
// only and bounded in count and time:
//
// 1. Organism-list and protein-list requests (a genome of 4000 proteins)
//    from 1, 8, 32 and 128 concurrent clients: requests per second, median
//    and 99th percentile, errors, and the server's peak memory. The server
//    logs in to the database with "peer" login over the local socket, and
//    again with a password, whose exchange every request pays.
// 2. A genome of 100 000 proteins (about 60 MB of XML): the server's peak
//    memory for one such request and for several at once.
//
//   build/bench_pnrserver [PNRserver-program]
//
// The program defaults to the PNRserver of this build; another one (an older
// build) can be measured the same way.

#include "common/PgCluster.h"
#include "common/ProcessMemory.h"
#include "service/Gzip.h"
#include "service/XMLMapping.h"

#include <QCoreApplication>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// Keeps fractions of a millisecond: 1 500 000 ns give 1.5.
double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Exchange {
    int status = 0; // 0: transport error
    std::size_t bytes = 0;
    std::string body; // kept only when asked for
    std::string error;
};

// One POST on a connection of its own, read until the server closes it.
Exchange post(int port, const QByteArray &body, bool keep = false)
{
    Exchange e;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        e.error = std::string("connect: ") + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return e;
    }
    timeval limit{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string request = "POST /PNRRequest.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          "Connection: close\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body.toStdString();
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            e.error = std::string("send: ") + std::strerror(errno);
            ::close(fd);
            return e;
        }
        sent += static_cast<std::size_t>(n);
    }
    std::string head;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0) {
            e.error = std::string("recv: ") + std::strerror(errno);
            ::close(fd);
            return e;
        }
        if (n == 0)
            break;
        e.bytes += static_cast<std::size_t>(n);
        if (head.size() < 64)
            head.append(buffer, static_cast<std::size_t>(std::min<ssize_t>(n, 64)));
        if (keep)
            e.body.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (head.compare(0, 7, "HTTP/1.") != 0) {
        e.error = "no HTTP answer";
        return e;
    }
    e.status = std::stoi(head.substr(9, 3));
    return e;
}

// The body of an answer whole: the chunks joined when it is chunked.
QByteArray bodyOf(const std::string &all)
{
    const auto end = all.find("\r\n\r\n");
    if (end == std::string::npos)
        return {};
    const std::string headers = all.substr(0, end);
    QByteArray raw(all.data() + end + 4, qsizetype(all.size() - end - 4));
    if (QByteArray::fromStdString(headers).toLower().contains("transfer-encoding: chunked")) {
        QByteArray out;
        qsizetype at = 0;
        for (;;) {
            const qsizetype eol = raw.indexOf("\r\n", at);
            if (eol < 0)
                return {};
            const qsizetype n = raw.mid(at, eol - at).toLongLong(nullptr, 16);
            if (n <= 0)
                break;
            out.append(raw.mid(eol + 2, n));
            at = eol + 2 + n + 2;
        }
        return out;
    }
    return raw;
}

int proteinCount(const std::string &all)
{
    QByteArray xml;
    if (pelnora::gzip::decompress(bodyOf(all), qsizetype(1) << 30, &xml) !=
        pelnora::gzip::Status::Ok)
        return -1;
    auto answer = pelnora::talvenorxml::answerFromXML(xml);
    auto *list = dynamic_cast<pelnora::talvenorxml::XMLProteinListTransport *>(answer.get());
    return list ? int(list->getProteinList().size()) : -1;
}

// Sorts its own copy, so the caller's vector keeps its order. The value is picked by rank without
// interpolation: with 4 times and p = 0.95, 3.8 is cut to index 3, the slowest. The min() keeps p
// = 1 inside the vector.
double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

// The server's peak resident memory so far, in MiB.
double peakMiB(qint64 pid)
{
    const long kib = testsupport::peakMemoryKiB(pid);
    return kib < 0 ? -1 : double(kib) / 1024;
}

QByteArray requestFor(int job, const QString &genome = QString())
{
    pelnora::talvenorxml::XMLRequest q;
    q.setJob(job);
    if (!genome.isNull())
        q.setGenome_name(genome);
    return pelnora::gzip::compress(pelnora::talvenorxml::toXML(q));
}

struct Load {
    double perSecond = 0, median = 0, p99 = 0;
    std::map<std::string, int> errors;
};

// total requests from clients threads at once, at most maxSeconds long.
Load load(int port, const QByteArray &body, std::size_t expectedBytes, int clients, int total,
          double maxSeconds)
{
    std::atomic<int> next{0};
    std::mutex lock;
    std::vector<double> times;
    Load out;
    const auto start = Clock::now();
    const auto stop = start + std::chrono::duration<double>(maxSeconds);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&] {
            while (next.fetch_add(1) < total && Clock::now() < stop) {
                const auto t0 = Clock::now();
                const Exchange e = post(port, body);
                const double t = ms(Clock::now() - t0);
                std::string problem;
                if (e.status == 0)
                    problem = e.error;
                else if (e.status != 200)
                    problem = "HTTP " + std::to_string(e.status);
                else if (e.bytes != expectedBytes)
                    problem = "answer of another size";
                std::lock_guard<std::mutex> g(lock);
                times.push_back(t);
                if (!problem.empty())
                    ++out.errors[problem];
            }
        });
    for (auto &t : threads)
        t.join();
    const double seconds = ms(Clock::now() - start) / 1000;
    out.perSecond = double(times.size()) / seconds;
    out.median = percentile(times, 0.5);
    out.p99 = percentile(times, 0.99);
    return out;
}

struct Database {
    pgtest::PgCluster &db;
    QString osUser;
};

// Starts a server logged in by peer (no password file) or password.
bool startServer(pgtest::ServerProcess &server, const QString &program, const Database &d,
                 bool peer)
{
    const QString passwordFile = d.db.folder() + QStringLiteral("/bench-password");
    pgtest::PgCluster::writeFile(passwordFile, QByteArray(pgtest::PgCluster::password) + "\n");
    QFile::setPermissions(passwordFile, QFile::ReadOwner | QFile::WriteOwner);
    const QString config = d.db.folder() + QStringLiteral("/bench.conf");
    const QString text =
        peer
            ? QStringLiteral("db_host = %1\ndb_user = %2\nlisten_port = 0\n")
                  .arg(d.db.socketDir(), d.osUser)
            : QStringLiteral("db_host = %1\ndb_user = %2\ndb_password_file = %3\nlisten_port = 0\n")
                  .arg(d.db.socketDir(), QLatin1String(pgtest::PgCluster::user), passwordFile);
    pgtest::PgCluster::writeFile(config, text.toUtf8());
    QString error;
    if (!server.start(program, config, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    return true;
}

void report(const char *what, int clients, const Load &l, double peak)
{
    int failed = 0;
    std::string problems;
    for (const auto &[text, n] : l.errors) {
        failed += n;
        problems += "; " + text + " x" + std::to_string(n);
    }
    std::printf("  %-28s %4d clients: %8.1f requests/s, median %7.1f ms, p99 %7.1f ms, "
                "peak %6.1f MiB%s\n",
                what, clients, l.perSecond, l.median, l.p99, peak, failed ? problems.c_str() : "");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString program =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(PNRSERVER_PROGRAM);
    constexpr int smallGenome = 4000;
    constexpr int bigGenome = 100000;

    pgtest::PgCluster db;
    QString error;
    if (!db.start(&error)) {
        std::fprintf(stderr, "cannot start PostgreSQL: %s\n", qPrintable(error));
        return 1;
    }
    const passwd *pw = ::getpwuid(::geteuid());
    const QString osUser = QString::fromLocal8Bit(pw ? pw->pw_name : "root");
    // Proteins number g of genome n; sequences of letters from md5 sums.
    const QString genome = QStringLiteral(
        "insert into genome values (%1, '%2', %3);"
        "insert into protein select %4 + g, %1, 'bp' || g, 'Benchmark protein ' || g,"
        "  'B%1-' || g from generate_series(1, %3) g;"
        "insert into protein_state select %4 + g, %4 + g from generate_series(1, %3) g;"
        "insert into polypeptide select %4 + g, upper(translate(repeat(md5(g::text), 10 + mod(g, "
        "20)),"
        "  '0123456789', 'ghiklmnpqr')) from generate_series(1, %3) g;"
        "insert into polypeptide2protein_state select %4 + g, %4 + g from generate_series(1, %3) "
        "g;");
    const QString fill =
        genome.arg(1).arg(QStringLiteral("Benchmark genome")).arg(smallGenome).arg(0) +
        genome.arg(2).arg(QStringLiteral("Grandis genome")).arg(bigGenome).arg(1000000) +
        QStringLiteral("insert into genome select 100 + g, 'Organism ' || g, 3000 + g "
                       "  from generate_series(1, 29) g;"
                       "create role \"%1\" login; grant select on all tables in schema public "
                       "to \"%1\"; analyze;")
            .arg(osUser);
    if (!db.createDatabase(QStringLiteral("talvenor_ag2"), &error) ||
        !db.psql(QStringLiteral("talvenor_ag2"),
                 {QStringLiteral("-f"),
                  QStringLiteral(PELNORA_SOURCE_DIR "/resources/service/schema.sql"),
                  QStringLiteral("-c"), fill},
                 &error)) {
        std::fprintf(stderr, "cannot fill the database: %s\n", qPrintable(error));
        return 1;
    }
    // Peer login on the socket for this program's user, a password for all
    // others.
    const QString hba = db.dataDir() + QStringLiteral("/pg_hba.conf");
    pgtest::PgCluster::writeFile(hba, QStringLiteral("local all \"%1\" peer\n"
                                                     "local all all scram-sha-256\n")
                                          .arg(osUser)
                                          .toUtf8());
    if (!db.psql(QStringLiteral("postgres"),
                 {QStringLiteral("-c"), QStringLiteral("select pg_reload_conf()")}, &error)) {
        std::fprintf(stderr, "cannot reload the login rules: %s\n", qPrintable(error));
        return 1;
    }
    const Database d{db, osUser};
    std::printf("PNRserver: %s\n", qPrintable(program));

    const QByteArray organisms = requestFor(1);
    const QByteArray proteins = requestFor(3, QStringLiteral("Benchmark genome"));
    int failures = 0;
    for (const bool peer : {true, false}) {
        pgtest::ServerProcess server;
        if (!startServer(server, program, d, peer))
            return 1;
        const int port = server.port();
        const Exchange first = post(port, proteins, true);
        const int count = first.status == 200 ? proteinCount(first.body) : -1;
        const Exchange species = post(port, organisms);
        if (count != smallGenome || species.status != 200) {
            std::fprintf(stderr, "unexpected answer (HTTP %d %s, %d proteins)\n%s", first.status,
                         first.error.c_str(), count, qPrintable(server.errors()));
            return 1;
        }
        std::printf("%s login over the local socket (protein list: %zu bytes with headers)\n",
                    peer ? "peer" : "password", first.bytes);
        for (const int clients : {1, 8, 32, 128}) {
            const Load small =
                load(port, organisms, species.bytes, clients, std::max(400, 40 * clients), 8.0);
            report("organism list", clients, small, peakMiB(server.pid()));
            for (const auto &[what, n] : small.errors)
                failures += n;
            if (!peer)
                continue;
            const Load list =
                load(port, proteins, first.bytes, clients, std::max(100, 8 * clients), 10.0);
            report("protein list (4000)", clients, list, peakMiB(server.pid()));
            for (const auto &[what, n] : list.errors)
                failures += n;
        }
        server.stop();
    }

    // Memory for very large answers: one, then eight at once.
    {
        pgtest::ServerProcess server;
        if (!startServer(server, program, d, true))
            return 1;
        const int port = server.port();
        post(port, organisms);
        const QByteArray big = requestFor(3, QStringLiteral("Grandis genome"));
        std::printf("genome of %d proteins:\n", bigGenome);
        double before = peakMiB(server.pid());
        for (const int atOnce : {1, 8}) {
            std::vector<Exchange> answers(static_cast<std::size_t>(atOnce));
            std::vector<std::thread> threads;
            const auto t0 = Clock::now();
            for (int i = 0; i < atOnce; ++i)
                threads.emplace_back([&, i] { answers[std::size_t(i)] = post(port, big); });
            for (auto &t : threads)
                t.join();
            const double seconds = ms(Clock::now() - t0) / 1000;
            const double after = peakMiB(server.pid());
            int ok = 0;
            for (const Exchange &e : answers)
                ok += e.status == 200 ? 1 : 0;
            std::printf("  %d at once: %d answered 200, %.1f MB each on the wire, %.1f s; "
                        "peak memory %.1f -> %.1f MiB (%.1f MiB per request)\n",
                        atOnce, ok, double(answers.front().bytes) / 1e6, seconds, before, after,
                        (after - before) / atOnce);
            failures += atOnce - ok;
            before = after;
        }
        // One answer in full, to be sure it is the whole list.
        const Exchange whole = post(port, big, true);
        QByteArray xml;
        pelnora::gzip::decompress(bodyOf(whole.body), qsizetype(1) << 31, &xml);
        std::printf("  one answer read in full: %d proteins, %.1f MB of XML\n",
                    proteinCount(whole.body), double(xml.size()) / 1e6);
        server.stop();
    }
    return failures ? 1 : 0;
}
