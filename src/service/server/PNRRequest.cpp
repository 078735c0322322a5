#include "service/server/PNRRequest.h"

#include "base/Console.h"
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
    if (body.size() > maxRequestBody)
        return {413, {}};
    QByteArray text;
    switch (gzip::decompress(body, maxRequestText, &text)) {
    case gzip::Status::Ok:
        break;
    case gzip::Status::Damaged:
        console::err(QStringLiteral("PNRserver: request body is not gzip"));
        return {400, {}};
    case gzip::Status::TooLarge:
        console::err(QStringLiteral("PNRserver: request document is larger than %1 bytes")
                         .arg(static_cast<long long>(maxRequestText)));
        return {400, {}};
    }
    try {
        Protein2XML job(text, sql());
        const std::optional<QByteArray> answer = job.executeJob();
        if (!answer)
            return {200, {}};
        return {200, gzip::compress(*answer)};
    } catch (const talvenorxml::TransportError &e) {
        console::err(QStringLiteral("PNRserver: not a request document: ") + QString::fromUtf8(e.what()));
        return {400, {}};
    } catch (const DatabaseError &e) {
        console::err(QStringLiteral("PNRserver: database error: ") + QString::fromUtf8(e.what()));
        return {500, {}};
    } catch (const std::exception &e) {
        console::err(QStringLiteral("PNRserver: request failed: ") + QString::fromUtf8(e.what()));
        return {500, {}};
    }
}

} // namespace pelnora::pnrserver
