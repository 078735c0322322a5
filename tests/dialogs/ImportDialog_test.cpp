/*
 * Runs ImportDialog on sample files and on small files written for the purpose, with a master that
 * records what is delivered. Opening an EMBL file starts a pre-scan thread that fills in organism,
 * protein count and organism group. Clicking OK starts a StandardImporter thread, whose result
 * reaches the master through fireImport. The tests wait with qWaitFor, which keeps the event loop
 * running so that results and deferred deletions arrive. QPointers to dialogs and threads show
 * when these objects are gone, and TearDown waits for the threads it knows of.
 */
#include "base/Prompter.h"
#include "dialogs/ImportDialog.h"
#include "io/StandardImporter.h"
#include "model/CombiList.h"
#include "model/Masters.h"
#include "model/ProteinGroup.h"
#include "model/ProteinGroupElement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include "common/StubMaster.h"
#include <zip.h>
#include "common/TestData.h"

using namespace pelnora;

namespace
{

// The main window as the import dialog sees it.
class ImportMaster : public StubMaster
{
  public:
    // This overload is merely counted, so a test can check that the dialog uses the other one.
    void fireImport(ProteinImport *, const QString &) override { ++groupImports; }
    void fireImport(ProteinImport *source) override
    {
        // Records the delivering thread, so a test can check that it is the GUI thread and not the
        // importer.
        threads.append(QThread::currentThread());
        // The list is kept here because the dialog that supplies it is deleted soon after the
        // delivery.
        imports.append(source->getList());
    }

    QList<std::vector<ProteinPtr>> imports;
    QList<QThread *> threads;
    int groupImports = 0;
};

QString data(const char *relative)
{
    return pelnora::testsupport::testDataFile(QString::fromLatin1(relative));
}

const char *const kFasta = "fasta/NC_005816.faa";    // 10 proteins
const char *const kEmbl = "embl/AE017046.embl";      // 10 CDS, Gram-negative
const char *const kGenBank = "genbank/NC_005816.gb"; // the same 10 proteins

class ImportDialogTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    void TearDown() override
    {
        // No dialog of a test may outlive it with a worker running.
        for (auto &d : opened)
            if (d)
                delete d.data();
        // Runs after the dialogs are deleted, since a thread may outlive its dialog for a while.
        // The wait handles events, and a thread object that still exists after 60 seconds fails
        // the test.
        for (auto &t : threads) {
            if (t) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return t.isNull(); }, 60000));
            }
        }
    }

    // The dialog is shown without blocking, so the test goes on while a pre-scan may be running.
    // For an EMBL file the scan thread exists right after construction and is noted for TearDown.
    // For other types the pointer is null.
    QPointer<ImportDialog> open(const QString &file)
    {
        auto *d = new ImportDialog(&master, file, true);
        opened.append(d);
        if (d->getPreScanThread())
            threads.append(d->getPreScanThread());
        d->show();
        return d;
    }

    // Waits until the EMBL pre-scan has shown its result.
    static bool preScanned(const QPointer<ImportDialog> &d)
    {
        // A hidden progress bar is the sign that the scan has ended. This relies on open() having
        // shown the dialog, because the bar of a dialog not yet shown would pass at once. A dialog
        // that is gone makes the wait fail.
        return QTest::qWaitFor([&] { return d && !d->jProgressBar1->isVisible(); }, 30000);
    }

    // Clicks OK and picks up the importer before any further event is handled. The result is null
    // if the dialog refused to start, so a caller that needs a running import must check it.
    QPointer<StandardImporter> startImport(ImportDialog &d)
    {
        d.button_OK->click();
        QPointer<StandardImporter> imp = d.getStandardImporter();
        if (imp)
            threads.append(QPointer<QThread>(imp.data()));
        return imp;
    }

    // The file is closed when the function returns, so its content is complete before a dialog
    // opens it.
    QString writeFile(const QString &name, const QByteArray &content)
    {
        const QString path = tmp.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }

    // The Yersinia plasmid with an archaeal taxonomy.
    QString archaealEmbl()
    {
        QFile f(data(kEmbl));
        f.open(QIODevice::ReadOnly);
        QByteArray text = f.readAll();
        // The text must match exactly, line break included. If it did not, the replacement would
        // silently do nothing and the file would still count as Gram-negative.
        text.replace("OC   Bacteria; Proteobacteria; Gammaproteobacteria; Enterobacteriales;\n"
                     "OC   Enterobacteriaceae; Yersinia.",
                     "OC   Archaea; Euryarchaeota; Methanococci.");
        return writeFile("archaea.embl", text);
    }

    QString projectArchive()
    {
        const QString path = tmp.filePath("project.pnr");
        int error = 0;
        zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        // libzip reads the buffer when the archive is closed, so the data must live until then.
        // The final 0 of the next call tells it not to free the buffer.
        static const char payload[] = "x";
        zip_source_t *s = zip_source_buffer(z, payload, 1, 0);
        // An archive with just this entry is enough to be recognised as a project file, whatever
        // the entry contains.
        zip_file_add(z, "PNR.bin", s, ZIP_FL_OVERWRITE);
        zip_close(z);
        return path;
    }

    ScopedScriptedPrompter prompter;
    ImportMaster master;
    QTemporaryDir tmp;
    QList<QPointer<ImportDialog>> opened;
    QList<QPointer<QThread>> threads;
};

} // namespace

