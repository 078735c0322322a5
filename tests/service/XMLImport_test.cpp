#include "base/GuiThread.h"
#include "base/ProgressMonitor.h"
#include "base/Prompter.h"
#include "model/CombiList.h"
#include "service/Gzip.h"
#include "service/XMLMapping.h"
#include "service/client/XMLImport.h"
#include "service/client/XMLImportAcceptor.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "common/HttpStub.h"

using namespace pelnora;
using namespace pelnora::talvenorxml;

namespace
{

// Records what the client hands over, in order, and on which thread.
class Receiver : public XMLImportAcceptor
{
  public:
    void setWaiting(bool b) override
    {
        waiting = b;
        calls << (b ? "waiting" : "not waiting");
        // A single call from another thread turns this false for good, so one check at the end of
        // a test covers the earlier calls too.
        onGui &= QThread::currentThread() == qApp->thread();
    }
    void setProteins(std::shared_ptr<CombiList> list) override
    {
        proteins = std::move(list);
        calls << "proteins";
        onGui &= QThread::currentThread() == qApp->thread();
    }
    // Both flags have to be set. A test can thus let the client announce its waiting and still
    // have the receiver deny it when asked.
    bool isWaiting() const override { return reportsWaiting && waiting; }
    QObject *getComponent() override { return window; }
    void setSpecies(const std::optional<QStringList> &names) override
    {
        species = names;
        calls << (names ? "species" : "no species");
        onGui &= QThread::currentThread() == qApp->thread();
    }
    void setArrayExperiments(const std::vector<ArrayExperiment> &) override { calls << "array"; }

    // True once a request has ended, in success or in failure. It searches the whole call history
    // and so stays true until calls is cleared; a second request on the same receiver needs that
    // clearing first, or the wait for it ends at once.
    bool done() const
    {
        return calls.contains("species") || calls.contains("no species") ||
               calls.contains("proteins");
    }

