#include "base/GuiThread.h"
#include "base/ProgressMonitor.h"
#include "base/Prompter.h"
#include "model/CombiList.h"
#include "service/Gzip.h"
#include "service/KavodraRequest.h"
#include "service/XMLMapping.h"
#include "service/client/XMLImport.h"
#include "service/client/XMLImportAcceptor.h"
#include "service/client/XMLParser.h"
#include "service/client/XMLSequenceImport.h"
#include "service/client/testpnrrequest.h"

#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include "common/HttpStub.h"

using namespace pelnora;
using namespace pelnora::kavodra;

namespace
{

// Stands in for the window that asked for the data. It keeps the values and also the order of the
// calls, so a test can tell that nothing else was delivered.
class Receiver : public XMLImportAcceptor
{
  public:
    void setWaiting(bool) override {}
    void setProteins(std::shared_ptr<CombiList> list) override
    {
        proteins = std::move(list);
        calls << "proteins";
    }
    bool isWaiting() const override { return false; }
    // Tells the parser which object the results belong to; an error box gets it as its parent.
    QObject *getComponent() override { return window; }
    // An empty optional is how a failed species request ends, and it is logged differently from a
    // list of names.
    void setSpecies(const std::optional<QStringList> &names) override
    {
        species = names;
        calls << (names ? "species" : "no species");
    }
    void setArrayExperiments(const std::vector<ArrayExperiment> &e) override
    {
        experiments = e;
        calls << "experiments";
    }

    // Not owned, and null in the tests that need no window.
    QObject *window = nullptr;
    QStringList calls;
    std::optional<QStringList> species;
    std::shared_ptr<CombiList> proteins;
    std::vector<ArrayExperiment> experiments;
};

// The request texts are compared character by character, so the blank before the closing bracket
// counts.
const QString kHeader = QStringLiteral("<?xml version=\"1.0\"?>\n<PNRRequest version=\"1.0\" >\n");

// The elements and texts of a request document, for comparing forms.
QStringList elements(const QString &xml)
{
    QStringList out;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        // Names go in bare and texts with a leading "=", so "<job>Sequence</job>" gives "job",
        // "=Sequence". Blanks between elements are dropped, and the reader has already resolved
        // entities such as "&amp;".
        if (r.isStartElement())
            out << r.name().toString();
        else if (r.isCharacters() && !r.isWhitespace())
            out << QLatin1Char('=') + r.text().toString();
    }
    // A malformed document fails the test here, but what was read up to the error is still
    // returned.
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString() << xml.toStdString();
    return out;
}

// Starts a parser thread and waits for its end. A failed assertion leaves only this helper, and
// the calling test goes on to its own checks.
void runAndWait(QThread &parser)
{
    parser.start();
    // qWaitFor() handles events while it waits. Blocking in QThread::wait() would hold up whatever
    // has to be delivered through this thread's event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return parser.isFinished(); }, 10000));
}

} // namespace

