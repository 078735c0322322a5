#include "service/client/XMLImport.h"

#include "base/AtomicFile.h"
#include "base/Console.h"
#include "base/GuiThread.h"
#include "base/ProgressMonitor.h"
#include "base/Prompter.h"
#include "model/CombiList.h"
#include "service/Gzip.h"
#include "service/XMLMapping.h"
#include "service/XMLTransport.h"
#include "service/client/AnswerStream.h"
#include "service/client/HttpPost.h"
#include "service/client/XMLImportAcceptor.h"

#include <QIODevice>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace pelnora
{

namespace
{

QMutex addressLock;
// The address set by the program, if any.
std::optional<QUrl> &chosenAddress()
{
    static std::optional<QUrl> url;
    return url;
}

} // namespace

// What the worker made of an answer.
struct XMLImport::Decoded {
    std::int32_t job = 0;
    QString error; // empty = read
    QHash<QString, std::int32_t> organisms;
    QStringList names;
    std::vector<ProteinPtr> proteins;
    std::vector<talvenorxml::SignalValue> signalValues;
};

QUrl XMLImport::serviceAddress()
{
    {
        QMutexLocker lock(&addressLock);
        if (chosenAddress())
            return *chosenAddress();
    }
    const QString value = qEnvironmentVariable(serviceAddressVariable);
    if (!value.isEmpty()) {
        QString why;
        if (const std::optional<QUrl> url = parseServiceAddress(value, &why))
            return *url;
        console::err(QLatin1String(serviceAddressVariable) + QStringLiteral(": ") + why +
                     QStringLiteral("; the web service is asked at ") + defaultServiceAddress);
    }
    return QUrl(defaultServiceAddress);
}

void XMLImport::setServiceAddress(const QUrl &url)
{
    QMutexLocker lock(&addressLock);
    if (url.isEmpty())
        chosenAddress().reset();
    else
        chosenAddress() = url;
}

std::optional<QUrl> XMLImport::parseServiceAddress(const QString &text, QString *why)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    auto refuse = [&](const QString &reason) -> std::optional<QUrl> {
        // The value as it was given, but never with a password in it.
        if (why)
            *why = QStringLiteral("\"") +
                   (url.isValid()
                        ? url.toString(QUrl::RemovePassword)
                        : text.trimmed().replace(QRegularExpression(QStringLiteral("//[^/@]*@")),
                                                 QStringLiteral("//...@"))) +
                   QStringLiteral("\" ") + reason;
        return std::nullopt;
    };
    if (!url.isValid())
        return refuse(QStringLiteral("is not an address"));
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return refuse(QStringLiteral("is not an http or https address"));
    if (url.host().isEmpty())
        return refuse(QStringLiteral("names no host"));
    if (!url.userInfo().isEmpty())
        return refuse(QStringLiteral("holds a user name or password"));
    if (url.hasQuery() || url.hasFragment())
        return refuse(QStringLiteral("holds a query or fragment"));
    const QString servicePath = QStringLiteral("/PNRRequest.jsp");
    const QString path = url.path();
    if (!path.isEmpty() && path != QLatin1String("/") && path != servicePath)
        return refuse(QStringLiteral("has a path other than ") + servicePath);
    QUrl out;
    out.setScheme(scheme);
    out.setHost(url.host());
    out.setPort(url.port());
    out.setPath(servicePath);
    return out;
}

XMLImport::XMLImport(const QUrl &url_, XMLImportAcceptor *acceptor_, QObject *parent)
    : QObject(parent), acceptor(acceptor_), url(url_)
{
}

XMLImport::XMLImport(const QUrl &url_, QObject *parent) : XMLImport(url_, nullptr, parent) {}

XMLImport::~XMLImport()
{
    abandon();
    closeMonitor();
}

void XMLImport::setProxy(const QString &host, std::int32_t port)
{
    storeProxy(proxy, proxy_port, host, port);
}

QNetworkProxy XMLImport::requestProxy() const
{
    return webServiceProxy(proxy, proxy_port);
}

void XMLImport::getTalvenorSpecies()
{
    start(talvenorxml::XMLRequest::getSpecies, QString());
}

void XMLImport::getProteinList(const QString &organism)
{
    start(talvenorxml::XMLRequest::getProteinList, organism);
}

void XMLImport::getProtein(const QString &accession)
{
    start(talvenorxml::XMLRequest::getProteinAcc, accession);
}

void XMLImport::getProteinList(const QString &, const QString &) {}
void XMLImport::getArrayExperiments(const QString &) {}
QString XMLImport::getSequence(const QString &)
{
    return QString();
}

