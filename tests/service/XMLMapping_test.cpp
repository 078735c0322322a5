#include "base/NumberText.h"
#include "model/Protein.h"
#include "service/XMLMapping.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace pelnora;
using namespace pelnora::talvenorxml;

namespace
{

// A whole document: the declaration, the root element, a line end.
QByteArray doc(const QByteArray &root)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + root + "\n";
}

// Reads an answer and returns it as T, or null if the document held another record type. The cast
// comes before release: on a mismatch the first pointer still owns the record and frees it, and on
// a match ownership passes on exactly once. A TransportError from the reader goes through to the
// caller.
template <typename T> std::unique_ptr<T> read(const QByteArray &xml, const ReadContext &c = {})
{
    std::unique_ptr<XMLTransport> a = answerFromXML(xml, c);
    auto *t = dynamic_cast<T *>(a.get());
    if (!t)
        return nullptr;
    a.release();
    return std::unique_ptr<T>(t);
}

// The texts may be null or empty, and the tests rely on the difference: null means that the
// property has no value.
ProteinPtr protein(const QString &shortName, const QString &name, const QString &acc,
                   const QString &organism, const QString &sequence, std::int16_t source)
{
    auto p = std::make_shared<Protein>();
    p->setShortName(shortName);
    p->setName(name);
    p->setAccNo(acc);
    p->setOrganism(organism);
    p->setAAsequence(sequence);
    p->setDataSource(source);
    return p;
}

XMLProteinListTransport listOf(std::vector<ProteinPtr> proteins)
{
    XMLProteinListTransport t;
    t.setProteinList(std::move(proteins));
    return t;
}

} // namespace

// Checks the exact form of a request, then a round trip with all fields set. The constants appear
// as plain numbers in the job attribute, 3 for the protein list and 1 for the species.
TEST(XMLMapping, RequestDocumentForm)
{
    XMLRequest q;
    EXPECT_EQ(q.getJob(), 0);
    EXPECT_TRUE(q.getGenome_name().isNull());
    q.setJob(XMLRequest::getProteinList);
    q.setGenome_name(QStringLiteral("Escherichia coli"));
    EXPECT_EQ(toXML(q), doc("<XMLRequest job=\"3\"><genome_name>Escherichia coli"
                            "</genome_name></XMLRequest>"));

    XMLRequest all;
    all.setJob(4);
    all.setPNRVersion(QStringLiteral("2.0"));
    all.setExperiment_no(QStringLiteral("17"));
    // Contains <, >, & and quotes, which would break the document or change the text if they were
    // not escaped on writing and restored on reading.
    all.setGenome_name(QStringLiteral("Bacillus <subtilis> & \"co\""));
    all.setProtein_acc(QStringLiteral("P1"));
    const XMLRequest back = requestFromXML(toXML(all));
    EXPECT_EQ(back.getJob(), 4);
    EXPECT_EQ(back.getPNRVersion(), QStringLiteral("2.0"));
    EXPECT_EQ(back.getExperiment_no(), QStringLiteral("17"));
    EXPECT_EQ(back.getGenome_name(), QStringLiteral("Bacillus <subtilis> & \"co\""));
    EXPECT_EQ(back.getProtein_acc(), QStringLiteral("P1"));

    // The organism request carries nothing but its job.
    XMLRequest species;
    species.setJob(XMLRequest::getSpecies);
    EXPECT_EQ(toXML(species), doc("<XMLRequest job=\"1\"/>"));
    EXPECT_TRUE(requestFromXML(toXML(species)).getGenome_name().isNull());
    // A request without job attribute reads as job 0.
    EXPECT_EQ(requestFromXML("<XMLRequest/>").getJob(), 0);
}

