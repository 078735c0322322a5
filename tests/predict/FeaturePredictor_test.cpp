// Feature prediction worker: the three passes, model loading, errors,
// progress, stop and the hand-over.

#include "base/GuiThread.h"
#include "base/Parallel.h"
#include "predict/FeaturePredictor.h"

#include "base/GuiThread.h"

#include "base/ProgressMonitor.h"
#include "base/Prompter.h"
#include "model/CombiList.h"
#include "model/IEPMWCalculator.h"
#include "predict/TMHSearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "common/TestData.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <tuple>


#include <functional>

using namespace pelnora;

namespace {

// E. coli OmpA (signal peptide of 21) and LacY (12 membrane helices), from the
// EMBL entries of the shared data (pro.dat); LacZ's start (cytoplasmic).
const QString ompA = QStringLiteral(
    "MKKTAIAIAVALAGFATVAQAAPKDNTWYTGAKLGWSQYHDTGFINNNGPTHENQLGAGAFGGYQVNPYVGFEMGYDWLGRMPYKGSV"
    "ENGAYKAQGVQLTAKLGYPITDDLDIYTRLGGMVWRADTKSNVYGKNHDTGVSPVFAGGVEYAITPEIATRLEYQWTNNIGDAHTIGT"
    "RPDNGMLSLGVSYRFGQGEAAPVVAPAPAPAPEVQTKHFTLKSDVLFNFNKATLKPEGQAALDQLYSQLSNLDPKDGSVVVLGYTDRI"
    "GSDAYNQGLSERRAQSVVDYLISKGIPADKISARGMGESNPVTGNTCDNVKQRAALIDCLAPDRRVEIEVKGIKDVVTQPQA");
const QString lacY = QStringLiteral(
    "MYYLKNTNFWMFGLFFFFYFFIMGAYFPFFPIWLHDINHISKSDTGIIFAAISLFSLLFQPLFGLLSDKLGLRKYLLWIITGMLVMF"
    "APFFIFIFGPLLQYNILVGSIVGGIYLGFCFNAGAPAVEAFIEKVSRRSNFEFGRARMFGCVGWALCASIVGIMFTINNQFVFWLGS"
    "GCALILAVLLFFAKTDAPSSATVANAVGANHSAFSLKLALELFRQPKLWFLSLYVIGVSCTYDVFDQQFANFFTSFFATGEQGTRVF"
    "GYVTTMGELLNASIMFFAPLIINRIGGKNALLLAGTIMSVRIIGSSFATSALEVVILKTLHMFEVPFLLVGCFKYITSQFEVRFSATI"
    "YLVCFCFFKQLAMIFMSVLAGNMYESIGFQGAYLVLGLVALGFTLISVFTLSGPGPLSLLRRQVNEVA");
const QString lacZ = QStringLiteral(
    "MTMITDSLAVVLQRRDWENPGVTQLNRLAAHPPFASWRNSEEARTDRPSQQLRSLNGEWRFAWFPAPEAVPESWLECDLP");

// Compared with the shown box character by character, including the space after the line break.
const QString matrixError = QStringLiteral(
    "Error opening matrix for signal peptide prediction !\n Prediction of signal peptides is not possible !");
const QString hmmError = QStringLiteral(
    "Error opening HiddenMarkovModell for transmembrane helices prediction !\n Prediction of "
    "transmembrane helices is not possible !");

// Needs a running application object, whose thread counts as the GUI thread.
bool onGui() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// Stands in for the window that receives the result. It notes the thread of each call, since the
// worker must not touch it from its own thread.
struct Acceptor : FeatureAcceptor {
    // Serves as the parent of error boxes, which lets a test check that they are attached to the
    // right component.
    QObject component;
    std::vector<std::shared_ptr<CombiList>> lists;
    std::vector<bool> calledOnGui;
    void setProteins(std::shared_ptr<CombiList> list) override
    {
        lists.push_back(list);
        calledOnGui.push_back(onGui());
    }
    QObject *getComponent() override
    {
        calledOnGui.push_back(onGui());
        return &component;
    }
};

struct Bar : ProgressBar {
    int v = 0;
    std::vector<int> values;
    QStringList texts;
    // Once a call arrives on another thread this stays false, so one check at the end covers the
    // whole run.
    bool allOnGui = true;
    // Runs after the value is recorded, which lets a test act at an exact point of the progress,
    // such as requesting a stop.
    std::function<void(int)> onSet;
    int value() const override { return v; }
    void setValue(int x) override
    {
        allOnGui = allOnGui && onGui();
        v = x;
        values.push_back(x);
        if (onSet)
            onSet(x);
    }
    void setText(const QString &t) override
    {
        allOnGui = allOnGui && onGui();
        texts << t;
    }
};

// Predictions are written into the proteins themselves, so each run needs fresh ones. Tests rely
// on the order: 0 is OmpA, 1 is LacY and 2 is LacZ.
std::vector<ProteinPtr> proteins()
{
    return {std::make_shared<Protein>("OmpA", ompA), std::make_shared<Protein>("LacY", lacY),
            std::make_shared<Protein>("LacZ", lacZ)};
}

// A folder holding copies of the named resources.
struct ModelFolder {
    // The folder is deleted together with this object, so it has to live until the models have
    // been loaded.
    QTemporaryDir dir;
    explicit ModelFolder(const QStringList &names)
    {
        for (const QString &n : names)
            QFile::copy(QStringLiteral(":/") + n, dir.filePath(n));
    }
    QString path() const { return dir.path(); }
};

const QStringList allModels = {"gramn.smx", "gramp.smx", "eukarya.smx", "tmh.obj"};

} // namespace

