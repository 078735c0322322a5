// Microarray data: the import dialog with its matching workers, the "Array
// Data" tab, and the labelled slider the tabs use.

#include "base/GuiThread.h"
#include "base/Prompter.h"
#include "dialogs/ArrayDataImportDialog.h"
#include "dialogs/ArrayDataPanel.h"
#include "dialogs/LabeledSlider.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

#include "SettingsStub.h"

using namespace pelnora;

namespace
{

// Records whether a signal value was ever stored off the GUI thread.
class WatchedProtein : public Protein
{
  public:
    // The parameters come in another order than those of Protein, which takes the long name first.
    // The sequence is the same for every protein, so rows cannot be told apart by it.
    WatchedProtein(const QString &locusTag, const QString &shortName, const QString &name)
        : Protein(name, shortName, QStringLiteral("mkv"))
    {
        setLocusTag(locusTag);
    }
    // Notes the calling thread and then passes the value on, so signals and their minimum and
    // maximum are kept as for an ordinary protein. A single call from another thread leaves the
    // flag set until the next SetUp.
    void setSignal(const QString &key, float value) override
    {
        if (QThread::currentThread() != qApp->thread())
            offGui = true;
        Protein::setSignal(key, value);
    }
    // Shared by all instances, and atomic because matching workers could set it while the GUI
    // thread reads it.
    static inline std::atomic<bool> offGui{false};
};

class ArrayImportTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Protein::resetClassState(1);
        WatchedProtein::offGui = false;
    }
    void TearDown() override { Protein::resetClassState(1); }

    ProteinPtr add(const QString &locusTag, const QString &shortName, const QString &name)
    {
        auto p = std::make_shared<WatchedProtein>(locusTag, shortName, name);
        master.all.add(p);
        return p;
    }
    static void fill(QStandardItemModel *m, const QList<QStringList> &rows)
    {
        m->setRowCount(0);
        for (const QStringList &r : rows)
            m->appendRow({new QStandardItem(r.value(0)), new QStandardItem(r.value(1))});
    }
    // Presses OK and waits until that many experiments are stored and every
    // import started has reported.
    void importAndWait(ArrayDataImportDialog &d, int experiments)
    {
        QSignalSpy done(&d, &ArrayDataImportDialog::importFinished);
        d.b_ok->click();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return done.size() >= experiments && !d.isImporting(); }, 20000));
        finished = done;
    }

    ScopedScriptedPrompter prompter;
    SettingsStub master;
    QList<QList<QVariant>> finished;
};

} // namespace

// The box offers two experiments, but the second table does not exist until that experiment is
// selected. Other tests build on this: an experiment without a table is not imported.
TEST_F(ArrayImportTest, StartsWithOneEmptyRowForExperimentOne)
{
    ArrayDataImportDialog d(QStringLiteral("Array-Data Import"), true, &master);
    EXPECT_EQ(d.windowTitle(), "Array-Data Import");
    EXPECT_TRUE(d.isModal());
    EXPECT_EQ(d.parentWidget(), &master.frame);
    EXPECT_EQ(d.cb_experiment->count(), 2);
    EXPECT_EQ(d.cb_experiment->currentText(), "Array Experiment 1");
    EXPECT_EQ(d.jLabel2->text(), "Paste your data here:");
    EXPECT_EQ(d.jMenuItem1->text(), "Copy");
    EXPECT_EQ(d.jMenuItem2->text(), "Paste");
    ASSERT_TRUE(d.getModel1());
    EXPECT_FALSE(d.getModel2());
    EXPECT_EQ(d.jTable1->model(), d.getModel1());
    EXPECT_EQ(d.getModel1()->headerData(0, Qt::Horizontal).toString(), "ID");
    EXPECT_EQ(d.getModel1()->headerData(1, Qt::Horizontal).toString(), "Signal");
    const std::vector<ArrayRow> rows = ArrayDataImportDialog::rowsOf(*d.getModel1());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].id.isEmpty());
    EXPECT_TRUE(rows[0].signal.isEmpty());
}

