#include "predict/GlobalCAICalculation.h"

#include "base/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pelnora::pelnoracodon
{

namespace
{

// Weight of a codon that the counted set does not use. Being above zero it keeps the logarithm
// finite (about -4.6), so one rare codon does not force a whole gene's index to 0.
constexpr double MissingWeight = 0.01;

// Number of codons taken for counting: positions 0, 3, 6, ... below length - 3
// (the last codon, normally the stop codon, is left out).
inline qsizetype countedCodons(qsizetype length)
{
    if (length <= 3)
        return 0;
    // Rounds (length - 3) / 3 up: length 9 gives 8 / 3 = 2 (positions 0 and 3), length 10 gives 9
    // / 3 = 3 (0, 3 and 6).
    return (length - 3 + 2) / 3;
}

// Ranks (CAI, item) pairs by CAI, highest first, keeping the order of equal
// values; undefined CAIs go last.
template <typename T> void rankByCAI(std::vector<std::pair<double, T>> &keyed)
{
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        return CodingRegionAdapter::compareCAI(a.first, b.first) < 0;
    });
}

// Sorts the genes of `set` by their CAI as the regions report it.
void sortByCAI(const std::vector<GlobalCAICalculation::Gene> &genes, std::vector<int> &set)
{
    // The values are read once into keys, so sorting moves small pairs and the genes vector keeps
    // its order, on which the indices in set depend.
    std::vector<std::pair<double, int>> keyed;
    keyed.reserve(set.size());
    for (int g : set)
        keyed.emplace_back(genes[static_cast<std::size_t>(g)].adapter.getCAI(), g);
    rankByCAI(keyed);
    for (std::size_t i = 0; i < keyed.size(); ++i)
        set[i] = keyed[i].second;
}

std::vector<int> allOf(std::size_t n)
{
    std::vector<int> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<int>(i);
    return v;
}

} // namespace

GlobalCAICalculation::GlobalCAICalculation(QList<CodingRegionAdapter> regions)
    : CodingRegions(std::move(regions)), codon2acid(t.getCodon2Acid())
{
    // Matches the empty Wij: until weights are computed, each codon counts as missing and a
    // scorable sequence gets 0.01.
    logW.fill(std::log(MissingWeight));
}

int GlobalCAICalculation::getProgressStatus() const
{
    // percent halves from 100 towards 1; report the halvings done on a 0..99 scale.
    const double p = percent.load();
    if (!(p < 100.0))
        return 0;
    if (p <= 1.0)
        return 99;
    const double done = std::log2(100.0 / p) / std::log2(100.0);
    return std::clamp(numtext::toInt(done * 99.0), 0, 99);
}

GlobalCAICalculation::Gene GlobalCAICalculation::encode(const CodingRegionAdapter &adapter)
{
    Gene g{adapter, {}, 0};
    const QString dna = adapter.getDNASequence();
    Tools::encodeCodons(dna, g.codons);
    g.length = dna.size();
    // Pure ASCII text keeps its raw length, which saves building a standardised copy for each
    // gene; the first other character forces the real measurement.
    for (QChar c : dna) {
        if (c.unicode() >= 0x80) { // upper-casing may change the length
            g.length = Tools().getStandardizedSequence(dna).size();
            break;
        }
    }
    return g;
}

std::vector<GlobalCAICalculation::Gene>
GlobalCAICalculation::encodeAll(const QList<CodingRegionAdapter> &set)
{
    std::vector<Gene> genes;
    genes.reserve(static_cast<std::size_t>(set.size()));
    for (const CodingRegionAdapter &a : set)
        genes.push_back(encode(a));
    return genes;
}

