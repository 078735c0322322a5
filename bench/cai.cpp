// Codon adaptation index of a whole bacterial genome: the reference-set
// search over every gene followed by the final scoring. Runs on the largest
// real genome of the data folder and on a synthetic genome of about 4 300
// genes with realistic gene lengths.

#include "io/EmblProteinParser.h"
#include "model/extProtein.h"
#include "predict/GlobalCAICalculation.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <memory>
#include <random>
#include <vector>

using namespace pelnora;
using namespace pelnora::pelnoracodon;

namespace
{

class Gene : public CodingRegion
{
  public:
    explicit Gene(QString dna) : dna(std::move(dna)) {}
    QString getDNASequence() const override { return dna; }
    void setDNASequence(const QString &d) override { dna = d; }
    double getCAI() const override { return cai; }
    void setCAI(double c) override { cai = c; }

  private:
    QString dna;
    double cai = -1;
};

using Genome = std::vector<std::shared_ptr<Gene>>;

const Genome &realGenome()
{
    static const Genome genome = [] {
        Genome g;
        EmblProteinParser parser{QFileInfo(PELNORA_DATA_DIR "/embl/Methanococcus_maripaludis.embl")};
        parser.start();
        for (const auto &p : parser.getList())
            g.push_back(std::make_shared<Gene>(static_cast<extProtein &>(*p).getDNASequence()));
        return g;
    }();
    return genome;
}

// 4 300 genes of 100 to 1 500 codons (mean about 320, as in E. coli); each
// gene mixes a preferred codon usage and a uniform one in its own proportion.
const Genome &syntheticGenome()
{
    static const Genome genome = [] {
        std::mt19937 rng(4300);
        const char *bases = "ACGT";
        std::gamma_distribution<double> length(2.5, 128.0);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::uniform_int_distribution<int> base(0, 3);
        Genome g;
        for (int i = 0; i < 4300; ++i) {
            const int codons = std::clamp(static_cast<int>(length(rng)), 100, 1500);
            const double bias = unit(rng);
            QString dna = "ATG";
            for (int k = 0; k < codons; ++k) {
                char c[3];
                for (int j = 0; j < 3; ++j)
                    c[j] = bases[base(rng)];
                if (unit(rng) < bias) // preferred: third position C or G
                    c[2] = unit(rng) < 0.5 ? 'C' : 'G';
                if (c[0] == 'T' &&
                    ((c[1] == 'A' && c[2] != 'C' && c[2] != 'T') || (c[1] == 'G' && c[2] == 'A')))
                    c[0] = 'C'; // no stop codon inside the gene
                dna += QLatin1String(c, 3);
            }
            dna += "TAA";
            g.push_back(std::make_shared<Gene>(dna));
        }
        return g;
    }();
    return genome;
}

void runCAI(benchmark::State &state, const Genome &genome, int type)
{
    if (genome.empty()) {
        state.SkipWithError("genome not found");
        return;
    }
    for (auto _ : state) {
        QList<CodingRegionAdapter> genes;
        genes.reserve(static_cast<qsizetype>(genome.size()));
        for (const auto &g : genome)
            genes.append(CodingRegionAdapter(g));
        GlobalCAICalculation calc(genes);
        benchmark::DoNotOptimize(calc.getGCAI(type));
    }
    state.counters["genes"] = static_cast<double>(genome.size());
}

void BM_RealGenomeProkaryote(benchmark::State &state)
{
    runCAI(state, realGenome(), 2);
}

// The same genome as the importer hands it over: protein records with DNA.
void BM_RealGenomeProteinRecords(benchmark::State &state)
{
    std::vector<ProteinPtr> proteins;
    for (const auto &g : realGenome()) {
        auto p = std::make_shared<extProtein>();
        p->setDNASequence(g->getDNASequence());
        proteins.push_back(p);
    }
    for (auto _ : state) {
        QList<CodingRegionAdapter> genes;
        for (const auto &p : proteins)
            genes.append(CodingRegionAdapter(std::dynamic_pointer_cast<CodingRegion>(p)));
        GlobalCAICalculation calc(genes);
        benchmark::DoNotOptimize(calc.getGCAI(2));
    }
    state.counters["genes"] = static_cast<double>(proteins.size());
}

void BM_SyntheticGenomeProkaryote(benchmark::State &state)
{
    runCAI(state, syntheticGenome(), 2);
}
void BM_SyntheticGenomeEukaryote(benchmark::State &state)
{
    runCAI(state, syntheticGenome(), 1);
}

} // namespace

BENCHMARK(BM_RealGenomeProkaryote)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealGenomeProteinRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyntheticGenomeProkaryote)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyntheticGenomeEukaryote)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
