// Profile HMM model checks and the dynamic programming over it: Viterbi
// scores against a plain-probability reference, paths against their own
// probability, forward/backward consistency, and long sequences.

#include "predict/DynamicProgrammingMatrix.h"
#include "predict/ProfileHMM.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

using namespace pelnora::phmm;

namespace
{

// The logarithm of probability 0, which the log scores return when the sequence or its background
// is impossible.
constexpr double NEG = -std::numeric_limits<double>::infinity();

// Draws n weights of at least 0.05 and divides them by their sum. The lower bound keeps each
// probability above 0, so paths are not ruled out by chance and logarithms of these values stay
// finite.
std::vector<double> randomDistribution(std::mt19937 &g, int n)
{
    std::uniform_real_distribution<double> u(0.05, 1.0);
    std::vector<double> v(static_cast<std::size_t>(n));
    double s = 0;
    for (double &x : v)
        s += (x = u(g));
    for (double &x : v)
        x /= s;
    return v;
}

// A model whose every distribution sums to 1; the last position has no
// delete successor.
ProfileHMM randomModel(const QString &alphabet, int M, std::mt19937 &g)
{
    ProfileHMM h(alphabet, M);
    const int A = int(alphabet.size());
    DoubleMatrix tr(std::size_t(M + 1), std::vector<double>(7, 0.0));
    for (int p = 0; p <= M; ++p) {
        // Position M draws two weights in place of three and gets a 0 for the delete transition,
        // so its row still sums to 1. Its delete state moves on with probability 1 for the same
        // reason.
        std::vector<double> m = randomDistribution(g, p < M ? 3 : 2);
        if (p == M)
            m.push_back(0.0);
        const std::vector<double> i = randomDistribution(g, 2);
        const std::vector<double> d = p < M ? randomDistribution(g, 2) : std::vector<double>{1, 0};
        // The row order is TMM, TMI, TMD, TIM, TDM, TII, TDD. The insert and delete pairs are
        // interleaved, so i and d cannot be copied in one after the other.
        tr[std::size_t(p)] = {m[0], m[1], m[2], i[0], d[0], i[1], d[1]};
    }
    DoubleCube em(std::size_t(M + 1), DoubleMatrix(2));
    // Position 0 is the begin state. It emits nothing as a main state, hence the zeros, but its
    // insert state does emit and needs a real distribution.
    for (int p = 0; p <= M; ++p) {
        em[std::size_t(p)][0] =
            p == 0 ? std::vector<double>(std::size_t(A), 0.0) : randomDistribution(g, A);
        em[std::size_t(p)][1] = randomDistribution(g, A);
    }
    h.setHMMParameter(tr, em);
    h.setStartLoopingEmission(randomDistribution(g, A));
    h.setEndLoopingEmission(randomDistribution(g, A));
    // Done last, on the installed transitions. It scales the three begin transitions by 1 minus
    // the start loop probability, here 0.001, so that together with the loop at 0.999 they sum to
    // 1.
    h.correctStartProbs(true);
    return h;
}

QString randomSequence(std::mt19937 &g, const QString &alphabet, int n)
{
    std::uniform_int_distribution<int> u(0, int(alphabet.size()) - 1);
    QString s;
    for (int k = 0; k < n; ++k)
        s += alphabet.at(u(g));
    return s;
}

// ln probability of a path text ("S", one letter per state, "e") over the
// sequence, computed from the model's own getters.
double pathLogProb(const ProfileHMM &h, const QString &seq, const QString &path, int *residues)
{
    const int M = h.getSize();
    // A main state has three successors, while insert and delete states have two each. That is why
    // the last two branches need only tell 'M' from the other letter.
    auto T = [&](int pos, int from, char to) {
        int t = 0;
        if (from == ProfileHMM::MAIN)
            t = to == 'M' ? ProfileHMM::TMM : to == 'I' ? ProfileHMM::TMI : ProfileHMM::TMD;
        else if (from == ProfileHMM::INSERT)
            t = to == 'M' ? ProfileHMM::TIM : ProfileHMM::TII;
        else
            t = to == 'M' ? ProfileHMM::TDM : ProfileHMM::TDD;
        return std::log(h.getTransition(pos, t));
    };
    // j is the profile position reached, r the number of residues used up. The begin state counts
    // as the main state of position 0, so the first step into the profile is priced from there.
    int j = 0, r = 0, prev = ProfileHMM::MAIN;
    bool inEnd = false;
    double lp = 0;
    EXPECT_EQ(path.front(), QChar('S'));
    EXPECT_EQ(path.back(), QChar('e'));
    // Skips the leading 'S' and the closing 'e', which stand for the begin and end states and emit
    // nothing. An 'S' met inside the loop is therefore a residue taken by the start loop.
    for (qsizetype k = 1; k + 1 < path.size(); ++k) {
        const char c = char(path.at(k).unicode());
        switch (c) {
        case 'S':
            EXPECT_EQ(j, 0) << qPrintable(path);
            lp += std::log(h.getStartLoopingEmission(seq.at(r++))) +
                  std::log(h.getStartLoopingProb());
            break;
        case 'M':
            // The transition belongs to the position being left, so it is read before j moves on;
            // the emission belongs to the position entered. Swapping the two would read both from
            // the wrong row.
            lp += T(j, prev, 'M');
            ++j;
            lp += std::log(h.getEmission(j, ProfileHMM::MAIN, seq.at(r++)));
            prev = ProfileHMM::MAIN;
            break;
        case 'I':
            // An insert emits a residue but stays at position j, so j is not advanced and both
            // lookups use the same row.
            lp += T(j, prev, 'I') + std::log(h.getEmission(j, ProfileHMM::INSERT, seq.at(r++)));
            prev = ProfileHMM::INSERT;
            break;
        case 'D':
            // A delete moves to the next position without using a residue: j grows and r does not.
            lp += T(j, prev, 'D');
            ++j;
            prev = ProfileHMM::DELETE;
            break;
        case 'E':
            EXPECT_EQ(j, M) << qPrintable(path);
            // The first end loop residue pays for leaving the profile, through the transition to
            // 'M' at position M. Later ones pay the loop probability.
            lp += inEnd ? std::log(h.getEndLoopingProb()) : T(M, prev, 'M');
            inEnd = true;
            lp += std::log(h.getEndLoopingEmission(seq.at(r++)));
            break;
        default:
            ADD_FAILURE() << "letter " << c << " in " << qPrintable(path);
        }
    }
    EXPECT_EQ(j, M) << qPrintable(path);
    // The step into the end state costs the loop probability once more if the end loop was used. A
    // run of n loop residues thus pays it n times in all: "SMEe" has one factor for its single E.
    lp += inEnd ? std::log(h.getEndLoopingProb()) : T(M, prev, 'M');
    *residues = r;
    return lp;
}

// The message must match exactly, since callers may show it. An exception that is not a
// std::runtime_error passes through and fails the test by itself.
void expectThrows(const std::function<void()> &f, const QString &message)
{
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << qPrintable(message);
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(QString::fromStdString(e.what()), message);
    }
}

} // namespace