    // Null stands for a receiver without a window, the case in which no error box may appear.
    QObject *window = nullptr;
    bool reportsWaiting = true;
    bool waiting = false;
    bool onGui = true;
    QStringList calls;
    // Holds no value before the first delivery and also after a failure; the calls list tells the
    // two apart.
    std::optional<QStringList> species;
    std::shared_ptr<CombiList> proteins;
};

QByteArray organisms(const QHash<QString, std::int32_t> &table)
{
    XMLOrganismTransport t;
    t.setOrganismList(table);
    return gzip::compress(toXML(t));
}

// The sequence goes in as upper case MKV, while ProteinListIsSortedByShortName expects mkv from
// the client.
ProteinPtr protein(const QString &shortName, const QString &acc)
{
    auto p = std::make_shared<Protein>();
    p->setShortName(shortName);
    p->setAccNo(acc);
    p->setAAsequence(QStringLiteral("MKV"));
    p->setDataSource(Protein::DATABASE_TALVENOR);
    return p;
}

QByteArray proteinList(const std::vector<ProteinPtr> &list)
{
    XMLProteinListTransport t;
    t.setProteinList(list);
    return gzip::compress(toXML(t));
}

// Reverses what the client did to its request: unpack, then parse. The check is an EXPECT because
// the ASSERT macros return without a value and cannot stand in a function that returns one, so
// parsing goes on even after a failed unpacking.
XMLRequest requestOf(const HttpStub::Request &r)
{
    QByteArray xml;
    EXPECT_EQ(gzip::decompress(r.body, 1 << 20, &xml), gzip::Status::Ok);
    return requestFromXML(xml);
}

// A port on which nothing listens.
quint16 closedPort()
{
    // Port 0 makes the system choose a free port. The server is destroyed on return, which closes
    // the port again and leaves its number for a connection that must be refused.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// GoogleTest builds a new fixture for each test, so calls, stored requests and boxes start empty.
// The members outlive the locals of the test body, which means a client declared there is gone
// before the receiver it points to.
class XMLImportTest : public ::testing::Test
{
  protected:
    // Runs the event loop while it waits, as the client needs for its network work. The result is
    // false if no final call came within ms milliseconds.
    bool finish(int ms = 10000)
    {
        return QTest::qWaitFor([&] { return receiver.done(); }, ms);
    }

    HttpStub service;
    Receiver receiver;
    ScopedScriptedPrompter prompter;
};

} // namespace

// Follows one successful organism request from call to delivery, then inspects what was sent. The
// names differ in case on purpose: "A" and "a" are separate organisms with sizes 10 and 7, and a
// lookup of "B" must not find "b".
TEST_F(XMLImportTest, OrganismListIsSortedAndKeptForTheProteomeSizes)
{
    ASSERT_TRUE(service.isListening());
    service.setAnswer(200, organisms({{"b", 3}, {"A", 10}, {"a", 7}}));
    QUrl url = service.url();
    url.setFragment(QStringLiteral("top"));
    XMLImport client(url, &receiver);
    // Before an answer has arrived the size is 0, the same value an unknown name gets later.
    EXPECT_EQ(client.getProteomeSize(QStringLiteral("A")), 0);

    client.getTalvenorSpecies();
    EXPECT_EQ(receiver.calls, QStringList{"waiting"}); // returns at once
    ASSERT_TRUE(finish());
    // The wait ends on "species", yet "not waiting" is expected right after it, so the client has
    // to make both calls before the event loop gets back to the check in finish.
    EXPECT_EQ(receiver.calls, (QStringList{"waiting", "species", "not waiting"}));
    EXPECT_TRUE(receiver.onGui);
    EXPECT_EQ(*receiver.species, (QStringList{"A", "a", "b"}));

    EXPECT_EQ(client.getProteomeSize(QStringLiteral("A")), 10);
    EXPECT_EQ(client.getProteomeSize(QStringLiteral("b")), 3);
    EXPECT_EQ(client.getProteomeSize(QStringLiteral("B")), 0);
    EXPECT_EQ(client.getProteomeSize(QString()), 0);
    EXPECT_TRUE(prompter->shown.isEmpty());

    // One POST of the gzip request document to the service path, fragment removed.
    ASSERT_EQ(service.requests.size(), 1);
    const HttpStub::Request &r = service.requests.front();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/PNRRequest.jsp");
    const XMLRequest q = requestOf(r);
    EXPECT_EQ(q.getJob(), XMLRequest::getSpecies);
    // Null and not merely empty: the species request has to leave these elements out of the
    // document.
    EXPECT_TRUE(q.getGenome_name().isNull());
    EXPECT_TRUE(q.getPNRVersion().isNull());
}

// The service sends the proteins in the reverse of the expected order, so the client must sort
// them itself before delivery.
TEST_F(XMLImportTest, ProteinListIsSortedByShortName)
{
    auto c = protein("cheA", "P3"), a = protein("Abc", "P1"), b = protein("abd", "P2");
    c->setSignal(0.75f);
    service.setAnswer(200, proteinList({c, b, a}));
    XMLImport client(service.url(), &receiver);
    client.getProteinList(QStringLiteral("Bacillus subtilis"));
    ASSERT_TRUE(finish());
    // Unlike the species delivery, a protein list is not followed by a call that ends the waiting.
    EXPECT_EQ(receiver.calls, (QStringList{"waiting", "proteins"}));
    EXPECT_TRUE(receiver.onGui);
    ASSERT_TRUE(receiver.proteins);
    QStringList names;
    for (const ProteinPtr &p : receiver.proteins->proteins())
        names << p->getShortName();
    EXPECT_EQ(names, (QStringList{"Abc", "abd", "cheA"}));
    // After sorting, cheA is the last entry. It is the one protein given a signal, and 0.75 has an
    // exact float value, so comparing with == is sound.
    const Protein &last = *receiver.proteins->proteins().back();
    EXPECT_EQ(last.getAccNo(), QStringLiteral("P3"));
    EXPECT_EQ(last.getSignal(), 0.75f);
    EXPECT_EQ(last.getAAsequence(), QStringLiteral("mkv"));
    EXPECT_EQ(last.getDataSource(), Protein::DATABASE_TALVENOR);

    ASSERT_EQ(service.requests.size(), 1);
    const XMLRequest q = requestOf(service.requests.front());
    EXPECT_EQ(q.getJob(), XMLRequest::getProteinList);
    EXPECT_EQ(q.getGenome_name(), QStringLiteral("Bacillus subtilis"));
    // The client keeps its last request readable after the answer has been delivered.
    EXPECT_EQ(client.getRequest()->getGenome_name(), QStringLiteral("Bacillus subtilis"));
}

// Sends answers that break at successive stages: connection, HTTP status, unpacking, XML form and
// type of record. Whatever the stage and whichever request was made, the receiver must see the
// same two calls.
TEST_F(XMLImportTest, EveryFailureEndsWithoutSpecies)
{
    struct Case {
        const char *what;
        HttpStub::Mode mode;
        int status;
        QByteArray body;
        bool proteins; // the protein-list request, else the organism list
    };
    // A valid list that holds "x" with size 1. If a rejected answer were stored all the same, the
    // size check at the end of the loop would give 1 instead of 0.
    const QByteArray orgs = organisms({{"x", 1}});
    // The rows with status 500 or 404 and a valid body show that the status decides before the
    // content does. The damaged row loses 3 bytes of the 8 byte gzip trailer: the packed data is
    // still whole, so the reader has to insist on a complete trailer to notice.
    const Case cases[] = {
        {"server error", HttpStub::Mode::Answer, 500, QByteArray(), false},
        {"server error with a valid body", HttpStub::Mode::Answer, 500, orgs, false},
        {"not found", HttpStub::Mode::Answer, 404, orgs, true},
        {"empty answer", HttpStub::Mode::Answer, 200, QByteArray(), false},
        {"plain XML", HttpStub::Mode::Answer, 200, toXML(XMLOrganismTransport()), false},
        {"damaged gzip", HttpStub::Mode::Answer, 200, orgs.left(orgs.size() - 3), false},
        {"not the mapping", HttpStub::Mode::Answer, 200, gzip::compress("<Other/>"), true},
        {"wrong record for the protein list", HttpStub::Mode::Answer, 200, orgs, true},
        {"wrong record for the organisms", HttpStub::Mode::Answer, 200, proteinList({}), false},
        {"connection dropped", HttpStub::Mode::Drop, 200, orgs, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HttpStub stub;
        stub.setMode(c.mode);
        stub.setAnswer(c.status, c.body);
        // Declared before the client and therefore destroyed after it, so the client's pointer
        // stays valid for the whole round.
        Receiver r;
        XMLImport client(stub.url(), &r);
        if (c.proteins)
            client.getProteinList(QStringLiteral("x"));
        else
            client.getTalvenorSpecies();
        ASSERT_TRUE(QTest::qWaitFor([&] { return r.done(); }, 10000));
        EXPECT_EQ(r.calls, (QStringList{"waiting", "no species"}));
        EXPECT_TRUE(r.onGui);
        EXPECT_EQ(client.getProteomeSize(QStringLiteral("x")), 0);
    }
}

TEST_F(XMLImportTest, ConnectionRefusedFailsForBothRequests)
{
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/PNRRequest.jsp").arg(closedPort()));
    for (bool proteins : {false, true}) {
        Receiver r;
        XMLImport client(url, &r);
        proteins ? client.getProteinList(QStringLiteral("x")) : client.getTalvenorSpecies();
        ASSERT_TRUE(QTest::qWaitFor([&] { return r.done(); }, 10000));
        // The protein request reports its failure through setSpecies without a value too; the
        // interface has no separate call for a failed protein list.
        EXPECT_EQ(r.calls, (QStringList{"waiting", "no species"})) << proteins;
    }
}

// Goes through the four combinations of window and waiting state. The request fails with status
// 500 in each of them, and only the one with both may show a box.
TEST_F(XMLImportTest, ErrorBoxOnlyWhileWaitingWithAWindow)
{
    service.setAnswer(500, QByteArray());
    QWidget window;
    struct Case {
        bool window;
        bool reportsWaiting;
        bool box;
    };
    for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false},
                         Case{false, false, false}}) {
        // The prompter is shared by the four rounds, so the box of the first would otherwise be
        // counted again in the later ones.
        prompter->shown.clear();
        Receiver r;
        r.window = c.window ? &window : nullptr;
        r.reportsWaiting = c.reportsWaiting;
        XMLImport client(service.url(), &r);
        client.getTalvenorSpecies();
        ASSERT_TRUE(QTest::qWaitFor([&] { return r.done(); }, 10000));
        EXPECT_EQ(r.calls.last(), "no species");
        ASSERT_EQ(prompter->shown.size(), c.box ? 1 : 0) << c.window << c.reportsWaiting;
        if (c.box) {
            EXPECT_EQ(prompter->shown[0].title, QStringLiteral("Network Error"));
            EXPECT_EQ(prompter->shown[0].text,
                      QStringLiteral("Error opening connection to TALVENOR-database !\n"
                                     "Check your network settings."));
            EXPECT_EQ(prompter->shown[0].parent, &window);
        }
    }
}

