/*
 * Checks the codon tools, the gene adapter, the CAI calculation and its facade against results
 * worked out by hand or by closed formula. Fake genes keep DNA and a score in memory, and adapters
 * share them, so a score written by a calculation is read back from the gene itself. The search
 * tests rank genes by score, halve the set until at most 1 % is left, top it up from the previous
 * ranking, derive weights from that reference set and score all genes with them. Scores depend on
 * weights computed earlier on the same calculator, so the order of calls matters.
 */
#include "predict/CalculateCAI.h"
#include "predict/CodingRegionAdapter.h"
#include "predict/CodonTools.h"
#include "predict/GlobalCAICalculation.h"

#include <gtest/gtest.h>

#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace pelnora;
using namespace pelnora::pelnoracodon;

namespace
{

// A gene as a test sees it: DNA and a CAI slot.
class FakeGene : public CodingRegion
{
  public:
    // Inside the initialiser the first dna is the member and the moved one is the parameter, which
    // hides it. The default argument gives a gene with no sequence.
    explicit FakeGene(QString dna = QString()) : dna(std::move(dna)) {}
    QString getDNASequence() const override { return dna; }
    void setDNASequence(const QString &d) override { dna = d; }
    double getCAI() const override { return cai; }
    void setCAI(double c) override { cai = c; }

    QString dna;
    // No test expects -1, so a gene that was never scored cannot pass for one with a valid or an
    // undefined (NaN) score.
    double cai = -1.0;
};

// A gene of codon texts, wrapped in AUG ... UAA.
QString orf(const QStringList &codons)
{
    // For example {"GCC", "GCA"} becomes AUGGCCGCAUAA. The codons are joined unchecked, which lets
    // tests pass invalid ones such as NNN.
    return "AUG" + codons.join(QString()) + "UAA";
}

// Stands for an undefined CAI. NaN compares unequal even to itself, so the tests look for it with
// std::isnan and not with an equality check.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Genes of one amino acid (Ala): gene i has 500 body codons, the first i of
// them the rare GCA and the rest GCC, so the ranking follows i.
std::vector<std::shared_ptr<FakeGene>> tieredGenes(int n)
{
    // Keep n at 500 or less. Over n genes the share of GCA is (n - 1) / 1000, so GCC stays the
    // most frequent Ala codon and more GCA means a lower score. Each gene then also ends in GCC,
    // so the dropped last sense codon is never one of the i GCA that tieredCAI counts.
    std::vector<std::shared_ptr<FakeGene>> genes;
    for (int i = 0; i < n; ++i) {
        QString body;
        for (int j = 0; j < 500; ++j)
            body += j < i ? "GCA" : "GCC";
        genes.push_back(std::make_shared<FakeGene>("AUG" + body + "UAA"));
    }
    return genes;
}

// Adapters over the genes in a shuffled caller order.
QList<CodingRegionAdapter> shuffledAdapters(const std::vector<std::shared_ptr<FakeGene>> &genes)
{
    // Only the pointers are copied. The caller's vector stays in tier order, and scores set
    // through the adapters show up in its genes.
    std::vector<std::shared_ptr<FakeGene>> order = genes;
    // The fixed seed repeats the same order on each run, so a failure can be reproduced. Shuffling
    // keeps a missing sort from passing just because the genes were already built best first.
    std::mt19937 rng(4105);
    std::shuffle(order.begin(), order.end(), rng);
    QList<CodingRegionAdapter> list;
    for (const auto &g : order)
        list.append(CodingRegionAdapter(g));
    return list;
}

// CAI of tiered gene i under w(GCC) = 1 and w(GCA) = wRare (499 codons scored).
double tieredCAI(int i, double wRare)
{
    // Geometric mean of 499 weights, of which i are wRare and the rest are 1 and add nothing to
    // the sum of logarithms. Gene 0 gives exactly 1; gene 1 with wRare = 0.01 gives exp(-4.605 /
    // 499), about 0.9908.
    return std::exp(i * std::log(wRare) / 499.0);
}

} // namespace