TEST_F(ArrayImportTest, PastedRowsMatchAndStayAcrossSwitchesAndCancel)
{
    ProteinPtr dnaA = add("bsu00010", "dnaA", "initiator");
    ProteinPtr dnaN = add("", "dnaN", "beta clamp");
    ArrayDataImportDialog d(QStringLiteral("Array-Data Import"), true, &master);
    d.show();
    QApplication::clipboard()->setText(
        QStringLiteral("BSU00010 dnaA\t1,5\ndnaN gene\t2.5\nyaaX\t3\n"));
    d.jTable1->setFocus();
    d.jTable1->selectionModel()->select(d.getModel1()->index(0, 0),
                                        QItemSelectionModel::ClearAndSelect);
    d.jMenuItem2->trigger();
    ASSERT_EQ(d.getModel1()->rowCount(), 3);

    // Switching to experiment 2 and back keeps the rows; Cancel too.
    d.cb_experiment->setCurrentIndex(1);
    d.cb_experiment_actionPerformed();
    ASSERT_TRUE(d.getModel2());
    EXPECT_EQ(d.jTable1->model(), d.getModel2());
    d.cb_experiment->setCurrentIndex(0);
    d.cb_experiment_actionPerformed();
    EXPECT_EQ(d.jTable1->model(), d.getModel1());
    d.jButton2->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.getModel1()->rowCount(), 3);

    d.show();
    importAndWait(d, 2);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.cursor().shape(), Qt::ArrowCursor);
    EXPECT_FLOAT_EQ(dnaA->getSignal(QStringLiteral("Array Experiment 1")), 1.5f);
    EXPECT_FLOAT_EQ(dnaN->getSignal(QStringLiteral("Array Experiment 1")), 2.5f);
    EXPECT_FLOAT_EQ(Protein::getMinSignal(QStringLiteral("Array Experiment 1")), 1.5f);
    EXPECT_FLOAT_EQ(Protein::getMaxSignal(QStringLiteral("Array Experiment 1")), 2.5f);
    // Experiment 2 holds only its empty row: nothing matched, nothing stored.
    EXPECT_FLOAT_EQ(dnaA->getSignal(QStringLiteral("Array Experiment 2")), -1.0f);
    ASSERT_EQ(finished.size(), 2);
    QStringList keys;
    for (const auto &f : finished)
        keys << f[0].toString();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"Array Experiment 1", "Array Experiment 2"}));
    EXPECT_FALSE(WatchedProtein::offGui);
    // One box once both are done names the row that found no protein; the
    // empty row of experiment 2 is no data.
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].title, "Array-Data Import");
    EXPECT_EQ(prompter->shown[0].text,
              "Array Experiment 1: 2 of 3 rows were used.\nNo protein found for: yaaX");
    EXPECT_EQ(prompter->shown[0].icon, Prompter::Icon::Warning);
    EXPECT_EQ(prompter->shown[0].parent, &master.frame);
}

TEST_F(ArrayImportTest, OnlyExperimentsWhoseTableWasShownAreImported)
{
    ProteinPtr p = add("b0001", "thrL", "leader");
    ArrayDataImportDialog d(QStringLiteral("Array-Data Import"), true, &master);
    fill(d.getModel1(), {{"b0001", "7"}});
    importAndWait(d, 1);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0][0].toString(), "Array Experiment 1");
    EXPECT_EQ(finished[0][1].toInt(), 1);
    EXPECT_EQ(finished[0][2].toInt(), 0);
    EXPECT_FLOAT_EQ(p->getSignal(QStringLiteral("Array Experiment 1")), 7.0f);
    EXPECT_TRUE(prompter->shown.isEmpty()) << "every row was used";
}

