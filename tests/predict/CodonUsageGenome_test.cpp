// The codon weights derived from a real genome single out its highly
// expressed genes.

#include "../../tools/caicheck/EmblCds.h"
#include "predict/GlobalCAICalculation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace pelnora;
using namespace pelnora::pelnoracodon;

namespace
{

class AnnotatedGene : public CodingRegion
{
  public:
    AnnotatedGene(QString product, QString dna) : product(std::move(product)), dna(std::move(dna))
    {
    }
    QString getDNASequence() const override { return dna; }
    void setDNASequence(const QString &d) override { dna = d; }
    double getCAI() const override { return cai; }
    void setCAI(double c) override { cai = c; }
    QString product, dna;
    // Lies outside the accepted range above 0 up to 1, so a gene that the calculation skipped is
    // caught below.
    double cai = -1;
};

// Goes by the annotated product text, lower-cased first because spelling varies between entries.
bool highlyExpressed(const QString &product)
{
    const QString p = product.toLower();
    return (p.contains("ribosomal") && p.contains("protein")) || p.contains("elongation factor") ||
           p.contains("chaperonin") || p.contains("histone-like") || p.contains("outer membrane");
}

} // namespace

TEST(CodonUsageGenome, TopGenesOfRealGenomesAreHighlyExpressed)
{
    const struct {
        const char *file;
        std::size_t genes;
    } genomes[] = {{"/embl/Chlamydia_trachomatis_CT.embl", 895},
                   {"/embl/Methanococcus_maripaludis.embl", 1722}};
    for (const auto &g : genomes) {
        SCOPED_TRACE(g.file);
        std::vector<std::shared_ptr<AnnotatedGene>> genes;
        for (const auto &c : caicheck::readEmblCds(QString(PELNORA_DATA_DIR) + g.file))
            genes.push_back(std::make_shared<AnnotatedGene>(c.product, c.dna));
        // Stops the test on a wrong gene count, which also guarantees that the first 20 entries
        // exist.
        ASSERT_EQ(genes.size(), g.genes);
        QList<CodingRegionAdapter> list;
        for (const auto &gene : genes)
            list.append(CodingRegionAdapter(gene));
        GlobalCAICalculation calc(list);
        // The adapters share the gene objects, so the results arrive in the cai field of each
        // gene.
        calc.getGCAI(2);

        std::size_t ribosomalOverall = 0;
        for (const auto &gene : genes) {
            ASSERT_TRUE(gene->cai > 0.0 && gene->cai <= 1.0)
                << gene->product.toStdString() << " " << gene->cai;
            ribosomalOverall += highlyExpressed(gene->product);
        }
        // Highest value first; genes with equal values keep the order of the file, so the top 20
        // are the same on each run.
        std::stable_sort(genes.begin(), genes.end(),
                         [](const auto &a, const auto &b) { return a->cai > b->cai; });
        int top = 0;
        for (int i = 0; i < 20; ++i)
            top += highlyExpressed(genes[i]->product);
        // such genes make up a few percent of a genome, but a third or more of its top 20
        const double share = double(ribosomalOverall) / double(genes.size());
        // With 50 such genes among 895 the share is 0.056 and three times that is 0.168, so 4 of
        // the top 20 would pass and 3 would not.
        EXPECT_LT(share, 0.1);
        EXPECT_GE(top / 20.0, 3 * share) << top << " of the top 20";
    }
}
