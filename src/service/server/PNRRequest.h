#pragma once
// The HTTP handler of the web service at "/PNRRequest.jsp": GET and POST
// alike carry a gzip-compressed request document and get the gzip-compressed
// answer document.
//
// Status codes: 200 with the answer (an empty body for an unknown job);
// 400 for a body that is not gzip, unpacks to more than maxRequestText bytes
// or is not a request document; 413 for a body above maxRequestBody bytes;
// 500 with an empty body when the database fails, so that a client never
// takes a broken answer for a real, empty list; 404 and 405 for other paths
// and methods.
//
// A request is served in two steps: read() checks it without the database,
// on the connection's thread; answer() runs its job on a worker and hands
// out the compressed answer piece by piece, so that a large answer is never
// held whole.

#include "service/Gzip.h"
#include "service/XMLRequest.h"
#include "service/server/ServerConfig.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pelnora::pnrserver
{

class SQL;

struct HttpAnswer {
    int status = 200;
    QByteArray body;
};

class PNRRequest
{
  public:
    static constexpr const char *path = "/PNRRequest.jsp";
    static constexpr qsizetype maxRequestBody = 64 * 1024;
    static constexpr qsizetype maxRequestText = 64 * 1024;

    using SQLFactory = std::function<std::unique_ptr<SQL>()>;
    explicit PNRRequest(SQLFactory sql);

    void init() {}
    void destroy() {}

    // The outcome of read(): either the whole answer at once (an error, or
    // the empty answer of an unknown job), or a request whose job needs
    // the database.
    struct Reading {
        std::optional<HttpAnswer> answer;
        talvenorxml::XMLRequest request;
    };
    Reading read(const std::string &method, const std::string &url, const QByteArray &body) const;

    // Runs the job of a request that read() let through, on a database
    // access of newSQL(), and hands the gzip-compressed answer document to
    // sink as it is made. Throws DatabaseError, and whatever sink throws.
    void answer(const talvenorxml::XMLRequest &request, SQL &sql,
                const gzip::Compressor::Sink &sink) const;
    std::unique_ptr<SQL> newSQL() const;

    // Both steps at once, the answer whole (500 on a database error).
    HttpAnswer handle(const std::string &method, const std::string &url,
                      const QByteArray &body) const;
    HttpAnswer doPost(const QByteArray &body) const { return handle("POST", path, body); }
    HttpAnswer doGet(const QByteArray &body) const { return doPost(body); }

  private:
    SQLFactory sql;
};

} // namespace pelnora::pnrserver