TEST_F(XMLImportTest, SilentServiceFailsWithinTheTimeout)
{
    EXPECT_EQ(XMLImport(service.url(), &receiver).getTimeout(), 20000);
    service.setMode(HttpStub::Mode::Silent);
    for (bool proteins : {false, true}) {
        Receiver r;
        XMLImport client(service.url(), &r);
        client.setTimeout(300);
        QElapsedTimer t;
        t.start();
        proteins ? client.getProteinList(QStringLiteral("x")) : client.getTalvenorSpecies();
        // The shortened time-out ends it: the default one would outlast the
        // wait, which is only a guard against a hang.
        ASSERT_TRUE(QTest::qWaitFor([&] { return r.done(); }, XMLImport::defaultTimeout / 2));
        // Not given up before the time-out (less the slack of a coarse timer).
        EXPECT_GE(t.elapsed(), 300 * 95 / 100);
        EXPECT_EQ(r.calls, (QStringList{"waiting", "no species"})) << proteins;
    }
}

TEST_F(XMLImportTest, RequestWithoutReceiverFailsAtOnce)
{
    XMLImport client(service.url());
    EXPECT_THROW(client.getTalvenorSpecies(), NoReceiverError);
    EXPECT_THROW(client.getProteinList(QStringLiteral("x")), NoReceiverError);
    EXPECT_EQ(client.getRequest(), nullptr);
    // A request started after them reaches the service alone.
    XMLImport later(service.url(), &receiver);
    later.getTalvenorSpecies();
    ASSERT_TRUE(finish());
    ASSERT_EQ(service.requests.size(), 1);
    EXPECT_EQ(requestOf(service.requests[0]).getJob(), XMLRequest::getSpecies);
    EXPECT_TRUE(client.getList().empty());
}

TEST_F(XMLImportTest, ProxySetting)
{
    XMLImport client(service.url(), &receiver);
    EXPECT_FALSE(client.usingProxy());
    client.setProxy(QStringLiteral(""), 8080);
    EXPECT_FALSE(client.usingProxy());
    client.setProxy(QStringLiteral("proxy"), 3128);
    EXPECT_TRUE(client.usingProxy());
    // A null host switches the proxy off, and the port passed along with it is ignored: 8080 is
    // dropped and 3128 remains.
    client.setProxy(QString(), 8080);
    EXPECT_FALSE(client.usingProxy());
    EXPECT_EQ(client.getProxyPort(), 3128); // the port stays

    struct Case {
        const char *host;
        int port;
        const char *used; // null: no proxy
    };
    // A proxy is used if the trimmed host is not blank and the port is valid. 70000 must be turned
    // down and not cut to 16 bits, which would give port 4464.
    const Case cases[] = {{" Proxy.Example.ORG ", 3128, "proxy.example.org"},
                          {"cache", 8080, "cache"},
                          {"cache", 0, nullptr},
                          {"cache", -1, nullptr},
                          {"cache", 70000, nullptr},
                          {"  ", 3128, nullptr},
                          {"", 3128, nullptr}};
    for (const Case &c : cases) {
        client.setProxy(QString::fromLatin1(c.host), c.port);
        const QNetworkProxy p = client.requestProxy();
        if (!c.used) {
            // NoProxy is required here because Qt's DefaultProxy would fall back to the proxy set
            // for the whole application.
            EXPECT_EQ(p.type(), QNetworkProxy::NoProxy) << c.host << c.port;
            continue;
        }
        EXPECT_EQ(p.type(), QNetworkProxy::HttpProxy) << c.host;
        EXPECT_EQ(p.hostName(), QLatin1String(c.used));
        EXPECT_EQ(p.port(), c.port);
    }
}

