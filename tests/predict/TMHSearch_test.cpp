// Transmembrane-helix search: window bounds and cut-off rules on a small
// hydrophobic model, the scan rules against per-window data of real
// proteins, the mature-sequence rule, threads, and the model file.

#include "predict/TMHSearch.h"

#include "model/Protein.h"
#include "predict/FeaturePredictor.h"
#include "predict/ObjectStream.h"
#include "predict/SearchMatrix.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <map>

#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include "common/TestData.h"

using namespace pelnora;
using namespace pelnora::phmm;

// A helix in a failed comparison, as its residue range. (Only this file
// compares helices; the common printers leave the prediction headers out.)
namespace pelnora::phmm {
void PrintTo(const TMHelix &h, std::ostream *os)
{
    *os << "helix [" << h.start << ", " << h.end << ')';
}
} // namespace pelnora::phmm

namespace
{

// The score of a window that cannot be produced by the background, and the starting best of a run,
// which any window above the cut-off beats.
constexpr double NEG = -std::numeric_limits<double>::infinity();
// The order fixes the index of each letter in the emission and background tables: A is 0, Z is 25.
const QString ALPHABET = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");

// These four letters have probability 0 in the test model and in the shipped one, where a test
// below checks exactly this set.
bool noBackground(QChar c)
{
    return QStringLiteral("BJOU").contains(c);
}

// 21 match positions that prefer leucine; background uniform over the 22
// letters other than B, J, O, U.
TMHSearch hydrophobicSearch(double cutoff)
{
    // There are 21 match positions, but the tables have 22 rows, because row 0 describes the entry
    // into the model.
    ProfileHMM h(ALPHABET, 21);
    std::vector<double> bg(26), match(26);
    for (int k = 0; k < 26; ++k) {
        const QChar c = ALPHABET.at(k);
        // Both distributions sum to 1: 22 letters at 1 / 22 each, and for the match positions 0.5
        // for L plus 21 letters sharing the other 0.5.
        bg[std::size_t(k)] = noBackground(c) ? 0.0 : 1.0 / 22;
        match[std::size_t(k)] = c == 'L' ? 0.5 : noBackground(c) ? 0.0 : 0.5 / 21;
    }
    DoubleMatrix tr(22);
    // The first three cells sum to 0.001 only. This is what a starting loop with probability 0.999
    // leaves over, as in the shipped model, whose row 0 has the same numbers.
    tr[0] = {0.0004194, 0.0001596, 0.000421, 0.6451, 0.5, 0.3549, 0.5};
    for (int p = 1; p < 21; ++p)
        tr[std::size_t(p)] = {0.9, 0.05, 0.05, 0.5, 0.5, 0.5, 0.5};
    // In each row cells 0 to 2 sum to 1, and so do cells 3 and 5, and cells 4 and 6. The last row
    // has 0 in cells 2 and 6, so cell 4 takes the whole 1.0.
    tr[21] = {0.95, 0.05, 0.0, 0.5, 1.0, 0.5, 0.0};
    DoubleCube em(22, DoubleMatrix(2));
    for (int p = 0; p <= 21; ++p) {
        // Stage 0 holds the match emissions, which row 0 does not have, and stage 1 the insert
        // emissions, which equal the background.
        em[std::size_t(p)][0] = p == 0 ? std::vector<double>(26, 0.0) : match;
        em[std::size_t(p)][1] = bg;
    }
    h.setHMMParameter(tr, em);
    h.setStartProbsCorrected(true);
    DynamicProgrammingMatrix dp(h);
    dp.setBGProbValues(bg);
    // The last argument is the stored accuracy, a plain figure here; the tests that use this model
    // vary the cut-off.
    return TMHSearch(dp, cutoff, 0.5);
}

// Repeats the whole string, not a single letter: a 12-letter string with n = 4 gives 48 letters.
QString rep(const char *s, int n)
{
    return QString::fromLatin1(s).repeated(n);
}

// Returns at most the given number of sequences, so callers check the size before they rely on it.
std::vector<QString> fastaProteins(int max)
{
    return testsupport::fastaSequences(QStringLiteral("fasta/Staphylococcus.prokka.faa"), max);
}

// Loads the model from the built-in resource on every call, so a test may change the cut-off of
// its copy without affecting another test.
TMHSearch shipped()
{
    return TMHSearch::load(QStringLiteral(":/tmh.obj"));
}

// The header is kept because some records carry the expected helix count in it.
struct FastaProtein {
    QString header;
    QString sequence;
};

// The records of a protein FASTA file of the suite's own data.
std::vector<FastaProtein> testFasta(const char *name)
{
    // A file that cannot be opened gives an empty list and no failure here. The callers assert the
    // exact number of records, which keeps their loops from passing on nothing.
    QFile f(QStringLiteral(PELNORA_TEST_DATA_DIR "/") + QLatin1String(name));
    std::vector<FastaProtein> out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QString &raw : QString::fromLatin1(f.readAll()).split('\n')) {
        const QString line = raw.trimmed();
        // The header is stored without its '>'. Lines before the first header are dropped, and
        // sequence lines are joined after trimming, which also removes a carriage return.
        if (line.startsWith('>'))
            out.push_back({line.mid(1), QString()});
        else if (!out.empty())
            out.back().sequence += line;
    }
    return out;
}

} // namespace

