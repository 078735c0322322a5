#include "service/server/PNRRequest.h"

#include "service/XMLMapping.h"
#include "service/server/Protein2XML.h"
#include "service/server/SQL.h"
#include "service/server/ServerLog.h"

namespace pelnora::pnrserver
{

PNRRequest::PNRRequest(SQLFactory s) : sql(std::move(s)) {}

std::unique_ptr<SQL> PNRRequest::newSQL() const
{
    return sql();
}

PNRRequest::Reading PNRRequest::read(const std::string &method, const std::string &url,
                                     const QByteArray &body) const
{
    if (url != path)
        return {HttpAnswer{404, {}}, {}};
    if (method != "POST" && method != "GET")
        return {HttpAnswer{405, {}}, {}};
    if (body.size() > maxRequestBody)
        return {HttpAnswer{413, {}}, {}};
    QByteArray text;
    switch (gzip::decompress(body, maxRequestText, &text)) {
    case gzip::Status::Ok:
        break;
    case gzip::Status::Damaged:
        logLine(QStringLiteral("request body is not gzip"));
        return {HttpAnswer{400, {}}, {}};
    case gzip::Status::TooLarge:
        logLine(QStringLiteral("request document is larger than %1 bytes")
                    .arg(static_cast<long long>(maxRequestText)));
        return {HttpAnswer{400, {}}, {}};
    }
    try {
        Reading r{std::nullopt, talvenorxml::requestFromXML(text)};
        if (!hasAnswer(r.request))
            r.answer = HttpAnswer{200, {}};
        return r;
    } catch (const talvenorxml::TransportError &e) {
        logLine(QStringLiteral("not a request document: ") + QString::fromUtf8(e.what()));
        return {HttpAnswer{400, {}}, {}};
    }
}

void PNRRequest::answer(const talvenorxml::XMLRequest &request, SQL &database,
                        const gzip::Compressor::Sink &sink) const
{
    gzip::CompressingDevice out(sink);
    Protein2XML job(request, database);
    try {
        job.executeJob(&out);
        out.finish();
    } catch (const talvenorxml::TransportError &) {
        // A failing sink shows as a writer error: pass on what it threw.
        if (out.failure())
            std::rethrow_exception(out.failure());
        throw;
    }
}

HttpAnswer PNRRequest::handle(const std::string &method, const std::string &url,
                              const QByteArray &body) const
{
    Reading r = read(method, url, body);
    if (r.answer)
        return *r.answer;
    QByteArray packed;
    try {
        std::unique_ptr<SQL> database = newSQL();
        answer(r.request, *database, [&](QByteArrayView piece) { packed.append(piece); });
    } catch (const DatabaseError &e) {
        logLine(QStringLiteral("database error: ") + QString::fromUtf8(e.what()));
        return {500, {}};
    } catch (const std::exception &e) {
        logLine(QStringLiteral("request failed: ") + QString::fromUtf8(e.what()));
        return {500, {}};
    }
    return {200, packed};
}

} // namespace pelnora::pnrserver