// Proxy and service answer with different organism names, so the delivered name shows which of the
// two was reached. The proxy stub answers by itself and forwards nothing, hence the service must
// have seen no request.
TEST_F(XMLImportTest, RequestGoesThroughTheProxyTrimmedAndLowerCase)
{
    HttpStub proxy;
    proxy.setAnswer(200, organisms({{"via proxy", 1}}));
    service.setAnswer(200, organisms({{"direct", 1}}));
    XMLImport client(service.url(), &receiver);
    client.setProxy(QStringLiteral("  LocalHost  "), proxy.port());
    client.getTalvenorSpecies();
    ASSERT_TRUE(finish());
    EXPECT_EQ(*receiver.species, QStringList{"via proxy"});
    EXPECT_TRUE(service.requests.isEmpty());
    ASSERT_EQ(proxy.requests.size(), 1);
    EXPECT_EQ(proxy.requests[0].method, "POST");
    // A request to an HTTP proxy carries the full URL in its request line, where a direct one has
    // just the path.
    EXPECT_EQ(QUrl(QString::fromLatin1(proxy.requests[0].target)), service.url());
}

TEST_F(XMLImportTest, NoProxyWithPortZeroBlankHostOrFromTheProcess)
{
    // Loopback addresses are never proxied by the HTTP client, so the service
    // has a name that only a proxy could reach.
    const QUrl remote(QStringLiteral("http://talvenor.invalid/PNRRequest.jsp"));
    HttpStub proxy;
    proxy.setAnswer(200, organisms({{"via proxy", 1}}));
    // A process-wide proxy and one in the environment: neither may be used.
    const QByteArray address = "http://127.0.0.1:" + QByteArray::number(proxy.port());
    // Both settings are in place before a client is built, so it makes no difference whether a
    // client would look at them on construction or on sending.
    qputenv("http_proxy", address);
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
    struct Case {
        const char *host;
        int port;
    };
    // Each row lacks one half of a usable setting: a good host with port 0, a blank host with the
    // stub's real port, and neither. A client that used the proxy anyway would get a valid answer
    // and report species.
    for (const Case c : {Case{"127.0.0.1", 0}, Case{"   ", int(proxy.port())}, Case{"", 0}}) {
        Receiver r;
        XMLImport client(remote, &r);
        client.setTimeout(3000);
        client.setProxy(QString::fromLatin1(c.host), c.port);
        client.getTalvenorSpecies();
        ASSERT_TRUE(QTest::qWaitFor([&] { return r.done(); }, 10000));
        EXPECT_EQ(r.calls.last(), "no species") << c.host << c.port;
    }
    // Both settings belong to the process and would carry over into later tests. They must also be
    // gone before the last part, so that success there can come only from the client's own proxy.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    qunsetenv("http_proxy");
    EXPECT_TRUE(proxy.requests.isEmpty());

    // The same client with its own proxy set reaches the service.
    XMLImport client(remote, &receiver);
    client.setProxy(QStringLiteral("127.0.0.1"), proxy.port());
    client.getTalvenorSpecies();
    ASSERT_TRUE(finish());
    EXPECT_EQ(*receiver.species, QStringList{"via proxy"});
    ASSERT_EQ(proxy.requests.size(), 1);
    EXPECT_EQ(proxy.requests[0].target, "http://talvenor.invalid/PNRRequest.jsp");
}

// Sends two requests through the same client to show that clearing the proxy affects the next
// request and that nothing of the old route is kept.
TEST_F(XMLImportTest, ClearedProxyIsNotUsedAgain)
{
    HttpStub proxy;
    proxy.setAnswer(200, organisms({{"via proxy", 1}}));
    service.setAnswer(200, organisms({{"direct", 1}}));
    XMLImport client(service.url(), &receiver);
    client.setProxy(QStringLiteral("127.0.0.1"), proxy.port());
    client.getTalvenorSpecies();
    ASSERT_TRUE(finish());
    EXPECT_EQ(*receiver.species, QStringList{"via proxy"});
    // Without this, finish would find the first "species" and return before the second answer had
    // come.
    receiver.calls.clear();
    client.setProxy(QString(), 0);
    client.getTalvenorSpecies();
    ASSERT_TRUE(finish());
    EXPECT_EQ(*receiver.species, QStringList{"direct"});
}