TEST(CodonTools, StandardisesCaseAndThymine)
{
    Tools t;
    const struct {
        const char *in, *out;
    } cases[] = {{"acgt", "ACGU"}, {"AUGc", "AUGC"}, {"tTt", "UUU"}, {"", ""}, {"ANNT", "ANNU"}};
    // The ANNT case shows that letters other than T pass through unchanged: standardising does not
    // validate.
    for (const auto &c : cases)
        EXPECT_EQ(t.getStandardizedSequence(c.in), QString(c.out)) << c.in;
}

TEST(CodonTools, StandardGeneticCode)
{
    Tools t;
    const QHash<QString, QString> code = t.getCodon2Acid();
    ASSERT_EQ(code.size(), 64);
    // Counts how many codons map to each acid. Comparing the whole table catches a codon moved
    // from one acid to another, which the size of 64 alone would not show.
    QHash<QString, int> degeneracy;
    for (auto it = code.cbegin(); it != code.cend(); ++it) {
        EXPECT_TRUE(t.checkCodon(it.key())) << it.key().toStdString();
        ++degeneracy[it.value()];
    }
    const QHash<QString, int> expected = {
        {"A", 4}, {"R", 6}, {"N", 2}, {"D", 2}, {"C", 2}, {"Q", 2}, {"E", 2},
        {"G", 4}, {"H", 2}, {"I", 3}, {"L", 6}, {"K", 2}, {"M", 1}, {"F", 2},
        {"P", 4}, {"S", 6}, {"T", 4}, {"W", 1}, {"Y", 2}, {"V", 4}, {"*", 3}};
    EXPECT_EQ(degeneracy, expected);
    const struct {
        const char *codon, *acid;
    } spots[] = {{"AUG", "M"}, {"UGG", "W"}, {"UAA", "*"}, {"UAG", "*"}, {"UGA", "*"}, {"UUU", "F"},
                 {"UUA", "L"}, {"CUG", "L"}, {"AGA", "R"}, {"AGC", "S"}, {"UCA", "S"}, {"GAU", "D"},
                 {"GAG", "E"}, {"AUA", "I"}, {"CAU", "H"}, {"CAG", "Q"}, {"AAG", "K"}, {"AAU", "N"},
                 {"UGU", "C"}, {"UAC", "Y"}, {"GGG", "G"}};
    for (const auto &s : spots)
        EXPECT_EQ(code.value(s.codon), QString(s.acid)) << s.codon;

    const QHash<QString, int> counter = t.getCodonCounterMap();
    EXPECT_EQ(counter.size(), 64);
    // With equal sizes and every key found in the code table, both maps must hold the same 64
    // codons. Each count has to start at zero.
    for (auto it = counter.cbegin(); it != counter.cend(); ++it) {
        EXPECT_EQ(it.value(), 0);
        EXPECT_TRUE(code.contains(it.key()));
    }
}

TEST(CodonTools, CheckCodon)
{
    Tools t;
    // Valid means exactly three upper-case letters out of A, C, G, T and U. T is accepted without
    // standardising, while lower-case acg is refused, so case has to be settled before this check.
    const struct {
        const char *text;
        bool ok;
    } cases[] = {{"ACG", true},   {"ACT", true},  {"ACU", true},  {"TTT", true}, {"AC", false},
                 {"ACGU", false}, {"ANG", false}, {"acg", false}, {"", false},   {"A-G", false}};
    for (const auto &c : cases)
        EXPECT_EQ(t.checkCodon(c.text), c.ok) << c.text;
}

