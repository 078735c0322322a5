#pragma once
// A signal-peptide predictor around one weight matrix, with its own scan
// over the whole sequence (the protein scan of the prediction worker is
// SearchMatrix::scanSignalPeptide).

#include "predict/SearchMatrix.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace pelnora {

// Wraps one matrix with its own scan (no 80-residue limit).
class SignalPeptidePredictor {
  public:
    SignalPeptidePredictor() = default;
    explicit SignalPeptidePredictor(const SearchMatrix &matrix);
    // positive = training matrix of the positive windows with the background
    // counted from the negative texts; negative = training matrix of the
    // negative texts; window = length of the first positive; offset = cpos.
    SignalPeptidePredictor(const QStringList &positives, const QStringList &negatives, int cpos);

    void setMatrix(const SearchMatrix &matrix);
    // Scan with getScore / getRawScore; returns the best window start + the
    // offset, or 0 when no window is scored. Throws std::logic_error without a matrix.
    int predictPosition(const QString &sequence);
    int predictEnhancedPosition(const QString &sequence);
    double getRawScore() const { return score; }
    double getScore() const;
    bool isSignalPeptide() const { return getScore() > 0.5; }
    const std::optional<SearchMatrix> &getPositive() const { return positive; }
    const std::optional<SearchMatrix> &getNegative() const { return negative; }

  private:
    int scan(const QString &sequence, bool raw);

    std::optional<SearchMatrix> positive;
    std::optional<SearchMatrix> negative;
    int window = 0;
    int clpos = 0;
    double score = -1.0;
};

} // namespace pelnora
