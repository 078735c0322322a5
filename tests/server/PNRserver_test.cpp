#include "model/CombiList.h"
#include "service/Gzip.h"
#include "service/XMLMapping.h"
#include "service/client/TestMain.h"
#include "service/client/XMLImport.h"
#include "service/server/PNRRequest.h"

#include <QFile>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include "ServerSupport.h"
#include "ServiceClient.h"

using namespace pelnora;
using namespace pelnora::talvenorxml;
using servertest::http;
using servertest::Receiver;
using servertest::request;
using servertest::Service;

namespace
{

// Stops the shared database and server after the last test.
class ServiceEnvironment : public ::testing::Environment
{
  public:
    void TearDown() override { Service::shutdown(); }
};
// The call runs while static variables are set up, before the tests start, and the variable exists
// only to make it happen. GoogleTest takes ownership of the environment, so nothing here deletes
// it.
const auto *const environment = ::testing::AddGlobalTestEnvironment(new ServiceEnvironment);

QByteArray unpacked(const QByteArray &body)
{
    QByteArray xml;
    // The limit for the unpacked data is 64 MiB. EXPECT is used because the fatal ASSERT macros
    // cannot stand in a function that returns a value.
    EXPECT_EQ(gzip::decompress(body, 64 << 20, &xml), gzip::Status::Ok);
    return xml;
}

quint16 port()
{
    return Service::get().server.port();
}

// The proteins of one genome through the real client.
std::shared_ptr<CombiList> proteinsOf(const QUrl &url, const QString &genome)
{
    // Declared before the client, which holds a pointer to it, so that the client is destroyed
    // first.
    Receiver r;
    XMLImport client(url, &r);
    client.getProteinList(genome);
    // qWaitFor runs the event loop, without which the network reply would not be handled. It gives
    // up after 20 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return r.done(); }, 20000));
    EXPECT_FALSE(r.failed) << genome.toStdString();
    return r.proteins;
}

} // namespace

TEST(PNRserver, OrganismListThroughTheClient)
{
    REQUIRE_SERVICE();
    Receiver r;
    XMLImport client(Service::get().server.url(), &r);
    client.getTalvenorSpecies();
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.done(); }, 20000));
    ASSERT_TRUE(r.species);
    // Sorted; the genome without a protein count is left out.
    EXPECT_EQ(*r.species,
              (QStringList{"Bacillus subtilis", QStringLiteral("Cand. \u00c6quorivita <x> & \"y\""),
                           "Escherichia coli", "Sequentia vacua"}));
    // Of two genomes of one name, the later row (higher number) counts.
    EXPECT_EQ(client.getProteomeSize(QStringLiteral("Bacillus subtilis")), 5);
    // The sizes are read without another wait, as they came with the organism list, so the list
    // has to be fetched first. A name left out of the list gives 0.
    EXPECT_EQ(client.getProteomeSize(QStringLiteral("Escherichia coli")), 6);
    EXPECT_EQ(client.getProteomeSize(QStringLiteral("Nullia countless")), 0);
    // The message is written by another process and may arrive after the HTTP answer, so it is
    // polled for up to 5 seconds.
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            return Service::get().server.errors().contains(
                QStringLiteral("\"Nullia countless\" is left out of the organism list"));
        },
        5000))
        << Service::get().server.errors().toStdString();
}

