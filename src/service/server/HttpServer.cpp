#include "service/server/HttpServer.h"

#include "base/Console.h"
#include "service/server/PNRRequest.h"
#include "service/server/SQL.h"
#include "service/server/ServerConfig.h"
#include "service/server/ServerLog.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace pelnora::pnrserver
{

namespace
{

using Clock = std::chrono::steady_clock;

// Open connections at most. Connections cost a little memory each and no
// thread: requests wait in turn for a worker, and only the workers hold
// database connections.
constexpr unsigned kConnectionLimit = 1024;
// Threads that watch the connections and move their bytes.
constexpr unsigned kPollingThreads = 2;
// The answer travels in pieces of this size; a request holds at most
// kQueuedPieces of them besides the compressor's state.
constexpr qsizetype kPiece = 32 * 1024;
constexpr std::size_t kQueuedPieces = 4;

// A request's work on a worker and its answer on the way to the client.
// The connection thread and the worker meet here.
struct Job {
    Job(MHD_Connection *c, talvenorxml::XMLRequest r) : connection(c), request(std::move(r)) {}
    MHD_Connection *const connection;
    const talvenorxml::XMLRequest request;

    std::mutex lock;
    std::condition_variable changed;
    enum class Head { Pending, Ok, Failed } head = Head::Pending;
    std::deque<QByteArray> pieces; // compressed answer not yet sent
    qsizetype sent = 0;            // bytes of pieces.front() already sent
    bool done = false;             // the whole answer is in pieces
    bool failed = false;           // broken off after its head was sent
    bool gone = false;             // the connection has ended
    bool stopping = false;         // the server is stopping
    // The connection waits (suspended) for the worker; whoever clears it
    // resumes the connection. A suspended connection cannot end, so the
    // worker may resume it after letting go of the lock.
    bool suspended = false;
};

// Called with the job's lock held: whether the connection is to be resumed.
bool wake(Job &job)
{
    job.changed.notify_all();
    if (!job.suspended)
        return false;
    job.suspended = false;
    return true;
}

void resumeIf(Job &job, bool resume)
{
    if (resume)
        MHD_resume_connection(job.connection);
}

// The connection has ended or the server stops: the worker gives up.
class Abandoned : public Error
{
  public:
    using Error::Error;
};

// Takes the compressed answer from the worker and queues it in pieces for
// the connection; waits while the connection has kQueuedPieces to send.
class JobSink
{
  public:
    JobSink(Job &job, Clock::duration patience) : job(job), patience(patience) {}

    void operator()(QByteArrayView bytes)
    {
        pending.append(bytes);
        while (pending.size() >= kPiece) {
            push(pending.left(kPiece));
            pending.remove(0, kPiece);
        }
    }

    // After the last bytes: the answer is complete.
    void finish()
    {
        if (!pending.isEmpty())
            push(std::move(pending));
        std::unique_lock<std::mutex> l(job.lock);
        job.done = true;
        job.head = Job::Head::Ok;
        const bool resume = wake(job);
        l.unlock();
        resumeIf(job, resume);
    }

  private:
    void push(QByteArray piece)
    {
        std::unique_lock<std::mutex> l(job.lock);
        // A client that stops reading is closed by the connection time-out;
        // the limit here only keeps a worker from waiting for ever.
        if (!job.changed.wait_for(l, patience, [&] {
                return job.gone || job.stopping || job.pieces.size() < kQueuedPieces;
            }))
            throw Abandoned("the client does not read its answer");
        if (job.gone)
            throw Abandoned("the client has gone");
        if (job.stopping)
            throw Abandoned("the server is stopping");
        job.pieces.push_back(std::move(piece));
        job.head = Job::Head::Ok;
        const bool resume = wake(job);
        l.unlock();
        resumeIf(job, resume);
    }

    Job &job;
    Clock::duration patience;
    QByteArray pending;
};

// The answer failed: 500 when nothing was sent yet, otherwise the
// connection is broken off so that the client sees an incomplete answer.
void fail(Job &job)
{
    std::unique_lock<std::mutex> l(job.lock);
    if (job.head == Job::Head::Pending)
        job.head = Job::Head::Failed;
    else
        job.failed = true;
    const bool resume = wake(job);
    l.unlock();
    resumeIf(job, resume);
}

// The workers: each runs one request's database work at a time; further
// requests wait in a queue, their connections suspended.
class Workers
{
  public:
    Workers(const PNRRequest &handler, int count, Clock::duration patience)
        : handler(handler), patience(patience), running(std::size_t(count))
    {
        for (int i = 0; i < count; ++i)
            threads.emplace_back([this, i] { loop(std::size_t(i)); });
    }

    void submit(std::shared_ptr<Job> job)
    {
        std::unique_lock<std::mutex> l(lock);
        if (stopping) {
            l.unlock();
            fail(*job);
            return;
        }
        queue.push_back(std::move(job));
        wanted.notify_one();
    }

    // Ends the running database work, fails the waiting requests and joins.
    void stop()
    {
        {
            std::lock_guard<std::mutex> g(lock);
            stopping = true;
            for (Running &r : running) {
                if (r.sql)
                    r.sql->cancel();
                if (r.job) {
                    std::lock_guard<std::mutex> j(r.job->lock);
                    r.job->stopping = true;
                    r.job->changed.notify_all();
                }
            }
            wanted.notify_all();
        }
        for (std::thread &t : threads)
            t.join();
        threads.clear();
    }

    ~Workers()
    {
        if (!threads.empty())
            stop();
    }

  private:
    struct Running {
        std::shared_ptr<Job> job;
        SQL *sql = nullptr;
    };

    void loop(std::size_t slot)
    {
        for (;;) {
            std::unique_lock<std::mutex> l(lock);
            wanted.wait(l, [&] { return stopping || !queue.empty(); });
            if (queue.empty())
                return;
            std::shared_ptr<Job> job = std::move(queue.front());
            queue.pop_front();
            if (stopping) {
                l.unlock();
                fail(*job);
                continue;
            }
            std::unique_ptr<SQL> sql = handler.newSQL();
            running[slot] = {job, sql.get()};
            l.unlock();
            run(*job, *sql);
            l.lock();
            running[slot] = {};
        }
    }

    void run(Job &job, SQL &sql)
    {
        JobSink sink(job, patience);
        try {
            handler.answer(job.request, sql, std::ref(sink));
            sink.finish();
        } catch (const Abandoned &) {
            fail(job);
        } catch (const DatabaseError &e) {
            logLine(QStringLiteral("database error: ") + QString::fromUtf8(e.what()));
            fail(job);
        } catch (const std::exception &e) {
            logLine(QStringLiteral("request failed: ") + QString::fromUtf8(e.what()));
            fail(job);
        }
    }

    const PNRRequest &handler;
    const Clock::duration patience;
    std::mutex lock;
    std::condition_variable wanted;
    std::deque<std::shared_ptr<Job>> queue;
    std::vector<Running> running;
    std::vector<std::thread> threads;
    bool stopping = false;
};

// Every open connection with the time by which its request must have
// arrived whole; a sweeper closes those that miss it (clients that send
// slowly or not at all).
class Peers
{
  public:
    struct Peer {
        MHD_socket fd;
        Clock::time_point deadline;
        bool received = false;
        bool cut = false;
    };

    explicit Peers(Clock::duration timeout) : timeout(timeout)
    {
        sweeper = std::thread([this] { sweep(); });
    }
    ~Peers() { stop(); }

    void stop()
    {
        {
            std::lock_guard<std::mutex> g(lock);
            stopping = true;
        }
        tick.notify_all();
        if (sweeper.joinable())
            sweeper.join();
    }

    static void notify(void *cls, MHD_Connection *connection, void **context,
                       MHD_ConnectionNotificationCode code)
    {
        auto &peers = *static_cast<Peers *>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo *info =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            auto *p = new Peer{info ? info->connect_fd : MHD_INVALID_SOCKET,
                               Clock::now() + peers.timeout};
            std::lock_guard<std::mutex> g(peers.lock);
            peers.all.insert(p);
            *context = p;
        } else {
            // Before the library closes the socket: the sweeper never
            // touches a socket number that is no longer this connection's.
            auto *p = static_cast<Peer *>(*context);
            std::lock_guard<std::mutex> g(peers.lock);
            peers.all.erase(p);
            delete p;
            *context = nullptr;
        }
    }

    // The request has arrived whole.
    void received(MHD_Connection *connection)
    {
        const MHD_ConnectionInfo *info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        if (!info || !info->socket_context)
            return;
        std::lock_guard<std::mutex> g(lock);
        static_cast<Peer *>(info->socket_context)->received = true;
    }

  private:
    void sweep()
    {
        std::unique_lock<std::mutex> l(lock);
        while (!stopping) {
            tick.wait_for(l, std::chrono::milliseconds(200));
            const Clock::time_point now = Clock::now();
            std::uint64_t cut = 0;
            for (Peer *p : all) {
                if (p->received || p->cut || now < p->deadline || p->fd == MHD_INVALID_SOCKET)
                    continue;
                // The connection thread sees the end and closes it.
                ::shutdown(p->fd, SHUT_RDWR);
                p->cut = true;
                ++cut;
            }
            for (std::uint64_t i = 0; i < cut; ++i)
                if (const auto n = slow.tick())
                    logLine(
                        QStringLiteral("%1 connection(s) closed for not sending their "
                                       "request within %2 s")
                            .arg(*n)
                            .arg(
                                std::chrono::duration_cast<std::chrono::seconds>(timeout).count()));
        }
    }

    const Clock::duration timeout;
    std::mutex lock;
    std::condition_variable tick;
    std::unordered_set<Peer *> all;
    std::thread sweeper;
    bool stopping = false;
    RateLimitedLog slow;
};

struct Server {
    const PNRRequest &handler;
    Workers &workers;
    Peers &peers;
};

// What one request holds on its connection.
struct Upload {
    QByteArray body;
    bool tooLarge = false;
    std::shared_ptr<Job> job;
};

MHD_Result queue(MHD_Connection *connection, unsigned status, MHD_Response *r)
{
    if (!r)
        return MHD_NO;
    // One request per connection: the client sees the end of the answer
    // and no connection stays open idle.
    MHD_add_response_header(r, MHD_HTTP_HEADER_CONNECTION, "close");
    if (status == 405)
        MHD_add_response_header(r, MHD_HTTP_HEADER_ALLOW, "GET, POST");
    const MHD_Result ok = MHD_queue_response(connection, status, r);
    MHD_destroy_response(r);
    return ok;
}

MHD_Result reply(MHD_Connection *connection, const HttpAnswer &a)
{
    return queue(connection, static_cast<unsigned>(a.status),
                 MHD_create_response_from_buffer(static_cast<size_t>(a.body.size()),
                                                 const_cast<char *>(a.body.constData()),
                                                 MHD_RESPMEM_MUST_COPY));
}

// The answer body, piece by piece as the worker makes it.
ssize_t readAnswer(void *cls, uint64_t, char *buffer, size_t max)
{
    Job &job = **static_cast<std::shared_ptr<Job> *>(cls);
    std::lock_guard<std::mutex> g(job.lock);
    if (job.failed)
        return MHD_CONTENT_READER_END_WITH_ERROR;
    if (!job.pieces.empty()) {
        const QByteArray &front = job.pieces.front();
        const qsizetype n = std::min<qsizetype>(qsizetype(max), front.size() - job.sent);
        std::memcpy(buffer, front.constData() + job.sent, std::size_t(n));
        job.sent += n;
        if (job.sent == front.size()) {
            job.pieces.pop_front();
            job.sent = 0;
            job.changed.notify_all();
        }
        return n;
    }
    if (job.done)
        return MHD_CONTENT_READER_END_OF_STREAM;
    // Nothing yet: wait for the worker without holding a thread.
    job.suspended = true;
    MHD_suspend_connection(job.connection);
    return 0;
}

void freeAnswer(void *cls)
{
    delete static_cast<std::shared_ptr<Job> *>(cls);
}

// The headers name two different lengths: the body cannot be told apart
// from what follows it.
bool conflictingLengths(MHD_Connection *connection)
{
    struct Seen {
        std::string first;
        int count = 0;
        bool differ = false;
    } seen;
    MHD_get_connection_values(
        connection, MHD_HEADER_KIND,
        [](void *cls, MHD_ValueKind, const char *key, const char *value) {
            auto &s = *static_cast<Seen *>(cls);
            if (key && strcasecmp(key, MHD_HTTP_HEADER_CONTENT_LENGTH) == 0) {
                const std::string v = value ? value : "";
                if (s.count++ == 0)
                    s.first = v;
                else if (v != s.first)
                    s.differ = true;
            }
            return MHD_YES;
        },
        &seen);
    return seen.differ;
}

MHD_Result access(void *cls, MHD_Connection *connection, const char *url, const char *method,
                  const char *, const char *data, size_t *size, void **state)
{
    Server &server = *static_cast<Server *>(cls);
    auto *upload = static_cast<Upload *>(*state);
    if (!upload) {
        // First call: only the headers have arrived.
        if (conflictingLengths(connection)) {
            logLine(QStringLiteral("request with two different Content-Length headers"));
            return reply(connection, {400, {}});
        }
        if (const char *length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                                             MHD_HTTP_HEADER_CONTENT_LENGTH)) {
            char *end = nullptr;
            errno = 0;
            const unsigned long long n = std::strtoull(length, &end, 10);
            if (errno == 0 && end != length && *end == '\0' &&
                n > static_cast<unsigned long long>(PNRRequest::maxRequestBody))
                return reply(connection, {413, {}});
        }
        *state = new Upload;
        return MHD_YES;
    }
    if (upload->job) {
        // Resumed: the worker has the head of the answer.
        Job &job = *upload->job;
        std::unique_lock<std::mutex> l(job.lock);
        if (job.head == Job::Head::Failed) {
            l.unlock();
            return reply(connection, {500, {}});
        }
        l.unlock();
        return queue(
            connection, 200,
            MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, size_t(kPiece), &readAnswer,
                                              new std::shared_ptr<Job>(upload->job), &freeAnswer));
    }
    if (*size > 0) {
        if (!upload->tooLarge) {
            if (upload->body.size() + static_cast<qsizetype>(*size) > PNRRequest::maxRequestBody) {
                upload->tooLarge = true;
                upload->body.clear();
            } else {
                upload->body.append(data, static_cast<qsizetype>(*size));
            }
        }
        *size = 0;
        return MHD_YES;
    }
    server.peers.received(connection);
    if (upload->tooLarge)
        return reply(connection, {413, {}});
    PNRRequest::Reading r = server.handler.read(method, url, upload->body);
    if (r.answer)
        return reply(connection, *r.answer);
    upload->body = QByteArray();
    upload->job = std::make_shared<Job>(connection, std::move(r.request));
    {
        std::lock_guard<std::mutex> g(upload->job->lock);
        upload->job->suspended = true;
        MHD_suspend_connection(connection);
    }
    server.workers.submit(upload->job);
    return MHD_YES;
}

