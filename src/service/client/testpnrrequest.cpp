#include "service/client/testpnrrequest.h"

#include "base/Console.h"
#include "service/Gzip.h"
#include "service/XMLMapping.h"
#include "service/client/HttpPost.h"

namespace pelnora::kavodra
{

int testpnrrequest::main(const QUrl &service, std::FILE *out, int timeoutMs)
{
    talvenorxml::XMLRequest request;
    request.setJob(talvenorxml::XMLRequest::getSpecies);
    const HttpResult r =
        httpPost(service, gzip::compress(talvenorxml::toXML(request)),
                 QNetworkProxy(QNetworkProxy::NoProxy), timeoutMs, qsizetype(256) << 20, defaultDeadline);
    console::println(out, QStringLiteral("HTTP %1, %2 bytes").arg(r.status).arg(r.body.size()));
    if (!r.ok) {
        console::println(out, QStringLiteral("failed: ") + r.error);
        return 1;
    }
    QByteArray xml;
    if (gzip::decompress(r.body, qsizetype(256) << 20, &xml) != gzip::Status::Ok) {
        console::println(out, QStringLiteral("failed: not gzip"));
        return 1;
    }
    try {
        auto answer = talvenorxml::answerFromXML(xml);
        auto *organisms = dynamic_cast<talvenorxml::XMLOrganismTransport *>(answer.get());
        if (!organisms) {
            console::println(out, QStringLiteral("failed: not an organism list"));
            return 1;
        }
        console::println(out, QStringLiteral("organisms: %1")
                                  .arg(static_cast<long long>(organisms->getOrganismList().size())));
        return 0;
    } catch (const talvenorxml::TransportError &e) {
        console::println(out, QStringLiteral("failed: ") + QString::fromUtf8(e.what()));
        return 1;
    }
}

} // namespace pelnora::kavodra