TEST(PNRserver, ProteinListThroughTheClient)
{
    REQUIRE_SERVICE();
    const auto list = proteinsOf(Service::get().server.url(), QStringLiteral("Escherichia coli"));
    ASSERT_TRUE(list);
    QStringList rows;
    for (const ProteinPtr &p : list->proteins()) {
        EXPECT_EQ(p->getOrganism(), QStringLiteral("Escherichia coli"));
        EXPECT_EQ(p->getDataSource(), Protein::DATABASE_TALVENOR);
        // Joining the four fields into one string lets a single comparison cover a protein and
        // makes a failure easy to read.
        rows << p->getShortName() + QLatin1Char('|') + p->getName() + QLatin1Char('|') +
                    p->getAccNo() + QLatin1Char('|') + p->getAAsequence();
    }
    // Sorted by short name; NULL and empty sequences left out; the protein
    // with two polypeptides twice (in either order); line feeds removed.
    ASSERT_EQ(rows.size(), 5) << rows.join(QLatin1Char('\n')).toStdString();
    // Two words run together here because a line feed is taken out without a blank in its place.
    EXPECT_EQ(rows[0], QStringLiteral("dnaA|Chromosomal replicationinitiator|P03004|"
                                      "mslslwqqclarlqdelpatefsmwirplqaeg"));
    QStringList omp = {rows[1], rows[2]};
    // The two rows tie on the short name. Sorting puts the sequence starting with "apk" before the
    // one starting with "mkk", whichever came first.
    omp.sort();
    EXPECT_EQ(omp, (QStringList{"ompA|Outer membrane protein A|P0A910|apkdntwytgaklgwsqyhdtgfinnng",
                                "ompA|Outer membrane protein A|P0A910|mkktaiaiavalagfatvaqa"}));
    EXPECT_EQ(rows[3], QStringLiteral("stpA|Stop codon sign|P0ACG1|mklv"));
    // Without short name and name the display name travels.
    EXPECT_EQ(rows[4], QStringLiteral("TALVENOR:Q99999||Q99999|maqvintnslslltqnnlnk"));

    // A genome whose proteins all lack sequences gives an empty list, and so
    // does an unknown genome.
    for (const char *genome : {"Sequentia vacua", "Nowhere"}) {
        // Both answers are a list of size 0, not a null pointer, so a client cannot tell an
        // unknown genome from one without sequences.
        const auto none = proteinsOf(Service::get().server.url(), QLatin1String(genome));
        ASSERT_TRUE(none) << genome;
        EXPECT_EQ(none->size(), 0) << genome;
    }
    // Names and texts outside ASCII come through.
    const auto aeq = proteinsOf(Service::get().server.url(),
                                QStringLiteral("Cand. \u00c6quorivita <x> & \"y\""));
    // The genome name holds angle brackets, an ampersand and quotes. They must survive being
    // escaped in the request XML, or the lookup would find nothing.
    ASSERT_TRUE(aeq);
    ASSERT_EQ(aeq->size(), 1);
    EXPECT_EQ(aeq->proteins()[0]->getName(), QStringLiteral("\u00c6quorin-like"));
}

