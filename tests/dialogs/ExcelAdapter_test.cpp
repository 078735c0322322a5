/*
 * Drives ExcelAdapter, which copies table selections to the system clipboard and pastes clipboard
 * text back into the model. The fixture ties a 3 by 3 model, a table view and an adapter together.
 * A test fills and selects cells, sends "Copy" or "Paste" through actionPerformed or a key press,
 * and then reads the model, the clipboard, the message boxes or the captured console output.
 * Clipboard and default locale belong to the whole process, so SetUp puts both into a known state
 * first.
 */
#include "base/Prompter.h"
#include "dialogs/ExcelAdapter.h"

#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QMimeData>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace pelnora;

namespace {

// A model that cannot grow.
class FixedModel : public QStandardItemModel {
  public:
    using QStandardItemModel::QStandardItemModel;
    // Refusing the insert simulates a model that cannot gain rows. The constructor's own rows are
    // unaffected, because this override is not yet active while the base class is being built.
    bool insertRows(int, int, const QModelIndex & = QModelIndex()) override { return false; }
};

class ExcelAdapterTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Number texts depend on the default locale, so the expected "1,234,567" needs this
        // setting.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        model.setRowCount(3);
        model.setColumnCount(3);
        table.setModel(&model);
        table.setSelectionMode(QAbstractItemView::ExtendedSelection);
        // A marker text: if it is still there after a copy, the adapter did not touch the
        // clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    void set(int r, int c, const QVariant &v) { model.setData(model.index(r, c), v); }
    // A cell that was not written gives an invalid QVariant, which tests use to tell it from a
    // stored empty text.
    QVariant at(int r, int c) const { return model.data(model.index(r, c)); }
    // Adds to the current selection instead of replacing it, so repeated calls can build scattered
    // selections.
    void select(int r, int c)
    {
        table.selectionModel()->select(model.index(r, c), QItemSelectionModel::Select);
    }
    void selectBlock(int r0, int c0, int r1, int c1)
    {
        table.selectionModel()->select(QItemSelection(model.index(r0, c0), model.index(r1, c1)),
                                       QItemSelectionModel::Select);
    }
    // Returns what the adapter printed. googletest allows one stdout capture at a time, so a
    // caller must not have one open.
    std::string paste(const QString &clip)
    {
        QGuiApplication::clipboard()->setText(clip);
        ::testing::internal::CaptureStdout();
        adapter.actionPerformed(QStringLiteral("Paste"));
        return ::testing::internal::GetCapturedStdout();
    }

    // The order matters: the adapter is built with the table's address, and destruction runs
    // backwards, so the adapter goes before the table and the table before the model.
    QStandardItemModel model;
    QTableView table;
    ExcelAdapter adapter{&table};
};

} // namespace

TEST_F(ExcelAdapterTest, ClipboardWorksOnThisPlatform)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("a\tb\n"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "a\tb\n");
}

TEST_F(ExcelAdapterTest, CopiesABlockRowByRow)
{
    set(0, 0, QStringLiteral("a"));
    set(0, 1, 1234567);
    set(0, 2, 6.5f);
    set(1, 0, QStringLiteral("b"));
    // (1, 1) stays empty
    set(1, 2, 1234.56789);
    set(2, 0, QStringLiteral("not selected"));
    // Rows 0 and 1 become two lines, with tabs between cells and a newline after the last line
    // too. The empty cell turns into "null", and 1234.56789 is rounded to 1,234.568.
    selectBlock(0, 0, 1, 2);
    ScopedScriptedPrompter prompter;
    adapter.actionPerformed(QStringLiteral("Copy"));
    EXPECT_TRUE(prompter->shown.isEmpty());
    const QString expected = QStringLiteral("a\t1,234,567\t6.5\nb\tnull\t1,234.568\n");
    EXPECT_EQ(adapter.getCopiedText(), expected);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
}

TEST_F(ExcelAdapterTest, NumbersFollowTheDefaultLocale)
{
    struct Case {
        QVariant value;
        const char *english;
        const char *german;
    };
    // 2.0625 lies exactly between 2.062 and 2.063, and the expected text takes the even last
    // digit. Integers and floats are grouped as well, while a number stored as text is not
    // reformatted.
    const QList<Case> cases = {
        {QVariant(1234.5), "1,234.5", "1.234,5"},
        {QVariant(-9876543.0f), "-9,876,543", "-9.876.543"},
        {QVariant(0.0004), "0", "0"},     // at most three fraction digits
        {QVariant(2.0625), "2.062", "2,062"},
        {QVariant(999), "999", "999"},
        {QVariant(-1000), "-1,000", "-1.000"},
        {QVariant(QStringLiteral("1234.5")), "1234.5", "1234.5"}, // texts stay as they are
        {QVariant(), "null", "null"},
    };
    for (const Case &c : cases) {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(ExcelAdapter::cellText(c.value), QString(c.english)) << c.english;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(ExcelAdapter::cellText(c.value), QString(c.german)) << c.german;
    }
}

TEST_F(ExcelAdapterTest, InvalidSelectionsCopyNothing)
{
    // In the third case rows 0 to 1 and columns 0 to 1 have no gap, but two selected cells do not
    // fill the four of that block.
    const QList<QList<std::pair<int, int>>> selections = {
        {{0, 0}, {2, 0}},         // rows 0 and 2 without 1
        {{0, 0}, {0, 2}},         // columns 0 and 2 without 1
        {{0, 0}, {1, 1}},         // not one block
        {},                       // nothing selected
    };
    for (const auto &cells : selections) {
        table.clearSelection();
        for (const auto &[r, c] : cells)
            select(r, c);
        ScopedScriptedPrompter prompter;
        adapter.actionPerformed(QStringLiteral("Copy"));
        ASSERT_EQ(prompter->shown.size(), 1);
        EXPECT_EQ(prompter->shown[0].kind, "message");
        EXPECT_EQ(prompter->shown[0].text, "Invalid Copy Selection");
        EXPECT_EQ(prompter->shown[0].title, "Invalid Copy Selection");
        EXPECT_EQ(prompter->shown[0].icon, Prompter::Icon::Error);
        EXPECT_EQ(prompter->shown[0].parent, nullptr);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "untouched");
    }
}