TEST(ProfileHMM, ConstructionDefaults)
{
    ProfileHMM h(QStringLiteral("ABCD"), 3);
    EXPECT_EQ(h.getSize(), 3);
    EXPECT_EQ(h.getAlphabetSize(), 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(h.getLetterIndex(QChar('A' + k)), k);
        EXPECT_DOUBLE_EQ(h.getStartLoopingEmission(QChar('A' + k)), 0.25);
        EXPECT_DOUBLE_EQ(h.getEndLoopingEmission(QChar('A' + k)), 0.25);
    }
    EXPECT_DOUBLE_EQ(h.getStartLoopingProb(), 0.999);
    EXPECT_DOUBLE_EQ(h.getEndLoopingProb(), 0.999);
    EXPECT_FALSE(h.isStartProbsCorrected());
    // Transitions start at 0, so a new model cannot produce any sequence until setHMMParameter has
    // run, whereas loop values and loop emissions are usable from the start.
    for (int p = 0; p <= 3; ++p)
        for (int t = 0; t < 7; ++t)
            EXPECT_EQ(h.getTransition(p, t), 0.0);
}

TEST(ProfileHMM, ArgumentErrors)
{
    ProfileHMM h(QStringLiteral("ABCD"), 3);
    const DoubleMatrix goodT(4, std::vector<double>(7, 0.1));
    const DoubleCube goodE(4, DoubleMatrix(2, std::vector<double>(4, 0.25)));
    DoubleMatrix shortRow = goodT;
    // One row out of four is short here, and one letter row too long below. Checking just the
    // outer size, or just the first row, would let them through.
    shortRow[2].pop_back();
    DoubleCube badLetters = goodE;
    badLetters[1][1].push_back(0.0);
    const QString transMsg =
        QStringLiteral("Double array transitions is of wrong size !\nSize must be: double[4][7]");
    const QString emisMsg =
        QStringLiteral("Double array emissions is of wrong size !\nSize must be: double[4][2][4]");
    // The size is 3, so transitions exist for positions 0 to 3 and 4 is the first bad one.
    // Emissions are asked at 5 because EmissionLookupAndTerminalSymbol shows one more position in
    // use after the last. Stage 2 is the delete state, which emits nothing, and letters are case
    // sensitive.
    const struct {
        std::function<void()> f;
        QString message;
    } cases[] = {
        {[&] { h.getTransition(4, ProfileHMM::TMM); }, "Undefined position: 4"},
        {[&] { h.getTransition(-1, ProfileHMM::TMM); }, "Undefined position: -1"},
        {[&] { h.getTransition(0, 7); }, "Unknown transition mode: 7"},
        {[&] { h.getEmission(5, ProfileHMM::MAIN, 'A'); }, "Undefined position: 5"},
        {[&] { h.getEmission(1, ProfileHMM::DELETE, 'A'); }, "Unknown stage: 2"},
        {[&] { h.getEmission(1, ProfileHMM::MAIN, 'a'); }, "Unknown letter: a"},
        {[&] { h.getLetterIndex('Z'); }, "Unknown letter: Z"},
        {[&] { h.getStartLoopingEmission('#'); }, "Unknown letter: #"},
        {[&] { h.setHMMParameter(DoubleMatrix(3, std::vector<double>(7)), goodE); }, transMsg},
        {[&] { h.setHMMParameter(shortRow, goodE); }, transMsg},
        {[&] { h.setHMMParameter(goodT, DoubleCube(4, DoubleMatrix(3, std::vector<double>(4)))); },
         emisMsg},
        {[&] { h.setHMMParameter(goodT, badLetters); }, emisMsg},
        {[&] {
             h.setStartLoopingEmission({0.5, 0.5});
         },
         "Double array emissions is of wrong size !\nSize must be: double[4]"},
        {[&] { h.setEndLoopingEmission(std::vector<double>(5, 0.2)); },
         "Double array emissions is of wrong size !\nSize must be: double[4]"},
    };
    for (const auto &c : cases)
        expectThrows(c.f, c.message);
    // A failed installation leaves the model as it was.
    EXPECT_EQ(h.getTransition(1, ProfileHMM::TMM), 0.0);
    // These rows sum to 0.7 and are accepted: the sizes are checked, not whether the values form
    // distributions.
    h.setHMMParameter(goodT, goodE);
    EXPECT_DOUBLE_EQ(h.getTransition(3, ProfileHMM::TDD), 0.1);
}