qsizetype XMLImport::proteinsAllowed(std::int32_t announced)
{
    if (announced < 0)
        return maxProteins;
    // Room for a count that lags behind the database.
    return std::min(maxProteins, 2 * qsizetype(announced) + 10000);
}

std::int32_t XMLImport::getProteomeSize(const QString &organism) const
{
    if (!species_size || organism.isNull())
        return 0;
    return species_size->value(organism, 0);
}

void XMLImport::start(std::int32_t job, const QString &organism)
{
    if (!acceptor)
        throw NoReceiverError("the web-service client has no receiver");
    abandon();
    acceptor->setWaiting(true);
    req = std::make_unique<talvenorxml::XMLRequest>();
    if (job == talvenorxml::XMLRequest::getProteinList)
        req->setGenome_name(organism);
    else if (job == talvenorxml::XMLRequest::getProteinAcc)
        req->setProtein_acc(organism);
    req->setJob(job);
    allowedProteins = maxProteins;
    if (job == talvenorxml::XMLRequest::getProteinAcc)
        allowedProteins = 1;
    else if (job == talvenorxml::XMLRequest::getProteinList && species_size &&
             species_size->contains(organism))
        allowedProteins = proteinsAllowed(species_size->value(organism));
    openConnection();
}

// Drops the request in progress, if any: its answer is never delivered.
void XMLImport::abandon()
{
    ++serial;
    if (reply) {
        QNetworkReply *r = reply;
        reply = nullptr;
        r->disconnect(this);
        r->abort();
        r->deleteLater();
    }
    if (deadlineTimer)
        deadlineTimer->stop();
    if (decoder) {
        // The decoder stops at its next piece; the steps it hands over
        // meanwhile still run.
        stopDecoding->store(true);
        waitForThread(decoder.get());
        decoder.reset();
    }
    received.clear();
}

void XMLImport::openConnection()
{
    if (!manager)
        manager = new QNetworkAccessManager(this);
    // Only the proxy of this client counts, never a process-wide or
    // environment setting.
    manager->setProxy(requestProxy());

    const QNetworkRequest request = webServiceRequest(url, timeout);
    const QByteArray body = gzip::compress(talvenorxml::toXML(*req));

    closeMonitor();
    if (monitorFactory)
        monitor = monitorFactory(acceptor->getComponent(), progressMessage, progressMaximum);

    received.clear();
    const std::uint64_t s = serial;
    QNetworkReply *r = manager->post(request, body);
    reply = r;
    followRedirects(r, url);
    connect(r, &QNetworkReply::readyRead, this, [this, r, s] {
        if (s != serial)
            return;
        received += r->readAll();
        if (monitor) {
            monitor->setProgress(
                static_cast<int>(std::min<qsizetype>(received.size(), progressMaximum)));
            if (monitor->isCanceled()) {
                endReply(r, QStringLiteral("cancelled"));
                return;
            }
        }
        if (received.size() > maxAnswerBytes)
            endReply(r, QStringLiteral("the answer is too large"));
    });
    connect(r, &QNetworkReply::finished, this, [this, r, s] { answerArrived(r, s); });

    if (!deadlineTimer) {
        deadlineTimer = new QTimer(this);
        deadlineTimer->setSingleShot(true);
    }
    deadlineTimer->disconnect(this);
    connect(deadlineTimer, &QTimer::timeout, this, [this, r, s] {
        if (s == serial && reply == r)
            endReply(r, QStringLiteral("no complete answer within %1 ms").arg(deadline));
    });
    deadlineTimer->start(deadline);
}

void XMLImport::answerArrived(QNetworkReply *r, std::uint64_t s)
{
    r->deleteLater();
    if (s != serial)
        return;
    reply = nullptr;
    deadlineTimer->stop();
    if (r->isOpen())
        received += r->readAll();
    if (received.size() > maxAnswerBytes)
        endReply(r, QStringLiteral("the answer is too large"));
    const QString reason = replyFailure(r, timeout);
    if (!reason.isEmpty()) {
        received.clear();
        fail(reason);
        return;
    }
    QByteArray body = std::move(received);
    received = QByteArray();
    getXMLResult(std::move(body), s);
}

