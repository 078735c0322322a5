#include "ImportTestSupport.h"

#include "base/ProgressMonitor.h"
#include "base/Prompter.h"
#include "io/AbstractGenBankParser.h"
#include "io/EmblProteinParser.h"
#include "io/FASTAProteinParser.h"
#include "io/GenBankProteinParser.h"
#include "io/LineReader.h"
#include "model/extProtein.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

using namespace pelnora;
using namespace pelnora::testsupport;

namespace {

// Turns each callback into one string and builds no proteins, so a test can check the order of
// calls by index.
class RecordingGenBankParser : public AbstractGenBankParser {
  public:
    using AbstractGenBankParser::AbstractGenBankParser;
    QStringList events;

  protected:
    void startFeature(const QString &key, const QString &location) override
    {
        events << QStringLiteral("start %1 %2").arg(key, location);
    }
    void setOrganism(const QString &text) override { events << QStringLiteral("organism ") + text; }
    void endFeature(const QString &key, const QString &location) override
    {
        events << QStringLiteral("end %1 %2").arg(key, location);
    }
    void element(const QString &name, const QString &value) override
    {
        events << QStringLiteral("element %1=%2").arg(name, value);
    }
};

// Builds a complete record with a source feature, the given features and 30 bases. The features
// text must end in a line feed, or BASE COUNT would run into its last line.
QString record(const QString &features, const QString &organism = QStringLiteral("Escherichia coli"),
               const QString &strain = QString())
{
    QString out = QStringLiteral("LOCUS       TEST01                    30 bp    DNA     linear   BCT 01-JAN-2000\n"
                                 "DEFINITION  Test record,\n"
                                 "            second line.\n"
                                 "ACCESSION   X00001\n"
                                 "VERSION     X00001.1\n"
                                 "SOURCE      %1\n"
                                 "  ORGANISM  %1\n"
                                 "            Bacteria; Proteobacteria; Gammaproteobacteria.\n"
                                 "FEATURES             Location/Qualifiers\n"
                                 "     source          1..30\n"
                                 "                     /organism=\"%1\"\n")
                      .arg(organism);
    // Has to come before the other features, since a qualifier belongs to the feature above it.
    if (!strain.isEmpty())
        out += QStringLiteral("                     /strain=\"%1\"\n").arg(strain);
    return out + features +
           "BASE COUNT        8 a      7 c      8 g      7 t\n"
           "ORIGIN      \n"
           "        1 atggcgtaac ccgggtttaa agctagctag\n"
           "//\n";
}

// The location starts in column 22, as the qualifiers from q() do. The second argument is appended
// unchanged, so it may also begin with further lines of the location.
QString cds(const QString &location, const QString &qualifiers)
{
    return QStringLiteral("     CDS             %1\n").arg(location) + qualifiers;
}

// One arg() call fills both places, so a "%1" inside the value is left alone. A value with line
// breaks must bring the 21 leading blanks of its continuation lines itself.
QString q(const char *name, const QString &value)
{
    return QStringLiteral("                     /%1=\"%2\"\n").arg(QString::fromLatin1(name), value);
}

std::vector<ProteinPtr> parse(const QString &text)
{
    GenBankProteinParser p(text, nullptr);
    p.start();
    return p.getList();
}

// Gives text such as "1..3,11..13", with a "c" before each region on the complement strand. The
// cast to a reference throws std::bad_cast if the protein is not an extProtein, so a wrong type
// cannot pass as "no regions".
QString regionsText(const ProteinPtr &p)
{
    QStringList parts;
    for (const auto &a : dynamic_cast<const extProtein &>(*p).getCodingRegions())
        parts << QStringLiteral("%1%2..%3")
                     .arg(a.isComplement() ? QStringLiteral("c") : QString())
                     .arg(a.getStartPos())
                     .arg(a.getStopPos());
    return parts.join(QLatin1Char(','));
}

} // namespace