TEST_F(ImportDialogTest, WidgetsAndDefaults)
{
    auto d = open(data(kFasta));
    EXPECT_EQ(d->windowTitle(), "Protein Import");
    EXPECT_TRUE(d->isModal());
    EXPECT_EQ(d->parentWidget(), &master.frame);
    EXPECT_EQ(d->tf_file->text(), data(kFasta));
    EXPECT_TRUE(d->tf_file->isReadOnly());
    EXPECT_TRUE(d->tf_organism->text().isEmpty());
    EXPECT_TRUE(d->tf_content->text().isEmpty());
    EXPECT_EQ(d->cb_codonbias->text(), "Calculation of codon usage bias");
    EXPECT_FALSE(d->cb_codonbias->isChecked());
    EXPECT_EQ(d->cb_spp->text(), "Prediction of signal peptides");
    // Signal peptides are ticked from the start and no group is chosen, so tests on files without
    // a pre-scan untick the box before they import.
    EXPECT_TRUE(d->cb_spp->isChecked());
    EXPECT_EQ(d->cb_tmhp->text(), "Prediction of membrane helices");
    EXPECT_FALSE(d->cb_tmhp->isChecked());
    ASSERT_EQ(d->combo_group->count(), 4);
    const QStringList entries = {"Please select an organism group", "Gram-positive bacteria",
                                 "Gram-negative bacteria", "Eukarya"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d->combo_group->itemText(i), entries[i]);
    EXPECT_EQ(d->combo_group->currentIndex(), 0);
    // Code 3 stands for no choice, although the prompt entry has index 0.
    EXPECT_EQ(d->getOrganismGroupCode(), 3);
    EXPECT_EQ(d->button_OK->text(), "Import");
    EXPECT_EQ(d->button_cancel->text(), "Cancel");
    EXPECT_FALSE(d->isWaiting());
    EXPECT_EQ(d->getComponent(), d.data());
    EXPECT_EQ(d->getStandardImporter(), nullptr);
    EXPECT_TRUE(d->getList().empty());
}

// The type is taken from each file on opening. Codon bias is switched off for FASTA and project
// files and stays available for the others, even for those labelled as not supported.
TEST_F(ImportDialogTest, RecognisedFileTypes)
{
    const struct {
        QString file;
        int type;
        const char *text;
        bool codonBias;
    } cases[] = {
        {data(kFasta), 2, "FASTA", false},
        {data(kGenBank), 0, "GenBank - not supported", true},
        {data(kEmbl), 1, "EMBL", true},
        {writeFile("notes.txt", "just some text\nwithout any header\n"), -1, "not supported", true},
        {projectArchive(), 3, "Pelnora", false},
    };
    for (const auto &c : cases) {
        auto d = open(c.file);
        EXPECT_EQ(d->getType(), c.type) << c.text;
        EXPECT_EQ(d->tf_type->text(), c.text);
        EXPECT_EQ(d->cb_codonbias->isEnabled(), c.codonBias) << c.text;
        // Of the five files, the EMBL one alone gets a pre-scan.
        EXPECT_EQ(d->getPreScanThread() != nullptr, c.type == 1) << c.text;
        // The EMBL scan may still be running here. TearDown waits for its thread.
        delete d.data();
    }
    EXPECT_TRUE(prompter->shown.isEmpty());
}

