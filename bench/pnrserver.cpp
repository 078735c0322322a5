// Load on the web-service server: 1000 protein-list requests for a genome of
// 4000 proteins from 32 concurrent loopback clients, against PNRserver and a
// private PostgreSQL server (started here, as in the server tests). Reports
// requests per second, the median, 95th percentile and slowest answer and
// every error; then what opening a database connection costs, which every
// request of the server pays.
//
//   build/bench_pnrserver [requests [clients]]

#include "common/PgCluster.h"
#include "service/Gzip.h"
#include "service/XMLMapping.h"

#include <QCoreApplication>
#include <pqxx/pqxx>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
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

// Either status is 0 and error holds the reason, or status is the HTTP code and error is empty.
// Callers test status first.
struct Exchange {
    int status = 0; // 0: transport error
    std::string body;
    std::string error;
};

// One POST on a connection of its own, read until the server closes it.
Exchange post(int port, const QByteArray &body)
{
    Exchange e;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // If socket() failed, connect() is not tried, and errno still belongs to the call that failed.
    // The text is taken before close(), which may overwrite errno.
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        e.error = std::string("connect: ") + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return e;
    }
    // "Connection: close" asks the server to end the connection after its answer, which is what
    // ends the read loop below. Content-Length tells it where the body stops, as this side stays
    // open. The packed body may hold zero bytes; toStdString() keeps them because it goes by
    // length.
    std::string request = "POST /PNRRequest.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          "Connection: close\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body.toStdString();
    // send() may take only part of the data, so the loop goes on from the first unsent byte.
    // MSG_NOSIGNAL turns a connection closed by the server into an error return; without it
    // SIGPIPE would end the whole benchmark.
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            e.error = std::string("send: ") + std::strerror(errno);
            ::close(fd);
            return e;
        }
        sent += static_cast<std::size_t>(n);
    }
    std::string all;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0) {
            e.error = std::string("recv: ") + std::strerror(errno);
            ::close(fd);
            return e;
        }
        // Zero means the server has closed its side, which is taken as the end of the answer.
        if (n == 0)
            break;
        all.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    const auto end = all.find("\r\n\r\n");
    if (all.compare(0, 7, "HTTP/1.") != 0 || end == std::string::npos) {
        e.error = "no HTTP answer";
        return e;
    }
    // In "HTTP/1.1 200 OK" the code stands at positions 9 to 11. The body starts 4 characters
    // after the start of the blank-line mark.
    e.status = std::stoi(all.substr(9, 3));
    e.body = all.substr(end + 4);
    return e;
}

