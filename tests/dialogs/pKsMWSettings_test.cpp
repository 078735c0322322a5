#include "base/Prompter.h"
#include "dialogs/pKsMWSettings.h"
#include "model/CombiList.h"
#include "model/IEPMWCalculator.h"
#include "model/Masters.h"
#include "model/ProteinGroup.h"
#include "model/ProteinGroupElement.h"

#include <QComboBox>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <QPointer>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "common/StubMaster.h"

using namespace pelnora;

namespace
{

// The main window as the table editor and its worker see it.
class TableMaster : public StubMaster
{
  public:
    // Counts repaint requests. The tests expect one for each completed recalculation, so the
    // number also shows how many runs reached their end.
    void gelRepaint() override { ++repaints; }

    int repaints = 0;
};

class TableEditorTest : public ::testing::Test
{
  protected:
    // The table is static, so values left behind by an earlier test would otherwise change the
    // starting cells of this one.
    void SetUp() override { IEPMWCalculator::resetTable(); }
    void TearDown() override
    {
        // Workers must have ended before the table is reset and before the main window, whose
        // proteins they change, is destroyed.
        waitForWorkers();
        IEPMWCalculator::resetTable();
    }

    std::unique_ptr<pKsMWSettings> makeEditor()
    {
        auto e = std::make_unique<pKsMWSettings>(&master);
        QObject::connect(e.get(), &pKsMWSettings::recalculationStarted, [this](IEPMWRecalculator *w) {
            workers.append(QPointer<IEPMWRecalculator>(w));
        });
        return e;
    }

    void waitForWorkers()
    {
        // A null entry means that the worker has been deleted. The wait keeps the event loop
        // running, which a worker needs to hand over its results; blocking this thread would hold
        // it up. With no workers recorded it returns at once.
        EXPECT_TRUE(QTest::qWaitFor(
            [this] {
                for (const auto &w : workers)
                    if (w)
                        return false;
                return true;
            },
            10000));
    }

    // Changing the item's text counts as an edit: the model reports the change and the editor then
    // calls itself updated.
    static void setCell(pKsMWSettings &e, int row, int col, const QString &text)
    {
        e.getModel()->item(row, col)->setText(text);
    }
    static QString cell(const pKsMWSettings &e, int row, int col)
    {
        return e.getModel()->item(row, col)->text();
    }

    TableMaster master;
    QList<QPointer<IEPMWRecalculator>> workers;
};

// Rows counted from 0 in the order of the name list below: Lysin is the ninth name, so 8, and
// Glycin the sixth, so 5.
constexpr int LYSIN = 8;
constexpr int GLYCIN = 5;

} // namespace

TEST_F(TableEditorTest, ShowsTheCalculatorTableWithGermanRowNames)
{
    auto e = makeEditor();
    QStandardItemModel *m = e->getModel();
    ASSERT_EQ(m->rowCount(), 20);
    ASSERT_EQ(m->columnCount(), 4);
    const QStringList headers = {"Aminoacid", "MW", "pKs", "Type"};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(m->headerData(c, Qt::Horizontal).toString(), headers[c]);
    const QStringList names = {"Alanin",    "Cystein",   "Aspartat",  "Glutamat",   "Phenylalanin",
                               "Glycin",    "Histidin",  "Isoleucin", "Lysin",      "Leucin",
                               "Methionin", "Asparagin", "Prolin",    "Glutamin",   "Arginin",
                               "Serin",     "Threonin",  "Valin",     "Tryptophan", "Tyrosin"};
    for (int r = 0; r < 20; ++r)
        EXPECT_EQ(cell(*e, r, 0), names[r]) << r;
    // Masses and pK values in the float text form, types by name.
    EXPECT_EQ(cell(*e, 0, 1), "89.0834");
    EXPECT_EQ(cell(*e, 0, 2), "0.0");
    EXPECT_EQ(cell(*e, 0, 3), "None");
    EXPECT_EQ(cell(*e, 1, 3), "Acid");
    EXPECT_EQ(cell(*e, LYSIN, 1), "146.1783");
    EXPECT_EQ(cell(*e, LYSIN, 2), "10.53");
    EXPECT_EQ(cell(*e, LYSIN, 3), "Alkaline");
    // Filling the cells while the editor is built must not count as an edit, or OK would
    // recalculate without a change by the user.
    EXPECT_FALSE(e->isUpdated());
    // The cells as they are read back are the calculator's table.
    EXPECT_TRUE(IEPMWCalculator::setpKsMW(e->getTableContent()));
    // Taken before the reset, so that the table built from the cell texts is compared with the
    // defaults. Equality means that no digit is lost on the way from float to text and back.
    IEPMWCalculator::Table fresh = IEPMWCalculator::getpKsMW();
    IEPMWCalculator::resetTable();
    EXPECT_EQ(fresh, IEPMWCalculator::getpKsMW());
}