// QHash has no fixed order, yet the exact text is compared. The writer therefore has to put the
// entries in an order of its own, here Bacillus before Escherichia.
TEST(XMLMapping, OrganismListHasOneEntryPerOrganism)
{
    XMLOrganismTransport t;
    t.setOrganismList(
        {{QStringLiteral("Bacillus subtilis"), 4100}, {QStringLiteral("Escherichia coli"), 4289}});
    const QByteArray xml = toXML(t);
    EXPECT_EQ(xml,
              doc("<XMLOrganismTransport>"
                  "<OrganismEntry ProteinNumber=\"4100\"><Organism>Bacillus subtilis</Organism>"
                  "</OrganismEntry>"
                  "<OrganismEntry ProteinNumber=\"4289\"><Organism>Escherichia coli</Organism>"
                  "</OrganismEntry>"
                  "</XMLOrganismTransport>"));
    auto back = read<XMLOrganismTransport>(xml);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getOrganismList(), t.getOrganismList());

    // An empty list is a valid answer: it is written as an empty root element and read back as an
    // empty table, not as a failure.
    XMLOrganismTransport empty;
    EXPECT_EQ(toXML(empty), doc("<XMLOrganismTransport/>"));
    ASSERT_TRUE(read<XMLOrganismTransport>(toXML(empty)));
    EXPECT_TRUE(read<XMLOrganismTransport>(toXML(empty))->getOrganismList().isEmpty());
}

// Besides the round trip this fixes the order of attributes and elements. The sequence is set in
// upper case but appears in lower case in the document and after reading.
TEST(XMLMapping, ProteinFieldsTravel)
{
    auto p = protein(QStringLiteral("dnaA"), QStringLiteral("Chromosomal replication initiator"),
                     QStringLiteral("P05648"), QStringLiteral("Bacillus subtilis"),
                     QStringLiteral("MENILDLWNQ"), Protein::DATABASE_TALVENOR);
    p->setSignal(0.25f);
    const QByteArray xml = toXML(listOf({p}));
    EXPECT_EQ(xml, doc("<XMLProteinListTransport><Protein signal=\"0.25\" DataSource=\"1\">"
                       "<short-name>dnaA</short-name>"
                       "<name>Chromosomal replication initiator</name>"
                       "<organism>Bacillus subtilis</organism><acc-no>P05648</acc-no>"
                       "<AAsequence>menildlwnq</AAsequence></Protein></XMLProteinListTransport>"));

    auto back = read<XMLProteinListTransport>(xml);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->getProteinList().size(), 1u);
    const Protein &q = *back->getProteinList().front();
    EXPECT_EQ(q.getShortName(), QStringLiteral("dnaA"));
    EXPECT_EQ(q.getName(), QStringLiteral("Chromosomal replication initiator"));
    EXPECT_EQ(q.getOrganism(), QStringLiteral("Bacillus subtilis"));
    EXPECT_EQ(q.getAccNo(), QStringLiteral("P05648"));
    EXPECT_EQ(q.getAAsequence(), QStringLiteral("menildlwnq"));
    EXPECT_EQ(q.getSignal(), 0.25f);
    EXPECT_EQ(q.getDataSource(), Protein::DATABASE_TALVENOR);
    // pI and MW are not computed by the reader.
    EXPECT_EQ(q.getIEP(), 0.0f);
    EXPECT_EQ(q.getMass(), 0.0f);
    EXPECT_EQ(q.getID(), 0);
}

TEST(XMLMapping, PropertiesWithoutValueStayOut)
{
    // No organism: no "organism" element, and the reader leaves it at none.
    auto p = protein(QStringLiteral("abc"), QString(), QStringLiteral("A1"), QString(),
                     QStringLiteral("MK"), 4);
    const QByteArray xml = toXML(listOf({p}));
    EXPECT_FALSE(xml.contains("organism"));
    // The search includes the angle bracket because the bare word would also match in short-name,
    // which is present.
    EXPECT_FALSE(xml.contains("<name"));
    // A signal that was never set is still written, with its default of -1.0; leaving out applies
    // to the texts.
    EXPECT_TRUE(xml.contains("signal=\"-1.0\""));
    auto back = read<XMLProteinListTransport>(xml);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->getProteinList().front()->getOrganism().isNull());
    EXPECT_TRUE(back->getProteinList().front()->getName().isNull());

    // An empty element is an empty text, not none.
    auto e = read<XMLProteinListTransport>(
        "<XMLProteinListTransport><Protein><organism/></Protein></XMLProteinListTransport>");
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->getProteinList().front()->getOrganism().isNull());
    EXPECT_TRUE(e->getProteinList().front()->getOrganism().isEmpty());
}