TEST(TMHSearch, WindowBoundsAndStrictCutoff)
{
    TMHSearch s = hydrophobicSearch(0.0);
    // 22 residues fill a window, but scoring needs one residue more: the starts run from 0 to n -
    // 23, so 22 leave none and 23 leave just start 0.
    EXPECT_TRUE(s.searchTMH(rep("L", 22)).empty());
    EXPECT_TRUE(s.searchTMH(QString()).empty());
    ASSERT_EQ(s.searchTMH(rep("L", 23)).size(), 1u);

    // 23 residues: only the window at 0 is scored.
    std::vector<ExtTMProtein> one{ExtTMProtein(rep("L", 23))};
    s.searchAllTMH(one);
    // There is one slot per residue, not per window. Slots whose start was not scored hold NaN, so
    // code that reads them must tell NaN from a low score.
    EXPECT_EQ(one[0].getScoreCount(), 23);
    const double score = one[0].getScore(0);
    EXPECT_GT(score, 0.0);
    EXPECT_TRUE(std::isnan(one[0].getScore(1)));
    EXPECT_TRUE(std::isnan(one[0].getScore(22)));

    s.setCutoff(score); // equal counts as below
    EXPECT_TRUE(s.searchTMH(rep("L", 23)).empty());
    // The next smaller double is the closest cut-off that still lets this score pass. Together
    // with the step before, it pins the comparison as strictly greater.
    s.setCutoff(std::nextafter(score, NEG));
    const auto h = s.searchTMH(rep("L", 23));
    ASSERT_EQ(h.size(), 1u);
    // The helix of a hit is the one stored for its window. It is an alignment within the window,
    // so its ends need not be the window's own.
    EXPECT_EQ(h[0].start, one[0].getTMHelixStart(0));
    EXPECT_EQ(h[0].end, one[0].getTMHelixStop(0));
    EXPECT_LT(h[0].start, h[0].end);
    EXPECT_LE(h[0].end, 23);
}

TEST(TMHSearch, LaterOfEqualScoresAndRunToTheLastWindow)
{
    const QString leading = rep("L", 60) + rep("A", 40);
    const QString trailing = rep("A", 40) + rep("L", 30); // last scored window is all leucine
    std::vector<ExtTMProtein> recs{ExtTMProtein(leading), ExtTMProtein(trailing)};
    TMHSearch s = hydrophobicSearch(0.0);
    s.searchAllTMH(recs);
    const double allL = recs[0].getScore(0);
    // Starts 0 to 38 cover leucine only, as 38 + 22 = 60. Their scores must be exactly equal,
    // otherwise the tie rule tested below would not come into play.
    for (int w = 1; w <= 38; ++w)
        ASSERT_EQ(recs[0].getScore(w), allL) << w;
    EXPECT_LT(recs[0].getScore(39), allL);
    // Just below the score of pure leucine, so start 39 with its single alanine already ends the
    // run.
    s.setCutoff(allL - 1e-9);

    // Windows 0..38 tie: the run's helix comes from window 38.
    auto h = s.searchTMH(leading);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0], (TMHelix{recs[0].getTMHelixStart(38), recs[0].getTMHelixStop(38)}));

    // The run lasts to the last scored window (start 47) and still counts.
    const int last = int(trailing.size()) - 23;
    ASSERT_EQ(recs[1].getScore(last), allL);
    h = s.searchTMH(trailing);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0], (TMHelix{recs[1].getTMHelixStart(last), recs[1].getTMHelixStop(last)}));
}

TEST(TMHSearch, LettersWithoutBackgroundMakeNoHelix)
{
    // Every window of these holds a letter the background never produces.
    TMHSearch s = hydrophobicSearch(-1e300);
    for (const QString &seq :
         {rep("U", 30), rep("LLLLLLLLLLLB", 4), rep("LLLLLLLLLLJLLLLLLLLLLO", 3)})
        EXPECT_TRUE(s.searchTMH(seq).empty()) << qPrintable(seq);
    // A selenoprotein's U inside a hydrophobic stretch: the windows holding
    // it score negative infinity, the others are scored as usual.
    const QString seleno = rep("A", 30) + rep("L", 10) + "U" + rep("L", 10) + rep("A", 30);
    std::vector<ExtTMProtein> r{ExtTMProtein(seleno)};
    s.searchAllTMH(r);
    for (int w = 0; w + 23 <= int(seleno.size()); ++w) {
        const bool holdsU = w <= 40 && 40 < w + 22;
        if (holdsU)
            EXPECT_EQ(r[0].getScore(w), NEG) << w;
        else
            EXPECT_TRUE(std::isfinite(r[0].getScore(w))) << w;
    }
    s.setCutoff(0.0);
    // The counterpart without the U: the same model finds one helix in an unbroken stretch of 22
    // leucines, so the empty results above are not due to the model.
    EXPECT_EQ(s.searchTMH(rep("A", 30) + rep("L", 22) + rep("A", 30)).size(), 1u);
}