TEST(ProfileHMM, EmissionLookupAndTerminalSymbol)
{
    ProfileHMM h(QStringLiteral("AB"), 2);
    DoubleCube em(3, DoubleMatrix(2, std::vector<double>(2, 0.0)));
    em[0][1] = {0.3, 0.7};
    em[1][0] = {0.9, 0.1};
    em[1][1] = {0.4, 0.6};
    em[2][0] = {0.2, 0.8};
    em[2][1] = {0.5, 0.5};
    h.setHMMParameter(DoubleMatrix(3, std::vector<double>(7, 0.0)), em);
    // The blank is the terminal symbol, emitted with probability 1 by the main stage of position M
    // + 1 = 3 and by none of the other places tried here. Position 4 gives 0 for the blank,
    // although a letter that far out is an error.
    EXPECT_EQ(h.getEmission(3, ProfileHMM::MAIN, ' '), 1.0);
    for (int pos : {0, 1, 2, 4})
        EXPECT_EQ(h.getEmission(pos, ProfileHMM::MAIN, ' '), 0.0) << pos;
    EXPECT_EQ(h.getEmission(3, ProfileHMM::INSERT, ' '), 0.0);
    // Positions that carry no emission for a letter answer 0 and do not throw: the begin state,
    // the place after the last position, and -1. A recursion can thus step over the edge by one
    // without a special case.
    EXPECT_EQ(h.getEmission(0, ProfileHMM::MAIN, 'A'), 0.0);
    EXPECT_EQ(h.getEmission(3, ProfileHMM::MAIN, 'A'), 0.0);
    EXPECT_EQ(h.getEmission(-1, ProfileHMM::INSERT, 'A'), 0.0);
    EXPECT_EQ(h.getEmission(1, ProfileHMM::MAIN, 'B'), 0.1);
    EXPECT_EQ(h.getEmission(0, ProfileHMM::INSERT, 'B'), 0.7);
    EXPECT_EQ(h.getEmission(2, ProfileHMM::INSERT, 'A'), 0.5);
}