// With short name and name both empty, the element carries a text made from the data source and
// the accession number, TALVENOR:P1. What is written is thus the name for display and not the
// stored field.
TEST(XMLMapping, ShortNameIsTheDisplayName)
{
    auto p = protein(QString(""), QString(""), QStringLiteral("P1"), QString(), QString(),
                     Protein::DATABASE_TALVENOR);
    const QByteArray xml = toXML(listOf({p}));
    EXPECT_TRUE(xml.contains("<short-name>TALVENOR:P1</short-name>")) << xml.constData();
}

// A protein with nothing set keeps its two numeric attributes and has no child elements. An
// experiment record may be empty, whereas a protein record needs its one Protein, as the list of
// refused documents shows.
TEST(XMLMapping, DefaultProteinAndEmptyExperiment)
{
    XMLProteinTransport t;
    t.setProtein(std::make_shared<Protein>());
    const QByteArray xml = toXML(t);
    EXPECT_EQ(xml, doc("<XMLProteinTransport><Protein signal=\"-1.0\" DataSource=\"0\"/>"
                       "</XMLProteinTransport>"));
    auto back = read<XMLProteinTransport>(xml);
    ASSERT_TRUE(back && back->getProtein());
    EXPECT_EQ(back->getProtein()->getSignal(), -1.0f);
    EXPECT_EQ(back->getProtein()->getDataSource(), 0);

    XMLExperimentTransport x;
    EXPECT_EQ(toXML(x), doc("<XMLExperimentTransport/>"));
    auto ex = read<XMLExperimentTransport>(toXML(x));
    ASSERT_TRUE(ex);
    EXPECT_TRUE(ex->getExperimentList().empty());
}

// Markup characters have to survive by escaping, the others by encoding: the two non-ASCII
// characters take 2 and 3 bytes in UTF-8.
TEST(XMLMapping, TextsKeepEveryCharacter)
{
    const QString name = QStringLiteral("Cand. \u00c6quorivita <x> & 'y' \"z\" \u4e2d");
    auto p = protein(name, name, QStringLiteral("Q&1"), name, QString(), 1);
    const QByteArray xml = toXML(listOf({p}));
    // UTF-8 text.
    EXPECT_TRUE(xml.contains(QStringLiteral("\u00c6quorivita").toUtf8()));
    auto back = read<XMLProteinListTransport>(xml);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getProteinList().front()->getName(), name);
    EXPECT_EQ(back->getProteinList().front()->getOrganism(), name);
    EXPECT_EQ(back->getProteinList().front()->getAccNo(), QStringLiteral("Q&1"));
}

TEST(XMLMapping, NumbersInShortestText)
{
    struct Case {
        float value;
        const char *text;
    };
    for (const Case c :
         {Case{-1.0f, "-1.0"}, Case{0.1f, "0.1"}, Case{1e-4f, "1.0E-4"}, Case{123.5f, "123.5"}}) {
        auto p = protein(QStringLiteral("a"), QString(), QString(), QString(), QString(), 1);
        p->setSignal(c.value);
        const QByteArray xml = toXML(listOf({p}));
        EXPECT_TRUE(xml.contains(QByteArray("signal=\"") + c.text + "\"")) << xml.constData();
        EXPECT_EQ(read<XMLProteinListTransport>(xml)->getProteinList().front()->getSignal(),
                  c.value);
    }
}