TEST(GenBankParser, LocationsGiveCodingRegions)
{
    // Open-end marks are dropped, a segment of another entry (Z11126.1:5..73) is skipped, and
    // complement() around a join marks each part but keeps the order. Positions are not held
    // against the record's 30 bases: 40329..40487 stays.
    struct Case {
        const char *location;
        const char *regions;
    } cases[] = {
        {"1..9", "1..9"},
        {"complement(1..9)", "c1..9"},
        {"join(1..3,11..13)", "1..3,11..13"},
        {"complement(join(1..3,11..13))", "c1..3,c11..13"},
        {"<1..>9", "1..9"},
        {"join(40329..40487,Z11126.1:5..73,1..3)", "40329..40487,1..3"},
        {"garbage", ""},
    };
    for (const auto &c : cases) {
        const auto list = parse(record(cds(QString::fromLatin1(c.location), q("translation", "MKV"))));
        // Even "garbage" as a location must give a protein, just one without regions.
        ASSERT_EQ(list.size(), 1u) << c.location;
        EXPECT_EQ(regionsText(list[0]), QString::fromLatin1(c.regions)) << c.location;
    }
}

TEST(GenBankParser, MultiLineLocationReportedAtFirstQualifier)
{
    // The second half of the location is passed as the start of the qualifiers, which puts it on a
    // line of its own. The two halves come back joined by one blank.
    RecordingGenBankParser p(record(cds("join(1..3,", "                     11..13)\n" +
                                                         q("gene", "abcA"))));
    p.startParsing();
    const QStringList starts = p.events.filter(QRegularExpression("^start CDS"));
    EXPECT_EQ(starts, QStringList{"start CDS join(1..3, 11..13)"});
    const qsizetype start = p.events.indexOf("start CDS join(1..3, 11..13)");
    // value() gives an empty string for an index past the end, so a missing event fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(p.events.value(start + 1), QStringLiteral("element gene=abcA"));
    EXPECT_EQ(p.events.value(start + 2), QStringLiteral("end CDS join(1..3, 11..13)"));
    // The anchor counts setOrganism() calls alone and leaves out events like "element
    // organism=...".
    EXPECT_EQ(p.events.filter(QRegularExpression("^organism")),
              QStringList{"organism Escherichia coli"});
}

TEST(GenBankParser, QualifiersBuildTheProtein)
{
    // The function text wins over the product as name in either order, and the product is used
    // when it stands alone. Of the db_xref values only "GI:4567" gives an accession; "PID:g123",
    // "taxon:9" and an empty "GI:" do not. The /pseudo feature still makes a protein, with an
    // empty sequence.
    const QString text = record(
        cds("1..9", q("function", "function text") + q("product", "product text") +
                        q("gene", "abcA") + q("db_xref", "PID:g123") + q("db_xref", "GI:4567") +
                        q("translation", "MKV\n                     LLG\n                     WW")) +
        cds("complement(1..9)", q("product", "product text") + q("function", "function text") +
                                    q("db_xref", "GI:") + q("db_xref", "taxon:9")) +
        cds("10..20", "                     /pseudo\n" + q("product", "pseudo gene")));
    const auto list = parse(text);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(namesOf(list), (QStringList{"function text", "function text", "pseudo gene"}));
    EXPECT_EQ(list[0]->getShortName(), QStringLiteral("abcA"));
    EXPECT_EQ(list[0]->getAccNo(), QStringLiteral("4567"));
    EXPECT_EQ(list[1]->getAccNo(), QString());
    // translation on three lines keeps every residue; none is added
    EXPECT_EQ(sequencesOf(list), (QStringList{"mkvllgww", "", ""}));
    for (const auto &p : list) {
        EXPECT_EQ(p->getDataSource(), Protein::DATABASE_GENBANK);
        EXPECT_EQ(p->getOrganism(), QStringLiteral("Escherichia coli"));
        EXPECT_EQ(p->getID(), 0);
    }
    EXPECT_GT(list[0]->getMass(), 18.1f);
}

TEST(GenBankParser, ValuesOnSeveralLinesLoseTheirEnclosingQuotes)
{
    // This break with its indent comes out as a single blank in a text value.
    const QString more = QStringLiteral("\n                     ");
    struct Case {
        QString qualifiers;
        const char *name;
    } cases[] = {
        {"                     /product=\"putative transport;" + more + "protein\"\n",
         "putative transport; protein"},
        {"                     /function=\"first" + more + "second" + more + "third\"\n",
         "first second third"},
        {"                     /product=\"" + more + "alone\"\n", " alone"},
        {"                     /product=\"first" + more + "a \"quoted\" word\"\n",
         "first a \"quoted\" word"},
        // A quote that never closes is kept as it stands.
        {"                     /product=\"never closed" + more + "here\n", "\"never closed here"},
    };
    for (const Case &c : cases) {
        const auto list = parse(record(cds("1..9", c.qualifiers + q("translation", "MKV"))));
        ASSERT_EQ(list.size(), 1u) << c.name;
        EXPECT_EQ(list[0]->getName(), QString::fromLatin1(c.name));
        // The translation must still be read as a qualifier of its own, even after a quote that
        // never closes.
        EXPECT_EQ(list[0]->getAAsequence(), QStringLiteral("mkv"));
    }
    const QString strain = "                     /strain=\"K-12" + more + "MG1655\"\n";
    QString text = record(cds("1..9", q("product", "p")));
    text.replace("/organism=\"Escherichia coli\"\n",
                 "/organism=\"Escherichia coli\"\n" + strain);
    const auto list = parse(text);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->getOrganism(), QStringLiteral("Escherichia coli (K-12 MG1655)"));
}