TEST(ProfileHMM, CorrectStartProbsOnceAndBack)
{
    ProfileHMM h(QStringLiteral("AB"), 1);
    DoubleMatrix tr(2, std::vector<double>(7, 0.5));
    tr[0] = {0.5, 0.2, 0.3, 0.6, 0.5, 0.4, 0.5};
    h.setHMMParameter(tr, DoubleCube(2, DoubleMatrix(2, std::vector<double>(2, 0.5))));
    h.correctStartProbs(true);
    // The repeated call must change nothing. The first one turns 0.5 into 0.5 * 0.001 = 0.0005;
    // scaling again would give 0.0000005.
    h.correctStartProbs(true);
    EXPECT_TRUE(h.isStartProbsCorrected());
    EXPECT_NEAR(h.getTransition(0, ProfileHMM::TMM), 0.0005, 1e-15);
    EXPECT_NEAR(h.getTransition(0, ProfileHMM::TMI), 0.0002, 1e-15);
    EXPECT_NEAR(h.getTransition(0, ProfileHMM::TMD), 0.0003, 1e-15);
    EXPECT_EQ(h.getTransition(0, ProfileHMM::TIM), 0.6); // only the begin transitions
    EXPECT_EQ(h.getTransition(1, ProfileHMM::TMM), 0.5);
    // Going back divides by the same factor, and again only once. The tolerance is there because
    // multiplying and dividing need not restore the last bits.
    h.correctStartProbs(false);
    h.correctStartProbs(false);
    EXPECT_FALSE(h.isStartProbsCorrected());
    EXPECT_NEAR(h.getTransition(0, ProfileHMM::TMM), 0.5, 1e-12);
    EXPECT_NEAR(h.getTransition(0, ProfileHMM::TMD), 0.3, 1e-12);
}

TEST(ProfileHMM, TrainingInitialisersFillTheModel)
{
    ProfileHMM h(QStringLiteral("ABC"), 4);
    h.initializeRandomModel();
    for (int p = 0; p <= 4; ++p)
        for (int t = 0; t < 7; ++t) {
            const double v = h.getTransition(p, t);
            // The transitions into inserts and deletes, and those that stay there, are drawn below
            // 0.1, so a starting model leans towards the main states.
            const bool small = t == ProfileHMM::TMI || t == ProfileHMM::TMD ||
                               t == ProfileHMM::TII || t == ProfileHMM::TDD;
            EXPECT_GE(v, 0.0);
            EXPECT_LT(v, small ? 0.1 : 1.0);
        }
    // In AAAB the letter A has frequency 3/4 and C has 0. With the random part on top, A must lie
    // above 0.74, while C consists of little more than that random part and stays below 0.11.
    h.initializePosteriorModel({QStringLiteral("AAAB")});
    // Letter frequencies dominate the pseudo-random part (at most 0.1).
    EXPECT_GT(h.getEmission(1, ProfileHMM::MAIN, 'A'), 0.74);
    EXPECT_LT(h.getEmission(1, ProfileHMM::MAIN, 'C'), 0.11);
}

// ------------------------------------------------------------------ Viterbi

TEST(DynamicProgramming, ViterbiAgreesWithPlainReferenceAndItsPath)
{
    // A fixed seed makes a failure repeat on the same standard library.
    std::mt19937 g(7);
    const QString alphabet = QStringLiteral("ACDEFGHIKL");
    for (int round = 0; round < 30; ++round) {
        // Sizes cycle through 1 to 6. With lengths from 1 to 17 this covers sequences shorter than
        // the profile, which force deletes, and longer ones, which need inserts or loops.
        const int M = 1 + round % 6;
        const ProfileHMM h = randomModel(alphabet, M, g);
        const DynamicProgrammingMatrix dp(h);
        for (int L : {1, 2, 3, 5, 9, 17}) {
            const QString seq = randomSequence(g, alphabet, L);
            for (bool looping : {false, true}) {
                SCOPED_TRACE(qPrintable(
                    QStringLiteral("M=%1 seq=%2 looping=%3").arg(M).arg(seq).arg(looping)));
                const double lv = dp.getLogViterbiScore(seq, looping);
                const double old = dp.getViterbiScoreOld(seq, looping);
                // Fatal, because the next comparisons take the logarithm of this value and divide
                // by it.
                ASSERT_GT(old, 0.0);
                EXPECT_NEAR(lv, std::log(old), 1e-9);
                EXPECT_NEAR(dp.getViterbiScore(seq, looping) / old, 1.0, 1e-9);
                const QString path = dp.getViterbiPath(seq, looping);
                int residues = 0;
                // The score and the path are tied together here: the path is priced from the model
                // alone and must reach the reported score. Another path with an equal probability
                // would pass too, so ties have tests of their own.
                EXPECT_NEAR(pathLogProb(h, seq, path, &residues), lv, 1e-9);
                EXPECT_EQ(residues, L);
                // The last residue never goes to the start-looping state.
                EXPECT_LE(path.count('S') - 1, L - 1);
                // The single 'S' is the begin letter. Without looping no residue may go to either
                // loop state.
                if (!looping) {
                    EXPECT_EQ(path.count('S'), 1);
                    EXPECT_EQ(path.count('E'), 0);
                }
            }
        }
    }
}