// Covers the monitor's whole life: creation with parent and message, progress, closing, and
// cancellation by the monitor itself.
TEST_F(XMLImportTest, ProgressMonitorFollowsTheAnswerAndCanCancel)
{
    // What a monitor saw, kept beyond the monitor's life.
    struct Log {
        QObject *parent = nullptr;
        QString message;
        int maximum = 0, progress = 0;
        bool closed = false;
    };
    // The client owns the monitor and may destroy it before the test looks, so what it sees goes
    // into a shared Log.
    struct Monitor : RecordingProgressMonitor {
        std::shared_ptr<Log> log;
        // Keeps the highest value, so a lower one reported later does not hide how far the
        // progress got.
        void setProgress(int v) override { log->progress = std::max(log->progress, v); }
        void close() override { log->closed = true; }
    };
    // Returns the function that the client calls to create a monitor. The log is captured by value
    // as a shared pointer, so it stays alive as long as the client holds the factory.
    auto factory = [](std::shared_ptr<Log> log, bool cancelled) {
        return [log, cancelled](QObject *p, const QString &m, int max) {
            log->parent = p;
            log->message = m;
            log->maximum = max;
            auto monitor = std::make_unique<Monitor>();
            monitor->log = log;
            monitor->canceled = cancelled;
            return std::unique_ptr<ProgressMonitor>(std::move(monitor));
        };
    };
    QWidget window;
    const QByteArray answer = organisms({{"x", 1}});
    service.setAnswer(200, answer);

    receiver.window = &window;
    auto log = std::make_shared<Log>();
    XMLImport client(service.url(), &receiver);
    client.setMonitorFactory(factory(log, false));
    client.getTalvenorSpecies();
    // Checked before the event loop runs: the monitor has to be created within the call itself, so
    // its maximum cannot depend on the size of the answer.
    EXPECT_EQ(log->parent, &window);
    EXPECT_EQ(log->message, QStringLiteral("Importing proteins from TALVENOR-database"));
    EXPECT_EQ(log->maximum, 1000000);
    ASSERT_TRUE(finish());
    // A failure would end the wait as well, so success has to be established before the progress
    // is compared.
    ASSERT_TRUE(receiver.species);
    EXPECT_EQ(log->progress, answer.size()); // bytes of the packed answer
    EXPECT_TRUE(log->closed);

    // A cancelled monitor ends the request as a failure.
    Receiver r;
    auto cancelledLog = std::make_shared<Log>();
    XMLImport second(service.url(), &r);
    // This monitor reports cancellation from the start, although the service holds a valid answer.
    second.setMonitorFactory(factory(cancelledLog, true));
    second.getTalvenorSpecies();
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.done(); }, 10000));
    EXPECT_EQ(r.calls.last(), "no species");
    EXPECT_TRUE(cancelledLog->closed);
}

TEST_F(XMLImportTest, DeletedClientDeliversNothing)
{
    service.setMode(HttpStub::Mode::Hold);
    service.setAnswer(200, organisms({{"x", 1}}));
    auto *client = new XMLImport(service.url(), &receiver);
    client->getTalvenorSpecies();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.requests.isEmpty(); }, 10000));
    delete client;
    service.release();
    // Once a later request has been answered, the held answer, sent before
    // it, has had its chance to arrive.
    service.setMode(HttpStub::Mode::Answer);
    Receiver later;
    XMLImport other(service.url(), &later);
    other.getTalvenorSpecies();
    ASSERT_TRUE(QTest::qWaitFor([&] { return later.done(); }, 10000));
    EXPECT_EQ(*later.species, QStringList{"x"});
    EXPECT_EQ(receiver.calls, QStringList{"waiting"});
}

TEST_F(XMLImportTest, WriteXMLCopiesAnAnswer)
{
    QTemporaryDir dir;
    QBuffer answer;
    // With 70003 bytes the answer does not fit in one block of 64 KiB, and the different ending
    // exposes a copy that loses its tail.
    answer.setData(QByteArray(70000, 'x') + "end");
    answer.open(QIODevice::ReadOnly);
    const QString file = dir.filePath(QStringLiteral("answer.xml"));
    QString error;
    ASSERT_TRUE(XMLImport::writeXML(answer, file, &error)) << error.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(70000, 'x') + "end");
}

namespace
{

// What one request on a fresh client came to, with the client's lines on
// standard error.
struct Outcome {
    QStringList calls;
    std::shared_ptr<CombiList> proteins;
    std::string log;
};

// Asks stub for the organism list when job is getSpecies, else for the
// proteins of "x" after an organism list that announces `announced` for it.
Outcome ask(HttpStub &stub, std::int32_t job, const QByteArray &answer, int announced = -1)
{
    Receiver r;
    XMLImport client(stub.url(), &r);
    if (announced >= 0) {
        stub.setAnswer(200, organisms({{"x", announced}}));
        client.getTalvenorSpecies();
        EXPECT_TRUE(QTest::qWaitFor([&] { return r.done(); }, 10000));
        r.calls.clear();
    }
    stub.setAnswer(200, answer);
    testing::internal::CaptureStderr();
    if (job == XMLRequest::getSpecies)
        client.getTalvenorSpecies();
    else if (job == XMLRequest::getProteinList)
        client.getProteinList(QStringLiteral("x"));
    else
        client.getProtein(QStringLiteral("P1"));
    const bool done = QTest::qWaitFor([&] { return r.done(); }, 30000);
    Outcome o{r.calls, r.proteins, testing::internal::GetCapturedStderr()};
    EXPECT_TRUE(done);
    return o;
}

QByteArray listOf(const QByteArray &proteins)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><XMLProteinListTransport>" + proteins +
           "</XMLProteinListTransport>";
}