TEST(TMHSearch, CaseAndUnknownLetters)
{
    const TMHSearch s = hydrophobicSearch(0.0);
    EXPECT_EQ(s.searchTMH(rep("l", 23)).size(), 1u);
    try {
        // The sign is at index 10 of 23 residues, inside the only scored window. The message names
        // the letter, so the text is compared and not just the type.
        s.searchTMH(rep("L", 10) + "*" + rep("L", 12));
        ADD_FAILURE() << "no exception";
    } catch (const ProfileHMMException &e) {
        EXPECT_STREQ(e.what(), "Unknown letter: *");
    }
    // The per-window pass takes the sequence as stored.
    std::vector<ExtTMProtein> r{ExtTMProtein(rep("l", 30))};
    // searchTMH accepts lower case, searchAllTMH does not fold it. Callers of the per-window pass
    // must supply capitals, as the test on real proteins does.
    EXPECT_THROW(s.searchAllTMH(r), ProfileHMMException);

    // A letter outside the alphabet matters only inside a scored window: the
    // last window is never scored, so the stop sign that ends the proteins of
    // gene-finder output changes nothing.
    const QString helix = rep("A", 30) + rep("L", 22) + rep("A", 30);
    const std::vector<TMHelix> plain = s.searchTMH(helix);
    ASSERT_EQ(plain.size(), 1u);
    const struct {
        QString sequence;
        bool throws;
    } cases[] = {
        {helix + "*", false},
        {helix + "*" + rep("A", 1), true}, // the stop sign lies in the last scored window
        {"*" + helix, true},
        {helix.left(50) + "-" + helix.mid(51), true},
    };
    for (const auto &c : cases) {
        if (c.throws) {
            EXPECT_THROW(s.searchTMH(c.sequence), ProfileHMMException) << c.sequence.toStdString();
            continue;
        }
        // Not only must the search succeed, it must find the same helix as without the sign. The
        // last scored slot is finite, which shows that the extra window was really scored.
        EXPECT_EQ(s.searchTMH(c.sequence), plain) << c.sequence.toStdString();
        std::vector<ExtTMProtein> recs{ExtTMProtein(c.sequence)};
        s.searchAllTMH(recs);
        EXPECT_TRUE(std::isfinite(recs[0].getScore(int(c.sequence.size()) - 23)));
    }
}

// The scan rules written out over the per-window scores and helices of
// searchAllTMH: runs above the cut-off, the later of equal scores, one helix
// per run, continuing behind the helix.
TEST(TMHSearch, ScanRulesHoldOnRealProteins)
{
    const std::vector<QString> proteins = fastaProteins(400);
    ASSERT_EQ(proteins.size(), 400u);
    TMHSearch s = shipped();
    std::vector<ExtTMProtein> recs;
    for (const QString &p : proteins)
        recs.emplace_back(p.toUpper());
    // The scores do not depend on the cut-off, so one pass over the proteins serves all four
    // cut-offs below.
    s.searchAllTMH(recs);
    int skippedAbove = 0, helices = 0;
    // The list is built before the loop starts, so the offsets of 3 refer to the shipped cut-off
    // and not to the value set in the previous round.
    for (double cutoff : {s.getCutoff(), s.getCutoff() - 3.0, s.getCutoff() + 3.0, 0.0}) {
        s.setCutoff(cutoff);
        for (const ExtTMProtein &r : recs) {
            std::vector<TMHelix> expected;
            // A sequence of fewer than 23 residues gives 0 or less, so the loop is skipped and no
            // helix is expected.
            const int windows = int(r.getSequence().size()) - 22;
            double best = NEG;
            // -1 means that no run is open. It is set again after each helix, together with the
            // best score, so that runs do not influence each other.
            int bs = -1;
            for (int w = 0; w < windows; ++w) {
                const double sc = r.getScore(w);
                if (sc > cutoff) {
                    // Greater or equal, not greater: among equal scores the later window wins.
                    if (sc >= best) {
                        best = sc;
                        bs = w;
                    }
                } else if (bs >= 0) {
                    // The first window not above the cut-off closes the run, and the run's best
                    // window supplies the helix, wherever in the run it lies.
                    const TMHelix h{r.getTMHelixStart(bs), r.getTMHelixStop(bs)};
                    expected.push_back(h);
                    // Counts the windows ahead of the current one that would have passed but are
                    // skipped by the jump below. This does not affect the expected result.
                    for (int k = bs + 1; k <= h.end && k < windows; ++k)
                        skippedAbove += k > w && r.getScore(k) > cutoff;
                    // The loop adds 1, so the scan goes on at the helix end + 1. When the best
                    // window lies far back in a long run, this is behind the current window, and
                    // the windows in between are looked at again.
                    w = h.end;
                    best = NEG;
                    bs = -1;
                }
            }
            // A run that reaches the last window is never closed inside the loop, so its helix is
            // added here.
            if (bs >= 0)
                expected.push_back({r.getTMHelixStart(bs), r.getTMHelixStop(bs)});
            ASSERT_EQ(s.searchTMH(r.getSequence()), expected) << qPrintable(r.getSequence());
            helices += int(expected.size());
        }
    }
    // These two guard against a test that passes without testing: there must be helices at all,
    // and the jump must really have passed over windows above the cut-off.
    EXPECT_GT(helices, 100);
    EXPECT_GT(skippedAbove, 0); // windows above the cut-off passed over behind a helix
}

TEST(TMHSearch, MatureSequenceWhenCleavageIsLikely)
{
    const TMHSearch s = hydrophobicSearch(0.0);
    // A hydrophobic signal peptide and a soluble rest.
    Protein p(QStringLiteral("p"), rep("L", 25) + rep("A", 60));
    // The sequence has 25 leucines and 60 alanines. It is cut only if the probability is above 0.5
    // and the position does not exceed the 85 residues. Position 85 is still valid and leaves an
    // empty sequence without helices.
    const struct {
        int position;
        float probability;
        int helices;
    } cases[] = {
        {0, -1.0f, 1},                 // no prediction
        {25, 0.6f, 0},                 // mature sequence
        {25, 0.5f, 1},                 // exactly 0.5: whole sequence
        {25, 0.51f, 0}, {85, 0.9f, 0}, // everything cut
        {200, 0.9f, 1},                // beyond the end: whole sequence
    };
    for (const auto &c : cases) {
        p.setCleavagePosition(c.position, c.probability);
        EXPECT_EQ(s.countHelices(p), c.helices) << c.position << " " << c.probability;
        // countHelices only returns the number, predict stores it in the protein. Both must follow
        // the same rule for the cut.
        s.predict(p);
        EXPECT_EQ(p.getTMhelices(), c.helices);
    }
    p.setCleavagePosition(25, 0.6f);
    // The first 25 residues are gone, and the rest comes in lower case, a form that searchTMH
    // accepts.
    EXPECT_EQ(TMHSearch::scannedSequence(p), rep("a", 60));
}