TEST(FeaturePredictor, DefaultsAndAccessors)
{
    FeaturePredictor fp;
    EXPECT_EQ(fp.getSignalpeptidePrediction(), FeaturePredictor::NO_SIGNAL_PEPTIDE_PREDICTION);
    EXPECT_TRUE(fp.isTMHprediction());
    EXPECT_TRUE(fp.getMatrices().isEmpty());
    EXPECT_TRUE(fp.getProteins().empty());
    EXPECT_FALSE(fp.getGramN() || fp.getGramP() || fp.getEukarya() || fp.getTMHSearch());
    auto p = std::make_shared<Protein>("x", "MKV");
    FeaturePredictor two(proteins());
    // Replaces the whole list of three instead of adding to it.
    two.setProtein(p);
    ASSERT_EQ(two.getProteins().size(), 1u);
    EXPECT_EQ(two.getProteins()[0], p);
    // Empty lists: the passes do nothing, not even load models.
    fp.predictSignalpeptides();
    fp.predictTMHelices();
    fp.predictPosition();
    EXPECT_FALSE(fp.getGramN() || fp.getTMHSearch());
}

TEST(FeaturePredictor, SignalPeptidesByOrganismGroup)
{
    // A group number without a matrix of its own, here 7, is treated like eukarya.
    const struct {
        int group;
        const char *file;
    } cases[] = {{FeaturePredictor::GRAMP, ":/gramp.smx"},
                 {FeaturePredictor::GRAMN, ":/gramn.smx"},
                 {FeaturePredictor::EUKARYA, ":/eukarya.smx"},
                 {7, ":/eukarya.smx"}};
    for (const auto &c : cases) {
        const SearchMatrix m = SearchMatrix::load(c.file);
        const auto list = proteins();
        FeaturePredictor fp(list);
        fp.setSignalpeptidePrediction(c.group);
        fp.predictSignalpeptides();
        // The first pass loads all three matrices and not just the one for the chosen group, which
        // is why a missing file of another group can matter.
        EXPECT_TRUE(fp.getGramN() && fp.getGramP() && fp.getEukarya());
        for (const ProteinPtr &p : list) {
            // The expected values come from scanning directly with a separately loaded matrix, so
            // a mix-up of the groups would show.
            const SignalPeptideScan r = m.scanSignalPeptide(p->getAAsequence());
            EXPECT_EQ(p->getCleavagePosition(), r.position) << c.group;
            EXPECT_EQ(p->getCleavageProbability(), r.probability) << c.group;
            // Mature values are used from probability 0.5 on; they exist only after the position pass.
            EXPECT_FALSE(p->isCleaved());
        }
    }
    // OmpA with the Gram-negative matrix: cut after 21, switched to mature values.
    auto list = proteins();
    FeaturePredictor fp(list);
    fp.setSignalpeptidePrediction(FeaturePredictor::GRAMN);
    fp.setTMHprediction(false);
    fp.run();
    EXPECT_EQ(list[0]->getCleavagePosition(), 21);
    ASSERT_TRUE(list[0]->isCleaved());
    // Cutting after 21 residues leaves the letters from index 21 on. They are lower-cased to match
    // the form in which a protein stores its sequence.
    EXPECT_EQ(list[0]->getCleavedIEP(), IEPMWCalculator::calcPi(ompA.mid(21).toLower()));
    EXPECT_EQ(list[0]->getCleavedMW(), IEPMWCalculator::calcMass(ompA.mid(21).toLower()));
    EXPECT_LT(list[2]->getCleavageProbability(), 0.5f);
    EXPECT_FALSE(list[2]->isCleaved());
}

