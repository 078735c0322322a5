#include "service/client/XMLParser.h"

#include "base/Console.h"
#include "base/GuiThread.h"
#include "base/NumberText.h"
#include "base/ProgressMonitor.h"
#include "base/Prompter.h"
#include "model/CombiList.h"
#include "service/client/HttpPost.h"
#include "service/client/XMLImport.h"
#include "service/client/XMLImportAcceptor.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <cmath>
#include <cstdio>

namespace pelnora::kavodra
{

namespace
{

constexpr qsizetype kMaxAnswer = qsizetype(256) << 20;

} // namespace

XMLParser::XMLParser(const XMLRequest &r, const QUrl &u, XMLImportAcceptor *a)
    : request(r), url(u), acceptor(a)
{
    if (QObject *w = a ? a->getComponent() : nullptr) {
        window = w;
        hasWindow = true;
    }
}

void XMLParser::setProxy(const QString &host, std::int32_t port)
{
    storeProxy(proxy, proxy_port, host, port);
}

void XMLParser::toReceiver(const std::function<void(XMLImportAcceptor &)> &f)
{
    onGuiThread([this, &f] {
        if (acceptor && (!hasWindow || window))
            f(*acceptor);
    });
}

bool XMLParser::startParse(QString *error)
{
    const HttpResult answer =
        httpPost(url, request.getXML().toUtf8(), webServiceProxy(proxy, proxy_port), timeout,
                 kMaxAnswer, deadline);
    if (!answer.ok) {
        *error = answer.error;
        return false;
    }
    input = answer.body;
    // Read piece by piece, so that the answer is never held a second time.
    QBuffer source(&input);
    source.open(QIODevice::ReadOnly);
    QXmlStreamReader r(&source);
    refused.clear();
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement:
            startElement(r.name().toString(), r.attributes());
            if (!refused.isEmpty()) {
                *error = refused;
                return false;
            }
            break;
        case QXmlStreamReader::Characters:
            if (!r.isWhitespace())
                characters(r.text().toString());
            break;
        case QXmlStreamReader::DTD:
            *error = QStringLiteral("document type declarations are not accepted");
            return false;
        default:
            break;
        }
    }
    if (r.hasError()) {
        *error = QStringLiteral("not well-formed XML: ") + r.errorString();
        return false;
    }
    endDocument();
    return true;
}

void XMLParser::run()
{
    QString error;
    if (startParse(&error)) {
        deliver();
        return;
    }
    console::err(QStringLiteral("Web-service request to ") + url.toDisplayString() +
                 QStringLiteral(" failed: ") + error);
    endDocument();
    toReceiver([](XMLImportAcceptor &a) {
        if (QObject *w = a.getComponent())
            Prompter::instance().message(w, errorText, errorTitle, Prompter::Icon::Error);
        a.setSpecies(std::nullopt);
    });
}

// ---------------------------------------------------------------------------

void XMLSpeciesParser::startElement(const QString &name, const QXmlStreamAttributes &a)
{
    if (name == QLatin1String("Genome") && a.hasAttribute(QLatin1String("genome_name")))
        result << a.value(QLatin1String("genome_name")).toString();
}

void XMLSpeciesParser::deliver()
{
    const QStringList names = result;
    toReceiver([&names](XMLImportAcceptor &a) { a.setSpecies(names); });
}

// ---------------------------------------------------------------------------

void XMLProteinParser::startElement(const QString &name, const QXmlStreamAttributes &a)
{
    auto text = [&a](const char *key) {
        return a.hasAttribute(QLatin1String(key)) ? a.value(QLatin1String(key)).toString()
                                                  : QString();
    };
    if (name == QLatin1String("ProteinList")) {
        organism_name = text("organism_name");
        int count = 0;
        const bool counted = numtext::parseInt(text("count"), &count);
        proteincount = count;
        allowed = XMLImport::proteinsAllowed(counted ? count : -1);
        if (monitorFactory) {
            monitor = callOnGuiThread([this] {
                return monitorFactory(receiverWindow(), QStringLiteral("Progress..."),
                                      proteincount);
            });
        }
        return;
    }
    if (name != QLatin1String("Protein"))
        return;
    const qsizetype most = allowed < 0 ? XMLImport::maxProteins : allowed;
    if (qsizetype(result.size()) >= most) {
        refuse(QStringLiteral("more than %1 proteins").arg(most));
        return;
    }
    auto p = std::make_shared<Protein>(text("protein.protein_name"), text("protein.short_name"),
                                       text("sequence"));
    p->setAccNo(text("protein.protein_acc"));
    p->setOrganism(organism_name);
    p->setDataSource(Protein::DATABASE_TALVENOR);
    int helices = 0;
    if (numtext::parseInt(text("polypeptide.number_TMhelices"), &helices))
        p->setTMhelices(static_cast<std::int16_t>(helices));
    int position = 0;
    float probability = 0;
    if (numtext::parseInt(text("polypeptide.hmm_pos"), &position) &&
        numtext::parseFloat(text("polypeptide.hmm_prob"), &probability) &&
        std::isfinite(probability)) {
        p->setCleavagePosition(position, probability);
        p->calcCleavedIEPMW();
    }
    float signal = 0;
    // Only a finite value can enter the gel's signal range.
    if (numtext::parseFloat(text("genomics_raw_data.signal"), &signal) && std::isfinite(signal))
        signalValues.emplace_back(p.get(), signal);
    result.push_back(std::move(p));
    if (monitor)
        monitor->setProgress(static_cast<int>(result.size()));
}

void XMLProteinParser::endDocument()
{
    if (monitor) {
        monitor->close();
        monitor.reset();
    }
}

void XMLProteinParser::deliver()
{
    toReceiver([this](XMLImportAcceptor &a) {
        for (const auto &[p, v] : signalValues)
            p->setSignal(v);
        a.setProteins(std::make_shared<CombiList>(result));
    });
}

// ---------------------------------------------------------------------------

void XMLArrayExpParser::startElement(const QString &name, const QXmlStreamAttributes &a)
{
    if (name != QLatin1String("Experiment"))
        return;
    result.emplace_back(a.value(QLatin1String("experiment_no")).toString(),
                        a.value(QLatin1String("experiment_name")).toString(),
                        a.value(QLatin1String("comment")).toString());
}

void XMLArrayExpParser::deliver()
{
    toReceiver([this](XMLImportAcceptor &a) { a.setArrayExperiments(result); });
}

} // namespace pelnora::kavodra