void completed(void *, MHD_Connection *, void **state, MHD_RequestTerminationCode)
{
    auto *upload = static_cast<Upload *>(*state);
    if (upload && upload->job) {
        std::lock_guard<std::mutex> g(upload->job->lock);
        upload->job->gone = true;
        upload->job->changed.notify_all();
    }
    delete upload;
    *state = nullptr;
}

// The HTTP library's own messages, each kind at most once a minute (a
// refused connection when all are taken, a client that went away).
void libraryLog(void *, const char *format, va_list args)
{
    static std::mutex lock;
    static std::map<const char *, RateLimitedLog> kinds;
    std::optional<std::uint64_t> n;
    {
        std::lock_guard<std::mutex> g(lock);
        n = kinds[format].tick();
    }
    if (!n)
        return;
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    QString line = QString::fromLocal8Bit(text).trimmed();
    if (line.startsWith(QLatin1String("Server reached connection limit")))
        line = QStringLiteral("connection limit of %1 reached").arg(kConnectionLimit);
    logLine(QStringLiteral("HTTP: %1 (%2 time(s) since the last such line)").arg(line).arg(*n));
}

// Binds and listens; returns the socket and the bound port.
int listenOn(const std::string &address, int port, int *bound)
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    auto *v4 = reinterpret_cast<sockaddr_in *>(&storage);
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&storage);
    if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(port));
        length = sizeof *v4;
    } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        length = sizeof *v6;
    } else {
        errno = EINVAL;
        return -1;
    }
    const int fd = socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (storage.ss_family == AF_INET6)
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    // Connections beyond the open ones wait in the system's queue.
    if (bind(fd, reinterpret_cast<sockaddr *>(&storage), length) != 0 || listen(fd, 1024) != 0) {
        const int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    getsockname(fd, reinterpret_cast<sockaddr *>(&storage), &length);
    *bound = ntohs(storage.ss_family == AF_INET ? v4->sin_port : v6->sin6_port);
    return fd;
}

