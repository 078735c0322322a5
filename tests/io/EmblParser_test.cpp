#include "ImportTestSupport.h"

#include "base/Parallel.h"
#include "base/ProgressMonitor.h"
#include "base/Prompter.h"
#include "io/AbstractEmblParser.h"
#include "io/EMBLAnalyzer.h"
#include "io/EmblProteinParser.h"
#include "io/LineReader.h"
#include "io/MessageLog.h"
#include "io/ParserListener.h"
#include "model/extProtein.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pelnora;
using namespace pelnora::testsupport;

namespace {

// Records every callback of the base parser as a line of text.
class RecordingEmblParser : public AbstractEmblParser {
  public:
    using AbstractEmblParser::AbstractEmblParser;
    QStringList events;

  protected:
    // Writes areas as in 1..3,c11..13, where c marks the complementary strand; the order of the
    // vector is kept because it is the order of reading.
    static QString areasText(const std::vector<CodingArea> &areas)
    {
        QStringList parts;
        for (const auto &a : areas)
            parts << QStringLiteral("%1%2..%3")
                         .arg(a.isComplement() ? QStringLiteral("c") : QString())
                         .arg(a.getStartPos())
                         .arg(a.getStopPos());
        return parts.join(QLatin1Char(','));
    }
    void startCDSRNA(const QString &key, const std::vector<CodingArea> &areas) override
    {
        events << QStringLiteral("start %1 %2").arg(key, areasText(areas));
    }
    void setTaxonomy(const QString &t) override { events << QStringLiteral("taxonomy ") + t; }
    void setOrganismGroup(int code) override { events << QStringLiteral("group %1").arg(code); }
    void setOrganism(const QString &t) override { events << QStringLiteral("organism ") + t; }
    void setEMBLAccession(const QString &t) override { events << QStringLiteral("accession ") + t; }
    void parsingStopped() override { events << QStringLiteral("stopped"); }
    void endCDSRNA(const QString &key, const std::vector<CodingArea> &) override
    {
        events << QStringLiteral("end ") + key;
    }
    void element(const QString &name, const QString &value) override
    {
        events << QStringLiteral("element %1=%2").arg(name, value);
    }
    void EMBLFeature(const QString &, const QString &) override {}
};

QStringList eventsOf(const QString &text)
{
    RecordingEmblParser p(text);
    p.startParsing();
    return p.events;
}

// Keeps the order of the events. Callers pass the prefix with its trailing blank, so that only
// whole event names match.
QStringList matching(const QStringList &events, const QString &prefix)
{
    QStringList out;
    for (const auto &e : events)
        if (e.startsWith(prefix))
            out << e;
    return out;
}

// DNA as an EMBL sequence section: blocks of 10, 60 per line, position numbers.
QString sequenceSection(const QString &dna)
{
    QString out = QStringLiteral("SQ   Sequence %1 BP;\n").arg(dna.size());
    for (qsizetype i = 0; i < dna.size(); i += 60) {
        QString line = QStringLiteral("    ");
        for (qsizetype j = i; j < std::min(dna.size(), i + 60); j += 10)
            line += QLatin1Char(' ') + dna.mid(j, 10);
        // A full line has 4 blanks and six blocks of 11, together 70 characters, so nothing is
        // padded and the position number stands right behind the last base. A shorter last line is
        // filled up first: 30 bases give 37 characters, padded to 70, then the number 30.
        line = line.leftJustified(70) + QString::number(std::min(dna.size(), i + 60));
        out += line + QLatin1Char('\n');
    }
    return out + QStringLiteral("//\n");
}

// Opens an entry and leaves its feature table open, so a test can append cds() text directly. The
// name goes into both the OS line and the /organism qualifier, since arg() replaces each %1 with
// it.
QString header(const QString &organism = QStringLiteral("Escherichia coli"))
{
    return QStringLiteral("ID   TEST01; SV 1; linear; genomic DNA; STD; PRO; 30 BP.\n"
                          "XX\n"
                          "AC   X00001;\n"
                          "XX\n"
                          "OS   %1\n"
                          "OC   Bacteria; Proteobacteria; Gammaproteobacteria.\n"
                          "XX\n"
                          "FH   Key             Location/Qualifiers\n"
                          "FT   source          1..30\n"
                          "FT                   /organism=\"%1\"\n")
        .arg(organism);
}

// An empty product or translation leaves the qualifier out altogether. The translation is written
// last, so it is the value still being collected when the next feature or the end of the text
// arrives.
QString cds(const QString &location, const QString &product, const QString &translation)
{
    QString out = QStringLiteral("FT   CDS             %1\n").arg(location);
    if (!product.isEmpty())
        out += QStringLiteral("FT                   /product=\"%1\"\n").arg(product);
    if (!translation.isEmpty())
        out += QStringLiteral("FT                   /translation=\"%1\"\n").arg(translation);
    return out;
}

std::vector<ProteinPtr> parse(const QString &text)
{
    EmblProteinParser p(text, nullptr);
    p.start();
    return p.getList();
}

// Casting to a reference throws std::bad_cast when a record is no extProtein, so a wrong type
// cannot pass unnoticed.
const extProtein &ext(const ProteinPtr &p) { return dynamic_cast<const extProtein &>(*p); }

// Same notation as areasText(), but taken from the finished protein, so the location table can be
// compared with it directly.
QString regionsText(const ProteinPtr &p)
{
    QStringList parts;
    for (const auto &a : ext(p).getCodingRegions())
        parts << QStringLiteral("%1%2..%3")
                     .arg(a.isComplement() ? QStringLiteral("c") : QString())
                     .arg(a.getStartPos())
                     .arg(a.getStopPos());
    return parts.join(QLatin1Char(','));
}

// 30 bases: 1-10 atggcgtaac, 11-20 ccgggtttaa, 21-30 agctagctag.
const QString kDna = QStringLiteral("atggcgtaacccgggtttaaagctagctag");

// Lists the scratch files of every process using the temporary folder. Tests therefore compare the
// list before and after and do not expect it to be empty.
QStringList scratchFiles()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("pelnora-dna-*")}, QDir::Files);
}

} // namespace

TEST(EmblParser, LocationsGiveAreasInReadingOrder)
{
    // The areas are expected in the order in which the strand is read. A complement around a join
    // reverses the parts and flips each one: complement(order(1..3,complement(11..13))) gives
    // 11..13 first, forward again after two flips, and then c1..3. The signs < and > are dropped,
    // a single position 5 becomes 5..5, and parts that lie in another entry, such as
    // Z11126.1:5..73, are left out.
    struct Case {
        const char *location;
        const char *areas;
    } cases[] = {
        {"complement(2..4)", "c2..4"},
        {"join(1..3,11..13)", "1..3,11..13"},
        {"order(1..3,11..13)", "1..3,11..13"},
        {"<1..>9", "1..9"},
        {"join(complement(1..3),complement(11..13))", "c1..3,c11..13"},
        {"complement(join(1..3,11..13))", "c11..13,c1..3"},
        {"complement(order(1..3,complement(11..13)))", "11..13,c1..3"},
        {"5", "5..5"},
        {"complement(5)", "c5..5"},
        {"join(1..3,Z11126.1:5..73,11..13)", "1..3,11..13"},
        {"complement(join(Z22175.1:18703..18714,1..3))", "c1..3"},
    };
    for (const auto &c : cases) {
        const auto list = parse(header() + cds(QString::fromLatin1(c.location), "p", "MKV"));
        ASSERT_EQ(list.size(), 1u) << c.location;
        EXPECT_EQ(regionsText(list[0]), QString::fromLatin1(c.areas)) << c.location;
        EXPECT_EQ(list[0]->getAAsequence(), QStringLiteral("mkv")) << c.location;
    }
}