TEST(PNRserver, AnswersOfEveryJob)
{
    REQUIRE_SERVICE();
    // Job 2: empty, whatever the experiment number.
    for (const char *no : {"1", "x"}) {
        // The second value is not a number, which shows that the experiment number does not affect
        // the answer.
        const auto r = http(port(), "POST", "/PNRRequest.jsp", request(2, "experiment_no", no));
        ASSERT_EQ(r.status, 200);
        // The document is compared byte for byte, including the line feed at its end.
        EXPECT_EQ(unpacked(r.body),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><XMLExperimentTransport/>\n");
    }
    // Job 4, unknown accession: one protein with the defaults.
    auto r = http(port(), "POST", "/PNRRequest.jsp", request(4, "protein_acc", "NOPE"));
    // An unknown accession is not an HTTP error. It shows in the default values, such as data
    // source 0, where a protein that was found has 1.
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(unpacked(r.body),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><XMLProteinTransport>"
              "<Protein signal=\"-1.0\" DataSource=\"0\"/></XMLProteinTransport>\n");
    // Job 4, known accession.
    r = http(port(), "POST", "/PNRRequest.jsp", request(4, "protein_acc", "P06534"));
    ASSERT_EQ(r.status, 200);
    auto answer = answerFromXML(unpacked(r.body));
    // Points into the object owned by answer. When answer is replaced further down, this pointer
    // goes stale and has to be fetched again.
    auto *one = dynamic_cast<XMLProteinTransport *>(answer.get());
    ASSERT_TRUE(one);
    EXPECT_EQ(one->getProtein()->getShortName(), QStringLiteral("spoA"));
    EXPECT_EQ(one->getProtein()->getOrganism(), QStringLiteral("Bacillus subtilis"));
    EXPECT_EQ(one->getProtein()->getAccNo(), QStringLiteral("P06534"));
    EXPECT_EQ(one->getProtein()->getDataSource(), 1);
    EXPECT_TRUE(one->getProtein()->getAAsequence().startsWith(QStringLiteral("mekikv")));
    // Job 4 of the protein with two polypeptides: one record with one of them.
    r = http(port(), "POST", "/PNRRequest.jsp", request(4, "protein_acc", "P0A910"));
    answer = answerFromXML(unpacked(r.body));
    one = dynamic_cast<XMLProteinTransport *>(answer.get());
    ASSERT_TRUE(one);
    // Either polypeptide is accepted, since the test does not rely on which one is picked.
    EXPECT_TRUE(one->getProtein()->getAAsequence() == QLatin1String("mkktaiaiavalagfatvaqa") ||
                one->getProtein()->getAAsequence() ==
                    QLatin1String("apkdntwytgaklgwsqyhdtgfinnng"));
    // Other jobs: no answer document.
    for (int job : {0, 5, -1}) {
        // An unknown job number still gives status 200, so the empty body is the only sign that
        // nothing was done. A request that cannot be read gives 400 instead.
        r = http(port(), "POST", "/PNRRequest.jsp", request(job));
        EXPECT_EQ(r.status, 200) << job;
        EXPECT_TRUE(r.body.isEmpty()) << job;
    }
}

TEST(PNRserver, GetBehavesLikePost)
{
    REQUIRE_SERVICE();
    for (const QByteArray &body : {request(1), request(3, "genome_name", "Escherichia coli"),
                                   request(4, "protein_acc", "P03004")}) {
        const auto post = http(port(), "POST", "/PNRRequest.jsp", body);
        // The GET request carries the same packed body as the POST, not a query string.
        const auto get = http(port(), "GET", "/PNRRequest.jsp", body);
        ASSERT_EQ(post.status, 200);
        EXPECT_EQ(get.status, 200);
        // The rows of the protein list come in no fixed order: compare as read.
        EXPECT_EQ(unpacked(get.body).size(), unpacked(post.body).size());
        // Equal length alone would not show that the document is well formed, so it is parsed too.
        EXPECT_TRUE(answerFromXML(unpacked(get.body)));
    }
}

TEST(PNRserver, RefusesBadRequests)
{
    REQUIRE_SERVICE();
    // One byte above the limit, the smallest size that must be refused. It is sent both plainly
    // and chunked, and a chunked body announces no total length, so the server has to count while
    // reading.
    const QByteArray big(pnrserver::PNRRequest::maxRequestBody + 1, 'x');
    struct Case {
        const char *what;
        QByteArray method, path, body;
        bool chunked;
        int status;
    };
    XMLRequest huge;
    huge.setJob(3);
    // 71680 equal letters pack into a small body that passes the body limit. The request is
    // refused only on unpacking, hence 400 and not 413.
    huge.setGenome_name(QString(70 * 1024, QLatin1Char('a')));
    // The status tells the cause: 400 for content that cannot be read as a request, 413 for size,
    // 404 for the path and 405 for the method. One unknown element is enough to refuse a request
    // whose job number is valid.
    const Case cases[] = {
        {"not gzip", "POST", "/PNRRequest.jsp", "<XMLRequest job=\"1\"/>", false, 400},
        {"empty body", "POST", "/PNRRequest.jsp", QByteArray(), false, 400},
        {"gzip, not XML", "POST", "/PNRRequest.jsp", gzip::compress("hello"), false, 400},
        {"another document", "POST", "/PNRRequest.jsp",
         gzip::compress(toXML(XMLOrganismTransport())), false, 400},
        {"unknown request element", "POST", "/PNRRequest.jsp",
         gzip::compress("<XMLRequest job=\"1\"><genome>x</genome></XMLRequest>"), false, 400},
        {"unpacks too large", "POST", "/PNRRequest.jsp", gzip::compress(toXML(huge)), false, 400},
        {"body too large", "POST", "/PNRRequest.jsp", big, false, 413},
        {"chunked body too large", "POST", "/PNRRequest.jsp", big, true, 413},
        {"other path", "POST", "/other.jsp", request(1), false, 404},
        {"other method", "PUT", "/PNRRequest.jsp", request(1), false, 405},
    };
    for (const Case &c : cases) {
        const auto r = http(port(), c.method, c.path, c.body, c.chunked);
        EXPECT_EQ(r.status, c.status) << c.what;
        // Refusals carry their reason in the status alone.
        EXPECT_TRUE(r.body.isEmpty()) << c.what;
    }
    // The server is still there.
    EXPECT_EQ(http(port(), "POST", "/PNRRequest.jsp", request(1)).status, 200);
}

TEST(PNRserver, RequestValuesCannotChangeTheQueries)
{
    REQUIRE_SERVICE();
    // Pasted into the query text, the first value would match all genomes and the second would
    // still find Escherichia coli. Treated as plain names they match nothing, so the list is
    // empty.
    for (const char *genome : {"x' or '1'='1", "Escherichia coli' --", "%",
                               "Escherichia coli'; drop table genome; --"}) {
        const auto list = proteinsOf(Service::get().server.url(), QLatin1String(genome));
        ASSERT_TRUE(list) << genome;
        EXPECT_EQ(list->size(), 0) << genome;
    }
    const auto r =
        http(port(), "POST", "/PNRRequest.jsp", request(4, "protein_acc", "x' or 'a'='a"));
    // Data source 0 belongs to the default protein that is sent when no accession matches.
    EXPECT_TRUE(unpacked(r.body).contains("DataSource=\"0\""));
    // The genome table is still there.
    const auto again = proteinsOf(Service::get().server.url(), QStringLiteral("Escherichia coli"));
    ASSERT_TRUE(again);
    // The same five rows as in the protein list test, so the data is intact as well.
    EXPECT_EQ(again->size(), 5);
}

TEST(PNRserver, DatabaseErrorIsAnHttpErrorUntilTheTablesAreBack)
{
    REQUIRE_SERVICE();
    Service &s = Service::get();
    const QString db = QStringLiteral("talvenor_moved");
    QString why;
    ASSERT_TRUE(s.cluster.recreateDatabase(db, &why)) << why.toStdString();
    ASSERT_TRUE(s.cluster.psql(db, servertest::schemaAndFixture(), &why)) << why.toStdString();
    pgtest::ServerProcess server;
    QString error;
    ASSERT_TRUE(servertest::startOn(server, db, QString(), &error)) << error.toStdString();
    const QByteArray bodies[] = {request(1), request(3, "genome_name", "Escherichia coli"),
                                 request(2), request(4, "protein_acc", "P03004")};
    // Every table the jobs read goes away while the server runs.
    const QString away = QStringLiteral(
        "alter table genome rename to genome_away; alter table gene rename to gene_away");
    const QString back = QStringLiteral(
        "alter table genome_away rename to genome; alter table gene_away rename to gene");
    ASSERT_TRUE(s.cluster.psql(db, {QStringLiteral("-c"), away}, &why)) << why.toStdString();
    for (const QByteArray &body : bodies) {
        const auto r = http(server.port(), "POST", "/PNRRequest.jsp", body);
        EXPECT_EQ(r.status, 500);
        EXPECT_TRUE(r.body.isEmpty());
    }
    // The client shows its network failure, not an empty organism list.
    Receiver r;
    XMLImport client(server.url(), &r);
    client.getTalvenorSpecies();
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.done(); }, 20000));
    EXPECT_TRUE(r.failed);
    // Once the tables are back, so are the answers, without a restart.
    ASSERT_TRUE(s.cluster.psql(db, {QStringLiteral("-c"), back}, &why)) << why.toStdString();
    for (const QByteArray &body : bodies)
        EXPECT_EQ(http(server.port(), "POST", "/PNRRequest.jsp", body).status, 200);
    EXPECT_EQ(server.stop(), 0);
    EXPECT_TRUE(server.errors().contains(QStringLiteral("database error")))
        << server.errors().toStdString();
    EXPECT_FALSE(server.errors().contains(QLatin1String(pgtest::PgCluster::password)));
    EXPECT_FALSE(server.output().contains(QLatin1String(pgtest::PgCluster::password)));
}

