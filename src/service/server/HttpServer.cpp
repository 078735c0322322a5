/*
 * Runs the web service as an HTTP server on libmicrohttpd, from reading the configuration until
 * SIGINT or SIGTERM stops it. serverMain() blocks those signals, opens the socket with listenOn(),
 * starts the daemon and then sleeps in sigwait() while connection threads do the work. For each
 * request the library calls access() several times: the first call sets up an Upload, the
 * following ones fill it, and the last passes the body to the shared PNRRequest and queues its
 * answer through reply(). completed() frees the Upload when the request ends.
 */
#include "service/server/HttpServer.h"

#include "service/server/PNRRequest.h"
#include "service/server/SQL.h"
#include "service/server/ServerConfig.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace pelnora::pnrserver
{

namespace
{

// Simultaneous connections and the idle time after which one is closed. A
// request holds one database connection while it runs: the limit stays well
// below PostgreSQL's default of 100 connections.
constexpr unsigned kConnectionLimit = 64;
constexpr unsigned kConnectionTimeout = 30; // seconds

// The body of one request as it arrives.
struct Upload {
    // Holds at most PNRRequest::maxRequestBody bytes, and stays empty once tooLarge is set.
    QByteArray body;
    bool tooLarge = false;
};

MHD_Result reply(MHD_Connection *connection, const HttpAnswer &a)
{
    // The library must copy the body, since the HttpAnswer is a temporary in access() and is gone
    // before the answer has been sent.
    MHD_Response *r = MHD_create_response_from_buffer(static_cast<size_t>(a.body.size()),
                                                      const_cast<char *>(a.body.constData()),
                                                      MHD_RESPMEM_MUST_COPY);
    if (!r)
        return MHD_NO;
    // HTTP requires a 405 answer to name the allowed methods.
    if (a.status == 405)
        MHD_add_response_header(r, MHD_HTTP_HEADER_ALLOW, "GET, POST");
    const MHD_Result ok = MHD_queue_response(connection, static_cast<unsigned>(a.status), r);
    // Queuing takes its own reference, so this gives up only ours, and it is needed even when
    // queuing failed.
    MHD_destroy_response(r);
    return ok;
}

MHD_Result access(void *cls, MHD_Connection *connection, const char *url, const char *method,
                  const char *, const char *data, size_t *size, void **state)
{
    const auto &handler = *static_cast<const PNRRequest *>(cls);
    auto *upload = static_cast<Upload *>(*state);
    // A null state marks the first call of a request.
    if (!upload) {
        // First call: only the headers have arrived.
        if (const char *length =
                MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Length")) {
            char *end = nullptr;
            errno = 0;
            const unsigned long long n = std::strtoull(length, &end, 10);
            // Refuses an oversized body before it is sent. The number counts only if the whole
            // header text parsed without overflow; a missing or unreadable length is left to the
            // byte count below.
            if (errno == 0 && end != length && *end == '\0' &&
                n > static_cast<unsigned long long>(PNRRequest::maxRequestBody))
                return reply(connection, {413, {}});
        }
        *state = new Upload;
        return MHD_YES;
    }
    if (*size > 0) {
        if (!upload->tooLarge) {
            // Tested before appending, so the body never grows past the limit: exactly
            // maxRequestBody bytes pass, one more trips the flag.
            if (upload->body.size() + static_cast<qsizetype>(*size) > PNRRequest::maxRequestBody) {
                upload->tooLarge = true;
                upload->body.clear();
            } else {
                upload->body.append(data, static_cast<qsizetype>(*size));
            }
        }
        *size = 0;
        // Setting the size to 0 reports the data as consumed. The library takes no answer in the
        // middle of an upload, so an oversized one is read to its end, without storing it, and
        // refused in the final call.
        return MHD_YES;
    }
    // A later call with no data means that the body is complete.
    if (upload->tooLarge)
        return reply(connection, {413, {}});
    return reply(connection, handler.handle(method, url, upload->body));
}

void completed(void *, MHD_Connection *, void **state, MHD_RequestTerminationCode)
{
    // The state is still null when the first call refused the request; deleting null does nothing.
    delete static_cast<Upload *>(*state);
    *state = nullptr;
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
    // Lets a restarted server bind while old connections on the port are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Keeps an IPv6 socket to IPv6, so listening on "::" does not take the IPv4 port as well.
    if (storage.ss_family == AF_INET6)
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    if (bind(fd, reinterpret_cast<sockaddr *>(&storage), length) != 0 || listen(fd, 128) != 0) {
        // close() may overwrite errno, which the caller needs for its message.
        const int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    // Asks for the real port, because with port 0 the system chooses one while binding.
    getsockname(fd, reinterpret_cast<sockaddr *>(&storage), &length);
    *bound = ntohs(storage.ss_family == AF_INET ? v4->sin_port : v6->sin6_port);
    return fd;
}

} // namespace

// Returns 2 for a wrong call or configuration, 1 when listening or starting fails, and 0 after a
// stop signal.
int serverMain(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: PNRserver CONFIG\n");
        return 2;
    }
    ServerConfig config;
    try {
        config = readConfig(argv[1]);
    } catch (const ConfigError &e) {
        std::fprintf(stderr, "PNRserver: %s\n", e.what());
        return 2;
    }

    // The signals that stop the server are taken by the main thread alone;
    // the server's threads inherit this mask.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // Must stay ahead of MHD_start_daemon, as threads copy the mask when they are created. A stop
    // signal that arrives during start-up stays pending until sigwait() takes it.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    // Otherwise writing to a connection the client has closed could end the whole process.
    std::signal(SIGPIPE, SIG_IGN);

    int port = 0;
    const int fd = listenOn(config.listenAddress, config.listenPort, &port);
    if (fd < 0) {
        std::fprintf(stderr, "PNRserver: cannot listen on %s port %d: %s\n",
                     config.listenAddress.c_str(), config.listenPort, std::strerror(errno));
        return 1;
    }

    const DatabaseSettings database = config.database;
    // One handler serves all connection threads, so it has to outlive the daemon. The lambda keeps
    // its own copy of the settings and makes a new SQL object at each call.
    const PNRRequest handler([database] { return std::make_unique<SQL>(database); });
    // With a thread per connection, a request waiting for the database does not hold up the
    // others. The port argument is 0 because the listening socket is passed in ready-made.
    MHD_Daemon *daemon = MHD_start_daemon(
        MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL |
            MHD_USE_ERROR_LOG,
        0, nullptr, nullptr, &access, const_cast<PNRRequest *>(&handler), MHD_OPTION_LISTEN_SOCKET,
        fd, MHD_OPTION_CONNECTION_LIMIT, kConnectionLimit, MHD_OPTION_CONNECTION_TIMEOUT,
        kConnectionTimeout, MHD_OPTION_NOTIFY_COMPLETED, &completed, nullptr, MHD_OPTION_END);
    if (!daemon) {
        close(fd);
        std::fprintf(stderr, "PNRserver: cannot start the HTTP server\n");
        return 1;
    }
    const bool v6 = config.listenAddress.find(':') != std::string::npos;
    std::printf("PNRserver listening on http://%s%s%s:%d%s\n", v6 ? "[" : "",
                config.listenAddress.c_str(), v6 ? "]" : "", port, PNRRequest::path);
    // Standard output is buffered when it goes to a pipe or file; flushing lets a waiting process
    // see the address at once.
    std::fflush(stdout);

    int signal = 0;
    // sigwait() returns 0 once it has taken a signal, so the loop repeats only after an error.
    while (sigwait(&stop, &signal) != 0) {
    }
    // Waits for the connection threads to finish, so none still uses handler when this function
    // returns.
    MHD_stop_daemon(daemon);
    close(fd);
    std::printf("PNRserver stopped (%s)\n", signal == SIGINT ? "SIGINT" : "SIGTERM");
    std::fflush(stdout);
    return 0;
}

} // namespace pelnora::pnrserver
