#pragma once
// Position weight matrix for signal peptides: residue counts per position of
// an aligned window that ends a few residues behind known cleavage sites,
// turned into log-odds scores against background residue frequencies. The
// best window in the first 80 residues of a protein gives the cleavage
// position; its score, mapped onto 0..1 by two calibration scores, gives the
// cleavage probability.
//
// Letters are indexed by their upper-case code minus 'A' (26 columns: the 20
// amino acids and B, J, O, U, X, Z). The trained matrices are stored as one
// "jspp.SearchMatrix" object of the object-serialization stream format
// (fromStream / toStream / load).

#include "base/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelnora {

// A window or sequence of the wrong length, or a position past the matrix.
class SequenceLengthException : public Error {
  public:
    SequenceLengthException() : Error("") {}
    explicit SequenceLengthException(const QString &message) : Error(message) {}
};

// Result of the signal-peptide scan of one protein.
struct SignalPeptideScan {
    int position = 0;         // leading residues of the signal peptide; 0 = none
    float probability = 0.0f; // normalised score of the best window
    double best = -100.0;     // raw score of the best window (-100 when none won)
};

class SearchMatrix {
  public:
    static constexpr std::int64_t serialVersionUID = std::int64_t(0x9F5155033673B752ULL);
    static constexpr int alphabet = 26;
    // The scan looks at this many leading residues of a protein.
    static constexpr int scanLength = 80;

    // Training matrix: xdim = length of the first sequence; every sequence is
    // upper-cased and counted (a sequence longer than the first throws
    // std::out_of_range; a shorter one counts its own letters). An empty list
    // throws std::out_of_range.
    SearchMatrix(const QStringList &sequences, int cpos);
    // Empty matrix of length x 26 zero counts; no scores until trained.
    SearchMatrix(int length, int cpos);

    // --- training ---
    // The text must have exactly xdim letters (SequenceLengthException).
    void addSequence(const QString &text);
    void removeSequence(const QString &text);
    // Adds the other matrix's counts (same length required); the background is not merged.
    void addSearchMatrix(const SearchMatrix &other);
    // Background = letter counts over the texts, taken as they are.
    void setFrequencyMatrix(const QStringList &sequences);
    // Background = the other matrix's row sums.
    void setFrequencyMatrix(const SearchMatrix &other);
    void setLimits(double cutoff, double upper);

    // --- scoring ---
    // Sum of the log-odds cells of the window's letters; the window must have
    // xdim letters (SequenceLengthException); letters outside A-Z after
    // upper-casing, or a matrix without scores, throw std::out_of_range.
    double getRawScore(const QString &window) const;
    // The raw score shifted by the calibration ((raw - cutoff) * fn + cutoff),
    // or the raw score when the limits are not set.
    double getScore(const QString &window) const;
    // Cleavage probability of a raw score: 1 + fn * (raw - uppercut), clamped to 0..1.
    double raw2normalizedScore(double raw) const;
    // The scan of one protein: the best window in its first 80 residues.
    SignalPeptideScan scanSignalPeptide(const QString &sequence) const;

    // --- inspection ---
    int getSequenceLength() const { return xdim; }
    int getCleavagePosition() const { return cpos; }
    double getCutOffScore() const { return rawcutoff; }
    double getCutOff() const { return cutoff; }
    double getUpperCut() const { return uppercut; }
    double getFn() const { return fn; }
    int getAACount() const { return aacount; }
    std::vector<std::vector<std::int32_t>> getMatrix() const { return matrix; }
    const std::vector<std::vector<double>> &getLogProbMatrix() const { return logprobmatrix; }
    std::optional<std::vector<std::int32_t>> getFrequencies() const { return aafrequency; }
    int getColumnSum(int position) const; // -1 for an empty matrix
    int getRowSum(int letter) const;      // -1 for an empty matrix
    // Information content of one position (SequenceLengthException past xdim).
    double getInformation(int position);
    // Tab-separated dump: counts per letter and position, then the information
    // content per position. Throws std::runtime_error when the file cannot be written.
    void writeMatrix(const QString &file);

    // --- the model file ---
    // Reads a stream holding one "jspp.SearchMatrix"; throws ObjectStreamError
    // (a FormatError) for anything that is not a well-formed matrix.
    static SearchMatrix fromStream(const QByteArray &data);
    QByteArray toStream() const;
    // The classes such a stream holds, with their serial version
    // identifiers: the whitelist fromStream reads with.
    static std::map<std::string, std::int64_t> streamClasses();
    // Reads the model file at path (a file or a resource path such as
    // ":/gramn.smx"); throws FormatError when it cannot be read.
    static SearchMatrix load(const QString &path);

  private:
    SearchMatrix() = default;
    void countSequence(const QString &upper, int delta, bool checkLength);
    void buildLogProbMatrix();
    double rawScoreAt(const QChar *window) const;
    QString lengthMessage(qsizetype length) const;

    int xdim = 0;
    int ydim = alphabet;
    int cpos = 0;
    std::vector<std::vector<std::int32_t>> matrix;
    std::optional<std::vector<std::int32_t>> aafrequency;
    int aacount = 0;
    std::vector<std::vector<double>> logprobmatrix; // empty until built
    std::optional<std::vector<std::vector<double>>> probmatrix;
    std::optional<std::vector<double>> information;
    std::optional<std::vector<std::int32_t>> positions;
    double cutoff = -1.0;
    double rawcutoff = -1.0;
    double uppercut = -1.0;
    double fn = -1.0;
};

} // namespace pelnora
