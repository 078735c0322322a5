#include "predict/FeaturePredictor.h"

#include "base/Console.h"
#include "base/GuiThread.h"
#include "base/Parallel.h"
#include "base/ProgressMonitor.h"
#include "base/Prompter.h"
#include "model/CombiList.h"
#include "predict/TMHSearch.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <atomic>
#include <limits>
#include <string>
#include <vector>

namespace pelnora {

namespace {
const QString matrixErrorText = QStringLiteral(
    "Error opening matrix for signal peptide prediction !\n Prediction of signal peptides is not possible !");
const QString hmmErrorText = QStringLiteral(
    "Error opening HiddenMarkovModell for transmembrane helices prediction !\n Prediction of "
    "transmembrane helices is not possible !");
} // namespace

FeaturePredictor::FeaturePredictor() = default;

FeaturePredictor::FeaturePredictor(std::vector<ProteinPtr> proteins) : Proteins(std::move(proteins))
{
}

FeaturePredictor::FeaturePredictor(std::vector<ProteinPtr> proteins, FeatureAcceptor *acceptor_,
                                   ProgressBar *progress_)
    : Proteins(std::move(proteins)), acceptor(acceptor_), acceptorTarget(acceptor_)
{
    setProgressBar(progress_);
}

FeaturePredictor::~FeaturePredictor()
{
    // A worker destroyed while it runs would leave its thread behind. On the
    // GUI thread the worker may be waiting for a box or the hand-over there,
    // so those steps run while waiting.
    if (isRunning()) {
        // The flag has to be set before the wait, otherwise the wait would last until all
        // remaining passes are done.
        stopPrediction();
        waitForThread(this);
    }
}

void FeaturePredictor::setProgressBar(ProgressBar *bar)
{
    progress = bar;
    progressTarget = GuiTarget(bar);
}

void FeaturePredictor::setProtein(const ProteinPtr &protein)
{
    Proteins.clear();
    Proteins.push_back(protein);
}

QString FeaturePredictor::modelPath(const QString &name) const
{
    if (!matrices.isEmpty())
        return QDir(matrices).filePath(name);
    return QStringLiteral(":/") + name;
}

void FeaturePredictor::showError(const QString &text)
{
    FeatureAcceptor *a = acceptor;
    acceptorTarget.run([a, text] {
        Prompter::instance().message(a->getComponent(), text, QStringLiteral("Error"),
                                     Prompter::Icon::Error);
    });
}

// The updates act on the bar only while it exists.
void FeaturePredictor::progressValue(int v)
{
    if (ProgressBar *bar = progress)
        progressTarget.run([bar, v] { bar->setValue(v); }, Wait::Queued);
}

void FeaturePredictor::progressText(const QString &text)
{
    if (ProgressBar *bar = progress)
        progressTarget.run([bar, text] { bar->setText(text); }, Wait::Queued);
}

// Waits until the queued progress updates have been shown, so that a pass
// has shown all of its progress when it returns.
void FeaturePredictor::progressSync()
{
    if (progress)
        progressTarget.run([] {});
}

// Computes a value for every protein on all cores, then applies the values
// in list order on this thread, as one thread would. A stop leaves the
// proteins from the first one not computed on as they were; a protein whose
// computation failed keeps its old values and its error goes to the console.
template <class Value, class Compute, class Apply>
void FeaturePredictor::onAllCores(Compute compute, Apply apply)
{
    struct Result {
        bool computed = false;
        Value value{};
        std::string error;
    };
    std::vector<Result> results(Proteins.size());
    std::atomic<int> finished{0};
    int shown = 0;
    // One update of the bar per piece of work, not one per protein.
    const auto report = [&] {
        const int f = finished;
        if (f > shown) {
            shown = f;
            progressValue(f);
        }
    };
    parallelFor(int(Proteins.size()), [&](int i) {
        if (stop)
            return;
        Result &r = results[std::size_t(i)];
        if (const ProteinPtr &p = Proteins[std::size_t(i)]) {
            try {
                r.value = compute(*p);
            } catch (const std::exception &e) {
                r.error = e.what();
            }
        }
        r.computed = true;
        ++finished;
    }, report);
    for (std::size_t i = 0; i < Proteins.size() && results[i].computed; ++i) {
        const Result &r = results[i];
        const ProteinPtr &p = Proteins[i];
        if (!p)
            continue;
        if (!r.error.empty()) {
            console::err(QString::fromStdString(r.error));
            continue;
        }
        apply(*p, r.value);
    }
}

void FeaturePredictor::predictSignalpeptides()
{
    if (Proteins.empty())
        return;
    progressValue(0);
    // One missing matrix causes all three to be loaded again, in this order. With an acceptor, a
    // failure on gramp still leaves gramn set, so a GRAMN run goes on after the message box.
    if (!gramn || !gramp || !eukarya) {
        try {
            gramn = SearchMatrix::load(modelPath(QStringLiteral("gramn.smx")));
            gramp = SearchMatrix::load(modelPath(QStringLiteral("gramp.smx")));
            eukarya = SearchMatrix::load(modelPath(QStringLiteral("eukarya.smx")));
        } catch (const std::exception &) {
            if (!acceptor) {
                progressSync();
                throw PredictionIOError("Error loading matrices !");
            }
            showError(matrixErrorText);
        }
    }
    // Any group other than GRAMP and GRAMN ends up with the eukaryote matrix; it is run() that
    // filters out the "no prediction" value.
    const std::optional<SearchMatrix> *chosen = &eukarya;
    if (sppgroup == GRAMP)
        chosen = &gramp;
    else if (sppgroup == GRAMN)
        chosen = &gramn;
    if (!*chosen) {
        progressSync();
        return;
    }
    const SearchMatrix &matrix = **chosen;
    progressText(QStringLiteral("Predicting signal peptides..."));
    onAllCores<SignalPeptideScan>(
        [&](const Protein &p) { return matrix.scanSignalPeptide(p.getAAsequence()); },
        [](Protein &p, const SignalPeptideScan &scan) {
            p.setCleavagePosition(scan.position, scan.probability);
            // The limit is inclusive. The flag is only switched on here; below 0.5 no call is made
            // to clear it.
            if (p.getCleavageProbability() >= 0.5f)
                p.setUseCleavedIEPWW(true);
        });
    progressSync();
}

void FeaturePredictor::predictTMHelices()
{
    if (Proteins.empty())
        return;
    progressValue(0);
    if (!tm) {
        try {
            tm = std::make_unique<phmm::TMHSearch>(phmm::TMHSearch::load(modelPath(QStringLiteral("tmh.obj"))));
        } catch (const std::exception &) {
            if (!acceptor) {
                progressSync();
                throw PredictionIOError("Error loading hmm !");
            }
            showError(hmmErrorText);
        }
    }
    if (!tm) {
        progressSync();
        return;
    }
    progressText(QStringLiteral("Predicting transmembrane helices..."));
    const phmm::TMHSearch &search = *tm;
    onAllCores<int>([&](const Protein &p) { return search.countHelices(p); },
                    [](Protein &p, int helices) {
                        // The cast would wrap large counts, so 40000 is stored as 32767.
                        p.setTMhelices(std::int16_t(std::min(helices, int(std::numeric_limits<std::int16_t>::max()))));
                    });
    progressSync();
}

void FeaturePredictor::predictPosition()
{
    if (Proteins.empty())
        return;
    progressText(QStringLiteral("Predicting position on gel..."));
    const int n = int(Proteins.size());
    // Every core recalculates; the bar counts the finished proteins.
    std::atomic<int> finished{0};
    int shown = 0;
    parallelFor(
        n,
        [&](int k) {
            if (stop)
                return;
            if (const ProteinPtr &p = Proteins[std::size_t(k)])
                p->recalculate();
            ++finished;
        },
        [&] {
            const int f = finished;
            if (f > shown) {
                shown = f;
                progressValue(n + f - 1);
            }
        });
    progressSync();
}

void FeaturePredictor::run()
{
    try {
        if (sppgroup == GRAMP || sppgroup == GRAMN || sppgroup == EUKARYA)
            predictSignalpeptides();
        if (TMHprediction)
            predictTMHelices();
    } catch (const PredictionIOError &e) {
        console::err(QString::fromUtf8(e.what()));
        return;
    }
    predictPosition();
    // Without an acceptor there is nobody to hand the list to.
    if (FeatureAcceptor *a = acceptor) {
        const std::vector<ProteinPtr> proteins = Proteins;
        acceptorTarget.run(
            [a, &proteins] { a->setProteins(std::make_shared<CombiList>(proteins)); });
    }
}

} // namespace pelnora