QByteArray withSequence(qsizetype length, const QByteArray &attributes = {})
{
    return "<Protein" + attributes + "><AAsequence>" + QByteArray(length, 'M') +
           "</AAsequence></Protein>";
}

} // namespace

TEST_F(XMLImportTest, AnswersBeyondTheirBoundsAreRefused)
{
    const qsizetype text = XMLImport::maxTextBytes;
    const QByteArray one = withSequence(3);
    QByteArray manyOrganisms = "<XMLOrganismTransport>";
    for (qsizetype i = 0; i <= XMLImport::maxOrganisms; ++i)
        manyOrganisms += "<OrganismEntry ProteinNumber=\"1\"><Organism>" + QByteArray::number(i) +
                         "</Organism></OrganismEntry>";
    manyOrganisms += "</XMLOrganismTransport>";
    struct Case {
        const char *what;
        std::int32_t job;
        QByteArray xml;
        int announced;     // the organism list's count for the genome, -1 none asked
        const char *cause; // in the client's line; null: delivered
    };
    const int allowed = int(XMLImport::proteinsAllowed(5));
    const Case cases[] = {
        {"empty protein elements", XMLRequest::getProteinList,
         listOf(QByteArray("<Protein/>").repeated(1000)), -1, "a protein without a sequence"},
        {"a protein of names only", XMLRequest::getProteinList,
         listOf("<Protein><name>a</name></Protein>"), -1, "a protein without a sequence"},
        {"as many proteins as a genome of 5 allows", XMLRequest::getProteinList,
         listOf(one.repeated(allowed)), 5, nullptr},
        {"one more", XMLRequest::getProteinList, listOf(one.repeated(allowed + 1)), 5, "more than"},
        {"a second protein for one accession", XMLRequest::getProteinAcc,
         "<XMLProteinTransport>" + one + one + "</XMLProteinTransport>", -1, "more than 1 "},
        {"a protein without a sequence for one accession", XMLRequest::getProteinAcc,
         "<XMLProteinTransport><Protein><acc-no>P1</acc-no></Protein></XMLProteinTransport>", -1,
         nullptr},
        {"too many organisms", XMLRequest::getSpecies, manyOrganisms, -1, "more than"},
        {"the longest sequence", XMLRequest::getProteinList, listOf(withSequence(text)), -1,
         nullptr},
        {"a longer one", XMLRequest::getProteinList, listOf(withSequence(text + 1)), -1,
         "a text of more than"},
        {"a long text in pieces", XMLRequest::getProteinList,
         listOf("<Protein><AAsequence>" + QByteArray(text / 2 + 1, 'M') + "<!---->" +
                QByteArray(text / 2 + 1, 'M') + "</AAsequence></Protein>"),
         -1, "a text of more than"},
        {"a long run of blanks", XMLRequest::getProteinList,
         listOf(one + QByteArray(text + 1, ' ') + one), -1, "a text of more than"},
        {"a long attribute", XMLRequest::getProteinList,
         listOf(
             withSequence(3, " signal=\"1." + QByteArray(XMLImport::maxMarkupBytes, '0') + "\"")),
         -1, "markup of more than"},
        {"a long attribute of '>'", XMLRequest::getProteinList,
         listOf(withSequence(3, " x=\"" + QByteArray(XMLImport::maxMarkupBytes, '>') + "\"")), -1,
         "markup of more than"},
        {"a long comment", XMLRequest::getProteinList,
         listOf(one + "<!--" + QByteArray(XMLImport::maxMarkupBytes, '<') + "-->"), -1,
         "markup of more than"},
        {"a long CDATA section of markup", XMLRequest::getProteinList,
         listOf("<Protein><AAsequence><![CDATA[" + QByteArray("<>").repeated(text) +
                "]]></AAsequence></Protein>"),
         -1, "a text of more than"},
        {"a document type", XMLRequest::getProteinList,
         "<!DOCTYPE XMLProteinListTransport [<!ENTITY a \"b\">]>" + listOf(one), -1,
         "document type declarations are not accepted"},
        {"a signal of 200 digits", XMLRequest::getProteinList,
         listOf(withSequence(3, " signal=\"1" + QByteArray(200, '0') + "\"")), -1,
         "does not fit Signal"},
        {"a signal that is not a number", XMLRequest::getProteinList,
         listOf(withSequence(3, " signal=\"NaN\"")), -1, "does not fit Signal"},
        {"an infinite signal", XMLRequest::getProteinList,
         listOf(withSequence(3, " signal=\"-Infinity\"")), -1, "does not fit Signal"},
        {"the largest signal", XMLRequest::getProteinList,
         listOf(withSequence(3, " signal=\"3.4028235E38\"")), -1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = ask(service, c.job, gzip::compress(c.xml), c.announced);
        if (c.cause) {
            EXPECT_EQ(o.calls, (QStringList{"waiting", "no species"}));
            EXPECT_NE(o.log.find(c.cause), std::string::npos) << o.log;
        } else {
            EXPECT_EQ(o.calls.last(), "proteins") << o.log;
            EXPECT_TRUE(o.proteins);
        }
    }
}

TEST_F(XMLImportTest, TrickledAnswerEndsAtTheDeadline)
{
    XMLImport client(service.url(), &receiver);
    EXPECT_EQ(client.getDeadline(), 300000);
    service.setMode(HttpStub::Mode::Trickle);
    service.setTrickleInterval(20);
    service.setAnswer(200, organisms({{"x", 1}}) + QByteArray(100000, 'x'));
    client.setTimeout(5000); // never reached while bytes come
    client.setDeadline(500);
    testing::internal::CaptureStderr();
    client.getTalvenorSpecies();
    const bool done = finish(20000);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(done);
    EXPECT_EQ(receiver.calls, (QStringList{"waiting", "no species"}));
    EXPECT_NE(log.find("no complete answer within 500 ms"), std::string::npos) << log;
    EXPECT_GT(service.trickled(), 0);
}

TEST_F(XMLImportTest, RedirectsOnlyToTheServicesOwnHost)
{
    HttpStub other;
    other.setAnswer(200, organisms({{"elsewhere", 1}}));
    QUrl redirectTo;
    int redirectStatus = 307;
    service.setHandler([&](const HttpStub::Request &r) {
        if (r.target == "/PNRRequest.jsp")
            return HttpStub::Answer{redirectStatus, {}, {{"Location", redirectTo.toEncoded()}}};
        return HttpStub::Answer{200, organisms({{"here", 1}})};
    });
    struct Case {
        const char *what;
        int status;
        QUrl to;
        bool followed;
    };
    QUrl otherPort = other.url();
    QUrl samePlace = service.url(QStringLiteral("/moved"));
    QUrl byName = samePlace;
    byName.setHost(QStringLiteral("localhost"));
    QUrl otherScheme = samePlace;
    otherScheme.setScheme(QStringLiteral("https"));
    const Case cases[] = {
        {"307 to another port", 307, otherPort, false},
        {"302 to another port", 302, otherPort, false},
        {"307 to another host name", 307, byName, false},
        {"307 to another scheme", 307, otherScheme, false},
        {"307 on the same host, port and scheme", 307, samePlace, true},
        {"302 there", 302, samePlace, true},
        {"a relative one", 307, QUrl(QStringLiteral("/moved")), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        redirectTo = c.to;
        redirectStatus = c.status;
        service.requests.clear();
        other.requests.clear();
        Receiver r;
        XMLImport client(service.url(), &r);
        testing::internal::CaptureStderr();
        client.getTalvenorSpecies();
        const bool done = QTest::qWaitFor([&] { return r.done(); }, 10000);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(done);
        EXPECT_TRUE(other.requests.isEmpty());
        if (c.followed) {
            ASSERT_TRUE(r.species) << log;
            EXPECT_EQ(*r.species, QStringList{"here"});
            ASSERT_EQ(service.requests.size(), 2);
            EXPECT_EQ(service.requests[1].target, "/moved");
        } else {
            EXPECT_EQ(r.calls, (QStringList{"waiting", "no species"}));
            EXPECT_NE(
                log.find("redirect to " + c.to.toDisplayString().toStdString() + " was refused"),
                std::string::npos)
                << log;
        }
    }
}

TEST_F(XMLImportTest, ClosedWhileReadingStopsTheReading)
{
    // A large answer, read piece by piece; the monitor is asked between the
    // pieces, on this thread, while the reader waits.
    std::vector<ProteinPtr> list;
    QRandomGenerator random(11);
    for (int i = 0; i < 4000; ++i) {
        QString sequence;
        for (int k = 0; k < 400; ++k)
            sequence += QLatin1Char("ACDEFGHIKLMNPQRSTVWY"[random.bounded(20)]);
        auto p = protein(QStringLiteral("p%1").arg(i), QStringLiteral("P%1").arg(i));
        p->setAAsequence(sequence);
        list.push_back(p);
    }
    const QByteArray answer = proteinList(list);
    ASSERT_GT(answer.size(), 8 * 64 * 1024); // many pieces
    service.setAnswer(200, answer);

    struct Log {
        int asked = 0;      // while the answer is read
        int askedAfter = 0; // once the client is gone
        bool gone = false;
    };
    struct Monitor : RecordingProgressMonitor {
        std::shared_ptr<Log> log;
        std::function<void()> onFirstQuestion;
        mutable bool afterProgress = false;
        void setProgress(int) override { afterProgress = true; }
        bool isCanceled() const override
        {
            // While the answer arrives, each question follows its progress.
            if (std::exchange(afterProgress, false))
                return false;
            if (log->gone)
                ++log->askedAfter;
            else if (log->asked++ == 0)
                onFirstQuestion();
            return canceled;
        }
    };
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "closed");
        auto log = std::make_shared<Log>();
        Receiver r;
        auto *client = new XMLImport(service.url(), &r);
        client->setMonitorFactory([&](QObject *, const QString &, int) {
            auto m = std::make_unique<Monitor>();
            m->log = log;
            m->canceled = cancel;
            m->onFirstQuestion = [&] {
                if (!cancel)
                    QTimer::singleShot(0, [&] {
                        log->gone = true;
                        delete client;
                        client = nullptr;
                    });
            };
            return std::unique_ptr<ProgressMonitor>(std::move(m));
        });
        client->getProteinList(QStringLiteral("x"));
        if (cancel) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return r.done(); }, 30000));
            EXPECT_EQ(r.calls, (QStringList{"waiting", "no species"}));
            EXPECT_EQ(log->asked, 1);
            delete client;
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return client == nullptr; }, 30000));
            EXPECT_EQ(log->asked, 1);
            // The reader has ended with the client; what it handed over
            // before has been served (and dropped) once nothing is pending.
            ASSERT_TRUE(QTest::qWaitFor([] { return pendingGuiSteps() == 0; }, 10000));
            EXPECT_EQ(log->askedAfter, 0);
            EXPECT_EQ(r.calls, QStringList{"waiting"});
        }
    }
}