TEST(CodingRegionAdapter, ForwardsAndOrdersByCAIWithUndefinedLast)
{
    auto gene = std::make_shared<FakeGene>("AUGUAA");
    // An adapter over a shared gene is a view: writes go through to the gene, and getCodingRegion
    // returns that very object, which later tests use as the gene's identity.
    CodingRegionAdapter shared(gene);
    shared.setCAI(0.5);
    EXPECT_EQ(gene->cai, 0.5);
    shared.setDNASequence("AUGGCCUAA");
    EXPECT_EQ(gene->dna, QString("AUGGCCUAA"));
    EXPECT_EQ(shared.getDNASequence(), QString("AUGGCCUAA"));
    EXPECT_EQ(shared.getCodingRegion(), gene.get());

    // An adapter built from a reference also writes to the original and not to a copy. The gene is
    // declared first, so it outlives the adapter.
    FakeGene local("ACG");
    CodingRegionAdapter byRef(local);
    byRef.setCAI(0.25);
    EXPECT_EQ(local.cai, 0.25);
    EXPECT_EQ(byRef.getDNASequence(), QString("ACG"));

    // Without a gene the adapter supplies its own storage, which starts with an empty sequence.
    CodingRegionAdapter own;
    EXPECT_EQ(own.getDNASequence(), QString());
    own.setDNASequence("GGG");
    own.setCAI(0.75);
    EXPECT_EQ(own.getDNASequence(), QString("GGG"));
    EXPECT_EQ(own.getCAI(), 0.75);

    EXPECT_THROW(CodingRegionAdapter(std::shared_ptr<CodingRegion>()), std::invalid_argument);

    // Expected is -1 when the first operand ranks ahead, which means the higher CAI. NaN ranks
    // behind any number, and two NaN tie; without that rule a sort over undefined scores would
    // have no consistent order.
    const struct {
        double a, b;
        int expected;
    } cases[] = {{0.9, 0.1, -1}, {0.1, 0.9, 1}, {0.5, 0.5, 0},
                 {0.1, NaN, -1}, {NaN, 0.1, 1}, {NaN, NaN, 0}};
    for (const auto &c : cases) {
        CodingRegionAdapter x, y;
        x.setCAI(c.a);
        y.setCAI(c.b);
        EXPECT_EQ(x.compareTo(y), c.expected) << c.a << " vs " << c.b;
    }
}

TEST(GlobalCAICalculation, ReduceGenesSortsStablyWithUndefinedLast)
{
    // many ties: 0.9 > 0.3 > undefined, each group must keep the caller's order
    const double values[] = {0.3, NaN, 0.9};
    QList<CodingRegionAdapter> set;
    std::vector<int> expected[3]; // original indexes per group, best group first
    for (int i = 0; i < 41; ++i) {
        // The i / 7 term shifts the pattern every seven genes, so equal values also end up side by
        // side: i = 6 gives 30 % 3 = 0 and i = 7 gives 36 % 3 = 0.
        const int v = (i * 5 + i / 7) % 3;
        CodingRegionAdapter a;
        a.setCAI(values[v]);
        set.append(a);
        // Maps the value index to its rank: 2 (0.9) goes to group 0, 0 (0.3) to group 1 and 1
        // (NaN) to group 2. Indexes are pushed in rising order, which is the order a stable sort
        // must keep.
        expected[v == 2 ? 0 : v == 0 ? 1 : 2].push_back(i);
    }
    std::vector<int> order;
    for (const auto &group : expected)
        order.insert(order.end(), group.begin(), group.end());

    // reduceGenes sorts the list it is given in place, so the caller's order has to be saved
    // first. Copied adapters still point to the same regions, which makes the pointer comparison
    // below valid.
    const QList<CodingRegionAdapter> original = set;
    GlobalCAICalculation calc({});
    const QList<CodingRegionAdapter> half = calc.reduceGenes(set);
    ASSERT_EQ(set.size(), 41);
    for (int i = 0; i < 41; ++i)
        EXPECT_EQ(set[i].getCodingRegion(), original[order[i]].getCodingRegion()) << "rank " << i;
    // Halving rounds down, 41 / 2 = 20, and the result is the front part of the list just sorted.
    ASSERT_EQ(half.size(), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(half[i].getCodingRegion(), set[i].getCodingRegion());
}

// Two genes whose counts, frequencies and weights are worked out by hand:
//   A = AUG GCC GCC GCA AAA AAA UAA, B = AUG GCC GCG AAG AAA GGG UAG.
// Counted (stop left out): AUG 2; Ala GCC 3, GCA 1, GCG 1; Lys AAA 3, AAG 1; Gly GGG 1.
class HandSet : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        a = std::make_shared<FakeGene>(orf({"GCC", "GCC", "GCA", "AAA", "AAA"}));
        b = std::make_shared<FakeGene>("AUGGCCGCGAAGAAAGGGUAG");
        // The adapters share a and b, so the tests can read the new scores straight from a->cai
        // and b->cai.
        set = {CodingRegionAdapter(a), CodingRegionAdapter(b)};
    }
    std::shared_ptr<FakeGene> a, b;
    QList<CodingRegionAdapter> set;
};

