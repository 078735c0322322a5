#pragma once
// The feature prediction worker: signal peptides with the weight matrix of
// the chosen organism group, transmembrane-helix counts with the helix
// search, then the recalculation of every protein's pI and MW (which also
// yields the mature values). Models are loaded on first use from the
// program's resources (":/gramn.smx", ":/gramp.smx", ":/eukarya.smx",
// ":/tmh.obj") or from a folder set with setMatrices.
//
// Two ways of use: the web-service import starts it as a thread with an
// acceptor, which receives the finished list; the import dispatcher calls
// predictSignalpeptides / predictTMHelices directly on its own thread.
//
// Threads: each pass scores the proteins on every core (parallelFor) and
// changes them on the calling thread in list order, so results and messages
// are those of one thread. Message boxes, progress updates and the hand-over
// to the acceptor run on the GUI thread; the bar gets one update per piece of
// work the calling thread has done (with one thread, one per protein), not
// one per protein from every core. stopPrediction() may be called from
// any thread; it is honoured before each protein.

#include "base/Error.h"
#include "base/GuiThread.h"
#include "model/Protein.h"
#include "predict/SearchMatrix.h"

#include <QString>
#include <QThread>
#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QObject;

namespace pelnora {

class CombiList;
class ProgressBar;

namespace phmm {
class TMHSearch;
}

// Receiver of the predicted list when the worker runs as its own thread.
// Both calls are made on the GUI thread, and only while the receiver exists
// when it is a QObject. (An import acceptor is adapted to
// this by forwarding the two calls.)
class FeatureAcceptor {
  public:
    virtual ~FeatureAcceptor() = default;
    virtual void setProteins(std::shared_ptr<CombiList> list) = 0;
    // Parent of the worker's message boxes; may be null.
    virtual QObject *getComponent() = 0;
};

// A model that cannot be loaded while no acceptor is set.
class PredictionIOError : public Error {
  public:
    using Error::Error;
};

class FeaturePredictor : public QThread {
  public:
    static constexpr int GRAMP = 0;
    static constexpr int GRAMN = 1;
    static constexpr int EUKARYA = 2;
    static constexpr int NO_SIGNAL_PEPTIDE_PREDICTION = 3;

    FeaturePredictor();
    explicit FeaturePredictor(std::vector<ProteinPtr> proteins);
    // Made on the GUI thread: from here on the acceptor and the bar, when
    // they are QObjects, are watched (see setProgressBar).
    FeaturePredictor(std::vector<ProteinPtr> proteins, FeatureAcceptor *acceptor,
                     ProgressBar *progress);
    ~FeaturePredictor() override;

    void setSignalpeptidePrediction(int group) { sppgroup = group; }
    int getSignalpeptidePrediction() const { return sppgroup; }
    void setTMHprediction(bool on) { TMHprediction = on; }
    bool isTMHprediction() const { return TMHprediction; }
    // Folder holding the model files; empty = the program's resources.
    void setMatrices(const QString &folder) { matrices = folder; }
    QString getMatrices() const { return matrices; }
    // The bar's updates run on the GUI thread; a bar that is also a QObject
    // is watched from here on (set it on the GUI thread or while it surely
    // lives), and updates that come after it has gone are dropped.
    void setProgressBar(ProgressBar *bar);
    // The list is cleared and holds only this protein.
    void setProtein(const ProteinPtr &protein);
    const std::vector<ProteinPtr> &getProteins() const { return Proteins; }

    // Ends the current pass before its next protein; later passes do nothing.
    void stopPrediction() { stop = true; }
    bool isStopped() const { return stop; }

    // The three passes. Without an acceptor the first two throw
    // PredictionIOError ("Error loading matrices !", "Error loading hmm !")
    // when their model cannot be loaded; with one they show a message box.
    void predictSignalpeptides();
    void predictTMHelices();
    void predictPosition();

    // The worker: signal peptides (groups 0-2), helices (when on), positions,
    // then the hand-over of a new list to the acceptor (when one is set).
    void run() override;

    // The models, once loaded.
    const std::optional<SearchMatrix> &getGramN() const { return gramn; }
    const std::optional<SearchMatrix> &getGramP() const { return gramp; }
    const std::optional<SearchMatrix> &getEukarya() const { return eukarya; }
    const phmm::TMHSearch *getTMHSearch() const { return tm.get(); }

  private:
    QString modelPath(const QString &name) const;
    void showError(const QString &text);
    void progressValue(int v);
    void progressText(const QString &text);
    void progressSync();
    template <class Value, class Compute, class Apply>
    void onAllCores(Compute compute, Apply apply);

    std::vector<ProteinPtr> Proteins;
    FeatureAcceptor *acceptor = nullptr;
    // Watched from the GUI thread when the acceptor is a QObject: its steps
    // are dropped once it is gone.
    GuiTarget acceptorTarget;
    ProgressBar *progress = nullptr;
    GuiTarget progressTarget;
    int sppgroup = NO_SIGNAL_PEPTIDE_PREDICTION;
    bool TMHprediction = true;
    QString matrices;
    std::optional<SearchMatrix> gramn, gramp, eukarya;
    std::unique_ptr<phmm::TMHSearch> tm;
    std::atomic<bool> stop{false};
};

} // namespace pelnora
