/*
 * Sends one organism-list request to a running web service and checks the reply in steps: HTTP
 * result, gzip, answer document, record type. The first check that fails prints a "failed" line
 * and returns 1.
 */
#include "service/testpnrrequest.h"

#include "service/Gzip.h"
#include "service/HttpPost.h"
#include "service/XMLMapping.h"

namespace pelnora::kavodra
{

int testpnrrequest::main(const QUrl &service, std::FILE *out, int timeoutMs)
{
    talvenorxml::XMLRequest request;
    request.setJob(talvenorxml::XMLRequest::getSpecies);
    const HttpResult r =
        httpPost(service, gzip::compress(talvenorxml::toXML(request)),
                 QNetworkProxy(QNetworkProxy::NoProxy), timeoutMs, qsizetype(256) << 20);
    std::fprintf(out, "HTTP %d, %lld bytes\n", r.status, static_cast<long long>(r.body.size()));
    if (!r.ok) {
        std::fprintf(out, "failed: %s\n", qPrintable(r.error));
        return 1;
    }
    QByteArray xml;
    // The unpacked answer may be as large as 256 << 20 = 268435456 bytes (256 MB).
    if (gzip::decompress(r.body, qsizetype(256) << 20, &xml) != gzip::Status::Ok) {
        std::fprintf(out, "failed: not gzip\n");
        return 1;
    }
    try {
        auto answer = talvenorxml::answerFromXML(xml);
        // The cast gives null for any other kind of answer. The pointer is only borrowed: answer
        // keeps the record alive.
        auto *organisms = dynamic_cast<talvenorxml::XMLOrganismTransport *>(answer.get());
        if (!organisms) {
            std::fprintf(out, "failed: not an organism list\n");
            return 1;
        }
        std::fprintf(out, "organisms: %lld\n",
                     static_cast<long long>(organisms->getOrganismList().size()));
        return 0;
    } catch (const talvenorxml::TransportError &e) {
        std::fprintf(out, "failed: %s\n", e.what());
        return 1;
    }
}

} // namespace pelnora::kavodra