TEST_F(TableEditorTest, TypeColumnIsEditedWithTheThreeTypeNames)
{
    auto e = makeEditor();
    QTableView *t = e->getTable();
    const QModelIndex typeCell = e->getModel()->index(LYSIN, pKsMWSettings::COL_TYPE);
    QStyleOptionViewItem option;
    // The delegate is asked directly, without opening an editor on screen, so the returned widget
    // belongs to the test and is freed here.
    std::unique_ptr<QWidget> editor(
        t->itemDelegate()->createEditor(t->viewport(), option, typeCell));
    auto *box = qobject_cast<QComboBox *>(editor.get());
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(0), "None");
    EXPECT_EQ(box->itemText(1), "Acid");
    EXPECT_EQ(box->itemText(2), "Alkaline");
    t->itemDelegate()->setEditorData(box, typeCell);
    EXPECT_EQ(box->currentText(), "Alkaline");
    box->setCurrentIndex(0);
    // Writes the choice back as the view would at the end of an edit. It goes into the model as
    // text and marks the editor as updated.
    t->itemDelegate()->setModelData(box, e->getModel(), typeCell);
    EXPECT_EQ(cell(*e, LYSIN, 3), "None");
    EXPECT_TRUE(e->isUpdated());
    // The mass column is free text.
    std::unique_ptr<QWidget> text(t->itemDelegate()->createEditor(
        t->viewport(), option, e->getModel()->index(LYSIN, pKsMWSettings::COL_MW)));
    EXPECT_EQ(qobject_cast<QComboBox *>(text.get()), nullptr);
}

TEST_F(TableEditorTest, TypeTextsBecomeCodes)
{
    auto e = makeEditor();
    // The match is exact: a lower-case initial, a trailing blank, an empty text or the bare code 2
    // falls back to 0, the code for None.
    const struct {
        const char *text;
        const char *code;
    } cases[] = {{"Acid", "1"},      {"Alkaline", "2"}, {"None", "0"}, {"acid", "0"},
                 {"Alkaline ", "0"}, {"", "0"},         {"2", "0"}};
    for (const auto &c : cases) {
        setCell(*e, LYSIN, 3, c.text);
        // The content leaves out the name column, so cell column 3 becomes index 2, and the mass
        // and pK value move to 0 and 1.
        EXPECT_EQ(e->getTableContent()[LYSIN][2], c.code) << c.text;
    }
    EXPECT_EQ(e->getTableContent()[LYSIN][0], "146.1783");
    EXPECT_EQ(e->getTableContent()[LYSIN][1], "10.53");
}

TEST_F(TableEditorTest, OkWithoutEditsStartsNoRecalculation)
{
    auto lys = std::make_shared<Protein>("basic", "KKKKKKKKKK");
    master.all.add(lys);
    auto e = makeEditor();
    e->OK();
    e->Apply();
    e->Cancel();
    waitForWorkers(); // every recalculation started has ended
    EXPECT_TRUE(workers.isEmpty());
    EXPECT_EQ(master.repaints, 0);
}

TEST_F(TableEditorTest, LysineWithoutChargeAfterApplyAndEveryApplyRecalculates)
{
    auto lys = std::make_shared<Protein>("basic", "KKKKKKKKKK");
    master.all.add(lys);
    // Ten lysines make a strongly basic protein, so its value starts above 10. That leaves a clear
    // gap to the limit of 7 expected once the side chains no longer count.
    const float before = lys->getIEP();
    EXPECT_GT(before, 10.0f);
    auto e = makeEditor();
    setCell(*e, LYSIN, 3, "None");
    EXPECT_TRUE(e->isUpdated());
    e->Apply();
    waitForWorkers();
    EXPECT_EQ(IEPMWCalculator::row('k')[2], IEPMWCalculator::TYPE_NONE);
    // Changing the type leaves the stored pK value alone; it is the type that takes lysine out of
    // the charge calculation.
    EXPECT_EQ(IEPMWCalculator::row('k')[1], 10.53f);
    // Only the terminal groups are left.
    EXPECT_LT(lys->getIEP(), 7.0f);
    EXPECT_EQ(lys->getIEP(), IEPMWCalculator::calcPi("KKKKKKKKKK"));
    EXPECT_EQ(master.repaints, 1);
    // Nothing new typed: the flag stays, so Apply again recalculates again.
    e->Apply();
    waitForWorkers();
    EXPECT_EQ(workers.size(), 2);
    EXPECT_EQ(master.repaints, 2);
    // Cancel after Apply doesn't bring the old text back, because the applied table is by then the
    // current one.
    e->Cancel();
    EXPECT_EQ(cell(*e, LYSIN, 3), "None");
}