TEST(OlderRequest, DocumentTexts)
{
    XMLRequest r;
    EXPECT_EQ(r.getXMLMode(), XMLRequest::PROTEINLIST);
    EXPECT_EQ(XMLRequest(XMLRequest::SPECIES).getXMLMode(), 1);
    // The same object is used for all the texts that follow, so they also show that a new output
    // replaces the former one completely.
    r.setSpeciesOutput();
    EXPECT_EQ(r.getXML(), kHeader + "<job>getSpecies</job>\n</PNRRequest>");
    EXPECT_EQ(r.getXMLMode(), XMLRequest::SPECIES);

    r.setArrayExperimentsOutput(QStringLiteral("Bacillus subtilis"));
    EXPECT_EQ(r.getXMLMode(), XMLRequest::ARRAYEXPERIMENTS);
    EXPECT_EQ(r.getXML(), kHeader + "<job>getArrayExperiments</job>\n"
                                    "<genome_name>Bacillus subtilis</genome_name>\n</PNRRequest>");

    r.setProteinListOutput(QStringLiteral("E. coli"));
    EXPECT_EQ(r.getXMLMode(), XMLRequest::PROTEINLIST);
    EXPECT_EQ(r.getXML(),
              kHeader +
                  "<job>ProteinList</job>\n<fields>polypeptide.polypeptide_acc, "
                  "polypeptide.short_name, polypeptide.polypeptide_name, polypeptide.hmm_pos, "
                  "polypeptide.hmm_prob, polypeptide.number_tmhelices, sequence</fields>\n"
                  "<genome_name>E. coli</genome_name>\n</PNRRequest>");

    // The experiment number adds two things: an EXPERIMENT element in front of the job and the
    // signal column at the end of the fields.
    r.setProteinListOutput(QStringLiteral("E. coli"), QStringLiteral("17"));
    EXPECT_EQ(r.getXML(),
              kHeader +
                  "<EXPERIMENT>17</EXPERIMENT><job>ProteinList</job>\n"
                  "<fields>polypeptide.polypeptide_acc, polypeptide.short_name, "
                  "polypeptide.polypeptide_name, polypeptide.hmm_pos, polypeptide.hmm_prob, "
                  "polypeptide.number_tmhelices, sequence, genomics_raw_data.signal</fields>\n"
                  "<genome_name>E. coli</genome_name>\n</PNRRequest>");

    // Remaining from the call before, the experiment or the genome name would show up in this
    // text.
    r.setSingleProtein(QStringLiteral("P1"));
    EXPECT_EQ(r.getXML(), kHeader + "<job>Sequence</job>\n<fields>protein_acc,protein.short_name,"
                                    "protein.protein_name, polypeptide.pi_calc, "
                                    "polypeptide.mass_calc</fields>\n"
                                    "<protein_acc>P1</protein_acc>\n</PNRRequest>");
    // Compared by content only, so line breaks and blanks between the elements are left free here.
    r.setSequence(QStringLiteral("P1"));
    EXPECT_EQ(elements(r.getXML()), (QStringList{"PNRRequest", "job", "=Sequence", "fields",
                                                 "=protein_acc,sequence", "protein_acc", "=P1"}));
}

TEST(OlderRequest, ValuesCannotInjectElements)
{
    const QString nasty = QStringLiteral("A & B </genome_name><job>drop</job><x a=\"1\">");
    XMLRequest r;
    // Both values bring a job element of their own. If one got through as markup, the count below
    // would not be 1 or the document would not parse.
    r.setProteinListOutput(nasty, QStringLiteral("1</EXPERIMENT><job>x</job>"));
    const QStringList e = elements(r.getXML());
    EXPECT_EQ(e.count(QStringLiteral("job")), 1);
    EXPECT_TRUE(e.contains(QLatin1Char('=') + nasty)) << e.join(QLatin1Char('|')).toStdString();
    // This value already looks escaped. Its ampersand must be escaped once more, or the reader
    // would give back "<b>&" in place of "<b>&amp;".
    r.setSequence(QStringLiteral("<b>&amp;"));
    EXPECT_TRUE(elements(r.getXML()).contains(QStringLiteral("=<b>&amp;")));
}