TEST(GenBankParser, LinesAfterTheFeatureTableStayOutOfTheLastProtein)
{
    // The feature tables end in a closed translation, a flag without a value, and the second line
    // of a translation. BASE COUNT and ORIGIN follow directly; taken as a continuation, they would
    // add letters to the sequence.
    const QString translationLast = record(cds("1..9", q("gene", "a") + q("translation", "MKV")));
    const QString pseudoLast = record(cds("1..9", q("translation", "MKV") + "                     /pseudo\n"));
    const QString multiLine = record(cds("1..9", "                     /translation=\"MKV\n"
                                                 "                     LLG\"\n"));
    for (const QString &text : {translationLast, pseudoLast, multiLine}) {
        const auto list = parse(text);
        ASSERT_EQ(list.size(), 1u);
        // Both values are allowed because the third text holds MKVLLG.
        EXPECT_TRUE(list[0]->getAAsequence() == "mkv" || list[0]->getAAsequence() == "mkvllg")
            << list[0]->getAAsequence().toStdString();
    }
}

TEST(GenBankParser, StrainIsAppendedOnce)
{
    const QString one = record(cds("1..9", q("translation", "MKV")), "Yersinia pestis", "H1");
    EXPECT_EQ(parse(one)[0]->getOrganism(), QStringLiteral("Yersinia pestis (H1)"));

    // later records with the same strain, then another strain
    const QString three = one + record(cds("1..9", q("translation", "MKV")), "Other", "H1") +
                          record(cds("1..9", q("translation", "MKV")), "Other", "H2");
    const auto list = parse(three);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->getOrganism(), QStringLiteral("Yersinia pestis (H1)"));
    EXPECT_EQ(list[1]->getOrganism(), QStringLiteral("Yersinia pestis (H1)"));
    EXPECT_EQ(list[2]->getOrganism(), QStringLiteral("Yersinia pestis (H1) (H2)"));
}

TEST(GenBankParser, ProgressNotesAndMissingFile)
{
    QString features;
    for (int i = 0; i < 11; ++i)
        features += cds("1..9", q("translation", "MKV"));
    // The blanks add length but no proteins: they alone give 30000 / 2000 = 15 steps, so the
    // maximum is not zero.
    const QString text = record(features) + QString(30000, QLatin1Char(' ')) + "\n";
    RecordingProgressMonitor monitor;
    GenBankProteinParser p(text, nullptr);
    p.setProgressMonitor(&monitor);
    p.start();
    EXPECT_EQ(p.getList().size(), 11u);
    EXPECT_EQ(monitor.maximum, text.size() / 2000);
    EXPECT_EQ(monitor.notes, (QStringList{"Imported Proteins: 0", "Imported Proteins: 10"}));
    EXPECT_EQ(monitor.progress, 10);

    // Recording starts only here, so the one box expected below belongs to the missing file.
    ScopedScriptedPrompter prompter;
    RecordingAcceptor acceptor;
    GenBankProteinParser missing(QFileInfo("/nonexistent/x.gbk"), &acceptor);
    missing.start();
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_TRUE(prompter->shown[0].text.startsWith("Error reading GBK-file: /nonexistent/x.gbk"));
    EXPECT_EQ(prompter->shown[0].title, QStringLiteral("IO-Error"));
    EXPECT_EQ(prompter->shown[0].parent, &acceptor.component);
}

