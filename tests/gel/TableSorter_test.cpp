/*
 * Checks how a sorting model placed between a table model and its view orders rows, translates row
 * numbers and passes changes on. letterTable() builds small models, SortedTable puts one under a
 * real header so that simulated clicks change the sort key, and viewOrder() and column() read the
 * result back through the sorter. Tests without clicks set the key directly with
 * setSortingStatus(). Expected orders are given as model row numbers or cell texts from the top
 * view row down. The tests that show widgets need a QApplication to exist before they run.
 */
#include "gel/TableSorter.h"

#include "model/CombiList.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace pelnora;

namespace {

// A two-column table: column 0 a letter (some cells empty), column 1 an int.
std::unique_ptr<QStandardItemModel> letterTable(const QList<QPair<QString, int>> &rows)
{
    auto m = std::make_unique<QStandardItemModel>(int(rows.size()), 2);
    for (int r = 0; r < rows.size(); ++r) {
        // A null QString leaves its cell unset, so the model returns an invalid QVariant there. An
        // empty but non-null string would be stored as a value.
        if (!rows[r].first.isNull())
            m->setData(m->index(r, 0), rows[r].first);
        m->setData(m->index(r, 1), rows[r].second);
    }
    m->setHeaderData(0, Qt::Horizontal, QStringLiteral("Letter"));
    m->setHeaderData(1, Qt::Horizontal, QStringLiteral("Number"));
    // The class is stored as a QMetaType for the letters and as a plain type id for the numbers,
    // so the sorter meets both forms.
    m->setHeaderData(0, Qt::Horizontal, QVariant::fromValue(QMetaType::fromType<QString>()),
                     TableSorter::ColumnClassRole);
    m->setHeaderData(1, Qt::Horizontal, int(QMetaType::Int), TableSorter::ColumnClassRole);
    return m;
}

// The model rows in view order.
std::vector<int> viewOrder(const TableSorter &s)
{
    std::vector<int> v;
    for (int i = 0; i < s.rowCount(); ++i)
        v.push_back(s.modelIndex(i));
    return v;
}

QStringList column(const TableSorter &s, int c)
{
    QStringList out;
    for (int i = 0; i < s.rowCount(); ++i)
        out << s.index(i, c).data().toString();
    return out;
}

// A table view whose header clicks drive the sorter.
struct SortedTable {
    // Members are destroyed in reverse order: the sorter goes first, while the header it works on
    // still exists, and the model goes last.
    std::unique_ptr<QStandardItemModel> model;
    QTableView view;
    TableSorter sorter;

    explicit SortedTable(std::unique_ptr<QStandardItemModel> m) : model(std::move(m))
    {
        sorter.setTableModel(model.get());
        view.setModel(&sorter);
        sorter.setTableHeader(view.horizontalHeader());
        view.resize(400, 300);
        // The view has to be shown before click() is used, because the header sections need their
        // final positions and sizes.
        view.show();
    }

    void click(int column, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QHeaderView *h = view.horizontalHeader();
        // The middle of the section keeps the press away from the section borders, where a header
        // starts a resize. The point is in viewport coordinates, since the viewport is what
        // receives the header's mouse events.
        const QPoint p(h->sectionViewportPosition(column) + h->sectionSize(column) / 2,
                       h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, mods, p);
    }
};

} // namespace