TEST_F(TableEditorTest, OneRecalculationAtATimeAndTheNewestTableWins)
{
    // The first recalculation cannot end before this thread serves its
    // hand-over, so it still runs when the later Applies come.
    const auto probe = std::make_shared<Protein>("probe", "KKKKGGDE");
    master.all.add(probe);
    std::atomic<int> running{0}, most{0};
    auto e = makeEditor();
    QObject::connect(e.get(), &pKsMWSettings::recalculationStarted, [&](IEPMWRecalculator *w) {
        QObject::connect(w, &QThread::started, w, [&] { most = std::max(most.load(), ++running); },
                         Qt::DirectConnection);
        QObject::connect(w, &QThread::finished, w, [&] { --running; }, Qt::DirectConnection);
    });
    for (const char *pK : {"9.0", "9.5", "11.0"}) {
        setCell(*e, LYSIN, 2, pK);
        e->Apply();
    }
    waitForWorkers();
    EXPECT_EQ(most, 1);
    // The first run, then one more for the Applies made while it ran.
    EXPECT_EQ(workers.size(), 2);
    EXPECT_EQ(IEPMWCalculator::row('k')[1], 11.0f);
    EXPECT_EQ(probe->getIEP(), IEPMWCalculator::calcPi(probe->getAAsequence()));
    EXPECT_EQ(master.repaints, 2);
}

TEST_F(TableEditorTest, EditedMassReachesTheProteins)
{
    auto gly = std::make_shared<Protein>("gly", "GG");
    master.all.add(gly);
    auto e = makeEditor();
    setCell(*e, GLYCIN, 1, "100.0");
    e->OK();
    waitForWorkers();
    EXPECT_EQ(IEPMWCalculator::row('g')[0], 100.0f);
    EXPECT_EQ(gly->getMass(), IEPMWCalculator::calcMass("GG"));
    // Two glycines at 100 less 18.0153 give 181.9847, so the mass of a chain isn't the plain sum
    // of its table entries.
    EXPECT_NEAR(gly->getMass(), 2 * 100.0 - 18.0153, 1e-3);
}

TEST_F(TableEditorTest, BadCellShowsNumberFormatErrorAndChangesNothing)
{
    const struct {
        int row, col;
        const char *text;
    } cases[] = {{GLYCIN, 1, "abc"}, {LYSIN, 2, "10,5"}, {19, 1, ""}, {0, 2, "1.0.0"}};
    for (const auto &c : cases) {
        ScopedScriptedPrompter prompter;
        IEPMWCalculator::resetTable();
        const IEPMWCalculator::Table before = IEPMWCalculator::getpKsMW();
        auto e = makeEditor();
        // An edit in an earlier row must not be applied either.
        setCell(*e, 0, 1, "1.0");
        setCell(*e, c.row, c.col, c.text);
        e->Apply();
        waitForWorkers();
        EXPECT_EQ(IEPMWCalculator::getpKsMW(), before) << c.text;
        EXPECT_TRUE(workers.isEmpty()) << c.text;
        ASSERT_EQ(prompter->shown.size(), 1) << c.text;
        EXPECT_EQ(prompter->shown[0].title, "Number-Format Error");
        EXPECT_TRUE(prompter->shown[0].text.contains(pKsMWSettings::aminoAcidNames()[c.row]))
            << prompter->shown[0].text.toStdString();
        // The typed text stays for the user to correct.
        EXPECT_EQ(cell(*e, c.row, c.col), c.text);
    }
}

TEST_F(TableEditorTest, ReloadShowsATableReplacedFromOutside)
{
    auto lys = std::make_shared<Protein>("basic", "KKKKKKKKKK");
    master.all.add(lys);
    auto e = makeEditor();
    setCell(*e, LYSIN, 3, "None");
    e->Apply();
    waitForWorkers();
    ASSERT_EQ(workers.size(), 1);

    // A project load replaces the table: lysine alkaline again, new glycine mass.
    IEPMWCalculator::resetTable();
    IEPMWCalculator::Table loaded = IEPMWCalculator::getpKsMW();
    loaded[GLYCIN][0] = 80.5f;
    IEPMWCalculator::setpKsMW(loaded);

    e->reload();
    EXPECT_EQ(cell(*e, LYSIN, 3), "Alkaline");
    EXPECT_EQ(cell(*e, GLYCIN, 1), "80.5");
    EXPECT_FALSE(e->isUpdated());
    // A later OK of the dialog leaves the loaded table and the proteins alone.
    const float pI = lys->getIEP();
    e->OK();
    waitForWorkers();
    EXPECT_EQ(workers.size(), 1);
    EXPECT_EQ(IEPMWCalculator::getpKsMW(), loaded);
    EXPECT_EQ(lys->getIEP(), pI);
    // Edits after the reload apply as usual.
    setCell(*e, GLYCIN, 1, "81.0");
    e->OK();
    waitForWorkers();
    EXPECT_EQ(workers.size(), 2);
    EXPECT_EQ(IEPMWCalculator::row('g')[0], 81.0f);
    EXPECT_EQ(IEPMWCalculator::row('k')[2], IEPMWCalculator::TYPE_ALKALINE);
}