TEST(GenBankParser, MalformedInputNeverFails)
{
    // Broken input ends the record where it breaks: a CDS keeps what was read
    // of it (a location cut short keeps its first range), nothing is made up.
    const struct {
        const char *what;
        const char *in;
        const char *proteins; // sequence|regions per protein, ";"-joined
    } cases[] = {
        {"empty", "", ""},
        {"origin without features", "ORIGIN\n        1 acgt\n", ""},
        {"ends inside a location", "     CDS             join(1..3,\n", "|1..3"},
        {"unclosed translation", "     CDS             1..9\n                     /translation=\"MKV",
         "mkv|1..9"},
        {"bare qualifiers", "/=\n//\n/x=\"\n   \n\t\t\n", ""},
        {"control bytes", "\x01\x02\xff\xfe     CDS   \x80\x81 1..2\n", ""},
        {"empty organisms", "  ORGANISM  \n  ORGANISM  x\n", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ProteinPtr> proteins;
        EXPECT_NO_THROW(proteins = parse(QString::fromLatin1(c.in)));
        QStringList got;
        for (const ProteinPtr &p : proteins)
            got << p->getAAsequence() + '|' + regionsText(p);
        EXPECT_EQ(got.join(';'), c.proteins);
    }
}

TEST(GenBankParser, RealFiles)
{
    // A null organism is not checked. The two counts differ where proteins have no residues:
    // NC_009933 gives 110 proteins, 100 of them with a sequence.
    struct Case {
        const char *file;
        size_t proteins;
        size_t withTranslation;
        const char *organism;
    } cases[] = {
        {"genbank/NC_005816.gb", 10, 10, "Yersinia pestis biovar Microtus str. 91001 (91001)"},
        {"genbank/BG_plasmid.gbk", 31, 31, nullptr},
        {"genbank/Chlamydia_trachomatis_CT.gbk", 895, 895, "Chlamydia trachomatis (D/UW-3/CX)"},
        {"genbank/Klebsiella_k_locus_variant_reference.gbk", 514, 514, nullptr},
        {"genbank/Arabidopsis_mito.gbk", 117, 117, nullptr},
        {"genbank/NC_000932.gb", 85, 85, "Arabidopsis thaliana"},
        {"genbank/NC_009933.gbk", 110, 100, nullptr},
        {"genbank/NC_007719.gbk", 7, 7, nullptr},
        {"genbank/gbbct1.seq", 16, 16, nullptr},
        {"genbank/gbinv1.seq", 24, 22, nullptr},
        {"genbank/ame1.gbk", 19, 0, nullptr},
    };
    for (const auto &c : cases) {
        GenBankProteinParser p{QFileInfo(dataFile(c.file))};
        p.start();
        const auto &list = p.getList();
        EXPECT_EQ(list.size(), c.proteins) << c.file;
        size_t translated = 0;
        QSet<QString> organisms;
        for (const auto &prot : list) {
            translated += prot->getAAsequence().isEmpty() ? 0 : 1;
            organisms << prot->getOrganism();
            // Sequences are in lower case, so "origin" would be the trace of a swallowed ORIGIN
            // line.
            EXPECT_FALSE(prot->getAAsequence().contains("origin")) << c.file;
            EXPECT_FALSE(prot->getName().startsWith('"') || prot->getName().endsWith('"'))
                << c.file << " " << prot->getName().toStdString();
        }
        EXPECT_EQ(translated, c.withTranslation) << c.file;
        // The count check above does not stop the test, so list[0] needs its own guard.
        if (c.organism && !list.empty()) {
            EXPECT_EQ(list[0]->getOrganism(), QString::fromLatin1(c.organism)) << c.file;
        }
        // Matches a bracketed text that is repeated at once, such as "(H1) (H1)"; "(H1) (H2)"
        // passes.
        for (const QString &o : organisms)
            EXPECT_FALSE(o.contains(QRegularExpression(R"((\(.*\)) \1)"))) << o.toStdString();
    }
}

TEST(GenBankParser, RealFilesAgreeWithTheirTwins)
{
    auto genbank = [](const char *f) {
        GenBankProteinParser p{QFileInfo(dataFile(f))};
        p.start();
        return sequencesOf(p.getList());
    };
    auto fasta = [](const char *f) {
        FASTAProteinParser p{QFileInfo(dataFile(f))};
        p.start();
        return sequencesOf(p.getList());
    };
    auto embl = [](const char *f) {
        EmblProteinParser p{QFileInfo(dataFile(f))};
        p.start();
        return sequencesOf(p.getList());
    };
    // Compares the number, order and residues of the proteins; names are left out.
    EXPECT_EQ(genbank("genbank/NC_005816.gb"), fasta("fasta/NC_005816.faa"));
    EXPECT_EQ(genbank("genbank/NC_000932.gb"), fasta("fasta/NC_000932.faa"));
    EXPECT_EQ(genbank("genbank/BG_plasmid.gbk"), embl("embl/BG_plasmid.embl"));
    EXPECT_EQ(genbank("genbank/Chlamydia_trachomatis_CT.gbk"),
              embl("embl/Chlamydia_trachomatis_CT.embl"));
}

TEST(GenBankParser, DnaOfRecordsByAccession)
{
    // The second record gets its own accession and other bases, so a lookup in the wrong record
    // gives a different answer.
    QString second = record(cds("1..9", q("translation", "MKV")));
    second.replace("X00001", "Y00002").replace("atggcgtaac ccgggtttaa agctagctag",
                                                "ttttttttaa cccccccccc gggggggggg");
    const QStringList before =
        QDir(QDir::tempPath()).entryList({QStringLiteral("pelnora-dna-*")}, QDir::Files);
    {
        // The inner scope destroys the parser before the temporary directory is listed again; by
        // then no file of its own may be left.
        GenBankProteinParser p(record(cds("1..9", q("translation", "MKV"))) + second, nullptr);
        EXPECT_EQ(p.getDNASequence("X00001", 1, 3, false), QStringLiteral("ATG"));
        // Bases 11 to 13 are ccg; reversed they are gcc, and the complement of that is CGG.
        EXPECT_EQ(p.getDNASequence("X00001", 11, 13, true), QStringLiteral("CGG"));
        EXPECT_EQ(p.getDNASequence("Y00002", 7, 12, false), QStringLiteral("TTAACC"));
        // Has to start before the two failing lookups, or their message would not be captured.
        testing::internal::CaptureStderr();
        EXPECT_EQ(p.getDNASequence("Z9", 1, 3, false), QString());
        // Base 31 lies past the 30 bases, and the request then gives an empty string, not a
        // shortened one.
        EXPECT_EQ(p.getDNASequence("X00001", 29, 31, false), QString());
        EXPECT_NE(testing::internal::GetCapturedStderr().find("IOException:"), std::string::npos);
        EXPECT_EQ(p.getRevComplement("aacg"), QStringLiteral("CGTT"));
        p.start();
        for (const auto &prot : p.getList()) // the import attaches no DNA
            EXPECT_TRUE(dynamic_cast<const extProtein &>(*prot).getDNASequence().isEmpty());
    }
    EXPECT_EQ(QDir(QDir::tempPath()).entryList({QStringLiteral("pelnora-dna-*")}, QDir::Files),
              before);
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("dna.tmp")));
}

