#pragma once
// The client of the database web service. A dialog creates it with the
// service address and itself as receiver, asks for the organism list and then
// for the proteins of one organism.
//
// Each request is one HTTP POST of the gzip-compressed request document; the
// gzip-compressed answer is read with the shared mapping. The exchange runs
// asynchronously on the GUI thread; unpacking and reading the answer run on a
// worker thread, and every call to the receiver is made on the GUI thread.
//
// Failures (no connection, the time-out, an HTTP error, a damaged or
// oversized answer, a document that does not fit the mapping or is of the
// wrong record type) end in setSpecies(none). A "Network Error" box is shown
// first when the receiver is still waiting and has a window.
//
// An answer is bounded in what it may cost, whoever sends it: its bytes
// (maxAnswerBytes, packed and unpacked), its time (the time-out while no byte
// comes, the deadline for the whole request), every text and piece of markup
// in it, and the number of records it may hold (a protein list at most about
// twice the protein count the organism list announced, every protein with a
// sequence). It is unpacked and read piece by piece, never held unpacked. A
// redirect is followed only to the service's own scheme, host and port.
//
// The proxy is a setting of this client: a request goes through the HTTP
// proxy set with setProxy (port above 0), and otherwise explicitly through no
// proxy, whatever the process or the environment says.

#include "model/ProteinImport.h"
#include "service/XMLRequest.h"
#include "service/client/HttpPost.h"

