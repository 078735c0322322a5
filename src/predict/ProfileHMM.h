#pragma once
// Profile hidden Markov model: a chain of match positions with insert and
// delete states, framed by a start-looping state (residues before the
// profile) and an end-looping state (residues after it). Holds plain
// probabilities; the dynamic programming works on their logarithms.

#include "base/Error.h"

#include <QChar>
#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelnora::phmm
{

class ProfileHMMException : public Error
{
  public:
    using Error::Error;
    ProfileHMMException() : Error("") {}
    explicit ProfileHMMException(const std::exception &cause) : Error(cause.what()) {}
};

using DoubleMatrix = std::vector<std::vector<double>>;
using DoubleCube = std::vector<std::vector<std::vector<double>>>;

class ProfileHMM
{
  public:
    // State types.
    static constexpr std::int16_t MAIN = 0;
    static constexpr std::int16_t INSERT = 1;
    static constexpr std::int16_t DELETE = 2;
    static constexpr std::int16_t END = 3;
    static constexpr std::int16_t START = 4;
    // Transition types (index into a transition row).
    static constexpr std::int16_t TMM = 0;
    static constexpr std::int16_t TMI = 1;
    static constexpr std::int16_t TMD = 2;
    static constexpr std::int16_t TIM = 3;
    static constexpr std::int16_t TDM = 4;
    static constexpr std::int16_t TII = 5;
    static constexpr std::int16_t TDD = 6;
    static constexpr int TRANSITION_TYPES = 7;

    // size match positions over the letters of alphabet (the k-th letter has
    // index k); zero transitions and emissions, uniform looping emissions,
    // looping probabilities 0.999.
    ProfileHMM(const QString &alphabet, int size);
    // The same from an explicit letter table (letter -> index below alphabetSize).
    ProfileHMM(const QHash<QChar, int> &letterIndex, int alphabetSize, int size);

    // Installs both tables; throws ProfileHMMException for a wrong shape.
    void setHMMParameter(const DoubleMatrix &transitions, const DoubleCube &emissions);
    void setStartLoopingEmission(const std::vector<double> &values);
    void setEndLoopingEmission(const std::vector<double> &values);
    void setStartLoopingProb(double p) { transss = p; }
    void setEndLoopingProb(double p) { transee = p; }
    double getStartLoopingProb() const { return transss; }
    double getEndLoopingProb() const { return transee; }
    double getStartLoopingEmission(QChar letter) const;
    double getEndLoopingEmission(QChar letter) const;

    double getTransition(int position, int type) const;
    // The space character is the terminal symbol.
    double getEmission(int position, int stage, QChar letter) const;
    int getLetterIndex(QChar letter) const;
    // Index of the letter, or -1 when it is not in the alphabet (no exception).
    int letterIndexOrMinus1(QChar letter) const
    {
        const char16_t u = letter.unicode();
        if (u < 128)
            return ascii_[u];
        return ht.value(letter, -1);
    }

    int getSize() const { return size; }
    int getAlphabetSize() const { return alpsize; }

    // With true and not yet corrected: the begin transitions are multiplied by
    // (1 - start looping probability); with false and corrected: divided again.
    void correctStartProbs(bool on);
    bool isStartProbsCorrected() const { return correctstartprobs; }
    void setStartProbsCorrected(bool on) { correctstartprobs = on; }

    // Training initialisers: pseudo-random transitions (insert and delete
    // types divided by 10) and emissions, from a clock-seeded generator; the
    // posterior form mixes in the letter frequencies of the sequences.
    void initializeRandomModel();
    void initializePosteriorModel(const std::vector<QString> &sequences);

    const DoubleMatrix &transitions() const { return trans; }
    const DoubleCube &emissions() const { return emis; }
    const std::vector<double> &startLoopingEmissions() const { return semis; }
    const std::vector<double> &endLoopingEmissions() const { return eemis; }
    const QHash<QChar, int> &letterTable() const { return ht; }

  private:
    void buildAscii();
    [[noreturn]] static void unknownLetter(QChar letter);

    int size = 0;
    int alpsize = 0;
    QHash<QChar, int> ht;
    DoubleMatrix trans;
    DoubleCube emis;
    std::vector<double> semis;
    std::vector<double> eemis;
    double transss = 0.999;
    double transee = 0.999;
    bool correctstartprobs = false;
    std::array<int, 128> ascii_{};
};

} // namespace pelnora::phmm