TEST_F(HandSet, ProkaryoteWeightsAndScores)
{
    GlobalCAICalculation calc(set);
    // One call returns the weights and also writes the scores into both genes. The getters below
    // report the state left by this call.
    const QHash<QString, double> w = calc.setCAI(set);
    EXPECT_EQ(w, calc.getWij());
    EXPECT_EQ(w.size(), 64);

    // A frequency is a codon's share among the codons of its own acid: GCC is 3 of 5 Ala codons,
    // AAG 1 of 4 Lys codons. The last sense codon counts here, as GGG in B shows, although scoring
    // drops it.
    EXPECT_DOUBLE_EQ(calc.getCountedFreq().value("GCC"), 0.6);
    EXPECT_DOUBLE_EQ(calc.getCountedFreq().value("GCA"), 0.2);
    EXPECT_DOUBLE_EQ(calc.getCountedFreq().value("GCU"), 0.0);
    EXPECT_DOUBLE_EQ(calc.getCountedFreq().value("AAG"), 0.25);
    EXPECT_DOUBLE_EQ(calc.getCountedFreq().value("UAA"), 0.0);
    EXPECT_DOUBLE_EQ(calc.getMostFreq().value("A"), 0.6);
    EXPECT_DOUBLE_EQ(calc.getMostFreq().value("K"), 0.75);
    EXPECT_DOUBLE_EQ(calc.getMostFreq().value("W"), 0.0);
    EXPECT_DOUBLE_EQ(calc.getMostFreq().value("*"), 0.0);

    // A weight is the codon's frequency divided by the highest one of its acid: GCA gives 0.2 /
    // 0.6 = 1/3. Codons that were not counted get 0.01 instead of zero, which also covers acids
    // without any count, such as W, where the division would be 0 / 0.
    const struct {
        const char *codon;
        double w;
    } weights[] = {{"GCC", 1.0}, {"GCA", 1.0 / 3}, {"GCG", 1.0 / 3}, {"GCU", 0.01},
                   {"AAA", 1.0}, {"AAG", 1.0 / 3}, {"GGG", 1.0},     {"GGA", 0.01},
                   {"AUG", 1.0}, {"UGG", 0.01},    {"UAA", 0.01},    {"UAG", 0.01},
                   {"UUU", 0.01}};
    for (const auto &x : weights)
        EXPECT_NEAR(w.value(x.codon), x.w, 1e-15) << x.codon;

    // Scored: A -> GCC GCC GCA AAA, B -> GCC GCG AAG AAA (start, stop and last sense codon dropped)
    EXPECT_NEAR(a->cai, std::pow(1.0 / 3, 0.25), 1e-12);
    EXPECT_NEAR(b->cai, std::pow(1.0 / 9, 0.25), 1e-12);
}