TEST(PNRserver, CountThatIsNoDecimalIntegerLeavesOnlyItsGenomeOut)
{
    REQUIRE_SERVICE();
    Service &s = Service::get();
    const QString db = QStringLiteral("talvenor_text");
    QString why;
    ASSERT_TRUE(s.cluster.recreateDatabase(db, &why)) << why.toStdString();
    ASSERT_TRUE(s.cluster.psql(
        db,
        {QStringLiteral("-f"), QStringLiteral(PELNORA_SOURCE_DIR "/resources/service/schema.sql"),
         QStringLiteral("-c"),
         QStringLiteral("alter table genome alter column protein_number type text; "
                        "insert into genome values (1, 'Many', 'many'), (2, 'Spaced', ' 12'), "
                        "(3, 'Plus', '+7'), (4, 'Huge', '99999999999'), (5, 'Fine', '42')")},
        &why))
        << why.toStdString();
    pgtest::ServerProcess server;
    QString error;
    ASSERT_TRUE(servertest::startOn(server, db, QString(), &error)) << error.toStdString();
    Receiver r;
    XMLImport client(server.url(), &r);
    client.getTalvenorSpecies();
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.done(); }, 20000));
    ASSERT_TRUE(r.species);
    EXPECT_EQ(*r.species, (QStringList{"Fine", "Plus"}));
    EXPECT_EQ(client.getProteomeSize(QStringLiteral("Plus")), 7);
    // Asked again, the same rows are not reported again.
    EXPECT_EQ(http(server.port(), "POST", "/PNRRequest.jsp", request(1)).status, 200);
    server.stop();
    for (const char *left : {"\"Many\"", "\"Spaced\"", "\"Huge\""})
        EXPECT_EQ(server.errors().count(QLatin1String(left)), 1) << left << "\n"
                                                                 << server.errors().toStdString();
}

