// The main window's file commands while work that uses the model runs: a
// project save or the microarray import.

#include "dialogs/ArrayDataImportDialog.h"
#include "model/ProteinGroupElement.h"

#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <functional>

#include "MainWindowTestSupport.h"

using namespace pelnora;

namespace
{

class BusyCommandsTest : public MainWindowFixture
{
  protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        Protein::resetClassState(1);
    }
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        Protein::resetClassState(1);
    }
    // Starts the microarray import of one row for the protein named so.
    ArrayDataImportDialog *startArrayImport(const QString &shortName, const QString &value)
    {
        window->importArrayData();
        ArrayDataImportDialog *d = window->getArrayDialog();
        if (!d)
            return nullptr;
        QStandardItemModel *m = d->getModel1();
        m->setRowCount(0);
        m->appendRow({new QStandardItem(shortName), new QStandardItem(value)});
        d->b_ok->click();
        return d;
    }
    bool shownFile()
    {
        for (const auto &b : prompter->shown)
            if (b.kind == QLatin1String("file"))
                return true;
        return false;
    }
};

} // namespace

TEST_F(BusyCommandsTest, NewOpenAndSaveWaitForASaveOrTheArrayImport)
{
    const QString key = QStringLiteral("Array Experiment 1");
    const struct {
        const char *command;
        std::function<void()> run;
    } commands[] = {
        {"New", [this] { window->newProject(); }},
        {"Open", [this] { window->openFile(); }},
        {"Save", [this] { window->saveFile(); }},
    };
    const struct {
        const char *work;
        bool arrayImport;
        const char *warning;
    } works[] = {
        {"array import", true, "Please wait until the running array-data import has finished."},
        {"save", false, "Please wait until the running load or save has finished."},
    };
    for (const auto &w : works) {
        for (const auto &c : commands) {
            SCOPED_TRACE(std::string(w.work) + " / " + c.command);
            window->clearProject();
            const auto loaded = load({"dnaA", "dnaN"});
            ArrayDataImportDialog *d = nullptr;
            if (w.arrayImport) {
                d = startArrayImport(QStringLiteral("dnaA"), QStringLiteral("2.5"));
                ASSERT_TRUE(d);
                ASSERT_TRUE(d->isImporting());
            } else {
                prompter->files = {dir.filePath(QStringLiteral("running.pnr"))};
                window->saveFile();
                ASSERT_GT(window->getLock(), 0);
            }
            prompter->shown.clear();
            prompter->files = {dir.filePath(QStringLiteral("other.pnr"))};
            // The work's own steps have not run yet: it surely still runs.
            c.run();
            ASSERT_FALSE(prompter->shown.isEmpty());
            EXPECT_EQ(prompter->shown.back().text, QLatin1String(w.warning));
            EXPECT_EQ(prompter->shown.back().icon, Prompter::Icon::Warning);
            EXPECT_EQ(prompter->shown.size(), 1) << "nothing asked or chosen";
            EXPECT_FALSE(shownFile());
            prompter->files.clear();
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return window->getLock() == 0 && !(d && d->isImporting()); }, 30000));
            EXPECT_EQ(window->getAllProteins()->size(), 2);
            if (w.arrayImport) {
                EXPECT_FLOAT_EQ(loaded[0]->getSignal(key), 2.5f);
            }
        }
    }
    // Once nothing runs, New goes on.
    prompter->shown.clear();
    window->newProject();
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].text, QStringLiteral("Loose all data ?"));
    EXPECT_TRUE(window->getAllProteins()->isEmpty());
}

TEST_F(BusyCommandsTest, TheArrayImportWaitsForASave)
{
    load({"dnaA"});
    prompter->files = {dir.filePath(QStringLiteral("running.pnr"))};
    window->saveFile();
    ASSERT_GT(window->getLock(), 0);
    prompter->shown.clear();
    window->importArrayData();
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].text,
              QStringLiteral("Please wait until the running load or save has finished."));
    EXPECT_FALSE(window->getArrayDialog());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->getLock() == 0; }, 30000));
}