TEST_F(HandSet, EukaryoteWeightsAreCorrectedByCodonPresence)
{
    GlobalCAICalculation calc(set);
    // The eukaryote weight is the prokaryote one times the share of genes that contain the codon:
    // GCA gives 1/3 * 1/2 = 1/6 and GGG 1 * 1/2. The 0.01 of codons not counted is left
    // uncorrected.
    const QHash<QString, double> w = calc.setCAIEU(set);
    // presence: GCC, AAA, AUG in both genes; GCA, GCG, AAG, GGG in one of two
    const struct {
        const char *codon;
        double w;
    } weights[] = {{"GCC", 1.0}, {"GCA", 1.0 / 6}, {"GCG", 1.0 / 6}, {"AAA", 1.0}, {"AAG", 1.0 / 6},
                   {"GGG", 0.5}, {"AUG", 1.0},     {"GCU", 0.01},    {"UAA", 0.01}};
    for (const auto &x : weights)
        EXPECT_NEAR(w.value(x.codon), x.w, 1e-15) << x.codon;
    EXPECT_NEAR(a->cai, std::pow(1.0 / 6, 0.25), 1e-12);
    EXPECT_NEAR(b->cai, std::pow(1.0 / 36, 0.25), 1e-12);

    // Presence is tested in reading frame and leaves out the closing stop codon. CCG does occur in
    // AUG GCC GCG, but only across a codon border, so it must not be found.
    const struct {
        const char *seq, *codon;
        bool in;
    } presence[] = {{"AUGGCCGCGAAGAAAGGGUAG", "GGG", true},
                    {"AUGGCCGCGAAGAAAGGGUAG", "UAG", false},
                    {"AUGGCCGCGAAGAAAGGGUAG", "AUG", true},
                    {"AUGGCCGCGAAGAAAGGGUAG", "UGG", false},
                    {"atggccgcgaagaaagggtag", "GCG", true},
                    {"AUGGCCGCGAAGAAAGGGUAG", "CCG", false},
                    {"", "AUG", false}};
    for (const auto &p : presence)
        EXPECT_EQ(calc.containsCodon(p.seq, p.codon), p.in) << p.seq << " " << p.codon;
}

TEST_F(HandSet, LowerCaseAndThymineGiveTheSameResult)
{
    GlobalCAICalculation upper(set);
    const QHash<QString, double> wUpper = upper.setCAI(set);
    const double caiA = a->cai, caiB = b->cai;

    // toLower returns a new string and replace changes only that one, so the genes of the fixture
    // keep their sequences.
    auto la = std::make_shared<FakeGene>(a->dna.toLower().replace('u', 't'));
    auto lb = std::make_shared<FakeGene>(b->dna.toLower().replace('u', 't'));
    const QList<CodingRegionAdapter> lower = {CodingRegionAdapter(la), CodingRegionAdapter(lb)};
    GlobalCAICalculation calc(lower);
    EXPECT_EQ(calc.setCAI(lower), wUpper);
    EXPECT_EQ(la->cai, caiA);
    EXPECT_EQ(lb->cai, caiB);
}

TEST_F(HandSet, ScoresOfShortAndUnusualSequences)
{
    GlobalCAICalculation calc(set);
    // Fills the weight table first: calculateCAI scores a bare sequence with the weights the
    // calculator holds, here GCC 1, GCA 1/3 and GCU 0.01.
    calc.setCAI(set);
    const struct {
        const char *dna;
        double cai; // NaN: undefined
    } cases[] = {
        {"", NaN},
        {"AUG", NaN},
        {"AUGUA", NaN},
        {"AUGUAA", NaN},
        {"AUGGCCUAA", NaN},           // one codon left after trimming: nothing to average
        {"AUGGCCGCCUAA", 1.0},        // GCC scored, last GCC dropped
        {"AUGGCAGCCUAA", 1.0 / 3},    // GCA
        {"AUGGCCNNNGCCUAA", 0.1},     // GCC and an invalid codon (0.01)
        {"AUGGCCGCAGC", 1.0},         // 11 letters: only GCC is scored
        {"augGCAgcagccTAA", 1.0 / 3}, // mixed case and T
        {"AUGGCUGCCUAA", 0.01},       // GCU never seen
    };
    for (const auto &c : cases) {
        const double cai = calc.calculateCAI(c.dna);
        // A NaN result needs its own branch, since EXPECT_NEAR fails whenever one side is NaN.
        if (std::isnan(c.cai))
            EXPECT_TRUE(std::isnan(cai)) << c.dna << " -> " << cai;
        else
            EXPECT_NEAR(cai, c.cai, 1e-12) << c.dna;
    }
}