TEST(ServiceAddress, ReadFromATextOrRefused)
{
    struct Case {
        const char *text;
        const char *address; // null: refused
    };
    const Case cases[] = {
        {"http://pnr.example.org:8080", "http://pnr.example.org:8080/PNRRequest.jsp"},
        {"http://pnr.example.org", "http://pnr.example.org/PNRRequest.jsp"},
        {" https://pnr.example.org:8443/ ", "https://pnr.example.org:8443/PNRRequest.jsp"},
        {"HTTP://10.0.0.7:8080/PNRRequest.jsp", "http://10.0.0.7:8080/PNRRequest.jsp"},
        {"http://[::1]:8080", "http://[::1]:8080/PNRRequest.jsp"},
        {"ftp://pnr.example.org", nullptr},
        {"pnr.example.org:8080", nullptr},
        {"http://", nullptr},
        {"http://pnr.example.org/other.jsp", nullptr},
        {"http://user:secret@pnr.example.org", nullptr},
        {"http://pnr.example.org/PNRRequest.jsp?job=1", nullptr},
        {"http://pnr.example.org:99999", nullptr},
        {"http://user:secret@pnr.example.org:99999", nullptr},
    };
    for (const Case &c : cases) {
        QString why;
        const std::optional<QUrl> url = XMLImport::parseServiceAddress(QLatin1String(c.text), &why);
        if (c.address) {
            ASSERT_TRUE(url.has_value()) << c.text << ": " << why.toStdString();
            EXPECT_EQ(url->toString(), QLatin1String(c.address)) << c.text;
        } else {
            EXPECT_FALSE(url.has_value()) << c.text;
            // The reason names the value, without its password.
            if (!QLatin1String(c.text).contains(QLatin1String("secret")))
                EXPECT_TRUE(why.contains(QLatin1String(c.text))) << why.toStdString();
            else
                EXPECT_TRUE(why.contains(QLatin1String("pnr.example.org")) &&
                            !why.contains(QLatin1String("secret")))
                    << why.toStdString();
        }
    }
}