void GlobalCAICalculation::computeWeights(const std::vector<Gene> &genes,
                                          const std::vector<int> &set, bool eukaryote)
{
    const auto &acid = Tools::acidOfCodon();

    // Codon counts and, for the eukaryote weights, the number of genes using each codon.
    std::array<std::int64_t, Tools::NumCodons> count{};
    std::array<std::int64_t, Tools::NumCodons> genesWith{};
    for (int gi : set) {
        const Gene &g = genes[static_cast<std::size_t>(gi)];
        // The second bound keeps the index inside codons should the standardised length and the
        // encoded codons disagree.
        const qsizetype n =
            std::min<qsizetype>(countedCodons(g.length), static_cast<qsizetype>(g.codons.size()));
        std::uint64_t seen = 0;
        for (qsizetype k = 0; k < n; ++k) {
            const std::uint8_t c = g.codons[static_cast<std::size_t>(k)];
            // Unreadable codons are left out of the counts, and NoCodon must not be used as an
            // index.
            if (c == Tools::NoCodon)
                continue;
            ++count[c];
            // One bit per codon index, so a codon used twenty times in a gene still adds just one
            // to genesWith.
            seen |= std::uint64_t(1) << c;
        }
        if (eukaryote) {
            for (int c = 0; c < Tools::NumCodons; ++c)
                if (seen & (std::uint64_t(1) << c))
                    ++genesWith[static_cast<std::size_t>(c)];
        }
    }

    // Per amino acid: total and largest count.
    std::array<std::int64_t, 128> total{};
    // Both tables are indexed by the amino acid's character code, hence 128 entries.
    std::array<std::int64_t, 128> most{};
    for (int c = 0; c < Tools::NumCodons; ++c) {
        const auto a = static_cast<unsigned char>(acid[static_cast<std::size_t>(c)]);
        total[a] += count[static_cast<std::size_t>(c)];
        most[a] = std::max(most[a], count[static_cast<std::size_t>(c)]);
    }

    CountedFreq.clear();
    MostFreq.clear();
    QHash<QString, double> w;
    w.reserve(Tools::NumCodons);
    for (int c = 0; c < Tools::NumCodons; ++c) {
        const auto a = static_cast<unsigned char>(acid[static_cast<std::size_t>(c)]);
        const double tot = static_cast<double>(total[a]);
        const double freq =
            total[a] == 0 ? 0.0 : static_cast<double>(count[static_cast<std::size_t>(c)]) / tot;
        const double mostFreq = total[a] == 0 ? 0.0 : static_cast<double>(most[a]) / tot;
        const QString codon = Tools::codonText(c);
        CountedFreq.insert(codon, freq);
        // Synonymous codons write the same key with the same value, so one entry per amino acid
        // remains.
        MostFreq.insert(QString(QLatin1Char(static_cast<char>(a))), mostFreq);
        // Example: two synonymous codons counted 30 and 10 times have frequencies 0.75 and 0.25,
        // hence weights 1 and 0.33. If the second occurs in 4 of 5 genes, its eukaryote weight is
        // 0.33 * 0.8 = 0.27. With an empty set every codon keeps MissingWeight.
        double wc = MissingWeight;
        if (freq != 0.0 && mostFreq != 0.0) {
            wc = freq / mostFreq;
            if (eukaryote) {
                const double correction =
                    set.empty() ? 0.0
                                : static_cast<double>(genesWith[static_cast<std::size_t>(c)]) /
                                      static_cast<double>(set.size());
                wc *= correction;
            }
        }
        w.insert(codon, wc);
    }
    setWeightTable(w);
}

void GlobalCAICalculation::setWeightTable(const QHash<QString, double> &table)
{
    Wij = table;
    // The logarithms are taken once here so that score only adds. Wij and logW must change
    // together, or the reported table would no longer match the scores.
    for (int c = 0; c < Tools::NumCodons; ++c) {
        const auto it = Wij.constFind(Tools::codonText(c));
        logW[static_cast<std::size_t>(c)] =
            std::log(it == Wij.constEnd() ? MissingWeight : it.value());
    }
}

double GlobalCAICalculation::score(const Gene &gene) const
{
    // Drop the start and the stop codon; of the rest, positions 0, 3, ...
    // below its length - 3, i.e. the full sequence's positions 3, 6, ...
    // below length - 6.
    if (gene.length < 6)
        return std::nan("");
    const qsizetype last = gene.length - 6; // exclusive bound of full positions
    qsizetype n = 0;
    double sum = 0.0;
    const double missing = std::log(MissingWeight);
    // Example: length 15 gives last = 9, so codons 1 and 2 of 0 to 4 are used; the start codon,
    // the last sense codon and the stop codon are left out.
    for (qsizetype k = 1; 3 * k < last && k < static_cast<qsizetype>(gene.codons.size()); ++k) {
        const std::uint8_t c = gene.codons[static_cast<std::size_t>(k)];
        // Unlike in counting, an unreadable codon is not skipped but pulls the score down as a
        // missing one.
        sum += c == Tools::NoCodon ? missing : logW[c];
        ++n;
    }
    // Lengths 6 to 9 pass the first check but still end here.
    if (n == 0)
        return std::nan(""); // no codon to average over: the index is undefined
    // Geometric mean of the weights: 1 and 0.25 give 0.5.
    return std::exp((1.0 / static_cast<double>(n)) * sum);
}

void GlobalCAICalculation::scoreGenes(std::vector<Gene> &genes, const std::vector<int> &set) const
{
    for (int gi : set) {
        Gene &g = genes[static_cast<std::size_t>(gi)];
        // Stored in the adapter of the same entry, where sortByCAI reads it back.
        g.adapter.setCAI(score(g));
    }
}