#include <QHash>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace pelnora
{

class FunctionThread;
class ProgressMonitor;
class XMLImportAcceptor;

// A request started on a client without a receiver.
class NoReceiverError : public std::logic_error
{
  public:
    using std::logic_error::logic_error;
};

class XMLImport : public QObject, public ProteinImport
{
    Q_OBJECT

  public:
    static constexpr int defaultTimeout = 20000;                     // ms, connecting and waiting
    static constexpr int defaultDeadline = pelnora::defaultDeadline; // ms, the whole request
    static constexpr int progressMaximum = 1000000;
    // Largest answer accepted, packed and unpacked.
    static constexpr qsizetype maxAnswerBytes = qsizetype(256) << 20;
    // Longest text (a sequence, a name) and piece of markup in an answer.
    static constexpr qsizetype maxTextBytes = qsizetype(1) << 20;
    static constexpr qsizetype maxMarkupBytes = qsizetype(64) << 10;
    // Most records an answer may hold: organisms, and proteins of a genome
    // whose count is not known.
    static constexpr qsizetype maxOrganisms = 100000;
    static constexpr qsizetype maxProteins = 1000000;
    // The proteins a genome's answer may hold when the organism list
    // announced that count for it (negative: not known).
    static qsizetype proteinsAllowed(std::int32_t announced);

    static inline const QString errorText = QStringLiteral(
        "Error opening connection to TALVENOR-database !\nCheck your network settings.");
    static inline const QString errorTitle = QStringLiteral("Network Error");
    static inline const QString progressMessage =
        QStringLiteral("Importing proteins from TALVENOR-database");

    // The address of the service: a program-wide setting. Unless set with
    // setServiceAddress, it is taken from the environment variable
    // PELNORA_SERVICE_URL when that holds a usable address (see
    // parseServiceAddress; an unusable one is named on standard error), and
    // otherwise it is the PNRserver on this machine (defaultServiceAddress).
    static inline const QString defaultServiceAddress =
        QStringLiteral("http://localhost:8080/PNRRequest.jsp");
    static inline const char *const serviceAddressVariable = "PELNORA_SERVICE_URL";
    static QUrl serviceAddress();
    // An empty url goes back to the environment and the default.
    static void setServiceAddress(const QUrl &url);
    // A service address from a text "http://host[:port]" (or https), with
    // the service path "/PNRRequest.jsp" added; the text may also end in
    // that path or in "/". Anything else (another scheme or path, no host,
    // a user name or password, a query or fragment) gives none and says why.
    static std::optional<QUrl> parseServiceAddress(const QString &text, QString *why = nullptr);

    // Shows progress of an answer; receives the parent window, the message
    // and the maximum. The dialogs install one that shows a progress window.
    using MonitorFactory =
        std::function<std::unique_ptr<ProgressMonitor>(QObject *, const QString &, int)>;

    XMLImport(const QUrl &url, XMLImportAcceptor *acceptor, QObject *parent = nullptr);
    explicit XMLImport(const QUrl &url, QObject *parent = nullptr);
    ~XMLImport() override;

    // A host that is null or "" clears the proxy (the port stays); any other
    // host is stored with the port.
    void setProxy(const QString &host, std::int32_t port);
    bool usingProxy() const { return !proxy.isNull(); }
    QString getProxy() const { return proxy; }
    std::int32_t getProxyPort() const { return proxy_port; }
    // The proxy the next request goes through: the host trimmed and in lower
    // case with the port, when both are usable; else explicitly none.
    QNetworkProxy requestProxy() const;

    // Organism list (job getSpecies) and protein list of one organism (job
    // getProteinList). Throw NoReceiverError without a receiver; otherwise
    // set the receiver waiting, start the request and return at once.
    void getTalvenorSpecies();
    void getProteinList(const QString &organism);
    // One protein by accession (job getProteinAcc); the receiver gets a list
    // of that one protein through setProteins, or setSpecies(none) on failure.
    void getProtein(const QString &accession);
    // Do nothing / give none.
    void getProteinList(const QString &first, const QString &second);
    void getArrayExperiments(const QString &argument);
    QString getSequence(const QString &argument);

    // The protein count of that organism in the last organism list; 0 when
    // no list has arrived, the name is not in it or no name is given.
    std::int32_t getProteomeSize(const QString &organism) const;

    // ProteinImport: a new empty list.
    std::vector<ProteinPtr> getList() const override { return {}; }

    // Developer aid: copies an answer stream into a file.
    static bool writeXML(QIODevice &answer, const QString &file, QString *error = nullptr);

    void setTimeout(int ms) { timeout = ms; }
    int getTimeout() const { return timeout; }
    // The longest a request may take as a whole, however steadily its
    // answer comes.
    void setDeadline(int ms) { deadline = ms; }
    int getDeadline() const { return deadline; }
    void setMonitorFactory(MonitorFactory f) { monitorFactory = std::move(f); }
    const QUrl &getUrl() const { return url; }
    // The request being served (or last served); null before the first.
    const talvenorxml::XMLRequest *getRequest() const { return req.get(); }

  private:
    struct Decoded;

    void start(std::int32_t job, const QString &organism);
    void openConnection();
    void answerArrived(QNetworkReply *reply, std::uint64_t serial);
    void getXMLResult(QByteArray body, std::uint64_t serial);
    void deliver(const std::shared_ptr<Decoded> &d, std::uint64_t serial);
    void fail(const QString &reason);
    void closeMonitor();
    void abandon();

    XMLImportAcceptor *acceptor = nullptr;
    QUrl url;
    std::unique_ptr<talvenorxml::XMLRequest> req;
    std::optional<QHash<QString, std::int32_t>> species_size;
    QString proxy;
    std::int32_t proxy_port = 0;

    int timeout = defaultTimeout;
    int deadline = defaultDeadline;
    qsizetype allowedProteins = maxProteins;
    QTimer *deadlineTimer = nullptr;
    std::shared_ptr<std::atomic<bool>> stopDecoding;
    MonitorFactory monitorFactory;
    std::unique_ptr<ProgressMonitor> monitor;
    QNetworkAccessManager *manager = nullptr;
    QPointer<QNetworkReply> reply;
    QByteArray received;
    std::unique_ptr<FunctionThread> decoder;
    std::uint64_t serial = 0;
};

} // namespace pelnora