TEST_F(ArrayImportTest, BadRowsAreSkippedAndTheWorkerGoesOn)
{
    ProteinPtr a = add("b0001", "thrL", "leader");
    ProteinPtr b = add("b0002", "thrA", "kinase");
    ArrayDataImportDialog d(QStringLiteral("Array-Data Import"), true, &master);
    fill(d.getModel1(), {{"b0001", "n/a"}, {"", "3"}, {"b0002", "2"}, {"b0001", "4"}});
    // A row without an ID item at all.
    d.getModel1()->setItem(1, 0, nullptr);
    importAndWait(d, 1);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0][1].toInt(), 2);
    EXPECT_EQ(finished[0][2].toInt(), 2);
    EXPECT_FLOAT_EQ(a->getSignal(QStringLiteral("Array Experiment 1")), 4.0f);
    EXPECT_FLOAT_EQ(b->getSignal(QStringLiteral("Array Experiment 1")), 2.0f);
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].text,
              "Array Experiment 1: 2 of 4 rows were used.\nNot readable: b0001, row 2");
}

TEST_F(ArrayImportTest, BothExperimentsAreReportedInOneBox)
{
    add("b0001", "thrL", "leader");
    ArrayDataImportDialog d(QStringLiteral("Array-Data Import"), true, &master);
    d.cb_experiment->setCurrentIndex(1);
    d.cb_experiment_actionPerformed();
    fill(d.getModel1(), {{"b0001", "1"}, {"nothing", "2"}});
    fill(d.getModel2(), {{"b0001", "x"}, {"none", "2"}});
    importAndWait(d, 2);
    ASSERT_EQ(prompter->shown.size(), 1);
    const QString text = prompter->shown[0].text;
    EXPECT_TRUE(text.contains("Array Experiment 1: 1 of 2 rows were used.\n"
                              "No protein found for: nothing"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Array Experiment 2: 0 of 2 rows were used.\n"
                              "No protein found for: none\nNot readable: b0001"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("\n\n"));
}

// The proteins to match against are fixed when OK is pressed. The helper is not used here because
// the new protein has to be added between the click and the wait. A signal of -1 means that none
// was stored.
TEST_F(ArrayImportTest, ProteinsLoadedAfterOkAreNotCandidates)
{
    ArrayDataImportDialog d(QStringLiteral("Array-Data Import"), true, &master);
    fill(d.getModel1(), {{"b0001", "1"}});
    QSignalSpy done(&d, &ArrayDataImportDialog::importFinished);
    d.b_ok->click();
    ProteinPtr late = add("b0001", "thrL", "leader");
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() == 1; }, 20000));
    EXPECT_FLOAT_EQ(late->getSignal(QStringLiteral("Array Experiment 1")), -1.0f);
}

TEST_F(ArrayImportTest, ValuesReachOnlyProteinsStillLoadedAndOnlyWhileTheDialogExists)
{
    const QString key = QStringLiteral("Array Experiment 1");
    const struct {
        const char *what;
        bool removeDnaA;
        bool dialogGoes;
    } cases[] = {
        {"nothing changes", false, false},
        {"dnaA is removed while the import runs", true, false},
        {"the dialog goes while the import runs", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Protein::resetClassState(1);
        master.all.clearList();
        ProteinPtr dnaA = add("bsu00010", "dnaA", "initiator");
        ProteinPtr dnaN = add("bsu00020", "dnaN", "beta clamp");
        auto d = std::make_unique<ArrayDataImportDialog>(QStringLiteral("Array-Data Import"),
                                                         true, &master);
        fill(d->getModel1(), {{"dnaA", "4"}, {"dnaN", "2"}});
        QSignalSpy done(d.get(), &ArrayDataImportDialog::importFinished);
        d->b_ok->click();
        EXPECT_TRUE(d->isImporting());
        // Nothing the worker hands over has run yet.
        if (c.removeDnaA)
            master.all.remove(dnaA);
        if (c.dialogGoes) {
            // The dialog waits for its worker; the step the worker handed
            // over is then served (and dropped) once nothing is pending.
            d.reset();
            ASSERT_TRUE(QTest::qWaitFor([] { return pendingGuiSteps() == 0; }, 20000));
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() == 1; }, 20000));
            EXPECT_FALSE(d->isImporting());
        }
        const bool stored = !c.dialogGoes;
        EXPECT_FLOAT_EQ(dnaN->getSignal(key), stored ? 2.0f : -1.0f);
        EXPECT_FLOAT_EQ(dnaA->getSignal(key), stored && !c.removeDnaA ? 4.0f : -1.0f);
        // A value stored on a protein no longer loaded would widen the range.
        EXPECT_FLOAT_EQ(Protein::getMaxSignal(key), !stored ? -1.0f : c.removeDnaA ? 2.0f : 4.0f);
    }
}