TEST(OlderParsers, SpeciesProteinsAndExperiments)
{
    HttpStub service;
    // The stub chooses its answer by the job named in the body; what is neither of the first two
    // gets the protein list.
    service.setHandler([](const HttpStub::Request &r) {
        // The Genome in the middle has no name and must be left out: three elements, two species.
        if (r.body.contains("getSpecies"))
            return HttpStub::Answer{200,
                                    "<Genomes><Genome genome_name=\"Escherichia coli\"/><Genome/>"
                                    "<Genome genome_name=\"Bacillus subtilis\"/></Genomes>"};
        if (r.body.contains("getArrayExperiments"))
            return HttpStub::Answer{
                200, "<ExperimentList><Experiment experiment_no=\"7\" experiment_name=\"heat\" "
                     "comment=\"42 C\" count=\"2\"/><Experiment experiment_no=\"8\"/>"
                     "</ExperimentList>"};
        return HttpStub::Answer{
            200,
            "<ProteinList organism_name=\"Escherichia coli\" count=\"2\">"
            "<Protein protein.protein_acc=\"P1\" protein.short_name=\"ompA\" "
            "protein.protein_name=\"Outer membrane protein\" sequence=\"MKKTAIAIAVALAGFATVAQA\" "
            "polypeptide.number_TMhelices=\"2\" polypeptide.hmm_pos=\"10\" "
            "polypeptide.hmm_prob=\"0.75\" genomics_raw_data.signal=\"3.5\"/>"
            "<Protein protein.protein_acc=\"P2\" sequence=\"MEKV\"/></ProteinList>"};
    });
    Receiver r;
    XMLRequest species;
    species.setSpeciesOutput();
    XMLSpeciesParser sp(species, service.url(), &r);
    runAndWait(sp);
    // Exactly one call, so neither a failure nor a second delivery took place.
    EXPECT_EQ(r.calls, QStringList{"species"});
    EXPECT_EQ(*r.species, (QStringList{"Escherichia coli", "Bacillus subtilis"}));
    // Plain XML, not compressed.
    EXPECT_EQ(service.requests.back().method, "POST");
    EXPECT_EQ(QString::fromUtf8(service.requests.back().body), species.getXML());

    XMLRequest arrays;
    arrays.setArrayExperimentsOutput(QStringLiteral("Escherichia coli"));
    XMLArrayExpParser ap(arrays, service.url(), &r);
    runAndWait(ap);
    // The second experiment has only a number and still counts.
    ASSERT_EQ(r.experiments.size(), 2u);
    EXPECT_EQ(r.experiments[0].getNo(), QStringLiteral("7"));
    EXPECT_EQ(r.experiments[0].getName(), QStringLiteral("heat"));
    EXPECT_EQ(r.experiments[0].getComment(), QStringLiteral("42 C"));

    // The parser owns the monitor and may have destroyed it by the time of the checks, so the
    // monitor writes to this shared record, which outlives it.
    struct Log {
        QString message;
        int maximum = 0, progress = 0;
        bool closed = false;
    };
    struct Monitor : RecordingProgressMonitor {
        std::shared_ptr<Log> log;
        void setProgress(int v) override { log->progress = v; }
        void close() override { log->closed = true; }
    };
    auto log = std::make_shared<Log>();
    XMLRequest list;
    list.setProteinListOutput(QStringLiteral("Escherichia coli"), QStringLiteral("7"));
    XMLProteinParser pp(list, service.url(), &r);
    // The factory is called with the window, the text and the maximum. It holds the record by
    // value, which keeps it alive for as long as the factory exists.
    pp.setMonitorFactory([log](QObject *, const QString &m, int max) {
        log->message = m;
        log->maximum = max;
        auto monitor = std::make_unique<Monitor>();
        monitor->log = log;
        return std::unique_ptr<ProgressMonitor>(std::move(monitor));
    });
    runAndWait(pp);
    EXPECT_EQ(log->message, QStringLiteral("Progress..."));
    EXPECT_EQ(log->maximum, 2);
    // The last progress value equals the maximum: both proteins of the answer were counted.
    EXPECT_EQ(log->progress, 2);
    EXPECT_TRUE(log->closed);
    EXPECT_EQ(pp.getOrganismName(), QStringLiteral("Escherichia coli"));
    ASSERT_TRUE(r.proteins);
    ASSERT_EQ(r.proteins->size(), 2);
    // The list keeps the order of the answer, so index 0 is P1.
    const Protein &omp = *r.proteins->get(0);
    EXPECT_EQ(omp.getShortName(), QStringLiteral("ompA"));
    EXPECT_EQ(omp.getName(), QStringLiteral("Outer membrane protein"));
    EXPECT_EQ(omp.getAccNo(), QStringLiteral("P1"));
    EXPECT_EQ(omp.getOrganism(), QStringLiteral("Escherichia coli"));
    // Sent in capitals, stored in small letters.
    EXPECT_EQ(omp.getAAsequence(), QStringLiteral("mkktaiaiavalagfatvaqa"));
    EXPECT_EQ(omp.getTMhelices(), 2);
    EXPECT_EQ(omp.getCleavagePosition(), 10);
    // 0.75 and 3.5 have exact binary forms, so these floats can be compared for equality.
    EXPECT_EQ(omp.getCleavageProbability(), 0.75f);
    EXPECT_EQ(omp.getSignal(), 3.5f);
    EXPECT_GT(omp.getIEP(), 0.0f);       // pI and MW computed
    EXPECT_GT(omp.getCleavedMW(), 0.0f); // and the mature form
    // The mature form lacks the residues before the cleavage site at 10, so it must weigh less
    // than the whole chain.
    EXPECT_LT(omp.getCleavedMW(), omp.getMass());
    const Protein &second = *r.proteins->get(1);
    EXPECT_EQ(second.getTMhelices(), -1); // attributes that are missing stay unset
    EXPECT_EQ(second.getSignal(), -1.0f);
}

