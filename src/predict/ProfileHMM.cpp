/*
 * Builds, fills and looks up the probability tables of a profile hidden Markov model. Both tables
 * have size + 1 rows: row 0 belongs to the begin state, rows 1 to size to the match positions. A
 * constructor fixes the shapes and the letter lookup; a caller then installs finished tables or
 * random starting values for training, and the getters check their arguments before reading an
 * entry. Letters are turned into column indexes through ascii_ or ht, so both must agree. The flag
 * correctstartprobs records whether the begin transitions are already scaled for start looping.
 */
#include "predict/ProfileHMM.h"

#include <chrono>
#include <random>

namespace pelnora::phmm
{

namespace
{

QString num(long long v)
{
    return QString::fromStdString(std::to_string(v));
}

} // namespace

ProfileHMM::ProfileHMM(const QString &alphabet, int size_)
    : size(size_), alpsize(int(alphabet.size()))
{
    // Tested before the tables are sized, because size + 1 is converted to an unsigned count and
    // -2 would ask for a huge allocation. Size 0 is accepted and leaves just the begin row.
    if (size < 0)
        throw ProfileHMMException(QStringLiteral("Undefined position: ") + num(size));
    // insert replaces an existing entry, so a letter that occurs twice keeps its last index while
    // alpsize still counts both.
    for (int k = 0; k < alpsize; ++k)
        ht.insert(alphabet.at(k), k);
    trans.assign(size + 1, std::vector<double>(TRANSITION_TYPES, 0.0));
    emis.assign(size + 1, DoubleMatrix(2, std::vector<double>(alpsize, 0.0)));
    semis.assign(alpsize, alpsize > 0 ? 1.0 / alpsize : 0.0);
    eemis = semis;
    buildAscii();
}

ProfileHMM::ProfileHMM(const QHash<QChar, int> &letterIndex, int alphabetSize, int size_)
    : size(size_), alpsize(alphabetSize), ht(letterIndex)
{
    if (size < 0)
        throw ProfileHMMException(QStringLiteral("Undefined position: ") + num(size));
    // Every index must lie in 0 to alpsize - 1, because the emission getters use it as a subscript
    // without another range test. Two letters may share an index.
    for (auto it = ht.cbegin(); it != ht.cend(); ++it)
        if (it.value() < 0 || it.value() >= alpsize)
            throw ProfileHMMException(QStringLiteral("Unknown letter: ") + it.key());
    trans.assign(size + 1, std::vector<double>(TRANSITION_TYPES, 0.0));
    emis.assign(size + 1, DoubleMatrix(2, std::vector<double>(alpsize, 0.0)));
    semis.assign(alpsize, alpsize > 0 ? 1.0 / alpsize : 0.0);
    eemis = semis;
    buildAscii();
}

void ProfileHMM::buildAscii()
{
    // The array starts out zeroed, which would map each ASCII character to letter 0, so it is set
    // to -1 first. Must run after ht is filled; letters from 128 up stay in ht alone.
    ascii_.fill(-1);
    for (auto it = ht.cbegin(); it != ht.cend(); ++it)
        if (it.key().unicode() < 128)
            ascii_[it.key().unicode()] = it.value();
}

void ProfileHMM::unknownLetter(QChar letter)
{
    throw ProfileHMMException(QStringLiteral("Unknown letter: ") + letter);
}

void ProfileHMM::setHMMParameter(const DoubleMatrix &transitions, const DoubleCube &emissions)
{
    // Both shapes are tested before either table is assigned, so a wrong shape leaves the old
    // model in place. The correction flag is not touched; use setStartProbsCorrected if the new
    // begin row differs in that respect.
    bool ok = transitions.size() == std::size_t(size + 1);
    for (const auto &row : transitions)
        ok = ok && row.size() == std::size_t(TRANSITION_TYPES);
    if (!ok)
        throw ProfileHMMException(
            QStringLiteral("Double array transitions is of wrong size !\nSize must be: double[") +
            num(size + 1) + QStringLiteral("][7]"));
    ok = emissions.size() == std::size_t(size + 1);
    for (const auto &pos : emissions) {
        ok = ok && pos.size() == 2;
        for (const auto &stage : pos)
            ok = ok && stage.size() == std::size_t(alpsize);
    }
    if (!ok)
        throw ProfileHMMException(
            QStringLiteral("Double array emissions is of wrong size !\nSize must be: double[") +
            num(size + 1) + QStringLiteral("][2][") + num(alpsize) + QStringLiteral("]"));
    trans = transitions;
    emis = emissions;
}

static void checkLoopingSize(const std::vector<double> &values, int alpsize)
{
    if (values.size() != std::size_t(alpsize))
        throw ProfileHMMException(
            QStringLiteral("Double array emissions is of wrong size !\nSize must be: double[") +
            num(alpsize) + QStringLiteral("]"));
}

void ProfileHMM::setStartLoopingEmission(const std::vector<double> &values)
{
    checkLoopingSize(values, alpsize);
    semis = values;
}

void ProfileHMM::setEndLoopingEmission(const std::vector<double> &values)
{
    checkLoopingSize(values, alpsize);
    eemis = values;
}

double ProfileHMM::getStartLoopingEmission(QChar letter) const
{
    return semis[std::size_t(getLetterIndex(letter))];
}

double ProfileHMM::getEndLoopingEmission(QChar letter) const
{
    return eemis[std::size_t(getLetterIndex(letter))];
}

double ProfileHMM::getTransition(int position, int type) const
{
    // Position 0 is valid here and gives the transitions out of the begin state.
    if (position < 0 || position > size)
        throw ProfileHMMException(QStringLiteral("Undefined position: ") + num(position));
    if (type < 0 || type >= TRANSITION_TYPES)
        throw ProfileHMMException(QStringLiteral("Unknown transition mode: ") + num(type));
    return trans[std::size_t(position)][std::size_t(type)];
}

double ProfileHMM::getEmission(int position, int stage, QChar letter) const
{
    // Handled before the letter lookup, which would throw for a space missing from the alphabet.
    // The terminal symbol has probability 1 in the main state just behind the last position and 0
    // elsewhere.
    if (letter == QLatin1Char(' '))
        return (stage == MAIN && position == size + 1) ? 1.0 : 0.0;
    // The lookup comes first, so an unknown letter throws even at a position that emits nothing.
    const int k = getLetterIndex(letter);
    if (position > size + 1)
        throw ProfileHMMException(QStringLiteral("Undefined position: ") + num(position));
    if (stage != MAIN && stage != INSERT)
        throw ProfileHMMException(QStringLiteral("Unknown stage: ") + num(stage));
    // Begin and end emit nothing; there is no state before the begin or an
    // insert state behind the end.
    if (position < 0 || position == size + 1 || (stage == MAIN && position == 0))
        return 0.0;
    return emis[std::size_t(position)][std::size_t(stage)][std::size_t(k)];
}

int ProfileHMM::getLetterIndex(QChar letter) const
{
    const int k = letterIndexOrMinus1(letter);
    if (k < 0)
        unknownLetter(letter);
    return k;
}

void ProfileHMM::correctStartProbs(bool on)
{
    // The flag keeps a repeated call from scaling twice. With looping probability 0.999 the factor
    // is 0.001, so a begin transition of 0.5 becomes 0.0005, and switching off multiplies by 1000
    // again. The looping probability must not change between the two calls, or the old values do
    // not come back.
    if (on && !correctstartprobs) {
        const double f = 1.0 - transss;
        for (int t : {TMM, TMI, TMD})
            trans[0][std::size_t(t)] *= f;
        correctstartprobs = true;
    } else if (!on && correctstartprobs) {
        const double f = 1.0 / (1.0 - transss);
        for (int t : {TMM, TMI, TMD})
            trans[0][std::size_t(t)] *= f;
        correctstartprobs = false;
    }
}

static std::mt19937_64 clockSeeded()
{
    return std::mt19937_64(
        std::uint64_t(std::chrono::system_clock::now().time_since_epoch().count()));
}

static void randomTransitions(DoubleMatrix &trans, std::mt19937_64 &gen)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    // Match, insert-to-match and delete-to-match values fall in 0 to 1, the others in 0 to 0.1,
    // which favours paths through match states. Rows are not scaled to sum to one.
    for (auto &row : trans)
        for (int t = 0; t < ProfileHMM::TRANSITION_TYPES; ++t) {
            double v = u(gen);
            if (t == ProfileHMM::TMI || t == ProfileHMM::TMD || t == ProfileHMM::TII ||
                t == ProfileHMM::TDD)
                v /= 10.0;
            row[std::size_t(t)] = v;
        }
}

