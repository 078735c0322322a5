#include "base/GuiThread.h"
#include "base/Prompter.h"
#include "dialogs/XMLImportDialog2.h"
#include "model/CombiList.h"
#include "predict/FeaturePredictor.h"
#include "service/Gzip.h"
#include "service/XMLMapping.h"
#include "service/client/XMLImport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

#include "common/HttpStub.h"
#include "common/StubMaster.h"

using namespace pelnora;
using namespace pelnora::talvenorxml;

namespace
{

// The main window as the dialog sees it: records what is imported.
class ImportMaster : public StubMaster
{
  public:
    void fireImport(ProteinImport *source, const QString &name) override
    {
        groupNames << name;
        groupImports.append(source->getList());
        keepWorker(source);
    }
    void fireImport(ProteinImport *source) override
    {
        imports.append(source->getList());
        keepWorker(source);
    }
    // The prediction worker that delivered, still alive while it hands over.
    void keepWorker(ProteinImport *source)
    {
        if (auto *d = dynamic_cast<XMLImportDialog2 *>(source); d && d->getPredictor())
            workers << d->getPredictor();
    }

    QList<QPointer<FeaturePredictor>> workers;
    // The vectors are stored by value and hold shared pointers, so the proteins can still be
    // examined after the dialog that delivered them has deleted itself.
    QList<std::vector<ProteinPtr>> imports;
    QList<std::vector<ProteinPtr>> groupImports;
    QStringList groupNames;
};

// Two secreted-looking and one plain protein, long enough for the predictions.
const char *const kSequences[] = {
    "MKKLLFAIPLVVPFYSHSAQAAETNKQEAETKKLSAEEQAKAEAEKQAAIAKAEAEKQ"
    "KALEEAKKAAEDAKKEAEKLAAEQKKAEEAAKKAEEEAKKN",
    "MKKTAIAIAVALAGFATVAQAAPKDNTWYTGAKLGWSQYHDTGFINNNGPTHENQLGA"
    "GAFGGYQVNPYVGFEMGYDWLGRMPYKGSVENGAYKAQGVQLTAKLGYPITDDLDIYT",
    "MSEQNNTEMTFQIQRIYTKDISFEAPNAPHVFQKDWQPEVKLDLDTASSQLADDVYEV"
    "VLRVTVTASLGEETAFLCEVQQGGIFSIAGIEGTQMAHCLGAYCPNILFPYARECITS",
};

// The count belongs to the organism beside it and is what the number field shows once that
// organism is chosen, for example 4100 for Bacillus subtilis.
QByteArray organisms()
{
    XMLOrganismTransport t;
    t.setOrganismList({{"Bacillus subtilis", 4100}, {"Escherichia coli", 3}});
    return gzip::compress(toXML(t));
}

// The three proteins; with rounds above 1, that many copies of them
// (numbered names), so that their prediction takes a while.
QByteArray proteins(int rounds = 1)
{
    std::vector<ProteinPtr> list;
    const char *const names[] = {"yqgA", "ompA", "cheY"};
    for (int i = 0; i < 3 * rounds; ++i) {
        auto p = std::make_shared<Protein>();
        p->setShortName(rounds == 1 ? QLatin1String(names[i])
                                    : QLatin1String(names[i % 3]) + QString::number(i / 3));
        p->setAccNo(QStringLiteral("P%1").arg(i));
        p->setOrganism(QStringLiteral("Escherichia coli"));
        p->setAAsequence(QLatin1String(kSequences[i % 3]));
        p->setDataSource(Protein::DATABASE_TALVENOR);
        list.push_back(p);
    }
    XMLProteinListTransport t;
    t.setProteinList(list);
    return gzip::compress(toXML(t));
}

// The dialog sends its requests as gzip-compressed XML, so the body has to be unpacked before the
// job code can be read. Both the stub's handler and the tests use this to tell an organism request
// from a protein request.
int job(const HttpStub::Request &r)
{
    QByteArray xml;
    gzip::decompress(r.body, 1 << 20, &xml);
    return requestFromXML(xml).getJob();
}

QStringList entries(QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

class XMLImportDialog2Test : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.isListening());
        saved = XMLImport::serviceAddress();
        XMLImport::setServiceAddress(service.url());
        service.setHandler([](const HttpStub::Request &r) {
            return HttpStub::Answer{200,
                                    job(r) == XMLRequest::getSpecies ? organisms() : proteins()};
        });
    }
    void TearDown() override
    {
        QList<QPointer<FeaturePredictor>> workers = master.workers;
        for (auto &d : opened)
            if (d && d->getPredictor())
                workers << d->getPredictor();
        for (auto &d : opened)
            delete d.data();
        // Stopped and finished workers end (and go) before the next test.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return std::all_of(workers.begin(), workers.end(),
                                   [](const QPointer<FeaturePredictor> &w) { return w.isNull(); });
            },
            30000));
        XMLImport::setServiceAddress(saved);
    }

    // Returns a guarded pointer because the dialog disposes of itself after an import or a cancel.
    // Tests use isNull() on it to see that this happened; a raw pointer would dangle.
    QPointer<XMLImportDialog2> open()
    {
        auto *d = new XMLImportDialog2(&master, QStringLiteral("Talvenor XML-Import"), false);
        opened.append(d);
        d->show();
        return d;
    }

    // The box is empty until the request has ended, so one entry is enough to stop waiting. The
    // error entry also satisfies this, so a true result says that loading ended, not that it
    // succeeded.
    bool organismsShown(XMLImportDialog2 *d)
    {
        return QTest::qWaitFor([&] { return d->combo_organism->count() > 0; }, 10000);
    }

    // findText gives -1 for a text that isn't in the box, which would clear the selection, so call
    // this after organismsShown().
    void choose(XMLImportDialog2 *d, const QString &organism)
    {
        d->combo_organism->setCurrentIndex(d->combo_organism->findText(organism));
    }

    HttpStub service;
    ImportMaster master;
    ScopedScriptedPrompter prompter;
    QUrl saved;
    QList<QPointer<XMLImportDialog2>> opened;
};

} // namespace