TEST_F(ArrayImportTest, ArrayTabHandsColoursAndTransparenciesToTheMainWindow)
{
    ArrayDataPanel panel(&master);
    for (QLabel *l : {panel.l_color_e1, panel.l_color_e2})
        EXPECT_EQ(l->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(panel.sl_trans_e1->value(), 50);
    EXPECT_EQ(panel.sl_trans_e2->labels().keys(), (QList<int>{0, 20, 40, 60, 80, 100}));
    EXPECT_EQ(panel.sl_trans_e2->ticks().size(), 11);
    EXPECT_TRUE(panel.sl_trans_e2->ticks().value(40));
    EXPECT_FALSE(panel.sl_trans_e2->ticks().value(50));

    prompter->colors << Prompter::Rgba::of(QColor(Qt::blue));
    panel.b_color_e2->click();
    ASSERT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(prompter->shown[0].title, "Choose a color");
    EXPECT_EQ(panel.l_color_e2->palette().color(QPalette::Window), QColor(Qt::blue));
    panel.b_color_e1->click(); // cancelled: the colour stays
    EXPECT_EQ(panel.getColor1(), QColor(Qt::black));
    panel.sl_trans_e1->setValue(25);

    panel.OK();
    EXPECT_EQ(master.log,
              (QStringList{"e1:#000000,0.25", "e1on:1", "e2:#0000ff,0.5", "e2on:1", "repaint"}));
    master.log.clear();
    panel.Cancel();
    EXPECT_TRUE(master.log.isEmpty());
    panel.setEnabled(false);
    EXPECT_FALSE(panel.sl_trans_e2->isEnabled());
    panel.Apply();
    EXPECT_TRUE(master.log.isEmpty());
}

TEST(LabeledSlider, ScaleMarksSitUnderTheHandle)
{
    LabeledSlider s(0, 20, 5);
    s.setMajorTickSpacing(5);
    s.setMinorTickSpacing(1);
    s.setPaintTicks(true);
    s.setPaintLabels(true);
    s.resize(300, s.sizeHint().height());
    s.show();
    EXPECT_EQ(s.labels(),
              (QMap<int, QString>{{0, "0"}, {5, "5"}, {10, "10"}, {15, "15"}, {20, "20"}}));
    // Room below the slider for the ticks and labels.
    EXPECT_GT(s.sizeHint().height(), s.slider()->sizeHint().height());
    // Starting at -1 makes the first pass also require a position of at least 0. Each further
    // value must lie at least one pixel to the right of the one before.
    int last = -1;
    for (int v = 0; v <= 20; ++v) {
        const int x = s.positionOf(v);
        EXPECT_GT(x, last) << v;
        last = x;
    }
    EXPECT_GE(s.positionOf(0), 0);
    EXPECT_LE(s.positionOf(20), s.width());
    // The scale is symmetric over the slider: the middle value sits at its
    // centre and the ends are equally far from its edges.
    const QRect g = s.slider()->geometry();
    // One pixel of slack allows for rounding to whole pixels, here and in the symmetry check that
    // follows.
    EXPECT_NEAR(s.positionOf(10), g.center().x(), 1);
    EXPECT_NEAR(s.positionOf(0) - g.left(), g.right() - s.positionOf(20), 1);
    // The scale starts inside the slider's edge, not on it, because the handle has a width of its
    // own and its centre cannot reach the edge.
    EXPECT_GT(s.positionOf(0) - g.left(), 0);
    // Grabbing the widget forces it to be painted, so the drawing code for ticks and labels runs
    // too.
    EXPECT_FALSE(s.grab().isNull());
    // Without labels or ticks nothing is painted below.
    LabeledSlider plain(0, 100, 50);
    EXPECT_TRUE(plain.labels().isEmpty());
    EXPECT_TRUE(plain.ticks().isEmpty());
}