TEST_F(ImportDialogTest, EmblPreScanShowsOrganismCountAndGroup)
{
    auto d = open(data(kEmbl));
    // Checked before preScanned() runs the event loop, while the dialog still shows the scan as
    // running.
    EXPECT_EQ(d->jProgressBar1->format(), "Retrieving information from EMBL-file...");
    EXPECT_EQ(d->cursor().shape(), Qt::WaitCursor);
    ASSERT_TRUE(preScanned(d));
    EXPECT_TRUE(d->tf_organism->text().startsWith("Yersinia pestis"))
        << d->tf_organism->text().toStdString();
    EXPECT_EQ(d->tf_content->text(), "10 proteins");
    // The scan picks the group from the taxonomy in the file. The entry has index 2, which gives
    // code 1.
    EXPECT_EQ(d->combo_group->currentText(), "Gram-negative bacteria");
    EXPECT_EQ(d->getOrganismGroupCode(), 1);
    EXPECT_NE(d->cursor().shape(), Qt::WaitCursor);
    EXPECT_TRUE(prompter->shown.isEmpty());
}

TEST_F(ImportDialogTest, OrganismGroupChoiceSetsTheCode)
{
    auto d = open(data(kFasta));
    // Entries 1 to 3 map to codes 0 to 2, and the prompt at index 0 maps to 3. The order also
    // returns to the prompt and leaves it again, so an old code would be noticed.
    for (int i : {2, 1, 3, 0, 3}) {
        d->combo_group->setCurrentIndex(i);
        EXPECT_EQ(d->getOrganismGroupCode(), i == 0 ? 3 : i - 1) << i;
    }
}

TEST_F(ImportDialogTest, SignalPeptideBoxEnablesTheGroupChoice)
{
    auto d = open(data(kFasta));
    // The box starts ticked, so the first click unticks it. Without the prediction the group has
    // no use and is locked.
    d->cb_spp->click();
    EXPECT_FALSE(d->combo_group->isEnabled());
    d->cb_spp->click();
    EXPECT_TRUE(d->combo_group->isEnabled());
}

TEST_F(ImportDialogTest, MembraneBoxWarnsWhenTicked)
{
    auto d = open(data(kFasta));
    d->cb_tmhp->click();
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].title, "ATTENTION");
    EXPECT_EQ(prompter->shown[0].text, "Predicting membrane helices may take a few minutes !");
    EXPECT_EQ(prompter->shown[0].icon, Prompter::Icon::Information);
    d->cb_tmhp->click(); // unticking says nothing
    EXPECT_EQ(prompter->shown.size(), 1);
}

TEST_F(ImportDialogTest, WaitingStateDisablesAllButCancel)
{
    // An EMBL file is needed because the codon bias box is disabled for FASTA and the last loop
    // expects it enabled. The scan has to finish first, since it sets the wait cursor as well.
    auto d = open(data(kEmbl));
    ASSERT_TRUE(preScanned(d));
    d->setWaiting(true);
    EXPECT_TRUE(d->isWaiting());
    for (QWidget *w : std::initializer_list<QWidget *>{d->cb_codonbias, d->cb_spp, d->cb_tmhp,
                                                       d->combo_group, d->button_OK})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_TRUE(d->button_cancel->isEnabled());
    EXPECT_EQ(d->cursor().shape(), Qt::WaitCursor);
    d->setWaiting(false);
    for (QWidget *w : std::initializer_list<QWidget *>{d->cb_codonbias, d->cb_spp, d->cb_tmhp,
                                                       d->combo_group, d->button_OK})
        EXPECT_TRUE(w->isEnabled());
    EXPECT_NE(d->cursor().shape(), Qt::WaitCursor);
}