TEST(EmblParser, LocationContinuedAfterCommaOrBracketOnNextLine)
{
    // The first location goes on after a trailing comma, the second one only because a bracket is
    // still open. If either were ended early, the rest would be lost and the areas below would
    // differ.
    const QString text = header() +
                         "FT   CDS             join(1..3,\n"
                         "FT                   11..13,\n"
                         "FT                   21..23)\n"
                         "FT                   /product=\"spliced\"\n"
                         "FT                   /translation=\"MKV\"\n"
                         // closing bracket alone on the next line (no trailing comma)
                         "FT   CDS             join(1..6,7..9\n"
                         "FT                   )\n"
                         "FT                   /product=\"wrapped\"\n"
                         "FT                   /translation=\"MK\"\n";
    const auto list = parse(text);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(regionsText(list[0]), QStringLiteral("1..3,11..13,21..23"));
    EXPECT_EQ(regionsText(list[1]), QStringLiteral("1..6,7..9"));
    EXPECT_EQ(list[1]->getName(), QStringLiteral("wrapped"));
}

TEST(EmblParser, UnusualFeatureLinesDoNotCorruptThePreviousProtein)
{
    // A minus-strand spliced CDS and a single-base feature follow a CDS whose
    // translation is the pending qualifier.
    const QString text = header() + cds("1..9", "first", "MKV") +
                         cds("complement(join(11..13,21..23))", "second", "GGG") +
                         "FT   misc_feature    5\n"
                         "FT                   /product=\"not a protein\"\n"
                         "FT                   /translation=\"WWW\"\n" +
                         cds("complement(join(1..3,11..13))", "", "");
    const auto list = parse(text);
    // Two proteins from four features: the misc_feature is no CDS, so its product and translation
    // must not reach second, and the last CDS has neither a name nor a translation and yields no
    // record.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(namesOf(list), (QStringList{"first", "second"}));
    EXPECT_EQ(sequencesOf(list), (QStringList{"mkv", "ggg"}));
    EXPECT_EQ(regionsText(list[1]), QStringLiteral("c21..23,c11..13"));
}

TEST(EmblParser, QualifierValues)
{
    // Quotes are taken off only at the two ends, so those inside the value stay. A braced tag goes
    // together with the blank before it, which makes kinase {ECO:0000256} plain kinase.
    struct Case {
        const char *what;
        const char *lines;
        const char *expected; // "element name=value"
    } cases[] = {
        {"quoted on one line", "FT                   /product=\"kinase\"\n", "element product=kinase"},
        {"unquoted", "FT                   /codon_start=1\n", "element codon_start=1"},
        {"three lines joined with blanks",
         "FT                   /note=\"one\nFT                   two\nFT                   three\"\n",
         "element note=one two three"},
        {"braced evidence tag removed", "FT                   /product=\"kinase {ECO:0000256}\"\n",
         "element product=kinase"},
        {"closing brace without opening one kept", "FT                   /product=\"kinase}\"\n",
         "element product=kinase}"},
        {"quote inside the value", "FT                   /note=\"a \"b\" c\"\n",
         "element note=a \"b\" c"},
        {"equals sign inside the value", "FT                   /note=\"a=b\"\n", "element note=a=b"},
        {"no value", "FT                   /pseudo\n", "element pseudo="},
        {"empty quotes", "FT                   /pseudo=\"\"\n", "element pseudo="},
    };
    for (const auto &c : cases) {
        const QString text = header() + "FT   CDS             1..9\n" + c.lines;
        testing::internal::CaptureStdout();
        const QStringList events = eventsOf(text);
        testing::internal::GetCapturedStdout();
        // The qualifier under test closes the text, so its element is the last one, whatever the
        // header gave before it.
        EXPECT_EQ(matching(events, "element ").last(), QString::fromLatin1(c.expected)) << c.what;
    }
}

TEST(EmblParser, MissingValuePrintsTheLineNumber)
{
    const QString text = header() +
                         "FT   CDS             1..9\n"
                         "FT                   /pseudo\n"
                         "FT                   /product=\"x\"\n";
    // The line that holds the qualifier, not the one after it.
    const int qualifierLine = static_cast<int>(text.left(text.indexOf("/pseudo")).count('\n')) + 1;
    testing::internal::CaptureStdout();
    eventsOf(text);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Error in EMBL-file ! Line: " + std::to_string(qualifierLine) + "\n");
}

TEST(EmblParser, TranslationsAndNames)
{
    const QString text = header() +
                         "FT   CDS             1..9\n"
                         "FT                   /locus_tag=\"b0001\"\n"
                         "FT                   /product=\"leader peptide\"\n"
                         "FT                   /translation=\"MKR\n"
                         "FT                   ISTT\n"
                         "FT                   GG\"\n"
                         "FT   CDS             1..9\n"
                         "FT                   /product=\"synthase\"\n"
                         "FT                   /gene_synonym=\"syn1\"\n"
                         "FT                   /locus_tag=\"b0002\"\n"
                         "FT                   /translation=\"MKV\"\n"
                         "FT   CDS             1..9\n"
                         "FT                   /gene=\"thrA\"\n"
                         "FT                   /product=\"aspartokinase\"\n"
                         "FT                   /locus_tag=\"b0003\"\n"
                         "FT                   /translation=\"MRV\"\n"
                         "FT   CDS             1..9\n"
                         "FT                   /product=\"no translation\"\n";
    const auto list = parse(text);
    ASSERT_EQ(list.size(), 3u);
    // Lines of a translation are joined without blanks, MKR, ISTT and GG giving mkristtgg, whereas
    // a wrapped note gets a blank at each break. The fourth CDS has no translation and is not in
    // the list.
    EXPECT_EQ(sequencesOf(list), (QStringList{"mkristtgg", "mkv", "mrv"}));
    // locus tag before the product: nothing is displayed as the name yet
    EXPECT_EQ(list[0]->getShortName(), QStringLiteral("leader peptide"));
    EXPECT_EQ(list[0]->getLocusTag(), QStringLiteral("b0001"));
    // synonym after the product becomes the short name; the locus tag then does not
    EXPECT_EQ(list[1]->getShortName(), QStringLiteral("syn1"));
    EXPECT_EQ(list[1]->getLocusTag(), QStringLiteral("b0002"));
    EXPECT_EQ(list[2]->getShortName(), QStringLiteral("thrA"));
    for (const auto &p : list) {
        EXPECT_EQ(p->getOrganism(), QStringLiteral("Escherichia coli"));
        EXPECT_EQ(p->getDataSource(), Protein::DATABASE_TREMBL);
        EXPECT_GT(p->getMass(), 18.1f);
        EXPECT_EQ(ext(p).getOrganismGroup(), extProtein::GRAMN);
    }
}

