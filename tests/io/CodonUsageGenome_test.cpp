// Codon weights derived from a real genome single out its highly expressed
// genes: the genome is read with the EMBL parser, whose records carry their
// coding DNA, and scored as the import does.

#include "io/EmblProteinParser.h"
#include "model/extProtein.h"
#include "predict/GlobalCAICalculation.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>
#include "common/TestData.h"

using namespace pelnora;
using namespace pelnora::pelnoracodon;

namespace {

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
    } genomes[] = {{"embl/Chlamydia_trachomatis_CT.embl", 895},
                   {"embl/Methanococcus_maripaludis.embl", 1722}};
    for (const auto &g : genomes) {
        SCOPED_TRACE(g.file);
        EmblProteinParser parser{QFileInfo(testsupport::testDataFile(QString::fromLatin1(g.file)))};
        parser.start();
        std::vector<std::shared_ptr<extProtein>> genes;
        for (const auto &p : parser.getList())
            genes.push_back(std::dynamic_pointer_cast<extProtein>(p));
        ASSERT_EQ(genes.size(), g.genes);
        QList<CodingRegionAdapter> list;
        for (const auto &gene : genes) {
            ASSERT_FALSE(gene->getDNASequence().isEmpty()) << gene->getName().toStdString();
            list.append(CodingRegionAdapter(gene));
        }
        GlobalCAICalculation calc(list);
        calc.getGCAI(2);

        std::size_t highOverall = 0;
        for (const auto &gene : genes) {
            ASSERT_TRUE(gene->getCAI() > 0.0 && gene->getCAI() <= 1.0)
                << gene->getName().toStdString() << " " << gene->getCAI();
            EXPECT_EQ(gene->getSignal(), static_cast<float>(gene->getCAI()));
            highOverall += highlyExpressed(gene->getName());
        }
        std::stable_sort(genes.begin(), genes.end(),
                         [](const auto &a, const auto &b) { return a->getCAI() > b->getCAI(); });
        int top = 0;
        for (int i = 0; i < 20; ++i)
            top += highlyExpressed(genes[i]->getName());
        // Such genes make up a few percent of a genome, but a third or more of its top 20.
        const double share = double(highOverall) / double(genes.size());
        EXPECT_LT(share, 0.1);
        EXPECT_GE(top / 20.0, 3 * share) << top << " of the top 20";
    }
}