// Unpacks and reads the answer on a worker thread, then delivers it here.
void XMLImport::getXMLResult(QByteArray body, std::uint64_t s)
{
    auto d = std::make_shared<Decoded>();
    d->job = req->getJob();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    stopDecoding = stop;
    // Between pieces of the answer the decoder asks the monitor, on this
    // thread, whether to go on.
    const GuiTarget target(this);
    AnswerStream::GoOn goOn = [this, target, stop, s]() {
        target.run([this, stop, s] {
            if (s == serial && monitor && monitor->isCanceled())
                stop->store(true);
        });
        return !stop->load();
    };
    talvenorxml::ReadContext context;
    context.deferredSignals = &d->signalValues;
    context.maxText = maxTextBytes;
    context.maxOrganisms = maxOrganisms;
    context.maxProteins = allowedProteins;
    context.listedProteinsNeedSequence = true;
    decoder = std::make_unique<FunctionThread>(
        [d, body = std::move(body), goOn = std::move(goOn), context] {
            AnswerStream stream(body, {maxAnswerBytes, maxTextBytes, maxMarkupBytes}, goOn);
            std::unique_ptr<talvenorxml::XMLTransport> answer;
            try {
                answer = talvenorxml::answerFromXML(&stream, context);
            } catch (const talvenorxml::TransportError &e) {
                d->error = QString::fromStdString(e.what());
            }
            // What broke off the stream says more than the reader's end.
            if (!stream.failure().isEmpty())
                d->error = stream.failure();
            else if (d->error.isEmpty() && !stream.complete())
                d->error = QStringLiteral("the answer is not a complete gzip stream");
            if (!d->error.isEmpty())
                return;
            if (d->job == talvenorxml::XMLRequest::getSpecies) {
                auto *o = dynamic_cast<talvenorxml::XMLOrganismTransport *>(answer.get());
                if (!o) {
                    d->error = QStringLiteral("the answer is not an organism list");
                    return;
                }
                d->organisms = o->getOrganismList();
                d->names = d->organisms.keys();
                std::sort(d->names.begin(), d->names.end()); // by UTF-16 code units
            } else if (d->job == talvenorxml::XMLRequest::getProteinList) {
                auto *l = dynamic_cast<talvenorxml::XMLProteinListTransport *>(answer.get());
                if (!l) {
                    d->error = QStringLiteral("the answer is not a protein list");
                    return;
                }
                d->proteins = l->getProteinList();
                sortProteins(d->proteins);
            } else if (d->job == talvenorxml::XMLRequest::getProteinAcc) {
                auto *one = dynamic_cast<talvenorxml::XMLProteinTransport *>(answer.get());
                if (!one || !one->getProtein()) {
                    d->error = QStringLiteral("the answer is not a protein");
                    return;
                }
                d->proteins = {one->getProtein()};
            }
        });
    connect(decoder.get(), &QThread::finished, this, [this, d, s] { deliver(d, s); });
    decoder->start();
}

void XMLImport::deliver(const std::shared_ptr<Decoded> &d, std::uint64_t s)
{
    if (s != serial)
        return;
    if (decoder) {
        waitForThread(decoder.get()); // it has finished its work already
        decoder.reset();
    }
    if (!d->error.isEmpty()) {
        fail(d->error);
        return;
    }
    closeMonitor();
    if (d->job == talvenorxml::XMLRequest::getSpecies) {
        species_size = d->organisms;
        acceptor->setSpecies(d->names);
        acceptor->setWaiting(false);
    } else if (d->job == talvenorxml::XMLRequest::getProteinList) {
        talvenorxml::applySignals(d->signalValues);
        acceptor->setProteins(std::make_shared<CombiList>(d->proteins));
    } else if (d->job == talvenorxml::XMLRequest::getProteinAcc) {
        acceptor->setWaiting(false);
        acceptor->setProteins(std::make_shared<CombiList>(d->proteins));
    }
}

void XMLImport::fail(const QString &reason)
{
    closeMonitor();
    console::err(QStringLiteral("Web-service request to ") + url.toDisplayString() +
                 QStringLiteral(" failed: ") + reason);
    QObject *window = acceptor->getComponent();
    if (window && acceptor->isWaiting())
        Prompter::instance().message(window, errorText, errorTitle, Prompter::Icon::Error);
    acceptor->setSpecies(std::nullopt);
}

void XMLImport::closeMonitor()
{
    if (monitor) {
        monitor->close();
        monitor.reset();
    }
}

bool XMLImport::writeXML(QIODevice &answer, const QString &file, QString *error)
{
    AtomicFile f(file);
    if (!f.open(error))
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = answer.read(buffer, sizeof buffer);
        if (n < 0) {
            if (error)
                *error = answer.errorString();
            f.cancel();
            return false;
        }
        if (n == 0)
            break;
        f.device()->write(buffer, n);
    }
    return f.commit(error);
}

} // namespace pelnora
