/*
 * Turns one HTTP request into a status and a body. Path and method are checked first, then the
 * body is measured, unpacked and run as a job, and the answer is packed again. Failures become
 * status codes here, and their reason goes to standard error, not to the client.
 */
#include "service/server/PNRRequest.h"

#include "service/Gzip.h"
#include "service/XMLMapping.h"
#include "service/server/Protein2XML.h"
#include "service/server/SQL.h"

#include <cstdio>

namespace pelnora::pnrserver
{

PNRRequest::PNRRequest(SQLFactory s) : sql(std::move(s)) {}

HttpAnswer PNRRequest::handle(const std::string &method, const std::string &url,
                              const QByteArray &body) const
{
    if (url != path)
        return {404, {}};
    if (method == "POST")
        return doPost(body);
    if (method == "GET")
        return doGet(body);
    return {405, {}};
}

HttpAnswer PNRRequest::doPost(const QByteArray &body) const
{
    // Checked before unpacking, so an oversized body costs no decompression; exactly 65536 bytes
    // still pass.
    if (body.size() > maxRequestBody)
        return {413, {}};
    QByteArray text;
    switch (gzip::decompress(body, maxRequestText, &text)) {
    case gzip::Status::Ok:
        break;
    case gzip::Status::Damaged:
        std::fprintf(stderr, "PNRserver: request body is not gzip\n");
        return {400, {}};
    case gzip::Status::TooLarge:
        std::fprintf(stderr, "PNRserver: request document is larger than %lld bytes\n",
                     static_cast<long long>(maxRequestText));
        return {400, {}};
    }
    try {
        // The factory is called for each job, and the job owns the object it returns.
        Protein2XML job(text, sql());
        const std::optional<QByteArray> answer = job.executeJob();
        if (!answer)
            return {200, {}};
        return {200, gzip::compress(*answer)};
    } catch (const talvenorxml::TransportError &e) {
        std::fprintf(stderr, "PNRserver: not a request document: %s\n", e.what());
        return {400, {}};
    } catch (const DatabaseError &e) {
        std::fprintf(stderr, "PNRserver: database error: %s\n", e.what());
        return {500, {}};
    } catch (const std::exception &e) {
        // This handler must stay last: DatabaseError is a std::exception too, and handlers are
        // tried in order.
        std::fprintf(stderr, "PNRserver: request failed: %s\n", e.what());
        return {500, {}};
    }
}

} // namespace pelnora::pnrserver