TEST(GlobalCAICalculation, InvalidCodonsAreNotCounted)
{
    auto g = std::make_shared<FakeGene>(orf({"GCC", "NNN", "GCA", "GXC", "GCC"}));
    const QList<CodingRegionAdapter> set = {CodingRegionAdapter(g)};
    GlobalCAICalculation calc(set);
    // NNN and GXC must not enlarge the Ala total, so GCC is 2 of 3 and GCA weighs (1/3) / (2/3) =
    // 0.5. In the score, however, each still takes a place with weight 0.01 and pulls the mean
    // down.
    calc.setCAI(set);
    EXPECT_DOUBLE_EQ(calc.getCountedFreq().value("GCC"), 2.0 / 3);
    EXPECT_DOUBLE_EQ(calc.getCountedFreq().value("GCA"), 1.0 / 3);
    // scored: GCC (1), NNN (0.01), GCA (0.5), GXC (0.01)
    EXPECT_NEAR(g->cai, std::pow(1.0 * 0.01 * 0.5 * 0.01, 0.25), 1e-12);
}

TEST(GlobalCAICalculation, ReferenceSetSearch)
{
    // Each step halves with rounding down until at most 1 % is left. For 400 genes that is 200,
    // 100, 50, 25, 12, 6, 3, so percent is 3 / 400 = 0.75, and one more gene brings the reference
    // set to 4. The percentage describes the set before this top-up.
    const struct {
        int genes, type;
        double percent; // size of the last halved set, % of all genes
        int reference;  // genes in the final reference set (the best ones)
    } cases[] = {
        {100, 2, 1.0, 1},  // 50, 25, 12, 6, 3, 1: stops at exactly 1 %
        {400, 2, 0.75, 4}, // ..., 6, 3: filled up with the fourth-best of the ranking of 6
        {200, 2, 0.5, 2},  // ..., 3, 1: filled up to 2
        {400, 1, 0.75, 4}, // eukaryote weights
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.genes << " genes, type " << c.type);
        const auto genes = tieredGenes(c.genes);
        GlobalCAICalculation calc(shuffledAdapters(genes));
        const QHash<QString, double> w = calc.getGCAI(c.type);
        EXPECT_DOUBLE_EQ(calc.getPercent(), c.percent);

        // reference genes 0 .. r-1 hold 0 + 1 + ... + (r-1) GCA among r * 500 Ala codons
        const int r = c.reference;
        const double rare = r * (r - 1) / 2.0;
        const double total = r * 500.0;
        // With r = 4 there are 0 + 1 + 2 + 3 = 6 GCA among 2000 codons, giving 6 / 1994, about
        // 0.003. That is below 0.01, so 0.01 is a substitute for codons not seen and not a lower
        // limit. With r = 1 only gene 0 remains, it has no GCA, and the substitute applies.
        double wRare = rare == 0 ? 0.01 : (rare / total) / ((total - rare) / total);
        if (c.type == 1 && rare > 0)
            wRare *= double(r - 1) / r; // genes 1 .. r-1 use GCA
        EXPECT_NEAR(w.value("GCA"), wRare, 1e-15);
        EXPECT_EQ(w.value("GCC"), 1.0);
        EXPECT_EQ(w.value("AUG"), 1.0);
        EXPECT_EQ(w.value("GCU"), 0.01);
        EXPECT_EQ(w.value("UGG"), 0.01);
        EXPECT_EQ(w, calc.getWij());
        // The last gene is far outside the reference set, which shows that the final weights are
        // applied to all genes and not just to the best ones.
        for (int i : {0, 1, 5, c.genes - 1})
            EXPECT_NEAR(genes[i]->cai, tieredCAI(i, wRare), 1e-12) << "gene " << i;
    }
}