// With a list in the context, the reader stores pairs of protein and value there and leaves the
// protein's signal at -1 until applySignals runs. Of the two proteins only the first has the
// attribute, so one pair is collected.
TEST(XMLMapping, DeferredSignalsAreCollectedNotSet)
{
    std::vector<SignalValue> collected;
    ReadContext c;
    c.deferredSignals = &collected;
    auto back = read<XMLProteinListTransport>(
        "<XMLProteinListTransport><Protein signal=\"0.5\"/><Protein/></XMLProteinListTransport>",
        c);
    ASSERT_TRUE(back);
    ASSERT_EQ(collected.size(), 1u);
    // The pair holds a plain pointer into the list just read, so that list has to stay alive until
    // applySignals has run.
    EXPECT_EQ(collected[0].protein, back->getProteinList()[0].get());
    EXPECT_EQ(collected[0].value, 0.5f);
    EXPECT_EQ(back->getProteinList()[0]->getSignal(), -1.0f);
    applySignals(collected);
    EXPECT_EQ(back->getProteinList()[0]->getSignal(), 0.5f);
}

TEST(XMLMapping, ReadersRefuseDocumentsThatDoNotFit)
{
    // Covers malformed XML, unfitting roots, a document type declaration, unexpected elements or
    // text, and bad or missing values. DataSource 40000 exceeds 32767, the largest 16 bit value,
    // and 1.0 is refused because an integer is required. An organism entry needs both its number
    // and its name, and a protein record needs exactly one protein.
    const char *const answers[] = {
        "",
        "not xml",
        "<XMLProteinListTransport><Protein>",
        "<Unknown/>",
        "<XMLRequest job=\"1\"/>",
        "<!DOCTYPE x [<!ENTITY a \"b\">]><XMLProteinListTransport/>",
        "<XMLProteinListTransport><Protein><colour>red</colour></Protein></"
        "XMLProteinListTransport>",
        "<XMLProteinListTransport><Protein><name><b>x</b></name></Protein></"
        "XMLProteinListTransport>",
        "<XMLProteinListTransport><Protein signal=\"high\"/></XMLProteinListTransport>",
        "<XMLProteinListTransport><Protein DataSource=\"40000\"/></XMLProteinListTransport>",
        "<XMLProteinListTransport><Protein DataSource=\"1.0\"/></XMLProteinListTransport>",
        "<XMLProteinListTransport>text<Protein/></XMLProteinListTransport>",
        "<XMLProteinListTransport><Entry/></XMLProteinListTransport>",
        "<XMLProteinListTransport/><XMLProteinListTransport/>",
        "<XMLOrganismTransport><OrganismEntry><Organism>a</Organism></OrganismEntry>"
        "</XMLOrganismTransport>",
        "<XMLOrganismTransport><OrganismEntry ProteinNumber=\"x\"><Organism>a</Organism>"
        "</OrganismEntry></XMLOrganismTransport>",
        "<XMLOrganismTransport><OrganismEntry ProteinNumber=\"3\"/></XMLOrganismTransport>",
        "<XMLOrganismTransport><OrganismEntry ProteinNumber=\"3\"><Name>a</Name></OrganismEntry>"
        "</XMLOrganismTransport>",
        "<XMLProteinTransport/>",
        "<XMLProteinTransport><Protein/><Protein/></XMLProteinTransport>",
    };
    for (const char *a : answers)
        EXPECT_THROW(answerFromXML(QByteArray(a)), TransportError) << a;

    // An answer is no request, and unlike an unknown attribute an unknown element such as genome
    // is refused.
    const char *const requests[] = {
        "",
        "<XMLOrganismTransport/>",
        "<XMLRequest job=\"one\"/>",
        "<XMLRequest job=\"1\"><genome>x</genome></XMLRequest>",
        "<XMLRequest job=\"1\"><genome_name>a<b/></genome_name></XMLRequest>",
    };
    for (const char *r : requests)
        EXPECT_THROW(requestFromXML(QByteArray(r)), TransportError) << r;
}

// The counterpart of the refusals above: extra attributes, comments and white space between
// elements do no harm, while the known values next to them are still read.
TEST(XMLMapping, UnknownAttributesAndCommentsAreIgnored)
{
    auto back = read<XMLProteinListTransport>(
        "<?xml version=\"1.0\"?><!-- list --><XMLProteinListTransport version=\"2\">\n"
        "  <Protein colour=\"red\" DataSource=\"2\">\n    <acc-no>X</acc-no>\n  </Protein>\n"
        "</XMLProteinListTransport>\n<!-- end -->");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getProteinList().front()->getDataSource(), 2);
    EXPECT_EQ(back->getProteinList().front()->getAccNo(), QStringLiteral("X"));
}