// Room for the open connections, the workers' database connections and the
// library's own descriptors.
void raiseDescriptorLimit()
{
    rlimit l{};
    if (getrlimit(RLIMIT_NOFILE, &l) != 0)
        return;
    const rlim_t wanted = kConnectionLimit + 512;
    if (l.rlim_cur >= wanted)
        return;
    l.rlim_cur = l.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, l.rlim_max);
    setrlimit(RLIMIT_NOFILE, &l);
}

QString databaseName(const DatabaseSettings &d)
{
    return QStringLiteral("\"%1\" as \"%2\" on %3 port %4")
        .arg(QString::fromStdString(d.name), QString::fromStdString(d.user),
             QString::fromStdString(d.host))
        .arg(d.port);
}

} // namespace

int serverMain(int argc, char **argv)
{
    if (argc != 2) {
        console::err(QStringLiteral("usage: PNRserver CONFIG"));
        return 2;
    }
    ServerConfig config;
    try {
        config = readConfig(argv[1]);
    } catch (const ConfigError &e) {
        logLine(QString::fromUtf8(e.what()));
        return 2;
    }
    for (const std::string &w : config.warnings)
        logLine(QStringLiteral("warning: ") + QString::fromStdString(w));

    // The signals that stop the server are taken by the main thread alone;
    // the server's threads inherit this mask.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    raiseDescriptorLimit();

    int port = 0;
    const int fd = listenOn(config.listenAddress, config.listenPort, &port);
    if (fd < 0) {
        logLine(QStringLiteral("cannot listen on %1 port %2: %3")
                    .arg(QString::fromStdString(config.listenAddress))
                    .arg(config.listenPort)
                    .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return 1;
    }

    // A database that cannot be used stops the server now, not every request.
    const DatabaseSettings database = config.database;
    try {
        SQL(database).checkSchema();
    } catch (const DatabaseError &e) {
        close(fd);
        logLine(QStringLiteral("cannot use the database %1: %2")
                    .arg(databaseName(database), QString::fromUtf8(e.what()).trimmed()));
        return 1;
    }

    const PNRRequest handler([database] { return std::make_unique<SQL>(database); });
    const auto requestTimeout = std::chrono::seconds(config.requestTimeout);
    Workers workers(handler, config.workers, 2 * requestTimeout + std::chrono::seconds(5));
    Peers peers(requestTimeout);
    Server server{handler, workers, peers};
    MHD_Daemon *daemon = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME |
            MHD_USE_ERROR_LOG,
        0, nullptr, nullptr, &access, &server, MHD_OPTION_EXTERNAL_LOGGER, &libraryLog, nullptr,
        MHD_OPTION_LISTEN_SOCKET, fd, MHD_OPTION_THREAD_POOL_SIZE, kPollingThreads,
        MHD_OPTION_CONNECTION_LIMIT, kConnectionLimit, MHD_OPTION_CONNECTION_TIMEOUT,
        unsigned(config.requestTimeout), MHD_OPTION_NOTIFY_COMPLETED, &completed, nullptr,
        MHD_OPTION_NOTIFY_CONNECTION, &Peers::notify, &peers, MHD_OPTION_END);
    if (!daemon) {
        close(fd);
        logLine(QStringLiteral("cannot start the HTTP server"));
        return 1;
    }
    logLine(QStringLiteral("serving the database %1 with %2 worker(s)")
                .arg(databaseName(database))
                .arg(config.workers));
    const bool v6 = config.listenAddress.find(':') != std::string::npos;
    statusLine(QStringLiteral("PNRserver listening on http://%1%2%3:%4%5")
                   .arg(QLatin1String(v6 ? "[" : ""), QString::fromStdString(config.listenAddress),
                        QLatin1String(v6 ? "]" : ""))
                   .arg(port)
                   .arg(QString::fromUtf8(PNRRequest::path)));

    int signal = 0;
    while (sigwait(&stop, &signal) != 0) {
    }
    // No new connections; the running database work is cancelled, waiting
    // requests answer 500, then every connection is closed.
    MHD_quiesce_daemon(daemon);
    workers.stop();
    MHD_stop_daemon(daemon);
    peers.stop();
    close(fd);
    statusLine(QStringLiteral("PNRserver stopped (%1)")
                   .arg(QLatin1String(signal == SIGINT ? "SIGINT" : "SIGTERM")));
    return 0;
}

} // namespace pelnora::pnrserver