// Gives -1 both for a body that can't be unpacked and for an answer that is not a protein list;
// the cast of a null answer also ends there. An empty list gives 0, so the two cases stay apart.
int proteinCount(const std::string &body)
{
    QByteArray xml;
    if (pelnora::gzip::decompress(QByteArrayView(body.data(), qsizetype(body.size())), 1 << 30,
                                  &xml) != pelnora::gzip::Status::Ok)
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int total = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int clients = argc > 2 ? std::atoi(argv[2]) : 32;
    constexpr int proteins = 4000;

    // Declared before the server process, so on a return it is destroyed after it and the server
    // does not outlive its database object.
    pgtest::PgCluster db;
    QString error;
    if (!db.start(&error)) {
        std::fprintf(stderr, "cannot start PostgreSQL: %s\n", qPrintable(error));
        return 1;
    }
    // Each protein uses its number g as the key in all tables, which links them one to one.
    // Sequences have 300 to 399 residues. The remainder plus 1 is a position from 1 to 20 in the
    // residue string: g = 1, i = 1 gives 112648 % 20 + 1 = 9, a K. The closing "analyze" gives the
    // query planner statistics on the new rows.
    const QString fill =
        QStringLiteral(
            "insert into genome values (1, 'Benchmark genome', %1);"
            "insert into protein select g, 1, 'bp' || g, 'Benchmark protein ' || g,"
            "  'B' || lpad(g::text, 6, '0') from generate_series(1, %1) g;"
            "insert into protein_state select g, g from generate_series(1, %1) g;"
            "insert into polypeptide select g, (select string_agg(substr('ACDEFGHIKLMNPQRSTVWY',"
            "  1 + ((g * 7919 + i * 104729) % 20), 1), '') from generate_series(1, 300 + g % 100) "
            "i)"
            "  from generate_series(1, %1) g;"
            "insert into polypeptide2protein_state select g, g from generate_series(1, %1) g;"
            "analyze;")
            .arg(proteins);
    // psql carries out -f and -c in the order given, so the tables exist before the rows are
    // inserted.
    if (!db.createDatabase(QStringLiteral("talvenor_ag2"), &error) ||
        !db.psql(QStringLiteral("talvenor_ag2"),
                 {QStringLiteral("-f"),
                  QStringLiteral(PELNORA_SOURCE_DIR "/resources/service/schema.sql"),
                  QStringLiteral("-c"), fill},
                 &error)) {
        std::fprintf(stderr, "cannot fill the database: %s\n", qPrintable(error));
        return 1;
    }
    const QString passwordFile = db.folder() + QStringLiteral("/db-password");
    const QString config = db.folder() + QStringLiteral("/bench.conf");
    pgtest::PgCluster::writeFile(passwordFile, pgtest::PgCluster::password);
    // Port 0 lets the system choose a free port, so a server already running on this machine is
    // not in the way. The port really used is asked from the process after its start.
    pgtest::PgCluster::writeFile(
        config,
        QStringLiteral("db_host = %1\ndb_user = %2\ndb_password_file = %3\nlisten_port = 0\n")
            .arg(db.socketDir(), QLatin1String(pgtest::PgCluster::user), passwordFile)
            .toUtf8());
    pgtest::ServerProcess server;
    if (!server.start(QStringLiteral(PNRSERVER_PROGRAM), config, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const int port = server.port();

    pelnora::talvenorxml::XMLRequest q;
    q.setJob(pelnora::talvenorxml::XMLRequest::getProteinList);
    q.setGenome_name(QStringLiteral("Benchmark genome"));
    const QByteArray body = pelnora::gzip::compress(pelnora::talvenorxml::toXML(q));

    // One answer checked in full first.
    const Exchange first = post(port, body);
    // This answer is also the yardstick for the load run, where answers are compared with it by
    // packed size only. Unpacking each one would take processor time from the server under test.
    const int count = first.status == 200 ? proteinCount(first.body) : -1;
    std::printf("protein list: %d proteins, %zu bytes packed\n", count, first.body.size());
    if (count != proteins) {
        std::fprintf(stderr, "unexpected answer (HTTP %d %s)\n%s", first.status,
                     first.error.c_str(), qPrintable(server.errors()));
        return 1;
    }

    // Hands out the request numbers: each thread takes the next one until total is reached, so no
    // request is sent twice. Each client overshoots once; with 1000 requests and 32 clients the
    // counter ends at 1032.
    std::atomic<int> next{0};
    std::mutex lock;
    std::vector<double> times;
    std::map<std::string, int> errors;
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&] {
            while (next.fetch_add(1) < total) {
                const auto t0 = Clock::now();
                const Exchange e = post(port, body);
                // Taken before the checks and the lock, so waiting for other clients does not
                // count as answer time. A client sends its next request only after this answer, so
                // no more than `clients` requests are open at once.
                const double t = ms(Clock::now() - t0);
                std::string problem;
                if (e.status == 0)
                    problem = e.error;
                else if (e.status != 200)
                    problem = "HTTP " + std::to_string(e.status);
                else if (e.body.size() != first.body.size())
                    problem = "answer of another size";
                // Guards both times and errors. Failed requests add their time too, so they count
                // in the percentiles.
                std::lock_guard<std::mutex> g(lock);
                times.push_back(t);
                if (!problem.empty())
                    ++errors[problem];
            }
        });
    for (auto &t : threads)
        t.join();
    // Read after the joins, so all requests are finished and the two containers can be used
    // without the lock.
    const double seconds = ms(Clock::now() - start) / 1000;
    std::printf("%d requests, %d clients: %.1f requests/s; median %.1f ms, 95%% %.1f ms, "
                "slowest %.1f ms\n",
                total, clients, total / seconds, percentile(times, 0.5), percentile(times, 0.95),
                *std::max_element(times.begin(), times.end()));
    int failed = 0;
    for (const auto &[what, n] : errors) {
        std::printf("  error: %s (%d)\n", what.c_str(), n);
        failed += n;
    }
    if (!failed)
        std::printf("  no errors\n");

    // What a connection costs: open and close, alone and with one small query,
    // against the same query on a connection that stays open.
    const std::string conninfo = "host=" + db.socketDir().toStdString() +
                                 " dbname=talvenor_ag2 user=" + pgtest::PgCluster::user +
                                 " password=" + pgtest::PgCluster::password;
    constexpr int rounds = 200;
    auto t0 = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        pqxx::connection c(conninfo);
        c.disconnect();
    }
    const double connect = ms(Clock::now() - t0) / rounds;
    // Opened, and its query prepared, before the clock restarts, so neither counts in the query
    // time. nontransaction sends no BEGIN or COMMIT, which would add round trips to such a small
    // query.
    pqxx::connection open(conninfo);
    open.prepare("q", "select genome_name, protein_number::text from genome order by genome_name");
    t0 = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        pqxx::nontransaction t(open);
        t.exec_prepared("q");
    }
    const double query = ms(Clock::now() - t0) / rounds;
    t0 = Clock::now();
    // Building and packing the request is timed as well, besides the new TCP connection and the
    // server's work.
    for (int i = 0; i < rounds; ++i) {
        pelnora::talvenorxml::XMLRequest s;
        s.setJob(pelnora::talvenorxml::XMLRequest::getSpecies);
        post(port, pelnora::gzip::compress(pelnora::talvenorxml::toXML(s)));
    }
    const double organismRequest = ms(Clock::now() - t0) / rounds;
    std::printf("database connection (open + close, password login on the local socket): "
                "%.2f ms\n",
                connect);
    std::printf("organism query on an open connection: %.3f ms; whole organism-list request "
                "through PNRserver: %.2f ms\n",
                query, organismRequest);
    // The median comes from the load run with all clients active, the connection time from a
    // single caller. With 5 ms and 20 ms the share is 25 %.
    std::printf("protein-list request, median: %.1f ms, so the connection is %.0f %% of it\n",
                percentile(times, 0.5), 100 * connect / percentile(times, 0.5));
    server.stop();
    // A single failed request of the load run is enough for exit code 1, so a script can rely on
    // it.
    return failed ? 1 : 0;
}
