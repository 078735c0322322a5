/*
 * Holds one weight matrix, and after training also one for the negative texts, and slides a window
 * over a sequence to find the best-scoring place. A matrix has to be set by constructor or
 * setMatrix before scanning. Each scan leaves its best score in a field, which getScore then maps
 * to a probability.
 */
#include "predict/SignalPeptidePredictor.h"

namespace pelnora {

SignalPeptidePredictor::SignalPeptidePredictor(const SearchMatrix &matrix) { setMatrix(matrix); }

SignalPeptidePredictor::SignalPeptidePredictor(const QStringList &positives,
                                               const QStringList &negatives, int cpos)
{
    // An empty positives list throws here, before positives.first() is reached below.
    SearchMatrix pos(positives, cpos);
    pos.setFrequencyMatrix(negatives);
    positive = std::move(pos);
    negative = SearchMatrix(negatives, cpos);
    window = int(positives.first().size());
    clpos = cpos;
}

void SignalPeptidePredictor::setMatrix(const SearchMatrix &matrix)
{
    positive = matrix;
    window = matrix.getSequenceLength();
    clpos = matrix.getCleavagePosition() + 1;
}

int SignalPeptidePredictor::scan(const QString &sequence, bool raw)
{
    if (!positive)
        throw std::logic_error("no matrix set");
    double best = -100.0;
    int bestStart = -1;
    const int length = int(sequence.size());
    for (int s = 0; s < length - window - 1; ++s) {
        const QString w = sequence.mid(s, window);
        const double v = raw ? positive->getRawScore(w) : positive->getScore(w);
        // Strictly greater, so the earliest of equal windows wins; when no window beats -100,
        // bestStart stays -1 and the result is 0.
        if (v > best) {
            best = v;
            bestStart = s;
        }
    }
    score = best;
    return bestStart < 0 ? 0 : bestStart + clpos;
}

int SignalPeptidePredictor::predictPosition(const QString &sequence) { return scan(sequence, false); }

int SignalPeptidePredictor::predictEnhancedPosition(const QString &sequence)
{
    return scan(sequence, true);
}

double SignalPeptidePredictor::getScore() const
{
    if (!positive)
        throw std::logic_error("no matrix set");
    return positive->raw2normalizedScore(score);
}

} // namespace pelnora