TEST(FeaturePredictor, PassesThatRunOrNot)
{
    {
        // Group 3 (the default): no signal peptides; helices and positions still run.
        auto list = proteins();
        // An impossible pI serves as a marker: if it is gone after the run, the position pass has
        // recalculated the protein.
        list[0]->setIEP(0.0f);
        Acceptor acc;
        FeaturePredictor fp(list, &acc, nullptr);
        fp.run();
        EXPECT_FALSE(fp.getGramN());
        const phmm::TMHSearch tm = phmm::TMHSearch::load(":/tmh.obj");
        for (const ProteinPtr &p : list) {
            EXPECT_EQ(p->getCleavageProbability(), -1.0f);
            EXPECT_EQ(p->getTMhelices(), tm.countHelices(*p));
        }
        EXPECT_NE(list[0]->getIEP(), 0.0f);
        ASSERT_EQ(acc.lists.size(), 1u);
        // The list handed over holds the same protein objects in the same order, not copies.
        EXPECT_EQ(acc.lists[0]->proteins(), list);
    }
    {
        // Helix prediction off: counts stay as they were.
        auto list = proteins();
        // A count that was set by hand shows that the pass leaves values alone, while the first
        // protein shows that it does not fill in missing ones.
        list[1]->setTMhelices(5);
        FeaturePredictor fp(list);
        fp.setTMHprediction(false);
        fp.run();
        EXPECT_EQ(list[1]->getTMhelices(), 5);
        EXPECT_EQ(list[0]->getTMhelices(), -1);
        EXPECT_EQ(fp.getTMHSearch(), nullptr);
    }
    {
        // An empty list is still handed over.
        Acceptor acc;
        // Signal peptide prediction is switched on as well, so the pass has to cope with an empty
        // list before the hand-over.
        FeaturePredictor fp({}, &acc, nullptr);
        fp.setSignalpeptidePrediction(FeaturePredictor::GRAMN);
        fp.run();
        ASSERT_EQ(acc.lists.size(), 1u);
        EXPECT_EQ(acc.lists[0]->size(), 0);
    }
}

TEST(FeaturePredictor, MatureSequenceForHelices)
{
    // Above 0.5 the helices are counted on the mature sequence; a cleavage
    // position past the end falls back to the whole sequence without harm.
    const phmm::TMHSearch tm = phmm::TMHSearch::load(":/tmh.obj");
    auto cut = std::make_shared<Protein>("cut", lacY);
    // Signal peptide prediction is off by default, so the cleavage data set by hand here survives
    // until the helix pass reads it.
    cut->setCleavagePosition(40, 0.9f);
    auto past = std::make_shared<Protein>("past", lacY);
    past->setCleavagePosition(5000, 0.9f);
    past->setUseCleavedIEPWW(true);
    auto half = std::make_shared<Protein>("half", lacY);
    // Exactly 0.5 is not above the limit, so helices are counted on the whole sequence, although
    // the same probability is enough for using mature values.
    half->setCleavagePosition(40, 0.5f);
    FeaturePredictor fp({cut, past, half});
    fp.run();
    Protein whole("w", lacY);
    EXPECT_EQ(cut->getTMhelices(), int(tm.searchTMH(lacY.mid(40)).size()));
    EXPECT_EQ(past->getTMhelices(), tm.countHelices(whole));
    EXPECT_EQ(half->getTMhelices(), tm.countHelices(whole));
    // Guards against a model that finds nothing, with which the equalities above would hold
    // trivially.
    EXPECT_GE(half->getTMhelices(), 2);
    // The flag was set, but a cut at 5000 gives no mature values, so the protein does not count as
    // cleaved.
    EXPECT_FALSE(past->isCleaved());
}