TEST(GlobalCAICalculation, SingleStepsComposeToTheSearch)
{
    const auto genes = tieredGenes(400);
    const QList<CodingRegionAdapter> all = shuffledAdapters(genes);
    GlobalCAICalculation steps(all);
    QList<CodingRegionAdapter> set = all, previous;
    std::vector<qsizetype> sizes;
    // Whole-number form of "more than 1 % of all genes", free of rounding: 6 * 100 > 400 goes on,
    // 3 * 100 stops.
    while (set.size() * 100 > all.size()) {
        // Scoring has to come before reduceGenes, which ranks by the stored CAI. Each round takes
        // its weights from the current set alone.
        steps.setCAI(set);
        // Keeps the larger set of this round. reduceGenes then sorts it in place, and
        // getOnePercent needs that ranking to pick the next best gene.
        previous = set;
        set = steps.reduceGenes(previous);
        sizes.push_back(set.size());
    }
    EXPECT_EQ(sizes, (std::vector<qsizetype>{200, 100, 50, 25, 12, 6, 3}));
    ASSERT_EQ(previous.size(), 6);
    // 1 % of 400 is 4, so the three genes left are joined by the fourth of the six ranked in
    // previous.
    set = steps.getOnePercent(previous, set);
    ASSERT_EQ(set.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(set[i].getCodingRegion(), genes[i].get()) << "reference gene " << i;
    // an empty last set stays empty
    EXPECT_TRUE(steps.getOnePercent(previous, {}).isEmpty());

    const QHash<QString, double> stepWeights = steps.setCAI(set);
    GlobalCAICalculation calc(all);
    EXPECT_EQ(calc.getGCAI(2), stepWeights);
}

TEST(GlobalCAICalculation, FewerThanHundredGenesGiveAnEmptyReferenceSet)
{
    const auto genes = tieredGenes(50);
    GlobalCAICalculation calc(shuffledAdapters(genes));
    // Halving 50 goes 25, 12, 6, 3, 1, and as one gene is still 2 %, on to 0. No codon is counted
    // then, so all 64 weights are 0.01, and a geometric mean of equal weights is 0.01 for every
    // gene.
    const QHash<QString, double> w = calc.getGCAI(2);
    EXPECT_EQ(calc.getPercent(), 0.0);
    ASSERT_EQ(w.size(), 64);
    for (double x : w)
        EXPECT_EQ(x, 0.01);
    for (const auto &g : genes)
        EXPECT_NEAR(g->cai, 0.01, 1e-12);
}

TEST(GlobalCAICalculation, GenesWithoutCodonsRankLastAndStayUndefined)
{
    // 100 tiered genes interleaved with 100 genes too short to score
    const auto tiered = tieredGenes(100);
    std::vector<std::shared_ptr<FakeGene>> shortGenes;
    QList<CodingRegionAdapter> list;
    for (int i = 0; i < 100; ++i) {
        // Both forms leave nothing to score: AUG has no further codon, and in AUGGCAUAA the only
        // sense codon is dropped as the last one.
        shortGenes.push_back(std::make_shared<FakeGene>(i % 2 ? "AUGGCAUAA" : "AUG"));
        list.append(CodingRegionAdapter(shortGenes.back()));
        // 37 and 100 share no factor, so i * 37 % 100 visits each tiered gene exactly once, in
        // mixed order.
        list.append(CodingRegionAdapter(tiered[(i * 37) % 100]));
    }
    GlobalCAICalculation calc(list);
    const QHash<QString, double> w = calc.getGCAI(2);
    // halving: 100 (all scorable genes), 50, 25, 12, 6, 3, 1 (0.5 %): filled up to genes 0 and 1
    EXPECT_DOUBLE_EQ(calc.getPercent(), 0.5);
    // Genes 0 and 1 together hold 1 GCA and 999 GCC. The GCA in the short genes plays no part,
    // because those genes rank last and are gone after the first halving.
    const double wRare = (1.0 / 1000) / (999.0 / 1000);
    EXPECT_NEAR(w.value("GCA"), wRare, 1e-15);
    for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(std::isnan(shortGenes[i]->cai)) << i;
        EXPECT_NEAR(tiered[i]->cai, tieredCAI(i, wRare), 1e-12) << i;
    }
}