TEST_F(XMLImportDialog2Test, ShowsTheOrganismsAndTheirSizes)
{
    auto d = open();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Talvenor XML-Import"));
    // No event loop has been run by the test since open(), so these checks see the dialog while
    // its first request is still outstanding.
    EXPECT_EQ(d->jProgressBar1->format(),
              QStringLiteral("Retrieving information from TALVENOR..."));
    EXPECT_EQ(d->tf_number->text(), QStringLiteral("0"));
    EXPECT_FALSE(d->combo_group->isEnabled());
    ASSERT_TRUE(organismsShown(d));
    EXPECT_EQ(entries(d->combo_organism), (QStringList{"Please select an organism...",
                                                       "Bacillus subtilis", "Escherichia coli"}));
    EXPECT_TRUE(d->jProgressBar1->isHidden());
    EXPECT_TRUE(d->combo_organism->isEnabled());
    EXPECT_TRUE(d->b_OK->isEnabled());
    EXPECT_FALSE(d->isWaiting());
    choose(d, QStringLiteral("Bacillus subtilis"));
    EXPECT_EQ(d->tf_number->text(), QStringLiteral("4100"));
    // Going back to the prompt entry must reset the number to 0, otherwise the 4100 of the
    // previous choice would stay on display.
    choose(d, XMLImportDialog2::selectionMessage);
    EXPECT_EQ(d->tf_number->text(), QStringLiteral("0"));
    EXPECT_TRUE(prompter->shown.isEmpty());
    // The sizes came with the organism list, so changing the choice must not cause further
    // requests.
    ASSERT_EQ(service.requests.size(), 1);
    EXPECT_EQ(job(service.requests[0]), XMLRequest::getSpecies);
}

TEST_F(XMLImportDialog2Test, CountBelowZeroIsShownAsUnknown)
{
    XMLOrganismTransport t;
    t.setOrganismList({{"Bacillus subtilis", -4100}, {"Escherichia coli", 0}});
    const QByteArray list = gzip::compress(toXML(t));
    service.setHandler([list](const HttpStub::Request &) { return HttpStub::Answer{200, list}; });
    auto d = open();
    ASSERT_TRUE(organismsShown(d));
    choose(d, QStringLiteral("Bacillus subtilis"));
    EXPECT_EQ(d->tf_number->text(), QStringLiteral("unknown"));
    choose(d, QStringLiteral("Escherichia coli"));
    EXPECT_EQ(d->tf_number->text(), QStringLiteral("0"));
}