TEST(DynamicProgramming, OneArgumentFormsRunWithoutLooping)
{
    std::mt19937 g(3);
    const QString alphabet = QStringLiteral("ABCD");
    const DynamicProgrammingMatrix dp(randomModel(alphabet, 3, g));
    const QString seq = randomSequence(g, alphabet, 8);
    EXPECT_EQ(dp.getViterbiScore(seq), dp.getViterbiScore(seq, false));
    EXPECT_EQ(dp.getViterbiPath(seq), dp.getViterbiPath(seq, false));
}

// One match state, every emission 1: "AA" goes either insert 0 then match 1,
// or match 1 then insert 1, each with probability 0.25.
TEST(DynamicProgramming, TiesFavourMatchOverInsert)
{
    ProfileHMM h(QStringLiteral("A"), 1);
    DoubleMatrix tr(2, std::vector<double>(7, 0.0));
    // Insert 0 then match 1 costs 0.5 * 1 * 0.5, and match 1 then insert 1 costs 0.5 * 0.5 * 1.
    // The insert self transition is 0, so no other path exists for two residues.
    tr[0] = {0.5, 0.5, 0.0, 1.0, 0.0, 0.0, 0.0};
    tr[1] = {0.5, 0.5, 0.0, 1.0, 1.0, 0.0, 0.0};
    h.setHMMParameter(tr, DoubleCube(2, DoubleMatrix(2, std::vector<double>(1, 1.0))));
    const DynamicProgrammingMatrix dp(h);
    EXPECT_DOUBLE_EQ(dp.getViterbiScore(QStringLiteral("AA"), false), 0.25);
    // At the end both ways tie; the match (insert 0 then match 1) is taken.
    EXPECT_EQ(dp.getViterbiPath(QStringLiteral("AA"), false), QStringLiteral("SIMe"));
}

// Start loop or end loop for the first or last of two residues: equal
// probabilities keep the match into the end, a better end loop wins.
TEST(DynamicProgramming, EndLoopWinsOnlyWhenStrictlyBetter)
{
    // The transitions along the match are 1 and those into insert or delete are 0, so a path for
    // "AA" is priced by its loop alone: "SSMe" costs 0.5 and "SMEe" costs tee. The start
    // correction is left out; it would put a factor of 1 - 0.5 on the match.
    auto model = [](double tee) {
        ProfileHMM h(QStringLiteral("A"), 1);
        DoubleMatrix tr(2, std::vector<double>(7, 0.0));
        tr[0] = {1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0};
        tr[1] = {1.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0};
        h.setHMMParameter(tr, DoubleCube(2, DoubleMatrix(2, std::vector<double>(1, 1.0))));
        h.setStartLoopingProb(0.5);
        h.setEndLoopingProb(tee);
        // h is gone once the lambda returns, so the matrix must not depend on the caller keeping
        // the model alive.
        return DynamicProgrammingMatrix(h);
    };
    EXPECT_EQ(model(0.5).getViterbiPath(QStringLiteral("AA"), true), QStringLiteral("SSMe"));
    EXPECT_DOUBLE_EQ(model(0.5).getViterbiScore(QStringLiteral("AA"), true), 0.5);
    EXPECT_EQ(model(0.75).getViterbiPath(QStringLiteral("AA"), true), QStringLiteral("SMEe"));
    EXPECT_DOUBLE_EQ(model(0.75).getViterbiScore(QStringLiteral("AA"), true), 0.75);
    // Without looping only the match can take the residue.
    EXPECT_EQ(model(0.75).getViterbiPath(QStringLiteral("A"), false), QStringLiteral("SMe"));
}

TEST(DynamicProgramming, StartLoopNeverTakesTheLastResidue)
{
    // The start loop is far better than the profile, yet the last residue
    // must still be emitted by match, insert or end states.
    ProfileHMM h(QStringLiteral("AB"), 2);
    DoubleMatrix tr(3, std::vector<double>(7, 0.0));
    tr[0] = {0.5, 0.25, 0.25, 0.5, 0.0, 0.5, 0.0};
    tr[1] = {0.8, 0.1, 0.1, 0.5, 0.5, 0.5, 0.5};
    tr[2] = {0.9, 0.1, 0.0, 0.5, 1.0, 0.5, 0.0};
    DoubleCube em(3, DoubleMatrix(2, std::vector<double>(2, 0.5)));
    em[0][0] = {0.0, 0.0};
    em[1][0] = {0.01, 0.99};
    em[2][0] = {0.01, 0.99};
    h.setHMMParameter(tr, em);
    h.setStartLoopingEmission({1.0, 0.0});
    // The end loop cannot emit A, so for this sequence the last residue is left to a match or an
    // insert.
    h.setEndLoopingEmission({0.0, 1.0});
    h.correctStartProbs(true);
    const DynamicProgrammingMatrix dp(h);
    const QString path = dp.getViterbiPath(QStringLiteral("AAAAAA"), true);
    EXPECT_EQ(path.left(6), QStringLiteral("SSSSSS")) << qPrintable(path); // begin + 5 residues
    // This need not be the letter that emits the last residue. Deleting position 1 and matching
    // position 2 gives 0.25 * 0.5 * 0.01 * 0.9 = 0.001125, against 0.5 * 0.01 * 0.1 * 1 = 0.0005
    // for matching 1 and deleting 2, so a silent 'D' comes first.
    EXPECT_NE(path.at(6), QChar('S')) << qPrintable(path);
    EXPECT_TRUE(path.endsWith('e'));
}

