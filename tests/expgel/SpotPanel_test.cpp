// The "Spots" tab: a row per landmark with plain and mature values, sorting
// by the header, the rebuild in landmark order and copying without paste.
#include "ExpGelTestSupport.h"

#include "calibration/RegressionBean.h"
#include "dialogs/ExcelAdapter.h"
#include "expgel/SpotPanel.h"
#include "gel/TableSorter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace pelnora;
using namespace pelnora::testing;

namespace
{

// Plain pI 6.0 and mass 30000 differ from the mature 5.5 and 28000, so a cell's value tells which
// pair it came from. Only the cleavage probability varies between callers.
ProteinPtr cleavedProtein(const QString &name, float probability)
{
    auto p = protein(name, 6.0f, 30000);
    p->setCleavedIEP(5.5f);
    p->setCleavedMW(28000);
    p->setCleavagePosition(21, probability);
    return p;
}

// The texts the table shows in view row r.
QStringList shownRow(const SpotPanel &panel, int r)
{
    QStringList out;
    const QAbstractItemModel *m = panel.getTable()->model();
    for (int c = 0; c < m->columnCount(); ++c)
        out << m->index(r, c).data().toString();
    return out;
}

// Reads through the table's own model, so after a sort the texts come in the order the user sees,
// not in landmark order. The model is fetched at each call, so a rebuild between two calls does no
// harm.
QStringList shownColumn(const SpotPanel &panel, int c)
{
    QStringList out;
    const QAbstractItemModel *m = panel.getTable()->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, c).data().toString();
    return out;
}

} // namespace

TEST(SpotPanel, ColumnsAndTheEmptyStartingRow)
{
    // A panel may have no bean at all. It then holds one blank row, and rebuildTable() must leave
    // it at one row rather than at none.
    SpotPanel noBean(nullptr);
    EXPECT_EQ(SpotPanel::columnNames(),
              (QStringList{"ID", "X-coordinate", "pI pred.", "pI pred. advanced", "Y-coordinate",
                           "MW pred.", "MW pred. advanced"}));
    const QAbstractItemModel *m = noBean.getTable()->model();
    ASSERT_EQ(m->rowCount(), 1);
    ASSERT_EQ(m->columnCount(), 7);
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(m->headerData(c, Qt::Horizontal).toString(), SpotPanel::columnNames()[c]);
        EXPECT_TRUE(m->index(0, c).data().toString().isEmpty());
    }
    noBean.rebuildTable();
    EXPECT_EQ(noBean.getTable()->model()->rowCount(), 1);
    EXPECT_FALSE(noBean.getAdapter()->isPasteEnable());
}

TEST(SpotPanel, AdvancedColumnsShowMatureValuesFromHalfProbability)
{
    RegressionBean bean;
    // The two probabilities sit on either side of the limit. At 0.5 the advanced cells take 5.5
    // and 28000; at 0.49 they repeat the plain 6.0 and 30000.
    auto half = cleavedProtein(QStringLiteral("half"), 0.5f);
    auto less = cleavedProtein(QStringLiteral("less"), 0.49f);
    bean.addLandmark(Spot(12, 34, half));
    bean.addLandmark(Spot(56, 78, less));
    SpotPanel panel(&bean);
    panel.rebuildTable();
    ASSERT_EQ(panel.getTable()->model()->rowCount(), 2);
    // rowOf() is static and works on a landmark alone, so the values are checked here before any
    // formatting by the table.
    const QList<QVariant> a = SpotPanel::rowOf(bean.getLandmarks()[0]);
    EXPECT_EQ(a, (QList<QVariant>{QStringLiteral("half"), 12, 6.0f, 5.5f, 34, 30000.0f, 28000.0f}));
    const QList<QVariant> b = SpotPanel::rowOf(bean.getLandmarks()[1]);
    EXPECT_EQ(b, (QList<QVariant>{QStringLiteral("less"), 56, 6.0f, 6.0f, 78, 30000.0f, 30000.0f}));
    // Only the name and the x-coordinate are compared as texts. How a float is shown is the
    // delegate's work and is checked on its own below.
    EXPECT_EQ(shownRow(panel, 0).mid(0, 2), (QStringList{"half", "12"}));
    // Floats are shown as the copy gives them, integers plainly.
    auto *delegate = qobject_cast<QStyledItemDelegate *>(panel.getTable()->itemDelegate());
    ASSERT_TRUE(delegate);
    EXPECT_EQ(delegate->displayText(QVariant(30000.0f), QLocale()),
              ExcelAdapter::cellText(30000.0f));
    EXPECT_EQ(delegate->displayText(QVariant(12345), QLocale()), QStringLiteral("12345"));
}

