#pragma once
// Viterbi, forward and backward algorithms of a ProfileHMM over one
// sequence, the best state path as a text of state letters, and log-odds
// scores against a background composition.
//
// All recursions run on natural logarithms of the model's probabilities, so
// sequences of any length neither underflow nor overflow; the plain
// probability forms return exp() of the logarithm (0 once it underflows).
// Viterbi scores keep only two rows of the tables; the path keeps one byte per
// state and cell. The Viterbi functions are const and use no shared scratch
// space, so one matrix may score from several threads at once. The forward and
// backward functions keep their tables in the object (one thread at a time).

#include "base/Error.h"
#include "predict/ProfileHMM.h"

#include <QString>
#include <QTextStream>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace pelnora::phmm
{

class DynamicProgrammingException : public Error
{
  public:
    using Error::Error;
    DynamicProgrammingException() : Error("") {}
    explicit DynamicProgrammingException(const std::exception &cause) : Error(cause.what()) {}
};

class DynamicProgrammingMatrix
{
  public:
    explicit DynamicProgrammingMatrix(ProfileHMM model);

    const ProfileHMM &getHMM() const { return hmm; }

    // Background = relative letter frequencies of the texts (letters outside
    // the alphabet raise "Unknown letter: ").
    void setBGProbs(const std::vector<QString> &sequences);
    void setBGProbs(const QString &sequence);
    // Installs background probabilities directly (one per letter index).
    void setBGProbValues(const std::vector<double> &values);
    const std::vector<double> &getBGProbs() const { return bgprob; }

    // Product of the background probabilities of the letters.
    double getBackgroundProb(const QString &sequence) const;
    double getLogBackgroundProb(const QString &sequence) const;

    double getViterbiScore(const QString &sequence, bool looping) const;
    double getViterbiScore(const QString &sequence) const; // without looping states
    double getLogViterbiScore(const QString &sequence, bool looping) const;
    // The same recursion on plain probabilities with all tables kept, as first
    // written; it underflows on long sequences.
    double getViterbiScoreOld(const QString &sequence, bool looping) const;
    QString getViterbiPath(const QString &sequence, bool looping) const;
    QString getViterbiPath(const QString &sequence) const;
    // ln(Viterbi probability / background probability). A sequence holding a
    // letter the background never produces scores negative infinity: nothing
    // can be said about it, and it must not pass any cut-off.
    double getLogOddViterbiScore(const QString &sequence, bool looping) const;

    double getForwardScore(const QString &sequence, bool looping);
    double getForwardScore(const QString &sequence);
    double getBackwardScore(const QString &sequence);
    double getLogForwardScore(const QString &sequence, bool looping);
    double getLogBackwardScore(const QString &sequence);
    // ln(forward / background); negative infinity as for the Viterbi form.
    double getLogOddForwardScore(const QString &sequence, bool looping);
    // One forward (backward) cell; runs both passes first unless they belong
    // to this sequence. type 0 match, 1 insert, 2 delete.
    double getForwardAt(const QString &sequence, int state, int position, int type);
    double getBackwardAt(const QString &sequence, int state, int position, int type);

    // --- index form used by the window scans ---
    // Letter indices of the text; throws ProfileHMMException "Unknown letter: ".
    std::vector<int> letterIndices(const QString &sequence) const;
    // Logarithm of the best-path probability of idx[0..length).
    double logViterbi(const int *idx, int length, bool looping) const;
    // Logarithm of the background probability of idx[0..length).
    double logBackground(const int *idx, int length) const;
    // ln-odds of idx[0..length), negative infinity when the background is 0.
    double logOddViterbi(const int *idx, int length, bool looping) const;
    // ln-odds of the count windows of windowLength residues that start at
    // idx[0], idx[1], ... idx[count - 1], into out[0..count); the same values
    // as logOddViterbi, computed for several windows side by side.
    // With wanted given, only lanes of eight windows that hold a wanted
    // window are run, and out[k] is written at least for every wanted k.
    void logOddViterbiWindows(const int *idx, int windowLength, int count, bool looping,
                              double *out, const bool *wanted = nullptr) const;
    // An upper bound on logOddViterbi(window, windowLength, true) of each of
    // the count windows of windowLength residues starting at idx[0], idx[1],
    // ..., into out[0..count). It runs the same recursion on 16-bit integers,
    // sixteen windows at once: every log value of the model is rounded up to a
    // multiple of 1/64 and sums are only ever raised (to a floor), never
    // wrapped, so each path's integer sum is at least its exact sum; a margin
    // above the rounding of the double recursion and of the background makes
    // the bound hold for the computed scores. Negative infinity where the
    // background is 0 (the score is negative infinity, too); positive infinity
    // for every other window when the model admits no bound.
    //
    // Windows are first bounded eight at a time, by one recursion over their
    // 29 residues on per-residue log-odds in which a path may begin at any of
    // the eight starts and end at any of the eight ends; where that coarser
    // bound is at most enough, it is kept, the other windows get their own.
    void logOddUpperBounds(const int *idx, int windowLength, int count, double *out,
                           double enough = -HUGE_VAL) const;
    // Whether logOddUpperBounds gives finite bounds for windows of this
    // length: not for more than 46 positions, a probability of infinity, or
    // probabilities above 1 whose logarithms could add up beyond 16 bits.
    bool hasScoreBound(int windowLength) const;

    // Viterbi path of idx[0..length).
    QString viterbiPath(const int *idx, int length, bool looping) const;

    // --- working tables, as plain probabilities (empty = absent) ---
    enum Table { BDDMX, BDIMX, BDMMX, FDDMX, FDIMX, FDMMX };
    DoubleMatrix workingTable(Table t) const;
    // The stored sequence (null when none).
    QString storedSequence() const { return sequence; }
    // Restores tables and sequence, e.g. from a model file.
    void setWorkingTables(const QString &storedSequence, const std::array<DoubleMatrix, 6> &tables);

    // Developer entry point: a small four-letter model and its scores.
    static void developerMain(QTextStream &out);

  private:
    void buildCache();
    void buildBound();
    void runForward(const std::vector<int> &idx, bool looping);
    void runBackward(const std::vector<int> &idx);
    void ensureTables(const QString &sequence);
    double cellAt(bool forward, const QString &sequence, int state, int position, int type);

    double lt(int p, int t) const { return logTrans[std::size_t(p * 7 + t)]; }

    ProfileHMM hmm;
    std::vector<double> bgprob;
    QString sequence;
    // Log tables in the order of Table.
    std::array<DoubleMatrix, 6> tables;

    // Logarithms of the model.
    int M = 0;
    int A = 0;
    std::vector<double> logTrans;  // (M+1) x 7
    std::vector<double> logMatch;  // (M+1) x A, row 0 is -inf
    std::vector<double> logInsert; // (M+1) x A
    bool insertShared = false;     // every row of logInsert alike
    std::vector<double> logStart;  // A: ln(start emission) + ln(start self-loop)
    std::vector<double> logEnd;    // A: ln(end emission)
    double logTEE = 0.0;
    std::vector<double> logBg; // A
    // The model rounded up to multiples of 1/64 for the window bound
    // (a floor far below any path for a probability of 0); boundUsable is
    // false when the model admits no bound.
    std::vector<std::int16_t> qTrans;  // (M+1) x 7
    std::vector<std::int16_t> qMatch;  // (M+1) x A
    std::vector<std::int16_t> qInsert; // (M+1) x A
    std::vector<std::int16_t> qStart;  // A
    std::vector<std::int16_t> qEnd;    // A
    std::int16_t qTEE = 0;
    std::int16_t qMaxPositive = 0; // the largest of these values, or 0
    bool boundUsable = false;
    // The same less the background of the letter, for the bound of eight
    // windows at once (QFLOOR for a letter without background: a window that
    // holds it scores negative infinity).
    std::vector<std::int16_t> qMatchOdds, qInsertOdds, qStartOdds, qEndOdds;
    std::int16_t qMaxOddsPositive = 0;
    bool coarseUsable = false;
    bool hasCoarseBound(int windowLength) const;
};

} // namespace pelnora::phmm