TEST(OlderParsers, FailureShowsTheBoxAndEndsWithoutSpecies)
{
    ScopedScriptedPrompter prompter;
    HttpStub service;
    QWidget window;
    // Two different failures, an error status with a well-formed body and a good status with
    // broken XML, must look the same to the user.
    for (const HttpStub::Answer &a :
         {HttpStub::Answer{500, "<x/>"}, HttpStub::Answer{200, "<a><b></a>"}}) {
        // The prompter outlives both rounds. Without clearing, the second would count the box of
        // the first.
        prompter->shown.clear();
        service.setAnswer(a.status, a.body);
        Receiver r;
        r.window = &window;
        XMLRequest q;
        q.setSpeciesOutput();
        XMLSpeciesParser p(q, service.url(), &r);
        runAndWait(p);
        // The receiver is told about the failure too, so that it does not wait for an answer
        // forever.
        EXPECT_EQ(r.calls, QStringList{"no species"});
        ASSERT_EQ(prompter->shown.size(), 1);
        EXPECT_EQ(prompter->shown[0].text, QStringLiteral("Error connecting Talvenor database"));
        EXPECT_EQ(prompter->shown[0].title, QStringLiteral("Network Error"));
        EXPECT_EQ(prompter->shown[0].parent, &window);
    }
}

TEST(OlderParsers, NothingReachesAReceiverWhoseWindowIsGone)
{
    ScopedScriptedPrompter prompter;
    HttpStub service;
    // The stub keeps its answer back until release(), which leaves time to delete the window while
    // the request is under way.
    service.setMode(HttpStub::Mode::Hold);
    service.setAnswer(200, "<Genomes><Genome genome_name=\"x\"/></Genomes>");
    Receiver r;
    auto *window = new QWidget;
    r.window = window;
    XMLRequest q;
    q.setSpeciesOutput();
    XMLSpeciesParser p(q, service.url(), &r);
    p.start();
    // Deleting before the request has arrived would test a different moment, a window gone before
    // the question was sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.requests.isEmpty(); }, 10000));
    // Only the window goes; the receiver itself lives on, so its record of calls can still be
    // read.
    delete window;
    service.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.isFinished(); }, 10000));
    EXPECT_TRUE(r.calls.isEmpty());
    EXPECT_TRUE(prompter->shown.isEmpty());
}

TEST(OlderParsers, ProxyIsUsed)
{
    HttpStub proxy;
    proxy.setAnswer(200, "<Genomes><Genome genome_name=\"via proxy\"/></Genomes>");
    Receiver r;
    XMLRequest q;
    q.setSpeciesOutput();
    // Names under ".invalid" are reserved and never resolve, so an answer can come only by way of
    // the proxy.
    XMLSpeciesParser p(q, QUrl(QStringLiteral("http://talvenor.invalid/PNRRequest.jsp")), &r);
    // The blanks around the address must be ignored.
    p.setProxy(QStringLiteral(" 127.0.0.1 "), proxy.port());
    runAndWait(p);
    ASSERT_TRUE(r.species);
    EXPECT_EQ(*r.species, QStringList{"via proxy"});
    EXPECT_EQ(proxy.requests.size(), 1);
}