TEST(FeaturePredictor, ModelFolderAndMissingModelsWithAcceptor)
{
    struct Case {
        const char *what;
        QStringList present;
        QStringList boxes;
        bool signalPeptides, helices;
    };
    // The boxes are listed in the order in which the passes run. A missing matrix gives one box
    // however many are missing, and the helix pass is still tried afterwards.
    const std::vector<Case> cases = {
        {"all models", allModels, {}, true, true},
        {"no tmh.obj", {"gramn.smx", "gramp.smx", "eukarya.smx"}, {hmmError}, true, false},
        {"no gramp.smx", {"gramn.smx", "eukarya.smx", "tmh.obj"}, {matrixError}, true, true},
        {"no matrices", {"tmh.obj"}, {matrixError}, false, true},
        {"nothing", {}, {matrixError, hmmError}, false, false},
    };
    for (const Case &c : cases) {
        ModelFolder folder(c.present);
        // Collects the boxes instead of showing them, and starts empty for each case so that the
        // counts do not add up.
        ScopedScriptedPrompter prompter;
        auto list = proteins();
        Acceptor acc;
        FeaturePredictor fp(list, &acc, nullptr);
        fp.setMatrices(folder.path());
        fp.setSignalpeptidePrediction(FeaturePredictor::GRAMN);
        fp.run();
        // Ends the test on a wrong count, because the loop below indexes the shown boxes by the
        // expected ones.
        ASSERT_EQ(prompter->shown.size(), c.boxes.size()) << c.what;
        for (int i = 0; i < c.boxes.size(); ++i) {
            EXPECT_EQ(prompter->shown[i].text, c.boxes[i]) << c.what;
            EXPECT_EQ(prompter->shown[i].title, QStringLiteral("Error")) << c.what;
            EXPECT_EQ(prompter->shown[i].icon, Prompter::Icon::Error) << c.what;
            EXPECT_EQ(prompter->shown[i].parent, &acc.component) << c.what;
        }
        // gramn loads before the missing gramp, so Gram-negative prediction still runs.
        EXPECT_EQ(list[0]->getCleavagePosition() == 21, c.signalPeptides) << c.what;
        // The helix count starts at -1, and a finished search replaces it with zero or more, so -1
        // here means that the pass had no model.
        EXPECT_EQ(list[1]->getTMhelices() != -1, c.helices) << c.what;
        // Positions are recalculated and the list handed over in every case.
        EXPECT_EQ(list[0]->isCleaved(), c.signalPeptides) << c.what;
        EXPECT_EQ(acc.lists.size(), 1u) << c.what;
    }
}

TEST(FeaturePredictor, MissingModelsWithoutAcceptor)
{
    ModelFolder empty({});
    ScopedScriptedPrompter prompter;
    auto list = proteins();
    FeaturePredictor fp(list);
    fp.setMatrices(empty.path());
    fp.setSignalpeptidePrediction(FeaturePredictor::EUKARYA);
    // Without an acceptor there is no component to attach a box to, and the pass reports by
    // exception. The catch block is spelled out to compare the message as well.
    try {
        fp.predictSignalpeptides();
        ADD_FAILURE() << "no error";
    } catch (const PredictionIOError &e) {
        EXPECT_STREQ(e.what(), "Error loading matrices !");
    }
    try {
        fp.predictTMHelices();
        ADD_FAILURE() << "no error";
    } catch (const PredictionIOError &e) {
        EXPECT_STREQ(e.what(), "Error loading hmm !");
    }
    // run() stops after the failing pass: no positions.
    list[0]->setIEP(0.0f);
    fp.run();
    EXPECT_EQ(list[0]->getIEP(), 0.0f);
    EXPECT_TRUE(prompter->shown.isEmpty());

    // A failed load is retried by the next pass that needs the model.
    ModelFolder full(allModels);
    // The failure is not remembered, so pointing the same worker to a complete folder is enough.
    fp.setMatrices(full.path());
    fp.predictSignalpeptides();
    EXPECT_TRUE(fp.getEukarya());
}