TEST(EmblParser, CrossReferencesSetTheAccession)
{
    // The text before the colon has to be one of the known database names as a whole:
    // UniProtKB/Swiss-Prot and x Swiss-Prot set nothing, although they end in a known one. A later
    // match replaces an earlier one, so P8 gives way to Q9, and GOA is passed over.
    struct Case {
        const char *xrefs;
        const char *accession;
    } cases[] = {
        {"UniProt/Swiss-Prot:P00001", "P00001"},
        {"SPTREMBL:Q1", "Q1"},
        {"UniProt/TrEMBL:Q2", "Q2"},
        {"SWISS-PROT:P3", "P3"},
        {"TrEMBL:Q4", "Q4"},
        {"Swiss-Prot:P5", "P5"},
        {"GOA:P6|UniProt/Swiss-Prot:P7", "P7"},
        {"Swiss-Prot:P8|TrEMBL:Q9", "Q9"},
        {"UniProtKB/Swiss-Prot:P10", ""},
        {"x Swiss-Prot:P11", ""},
    };
    for (const auto &c : cases) {
        QString text = header() + "FT   CDS             1..9\n";
        for (const auto &x : QString::fromLatin1(c.xrefs).split(QLatin1Char('|')))
            text += QStringLiteral("FT                   /db_xref=\"%1\"\n").arg(x);
        text += "FT                   /translation=\"MKV\"\n";
        const auto list = parse(text);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0]->getAccNo(), QString::fromLatin1(c.accession)) << c.xrefs;
    }
}

TEST(EmblParser, OrganismGroupFromTaxonomyLines)
{
    // Proteobacteria decide for group 1 even when Firmicutes, alone a sign of group 0, appear on
    // the same line. A lineage that matches nothing causes no callback at all, which differs from
    // reporting some default group.
    struct Case {
        const char *line;
        int group; // -1: none reported
    } cases[] = {
        {"OC   Bacteria; Proteobacteria; Firmicutes.", 1},
        {"OC   Bacteria; Cyanobacteria.", 1},
        {"OC   Bacteria; Deinococcus-Thermus.", 1},
        {"OC   Bacteria; Firmicutes; Bacilli.", 0},
        {"OC   Bacteria; Actinobacteria.", 0},
        {"OC   Archaea; Euryarchaeota.", 3},
        {"OC   Eukaryota; Metazoa.", 2},
        {"OC   Viruses; dsDNA viruses.", 4},
        {"OC   Eubacteria; Chlamydiales; Chlamydiaceae.", -1},
    };
    for (const auto &c : cases) {
        const QStringList groups = matching(eventsOf(QString::fromLatin1(c.line) + "\n"), "group ");
        if (c.group < 0)
            EXPECT_TRUE(groups.isEmpty()) << c.line;
        else
            EXPECT_EQ(groups, QStringList{QStringLiteral("group %1").arg(c.group)}) << c.line;
    }
}

TEST(EmblParser, TaxonomyOrganismAndAccessionLines)
{
    const QString text = "ID   X; SV 1\n"
                         "AC   X00001; X00002;\n"
                         "OS   Escherichia coli\n"
                         "OS   K-12\n"
                         "OC   Bacteria; Proteobacteria;\n"
                         "OC   Enterobacteriaceae.\n"
                         "OC\n"
                         "FT   source          1..30\n"
                         "FT                   /organism=\"Escherichia coli\"\n"
                         "//\n"
                         "OS   Other organism\n"
                         "FT   source          1..30\n"
                         "FT                   /organism=\"Other\"\n";
    const QStringList events = eventsOf(text);
    EXPECT_EQ(matching(events, "group "), QStringList{"group 1"});
    // Lines of one lineage are joined without a blank and lose the final full stop. The bare OC
    // line gives a second, empty event.
    EXPECT_EQ(matching(events, "taxonomy "),
              (QStringList{"taxonomy Bacteria; Proteobacteria;Enterobacteriaceae", "taxonomy "}));
    // OS lines, in contrast, are joined with a blank. Nothing is reported for the organism of the
    // entry after the closing line, neither from its OS line nor from /organism.
    EXPECT_EQ(matching(events, "organism "), QStringList{"organism Escherichia coli K-12"});
    EXPECT_EQ(matching(events, "accession "), QStringList{"accession X00001; X00002;"});
    EXPECT_EQ(events.last(), QStringLiteral("stopped"));
    // every feature is ended before the next one starts, the last one at the end
    EXPECT_EQ(matching(events, "end "), (QStringList{"end source", "end source"}));
}

TEST(EmblParser, DnaOfCodingRegions)
{
    QTemporaryDir dir;
    const QString text = header() + cds("2..4", "plain", "M") + cds("complement(2..4)", "minus", "M") +
                         cds("join(1..3,11..13)", "joined", "M") +
                         cds("complement(join(1..3,11..13))", "minus joined", "M") +
                         cds("join(complement(1..3),complement(11..13))", "each minus", "M") +
                         cds("join(1..3,Z11126.1:5..73)", "remote part", "M") +
                         cds("28..33", "beyond the end", "M") + "XX\n" +
                         sequenceSection(kDna);
    const QString path = writeFile(dir, "dna.embl", text.toUtf8());
    EmblProteinParser p(QFileInfo(path), nullptr);
    testing::internal::CaptureStderr();
    p.start();
    const std::string err = testing::internal::GetCapturedStderr();
    const auto &list = p.getList();
    ASSERT_EQ(list.size(), 7u);
    // Positions count from 1 and include both ends: 2..4 of atggcg is tgg, and its reverse
    // complement cca. For the join, atg and ccg give ATGCCG, and the complement around it CGGCAT;
    // complements inside the join are turned one by one, cat and then cgg. A region with a part in
    // another entry or reaching beyond base 30 gets no DNA at all, not a shortened piece.
    const QStringList expected{"TGG", "CCA", "ATGCCG", "CGGCAT", "CATCGG", "", ""};
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(ext(list[i]).getDNASequence(), expected[static_cast<qsizetype>(i)])
            << list[i]->getName().toStdString();
    // The local part of the location is still listed, although no DNA was cut for it.
    EXPECT_EQ(regionsText(list[5]), QStringLiteral("1..3"));
    EXPECT_NE(err.find("IOException:"), std::string::npos);
    EXPECT_EQ(p.getRevComplement(QStringLiteral("acgtn")), QStringLiteral("NACGT"));
}

