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
// and methods. No other header is set.

#include "service/server/ServerConfig.h"

#include <QByteArray>
#include <functional>
#include <memory>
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

    HttpAnswer doPost(const QByteArray &body) const;
    HttpAnswer doGet(const QByteArray &body) const { return doPost(body); }
    // Dispatches on path and method.
    HttpAnswer handle(const std::string &method, const std::string &url,
                      const QByteArray &body) const;

  private:
    SQLFactory sql;
};

} // namespace pelnora::pnrserver