TEST(FeaturePredictor, ProgressOfThePasses)
{
    // On one thread the bar moves protein by protein.
    setParallelThreads(1);
    struct Restore {
        ~Restore() { setParallelThreads(0); }
    } restore;
    auto list = proteins();
    Bar bar;
    FeaturePredictor fp(list, nullptr, &bar);
    fp.setSignalpeptidePrediction(FeaturePredictor::GRAMP);
    fp.predictSignalpeptides();
    EXPECT_EQ(bar.values, (std::vector<int>{0, 1, 2, 3}));
    fp.predictTMHelices();
    EXPECT_EQ(bar.values, (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3}));
    fp.predictPosition();
    EXPECT_EQ(bar.values, (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 3, 4, 5}));
    EXPECT_EQ(bar.texts, (QStringList{"Predicting signal peptides...", "Predicting transmembrane helices...",
                                      "Predicting position on gel..."}));
}

TEST(FeaturePredictor, StopBetweenProteins)
{
    // On one thread: stop requested while the second protein's signal
    // peptide is done: the third is skipped, and so are the helix and
    // position passes; the partly predicted list is still handed over.
    setParallelThreads(1);
    // The thread count is a global setting. The destructor puts it back to 0, meaning all cores,
    // even when a failed assertion leaves the test early.
    struct Restore {
        ~Restore() { setParallelThreads(0); }
    } restore;
    auto list = proteins();
    Bar bar;
    Acceptor acc;
    FeaturePredictor fp(list, &acc, &bar);
    // The value 2 is reported once the second protein is done, so two proteins have a prediction
    // when the stop is noticed.
    bar.onSet = [&](int v) {
        if (v == 2)
            fp.stopPrediction();
    };
    fp.setSignalpeptidePrediction(FeaturePredictor::GRAMN);
    fp.run();
    EXPECT_TRUE(fp.isStopped());
    // The probability tells treated proteins from untouched ones, as it stays at -1 until a
    // prediction is stored.
    EXPECT_NE(list[0]->getCleavageProbability(), -1.0f);
    EXPECT_NE(list[1]->getCleavageProbability(), -1.0f);
    EXPECT_EQ(list[2]->getCleavageProbability(), -1.0f);
    for (const ProteinPtr &p : list)
        EXPECT_EQ(p->getTMhelices(), -1);
    // OmpA has its cleavage position by now, but mature values come from the skipped position
    // pass.
    EXPECT_FALSE(list[0]->isCleaved());
    ASSERT_EQ(acc.lists.size(), 1u);
    EXPECT_EQ(acc.lists[0]->size(), 3);
}

TEST(FeaturePredictor, StopOnManyThreadsKeepsAPrefixOfTheList)
{
    // Stopped at the first progress report of a long list scored on several
    // threads: the proteins that got a prediction are the first ones of the
    // list, the others keep their values, and the later passes do nothing.
    setParallelThreads(4);
    struct Restore {
        ~Restore() { setParallelThreads(0); }
    } restore;
    // Long enough that the helpers cannot finish the list while the thread
    // that takes the first report waits for a core on a busy machine.
    std::vector<ProteinPtr> list;
    for (int i = 0; i < 100000; ++i)
        list.push_back(std::make_shared<Protein>(QString::number(i), ompA));
    Bar bar;
    FeaturePredictor fp(list, nullptr, &bar);
    bar.onSet = [&](int v) {
        if (v > 0)
            fp.stopPrediction();
    };
    fp.setSignalpeptidePrediction(FeaturePredictor::GRAMN);
    fp.run();
    std::size_t predicted = 0;
    while (predicted < list.size() && list[predicted]->getCleavageProbability() != -1.0f)
        ++predicted;
    EXPECT_GT(predicted, 0u);
    EXPECT_LT(predicted, list.size());
    for (std::size_t i = predicted; i < list.size(); ++i)
        ASSERT_EQ(list[i]->getCleavageProbability(), -1.0f) << i;
    for (const ProteinPtr &p : list)
        ASSERT_EQ(p->getTMhelices(), -1);
}

