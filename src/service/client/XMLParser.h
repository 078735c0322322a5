#pragma once
// The answer readers of the older web-service client. Each reader is a worker
// thread: run() posts its request document (plain XML, not compressed) to the
// service, reads the answer element by element and hands the result to its
// receiver. Every call to the receiver and every box is made on the GUI
// thread, and only while the receiver's window (when it has one) exists.
//
// A failed request (no connection, the time-out, an HTTP error, an answer
// that is not XML) shows "Error connecting Talvenor database" titled
// "Network Error" over the receiver's window and ends with setSpecies(none).

#include "model/ArrayExperiment.h"
#include "model/Protein.h"
#include "service/KavodraRequest.h"
#include "service/client/HttpPost.h"

#include <QPointer>
#include <QThread>
#include <QUrl>
#include <QXmlStreamAttributes>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pelnora
{

class ProgressMonitor;
class XMLImportAcceptor;

namespace kavodra
{

class XMLParser : public QThread
{
  public:
    static inline const QString errorText = QStringLiteral("Error connecting Talvenor database");
    static inline const QString errorTitle = QStringLiteral("Network Error");

    // Create on the GUI thread; the receiver must outlive the thread unless
    // it has a window (getComponent), whose end stops every delivery.
    XMLParser(const XMLRequest &request, const QUrl &url, XMLImportAcceptor *acceptor);

    void setProxy(const QString &host, std::int32_t port);
    void setTimeout(int ms) { timeout = ms; }
    // The longest the whole request may take.
    void setDeadline(int ms) { deadline = ms; }

    // startParse, then deliver on success.
    void run() override;
    // Posts the request and reads the answer; false with the reason.
    bool startParse(QString *error);

  protected:
    // The reader's steps, called for each element, each text and at the end
    // (of the document, or of a failed request).
    virtual void startElement(const QString &name, const QXmlStreamAttributes &attributes) = 0;
    virtual void characters(const QString &) {}
    virtual void endDocument() {}
    // Hands the result to the receiver (GUI thread).
    virtual void deliver() = 0;

    // Ends the reading of the answer as a failure, for that reason.
    void refuse(const QString &why) { refused = why; }
    // Runs f on the GUI thread while the receiver may be called.
    void toReceiver(const std::function<void(XMLImportAcceptor &)> &f);
    // The receiver's window while it exists (GUI thread).
    QObject *receiverWindow() const { return window.data(); }

    QByteArray input;
    XMLRequest request;
    QUrl url;
    QString proxy;
    std::int32_t proxy_port = 0;
    XMLImportAcceptor *acceptor;

  private:
    QString refused;
    QPointer<QObject> window;
    bool hasWindow = false;
    int timeout = 20000;
    int deadline = defaultDeadline;
};

// Organism names from "Genome" elements ("genome_name").
class XMLSpeciesParser : public XMLParser
{
  public:
    using XMLParser::XMLParser;
    const QStringList &getResult() const { return result; }

  protected:
    void startElement(const QString &name, const QXmlStreamAttributes &attributes) override;
    void deliver() override;

  private:
    QStringList result;
};

// Proteins from "Protein" elements after one "ProteinList" element; an answer
// with far more than the list's "count" fails (see XMLImport::proteinsAllowed).
class XMLProteinParser : public XMLParser
{
  public:
    using MonitorFactory =
        std::function<std::unique_ptr<ProgressMonitor>(QObject *, const QString &, int)>;

    using XMLParser::XMLParser;
    // Shows "Progress..." sized by the answer's count.
    void setMonitorFactory(MonitorFactory f) { monitorFactory = std::move(f); }
    int getProteinCount() const { return proteincount; }
    QString getOrganismName() const { return organism_name; }
    const std::vector<ProteinPtr> &getResult() const { return result; }

  protected:
    void startElement(const QString &name, const QXmlStreamAttributes &attributes) override;
    void endDocument() override;
    void deliver() override;

  private:
    MonitorFactory monitorFactory;
    std::unique_ptr<ProgressMonitor> monitor;
    int proteincount = 0;
    // Proteins the answer may hold: about twice its count (negative: no
    // count seen, a fixed most).
    qsizetype allowed = -1;
    QString organism_name;
    std::vector<ProteinPtr> result;
    // Signal values, set on the GUI thread (they change class-wide ranges).
    std::vector<std::pair<Protein *, float>> signalValues;
};

// Experiment descriptors from "Experiment" elements.
class XMLArrayExpParser : public XMLParser
{
  public:
    using XMLParser::XMLParser;
    const std::vector<ArrayExperiment> &getResult() const { return result; }

  protected:
    void startElement(const QString &name, const QXmlStreamAttributes &attributes) override;
    void deliver() override;

  private:
    std::vector<ArrayExperiment> result;
};

} // namespace kavodra
} // namespace pelnora