TEST(DynamicProgramming, TitinLengthSequenceNeitherUnderflowsNorFails)
{
    std::mt19937 g(11);
    const QString alphabet = QStringLiteral("ACDEFGHIKLMNPQRSTVWY");
    const ProfileHMM h = randomModel(alphabet, 21, g);
    DynamicProgrammingMatrix dp(h);
    const QString seq = randomSequence(g, alphabet, 35000);
    // The log odds scores below need a background. Taking it from the sequence itself ensures that
    // no letter of it has background 0.
    dp.setBGProbs(seq);
    for (bool looping : {false, true}) {
        const double lv = dp.getLogViterbiScore(seq, looping);
        EXPECT_TRUE(std::isfinite(lv)) << looping;
        // The smallest positive double is near exp(-745), so a log score below -1000 guarantees
        // that the plain forms really become 0 and can be compared exactly.
        EXPECT_LT(lv, -1000.0);
        // The plain-probability reference and the plain form underflow.
        EXPECT_EQ(dp.getViterbiScoreOld(seq, looping), 0.0);
        EXPECT_EQ(dp.getViterbiScore(seq, looping), 0.0);
        EXPECT_TRUE(std::isfinite(dp.getLogOddViterbiScore(seq, looping)));
        const QString path = dp.getViterbiPath(seq, looping);
        int residues = 0;
        // The tolerance is relative, because rounding errors add up over 35000 residues and the
        // score itself grows in size with the length.
        EXPECT_NEAR(pathLogProb(h, seq, path, &residues), lv, 1e-6 * std::fabs(lv));
        EXPECT_EQ(residues, 35000);
    }
    const double lf = dp.getLogForwardScore(seq, false);
    EXPECT_TRUE(std::isfinite(lf));
    // Forward adds up the paths among which Viterbi takes the best, so it can never be the smaller
    // one. The backward score takes no looping argument and is compared with the forward score
    // without looping.
    EXPECT_GE(lf, dp.getLogViterbiScore(seq, false));
    EXPECT_NEAR(dp.getLogBackwardScore(seq), lf, 1e-9 * std::fabs(lf));
    EXPECT_TRUE(std::isfinite(dp.getLogOddForwardScore(seq, true)));
}

TEST(DynamicProgramming, WindowsSideBySideGiveTheSingleWindowBits)
{
    std::mt19937 g(5);
    const QString alphabet = QStringLiteral("ACDEFGHIKLMNPQRSTVWY");
    DynamicProgrammingMatrix dp(randomModel(alphabet, 21, g));
    const QString seq = randomSequence(g, alphabet, 150) + QStringLiteral("Y");
    dp.setBGProbs(randomSequence(g, alphabet.left(19), 400)); // Y has background 0
    const std::vector<int> idx = dp.letterIndices(seq);
    for (int wl : {1, 5, 22})
        for (int count : {1, 7, 8, 9, 64, 65, 120}) {
            // Windows start at neighbouring letters, so count windows of width wl span count + wl
            // - 1 indices. The largest case spans 120 + 22 - 1 = 141 of the 151, which also keeps
            // the final Y out of this loop.
            if (count + wl - 1 > int(idx.size()))
                continue;
            for (bool looping : {true, false}) {
                std::vector<double> out(static_cast<std::size_t>(count));
                // One call fills the scores of all windows. The counts lie on and beside multiples
                // of eight, so that full groups and leftover windows would both be exercised.
                dp.logOddViterbiWindows(idx.data(), wl, count, looping, out.data());
                for (int w = 0; w < count; ++w) {
                    const double one = dp.logOddViterbi(idx.data() + w, wl, looping);
                    // Compares the bits, as == would take 0.0 and -0.0 for equal. A caller may
                    // then mix the batch form and the single form without any change in the
                    // results.
                    ASSERT_EQ(std::memcmp(&one, &out[std::size_t(w)], sizeof one), 0)
                        << "wl " << wl << " count " << count << " w " << w << ": " << one << " vs "
                        << out[std::size_t(w)];
                }
            }
        }
    // The window holding the Y has background 0 and scores negative infinity.
    double last;
    // Starts at index 130 with width 21 and so ends at index 150, the appended Y.
    dp.logOddViterbiWindows(idx.data() + 130, 21, 1, true, &last);
    EXPECT_EQ(last, NEG);
}