TEST_F(XMLImportDialog2Test, StartWithoutOrganismAsksAndSendsNothing)
{
    service.setMode(HttpStub::Mode::Hold);
    auto d = open();
    // Before the list has arrived.
    d->b_OK_actionPerformed();
    service.release();
    service.setMode(HttpStub::Mode::Answer);
    ASSERT_TRUE(organismsShown(d));
    // With the prompt entry selected.
    d->b_OK_actionPerformed();
    ASSERT_EQ(prompter->shown.size(), 2);
    for (const auto &s : prompter->shown) {
        EXPECT_EQ(s.kind, QStringLiteral("question"));
        EXPECT_EQ(s.text, QStringLiteral("Please select an organism !"));
        EXPECT_EQ(s.title, QStringLiteral("No Organism selected"));
    }
    // The client was asked for nothing after the organism list, which came
    // with the one request the stub has seen.
    ASSERT_NE(d->getXMLImport()->getRequest(), nullptr);
    EXPECT_EQ(d->getXMLImport()->getRequest()->getJob(), XMLRequest::getSpecies);
    EXPECT_EQ(service.requests.size(), 1);
    EXPECT_TRUE(d->b_OK->isEnabled());
}

TEST_F(XMLImportDialog2Test, SignalPredictionNeedsAnOrganismGroup)
{
    auto d = open();
    ASSERT_TRUE(organismsShown(d));
    choose(d, QStringLiteral("Escherichia coli"));
    d->cb_signal->click();
    EXPECT_TRUE(d->combo_group->isEnabled());
    // An organism is chosen, so the missing group is what stops this press. The request count
    // further down shows that the check comes before anything is sent.
    d->b_OK->click();
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].title, QStringLiteral("Signal Peptide Prediction"));
    EXPECT_EQ(
        prompter->shown[0].text,
        QStringLiteral("Please select an organism group or disable signal peptide prediction !"));
    EXPECT_EQ(service.requests.size(), 1);
    // Unticking leaves the group choice as it was.
    d->cb_signal->click();
    EXPECT_TRUE(d->combo_group->isEnabled());
}

TEST_F(XMLImportDialog2Test, UnreachableServiceLeavesTheErrorEntryWithoutABox)
{
    // Covers two kinds of failure with one expected result: a connection that is dropped, and a
    // status of 200 whose body can't be unpacked. A good status alone must not count as success.
    for (HttpStub::Mode mode : {HttpStub::Mode::Drop, HttpStub::Mode::Answer}) {
        service.setMode(mode);
        service.setAnswer(200, QByteArray("no gzip"));
        auto d = open();
        ASSERT_TRUE(organismsShown(d));
        EXPECT_EQ(entries(d->combo_organism), QStringList{"Error loading data..."});
        EXPECT_EQ(d->combo_organism->currentText(), QStringLiteral("Error loading data..."));
        EXPECT_FALSE(d->b_OK->isEnabled());
        EXPECT_TRUE(d->jProgressBar1->isHidden());
        EXPECT_TRUE(prompter->shown.isEmpty());
        // Deleting it here gives the next round a fresh dialog. The guarded pointer kept for
        // TearDown becomes null, so it isn't deleted twice.
        delete d.data();
    }
}

TEST_F(XMLImportDialog2Test, FailedProteinRequestChangesNothing)
{
    auto d = open();
    ASSERT_TRUE(organismsShown(d));
    service.setAnswer(500, QByteArray());
    choose(d, QStringLiteral("Escherichia coli"));
    d->b_OK->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return d->combo_organism->currentText() == XMLImportDialog2::errorEntry; }, 10000));
    EXPECT_EQ(d->combo_organism->count(), 1);
    EXPECT_FALSE(d->b_OK->isEnabled());
    EXPECT_TRUE(prompter->shown.isEmpty());
    // The failure ended the request, no prediction was started, and every
    // step handed to this thread has run: nothing is left to import.
    ASSERT_TRUE(QTest::qWaitFor([] { return pendingGuiSteps() == 0; }, 10000));
    EXPECT_EQ(d->getPredictor(), nullptr);
    EXPECT_TRUE(master.imports.isEmpty());
    EXPECT_TRUE(master.groupImports.isEmpty());
}