TEST(ServiceAddress, FromTheEnvironmentUnlessSetAndByDefaultThisMachine)
{
    const QByteArray variable = XMLImport::serviceAddressVariable;
    const bool had = qEnvironmentVariableIsSet(variable.constData());
    const QByteArray old = qgetenv(variable.constData());
    const QUrl saved = XMLImport::serviceAddress();
    XMLImport::setServiceAddress(QUrl());

    qunsetenv(variable.constData());
    EXPECT_EQ(XMLImport::serviceAddress(), QUrl("http://localhost:8080/PNRRequest.jsp"));

    // A request goes to the host and port of the variable, on the service path.
    HttpStub service;
    ASSERT_TRUE(service.isListening());
    service.setAnswer(200, organisms({{"Bacillus subtilis", 4100}}));
    qputenv(variable.constData(),
            QStringLiteral("http://127.0.0.1:%1").arg(service.port()).toLatin1());
    EXPECT_EQ(XMLImport::serviceAddress(), service.url());
    {
        ScopedScriptedPrompter prompter;
        Receiver receiver;
        XMLImport client(XMLImport::serviceAddress(), &receiver);
        client.getTalvenorSpecies();
        ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.done(); }, 10000));
        EXPECT_EQ(*receiver.species, QStringList{"Bacillus subtilis"});
        ASSERT_EQ(service.requests.size(), 1);
        EXPECT_EQ(service.requests[0].target, "/PNRRequest.jsp");
    }

    // The program's own setting wins; an empty one goes back to the variable.
    XMLImport::setServiceAddress(QUrl("http://other.example.org/PNRRequest.jsp"));
    EXPECT_EQ(XMLImport::serviceAddress(), QUrl("http://other.example.org/PNRRequest.jsp"));
    XMLImport::setServiceAddress(QUrl());
    EXPECT_EQ(XMLImport::serviceAddress(), service.url());

    // An unusable value is named on standard error and the default is used.
    qputenv(variable.constData(), "ftp://pnr.example.org");
    ::testing::internal::CaptureStderr();
    const QUrl fallback = XMLImport::serviceAddress();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(fallback, QUrl("http://localhost:8080/PNRRequest.jsp"));
    EXPECT_NE(err.find("PELNORA_SERVICE_URL"), std::string::npos) << err;
    EXPECT_NE(err.find("ftp://pnr.example.org"), std::string::npos) << err;

    if (had)
        qputenv(variable.constData(), old);
    else
        qunsetenv(variable.constData());
    XMLImport::setServiceAddress(saved == QUrl("http://localhost:8080/PNRRequest.jsp") ? QUrl()
                                                                                       : saved);
}