TEST_F(ImportDialogTest, OtherOrganismGroupRefusesSignalPeptidesUntilUnticked)
{
    // Archaea fit none of the offered groups, so the scan counts the proteins but leaves the
    // prompt selected.
    auto d = open(archaealEmbl());
    ASSERT_TRUE(preScanned(d));
    EXPECT_EQ(d->combo_group->currentIndex(), 0);
    EXPECT_EQ(d->getOrganismGroupCode(), 3);
    EXPECT_EQ(d->tf_content->text(), "10 proteins");

    d->button_OK->click();
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].title, "Signal Peptide Prediction");
    EXPECT_EQ(prompter->shown[0].text,
              "Please select an organism group or disable signal peptide prediction !");
    // The refusal comes before any thread is started, and it leaves the settings for the user to
    // correct.
    EXPECT_EQ(d->getStandardImporter(), nullptr);
    EXPECT_FALSE(d->isWaiting());
    EXPECT_TRUE(d->button_OK->isEnabled());
    EXPECT_TRUE(d->cb_spp->isChecked());

    // Without signal peptides the import runs and delivers on the GUI thread.
    d->cb_spp->click();
    QPointer<StandardImporter> imp = startImport(*d);
    ASSERT_FALSE(imp.isNull());
    EXPECT_TRUE(d->isWaiting());
    EXPECT_FALSE(d->button_OK->isEnabled());
    EXPECT_TRUE(d->button_cancel->isEnabled());
    EXPECT_EQ(d->jProgressBar1->format(), "Retrieving sequences from file...");
    // QThread reports a set priority only while the thread runs, so this is read right after the
    // start.
    EXPECT_EQ(imp->priority(), QThread::LowestPriority);
    ASSERT_TRUE(QTest::qWaitFor([&] { return master.imports.size() == 1; }, 60000));
    EXPECT_EQ(master.imports[0].size(), 10u);
    // The importer works in its own thread, but the master must be called on the GUI thread.
    EXPECT_EQ(master.threads[0], QCoreApplication::instance()->thread());
    // A probability of -1 means that no signal peptide prediction was made.
    for (const ProteinPtr &p : master.imports[0])
        EXPECT_EQ(p->getCleavageProbability(), -1.0f);
    // The dialog is gone after the delivery.
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 5000));
    EXPECT_EQ(master.groupImports, 0);
    // The one box is still the earlier refusal, so the import itself reported nothing.
    EXPECT_EQ(prompter->shown.size(), 1);
}

TEST_F(ImportDialogTest, EmblImportPredictsForTheScannedGroup)
{
    auto d = open(data(kEmbl));
    ASSERT_TRUE(preScanned(d));
    // The signal peptide box is still ticked, and the group found by the scan lets the import
    // start without the refusal.
    startImport(*d);
    ASSERT_TRUE(QTest::qWaitFor([&] { return master.imports.size() == 1; }, 60000));
    ASSERT_EQ(master.imports[0].size(), 10u);
    int predicted = 0;
    for (const ProteinPtr &p : master.imports[0])
        predicted += p->getCleavageProbability() != -1.0f;
    EXPECT_EQ(predicted, 10);
    EXPECT_TRUE(prompter->shown.isEmpty());
}

TEST_F(ImportDialogTest, FastaAndGenBankImportWithHelixPrediction)
{
    for (const char *file : {kFasta, kGenBank}) {
        // The wait below looks for exactly one delivery, so that of the previous file must go.
        master.imports.clear();
        auto d = open(data(file));
        // Neither file gets a pre-scan that would choose a group, so with this box ticked the
        // import would be refused.
        d->cb_spp->click();
        d->cb_tmhp->click();
        startImport(*d);
        ASSERT_TRUE(QTest::qWaitFor([&] { return master.imports.size() == 1; }, 120000)) << file;
        ASSERT_EQ(master.imports[0].size(), 10u) << file;
        for (const ProteinPtr &p : master.imports[0])
            EXPECT_GE(p->getTMhelices(), 0) << file;
    }
}

TEST_F(ImportDialogTest, CancelAsksAndThenDropsTheResult)
{
    // No: nothing changes; Yes before any import: the dialog goes.
    prompter->answers = {Prompter::Answer::No, Prompter::Answer::Yes};
    // Clicking Cancel takes the next scripted answer at once, so the effect can be checked right
    // after each click.
    auto d = open(data(kFasta));
    d->button_cancel->click();
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].kind, "question");
    EXPECT_EQ(prompter->shown[0].title, "Cancel protein import");
    EXPECT_EQ(prompter->shown[0].text, "Do you really want to cancel import progress ?");
    EXPECT_TRUE(d->isVisible());
    d->button_cancel->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 5000));

    // Yes during an import: the result is dropped.
    prompter->answers = {Prompter::Answer::Yes};
    auto e = open(data(kFasta));
    e->cb_spp->click();
    QPointer<StandardImporter> imp = startImport(*e);
    e->button_cancel->click();
    // After Yes the dialog may or may not exist still. In both cases it must have let go of the
    // importer.
    EXPECT_EQ(e.isNull() ? nullptr : e->getStandardImporter(), nullptr);
    // Once the thread object is gone, no late delivery can follow, which makes the empty list
    // below conclusive.
    EXPECT_TRUE(QTest::qWaitFor([&] { return imp.isNull() && e.isNull(); }, 60000));
    EXPECT_TRUE(master.imports.isEmpty());
}