// The expected statuses form a ring of 0, 1 and -1. A plain or Ctrl click moves one step up and
// wraps (0, 1, then 2 becomes -1, then 0); a Shift click moves one step down and wraps (0, -1,
// then -2 becomes 1, then 0). That is why Shift after one plain click lands on 0.
TEST(TableSorter, HeaderClicksCycleThroughTheDirections)
{
    // Each row: clicks on column 0 with their modifiers, expected statuses after each.
    struct Case {
        const char *name;
        std::vector<Qt::KeyboardModifiers> clicks;
        std::vector<int> statuses;
    };
    const std::vector<Case> cases = {
        {"plain", {Qt::NoModifier, Qt::NoModifier, Qt::NoModifier}, {1, -1, 0}},
        {"shift", {Qt::ShiftModifier, Qt::ShiftModifier, Qt::ShiftModifier}, {-1, 1, 0}},
        {"mixed", {Qt::NoModifier, Qt::ShiftModifier}, {1, 0}},
        {"ctrl", {Qt::ControlModifier, Qt::ControlModifier, Qt::ControlModifier}, {1, -1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new table for each case makes the first click start from status 0.
        SortedTable t(letterTable({{"b", 1}, {"c", 2}, {"a", 3}}));
        for (std::size_t i = 0; i < c.clicks.size(); ++i) {
            t.click(0, c.clicks[i]);
            EXPECT_EQ(t.sorter.getSortingStatus(0), c.statuses[i]) << "after click " << i;
        }
    }

    SortedTable t(letterTable({{"b", 1}, {"c", 2}, {"a", 3}}));
    t.click(0);
    EXPECT_EQ(column(t.sorter, 0), QStringList({"a", "b", "c"}));
    t.click(0);
    EXPECT_EQ(column(t.sorter, 0), QStringList({"c", "b", "a"}));
    t.click(0);
    EXPECT_EQ(column(t.sorter, 0), QStringList({"b", "c", "a"})); // model order again
    EXPECT_FALSE(t.sorter.isSorting());
}

TEST(TableSorter, CtrlClickAddsASecondaryColumnAndPlainClickDropsIt)
{
    // Sorted by letter and then number, the model rows come out as 3, 1, 2, 0, 4: a3, a9, b1, b2,
    // b5. The repeated letters are what let the second column decide anything.
    SortedTable t(letterTable({{"b", 2}, {"a", 9}, {"b", 1}, {"a", 3}, {"b", 5}}));
    t.click(0);
    t.click(1, Qt::ControlModifier);
    ASSERT_EQ(t.sorter.getSortingColumns().size(), 2u);
    EXPECT_EQ(t.sorter.getSortingColumns()[0].column, 0);
    EXPECT_EQ(t.sorter.getSortingColumns()[1].column, 1);
    EXPECT_EQ(column(t.sorter, 0), QStringList({"a", "a", "b", "b", "b"}));
    EXPECT_EQ(column(t.sorter, 1), QStringList({"3", "9", "1", "2", "5"}));

    // The secondary arrow is drawn at 0.8 of the primary's size.
    const auto a = t.sorter.getHeaderRendererIcon(0, 12);
    const auto b = t.sorter.getHeaderRendererIcon(1, 12);
    // Both icons are dereferenced below, so the test has to stop here if a sorted column yields
    // none.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->getPriority(), 0);
    EXPECT_EQ(b->getPriority(), 1);
    EXPECT_FALSE(a->isDescending());

    // Ctrl-click on the primary column: its new direction goes to the end of the key.
    t.click(0, Qt::ControlModifier);
    ASSERT_EQ(t.sorter.getSortingColumns().size(), 2u);
    EXPECT_EQ(t.sorter.getSortingColumns()[0].column, 1);
    EXPECT_EQ(t.sorter.getSortingColumns()[1].column, 0);
    EXPECT_EQ(t.sorter.getSortingColumns()[1].direction, TableSorter::DESCENDING);
    // The numbers now lead the key and are all different, so the letter column has no ties left to
    // break.
    EXPECT_EQ(column(t.sorter, 1), QStringList({"1", "2", "3", "5", "9"}));
    // Once more: it leaves the key; a further Ctrl-click re-adds it at the end.
    t.click(0, Qt::ControlModifier);
    // Descending is the last step of the ring, so this click gives status 0, and a column with
    // status 0 is not kept in the key.
    ASSERT_EQ(t.sorter.getSortingColumns().size(), 1u);
    t.click(0, Qt::ControlModifier);
    ASSERT_EQ(t.sorter.getSortingColumns().size(), 2u);
    EXPECT_EQ(t.sorter.getSortingColumns()[1].column, 0);
    EXPECT_EQ(t.sorter.getSortingColumns()[1].direction, TableSorter::ASCENDING);

    // A plain click clears the other columns from the key but still advances the clicked one from
    // the status it had.
    t.click(1);
    ASSERT_EQ(t.sorter.getSortingColumns().size(), 1u);
    EXPECT_EQ(t.sorter.getSortingColumns()[0].column, 1);
    // B was ascending, so the plain click moves it on to descending.
    EXPECT_EQ(t.sorter.getSortingStatus(1), TableSorter::DESCENDING);
    EXPECT_EQ(column(t.sorter, 1), QStringList({"9", "5", "3", "2", "1"}));
}

TEST(TableSorter, EqualKeysKeepModelOrderAndEmptyValuesComeFirst)
{
    // Model rows 1 and 4 have no letter. Ascending order puts them on top and descending order at
    // the bottom, so they count as smaller than any text here.
    SortedTable t(letterTable({{"b", 0}, {QString(), 1}, {"a", 2}, {"b", 3}, {QString(), 4}, {"a", 5}}));
    t.sorter.setSortingStatus(0, TableSorter::ASCENDING);
    EXPECT_EQ(viewOrder(t.sorter), (std::vector<int>{1, 4, 2, 5, 0, 3}));
    t.sorter.setSortingStatus(0, TableSorter::DESCENDING);
    // Descending is not the ascending list read backwards, which would be 3, 0, 5, 2, 4, 1. Rows
    // with equal letters keep their model order in both directions.
    EXPECT_EQ(viewOrder(t.sorter), (std::vector<int>{0, 3, 2, 5, 1, 4}));
}

TEST(TableSorter, ComparatorsFollowTheColumnClass)
{
    // Column 0 declares no class: texts compare ("10" < "9"); column 1 is int.
    QStandardItemModel m(3, 2);
    // Both columns hold the same ints, so the different orders below come from the declared class
    // and not from the stored values.
    const int values[] = {9, 10, 2};
    for (int r = 0; r < 3; ++r) {
        m.setData(m.index(r, 0), values[r]);
        m.setData(m.index(r, 1), values[r]);
    }
    m.setHeaderData(1, Qt::Horizontal, int(QMetaType::Int), TableSorter::ColumnClassRole);
    TableSorter s(&m);
    s.setSortingStatus(0, TableSorter::ASCENDING);
    EXPECT_EQ(column(s, 0), QStringList({"10", "2", "9"}));
    // Column 0 leaves the key first. If it stayed ahead of column 1, its distinct texts would
    // decide the whole order.
    s.setSortingStatus(0, TableSorter::NOT_SORTED);
    s.setSortingStatus(1, TableSorter::ASCENDING);
    EXPECT_EQ(column(s, 1), QStringList({"2", "9", "10"}));

    // A registered comparator for the class wins; removing it restores the default.
    s.setColumnComparator(QMetaType::fromType<int>(),
                          [](const QVariant &a, const QVariant &b) { return b.toInt() - a.toInt(); });
    // Cancelling and sorting again makes the order come from the comparator now registered. It
    // returns b - a, so for 9 and 10 the result is 1 and 9 goes after 10, even though the
    // direction is ascending.
    s.cancelSorting();
    s.setSortingStatus(1, TableSorter::ASCENDING);
    EXPECT_EQ(column(s, 1), QStringList({"10", "9", "2"}));
    // An empty function stands for no comparator and takes the registered one away.
    s.setColumnComparator(QMetaType::fromType<int>(), {});
    s.cancelSorting();
    s.setSortingStatus(1, TableSorter::ASCENDING);
    EXPECT_EQ(column(s, 1), QStringList({"2", "9", "10"}));
}

TEST(TableSorter, NaturalOrderOfFloatsIsTotal)
{
    // With a plain less-than, NaN would tie with each number while the numbers differ among
    // themselves, which is no order a sort can rely on. Here NaN ranks above the numbers and
    // equals itself, and -0 ranks below +0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_GT(TableSorter::COMPARABLE_COMAPRATOR(QVariant(nan), QVariant(1e30f)), 0);
    EXPECT_EQ(TableSorter::COMPARABLE_COMAPRATOR(QVariant(nan), QVariant(nan)), 0);
    EXPECT_LT(TableSorter::COMPARABLE_COMAPRATOR(QVariant(-0.0f), QVariant(0.0f)), 0);
    // Ints compare as numbers, since as texts "10" would come before "2". Strings compare by
    // character code, so "B" (66) comes before "a" (97).
    EXPECT_LT(TableSorter::COMPARABLE_COMAPRATOR(QVariant(2), QVariant(10)), 0);
    EXPECT_LT(TableSorter::COMPARABLE_COMAPRATOR(QVariant(QStringLiteral("B")), QVariant(QStringLiteral("a"))), 0);
    // Lexical: the program's float texts ("10.0" < "9.0").
    EXPECT_LT(TableSorter::LEXICAL_COMPARATOR(QVariant(10.0f), QVariant(9.0f)), 0);
}

TEST(TableSorter, SortsACombiListByItsColumnClasses)
{
    CombiList list;
    // Descending by number gives rows 2, 0 and then the tied 1 and 3. As texts, the two masses
    // starting with 9 would lead instead.
    const float masses[] = {50000.f, 9000.f, 120000.f, 9000.f};
    for (int i = 0; i < 4; ++i)
        list.add(std::make_shared<Protein>(QStringLiteral("n%1").arg(i), QStringLiteral("s%1").arg(i),
                                           QString(), QStringLiteral("mk"), 5.0f, masses[i],
                                           std::int16_t(0), QString()));
    TableSorter s(&list);
    // The tester watches the sorter's signals and indexes from here on and aborts the run at the
    // first inconsistency.
    QAbstractItemModelTester tester(&s, QAbstractItemModelTester::FailureReportingMode::Fatal);
    s.setSortingStatus(5, TableSorter::DESCENDING); // MW(kDa), float: numeric order
    EXPECT_EQ(viewOrder(s), (std::vector<int>{2, 0, 1, 3}));
    // View row 0 is model row 2, so a read through the sorter must deliver that row's value.
    EXPECT_EQ(s.getValueAt(0, 1).toString(), QStringLiteral("s2"));
    EXPECT_EQ(s.getColumnName(5), QStringLiteral("MW(kDa)"));

    // update() (all rows changed) re-sorts with the same key.
    list.get(3)->setMass(200000.f);
    list.update();
    EXPECT_TRUE(s.isSorting());
    // The masses are now 50000, 9000, 120000 and 200000, so row 3 moves from the bottom to the
    // top.
    EXPECT_EQ(viewOrder(s), (std::vector<int>{3, 2, 0, 1}));
    // The two mappings must undo each other: view row 0 gives model row 3, and model row 3 gives
    // view row 0 again.
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(s.viewIndex(s.modelIndex(v)), v);
    // Rows run from 0 to 3. A row outside that range gives -1 in either direction.
    EXPECT_EQ(s.modelIndex(4), -1);
    EXPECT_EQ(s.viewIndex(-1), -1);
}

TEST(TableSorter, SingleCellChangesUpdateInPlaceUnlessTheColumnIsSorted)
{
    auto m = letterTable({{"c", 1}, {"a", 2}, {"b", 3}});
    TableSorter s(m.get());
    QAbstractItemModelTester tester(&s, QAbstractItemModelTester::FailureReportingMode::Fatal);
    s.setSortingStatus(0, TableSorter::ASCENDING);
    ASSERT_EQ(viewOrder(s), (std::vector<int>{1, 2, 0}));
    // The spies are attached after the first sort, so its signals are not counted.
    QSignalSpy resets(&s, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&s, &QAbstractItemModel::dataChanged);

    m->setData(m->index(0, 1), 42); // model row 0 is view row 2
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(changes.count(), 1);
    // The two arguments of dataChanged are the top left and bottom right cells. The sorter must
    // report them in view rows, so the edit of model row 0 arrives as row 2.
    EXPECT_EQ(changes[0][0].toModelIndex(), s.index(2, 1));
    EXPECT_EQ(changes[0][1].toModelIndex(), s.index(2, 1));
    EXPECT_EQ(s.index(2, 1).data().toInt(), 42);

    m->setData(m->index(0, 0), QStringLiteral("0")); // the sorted column: re-sort
    EXPECT_EQ(resets.count(), 1);
    // "0" sorts before "a" and "b", so model row 0 moves from the last view row to the first. Such
    // a move is announced as a reset, because rows change their places.
    EXPECT_EQ(viewOrder(s), (std::vector<int>{0, 1, 2}));

    // Unsorted: changes pass through as they are, inserted rows too.
    s.cancelSorting();
    changes.clear();
    m->setData(m->index(1, 0), QStringLiteral("z"));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].toModelIndex(), s.index(1, 0));
    QSignalSpy inserted(&s, &QAbstractItemModel::rowsInserted);
    // With no key the sorter can announce the insertion as such, and the row count goes from 3 to
    // 4.
    m->insertRow(1);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(s.rowCount(), 4);
}