TEST(EmblParser, DnaOfRegionsInAnyOrderAcrossALongSequence)
{
    // Regions far apart, asked for backwards, and one longer than any read
    // block of the scratch file.
    QString dna(700000, Qt::Uninitialized);
    // A fixed seed gives the same bases on each run. The unsigned arithmetic wraps around by
    // definition, and bits 16 and 17 choose the letter because the lowest bits of such a generator
    // repeat after a few steps.
    quint32 seed = 12345;
    for (QChar &c : dna) {
        seed = seed * 1103515245u + 12345u;
        c = QLatin1Char("acgt"[(seed >> 16) & 3]);
    }
    // Turns positions counted from 1, both ends included, into an index and a length: 1..9 becomes
    // mid(0, 9).
    auto upperPart = [&](int start, int stop) { return dna.mid(start - 1, stop - start + 1).toUpper(); };
    QTemporaryDir dir;
    const QString text = header() + cds("650001..650012", "end", "M") + cds("1..9", "start", "M") +
                         cds("100..400000", "long", "M") +
                         cds("complement(join(699990..700000,5..7))", "both ends", "M") +
                         sequenceSection(dna);
    const QString path = writeFile(dir, "long.embl", text.toUtf8());
    EmblProteinParser p(QFileInfo(path), nullptr);
    p.start();
    const auto &list = p.getList();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(ext(list[0]).getDNASequence(), upperPart(650001, 650012));
    EXPECT_EQ(ext(list[1]).getDNASequence(), upperPart(1, 9));
    EXPECT_EQ(ext(list[2]).getDNASequence(), upperPart(100, 400000));
    // The parts are put together in the order of the join, 11 bases from the end and then 3 from
    // near the start, and only this whole is reversed and complemented.
    EXPECT_EQ(ext(list[3]).getDNASequence(),
              p.getRevComplement(dna.mid(699989, 11) + dna.mid(4, 3)));
}

TEST(EmblParser, SequenceLinesKeepEveryCharacterButBlanksAndDigits)
{
    // Long runs without blanks, punctuation below the digits, tabs and
    // characters outside ASCII.
    QTemporaryDir dir;
    // The first line holds 32 bases and the second adds ac*-.gt as 33 to 39. The character outside
    // ASCII comes after those, beyond the end of the CDS at 39. Numbers and tabs must not count as
    // bases, or the positions behind them would shift.
    const QByteArray section = "SQ   Sequence 40 BP;\n"
                               "     acgtacgtacgtacgtacgtnnnnnnnnrykm 32\n"
                               "\tac*-.g\tt\xc3\xa9 40\n"
                               "//\n";
    const QString path =
        writeFile(dir, "odd.embl", header().toUtf8() + "FT   CDS             1..39\n"
                                   "FT                   /translation=\"M\"\n" + section);
    EmblProteinParser p(QFileInfo(path), nullptr);
    p.start();
    ASSERT_EQ(p.getList().size(), 1u);
    EXPECT_EQ(ext(p.getList()[0]).getDNASequence(),
              QStringLiteral("ACGTACGTACGTACGTACGTNNNNNNNNRYKMAC*-.GT"));
    // Bases 33 to 38 are AC*-.G; reversed they read G.-*CA, and complementing the letters gives
    // C.-*GT. Signs without a partner stay as they are.
    EXPECT_EQ(p.getDNASequence(33, 38, true), QStringLiteral("C.-*GT"));
}

TEST(EmblParser, EachEntryTakesDnaFromItsOwnSequence)
{
    QTemporaryDir dir;
    const QString second = QStringLiteral("ttttttttttggggggggggcccccccccc");
    // In each entry the sequence comes after the features that refer to it, so regions can be cut
    // only once it has been read, and the next entry's bases must not take its place. Both entries
    // count from 1, and a mix-up would give ATG for the second one.
    const QString text = header() + cds("1..3", "first entry", "M") + sequenceSection(kDna) +
                         header() + cds("1..3", "second entry", "M") +
                         cds("complement(28..30)", "second entry end", "M") +
                         sequenceSection(second);
    const QString path = writeFile(dir, "two.embl", text.toUtf8());
    EmblProteinParser p(QFileInfo(path), nullptr);
    p.start();
    const auto &list = p.getList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(ext(list[0]).getDNASequence(), QStringLiteral("ATG"));
    EXPECT_EQ(ext(list[1]).getDNASequence(), QStringLiteral("TTT"));
    EXPECT_EQ(ext(list[2]).getDNASequence(), QStringLiteral("GGG"));
}

TEST(EmblParser, ScratchFileIsPrivateAndRemoved)
{
    QTemporaryDir dir;
    const QString other = QStringLiteral("ccccccccccaaaaaaaaaatttttttttt");
    const QString a = writeFile(dir, "a.embl", (header() + sequenceSection(kDna)).toUtf8());
    const QString b = writeFile(dir, "b.embl", (header() + sequenceSection(other)).toUtf8());
    const QStringList before = scratchFiles();
    {
        // Both parsers are alive at once and asked in turn, so a shared scratch file would give
        // one the bases of the other. getDNASequence() works here without start(), and leaving the
        // block destroys both parsers before the folder is listed again.
        EmblProteinParser pa{QFileInfo(a)};
        EmblProteinParser pb{QFileInfo(b)};
        EXPECT_EQ(pa.getDNASequence(1, 3, false), QStringLiteral("ATG"));
        EXPECT_EQ(pb.getDNASequence(1, 3, false), QStringLiteral("CCC"));
        EXPECT_EQ(pa.getDNASequence(11, 13, true), QStringLiteral("CGG"));
        EXPECT_EQ(pb.getDNASequence(28, 30, false), QStringLiteral("TTT"));
    }
    EXPECT_EQ(scratchFiles(), before);
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("dna.tmp")));

    const QString c = writeFile(dir, "c.embl", (header() + cds("1..3", "x", "M") + sequenceSection(kDna)).toUtf8());
    EmblProteinParser pc{QFileInfo(c)};
    pc.start();
    EXPECT_EQ(scratchFiles(), before); // removed when start() is done
    // The record keeps its DNA after the scratch file is gone.
    EXPECT_EQ(ext(pc.getList()[0]).getDNASequence(), QStringLiteral("ATG"));
}

TEST(EmblParser, UnwritableScratchFolderLeavesTheRecordsWithoutDna)
{
    QTemporaryDir dir;
    const QString text = header() + cds("1..3", "a", "M") + cds("4..6", "b", "M") +
                         sequenceSection(kDna);
    const QString path = writeFile(dir, "dna.embl", text.toUtf8());
    // A temporary folder that is a plain file: no scratch file can be made.
    const QString notAFolder = writeFile(dir, "not-a-folder", QByteArray("x"));
    const QByteArray oldTmp = qgetenv("TMPDIR");
    // On Unix, Qt takes the temporary folder from TMPDIR. It is put back right after the run, so
    // later tests can write there again; dir was created before the change and is not affected.
    qputenv("TMPDIR", notAFolder.toLocal8Bit());
    EmblProteinParser p(QFileInfo(path), nullptr);
    testing::internal::CaptureStderr();
    p.start();
    const std::string err = testing::internal::GetCapturedStderr();
    // A variable that was not set gives a null array, while an empty one does not, so the old
    // state is restored exactly.
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
    const auto &list = p.getList();
    ASSERT_EQ(list.size(), 2u); // the records are kept
    EXPECT_TRUE(ext(list[0]).getDNASequence().isEmpty());
    EXPECT_TRUE(ext(list[1]).getDNASequence().isEmpty());
    // told once, not once per record
    EXPECT_EQ(err.rfind("IOException:"), 0u) << err;
}