TEST(FeaturePredictor, AllCoresGiveTheResultsOfOneThread)
{
    // Real proteins through the three passes, once on one thread and once on
    // every core: every value, the progress and the printed lines agree.
    const std::vector<QString> sequences =
        testsupport::fastaSequences(QStringLiteral("fasta/Staphylococcus.prokka.faa"), 700);
    ASSERT_EQ(sequences.size(), 700u);
    struct Outcome {
        std::vector<std::tuple<int, float, int, float, float, float, float, bool>> values;
        std::vector<int> progress;
        std::string err;
    };
    auto predict = [&](int threads) {
        setParallelThreads(threads);
        std::vector<ProteinPtr> list;
        for (const QString &s : sequences)
            list.push_back(std::make_shared<Protein>("p", s));
        Bar bar;
        FeaturePredictor fp(list, nullptr, &bar);
        fp.setSignalpeptidePrediction(FeaturePredictor::GRAMP);
        testing::internal::CaptureStderr();
        fp.run();
        Outcome o;
        o.err = testing::internal::GetCapturedStderr();
        for (const ProteinPtr &p : list)
            o.values.emplace_back(p->getCleavagePosition(), p->getCleavageProbability(),
                                  p->getTMhelices(), p->getIEP(), p->getMass(),
                                  p->getCleavedIEP(), p->getCleavedMW(), p->isCleaved());
        o.progress = bar.values;
        setParallelThreads(0);
        return o;
    };
    const Outcome one = predict(1);
    const Outcome all = predict(0);
    EXPECT_TRUE(one.values == all.values);
    // One thread reports every protein; every core reports once per piece of
    // work: each pass starts at 0 (the position pass goes on from 700) and
    // rises to the same last value.
    EXPECT_EQ(one.progress.size(), 701u + 701u + 700u);
    EXPECT_LT(all.progress.size(), one.progress.size());
    for (const std::vector<int> *progress : {&one.progress, &all.progress}) {
        const std::vector<int> &v = *progress;
        ASSERT_EQ(std::count(v.begin(), v.end(), 0), 2);
        const auto second = std::find(v.begin() + 1, v.end(), 0);
        EXPECT_EQ(v.front(), 0);
        EXPECT_EQ(*(second - 1), 700);
        EXPECT_TRUE(std::is_sorted(v.begin(), second));
        EXPECT_TRUE(std::is_sorted(second, v.end()));
        EXPECT_EQ(v.back(), 1399);
    }
    EXPECT_EQ(one.err, all.err);
    EXPECT_GT(std::count_if(one.values.begin(), one.values.end(),
                            [](const auto &v) { return std::get<2>(v) > 0; }),
              20);
}