TEST(OlderSequenceImport, FetchesMissingSequences)
{
    HttpStub service;
    service.setHandler([](const HttpStub::Request &r) {
        // The accession is the last text of a sequence request: "=AA" without its first character
        // is "AA". Each protein so gets a sequence of its own, "MKVAA" or "MKVKK", and a mix-up
        // would be seen.
        const QString acc = elements(QString::fromUtf8(r.body)).last().mid(1);
        return HttpStub::Answer{200, "<ProteinList><Protein protein.protein_acc=\"" + acc.toUtf8() +
                                         "\" sequence=\"MKV" + acc.toUtf8() + "\"/></ProteinList>"};
    });
    // It already has a sequence, so it must be neither requested nor changed. This is why the
    // message and the maximum say 2 for three proteins.
    auto known = std::make_shared<Protein>(QStringLiteral("known"), QStringLiteral("MEEK"));
    auto a = std::make_shared<Protein>();
    a->setAccNo(QStringLiteral("AA"));
    auto b = std::make_shared<Protein>();
    b->setAccNo(QStringLiteral("KK"));
    // Declared before the worker, because its monitor factory refers to both variables and they
    // must outlive it.
    QString message;
    int maximum = -1;
    XMLSequenceImport worker({known, a, b}, service.url(), nullptr);
    worker.setMonitorFactory([&](QObject *, const QString &m, int max) {
        message = m;
        maximum = max;
        return std::make_unique<RecordingProgressMonitor>();
    });
    worker.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return worker.isFinished(); }, 10000));
    EXPECT_EQ(message, QStringLiteral("Loading 2 sequences from Talvenor database"));
    EXPECT_EQ(maximum, 2);
    EXPECT_EQ(worker.getLoaded(), 2);
    EXPECT_EQ(service.requests.size(), 2);
    EXPECT_EQ(a->getAAsequence(), QStringLiteral("mkvaa"));
    EXPECT_EQ(b->getAAsequence(), QStringLiteral("mkvkk"));
    // Without a sequence there was nothing to weigh; the mass must be worked out when the sequence
    // arrives.
    EXPECT_GT(b->getMass(), 0.0f);
    EXPECT_EQ(known->getAAsequence(), QStringLiteral("meek"));
}

TEST(OlderSequenceImport, FailureShowsItsBox)
{
    ScopedScriptedPrompter prompter;
    HttpStub service;
    service.setAnswer(503, QByteArray());
    auto a = std::make_shared<Protein>();
    a->setAccNo(QStringLiteral("AA"));
    QWidget window;
    XMLSequenceImport worker({a}, service.url(), &window);
    worker.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return worker.isFinished(); }, 10000));
    // Every step the worker handed to this thread has run.
    ASSERT_TRUE(QTest::qWaitFor([] { return pendingGuiSteps() == 0; }, 10000));
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].text,
              QStringLiteral("Error loading sequences from Talvenor database"));
    EXPECT_EQ(prompter->shown[0].title, QStringLiteral("Network Error"));
    EXPECT_TRUE(a->getAAsequence().isEmpty());
}

TEST(OlderDeveloperTest, PostsAnOrganismRequestWithTheMapping)
{
    HttpStub service;
    talvenorxml::XMLOrganismTransport organisms;
    organisms.setOrganismList({{"a", 1}, {"b", 2}});
    // Two organisms, packed with gzip, which is what the last line of the program's output must
    // report.
    service.setAnswer(200, gzip::compress(talvenorxml::toXML(organisms)));
    char buffer[256] = {};
    // One byte less than the buffer is offered to the stream, so the last byte stays zero and the
    // buffer can be read as a C string.
    std::FILE *out = fmemopen(buffer, sizeof buffer - 1, "w");
    int code = -1;
    // It waits for its answer in an event loop of its own: run it on a thread.
    auto *t = QThread::create([&] { code = testpnrrequest::main(service.url(), out); });
    t->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return t->isFinished(); }, 10000));
    delete t;
    // The stream buffers its output, and closing it is what brings the text into the buffer read
    // below.
    std::fclose(out);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(QByteArray(buffer).endsWith("organisms: 2\n")) << buffer;
    ASSERT_EQ(service.requests.size(), 1);
    QByteArray xml;
    // The body must unpack within 1 MiB before the job number can be read from it.
    ASSERT_EQ(gzip::decompress(service.requests[0].body, 1 << 20, &xml), gzip::Status::Ok);
    EXPECT_EQ(talvenorxml::requestFromXML(xml).getJob(), 1);
}