TEST(EmblParser, TextSourceHasNoDna)
{
    const auto list = parse(header() + cds("1..3", "x", "M") + sequenceSection(kDna));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(ext(list[0]).getDNASequence().isEmpty());
}

TEST(EmblParser, ProgressNotesAndMaximum)
{
    QString text = header();
    // The CDS with i == 3 gets no translation and is dropped, which leaves 11 of 12.
    for (int i = 0; i < 12; ++i)
        text += cds("1..9", QStringLiteral("p%1").arg(i), i == 3 ? QString() : QStringLiteral("MKV"));
    // One long line of blanks makes the text big enough for a maximum of at least 20, since that
    // is the length divided by 2000.
    text += QString(40000, QLatin1Char(' ')) + "\n";
    RecordingProgressMonitor monitor;
    EmblProteinParser p(text, nullptr);
    p.setProgressMonitor(&monitor);
    p.start();
    EXPECT_EQ(p.getList().size(), 11u);
    EXPECT_EQ(monitor.maximum, text.size() / 2000);
    // A note is due at every tenth protein, counted from 0, so 11 proteins give two.
    EXPECT_EQ(monitor.notes, (QStringList{"Imported Proteins: 0", "Imported Proteins: 10"}));
    EXPECT_EQ(monitor.progress, 11);
}

TEST(EmblParser, MissingFileIsReported)
{
    const QString path = QStringLiteral("/nonexistent/folder/x.embl");
    {
        // With an acceptor the error is shown as a message with the acceptor's component as
        // parent; the parser further down has none and prints to standard error instead.
        ScopedScriptedPrompter prompter;
        RecordingAcceptor acceptor;
        EmblProteinParser p(QFileInfo(path), &acceptor);
        p.start();
        EXPECT_TRUE(p.getList().empty());
        ASSERT_EQ(prompter->shown.size(), 1);
        EXPECT_EQ(prompter->shown[0].title, QStringLiteral("IO-Error"));
        EXPECT_TRUE(prompter->shown[0].text.startsWith("Error reading EMBL-file: " + path))
            << prompter->shown[0].text.toStdString();
        EXPECT_EQ(prompter->shown[0].parent, &acceptor.component);
    }
    EmblProteinParser quiet{QFileInfo(path)};
    testing::internal::CaptureStderr();
    quiet.start();
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("IOException: ", 0), 0u);
}

// A file that ends inside an entry (no "//" after it) is read as far as it
// goes: the pending qualifier and the last feature are completed, every
// record keeps the DNA that was read, and one warning names the file and
// the entry. A position beyond the DNA that was read is told as always.
TEST(EmblParser, FileEndingInsideAnEntryIsReadAsFarAsItGoes)
{
    const QString first = cds("1..9", "first", "MKV");
    const QString second = cds("11..19", "second", "MAL");
    const QString complete = header() + first + second + "XX\n" + sequenceSection(kDna);
    const QString noEnd = complete.left(complete.lastIndexOf("//"));
    const QString secondEntry = header().replace("TEST01", "TEST02") + second + sequenceSection(kDna);
    const QString dnaLine = sequenceSection(kDna).section('\n', 1, 1);
    const struct {
        const char *what;
        QString text;
        QStringList names;
        QString lastSequence;
        QStringList dna;
        const char *entry; // named in the warning; null: no warning
        bool outside;      // a position beyond the DNA read is told
    } cases[] = {
        {"complete", complete, {"first", "second"}, "mal", {"ATGGCGTAA", "CCGGGTTTA"}, nullptr, false},
        {"no \"//\" at the end", noEnd, {"first", "second"}, "mal", {"ATGGCGTAA", "CCGGGTTTA"},
         "TEST01", false},
        {"second entry without \"//\"", complete + secondEntry.left(secondEntry.lastIndexOf("//")),
         {"first", "second", "second"}, "mal", {"ATGGCGTAA", "CCGGGTTTA", "CCGGGTTTA"}, "TEST02", false},
        {"cut inside the sequence", noEnd.left(noEnd.indexOf(dnaLine) + 20),
         {"first", "second"}, "mal", {"ATGGCGTAA", ""}, "TEST01", true},
        {"cut inside the feature table", header() + first + second, {"first", "second"}, "mal",
         {"", ""}, "TEST01", true},
        {"cut inside a translation", header() + first + second.left(second.size() - 3),
         {"first", "second"}, "ma", {"", ""}, "TEST01", true},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        const QString path = writeFile(dir, "cut.embl", c.text.toUtf8());
        EmblProteinParser p{QFileInfo(path)};
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        p.start();
        testing::internal::GetCapturedStdout();
        const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
        EXPECT_EQ(namesOf(p.getList()), c.names) << c.what;
        EXPECT_TRUE(p.getReadError().isEmpty()) << c.what;
        ASSERT_EQ(p.getList().size(), static_cast<std::size_t>(c.dna.size())) << c.what;
        EXPECT_EQ(p.getList().back()->getAAsequence(), c.lastSequence) << c.what;
        for (qsizetype i = 0; i < c.dna.size(); ++i)
            EXPECT_EQ(ext(p.getList()[static_cast<std::size_t>(i)]).getDNASequence(), c.dna[i])
                << c.what << " " << i;
        const QString warning = c.entry ? path + " ends inside entry " + c.entry +
                                              " (no \"//\" after it): the entry is read as far as it goes"
                                        : QString();
        EXPECT_EQ(p.getReadWarning(), warning) << c.what;
        EXPECT_EQ(err.count("Warning: "), c.entry ? 1 : 0) << c.what << ": " << err.toStdString();
        if (c.entry) {
            EXPECT_TRUE(err.contains("Warning: " + warning + "\n")) << c.what << ": " << err.toStdString();
        }
        EXPECT_EQ(err.contains("is outside the sequence"), c.outside) << c.what << ": " << err.toStdString();

        // Without the DNA: the same records and the same messages, no DNA.
        EmblProteinParser bare{QFileInfo(path)};
        bare.setKeepDNA(false);
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        bare.start();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(QString::fromStdString(testing::internal::GetCapturedStderr()), err) << c.what;
        EXPECT_EQ(namesOf(bare.getList()), c.names) << c.what;
        ASSERT_EQ(bare.getList().size(), p.getList().size()) << c.what;
        for (std::size_t i = 0; i < bare.getList().size(); ++i) {
            EXPECT_EQ(bare.getList()[i]->getAAsequence(), p.getList()[i]->getAAsequence()) << c.what;
            EXPECT_EQ(ext(bare.getList()[i]).getDNASequence(), "") << c.what << " " << i;
        }
        EXPECT_EQ(bare.getReadWarning(), warning) << c.what;
    }
    // A caller that reports itself gets the warning without a print.
    const QString path = writeFile(dir, "cut.embl", noEnd.toUtf8());
    EmblProteinParser quiet{QFileInfo(path)};
    quiet.setPrintReadErrors(false);
    testing::internal::CaptureStderr();
    quiet.start();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(quiet.getReadWarning().isEmpty());
}