TEST_F(ExcelAdapterTest, PasteAtTheLastRowGrowsTheTable)
{
    select(2, 1);
    // Three lines starting at row 2 need rows 2, 3 and 4, so the model has to grow from three rows
    // to five.
    const std::string out = paste(QStringLiteral("a\tb\nc\td\ne\tf\n"));
    EXPECT_EQ(out, "Trying to Paste\n");
    ASSERT_EQ(model.rowCount(), 5);
    EXPECT_EQ(at(2, 1), "a");
    EXPECT_EQ(at(2, 2), "b");
    // Column 0 lies left of the paste position, yet in the added rows it holds a stored empty text
    // instead of no value.
    for (int r = 3; r < 5; ++r) {
        // New rows start with two empty texts, then the pasted cells.
        EXPECT_TRUE(at(r, 0).isValid());
        EXPECT_EQ(at(r, 0), QString());
    }
    EXPECT_EQ(at(3, 1), "c");
    EXPECT_EQ(at(3, 2), "d");
    EXPECT_EQ(at(4, 1), "e");
    EXPECT_EQ(at(4, 2), "f");
}

TEST_F(ExcelAdapterTest, EmptyCellsAndLinesCollapseAndOverflowIsDropped)
{
    select(0, 0);
    // A run of tabs or newlines counts as one separator. "x" and "y" therefore land in columns 0
    // and 1, and the "u" line goes to row 1 although two empty lines precede it. The fourth cell
    // has no column and is lost, since a paste adds rows but not columns.
    paste(QStringLiteral("x\t\ty\n\n\nu\tv\tw\tdropped\n"));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(at(0, 0), "x");
    EXPECT_EQ(at(0, 1), "y"); // the empty cell shifts y to the left
    EXPECT_FALSE(at(0, 2).isValid());
    EXPECT_EQ(at(1, 0), "u"); // empty lines do not count
    EXPECT_EQ(at(1, 2), "w");
    EXPECT_EQ(model.columnCount(), 3);
}

TEST_F(ExcelAdapterTest, PasteStartsAtTheFirstSelectedCell)
{
    selectBlock(1, 1, 2, 2);
    // One pasted cell fills the top left of the selection and is not repeated over the rest. The
    // missing final newline does no harm.
    paste(QStringLiteral("p"));
    EXPECT_EQ(at(1, 1), "p");
    EXPECT_FALSE(at(2, 2).isValid());
}

TEST_F(ExcelAdapterTest, DisabledOrImpossiblePasteChangesNothing)
{
    select(0, 0);
    adapter.setPasteEnable(false);
    EXPECT_FALSE(adapter.isPasteEnable());
    // The empty output shows that a disabled paste stops before it prints "Trying to Paste".
    EXPECT_EQ(paste(QStringLiteral("x")), "");
    EXPECT_FALSE(at(0, 0).isValid());

    adapter.setPasteEnable(true);
    table.clearSelection();
    ::testing::internal::CaptureStderr();
    // With nothing selected there is no start cell, and the adapter reports that on stderr. That
    // capture can stay open around paste(), which captures stdout.
    paste(QStringLiteral("x"));
    EXPECT_FALSE(::testing::internal::GetCapturedStderr().empty());
    EXPECT_FALSE(at(0, 0).isValid());

    select(0, 0);
    // paste() would fill the clipboard again, so the action is sent directly here.
    QGuiApplication::clipboard()->clear();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    adapter.actionPerformed(QStringLiteral("Paste"));
    EXPECT_FALSE(::testing::internal::GetCapturedStderr().empty());
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(at(0, 0).isValid());
}

TEST_F(ExcelAdapterTest, FixedModelDropsCellsPastItsEnd)
{
    FixedModel fixed(1, 2);
    QTableView view;
    view.setModel(&fixed);
    ExcelAdapter a(&view);
    view.selectionModel()->select(fixed.index(0, 0), QItemSelectionModel::Select);
    QGuiApplication::clipboard()->setText(QStringLiteral("a\tb\nc\n"));
    ::testing::internal::CaptureStdout();
    a.actionPerformed(QStringLiteral("Paste"));
    // "a" and "b" fit into the existing row. "c" needs a second row, the insert is refused, and
    // what was already pasted stays.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Trying to Paste\nUnable to extend table\n");
    EXPECT_EQ(fixed.rowCount(), 1);
    EXPECT_EQ(fixed.data(fixed.index(0, 0)), "a");
    EXPECT_EQ(fixed.data(fixed.index(0, 1)), "b");
}

TEST_F(ExcelAdapterTest, KeyboardShortcutsReachTheAdapter)
{
    set(0, 0, QStringLiteral("k"));
    // Key events reach the table's shortcuts only with an active, focused window, hence the wait
    // before the first key.
    table.show();
    table.activateWindow();
    table.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&table));
    select(0, 0);
    QTest::keyClick(&table, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(adapter.getCopiedText(), "k\n");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "k\n");

    table.clearSelection();
    select(1, 1);
    // Replaces the copied "k", so the paste must read the clipboard and not the text the adapter
    // kept.
    QGuiApplication::clipboard()->setText(QStringLiteral("v"));
    ::testing::internal::CaptureStdout();
    QTest::keyClick(&table, Qt::Key_V, Qt::ControlModifier);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(at(1, 1), "v");
}