TEST(FeaturePredictor, WorkerThreadDeliversOnGuiThread)
{
    // The helix model is left out on purpose, so that an error box also has to travel from the
    // worker to the GUI thread.
    ModelFolder folder({"gramn.smx", "gramp.smx", "eukarya.smx"});
    ScopedScriptedPrompter prompter;
    auto list = proteins();
    Bar bar;
    Acceptor acc;
    FeaturePredictor fp(list, &acc, &bar);
    fp.setMatrices(folder.path());
    fp.setSignalpeptidePrediction(FeaturePredictor::GRAMN);
    fp.start(QThread::LowestPriority);
    QElapsedTimer t;
    t.start();
    // Events must be processed here because the worker hands its calls to this thread and waits
    // for them. The time limit turns a hang into a failed wait below.
    while (!fp.isFinished() && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(fp.wait(1000));
    // Delivers whatever was still queued when the worker ended.
    QCoreApplication::processEvents();
    // The missing helix model: one box on the GUI thread, helices unchanged.
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].text, hmmError);
    ASSERT_EQ(acc.lists.size(), 1u);
    // The list is a QObject made during the run; it has to belong to the GUI thread, where its
    // receiver uses it.
    EXPECT_EQ(acc.lists[0]->thread(), QCoreApplication::instance()->thread());
    for (bool b : acc.calledOnGui)
        EXPECT_TRUE(b);
    EXPECT_TRUE(bar.allOnGui);
    EXPECT_EQ(bar.values.back(), 5);
    EXPECT_EQ(list[0]->getCleavagePosition(), 21);
    EXPECT_EQ(list[1]->getTMhelices(), -1);
    EXPECT_TRUE(list[0]->isCleaved());
}

TEST(FeaturePredictor, DestroyingARunningWorkerDoesNotHang)
{
    // The worker's hand-over waits for the GUI thread, which is the one
    // destroying the worker: the destructor must serve it while waiting.
    std::vector<ProteinPtr> many;
    for (int i = 0; i < 3000; ++i)
        many.push_back(std::make_shared<Protein>("p", lacY));
    Acceptor acc;
    Bar bar;
    auto fp = std::make_unique<FeaturePredictor>(many, &acc, &bar);
    fp->setSignalpeptidePrediction(FeaturePredictor::GRAMP);
    fp->start();
    while (pendingGuiSteps() == 0) // the worker runs and hands over to this thread
        QThread::msleep(1);
    fp.reset();
    ASSERT_EQ(acc.lists.size(), 1u);
    EXPECT_EQ(acc.lists[0]->size(), 3000);
}

namespace {

// A window's bar and receiver as the worker sees them: QObjects, so that
// their steps can be watched. Each lives in storage the test keeps; once one
// is destroyed its storage is cleared, so a step that still reached it would
// crash here instead of quietly reading freed memory.
struct WindowBar : QObject, ProgressBar {
    std::vector<int> values;
    int value() const override { return values.empty() ? 0 : values.back(); }
    void setValue(int v) override { values.push_back(v); }
};

struct WindowAcceptor : QObject, FeatureAcceptor {
    int lists = 0;
    void setProteins(std::shared_ptr<CombiList>) override { ++lists; }
    QObject *getComponent() override { return this; }
};

template <class T> struct Doomable {
    alignas(T) unsigned char storage[sizeof(T)];
    T *object = new (storage) T;
    bool alive = true;
    void destroy()
    {
        object->~T();
        std::memset(storage, 0, sizeof storage);
        alive = false;
    }
    ~Doomable()
    {
        if (alive)
            object->~T();
    }
};

} // namespace

TEST(FeaturePredictor, StepsForABarOrReceiverThatIsGoneAreDropped)
{
    const struct {
        const char *what;
        bool barGoes;
        bool acceptorGoes;
    } cases[] = {
        {"both stay", false, false},
        {"the bar goes", true, false},
        {"the receiver goes", false, true},
        {"both go", true, true},
    };
    const phmm::TMHSearch tm = phmm::TMHSearch::load(":/tmh.obj");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto list = proteins();
        Doomable<WindowBar> bar;
        Doomable<WindowAcceptor> acceptor;
        // Set up on the GUI thread, as a window does before it starts the worker.
        FeaturePredictor fp(list, acceptor.object, bar.object);
        // The window goes before the worker has handed over anything.
        if (c.barGoes)
            bar.destroy();
        if (c.acceptorGoes)
            acceptor.destroy();
        fp.start();
        waitForThread(&fp);
        // The work itself is done either way.
        EXPECT_EQ(list[1]->getTMhelices(), tm.countHelices(*list[1]));
        if (!c.barGoes) {
            EXPECT_FALSE(bar.object->values.empty());
        }
        if (!c.acceptorGoes) {
            EXPECT_EQ(acceptor.object->lists, 1);
        }
    }
}