TEST_F(XMLImportDialog2Test, ImportsPredictedProteinsIntoTheMainLists)
{
    auto d = open();
    ASSERT_TRUE(organismsShown(d));
    choose(d, QStringLiteral("Escherichia coli"));
    d->b_OK->click();
    // Fetching: the prompt is gone and the choices are locked.
    EXPECT_EQ(entries(d->combo_organism), (QStringList{"Bacillus subtilis", "Escherichia coli"}));
    EXPECT_EQ(d->combo_organism->currentText(), QStringLiteral("Escherichia coli"));
    EXPECT_EQ(d->jProgressBar1->format(), QStringLiteral("Retrieving data from TALVENOR..."));
    EXPECT_FALSE(d->jProgressBar1->isHidden());
    for (QWidget *w : std::initializer_list<QWidget *>{d->combo_organism, d->combo_group, d->b_OK,
                                                       d->cb_signal, d->cb_tmh, d->cb_group})
        EXPECT_FALSE(w->isEnabled());
    // The wait covers the download and the predictions that follow it, hence the longer limit than
    // for the organism list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !master.imports.isEmpty(); }, 30000));
    EXPECT_TRUE(master.groupImports.isEmpty());
    ASSERT_EQ(master.imports.size(), 1);
    const std::vector<ProteinPtr> &list = master.imports[0];
    ASSERT_EQ(list.size(), 3u);
    QStringList names;
    for (const ProteinPtr &p : list) {
        names << p->getShortName();
        // Recalculated by the prediction worker; no signal-peptide prediction.
        EXPECT_GT(p->getIEP(), 0.0f);
        EXPECT_GT(p->getMass(), 0.0f);
        // -1 marks a protein without a signal peptide prediction. The signal box was left
        // unticked, so the value must still be there after the worker has run.
        EXPECT_EQ(p->getCleavageProbability(), -1.0f);
    }
    EXPECT_EQ(names, (QStringList{"cheY", "ompA", "yqgA"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 5000)); // disposed
}

TEST_F(XMLImportDialog2Test, SignalPredictionAndNewGroup)
{
    struct Case {
        bool untick; // tick, choose, then untick the signal box again
        bool group;  // "Create new group"
        bool predicted;
    };
    // The first case keeps the box ticked and imports into a new group, so predictions are
    // expected. The second unticks it again: the group choice stays at index 2, but it must not
    // trigger a prediction by itself.
    for (const Case c : {Case{false, true, true}, Case{true, false, false}}) {
        // Both rounds share one main window, so results of the first would otherwise end the
        // second round's wait at once.
        master.imports.clear();
        master.groupImports.clear();
        auto d = open();
        ASSERT_TRUE(organismsShown(d));
        choose(d, QStringLiteral("Escherichia coli"));
        d->cb_signal->click();
        d->combo_group->setCurrentIndex(2); // Gram-negative bacteria
        if (c.untick)
            d->cb_signal->click();
        if (c.group)
            d->cb_group->click();
        d->b_OK->click();
        // A reference, since the list is still empty here and is filled during the wait below.
        auto &target = c.group ? master.groupImports : master.imports;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !target.isEmpty(); }, 30000));
        EXPECT_EQ((c.group ? master.imports : master.groupImports).size(), 0);
        if (c.group) {
            ASSERT_EQ(master.groupNames.size(), 1);
            // The name must be null and not merely empty: the dialog passes no name when a new
            // group is to be created.
            EXPECT_TRUE(master.groupNames[0].isNull());
            master.groupNames.clear();
        }
        // One predicted protein is enough, because the plain sequence among the three need not
        // receive a cleavage probability.
        bool anyPredicted = false;
        for (const ProteinPtr &p : target[0])
            anyPredicted |= p->getCleavageProbability() != -1.0f;
        EXPECT_EQ(anyPredicted, c.predicted) << c.untick;
    }
}