// A file read in pieces on several cores gives the records, organism,
// group, warnings and messages (in their order) of one pass, also where an
// entry has errors, where a piece would read differently on its own (the
// one pass is then taken) and where a read fails.
TEST(EmblParser, PiecesReadAsOnePass)
{
    const auto entry = [](const QString &id, const QString &os, const QString &oc,
                          const QString &features) {
        QString out = QStringLiteral("ID   %1; SV 1; linear; genomic DNA; STD; PRO; 30 BP.\nXX\n").arg(id);
        if (!os.isEmpty())
            out += QStringLiteral("OS   %1\n").arg(os);
        if (!oc.isEmpty())
            out += QStringLiteral("OC   %1\n").arg(oc);
        return out + QStringLiteral("XX\nFH   Key             Location/Qualifiers\n"
                                    "FT   source          1..30\n"
                                    "FT                   /organism=\"x\"\n") +
               features + sequenceSection(kDna);
    };
    const QString proteo = QStringLiteral("Bacteria; Proteobacteria.");
    const QString firmi = QStringLiteral("Bacteria; Firmicutes.");
    const QString empty = QStringLiteral("FT                   /note=\n");
    const QString a = entry("E1", "Escherichia coli", proteo, cds("1..9", "a1", "MKV") + empty +
                                                            cds("11..19", "a2", "MAL"));
    const QString outside = entry("E2", "Other name", firmi, cds("20..40", "b1", "MKW") + empty);
    const QString inherits = entry("E3", "", "", cds("complement(1..9)", "c1", "MCC") + empty);
    const QString plain = entry("E4", "", proteo, cds("join(1..3,7..12)", "d1", "MDD"));
    const QString endsWithEmpty = entry("E5", "", firmi, cds("4..9", "e1", "MEE") + empty);
    const QString tooLarge = entry("E6", "", proteo, cds("1..2147483648", "f1", "MFF"));
    // A qualifier before any feature key belongs to the feature before.
    QString orphans;
    for (int i = 0; i < 40; ++i)
        orphans += QStringLiteral("ID   E7; SV 1; linear; genomic DNA; STD; PRO; 30 BP.\n"
                                  "FT                   /product=\"orphan %1\"\n")
                       .arg(i) +
                   sequenceSection(kDna);
    // Long entries, read in pieces that start at their feature keys: the
    // intervals are checked against the sequence of their own entry (the
    // second is twice as long), and a location is continued on a line
    // that looks like a feature key.
    const auto longEntry = [&](const QString &id, const QString &dna, bool continued) {
        QString features;
        for (int i = 0; i < 40; ++i) {
            const QString location = i % 5 == 0 ? QStringLiteral("40..50") : QStringLiteral("1..9");
            if (continued && i % 2 == 0)
                features += QStringLiteral("FT   CDS             join(1..3,\nFT   gene            %1)\n")
                                .arg(location);
            else
                features += QStringLiteral("FT   CDS             %1\n").arg(location);
            features += QStringLiteral("FT                   /product=\"%1-%2\"\n").arg(id).arg(i);
            if (i % 7 == 0)
                features += empty;
            features += QStringLiteral("FT                   /translation=\"MK%1\"\n").arg(i);
        }
        QString out = entry(id, "", "", features);
        return out.replace(sequenceSection(kDna), sequenceSection(dna));
    };
    QString longEntries = entry("L0", "Escherichia coli", proteo, cds("1..9", "l0", "MLL")) +
                          longEntry("L1", kDna, false) + longEntry("L2", kDna + kDna, true) +
                          longEntry("L3", kDna, true);
    longEntries.chop(QStringLiteral("//\n").size());
    QString noOrganism = a;
    noOrganism.remove(QStringLiteral("OS   Escherichia coli\n"));
    const QString many = a + outside + inherits + plain + endsWithEmpty + a + outside + plain;
    QString crlf = many;
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    QString truncated = many + endsWithEmpty;
    truncated.chop(QStringLiteral("//\n").size());
    // Entries after "//" that start with a byte-order mark, which is then
    // part of the "ID" line: the last one, cut off, is not named.
    QString marked = many + (QStringLiteral("\uFEFF") + plain).repeated(10);
    marked.chop(QStringLiteral("//\n").size());
    const struct {
        const char *what;
        QString text;
        bool inPieces; // false: a piece would read differently, or a read fails
    } cases[] = {
        {"messages and groups in several entries", many, true},
        {"CRLF lines", crlf, true},
        {"last entry cut off", truncated, true},
        {"byte-order marks after \"//\"", marked, true},
        {"long entries, the last cut off", longEntries, true},
        {"a position too large in a later entry", many + tooLarge + many, false},
        {"qualifiers before the first feature of entries", many + orphans, false},
        {"no organism in the first entries", noOrganism.repeated(30) + many + many, false},
    };

    struct Read {
        QStringList records;
        QString organism, error, warning, out, err;
        int group = 0;
        bool inPieces = false;
    };
    const auto read = [](const QString &path, std::int64_t pieceBytes) {
        EmblProteinParser p{QFileInfo(path)};
        p.setKeepDNA(false);
        p.setPieceBytes(pieceBytes);
        MessageLog log;
        p.setMessageLog(&log);
        p.start();
        Read r;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        log.replay();
        r.out = QString::fromStdString(testing::internal::GetCapturedStdout());
        r.err = QString::fromStdString(testing::internal::GetCapturedStderr());
        for (const ProteinPtr &record : p.getList())
            r.records << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                             .arg(record->getName(), record->getShortName(), record->getOrganism(),
                                  record->getAAsequence(), regionsText(record))
                             .arg(ext(record).getOrganismGroup())
                             .arg(double(record->getIEP()), 0, 'g', 9)
                             .arg(double(record->getMass()), 0, 'g', 9)
                             .arg(ext(record).getDNASequence());
        r.organism = p.getOrganism();
        r.group = p.getOrganismGroup();
        r.error = p.getReadError();
        r.warning = p.getReadWarning();
        r.inPieces = p.readInPieces();
        return r;
    };

    QTemporaryDir dir;
    for (const auto &c : cases) {
        const QString path = writeFile(dir, "pieces.embl", c.text.toUtf8());
        const Read whole = read(path, 0);
        EXPECT_FALSE(whole.inPieces) << c.what;
        EXPECT_FALSE(whole.records.isEmpty()) << c.what;
        // Other numbers of pieces start them at other lines.
        for (int threads : {2, 3, 4, 5, 7, 8, 11}) {
            setParallelThreads(threads);
            const Read pieces = read(path, 1);
            setParallelThreads(0);
            const std::string what = std::string(c.what) + ", " + std::to_string(threads) + " pieces";
            EXPECT_EQ(pieces.inPieces, c.inPieces) << what;
            EXPECT_EQ(pieces.records, whole.records) << what;
            EXPECT_EQ(pieces.organism, whole.organism) << what;
            EXPECT_EQ(pieces.group, whole.group) << what;
            EXPECT_EQ(pieces.error, whole.error) << what;
            EXPECT_EQ(pieces.warning, whole.warning) << what;
            EXPECT_EQ(pieces.out, whole.out) << what;
            EXPECT_EQ(pieces.err, whole.err) << what;
        }
    }

    // The fixtures hold what they are made to show.
    const QString path = writeFile(dir, "pieces.embl", longEntries.toUtf8());
    const Read r = read(path, 1);
    EXPECT_TRUE(r.out.contains("Error in EMBL-file ! Line: ")) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("is outside the sequence")) << r.err.toStdString();
    EXPECT_FALSE(r.warning.isEmpty());
    EXPECT_EQ(r.organism, "Escherichia coli");
}

