/*
 * Runs the older EMBL parser on a small made-up entry, a missing file and a real genome. run()
 * does the reading and prints its messages to standard output, so each call is wrapped in a
 * capture. Afterwards getProteins() and getOrganism() give the result, and writeFasta() saves it.
 */
#include "io/EmblParser_old.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "common/TestData.h"

using namespace pelnora;

namespace {

// Each part sets a trap: a gene feature whose /gene must not reach the next CDS, a product and a
// translation wrapped over two lines, a blank inside the sequence, and a CDS without /gene but
// with two accessions.
const char *const kEntry =
    "ID   X; SV 1; linear; genomic DNA; STD; PRO; 100 BP.\n"
    "OS   Bacillus subtilis subsp. subtilis\n"
    "FT   source          1..100\n"
    "FT   gene            1..30\n"
    "FT                   /gene=\"notACds\"\n"
    "FT   CDS             1..30\n"
    "FT                   /gene=\"dnaA\"\n"
    "FT                   /product=\"chromosomal replication\n"
    "FT                   initiator protein DnaA\"\n"
    "FT                   /db_xref=\"SWISS-PROT:P05648\"\n"
    "FT                   /translation=\"MEN ILDLWNQ\n"
    "FT                   ALAQIEKKLS\"\n"
    "FT   CDS             complement(40..60)\n"
    "FT                   /product=\"hypothetical\"\n"
    "FT                   /db_xref=\"SPTREMBL:Q9XYZ1\"\n"
    "FT                   /db_xref=\"SWISS-PROT:P11111\"\n"
    "FT                   /translation=\"MKV\"\n"
    "SQ   Sequence 100 BP;\n"
    "     aaaaaaaaaa\n"
    "//\n";

} // namespace

TEST(EmblParserOldTest, CollectsCodingSequences)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("x.embl");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kEntry);
    }
    EmblParser_old parser(path, nullptr);
    ::testing::internal::CaptureStdout();
    parser.run();
    const std::string out = ::testing::internal::GetCapturedStdout();

    const auto &l = parser.getProteins();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(parser.getOrganism(), "Bacillus subtilis subsp. subtilis");
    EXPECT_EQ(l[0]->getShortName(), "dnaA");
    EXPECT_EQ(l[0]->getName(), "chromosomal replication initiator protein DnaA");
    EXPECT_EQ(l[0]->getAccNo(), "P05648");
    EXPECT_EQ(l[0]->getAAsequence(), "menildlwnqalaqiekkls");
    EXPECT_EQ(l[0]->getOrganism(), "Bacillus subtilis subsp. subtilis");
    EXPECT_EQ(l[1]->getName(), "hypothetical");
    // The SWISS-PROT accession wins over the SPTREMBL one read before it.
    EXPECT_EQ(l[1]->getAccNo(), "P11111");
    EXPECT_EQ(l[1]->getAAsequence(), "mkv");

    // Messages about the entry come first, the listing of the proteins after them. Without a /gene
    // the product serves as the short name too, and the FASTA heading then uses it.
    EXPECT_EQ(out, "sp & trembl accession present !\n"
                   "No gene:FT   CDS             complement(40..60)\n"
                   "ID: P05648\n"
                   "Name: chromosomal replication initiator protein DnaA\n"
                   "Short-name: dnaA\n"
                   "Sequence menildlwnqalaqiekkls\n"
                   "ID: P11111\n"
                   "Name: hypothetical\n"
                   "Short-name: hypothetical\n"
                   "Sequence mkv\n");

    const QString fasta = dir.filePath("x.fasta");
    ASSERT_TRUE(parser.writeFasta(fasta));
    QFile f(fasta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), ">dnaA\nmenildlwnqalaqiekkls\n>hypothetical\nmkv\n");
}

TEST(EmblParserOldTest, MissingFileIsPrinted)
{
    QTemporaryDir dir;
    EmblParser_old parser(dir.filePath("missing.embl"), nullptr);
    ::testing::internal::CaptureStdout();
    parser.run();
    const std::string out = ::testing::internal::GetCapturedStdout();
    // With position 0, rfind() tests only the start of the text; what follows the prefix is not
    // checked.
    EXPECT_EQ(out.rfind("IOException: ", 0), 0u) << out;
    EXPECT_TRUE(parser.getProteins().empty());
}

TEST(EmblParserOldTest, ReadsARealGenome)
{
    const QString path = testsupport::testDataFile(QStringLiteral("embl/AE017046.embl"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    // The expected counts are taken from the file itself by plain line matching, so that they do
    // not depend on the parser.
    int cds = 0, translations = 0;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine();
        // The blank after CDS keeps feature keys that merely begin with these letters out of the
        // count.
        cds += line.startsWith("FT   CDS ") ? 1 : 0;
        translations += line.contains("/translation=\"") ? 1 : 0;
    }
    // Without a CDS the comparisons below would hold for an empty result as well.
    ASSERT_GT(cds, 0);
    EmblParser_old parser(path, nullptr);
    ::testing::internal::CaptureStdout();
    parser.run();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(static_cast<int>(parser.getProteins().size()), cds);
    int withSequence = 0;
    for (const auto &p : parser.getProteins()) {
        withSequence += p->getAAsequence().isEmpty() ? 0 : 1;
        EXPECT_FALSE(p->getName().isEmpty());
        EXPECT_FALSE(p->getName().contains(QLatin1Char('"')));
    }
    // A CDS without a translation still has to become a protein here, only with an empty sequence,
    // so both counts are compared.
    EXPECT_EQ(withSequence, translations);
}