// ---------------------------------------------------------- forward/backward

TEST(DynamicProgramming, ForwardSumsThePathsBackwardAgrees)
{
    ProfileHMM h(QStringLiteral("A"), 1);
    DoubleMatrix tr(2, std::vector<double>(7, 0.0));
    tr[0] = {0.6, 0.4, 0.0, 1.0, 0.0, 0.0, 0.0};
    tr[1] = {0.7, 0.3, 0.0, 1.0, 1.0, 0.0, 0.0};
    DoubleCube em(2, DoubleMatrix(2, std::vector<double>(1, 0.5)));
    h.setHMMParameter(tr, em);
    DynamicProgrammingMatrix dp(h);
    // "AA": insert 0 then match 1 (0.4*0.5*1*0.5*0.7) or match 1 then insert 1
    // (0.6*0.5*0.3*0.5*1).
    const double a = 0.4 * 0.5 * 1.0 * 0.5 * 0.7, b = 0.6 * 0.5 * 0.3 * 0.5 * 1.0;
    EXPECT_NEAR(dp.getForwardScore(QStringLiteral("AA")), a + b, 1e-15);
    EXPECT_NEAR(dp.getBackwardScore(QStringLiteral("AA")), a + b, 1e-15);
    EXPECT_NEAR(dp.getViterbiScore(QStringLiteral("AA")), std::max(a, b), 1e-15);
    EXPECT_EQ(dp.getLogOddForwardScore(QStringLiteral("AA"), false), NEG); // no background set

    std::mt19937 g(9);
    const QString alphabet = QStringLiteral("ABCDE");
    for (int round = 0; round < 10; ++round) {
        DynamicProgrammingMatrix r(randomModel(alphabet, 1 + round % 5, g));
        const QString seq = randomSequence(g, alphabet, 1 + round * 3);
        const double f = r.getForwardScore(seq);
        EXPECT_NEAR(r.getBackwardScore(seq) / f, 1.0, 1e-10);
        // Both sums may round differently from the single best product, so the bounds allow a
        // relative slack of 1e-12. Looping adds paths to those that exist without it and therefore
        // cannot lower the forward score.
        EXPECT_GE(f * (1 + 1e-12), r.getViterbiScore(seq));
        EXPECT_GE(r.getForwardScore(seq, true) * (1 + 1e-12), r.getForwardScore(seq, false));
    }
}