namespace
{

// A copy of the model with every probability scaled by its own random factor
// in [1 - spread, 1 + spread], not renormalised: the search must give the
// same helices with and without the window bound for any model.
TMHSearch perturbed(const TMHSearch &base, unsigned seed, double spread)
{
    const DynamicProgrammingMatrix &d = base.getDynamicProgrammingMatrix();
    const ProfileHMM &h = d.getHMM();
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> factor(1.0 - spread, 1.0 + spread);
    auto scale = [&](std::vector<double> v) {
        for (double &x : v)
            x *= factor(gen);
        return v;
    };
    DoubleMatrix tr = h.transitions();
    for (auto &row : tr)
        row = scale(row);
    DoubleCube em = h.emissions();
    for (auto &position : em)
        for (auto &row : position)
            row = scale(row);
    ProfileHMM p(h.letterTable(), h.getAlphabetSize(), h.getSize());
    p.setHMMParameter(tr, em);
    p.setStartLoopingEmission(scale(h.startLoopingEmissions()));
    p.setEndLoopingEmission(scale(h.endLoopingEmissions()));
    p.setStartLoopingProb(h.getStartLoopingProb() * factor(gen));
    p.setEndLoopingProb(std::min(1.0, h.getEndLoopingProb() * factor(gen)));
    p.setStartProbsCorrected(true);
    DynamicProgrammingMatrix dp(p);
    dp.setBGProbValues(scale(d.getBGProbs()));
    return TMHSearch(dp, base.getCutoff(), base.getAccuracy());
}

// The small hydrophobic model with odd values: a delete-to-delete transition
// above 1, a letter (W) that no state emits, and an insert-to-insert
// transition of 0.
TMHSearch oddSearch()
{
    const TMHSearch base = hydrophobicSearch(0.0);
    const DynamicProgrammingMatrix &d = base.getDynamicProgrammingMatrix();
    const ProfileHMM &h = d.getHMM();
    DoubleMatrix tr = h.transitions();
    tr[5][ProfileHMM::TDD] = 3.0;
    tr[7][ProfileHMM::TII] = 0.0;
    DoubleCube em = h.emissions();
    const std::size_t w = std::size_t('W' - 'A');
    for (auto &position : em)
        for (auto &row : position)
            row[w] = 0.0;
    ProfileHMM p(h.letterTable(), h.getAlphabetSize(), h.getSize());
    p.setHMMParameter(tr, em);
    std::vector<double> loop(26, 1.0 / 25);
    loop[w] = 0.0;
    p.setStartLoopingEmission(loop);
    p.setEndLoopingEmission(loop);
    p.setStartProbsCorrected(true);
    DynamicProgrammingMatrix dp(p);
    dp.setBGProbValues(d.getBGProbs());
    return TMHSearch(dp, 0.0, 0.5);
}

TMHSearch fixtureSearch()
{
    QFile f(QStringLiteral(PELNORA_SOURCE_DIR "/tests/predict/fixtures/tmhsearch.ser"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return TMHSearch::fromStream(f.readAll());
}

} // namespace

// The window bound passes windows without their Viterbi score only where the
// score cannot lie above the cut-off: for the shipped model, perturbed copies,
// the small models of the suite and odd values, at several cut-offs, the
// bound is at least every window's score, and the helices are those of the
// search without it.
TEST(TMHSearch, WindowBoundChangesNoHelix)
{
    std::vector<QString> proteins = fastaProteins(250);
    for (const QString &p : testsupport::fastaSequences(QStringLiteral("ecoli_membrane_known.fasta"), 40))
        proteins.push_back(p);
    proteins.push_back(rep("A", 30) + rep("L", 10) + "U" + rep("L", 10) + rep("A", 30));
    proteins.push_back(rep("L", 80));
    proteins.push_back(rep("KLW", 30) + rep("L", 24) + rep("E", 30));
    proteins.push_back(rep("L", 23));
    proteins.push_back(QString());
    const TMHSearch ship = shipped();
    TMHSearch infinite = hydrophobicSearch(0.0);
    {
        // A probability of infinity admits no bound: every window is scored.
        const ProfileHMM &h = infinite.getDynamicProgrammingMatrix().getHMM();
        DoubleMatrix tr = h.transitions();
        tr[3][ProfileHMM::TII] = std::numeric_limits<double>::infinity();
        ProfileHMM p(h.letterTable(), h.getAlphabetSize(), h.getSize());
        p.setHMMParameter(tr, h.emissions());
        DynamicProgrammingMatrix dp(p);
        dp.setBGProbValues(infinite.getDynamicProgrammingMatrix().getBGProbs());
        infinite = TMHSearch(dp, 0.0, 0.5);
    }
    const struct {
        const char *name;
        TMHSearch search;
        // 1: the bound settles windows at the model's own cut-off; 0: it may;
        // -1: the model admits no bound.
        int settles;
    } models[] = {
        {"shipped", ship, 1},
        {"shipped, perturbed by 30 %", perturbed(ship, 1, 0.3), 1},
        {"shipped, perturbed by 90 %", perturbed(ship, 2, 0.9), 0},
        {"hydrophobic", hydrophobicSearch(0.0), 1},
        {"odd values", oddSearch(), 1},
        {"two positions", fixtureSearch(), 0},
        {"infinite probability", infinite, -1},
    };
    for (const auto &m : models) {
        SCOPED_TRACE(m.name);
        const DynamicProgrammingMatrix &dp = m.search.getDynamicProgrammingMatrix();
        EXPECT_EQ(dp.hasScoreBound(22), m.settles >= 0);
        // The bound against every window's own score.
        for (std::size_t k = 0; k < proteins.size(); k += 3) {
            const std::vector<int> idx = dp.letterIndices(proteins[k].toUpper());
            const int windows = int(idx.size()) - 22;
            if (windows <= 0)
                continue;
            // Each window's own bound, and the coarse one of eight windows
            // kept wherever it is at most the cut-off.
            std::vector<double> bound(static_cast<std::size_t>(windows));
            std::vector<double> coarse(static_cast<std::size_t>(windows));
            dp.logOddUpperBounds(idx.data(), 22, windows, bound.data());
            dp.logOddUpperBounds(idx.data(), 22, windows, coarse.data(), m.search.getCutoff());
            for (int w = 0; w < windows; ++w) {
                const double score = dp.logOddViterbi(idx.data() + w, 22, true);
                if (!std::isnan(score)) {
                    ASSERT_GE(bound[std::size_t(w)], score) << k << " " << w;
                    ASSERT_GE(coarse[std::size_t(w)], score) << k << " " << w;
                }
                if (m.settles < 0 && std::isfinite(score)) {
                    ASSERT_EQ(bound[std::size_t(w)], std::numeric_limits<double>::infinity());
                }
            }
        }
        const double own = m.search.getCutoff();
        for (double cutoff : {own, own - 3.0, own + 3.0, own + 20.0, 0.0, NEG,
                              std::numeric_limits<double>::quiet_NaN()}) {
            TMHSearch on = m.search, off = m.search;
            on.setCutoff(cutoff);
            off.setCutoff(cutoff);
            off.setWindowBound(false);
            ASSERT_TRUE(on.isWindowBound());
            TMHSearch::WindowCounts withBound, without;
            for (const QString &p : proteins)
                ASSERT_EQ(on.searchTMH(p, &withBound), off.searchTMH(p, &without))
                    << cutoff << " " << qPrintable(p);
            EXPECT_EQ(withBound.visited, without.visited) << cutoff;
            EXPECT_EQ(without.settled, 0);
            if (cutoff == own && m.settles > 0) {
                EXPECT_GT(withBound.settled, 0);
            }

        }
    }
}

TEST(TMHSearch, SameResultsFromManyThreads)
{
    const std::vector<QString> proteins = fastaProteins(600);
    ASSERT_FALSE(proteins.empty());
    const TMHSearch s = shipped();
    // One thread without the window bound against many with it.
    TMHSearch plain = s;
    plain.setWindowBound(false);
    std::vector<std::vector<TMHelix>> single;
    for (const QString &p : proteins)
        single.push_back(plain.searchTMH(p));
    std::vector<std::vector<TMHelix>> multi(proteins.size());
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (std::size_t k = std::size_t(t); k < proteins.size(); k += 8)
                multi[k] = s.searchTMH(proteins[k]);
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(single, multi);
}

TEST(TMHSearch, EvaluationRecords)
{
    // Mind the order of the arguments: organism, accession, sequence, and the name last. All four
    // are strings, so a swap would compile; the getters below would show it.
    TMProtein t(QStringLiteral("E. coli"), QStringLiteral("P1"), QStringLiteral("MKL"),
                QStringLiteral("lacY"));
    t.addTMH(5, 20);
    t.addTMH(30, 52);
    EXPECT_EQ(t.getTMHelixCount(), 2);
    EXPECT_EQ(t.getTMH(), (std::vector<TMHelix>{{5, 20}, {30, 52}}));
    EXPECT_EQ(t.getOrganism(), QStringLiteral("E. coli"));
    EXPECT_EQ(t.getACC(), QStringLiteral("P1"));
    EXPECT_EQ(t.getName(), QStringLiteral("lacY"));
    EXPECT_EQ(t.getSequence(), QStringLiteral("MKL"));

    ExtTMProtein e(rep("A", 40) + rep("L", 24) + rep("A", 40));
    EXPECT_EQ(e.getOrganism(), QString(""));
    // The score table does not exist until it is needed. Reading a valid position before that
    // gives NaN for the score and 0 for the helix ends instead of an error.
    EXPECT_EQ(e.getScoreCount(), 0);
    EXPECT_TRUE(std::isnan(e.getScore(3)));
    EXPECT_EQ(e.getTMHelixStart(3), 0);
    // The record has 104 residues, so 103 is the last valid position. The bounds apply even though
    // no score has been stored yet.
    EXPECT_THROW(e.setScore(104, 1.0), std::out_of_range);
    EXPECT_THROW(e.getScore(-1), std::out_of_range);
    e.setTMHelix(2, 4, 9);
    EXPECT_EQ(e.getTMHelixStop(2), 9);
    // A leftover prediction on purpose: it is copied into the list below and must be gone after
    // the search.
    e.addPredictedTMH(1, 2);

    std::vector<ExtTMProtein> list{e};
    hydrophobicSearch(0.0).searchTMH(list);
    ASSERT_EQ(list[0].getPredictedTMHelixCount(), 1); // cleared, then searched
    // Searching a list stores helices only; the per-window scores are filled by searchAllTMH.
    EXPECT_EQ(list[0].getScoreCount(), 0);
    const TMHelix h = list[0].getPredictedTMH()[0];
    // The leucines take up the indices 40 to 63. The exact ends depend on the best alignment,
    // hence a tolerance of 3.
    EXPECT_NEAR(h.start, 40, 3);
    EXPECT_NEAR(h.end, 64, 3);
    list[0].removeAllPredictedTMHelices();
    EXPECT_EQ(list[0].getPredictedTMHelixCount(), 0);
}

// ---------------------------------------------------------------- model file

TEST(TMHModelFile, ShippedModelHasTheStatedShape)
{
    const TMHSearch s = shipped();
    EXPECT_EQ(TMHSearch::sw, 22);
    EXPECT_TRUE(std::isfinite(s.getCutoff()));
    EXPECT_GT(s.getAccuracy(), 0.5);
    EXPECT_LE(s.getAccuracy(), 1.0);
    // References into the search object, which therefore has to stay alive for the rest of the
    // test.
    const DynamicProgrammingMatrix &dp = s.getDynamicProgrammingMatrix();
    const ProfileHMM &h = dp.getHMM();
    EXPECT_EQ(h.getSize(), 21);
    EXPECT_EQ(h.getAlphabetSize(), 26);
    for (int k = 0; k < 26; ++k)
        EXPECT_EQ(h.getLetterIndex(QChar('A' + k)), k);
    EXPECT_EQ(h.getStartLoopingProb(), 0.999);
    EXPECT_EQ(h.getEndLoopingProb(), 0.999);
    EXPECT_TRUE(h.isStartProbsCorrected());
    const std::vector<double> row0 = {0.0004194, 0.0001596, 0.000421, 0.6451, 0.5, 0.3549, 0.5};
    for (int t = 0; t < 7; ++t)
        EXPECT_NEAR(h.getTransition(0, t), row0[std::size_t(t)], 1e-12) << t;
    // From every match, insert and delete state the outgoing probabilities must sum to 1,
    // otherwise scores would favour some paths. Row 0 is left out because it sums to 0.001 before
    // the loop's share.
    for (int p = 1; p <= 21; ++p) {
        auto T = [&](int t) { return h.getTransition(p, t); };
        EXPECT_NEAR(T(ProfileHMM::TMM) + T(ProfileHMM::TMI) + T(ProfileHMM::TMD), 1.0, 1e-12);
        EXPECT_NEAR(T(ProfileHMM::TIM) + T(ProfileHMM::TII), 1.0, 1e-12);
        EXPECT_NEAR(T(ProfileHMM::TDM) + T(ProfileHMM::TDD), 1.0, 1e-12);
    }
    // After the last position there is no further one whose match could be skipped.
    EXPECT_EQ(h.getTransition(21, ProfileHMM::TMD), 0.0);
    for (int p = 0; p <= 21; ++p)
        for (int stage : {ProfileHMM::MAIN, ProfileHMM::INSERT}) {
            // The entry row has no match letters, so only its insert emissions form a
            // distribution.
            if (p == 0 && stage == ProfileHMM::MAIN)
                continue;
            double sum = 0;
            for (int k = 0; k < 26; ++k)
                sum += h.getEmission(p, stage, QChar('A' + k));
            EXPECT_NEAR(sum, 1.0, 1e-12) << p << " " << stage;
        }
    double bgSum = 0;
    for (int k = 0; k < 26; ++k) {
        const double b = dp.getBGProbs()[std::size_t(k)];
        bgSum += b;
        // Compared with exactly 0, because a tiny positive value would turn the negative infinity
        // of such windows into a huge but finite score.
        EXPECT_EQ(b == 0.0, noBackground(QChar('A' + k))) << char('A' + k);
        EXPECT_NEAR(h.getStartLoopingEmission(QChar('A' + k)), 1.0 / 26, 1e-15);
        EXPECT_NEAR(h.getEndLoopingEmission(QChar('A' + k)), 1.0 / 26, 1e-15);
    }
    EXPECT_NEAR(bgSum, 1.0, 1e-12);
    // The shipped model carries no working tables from an earlier run, so a null sequence is
    // expected.
    EXPECT_TRUE(dp.storedSequence().isNull());
}

TEST(TMHModelFile, ShippedModelFindsKnownHelices)
{
    // Bovine rhodopsin has seven transmembrane helices; lysozyme none.
    const QString rhodopsin = QStringLiteral(
        "MNGTEGPNFYVPFSNKTGVVRSPFEAPQYYLAEPWQFSMLAAYMFLLIMLGFPINFLTLYVTVQHKKLRTPLNYILLNLAVADLF"
        "MVFGGFTTTLYTSLHGYFVFGPTGCNLEGFFATLGGEIALWSLVVLAIERYVVVCKPMSNFRFGENHAIMGVAFTWVMALACAAP"
        "PLVGWSRYIPEGMQCSCGIDYYTPHEETNNESFVIYMFVVHFIIPLIVIFFCYGQLVFTVKEAAAQQQESATTQKAEKEVTRMV"
        "IIMVIAFLICWLPYAGVAFYIFTHQGSDFGPIFMTIPAFFAKTSAVYNPVIYIMMNKQFRNCMVTTLCCGKNPLGDDEASTTVSK"
        "TETSQVAPA");
    const QString lysozyme = QStringLiteral(
        "KVFGRCELAAAMKRHGLDNYRGYSLGNWVCAAKFESNFNTQATNRNTDGSTDYGILQINSRWWCNDGRTPGSRNLCNIPCSALL"
        "SSDITASVNCAKKIVSDGNGMNAWVAWRNRCKGTDVQAWIRGCRL");
    const TMHSearch s = shipped();
    const auto h = s.searchTMH(rhodopsin);
    // One helix more or less than the seven is accepted: two neighbours may merge or one may split
    // without the model being unusable.
    EXPECT_GE(h.size(), 6u);
    EXPECT_LE(h.size(), 8u);
    EXPECT_TRUE(s.searchTMH(lysozyme).empty());
}

// Ten E. coli inner-membrane proteins whose helix counts are known from
// structures: the shipped model must keep at least the accuracy it was
// built with (6 exact, 9 within one on the whole sequences; LacY, GlpT, DsbB
// and EmrE lose helices that hold charged residues, GlpT four of its twelve).
// It never finds more helices than the structure has.
TEST(TMHModelFile, ShippedModelCountsKnownMembraneProteins)
{
    const std::vector<FastaProtein> known = testFasta("ecoli_membrane_known.fasta");
    ASSERT_EQ(known.size(), 10u);
    const QRegularExpression count(QStringLiteral("\\bhelices=(\\d+)"));
    const TMHSearch s = shipped();
    // Helices the model may miss per protein; none elsewhere.
    const std::map<QString, int> mayMiss = {{"lacY", 1}, {"glpT", 4}, {"dsbB", 1}, {"emrE", 1}};
    int exact = 0, withinOne = 0;
    for (const FastaProtein &p : known) {
        const auto m = count.match(p.header);
        ASSERT_TRUE(m.hasMatch()) << qPrintable(p.header);
        const int expected = m.captured(1).toInt();
        const int found = int(s.searchTMH(p.sequence).size());
        exact += found == expected;
        withinOne += std::abs(found - expected) <= 1;
        const auto miss = mayMiss.find(p.header.section(' ', 0, 0));
        EXPECT_LE(found, expected) << qPrintable(p.header);
        EXPECT_GE(found, expected - (miss == mayMiss.end() ? 0 : miss->second))
            << qPrintable(p.header);
    }
    EXPECT_GE(exact, 6);
    EXPECT_GE(withinOne, 9);
}

// The same proteins as a Gram-negative import predicts them: signal peptides
// first, then helices in the mature sequence where the probability is above
// 0.5. A hydrophobic first helix taken for a signal peptide loses that helix,
// so the matrix must spare these proteins, and the counts must stay near
// those of the whole sequences.
TEST(TMHModelFile, ShippedModelsCountKnownMembraneProteinsOnThePredictionsPath)
{
    const std::vector<FastaProtein> known = testFasta("ecoli_membrane_known.fasta");
    ASSERT_EQ(known.size(), 10u);
    const QRegularExpression count(QStringLiteral("\\bhelices=(\\d+)"));
    std::vector<ProteinPtr> proteins;
    std::vector<int> expected;
    for (const FastaProtein &p : known) {
        proteins.push_back(std::make_shared<Protein>(p.header, p.sequence));
        expected.push_back(count.match(p.header).captured(1).toInt());
    }
    FeaturePredictor fp(proteins);
    fp.setSignalpeptidePrediction(FeaturePredictor::GRAMN);
    fp.predictSignalpeptides();
    fp.predictTMHelices();
    int secreted = 0, exact = 0, withinOne = 0;
    for (std::size_t i = 0; i < proteins.size(); ++i) {
        secreted += proteins[i]->getCleavageProbability() >= 0.5f;
        exact += proteins[i]->getTMhelices() == expected[i];
        withinOne += std::abs(proteins[i]->getTMhelices() - expected[i]) <= 1;
    }
    EXPECT_LE(secreted, 2);
    EXPECT_GE(exact, 6);
    EXPECT_GE(withinOne, 8);
}

// Classic secreted E. coli proteins keep their signal peptides at the
// annotated sites under the Gram-negative matrix, and the cytoplasmic
// ribosomal proteins and tRNA synthetases, predicted as a Gram-negative
// import, rarely get a signal peptide or a helix (at most 5 %).
TEST(TMHModelFile, ShippedModelsOnSecretedAndCytoplasmicProteins)
{
    const std::vector<FastaProtein> secreted = testFasta("ecoli_secreted_known.fasta");
    ASSERT_EQ(secreted.size(), 10u);
    const SearchMatrix gramn = SearchMatrix::load(QStringLiteral(":/gramn.smx"));
    const QRegularExpression site(QStringLiteral("\\bsignal=(\\d+)"));
    for (const FastaProtein &p : secreted) {
        const SignalPeptideScan r = gramn.scanSignalPeptide(p.sequence.toLower());
        EXPECT_EQ(r.position, site.match(p.header).captured(1).toInt()) << qPrintable(p.header);
        EXPECT_GE(r.probability, 0.5f) << qPrintable(p.header);
    }

    const std::vector<FastaProtein> soluble = testFasta("ribosomal_trna_synthetases.fasta");
    ASSERT_EQ(soluble.size(), 285u);
    std::vector<ProteinPtr> proteins;
    for (const FastaProtein &p : soluble)
        proteins.push_back(std::make_shared<Protein>(p.header, p.sequence));
    FeaturePredictor fp(proteins);
    fp.setSignalpeptidePrediction(FeaturePredictor::GRAMN);
    fp.predictSignalpeptides();
    fp.predictTMHelices();
    int withSignal = 0, withHelix = 0;
    for (const ProteinPtr &p : proteins) {
        withSignal += p->getCleavageProbability() >= 0.5f;
        withHelix += p->getTMhelices() > 0;
    }
    EXPECT_LE(withSignal * 20, int(proteins.size()));
    EXPECT_LE(withHelix * 20, int(proteins.size()));
}

// Ribosomal proteins and tRNA synthetases of bacteria, an archaeon and plant
// organelles are soluble: at most 5 % of them may show a helix.
TEST(TMHModelFile, ShippedModelLeavesSolubleProteinsWithoutHelices)
{
    const std::vector<FastaProtein> soluble = testFasta("ribosomal_trna_synthetases.fasta");
    ASSERT_EQ(soluble.size(), 285u);
    const TMHSearch s = shipped();
    int withHelix = 0;
    for (const FastaProtein &p : soluble)
        withHelix += !s.searchTMH(p.sequence).empty();
    // Written as a product to avoid rounding: of 285 proteins 14 may show a helix (280), but not
    // 15 (300).
    EXPECT_LE(withHelix * 20, int(soluble.size()));
}

TEST(TMHModelFile, StreamRoundTripIsByteExact)
{
    QFile f(QStringLiteral(":/tmh.obj"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_EQ(bytes.left(4), QByteArray("\xAC\xED\x00\x05", 4));
    const TMHSearch s = TMHSearch::fromStream(bytes);
    EXPECT_EQ(s.toStream(), bytes);

    // Working tables of a forward/backward run travel with the model.
    DynamicProgrammingMatrix dp = s.getDynamicProgrammingMatrix();
    const QString seq = QStringLiteral("MKLLVLAVLLAGC");
    const double cell = dp.getForwardAt(seq, 3, 5, 0);
    const TMHSearch withTables(dp, s.getCutoff(), s.getAccuracy());
    const QByteArray b2 = withTables.toStream();
    TMHSearch back = TMHSearch::fromStream(b2);
    EXPECT_EQ(back.getDynamicProgrammingMatrix().storedSequence(), seq);
    EXPECT_EQ(back.toStream(), b2);
    DynamicProgrammingMatrix dp2 = back.getDynamicProgrammingMatrix();
    EXPECT_NEAR(dp2.getForwardAt(seq, 3, 5, 0), cell, cell * 1e-12);

    // Tables that do not fit their sequence are dropped, not used.
    using namespace objstream;
    const ClassWhitelist allowed = TMHSearch::streamClasses();
    NodePtr root = readStream(b2, allowed);
    NodePtr dpNode = root->refField("dp");
    dpNode->setField("sequence", Value::Ref(Node::makeString(QStringLiteral("MK"))));
    const TMHSearch shortSeq = TMHSearch::fromStream(writeStream(root));
    EXPECT_TRUE(shortSeq.getDynamicProgrammingMatrix().storedSequence().isNull());
}

TEST(TMHModelFile, MalformedStreamsAreRejected)
{
    QFile f(QStringLiteral(":/tmh.obj"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    using namespace objstream;
    // The model with a letter index outside the alphabet.
    const ClassWhitelist allowed = TMHSearch::streamClasses();
    NodePtr root = readStream(bytes, allowed);
    NodePtr hmm = root->refField("dp")->refField("hmm");
    hmm->setField("alpsize", Value::Int(20));
    const QByteArray badAlphabet = writeStream(root);
    hmm->setField("alpsize", Value::Int(26));
    hmm->setField("size", Value::Int(20));
    const QByteArray badSize = writeStream(root);
    hmm->setField("size", Value::Int(21));
    root->refField("dp")->setField("hmm", Value::Ref(nullptr));
    const QByteArray noHmm = writeStream(root);

    const QByteArray cases[] = {bytes.left(bytes.size() / 2),
                                bytes.left(3),
                                QByteArray("junk"),
                                QByteArray(),
                                badAlphabet,
                                badSize,
                                noHmm,
                                writeStream(Node::makeString(QStringLiteral("phmm.TMHSearch")))};
    for (const QByteArray &c : cases)
        EXPECT_THROW(TMHSearch::fromStream(c), FormatError) << c.size();
    EXPECT_THROW(TMHSearch::load(QStringLiteral("/nonexistent/tmh.obj")), FormatError);

    // Damaged copies either read as a model that can search or fail with a
    // format error; nothing else escapes.
    std::mt19937 g(1);
    std::uniform_int_distribution<int> pos(0, int(bytes.size()) - 1), val(0, 255);
    int read = 0;
    for (int round = 0; round < 400; ++round) {
        QByteArray d = bytes;
        for (int k = 0; k <= round % 4; ++k)
            d[pos(g)] = char(val(g));
        try {
            const TMHSearch s = TMHSearch::fromStream(d);
            ++read;
            try {
                s.searchTMH(QStringLiteral("MKLLLLLLLLLLLLLLLLLLLLLLLLAVGAVGKKE"));
            } catch (const ProfileHMMException &) {
                // a damaged letter table
            }
        } catch (const FormatError &) {
        }
    }
    EXPECT_GT(read, 0); // most single changes hit numbers, which still read
}

TEST(TMHModelFile, DeveloperEntryPoint)
{
    QString text;
    QTextStream out(&text);
    EXPECT_EQ(TMHSearch::developerMain(QStringLiteral(":/tmh.obj"), out), 0);
    EXPECT_GE(text.count(QStringLiteral("Start: ")), 1);
    // Each reported helix prints both ends, so the two counts must agree whatever the number of
    // helices.
    EXPECT_EQ(text.count(QStringLiteral("Start: ")), text.count(QStringLiteral("Stop: ")));
    text.clear();
    // A model that cannot be loaded is reported by the return value 1; the exception of load must
    // not leave the entry point.
    EXPECT_EQ(TMHSearch::developerMain(QStringLiteral("/nonexistent/tmh.obj"), out), 1);
}