TEST_F(XMLImportDialog2Test, MembraneBoxWarns)
{
    auto d = open();
    // Clicked without waiting for the organisms, so the warning must not depend on the list being
    // there.
    d->cb_tmh->click();
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].title, QStringLiteral("ATTENTION"));
    EXPECT_EQ(prompter->shown[0].text,
              QStringLiteral("Predicting membrane helices may take a few minutes !"));
    d->cb_tmh->click(); // unticking says nothing
    EXPECT_EQ(prompter->shown.size(), 1);
}

TEST_F(XMLImportDialog2Test, CancelWhileFetchingDropsTheAnswer)
{
    auto d = open();
    ASSERT_TRUE(organismsShown(d));
    service.setMode(HttpStub::Mode::Hold);
    choose(d, QStringLiteral("Escherichia coli"));
    d->b_OK->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.requests.size() >= 2; }, 10000));
    prompter->answers = {Prompter::Answer::No};
    d->b_cancel->click();
    EXPECT_FALSE(d.isNull()); // No keeps it open
    EXPECT_TRUE(d->isVisible());
    prompter->answers = {Prompter::Answer::Yes};
    d->b_cancel->click();
    EXPECT_EQ(prompter->shown.back().title, QStringLiteral("Cancel"));
    EXPECT_EQ(prompter->shown.back().text, QStringLiteral("Really cancel import progress ?"));
    service.release();
    service.setMode(HttpStub::Mode::Answer);
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 10000));
    // A later dialog has its organism list answered after the held answer
    // was sent: the dropped answer had its chance to arrive by then.
    auto later = open();
    ASSERT_TRUE(organismsShown(later));
    EXPECT_EQ(later->combo_organism->count(), 3);
    ASSERT_TRUE(QTest::qWaitFor([] { return pendingGuiSteps() == 0; }, 10000));
    EXPECT_TRUE(master.imports.isEmpty());
}

TEST_F(XMLImportDialog2Test, ClosingStopsNothing)
{
    // Closed while the proteins are fetched, or while they are predicted:
    // they still reach the main window, and the window is disposed then.
    for (bool duringPrediction : {false, true}) {
        master.imports.clear();
        service.requests.clear();
        // Many proteins while predicting, so that the worker is still busy
        // when the window closes.
        const int rounds = duringPrediction ? 400 : 1;
        service.setHandler([rounds](const HttpStub::Request &r) {
            return HttpStub::Answer{200, job(r) == XMLRequest::getSpecies ? organisms()
                                                                          : proteins(rounds)};
        });
        auto d = open();
        ASSERT_TRUE(organismsShown(d));
        choose(d, QStringLiteral("Escherichia coli"));
        if (duringPrediction) {
            d->cb_tmh->setChecked(true);
            d->b_OK->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return d->getPredictor() != nullptr; }, 10000));
        } else {
            service.setMode(HttpStub::Mode::Hold);
            d->b_OK->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return service.requests.size() >= 2; }, 10000));
        }
        QPointer<FeaturePredictor> worker = d->getPredictor();
        d->close();
        ASSERT_FALSE(d.isNull()) << duringPrediction;
        EXPECT_FALSE(d->isVisible());
        if (worker) {
            EXPECT_FALSE(worker->isStopped());
        }
        if (!duringPrediction) {
            service.release();
            service.setMode(HttpStub::Mode::Answer);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !master.imports.isEmpty(); }, 30000))
            << duringPrediction;
        ASSERT_EQ(master.imports.size(), 1);
        EXPECT_EQ(master.imports[0].size(), std::size_t(3 * rounds));
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 5000));
    }
    EXPECT_TRUE(prompter->shown.isEmpty());
}