TEST_F(TableEditorTest, StaleCellsAreNotWrittenOverATableReplacedFromOutside)
{
    auto e = makeEditor();
    setCell(*e, LYSIN, 3, "None");
    e->Apply();
    waitForWorkers();
    // The table is replaced while nobody told the editor.
    IEPMWCalculator::resetTable();
    const IEPMWCalculator::Table loaded = IEPMWCalculator::getpKsMW();
    e->OK();
    waitForWorkers();
    EXPECT_EQ(IEPMWCalculator::getpKsMW(), loaded);
    EXPECT_EQ(workers.size(), 1);
    EXPECT_EQ(cell(*e, LYSIN, 3), "Alkaline");
}

TEST_F(TableEditorTest, ReloadFromAWorkerThreadRunsOnTheGuiThread)
{
    auto e = makeEditor();
    IEPMWCalculator::Table loaded = IEPMWCalculator::getpKsMW();
    loaded[0][0] = 90.25f;
    IEPMWCalculator::setpKsMW(loaded);
    pKsMWSettings *editor = e.get();
    QThread *ranOn = nullptr;
    QObject::connect(editor->getModel(), &QStandardItemModel::itemChanged, editor,
                     [&] { ranOn = QThread::currentThread(); });
    std::unique_ptr<QThread> t(QThread::create([editor] { editor->reload(); }));
    t->start();
    // Waits with the event loop running, because the reload has to be carried out on this thread.
    // A blocking wait here could leave the two threads waiting for each other.
    EXPECT_TRUE(QTest::qWaitFor([&] { return t->isFinished(); }, 5000));
    t->wait();
    EXPECT_EQ(cell(*e, 0, 1), "90.25");
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

TEST_F(TableEditorTest, ShowingTheTabAgainShowsATableReplacedWhileItWasHidden)
{
    const struct {
        const char *what;
        bool typedBefore;
        const char *glycinShown;
    } cases[] = {{"untouched cells follow the new table", false, "80.5"},
                 {"typed cells stay for the user", true, "99.0"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        IEPMWCalculator::resetTable();
        auto e = makeEditor();
        e->show();
        if (c.typedBefore)
            setCell(*e, GLYCIN, 1, "99.0");
        // Hidden while the table changes, so it is the second show() that has to notice the new
        // values.
        e->hide();
        IEPMWCalculator::Table loaded = IEPMWCalculator::getpKsMW();
        loaded[GLYCIN][0] = 80.5f;
        IEPMWCalculator::setpKsMW(loaded);
        e->show();
        // Without typed text the cell follows the table from outside and shows 80.5. With 99.0
        // typed the user's value is kept, and the flag stays set so that it can still be applied.
        EXPECT_EQ(cell(*e, GLYCIN, 1), c.glycinShown);
        EXPECT_EQ(e->isUpdated(), c.typedBefore);
        e->hide();
    }
}

TEST_F(TableEditorTest, CancelPutsBackTheTableInUse)
{
    // A bad cell, its error box, then Cancel: the cells show the table the
    // calculator uses, and later Applies work again.
    ScopedScriptedPrompter prompter;
    auto e = makeEditor();
    setCell(*e, GLYCIN, 1, "70.5");
    e->Apply();
    waitForWorkers();
    ASSERT_EQ(IEPMWCalculator::row('g')[0], 70.5f);
    const IEPMWCalculator::Table inUse = IEPMWCalculator::getpKsMW();

    setCell(*e, LYSIN, 2, "abc");
    setCell(*e, 0, 1, "1.0");
    e->Apply();
    ASSERT_EQ(prompter->shown.size(), 1);
    e->Cancel();
    EXPECT_EQ(cell(*e, LYSIN, 2), "10.53");
    EXPECT_EQ(cell(*e, 0, 1), "89.0834");
    EXPECT_EQ(cell(*e, GLYCIN, 1), "70.5");
    EXPECT_EQ(IEPMWCalculator::getpKsMW(), inUse);

    e->Apply();
    waitForWorkers();
    EXPECT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(IEPMWCalculator::getpKsMW(), inUse);
    setCell(*e, LYSIN, 2, "10.0");
    e->Apply();
    waitForWorkers();
    EXPECT_EQ(prompter->shown.size(), 1);
    EXPECT_EQ(IEPMWCalculator::row('k')[1], 10.0f);
}