// Positions that do not fit 32 bits stop the import with the file, the line
// and the entry instead of vanishing from the protein.
TEST(EmblParser, PositionsBeyond32BitsAreReported)
{
    QTemporaryDir dir;
    // 2147483648 is 2^31, one more than a signed 32-bit number can hold. It stands in the second
    // part of a join, where dropping just that part would leave a plausible but wrong protein with
    // 1..3.
    const QString text = header() + cds("1..9", "before", "MKV") +
                         cds("join(1..3,2147483648..2147483650)", "huge", "MKV") +
                         cds("11..19", "after", "MKV") + "//\n";
    const QString path = writeFile(dir, "huge.embl", text.toUtf8());
    const int line = static_cast<int>(text.left(text.indexOf("2147483648")).count('\n')) + 1;
    EmblProteinParser p{QFileInfo(path)};
    testing::internal::CaptureStderr();
    p.start();
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    // Reading stops at the bad position: huge is not kept and after does not get into the list,
    // but before was already complete.
    EXPECT_EQ(namesOf(p.getList()), QStringList{"before"});
    EXPECT_TRUE(err.contains(QString("%1: line %2: a position of entry TEST01 is 2147483648 or more")
                                 .arg(path)
                                 .arg(line)))
        << err.toStdString();
    // The largest 32-bit position is still an interval of the record.
    const auto list = parse(header() + cds("2147483640..2147483647", "edge", "M"));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(regionsText(list[0]), QStringLiteral("2147483640..2147483647"));
}

// A location nested far deeper than the call stack could follow is read
// like any other.
TEST(EmblParser, DeeplyNestedLocationIsRead)
{
    // Each complement flips the strand, so 60000 of them cancel out and 60001 leave one, giving
    // c2..4. The opening text alone takes 11 characters per level, about 660000 in all.
    for (const int depth : {60000, 60001}) {
        QString location;
        for (int i = 0; i < depth; ++i)
            location += "complement(";
        location += "2..4";
        location += QString(depth, QLatin1Char(')'));
        const auto list = parse(header() + cds(location, "deep", "M"));
        ASSERT_EQ(list.size(), 1u) << depth;
        EXPECT_EQ(regionsText(list[0]), depth % 2 ? QString("c2..4") : QString("2..4")) << depth;
    }
}

// A line is kept up to a limit: longer sequence lines stream into the DNA,
// any other line that long stops the import with the file and the line.
TEST(EmblParser, OverlongLinesStreamOnlyInTheSequence)
{
    QTemporaryDir dir;
    // More than twice the limit, so no single kept piece can hold both the first and the last
    // bases of the line.
    const qsizetype longer = LineReader::MAX_LINE_LENGTH * 2 + 17;
    QString bases(longer, QLatin1Char('c'));
    bases.replace(0, 9, QStringLiteral("atggcgtaa"));
    // The second CDS covers the last three bases, longer - 2 to longer. If any bases got lost
    // while streaming, this region would pass the end of the sequence and get no DNA instead of
    // CCC.
    const QString oneLine = header() + cds("1..9", "start", "MA") +
                            cds(QString("%1..%2").arg(longer - 2).arg(longer), "end", "M") +
                            "XX\nSQ   Sequence\n     " + bases + "\n//\n";
    const QString streamed = writeFile(dir, "long-sequence.embl", oneLine.toUtf8());
    EmblProteinParser p{QFileInfo(streamed)};
    testing::internal::CaptureStderr();
    p.start();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(p.getList().size(), 2u);
    EXPECT_EQ(ext(p.getList()[0]).getDNASequence(), QStringLiteral("ATGGCGTAA"));
    EXPECT_EQ(ext(p.getList()[1]).getDNASequence(), QStringLiteral("CCC"));

    // The feature still open at the bad line ("later") is dropped.
    const QString junk = header() + cds("1..9", "start", "MA") + cds("1..9", "later", "M") +
                         "CC   " + QString(longer, QLatin1Char('x')) + "\n//\n";
    const QString refused = writeFile(dir, "long-comment.embl", junk.toUtf8());
    const int line = static_cast<int>(junk.left(junk.indexOf("CC   ")).count('\n')) + 1;
    EmblProteinParser q{QFileInfo(refused)};
    testing::internal::CaptureStderr();
    q.start();
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(err.contains(QString("%1: line %2 is longer than %3 bytes")
                                 .arg(refused)
                                 .arg(line)
                                 .arg(LineReader::MAX_LINE_LENGTH)))
        << err.toStdString();
    EXPECT_EQ(namesOf(q.getList()), QStringList{"start"});
}