TEST(DynamicProgramming, CellsOfForwardAndBackwardTables)
{
    std::mt19937 g(13);
    const QString alphabet = QStringLiteral("ABCD");
    const ProfileHMM h = randomModel(alphabet, 3, g);
    DynamicProgrammingMatrix dp(h);
    const QString seq = QStringLiteral("ABCDAB");
    const int L = 6, M = 3;
    // The arguments after the sequence are profile position, number of residues read, and state
    // kind: 0 for main, 1 for insert, 2 for delete.
    EXPECT_DOUBLE_EQ(dp.getForwardAt(seq, 0, 0, 0), 1.0); // the begin state
    const double total = dp.getForwardScore(seq);
    // Backward at the begin state covers the whole sequence, so it equals the total score.
    EXPECT_NEAR(dp.getBackwardAt(seq, 0, 0, 0), total, 1e-15);
    // Forward holds no end state of its own in these cells. The total comes from the three states
    // of the last position after all residues, each multiplied by its transition out of the
    // profile.
    const double viaEnd = dp.getForwardAt(seq, M, L, 0) * h.getTransition(M, ProfileHMM::TMM) +
                          dp.getForwardAt(seq, M, L, 1) * h.getTransition(M, ProfileHMM::TIM) +
                          dp.getForwardAt(seq, M, L, 2) * h.getTransition(M, ProfileHMM::TDM);
    EXPECT_NEAR(viaEnd, total, 1e-15);
    // Every path through match 2 after three residues: forward * backward.
    const double through = dp.getForwardAt(seq, 2, 3, 0) * dp.getBackwardAt(seq, 2, 3, 0);
    EXPECT_GT(through, 0.0);
    EXPECT_LT(through, total);
    // Another sequence replaces the stored tables.
    EXPECT_DOUBLE_EQ(dp.getForwardAt(QStringLiteral("A"), 0, 0, 0), 1.0);
    const double backA = dp.getBackwardAt(QStringLiteral("A"), 0, 0, 0);
    // Must be asked before the next score call: getForwardScore on its own clears the stored
    // sequence, as the check after it shows.
    EXPECT_EQ(dp.storedSequence(), QStringLiteral("A"));
    EXPECT_NEAR(backA, dp.getForwardScore(QStringLiteral("A")), 1e-15);
    // A score run on its own leaves no pair of tables for one sequence.
    EXPECT_TRUE(dp.storedSequence().isNull());

    // The backward tables reach one step further than the forward ones, to position M + 1 = 4 and
    // residue L + 1 = 7. The first rejected values are therefore 4 and 7 for forward but 5 and 8
    // for backward.
    const struct {
        std::function<void()> f;
        QString message;
    } cases[] = {
        {[&] { dp.getForwardAt(seq, 4, 0, 0); }, "Wrong state: 4"},
        {[&] { dp.getForwardAt(seq, -1, 0, 0); }, "Wrong state: -1"},
        {[&] { dp.getBackwardAt(seq, 5, 0, 0); }, "Wrong state: 5"},
        {[&] { dp.getForwardAt(seq, 0, 7, 0); }, "Wrong sequence position: 7"},
        {[&] { dp.getBackwardAt(seq, 0, 8, 0); }, "Wrong sequence position: 8"},
        {[&] { dp.getForwardAt(seq, 0, 0, 3); }, "Unknown Matrix type !"},
        {[&] { dp.getBackwardAt(seq, 0, 0, -1); }, "Unknown Matrix type !"},
    };
    for (const auto &c : cases)
        expectThrows(c.f, c.message);
    // The far corner of the backward table is still a legal cell, which pins the bounds from the
    // inside.
    EXPECT_NO_THROW(dp.getBackwardAt(seq, 4, 7, 2));
}

TEST(DynamicProgramming, BackgroundAndLogOdds)
{
    std::mt19937 g(17);
    DynamicProgrammingMatrix dp(randomModel(QStringLiteral("ABCD"), 2, g));
    dp.setBGProbs(std::vector<QString>{QStringLiteral("AAB"), QStringLiteral("C")});
    // The letters of both sequences are pooled: two A, one B and one C out of four. Averaging per
    // sequence would give other numbers.
    EXPECT_EQ(dp.getBGProbs(), (std::vector<double>{0.5, 0.25, 0.25, 0.0}));
    // The background of a sequence is the product over its letters, here 0.5 * 0.25 * 0.5 =
    // 0.0625.
    EXPECT_DOUBLE_EQ(dp.getBackgroundProb(QStringLiteral("ABA")), 0.0625);
    const QString s = QStringLiteral("ABCA");
    // The sequence is short enough for the plain probabilities, so the log odds can be checked
    // against the ratio they stand for.
    EXPECT_NEAR(dp.getLogOddViterbiScore(s, true),
                std::log(dp.getViterbiScore(s, true) / dp.getBackgroundProb(s)), 1e-12);
    EXPECT_NEAR(dp.getLogOddForwardScore(s, true),
                std::log(dp.getForwardScore(s, true) / dp.getBackgroundProb(s)), 1e-12);
    // D never occurs in the background: no evidence either way, so the
    // score is negative infinity rather than a division by zero.
    EXPECT_EQ(dp.getBackgroundProb(QStringLiteral("ABD")), 0.0);
    EXPECT_EQ(dp.getLogOddViterbiScore(QStringLiteral("ABD"), true), NEG);
    EXPECT_EQ(dp.getLogOddForwardScore(QStringLiteral("ABD"), true), NEG);
    expectThrows([&] { dp.getLogOddViterbiScore(QStringLiteral("ABx"), true); },
                 "Unknown letter: x");
    // Counting the background applies the same alphabet check as scoring: a gap sign is an error
    // and is not skipped.
    expectThrows([&] { dp.setBGProbs(QStringLiteral("AB-")); }, "Unknown letter: -");
}

TEST(DynamicProgramming, DeveloperEntryPointPrintsScores)
{
    QString text;
    QTextStream out(&text);
    // The entry point writes to the stream it is given, which lets the test collect the text. Just
    // the labels are counted, not the numbers after them.
    DynamicProgrammingMatrix::developerMain(out);
    EXPECT_EQ(text.count(QStringLiteral("FWScore: ")), 4);
    EXPECT_EQ(text.count(QStringLiteral("BWScore: ")), 4);
    EXPECT_EQ(text.count(QStringLiteral("Viterbi: ")), 4);
}