TEST(PNRserver, ManyClientsAtOnce)
{
    REQUIRE_SERVICE();
    constexpr int n = 12;
    // Each client keeps a plain pointer to its receiver. Holding receivers through unique_ptr
    // keeps their addresses fixed while the vector grows, and declaring them first makes them
    // outlive the clients.
    std::vector<std::unique_ptr<Receiver>> receivers;
    std::vector<std::unique_ptr<XMLImport>> clients;
    for (int i = 0; i < n; ++i) {
        receivers.push_back(std::make_unique<Receiver>());
        clients.push_back(
            std::make_unique<XMLImport>(Service::get().server.url(), receivers.back().get()));
        // Returns at once, so all 12 requests are started before the event loop runs and the
        // server has to handle them side by side.
        clients.back()->getProteinList(QStringLiteral("Escherichia coli"));
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(receivers.begin(), receivers.end(),
                               [](const auto &r) { return r->done(); });
        },
        30000));
    for (const auto &r : receivers) {
        ASSERT_TRUE(r->proteins);
        // A full list for each client shows that no answer was cut short or lost among the others.
        EXPECT_EQ(r->proteins->size(), 5);
    }
}

TEST(PNRserver, DeveloperTestMainTalksToTheServer)
{
    REQUIRE_SERVICE();
    char buffer[512] = {};
    // The stream writes into the buffer, and the last byte is held back so that the text always
    // ends with a zero for the comparison below.
    std::FILE *out = fmemopen(buffer, sizeof buffer - 1, "w");
    ASSERT_TRUE(out);
    EXPECT_EQ(pnrserver::TestMain::main(Service::get().server.url(), out), 0);
    // Closing flushes the stream. Before that, the buffer may not yet hold the text.
    std::fclose(out);
    // Both genomes named "Bacillus subtilis" give their proteins.
    EXPECT_STREQ(buffer, "organisms: 4\nproteins of Bacillus subtilis: 2\n");
}