TEST(XMLMapping, ControlCharactersTravelTheSameWayBothWays)
{
    struct Case {
        const char *what;
        QString text;    // as set
        QString read;    // as the other side reads it
        QByteArray form; // in the document
    };
    const QString fffd(QChar(QChar::ReplacementCharacter));
    const Case cases[] = {
        {"CR", QStringLiteral("a\rb"), QStringLiteral("a\rb"), "a&#13;b"},
        {"TAB", QStringLiteral("a\tb"), QStringLiteral("a\tb"), "a&#9;b"},
        {"CR at the end", QStringLiteral("ab\r"), QStringLiteral("ab\r"), "ab&#13;<"},
        {"U+0001", QStringLiteral("a\u0001b"), "a" + fffd + "b",
         "a\xef\xbf\xbd"
         "b"},
        {"U+001F and U+000B", QStringLiteral("\u001f\u000b"), fffd + fffd, QByteArray()},
        {"U+FFFE", QStringLiteral("a\ufffe"), "a" + fffd, QByteArray()},
        {"lone surrogate", QString(QChar(0xd800)) + "x", fffd + "x", QByteArray()},
        {"surrogate pair", QStringLiteral("\U0001F9EC"), QStringLiteral("\U0001F9EC"),
         QStringLiteral("\U0001F9EC").toUtf8()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(xmlCarried(c.text), c.read) << c.what;
        // The server's answer.
        auto p = protein(c.text, c.text, QStringLiteral("P1"), c.text, QString(), 1);
        const QByteArray xml = toXML(listOf({p}));
        if (!c.form.isEmpty()) {
            EXPECT_TRUE(xml.contains("<name>" + c.form)) << c.what << ": " << xml.constData();
        }
        auto back = read<XMLProteinListTransport>(xml);
        ASSERT_TRUE(back) << c.what;
        EXPECT_EQ(back->getProteinList().front()->getName(), c.read) << c.what;
        EXPECT_EQ(back->getProteinList().front()->getOrganism(), c.read) << c.what;
        // The organism list and the client's request carry the name alike.
        XMLOrganismTransport organisms;
        organisms.setOrganismList({{c.text, 3}});
        auto list = read<XMLOrganismTransport>(toXML(organisms));
        ASSERT_TRUE(list) << c.what;
        EXPECT_EQ(list->getOrganismList().keys(), QStringList{c.read}) << c.what;
        XMLRequest q;
        q.setJob(XMLRequest::getProteinList);
        q.setGenome_name(c.text);
        EXPECT_EQ(requestFromXML(toXML(q)).getGenome_name(), c.read) << c.what;
    }
}

TEST(XMLMapping, ProteinListStreamWritesTheSameDocument)
{
    std::vector<ProteinPtr> list;
    for (int i = 0; i < 3; ++i)
        list.push_back(protein(QStringLiteral("p%1").arg(i), QStringLiteral("n\r%1").arg(i),
                               QStringLiteral("A%1").arg(i), QStringLiteral("Org"),
                               QStringLiteral("mkv"), 1));
    for (const std::size_t n : {std::size_t(0), std::size_t(3)}) {
        QByteArray streamed;
        QBuffer device(&streamed);
        ASSERT_TRUE(device.open(QIODevice::WriteOnly));
        ProteinListStream s(&device);
        for (std::size_t i = 0; i < n; ++i)
            s.add(*list[i]);
        s.finish();
        EXPECT_EQ(streamed, toXML(listOf({list.begin(), list.begin() + std::ptrdiff_t(n)}))) << n;
    }
    // A device that fails is an error, not a short document.
    QBuffer closed;
    ProteinListStream s(&closed);
    EXPECT_THROW(
        {
            s.add(*list[0]);
            s.finish();
        },
        TransportError);
}