TEST(SpotPanel, ComparatorsReadTheCellsAsNumbersOrFallBackToText)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        bool integer;
        QVariant a, b;
        int want;
    };
    // NaN sorts after 1e30 and equals itself, and -0.0 comes before 0.0; the plain operators < and
    // == would give neither. An empty integer cell is not a number, so it is compared as text and
    // comes before "3".
    const Case cases[] = {
        {true, 9, 10, -1},        {true, 10, 9, 1},
        {true, 7, 7, 0},          {true, QStringLiteral("x"), 10, 1}, // "x" after "10" as texts
        {true, QString(), 3, -1}, {false, 9.5f, 10.0f, -1},
        {false, nan, 1e30f, 1},   {false, nan, nan, 0},
        {false, -0.0f, 0.0f, -1}, {false, 2.0f, QStringLiteral("abc"), -1}, // "2.0" before "abc"
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.a.toString().toStdString() + " vs " + c.b.toString().toStdString());
        const int got = c.integer ? SpotPanel::compareIntegerCells(c.a, c.b)
                                  : SpotPanel::compareFloatCells(c.a, c.b);
        EXPECT_EQ(got, c.want);
        // Swapping the arguments must flip the sign, and a tie must stay 0. A comparator without
        // this symmetry would make the sorted order depend on how the rows lay before.
        const int back = c.integer ? SpotPanel::compareIntegerCells(c.b, c.a)
                                   : SpotPanel::compareFloatCells(c.b, c.a);
        EXPECT_EQ(back, -c.want);
    }
}

TEST(SpotPanel, HeaderSortsNumbersNumericallyAndShowingRebuildsInLandmarkOrder)
{
    RegressionBean bean;
    // The numbers are chosen so that sorting them as texts would show. The x values would come as
    // 10, 100, 9, and the masses as 10000, 200000, 9000.
    bean.addLandmark(Spot(10, 5, protein("b", 5.0f, 9000)));
    bean.addLandmark(Spot(9, 7, protein("a", 7.0f, 10000)));
    bean.addLandmark(Spot(100, 6, protein("c", 6.0f, 200000)));
    SpotPanel panel(&bean);
    panel.resize(600, 300);
    ::testing::internal::CaptureStdout();
    // Nothing calls rebuildTable() here: showing the panel fills the table. The captured output
    // must match exactly, so the message appears once for one showing.
    panel.show();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "repaint\n");
    EXPECT_EQ(shownColumn(panel, 0), (QStringList{"b", "a", "c"}));

    struct Case {
        int column;
        QStringList ids;
    };
    const Case cases[] = {{1, {"a", "b", "c"}}, // 9, 10, 100
                          {0, {"a", "b", "c"}},
                          {5, {"b", "a", "c"}}, // 9000, 10000, 200000
                          {4, {"b", "c", "a"}}};
    for (const Case &c : cases) {
        // The sorter is cleared before each case, so that the column of the case before cannot
        // take part in the order.
        panel.getSorter()->setSortingStatus(c.column, TableSorter::NOT_SORTED);
        panel.getSorter()->cancelSorting();
        panel.getSorter()->setSortingStatus(c.column, TableSorter::ASCENDING);
        EXPECT_EQ(shownColumn(panel, 0), c.ids) << c.column;
    }
    // The header takes clicks for sorting.
    EXPECT_EQ(panel.getSorter()->getTableHeader(), panel.getTable()->horizontalHeader());

    // A new landmark shows at the end, unsorted, when the tab shows again.
    bean.addLandmark(Spot(1, 1, protein("d", 4.0f, 5000)));
    // The table is still sorted by the y-coordinate here. If that sort outlived the rebuild, "d"
    // with y = 1 would come first; in landmark order it comes last.
    panel.hide();
    panel.show();
    EXPECT_EQ(shownColumn(panel, 0), (QStringList{"b", "a", "c", "d"}));
    EXPECT_FALSE(panel.getSorter()->isSorting());
    // The header must still belong to the sorter after the second showing, or clicks on it would
    // no longer sort.
    EXPECT_EQ(panel.getSorter()->getTableHeader(), panel.getTable()->horizontalHeader());
}

TEST(SpotPanel, CopyGivesTheCellsAndPasteIsOff)
{
    RegressionBean bean;
    bean.addLandmark(Spot(12, 34, protein("abc", 5.25f, 15000)));
    SpotPanel panel(&bean);
    panel.rebuildTable();
    QTableView *t = panel.getTable();
    // Three cells of row 0 are selected. The copy joins them with tabs and ends the row with a
    // newline; the pI goes through cellText(), so the expected text does not fix a float format of
    // its own.
    t->selectionModel()->select(QItemSelection(t->model()->index(0, 0), t->model()->index(0, 2)),
                                QItemSelectionModel::ClearAndSelect);
    panel.getAdapter()->actionPerformed(QStringLiteral("Copy"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("abc\t12\t") + ExcelAdapter::cellText(5.25f) + QStringLiteral("\n"));
    // The clipboard holds a well-formed row, so an adapter with paste switched on would have
    // something to write. The first cell must still read "abc" afterwards.
    QGuiApplication::clipboard()->setText(QStringLiteral("zzz\t1\t2\n"));
    t->selectionModel()->select(t->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    panel.getAdapter()->actionPerformed(QStringLiteral("Paste"));
    EXPECT_EQ(t->model()->index(0, 0).data().toString(), QStringLiteral("abc"));
    // One adapter per rebuild: the old one is gone, so one answers Ctrl+C.
    panel.rebuildTable();
    panel.rebuildTable();
    // This test has rebuilt the table three times by now. The count stays at 2 because the actions
    // of earlier adapters do not pile up on the table.
    EXPECT_EQ(t->actions().size(), 2);
}