// An over-long sequence line streams (into the DNA, past the features); an
// over-long line anywhere else ends the parse with a read error.
TEST(GenBankParser, OverlongLinesOnlyInTheSequence)
{
    const qsizetype longer = LineReader::MAX_LINE_LENGTH + 100;
    QString oneLine = record(cds("1..9", q("translation", "MKV")));
    oneLine.replace("        1 atggcgtaac ccgggtttaa agctagctag",
                    "        1 atggcgtaac" + QString(longer, QLatin1Char('g')));
    GenBankProteinParser p(oneLine, nullptr);
    p.start();
    ASSERT_EQ(p.getList().size(), 1u);
    EXPECT_TRUE(p.getReadError().isEmpty());
    EXPECT_EQ(p.getDNASequence("X00001", 1, 12, false), QStringLiteral("ATGGCGTAACGG"));
    // Ten bases stand before the run of g, so longer + 10 is the last base of the record. Finding
    // it shows that the end of the long line was read too.
    EXPECT_EQ(p.getDNASequence("X00001", longer + 9, longer + 10, false), QStringLiteral("GG"));

    QString comment = record(cds("1..9", q("translation", "MKV")));
    // Puts the long line outside the sequence block, where it is refused instead of streamed.
    comment.replace("ORIGIN", "COMMENT     " + QString(longer, QLatin1Char('x')) + "\nORIGIN");
    GenBankProteinParser r(comment, nullptr);
    r.start();
    EXPECT_TRUE(r.getReadError().contains(QString("is longer than %1 bytes").arg(LineReader::MAX_LINE_LENGTH)))
        << r.getReadError().toStdString();
}
