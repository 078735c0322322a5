#include "service/client/XMLSequenceImport.h"

#include "base/Console.h"
#include "base/GuiThread.h"
#include "base/ProgressMonitor.h"
#include "base/Prompter.h"
#include "service/KavodraRequest.h"
#include "service/client/HttpPost.h"

#include <QXmlStreamReader>
#include <cstdio>

namespace pelnora::kavodra
{

namespace
{

constexpr qsizetype kMaxAnswer = qsizetype(16) << 20;

// The "sequence" of the answer's "Protein" element for that accession; false
// when the answer is not XML.
bool sequenceOf(const QByteArray &answer, const QString &acc, QString *sequence)
{
    QXmlStreamReader r(answer);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::DTD)
            return false;
        if (!r.isStartElement() || r.name() != QLatin1String("Protein"))
            continue;
        const QXmlStreamAttributes a = r.attributes();
        const QString got = a.value(QLatin1String("protein.protein_acc")).toString();
        if ((got.isEmpty() || got == acc) && a.hasAttribute(QLatin1String("sequence")))
            *sequence = a.value(QLatin1String("sequence")).toString();
    }
    return !r.hasError();
}

} // namespace

XMLSequenceImport::XMLSequenceImport(std::vector<ProteinPtr> l, const QUrl &u, QObject *c)
    : list(std::move(l)), url(u), component(c)
{
}

void XMLSequenceImport::setProxy(const QString &host, std::int32_t port)
{
    storeProxy(proxy, proxy_port, host, port);
}

void XMLSequenceImport::run()
{
    std::vector<ProteinPtr> missing;
    for (const ProteinPtr &p : list)
        if (p && p->getAAsequence().isEmpty())
            missing.push_back(p);
    if (monitorFactory) {
        const int n = static_cast<int>(missing.size());
        monitor = callOnGuiThread([this, n] {
            return monitorFactory(component.data(),
                                  QStringLiteral("Loading ") + QString::number(n) +
                                      QStringLiteral(" sequences from Talvenor database"),
                                  n);
        });
    }
    int done = 0;
    for (const ProteinPtr &p : missing) {
        if (monitor && monitor->isCanceled())
            break;
        XMLRequest request;
        request.setSequence(p->getAccNo());
        const HttpResult answer =
            httpPost(url, request.getXML().toUtf8(), webServiceProxy(proxy, proxy_port), timeout,
                     kMaxAnswer, deadline);
        QString sequence;
        if (!answer.ok || !sequenceOf(answer.body, p->getAccNo(), &sequence)) {
            console::err(QStringLiteral("Web-service request to ") + url.toDisplayString() +
                         QStringLiteral(" failed: ") +
                         (answer.ok ? QStringLiteral("not XML") : answer.error));
            QPointer<QObject> c = component;
            onGuiThread([c] {
                Prompter::instance().message(c.data(), errorText, errorTitle,
                                             Prompter::Icon::Error);
            });
            break;
        }
        if (!sequence.isEmpty()) {
            onGuiThread([p, sequence] {
                p->setAAsequence(sequence);
                p->recalculate();
            });
            ++loaded;
        }
        if (monitor)
            monitor->setProgress(++done);
    }
    if (monitor) {
        monitor->close();
        monitor.reset();
    }
}

} // namespace pelnora::kavodra
