#pragma once
// Transmembrane-helix search: a 22-residue window slides along the protein,
// each window is scored as the log-odds of its Viterbi probability under the
// helix model (looping states on) against the background, consecutive windows
// above the cut-off form a run, and each run yields one helix where the best
// window's Viterbi path enters and leaves the profile.
//
// A TMHSearch is read-only while it searches: every search function is const
// and keeps its working data on the stack, so one object can serve any number
// of threads at once, with the same results as a single thread.
//
// The trained search with its model is stored in the resource "/tmh.obj" as
// one "phmm.TMHSearch" object of the object-serialization stream format;
// fromStream()/toStream() map between that stream and this class.

#include "predict/DynamicProgrammingMatrix.h"

#include <QByteArray>
#include <QString>
#include <QTextStream>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pelnora
{
class Protein;
}

namespace pelnora::phmm
{

// A helix: start = first helix residue, end = index just behind the last one
// (0-based residue indices of the scanned sequence).
struct TMHelix {
    int start = 0;
    int end = 0;
    bool operator==(const TMHelix &) const = default;
};

// An annotated protein for model assessment.
class TMProtein
{
  public:
    TMProtein(const QString &organism, const QString &acc, const QString &sequence,
              const QString &name);
    virtual ~TMProtein() = default;

    void addTMH(int start, int stop) { tmh.push_back({start, stop}); }
    int getTMHelixCount() const { return int(tmh.size()); }
    std::vector<TMHelix> getTMH() const { return tmh; }
    QString getSequence() const { return sequence; }
    QString getOrganism() const { return organism; }
    QString getName() const { return name; }
    QString getACC() const { return acc; }

  protected:
    QString organism;
    QString acc;
    QString name;
    QString sequence;
    std::vector<TMHelix> tmh;
};

// An annotated protein with predicted helices and per-window results.
class ExtTMProtein : public TMProtein
{
  public:
    ExtTMProtein(const QString &organism, const QString &acc, const QString &sequence,
                 const QString &name);
    explicit ExtTMProtein(const QString &sequence);

    void addPredictedTMH(int start, int stop) { thelices.push_back({start, stop}); }
    int getPredictedTMHelixCount() const { return int(thelices.size()); }
    std::vector<TMHelix> getPredictedTMH() const { return thelices; }
    void removeAllPredictedTMHelices() { thelices.clear(); }
    // Clears the predicted helices and drops the window scores and helices.
    void removeAllTMHelices();
    // Window data, one entry per window start (0 .. sequence length - 1);
    // created on first use, scores as not-a-number. Out-of-range starts throw
    // std::out_of_range.
    void setScore(int windowStart, double score);
    double getScore(int windowStart) const; // not-a-number before any setScore
    int getScoreCount() const { return int(scores.size()); }
    void setTMHelix(int windowStart, int start, int stop);
    int getTMHelixStart(int windowStart) const; // 0 before any setTMHelix
    int getTMHelixStop(int windowStart) const;

  private:
    std::vector<TMHelix> thelices;
    std::vector<double> scores;
    std::vector<std::array<int, 2>> ahelices;
};

class TMHSearch
{
  public:
    // Window lengths; the search uses 22.
    static constexpr int sw = 22;
    static constexpr int swloc = 22;

    TMHSearch(DynamicProgrammingMatrix dp, double cutoff, double accuracy);

    void setCutoff(double value) { cutoff = value; }
    double getCutoff() const { return cutoff; }
    double getAccuracy() const { return accuracy; }
    const DynamicProgrammingMatrix &getDynamicProgrammingMatrix() const { return dp; }

    // Helices of the sequence (upper-cased first), in sequence order. A letter
    // outside the model's alphabet in a scored window throws
    // ProfileHMMException "Unknown letter: " (the last window is never scored,
    // so a trailing stop sign does no harm).
    std::vector<TMHelix> searchTMH(const QString &sequence) const;
    // For each record: clear it, search its sequence, add the helices found.
    void searchTMH(std::vector<ExtTMProtein> &proteins) const;
    // For each record: clear it, then store every window's score and the helix
    // its own Viterbi path gives (sequence used as stored).
    void searchAllTMH(std::vector<ExtTMProtein> &proteins) const;

    // The sequence the helix count of a protein is taken from: the mature
    // sequence when the cleavage probability is above 0.5 and the cleavage
    // position lies inside the sequence, else the whole sequence.
    static QString scannedSequence(const Protein &protein);
    // Number of helices of the protein (its scanned sequence).
    int countHelices(const Protein &protein) const;
    // Counts the helices and stores the count with setTMhelices.
    void predict(Protein &protein) const;

    // --- the model file ---
    // Reads a stream holding one "phmm.TMHSearch"; throws ObjectStreamError
    // (a FormatError) for anything that is not such a model.
    static TMHSearch fromStream(const QByteArray &data);
    // Writes this search as such a stream.
    QByteArray toStream() const;
    // The classes such a stream holds, with their serial version
    // identifiers: the whitelist fromStream reads with.
    static std::map<std::string, std::int64_t> streamClasses();
    // Reads the model file at path (a file name or a resource path such as
    // ":/tmh.obj"); throws FormatError when it cannot be read.
    static TMHSearch load(const QString &path);

    // Developer entry point: loads a search from the file, searches a test
    // sequence and prints "Start: " and "Stop: " lines.
    static int developerMain(const QString &file, QTextStream &out);

  private:
    TMHelix placeHelix(const int *window) const;

    DynamicProgrammingMatrix dp;
    double cutoff;
    double accuracy;
};

} // namespace pelnora::phmm