void ProfileHMM::initializeRandomModel()
{
    auto gen = clockSeeded();
    std::uniform_real_distribution<double> u(0.0, 1.0);
    randomTransitions(trans, gen);
    for (auto &pos : emis)
        for (auto &stage : pos)
            for (auto &v : stage)
                v = u(gen);
}

void ProfileHMM::initializePosteriorModel(const std::vector<QString> &sequences)
{
    auto gen = clockSeeded();
    std::uniform_real_distribution<double> u(0.0, 1.0);
    randomTransitions(trans, gen);
    std::vector<double> freq(std::size_t(alpsize), 0.0);
    double total = 0.0;
    for (const QString &s : sequences)
        for (QChar c : s) {
            // Letters outside the alphabet are left out of both the count and the total, so they
            // do not dilute the frequencies.
            const int k = letterIndexOrMinus1(c);
            if (k >= 0) {
                freq[std::size_t(k)] += 1.0;
                total += 1.0;
            }
        }
    // Without a countable letter the frequencies stay 0 and the emissions are noise below 0.1.
    if (total > 0)
        for (auto &f : freq)
            f /= total;
    // The same frequencies serve every position and both stages; the noise makes them differ. For
    // letters A and C and the sequence AAC, A starts between 0.667 and 0.767.
    for (auto &pos : emis)
        for (auto &stage : pos)
            for (std::size_t k = 0; k < stage.size(); ++k)
                stage[k] = freq[k] + u(gen) / 10.0;
}

} // namespace pelnora::phmm