TEST_F(XMLImportDialog2Test, ClosingTheModalWindowStopsNothingEither)
{
    // The main window runs the dialog modally; closing it ends the modal
    // run while the proteins are still fetched.
    auto *dialog = new XMLImportDialog2(&master, QStringLiteral("Talvenor XML-Import"), true);
    QPointer<XMLImportDialog2> d(dialog);
    opened.append(d);
    int step = 0;
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (step == 0 && d->combo_organism->count() > 0) {
            choose(d, QStringLiteral("Escherichia coli"));
            service.setMode(HttpStub::Mode::Hold);
            d->b_OK->click();
            step = 1;
        } else if (step == 1 && service.requests.size() >= 2) {
            d->close();
            step = 2;
        }
    });
    driver.start();
    QTimer::singleShot(20000, dialog, [&] { d->done(QDialog::Rejected); }); // a safety net
    dialog->exec();
    driver.stop();
    ASSERT_EQ(step, 2);
    ASSERT_FALSE(d.isNull());
    EXPECT_FALSE(d->isVisible());
    service.release();
    service.setMode(HttpStub::Mode::Answer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !master.imports.isEmpty(); }, 30000));
    EXPECT_EQ(master.imports[0].size(), 3u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 5000));

    // Run modally and closed with nothing coming, it goes as before.
    QPointer<XMLImportDialog2> idle(
        new XMLImportDialog2(&master, QStringLiteral("Talvenor XML-Import"), true));
    opened.append(idle);
    QTimer::singleShot(50, idle, [&] { idle->close(); });
    idle->exec();
    EXPECT_TRUE(QTest::qWaitFor([&] { return idle.isNull(); }, 5000));
}

TEST_F(XMLImportDialog2Test, ClosedWindowGoesWhenNothingIsComing)
{
    // Before Start there is nothing to deliver: closing disposes it at once.
    auto idle = open();
    ASSERT_TRUE(organismsShown(idle));
    idle->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return idle.isNull(); }, 5000));

    // A protein request that fails after the window was closed delivers
    // nothing and takes the window with it.
    auto d = open();
    ASSERT_TRUE(organismsShown(d));
    service.setMode(HttpStub::Mode::Hold);
    choose(d, QStringLiteral("Escherichia coli"));
    const auto before = service.requests.size();
    d->b_OK->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.requests.size() > before; }, 10000));
    d->close();
    ASSERT_FALSE(d.isNull());
    service.setAnswer(500, QByteArray());
    service.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 10000));
    EXPECT_TRUE(master.imports.isEmpty());
    EXPECT_TRUE(master.groupImports.isEmpty());
    EXPECT_TRUE(prompter->shown.isEmpty());
}

TEST_F(XMLImportDialog2Test, CancelDuringPredictionStopsTheWorker)
{
    auto d = open();
    ASSERT_TRUE(organismsShown(d));
    choose(d, QStringLiteral("Escherichia coli"));
    // setChecked() emits no clicked(), unlike the click() used in the test of the warning.
    d->cb_tmh->setChecked(true);
    d->b_OK->click();
    // The predictor is null until the proteins have arrived, so a non-null value marks the change
    // from fetching to predicting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->getPredictor() != nullptr; }, 10000));
    QPointer<FeaturePredictor> worker = d->getPredictor();
    d->b_cancel->click();
    // Right after the cancel the worker may be gone already or may just have been told to stop;
    // both are valid. The wait below then covers the time it needs to finish.
    EXPECT_TRUE(worker.isNull() || worker->isStopped());
    ASSERT_TRUE(QTest::qWaitFor([&] { return worker.isNull(); }, 30000));
    EXPECT_TRUE(master.imports.isEmpty());
}

TEST_F(XMLImportDialog2Test, HandsTheMastersProxyToTheClient)
{
    struct Case {
        const char *host;
        int port;
        bool used;
    };
    // A proxy needs both a host and a port: port 0 or an empty host turns it off, even when the
    // other value is set.
    for (const Case c : {Case{"cache.example.org", 3128, true}, Case{"cache.example.org", 0, false},
                         Case{"", 3128, false}}) {
        // Has to come before open(), because the client is checked straight after the dialog is
        // built.
        master.setProxy(QLatin1String(c.host), c.port);
        auto d = open();
        EXPECT_EQ(d->getXMLImport()->usingProxy(), c.used) << c.host << c.port;
        if (c.used) {
            EXPECT_EQ(d->getXMLImport()->getProxy(), QLatin1String(c.host));
            EXPECT_EQ(d->getXMLImport()->getProxyPort(), c.port);
        }
        delete d.data();
    }
}