TEST_F(ImportDialogTest, ClosingOrDeletingDuringAnImportDropsTheResult)
{
    // Closing must delete the dialog just as a direct delete does, even while the importer is
    // still busy.
    const std::function<void(ImportDialog *)> ways[] = {
        [](ImportDialog *d) { d->close(); },
        [](ImportDialog *d) { delete d; },
    };
    for (const auto &way : ways) {
        auto d = open(data(kFasta));
        d->cb_spp->click();
        d->cb_tmhp->click(); // a longer import
        QPointer<StandardImporter> imp = startImport(*d);
        ASSERT_FALSE(imp.isNull());
        way(d.data());
        EXPECT_TRUE(QTest::qWaitFor([&] { return imp.isNull(); }, 120000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.isNull(); }, 5000));
        EXPECT_TRUE(master.imports.isEmpty());
    }
    // Closing the window asks no question, unlike the Cancel button, so no further box is counted.
    EXPECT_EQ(prompter->shown.size(), 2); // the two helix warnings
}

TEST_F(ImportDialogTest, DeletingDuringThePreScanIsSafe)
{
    auto d = open(data("embl/Chlamydia_trachomatis_CT.embl"));
    QPointer<QThread> scan = d->getPreScanThread();
    ASSERT_FALSE(scan.isNull());
    // The dialog goes right after opening, with the scan's result still outstanding. The thread
    // must end by itself and must not report to the deleted dialog.
    delete d.data();
    EXPECT_TRUE(QTest::qWaitFor([&] { return scan.isNull(); }, 60000));
    EXPECT_TRUE(prompter->shown.isEmpty());
}

TEST_F(ImportDialogTest, FailedPreScanReportsAndLeavesTheDialogUsable)
{
    auto d = open(data(kEmbl));
    // The real scan is finished first so that it cannot interfere. The running state is then
    // restored by hand and a failure reported through parsingFinished(false).
    ASSERT_TRUE(preScanned(d));
    d->tf_organism->clear();
    d->jProgressBar1->setVisible(true);
    d->setCursor(Qt::WaitCursor);
    d->parsingFinished(false);
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].title, "I/O-ERROR");
    EXPECT_EQ(prompter->shown[0].text, "Error reading information from file " + data(kEmbl));
    EXPECT_EQ(prompter->shown[0].parent, d.data());
    EXPECT_TRUE(d->tf_organism->text().isEmpty());
    EXPECT_FALSE(d->jProgressBar1->isVisible());
    EXPECT_NE(d->cursor().shape(), Qt::WaitCursor);
    // Import still works.
    startImport(*d);
    // The group chosen by the first scan is still set, so the ticked signal peptide box does not
    // block this import.
    ASSERT_TRUE(QTest::qWaitFor([&] { return master.imports.size() == 1; }, 60000));
    EXPECT_EQ(master.imports[0].size(), 10u);
}

TEST_F(ImportDialogTest, ImportWithoutProteinsReportsAndLeavesTheDialogUsable)
{
    const struct {
        const char *what;
        QString file;
    } cases[] = {
        {"unknown type", writeFile("notes.txt", "just some text\nwithout any header\n")},
        {"empty file", writeFile("empty.fasta", "")},
        {"EMBL without translations",
         writeFile("bare.embl", "ID   BARE; SV 1; linear; genomic DNA; STD; PRO; 30 BP.\n"
                                "FT   source          1..30\n"
                                "SQ   Sequence 30 BP;\n"
                                "     atgaaagtgctggcggcgggcattattgg        30\n//\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        prompter->shown.clear();
        auto d = open(c.file);
        // The bare EMBL file is the one case here with a pre-scan.
        if (d->getPreScanThread()) {
            ASSERT_TRUE(preScanned(d));
        }
        // A box shown by the scan must not be taken for the import's own message below.
        prompter->shown.clear();
        d->cb_spp->setChecked(false);
        QPointer<StandardImporter> imp = startImport(*d);
        // Even a file of unknown type starts an importer. The failure is reported when the
        // importer comes back without proteins.
        ASSERT_TRUE(imp);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !prompter->shown.isEmpty(); }, 15000));
        // Unlike after a successful import, the dialog must still exist so that the user can
        // change the settings.
        ASSERT_TRUE(d);
        EXPECT_EQ(prompter->shown.last().text, "No proteins could be imported from file " + c.file);
        EXPECT_EQ(prompter->shown.last().parent, d.data());
        EXPECT_FALSE(d->isWaiting());
        EXPECT_TRUE(d->button_OK->isEnabled());
        EXPECT_EQ(d->getStandardImporter(), nullptr);
        // The running text must be gone, or the dialog would look as if it were still importing.
        EXPECT_NE(d->jProgressBar1->format(), "Retrieving sequences from file...");
        EXPECT_TRUE(master.imports.isEmpty());
        delete d.data();
    }
}
