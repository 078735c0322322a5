#pragma once
// Codon adaptation index of every gene of a genome, without an external
// reference table: the reference set of highly expressed genes is found in
// the genome itself. Starting from all genes, codon weights are computed from
// the current set, the set is scored and cut to its better-scoring half until
// at most 1 % of the genes remain; the set is then filled up to 1 % of all
// genes, and the weights computed from it score every gene.
//
// Typical use (on the importer's thread):
//     QList<CodingRegionAdapter> genes;
//     for (const auto &p : proteins) genes.append(CodingRegionAdapter(region of p));
//     GlobalCAICalculation calc(genes);
//     calc.getGCAI(eukaryote ? 1 : 2);   // every gene's setCAI has been called

#include "predict/CodingRegionAdapter.h"
#include "predict/CodonTools.h"

#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <atomic>
#include <vector>

namespace pelnora::pelnoracodon
{

class GlobalCAICalculation
{
  public:
    // `regions`: all genes, in the caller's order.
    explicit GlobalCAICalculation(QList<CodingRegionAdapter> regions);
    GlobalCAICalculation(const GlobalCAICalculation &) = delete;
    GlobalCAICalculation &operator=(const GlobalCAICalculation &) = delete;

    // Runs the reference-set search and returns the final weight table
    // (codon -> w); every gene's CAI is set on the way. `type` 1 uses the
    // eukaryote weights, 2 the prokaryote weights; any other value scores
    // every gene with the current table without searching. An empty list
    // of genes yields an empty table at once.
    QHash<QString, double> getGCAI(int type);

    int getMaxProgress() const { return 100; }
    // 0 at the start, rising to 99 as the set shrinks towards 1 % of all genes.
    int getProgressStatus() const;

    // Single steps of the search.
    // One prokaryote pass: counts, frequencies and weights from `set`, then
    // every gene of `set` is scored. Returns the weight table.
    QHash<QString, double> setCAI(const QList<CodingRegionAdapter> &set);
    // The same with the eukaryote weights (corrected by codon presence).
    QHash<QString, double> setCAIEU(const QList<CodingRegionAdapter> &set);
    // Scores every gene of `set` with the current weight table.
    void setCodingRegionsCAI(const QList<CodingRegionAdapter> &set);
    // Sorts `set` by CAI, highest first (stable; undefined CAIs last), and
    // returns its first floor(size / 2) genes.
    QList<CodingRegionAdapter> reduceGenes(QList<CodingRegionAdapter> &set) const;
    // Fill-up of the last halved set `reference` to 1 % of all genes
    // (getCodingRegions()) with the next-best genes of the previous ranking
    // `previousSorted`.
    QList<CodingRegionAdapter> getOnePercent(const QList<CodingRegionAdapter> &previousSorted,
                                             QList<CodingRegionAdapter> reference) const;
    // True when the (standardised) sequence holds `codon` in frame, at a
    // position 0, 3, 6, ... below length - 3.
    bool containsCodon(const QString &sequence, const QString &codon) const;
    // CAI of one DNA sequence with the current weight table; NaN when fewer
    // than one codon remains after dropping the start codon, the stop codon
    // and the last sense codon.
    double calculateCAI(const QString &dna) const;

    const QList<CodingRegionAdapter> &getCodingRegions() const { return CodingRegions; }
    const QHash<QString, double> &getCountedFreq() const { return CountedFreq; }
    const QHash<QString, double> &getMostFreq() const { return MostFreq; }
    const QHash<QString, double> &getWij() const { return Wij; }
    const QHash<QString, QString> &getCodon2Acid() const { return codon2acid; }
    double getPercent() const { return percent.load(); }

    // One gene as the calculation sees it (public for the implementation only).
    struct Gene {
        CodingRegionAdapter adapter;
        std::basic_string<std::uint8_t> codons; // codon index per complete codon
        qsizetype length = 0;                   // length of the standardised sequence
    };

  private:
    static Gene encode(const CodingRegionAdapter &adapter);
    static std::vector<Gene> encodeAll(const QList<CodingRegionAdapter> &set);
    void computeWeights(const std::vector<Gene> &genes, const std::vector<int> &set,
                        bool eukaryote);
    void scoreGenes(std::vector<Gene> &genes, const std::vector<int> &set) const;
    double score(const Gene &gene) const;
    void setWeightTable(const QHash<QString, double> &table);
    QHash<QString, double> onePass(const QList<CodingRegionAdapter> &set, bool eukaryote);

    QList<CodingRegionAdapter> CodingRegions;
    Tools t;
    QHash<QString, QString> codon2acid;
    QHash<QString, double> CountedFreq;
    QHash<QString, double> MostFreq;
    QHash<QString, double> Wij;
    std::atomic<double> percent{100.0};
    // ln w per codon index, mirroring Wij (missing codons: ln 0.01).
    std::array<double, Tools::NumCodons> logW{};
};

} // namespace pelnora::pelnoracodon