// The pre-scan reads the same lines again: only the import tells them.
TEST(EmblParser, PreScanDoesNotRepeatTheLineMessages)
{
    const QString text = header() + "FT   CDS             1..9\nFT                   /pseudo\n";
    testing::internal::CaptureStdout();
    EMBLAnalyzer analyzer(text);
    // Asking for the count starts the parsing, so this has to come before the captured text is
    // fetched.
    EXPECT_EQ(analyzer.getProteinCount(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(EmblParser, RunHandsTheListToTheAcceptor)
{
    RecordingAcceptor acceptor;
    RecordingProgressMonitor monitor;
    EmblProteinParser p(header() + cds("1..9", "x", "MKV"), &acceptor);
    p.setProgressMonitor(&monitor);
    // Unlike the calls of start() above, run() is expected to pass the list on to the acceptor and
    // to close the monitor.
    p.run();
    ASSERT_TRUE(acceptor.list);
    EXPECT_EQ(acceptor.list->getSize(), 1);
    EXPECT_TRUE(monitor.closed);
    EXPECT_TRUE(acceptor.waitingCalls.isEmpty());
}

namespace {
class Listener : public ParserListener {
  public:
    // Holds one entry per call, so a test sees both the result and a call too many.
    QList<bool> calls;
    void parsingFinished(bool ok) override { calls << ok; }
};
} // namespace

TEST(EmblAnalyzer, CountsCdsAndRecordsOrganism)
{
    // replace() minds the case, so Gammaproteobacteria stays in the OC line; the group is still
    // expected to be 0, that of Firmicutes.
    const QString text = header("Bacillus subtilis").replace("Proteobacteria", "Firmicutes") +
                         cds("1..9", "a", "MKV") + cds("complement(join(1..3,4..6))", "b", "") +
                         cds("1..9", "c", "MKV");
    EMBLAnalyzer a(text);
    Listener l;
    a.setParserListener(&l);
    a.run();
    EXPECT_EQ(l.calls, QList<bool>{true});
    // The CDS without a translation counts here, while the protein parser leaves such a record
    // out.
    EXPECT_EQ(a.getProteinCount(), 3);
    EXPECT_EQ(a.getOrganism(), QStringLiteral("Bacillus subtilis"));
    EXPECT_EQ(a.getOrganismGroup(), 0);

    EMBLAnalyzer lazy(text);
    EXPECT_EQ(lazy.getOrganismGroup(), 0); // parses on first use
    EXPECT_EQ(lazy.getProteinCount(), 3);  // and only once
}

TEST(EmblAnalyzer, ReadErrorIsReportedOnce)
{
    EMBLAnalyzer a{QFileInfo(QStringLiteral("/nonexistent/x.embl"))};
    Listener l;
    a.setParserListener(&l);
    testing::internal::CaptureStderr();
    a.run();
    EXPECT_EQ(l.calls, QList<bool>{false});
    // After a failed read the getters still answer, with -1 for the count, 5 for the group and a
    // null organism.
    EXPECT_EQ(a.getProteinCount(), -1);
    EXPECT_EQ(a.getOrganismGroup(), 5);
    EXPECT_TRUE(a.getOrganism().isNull());
    testing::internal::GetCapturedStderr();
}

TEST(EmblParser, MalformedInputNeverFails)
{
    // Broken input ends the record where it breaks: a CDS keeps what was read
    // of it, nothing is made up, and no input throws.
    const struct {
        const char *what;
        const char *in;
        const char *proteins; // sequence|regions per protein, ";"-joined
        const char *events;
    } cases[] = {
        {"empty", "", "", "stopped"},
        {"blank lines", "\n\n\n", "", "stopped"},
        {"ends inside a location", "FT   CDS             join(1..3,\n", "",
         "start CDS 1..3;end CDS;stopped"},
        {"unclosed translation", "FT   CDS             1..9\nFT                   /translation=\"MKV",
         "mkv|1..9", "start CDS 1..9;element translation=MKV;end CDS;stopped"},
        {"reversed location", "FT   CDS             9..1\nFT                   /translation=\"MKV\"\n",
         "mkv|9..1", "start CDS 9..1;element translation=MKV;end CDS;stopped"},
        {"empty taxonomy and qualifiers", "OC\nOC   ;\nFT   /=x\nFT \nFT\n", "",
         "taxonomy ;stopped"},
        {"control bytes", "\x01\x02\xff\xfe FT   CDS  \x80\x81 1..2\n", "", "stopped"},
        {"nested operators without end",
         "FT   CDS             complement(complement(join(order(1..2,\n", "",
         "start CDS 1..2;end CDS;stopped"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        std::vector<ProteinPtr> proteins;
        QStringList events;
        EXPECT_NO_THROW(proteins = parse(QString::fromLatin1(c.in)));
        EXPECT_NO_THROW(events = eventsOf(QString::fromLatin1(c.in)));
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        QStringList got;
        for (const ProteinPtr &p : proteins)
            got << p->getAAsequence() + '|' + regionsText(p);
        EXPECT_EQ(got.join(';'), c.proteins);
        EXPECT_EQ(events.join(';'), c.events);
    }
}

TEST(EmblParser, RealFiles)
{
    // A null organism skips the check of the name, whereas an empty text demands an empty name.
    // pro.dat and pro.crlf.dat are expected to give the same numbers, since the kind of line end
    // must make no difference.
    struct Case {
        const char *file;
        size_t proteins;
        const char *organism;
        int group;
    } cases[] = {
        {"embl/AE017046.embl", 10, "Yersinia pestis biovar Microtus str. 91001", 1},
        {"embl/BG_plasmid.embl", 31, nullptr, 1},
        {"embl/Chlamydia_trachomatis_CT.embl", 895, nullptr, 5},
        {"embl/Methanococcus_maripaludis.embl", 1722, nullptr, 3},
        {"embl/pro.dat", 18, nullptr, 1},
        {"embl/pro.crlf.dat", 18, nullptr, 1},
        {"embl/inv.dat", 24, nullptr, 2},
        {"embl/ICEKp9.embl", 34, "", 5},
        {"embl/ICEKp8.embl", 0, "", 5},
        {"embl/location_wrap.embl", 0, nullptr, 5},
    };
    for (const auto &c : cases) {
        EmblProteinParser p{QFileInfo(dataFile(c.file))};
        testing::internal::CaptureStdout();
        p.start();
        testing::internal::GetCapturedStdout();
        const auto &list = p.getList();
        EXPECT_EQ(list.size(), c.proteins) << c.file;
        EXPECT_EQ(p.getOrganismGroup(), c.group) << c.file;
        if (c.organism && !list.empty()) {
            EXPECT_EQ(list[0]->getOrganism(), QString::fromLatin1(c.organism)) << c.file;
        }
        EMBLAnalyzer a{QFileInfo(dataFile(c.file))};
        testing::internal::CaptureStdout();
        // The analyzer counts CDS features with no translation too, so its number may be higher
        // than that of the proteins.
        EXPECT_GE(a.getProteinCount(), static_cast<int>(c.proteins)) << c.file;
        testing::internal::GetCapturedStdout();
    }
}

TEST(EmblParser, RealDnaTranslatesToTheAnnotatedProtein)
{
    // The cut DNA of every protein with local coding regions translates to its
    // annotated sequence (apart from the start codon and partial ends).
    for (const char *file : {"embl/AE017046.embl", "embl/BG_plasmid.embl", "embl/inv.dat",
                             "embl/pro.crlf.dat"}) {
        EmblProteinParser p{QFileInfo(dataFile(file))};
        testing::internal::CaptureStdout();
        p.start();
        testing::internal::GetCapturedStdout();
        int checked = 0, foreign = 0;
        for (const auto &prot : p.getList()) {
            const QString dna = ext(prot).getDNASequence();
            // Missing DNA is counted as a location with parts in another entry; two such proteins
            // are expected in inv.dat and none in the other files.
            if (dna.isEmpty()) {
                ++foreign;
                continue;
            }
            QString t = translate(dna);
            // A complete coding region ends with a stop codon, which the annotated sequence does
            // not show; partial regions may have none.
            if (t.endsWith(QLatin1Char('*')))
                t.chop(1);
            const QString seq = prot->getAAsequence();
            if (t.size() != seq.size() || t.contains(QLatin1Char('*')) || t.contains(QLatin1Char('x')))
                continue; // partial or frame-shifted annotation
            // The first residue is left out: a start codon such as GTG stands for methionine at
            // the start of a protein but translates to valine elsewhere.
            EXPECT_EQ(t.mid(1), seq.mid(1)) << file << " " << prot->getName().toStdString();
            ++checked;
        }
        // Guards against a run in which every protein was skipped above and nothing was compared.
        EXPECT_GT(checked, 0) << file;
        const int expectedForeign = QString::fromLatin1(file).endsWith("inv.dat") ? 2 : 0;
        EXPECT_EQ(foreign, expectedForeign) << file;
    }
}