TEST(GlobalCAICalculation, OtherTypesAndEmptyLists)
{
    // any other type: no search, every gene scored with the current (empty) table
    const auto genes = tieredGenes(100);
    GlobalCAICalculation calc(shuffledAdapters(genes));
    EXPECT_TRUE(calc.getGCAI(0).isEmpty());
    // Without a search the set is never halved and stays at 100 %. A codon absent from the table
    // scores as 0.01, which gives the uniform result below.
    EXPECT_EQ(calc.getPercent(), 100.0);
    for (const auto &g : genes)
        EXPECT_NEAR(g->cai, 0.01, 1e-12);

    GlobalCAICalculation none({});
    EXPECT_TRUE(none.getGCAI(1).isEmpty());
    EXPECT_TRUE(none.getGCAI(2).isEmpty());
    // The maximum progress is 100 even without genes.
    EXPECT_EQ(none.getMaxProgress(), 100);
}

namespace
{
// The virtual destructor makes the type polymorphic, which dynamic_cast needs to get from here to
// a CodingRegion. On its own the type has no such base, so it also serves as the element that must
// be rejected.
struct Unrelated {
    virtual ~Unrelated() = default;
};
// CodingRegion is reached only through the second base. A pointer to Unrelated therefore has to be
// converted with dynamic_cast, as its address may differ from that of the CodingRegion part.
struct GeneRecord : Unrelated, FakeGene {
    using FakeGene::FakeGene;
};
} // namespace

TEST(CalculateCAI, WrapsEveryRegionAndRunsTheSearch)
{
    // The enumerators must equal the type numbers that getGCAI takes, 1 for eukaryote and 2 for
    // prokaryote weights.
    EXPECT_EQ(CalculateCAI::Eukaryote, 1);
    EXPECT_EQ(CalculateCAI::Prokaryote, 2);

    const auto genes = tieredGenes(100);
    std::vector<std::shared_ptr<Unrelated>> records;
    for (const auto &g : genes)
        records.push_back(std::make_shared<GeneRecord>(g->dna));
    CalculateCAI facade = CalculateCAI::fromCollection(records);
    ASSERT_EQ(facade.getCodingRegions().size(), 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(facade.getCodingRegions()[i].getCodingRegion(),
                  dynamic_cast<CodingRegion *>(records[i].get()));

    // The direct run gets the genes in shuffled order. No two tiered genes share a score, so the
    // ranking and the weights must not depend on the input order.
    GlobalCAICalculation direct(shuffledAdapters(genes));
    EXPECT_EQ(facade.calculate(CalculateCAI::Prokaryote), direct.getGCAI(2));
    // Scores differ from gene to gene, so this also shows that calculate leaves the facade's list
    // in the order of the records.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(facade.getCodingRegions()[i].getCAI(), genes[i]->cai);

    // One element without a CodingRegion is enough to reject the whole collection, and a null
    // element is treated the same way.
    records.push_back(std::make_shared<Unrelated>());
    EXPECT_THROW(CalculateCAI::fromCollection(records), std::invalid_argument);
    records.back() = nullptr;
    EXPECT_THROW(CalculateCAI::fromCollection(records), std::invalid_argument);
}