double GlobalCAICalculation::calculateCAI(const QString &dna) const
{
    // A temporary region sends the text through the same encoding as the genes, so both are scored
    // alike.
    CodingRegionAdapter own;
    own.setDNASequence(dna);
    return score(encode(own));
}

QHash<QString, double> GlobalCAICalculation::getGCAI(int type)
{
    std::vector<Gene> genes = encodeAll(CodingRegions);
    const std::vector<int> everyGene = allOf(genes.size());
    if (type != 1 && type != 2) {
        scoreGenes(genes, everyGene);
        return Wij;
    }
    if (genes.empty())
        return {};
    const bool eukaryote = type == 1;
    const double n = static_cast<double>(genes.size());

    percent = 100.0;
    std::vector<int> current = everyGene;
    std::vector<int> previousSorted;
    while (percent.load() > 1.0) {
        computeWeights(genes, current, eukaryote);
        scoreGenes(genes, current);
        sortByCAI(genes, current);
        previousSorted = current;
        current.resize(current.size() / 2);
        percent = static_cast<double>(current.size()) / n * 100.0;
    }

    // Fill-up to N / 100 genes with the next-best genes of the last ranking.
    // With an empty last set this is 0 / 0, which counts as 0.
    const double s = static_cast<double>(current.size());
    const int m = numtext::toInt(s / percent.load());
    while (static_cast<qsizetype>(current.size()) < m && current.size() < previousSorted.size())
        current.push_back(previousSorted[current.size()]);

    computeWeights(genes, current, eukaryote);
    scoreGenes(genes, current);
    scoreGenes(genes, everyGene);
    return Wij;
}

QHash<QString, double> GlobalCAICalculation::onePass(const QList<CodingRegionAdapter> &set,
                                                     bool eukaryote)
{
    std::vector<Gene> genes = encodeAll(set);
    const std::vector<int> all = allOf(genes.size());
    computeWeights(genes, all, eukaryote);
    scoreGenes(genes, all);
    return Wij;
}

QHash<QString, double> GlobalCAICalculation::setCAI(const QList<CodingRegionAdapter> &set)
{
    return onePass(set, false);
}

QHash<QString, double> GlobalCAICalculation::setCAIEU(const QList<CodingRegionAdapter> &set)
{
    return onePass(set, true);
}

void GlobalCAICalculation::setCodingRegionsCAI(const QList<CodingRegionAdapter> &set)
{
    // Leaves the weight table untouched, so setCAI, setCAIEU or getGCAI should have run before.
    std::vector<Gene> genes = encodeAll(set);
    scoreGenes(genes, allOf(genes.size()));
}

QList<CodingRegionAdapter> GlobalCAICalculation::reduceGenes(QList<CodingRegionAdapter> &set) const
{
    std::vector<std::pair<double, qsizetype>> keyed;
    keyed.reserve(static_cast<std::size_t>(set.size()));
    for (qsizetype i = 0; i < set.size(); ++i)
        keyed.emplace_back(set[i].getCAI(), i);
    rankByCAI(keyed);
    QList<CodingRegionAdapter> sorted;
    sorted.reserve(set.size());
    for (const auto &k : keyed)
        sorted.append(set[k.second]);
    // The caller's list is left in ranked order and can then serve as previousSorted for
    // getOnePercent. Of five genes the first two are returned.
    set = sorted;
    return set.mid(0, set.size() / 2);
}

QList<CodingRegionAdapter>
GlobalCAICalculation::getOnePercent(const QList<CodingRegionAdapter> &previousSorted,
                                    QList<CodingRegionAdapter> reference) const
{
    // p: the reference set's size as a percentage of all genes, as the search
    // computes it; s / p is N / 100 (0 / 0 for an empty set, counting as 0).
    const double s = static_cast<double>(reference.size());
    const double p = s / static_cast<double>(CodingRegions.size()) * 100.0;
    const int m = numtext::toInt(s / p);
    while (reference.size() < m && reference.size() < previousSorted.size())
        reference.append(previousSorted[reference.size()]);
    return reference;
}

bool GlobalCAICalculation::containsCodon(const QString &sequence, const QString &codon) const
{
    const QString s = t.getStandardizedSequence(sequence);
    const QString c = t.getStandardizedSequence(codon);
    // The size is signed, so for fewer than three characters the bound is negative and the loop
    // does not start. In a sequence of nine, positions 0 and 3 are compared but not the last codon
    // at 6.
    for (qsizetype p = 0; p < s.size() - 3; p += 3)
        if (QStringView(s).mid(p, 3) == c)
            return true;
    return false;
}

} // namespace pelnora::pelnoracodon