TEST(TableSorter, ColumnChangesCancelSortingButAModelSwapKeepsTheKey)
{
    auto m = letterTable({{"c", 1}, {"a", 2}});
    TableSorter s(m.get());
    s.setSortingStatus(0, TableSorter::ASCENDING);
    // The key refers to columns by number, and inserting a column can change what a number means.
    m->insertColumn(2);
    EXPECT_FALSE(s.isSorting());
    EXPECT_EQ(s.columnCount(), 3);

    s.setSortingStatus(1, TableSorter::DESCENDING);
    auto other = letterTable({{"x", 5}, {"y", 7}, {"z", 6}});
    QSignalSpy resets(&s, &QAbstractItemModel::modelReset);
    s.setTableModel(other.get());
    // The swap and the new sort reach the views as a single reset, so no view sees the new model
    // unsorted in between.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(s.getSortingStatus(1), TableSorter::DESCENDING);
    // The numbers 5, 7, 6 in descending order put model rows 1, 2, 0 into view rows 0, 1, 2. The
    // write to view row 0 below therefore ends up in model row 1.
    EXPECT_EQ(column(s, 1), QStringList({"7", "6", "5"}));

    // Cells are written through to the model row.
    s.setValueAt(QStringLiteral("w"), 0, 0);
    EXPECT_EQ(other->index(1, 0).data().toString(), QStringLiteral("w"));
    EXPECT_TRUE(s.isCellEditable(0, 0));

    // A model that goes away leaves an empty table.
    other.reset();
    // The sorter does not own its model, so it has to notice the deletion and drop its pointer.
    EXPECT_EQ(s.rowCount(), 0);
    EXPECT_EQ(s.getTableModel(), nullptr);
}