TEST(OlderParsers, NonFiniteNumbersAreLeftOut)
{
    HttpStub service;
    const QByteArray huge = "1" + QByteArray(200, '0');
    service.setAnswer(200, "<ProteinList count=\"3\">"
                           "<Protein protein.protein_acc=\"P1\" sequence=\"MKV\" "
                           "polypeptide.hmm_pos=\"2\" polypeptide.hmm_prob=\"" +
                               huge + "\" genomics_raw_data.signal=\"" + huge +
                               "\"/>"
                               "<Protein protein.protein_acc=\"P2\" sequence=\"MKV\" "
                               "genomics_raw_data.signal=\"NaN\"/>"
                               "<Protein protein.protein_acc=\"P3\" sequence=\"MKV\" "
                               "genomics_raw_data.signal=\"0.5\"/></ProteinList>");
    Receiver r;
    XMLRequest list;
    list.setProteinListOutput(QStringLiteral("x"), QStringLiteral("7"));
    XMLProteinParser pp(list, service.url(), &r);
    runAndWait(pp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.proteins != nullptr; }, 10000));
    QHash<QString, const Protein *> byAcc;
    for (const ProteinPtr &p : r.proteins->proteins())
        byAcc.insert(p->getAccNo(), p.get());
    ASSERT_EQ(byAcc.size(), 3);
    const float none = Protein().getSignal();
    EXPECT_EQ(byAcc["P1"]->getSignal(), none);
    EXPECT_EQ(byAcc["P1"]->getCleavagePosition(), Protein().getCleavagePosition());
    EXPECT_EQ(byAcc["P2"]->getSignal(), none);
    EXPECT_EQ(byAcc["P3"]->getSignal(), 0.5f);
}

TEST(OlderTransport, DeadlineAndRedirectsToOtherHosts)
{
    HttpStub service, other;
    other.setAnswer(200, "elsewhere");
    struct Case {
        const char *what;
        HttpStub::Mode mode;
        QByteArray location; // of a 307 answer to the service path, if any
        const char *error;   // null: "here" arrives
    };
    const QByteArray otherUrl = other.url().toEncoded();
    const QByteArray samePlace = service.url(QStringLiteral("/moved")).toEncoded();
    const Case cases[] = {
        {"trickled", HttpStub::Mode::Trickle, {}, "no complete answer within 300 ms"},
        {"to another port", HttpStub::Mode::Answer, otherUrl, "was refused"},
        {"to the same host", HttpStub::Mode::Answer, samePlace, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        service.setMode(c.mode);
        service.setTrickleInterval(20);
        service.setHandler([&](const HttpStub::Request &r) {
            if (!c.location.isEmpty() && r.target == "/PNRRequest.jsp")
                return HttpStub::Answer{307, {}, {{"Location", c.location}}};
            return HttpStub::Answer{200, "here" + QByteArray(c.error ? 500 : 0, ' ')};
        });
        const HttpResult result = httpPost(
            service.url(), "<x/>", QNetworkProxy(QNetworkProxy::NoProxy), 5000, 1 << 20, 300);
        EXPECT_TRUE(other.requests.isEmpty());
        if (c.error) {
            EXPECT_FALSE(result.ok);
            EXPECT_TRUE(result.error.contains(QLatin1String(c.error)))
                << result.error.toStdString();
        } else {
            EXPECT_TRUE(result.ok) << result.error.toStdString();
            EXPECT_EQ(result.body, "here");
        }
    }
}

TEST(OlderParsers, NoMoreProteinsThanTheCountAllows)
{
    const int allowed = int(XMLImport::proteinsAllowed(2));
    const QByteArray one = "<Protein sequence=\"MKV\"/>";
    for (const int n : {allowed, allowed + 1}) {
        SCOPED_TRACE(n);
        HttpStub service;
        service.setAnswer(200, "<ProteinList count=\"2\">" + one.repeated(n) + "</ProteinList>");
        Receiver r;
        XMLRequest list;
        list.setProteinListOutput(QStringLiteral("x"));
        XMLProteinParser pp(list, service.url(), &r);
        testing::internal::CaptureStderr();
        runAndWait(pp);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !r.calls.isEmpty(); }, 10000));
        if (n == allowed) {
            EXPECT_EQ(r.calls, QStringList{"proteins"});
            EXPECT_EQ(r.proteins->proteins().size(), std::size_t(allowed));
        } else {
            EXPECT_EQ(r.calls, QStringList{"no species"});
            EXPECT_NE(log.find("more than"), std::string::npos) << log;
        }
    }
}