TEST(TableSorter, ArrowsShrinkWithPriority)
{
    // The painted width of an arrow is dx + 1 with dx = (size / 2) * 0.8^priority.
    auto paintedWidth = [](const TableSorter::Arrow &a) {
        QImage img(40, 40, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter p(&img);
            a.paintIcon(nullptr, p, 5, 5);
        }
        // The start values lie outside the image, so the first painted pixel replaces both. If
        // nothing is painted, maxX stays -1 and the width is 0.
        int minX = 100, maxX = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) != 0) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
        return maxX < 0 ? 0 : maxX - minX + 1;
    };
    struct Case {
        int size, priority, width;
    };
    // The fraction of dx is cut off before 1 is added: 6 gives 7, 4.8 gives 5, 3.84 gives 4, and
    // for size 20 at priority 1 dx is 8 and gives 9.
    for (const Case c : {Case{12, 0, 7}, Case{12, 1, 5}, Case{12, 2, 4}, Case{20, 1, 9}}) {
        SCOPED_TRACE(testing::Message() << c.size << "/" << c.priority);
        EXPECT_EQ(paintedWidth(TableSorter::Arrow(false, c.size, c.priority)), c.width);
        EXPECT_EQ(paintedWidth(TableSorter::Arrow(true, c.size, c.priority)), c.width);
    }
}

TEST(TableSorter, HeaderGetsAndLosesTheSortingLook)
{
    QStandardItemModel m(2, 2);
    QTableView view;
    view.setModel(&m);
    QHeaderView *h = view.horizontalHeader();
    QStyle *before = h->style();
    // A known starting value, so that the later check can tell it was restored.
    h->setSectionsClickable(true);
    {
        TableSorter s(&m, h);
        view.setModel(&s);
        EXPECT_EQ(s.getTableHeader(), h);
        EXPECT_NE(h->style(), before);
        EXPECT_FALSE(h->sectionsClickable()); // no column selection by header clicks
        s.setTableHeader(nullptr);
        EXPECT_EQ(h->style(), before);
        EXPECT_TRUE(h->sectionsClickable());
        s.setTableHeader(h);
        view.show();
        s.setSortingStatus(1, TableSorter::ASCENDING);
        view.grab(); // paints the header with the arrow
        // The view returns to the plain model while the sorter it was showing still exists.
        view.setModel(&m);
    }
    EXPECT_EQ(h->style(), before); // the sorter put the old look back when it went
}
