// The spot import: the matching rules, the rows read before anything is
// imported, the console lines, the landmarks group and the busy cursor.
#include "ExpGelTestSupport.h"

#include "base/Prompter.h"
#include "calibration/RegressionBean.h"
#include "expgel/SpotImportDialog.h"
#include "model/ProteinGroupElement.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace pelnora;
using namespace pelnora::testing;

namespace
{

// An empty short name is not set at all, while locus tag and accession are set even when empty.
// The matching cases rely on empty fields to choose which identifier is tried.
ProteinPtr named(const QString &shortName, const QString &locus, const QString &acc,
                 const QString &name)
{
    auto p = std::make_shared<Protein>(name, 6.0f, 30000);
    if (!shortName.isEmpty())
        p->setShortName(shortName);
    p->setLocusTag(locus);
    p->setAccNo(acc);
    return p;
}

// The dialog is declared last because it takes pointers to owner, all and bean. Members are built
// in order of declaration and destroyed in reverse, so these exist for as long as the dialog does.
struct ImportFixture {
    ImportFixture()
        : group(std::make_shared<ProteinGroupElement>(QStringLiteral("landmarks"))),
          dialog(&owner, QStringLiteral("Spot-Import"), true, &all, &bean)
    {
        dialog.setLandmarks(group);
    }
    // Fills the table with rows of (id, x, y).
    void setRows(const QList<QStringList> &rows)
    {
        QStandardItemModel *m = dialog.getModel();
        // Removing the rows this way keeps the columns and their headers, which clear() would drop
        // as well.
        m->setRowCount(0);
        for (const QStringList &r : rows) {
            QList<QStandardItem *> items;
            for (const QString &c : r)
                items << new QStandardItem(c);
            m->appendRow(items);
        }
    }
    // Presses OK and returns what it wrote to standard output.
    std::string ok()
    {
        ::testing::internal::CaptureStdout();
        // The click runs the whole import before it returns, so all its output falls inside the
        // capture.
        dialog.jButton1->click();
        return ::testing::internal::GetCapturedStdout();
    }

    // Stands in for the user's message boxes; what the dialog would show can be read from shown.
    ScopedScriptedPrompter prompter;
    QWidget owner;
    ProteinGroupElement all{QStringLiteral("all proteins")};
    RegressionBean bean;
    ProteinGroup::GroupPtr group;
    SpotImportDialog dialog;
};

} // namespace

TEST(SpotImport, TableStartsWithThreeColumnsAndOneEmptyRow)
{
    ImportFixture f;
    const QStandardItemModel *m = f.dialog.getModel();
    ASSERT_EQ(m->columnCount(), 3);
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("X-Coordinate"));
    EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Y-Coordinate"));
    EXPECT_EQ(f.dialog.windowTitle(), QStringLiteral("Spot-Import"));
    EXPECT_TRUE(f.dialog.isModal());
    EXPECT_EQ(f.dialog.jButton1->text(), QStringLiteral("OK"));
    EXPECT_EQ(f.dialog.jButton2->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(f.dialog.jMenuItem1->text(), QStringLiteral("Copy"));
    EXPECT_EQ(f.dialog.jMenuItem2->text(), QStringLiteral("Paste"));
    // The empty starting row left in place imports nothing and reports nothing.
    EXPECT_EQ(f.ok(), "");
    EXPECT_TRUE(f.prompter->shown.isEmpty());
    EXPECT_TRUE(f.bean.getLandmarks().isEmpty());
}

TEST(SpotImport, IdentifierMustContainTheLocusTagOrElseAccessionShortNameOrName)
{
    struct Case {
        const char *id;
        ProteinPtr p;
        bool hit;
    };
    // A protein with a locus tag is tested on that alone: "P12345" equals the accession of its
    // protein but misses because the tag is b0002. The identifier has to contain the protein's
    // text, so "xabcx" finds "abc" but not the other way round.
    const Case cases[] = {
        {"prot_b0001_x", named("s1", "B0001", "", "n1"), true},
        {"P12345", named("s2", "b0002", "P12345", "n2"), false}, // tested on its locus tag only
        {"xabcx", named("abc", "", "", "some name"), true},      // through the short name
        {"q99", named("zz", "", "Q99", "n3"), true},             // through the accession
        {"the kinase A here", named("kk", "", "P1", "Kinase A"), true},
        {"abc", named("xabcx", "", "", "n4"), false}, // the reverse does not count
        {"", named("s5", "", "", "n5"), false},
    };
    // The caller passes the identifier in lower case and the protein's own text is compared
    // without regard to case, which is why "B0001" is found in "prot_b0001_x".
    for (const Case &c : cases)
        EXPECT_EQ(SpotImportDialog::matches(*c.p, QString::fromLatin1(c.id).toLower()), c.hit)
            << c.id;
}

TEST(SpotImport, EveryMatchGetsALandmarkAtTheRoundedPositionWithItsConsoleLines)
{
    ImportFixture f;
    auto a = named("alpha", "b0001", "", "first");
    auto b = named("beta", "b0002", "", "second");
    auto c = named("gamma", "", "P777", "third");
    f.all.addAll({a, b, c});
    f.setRows({{"gene b0001", "12.5", "7.49"},
               {"", "", ""},
               {"b0001 b0002", " 30 ", "40"},
               {"unknown", "1", "2"},
               {"p777", "1e2", "-0.5"}});
    const std::string out = f.ok();
    EXPECT_EQ(out, "Processing: 0\n"
                   "Manny hits for:2\tb0001 b0002\n"
                   "Nomatch found for:unknown\n");
    const QList<Spot> spots = f.bean.getLandmarks();
    ASSERT_EQ(spots.size(), 4);
    const std::pair<ProteinPtr, QPoint> want[] = {
        {a, {13, 7}}, {a, {30, 40}}, {b, {30, 40}}, {c, {100, 0}}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(spots[i].getProtein(), want[i].first) << i;
        EXPECT_EQ(QPoint(spots[i].x(), spots[i].y()), want[i].second) << i;
    }
    // Every hit joins the group, a protein twice when hit twice.
    EXPECT_EQ(f.group->size(), 4);
    // The row that found nothing is named in one box once the dialog closed;
    // the blank row is no data.
    ASSERT_EQ(f.prompter->shown.size(), 1);
    EXPECT_EQ(f.prompter->shown[0].title, QStringLiteral("Spot-Import"));
    EXPECT_EQ(f.prompter->shown[0].text,
              QStringLiteral("3 of 4 rows were used.\nNo protein found for: unknown"));
    EXPECT_EQ(f.prompter->shown[0].icon, Prompter::Icon::Warning);
    EXPECT_EQ(f.prompter->shown[0].parent, &f.owner);
    EXPECT_EQ(f.dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(f.dialog.cursor().shape() == Qt::WaitCursor);
}

TEST(SpotImport, ProcessingLineEveryFiftyRows)
{
    ImportFixture f;
    QList<QStringList> rows;
    for (int i = 0; i < 101; ++i)
        rows << QStringList{QStringLiteral("id%1").arg(i), QStringLiteral("1"),
                            QStringLiteral("2")};
    f.all.add(named("x", "id100", "", "n"));
    f.setRows(rows);
    const std::string out = f.ok();
    EXPECT_NE(out.find("Nomatch found for:id0\nProcessing: 0\n"), std::string::npos);
    EXPECT_NE(out.find("Nomatch found for:id50\nProcessing: 50\n"), std::string::npos);
    EXPECT_NE(out.find("Nomatch found for:id99\nProcessing: 100\n"), std::string::npos);
    EXPECT_EQ(out.find("Processing: 1\n"), std::string::npos);
    EXPECT_EQ(f.bean.getLandmarks().size(), 1);
    // The box names the first few only.
    ASSERT_EQ(f.prompter->shown.size(), 1);
    EXPECT_EQ(f.prompter->shown[0].text,
              QStringLiteral("1 of 101 rows were used.\n"
                             "No protein found for: id0, id1, id2, id3, id4 and 95 more"));
}

TEST(SpotImport, UnreadableRowsAreReportedTogetherAndNothingIsImported)
{
    ImportFixture f;
    f.all.add(named("alpha", "b0001", "", "first"));
    // The first row is valid and has a matching protein, so it would leave a landmark behind if
    // rows were imported before all of them had been read.
    f.setRows({{"b0001", "10", "20"},
               {"b0001", "ten", "20"},
               {"", "", ""},
               {"b0001", "5", ""},
               {"b0001", "NaN", "3"},
               {"b0001", "1", "Infinity"}});
    const std::string out = f.ok();
    EXPECT_EQ(out, "");
    ASSERT_EQ(f.prompter->shown.size(), 1);
    EXPECT_EQ(f.prompter->shown[0].title, QStringLiteral("Number-Format Error"));
    // Rows are counted from 1 and blank rows count too: the bad indexes 1, 3, 4 and 5 appear as
    // rows 2, 4, 5 and 6. NaN and Infinity are refused like text.
    EXPECT_EQ(f.prompter->shown[0].text,
              QStringLiteral("The X or Y coordinate of these rows is not a number:\n"
                             "row 2\nrow 4\nrow 5\nrow 6\nNothing was imported."));
    EXPECT_TRUE(f.bean.getLandmarks().isEmpty());
    EXPECT_EQ(f.group->size(), 0);
    // The dialog stays open for mending, without the busy cursor.
    EXPECT_NE(f.dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(f.dialog.cursor().shape() == Qt::WaitCursor);

    // Many bad rows: the message names the first ones and counts the rest.
    std::vector<int> many;
    // The indexes start at 0 and there are five more than the limit, so the message lists rows 1
    // to 20 and sums up the other five.
    for (int i = 0; i < SpotImportDialog::MAX_LISTED_ROWS + 5; ++i)
        many.push_back(i);
    const QString text = SpotImportDialog::unreadableMessage(many);
    EXPECT_TRUE(text.contains(QStringLiteral("row 20\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("row 21\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("and 5 more rows\n")));
}

TEST(SpotImport, PastedRowsArriveAndOnlyAPlainRightClickOpensTheMenu)
{
    ImportFixture f;
    f.all.add(named("alpha", "b0001", "", "first"));
    f.dialog.show();
    QGuiApplication::clipboard()->setText(QStringLiteral("b0001\t1\t2\nnone\t3\t4\n"));
    // Pasting starts at the selected cell. The table has one row and the clipboard two, so one is
    // added; the line break at the end of the text makes no third.
    f.dialog.jTable1->selectionModel()->select(f.dialog.getModel()->index(0, 0),
                                               QItemSelectionModel::ClearAndSelect);
    ::testing::internal::CaptureStdout();
    f.dialog.jMenuItem2->trigger();
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(f.dialog.getModel()->rowCount(), 2);
    EXPECT_EQ(f.dialog.getModel()->index(1, 2).data().toString(), QStringLiteral("4"));

    // The cells of a table view are drawn on its viewport, which is also the widget that receives
    // the mouse clicks.
    QWidget *vp = f.dialog.jTable1->viewport();
    QTest::mouseClick(vp, Qt::RightButton, Qt::ShiftModifier, QPoint(5, 5));
    EXPECT_FALSE(f.dialog.jPopupMenu1->isVisible());
    QTest::mouseClick(vp, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    // The click returns while the menu is still open, so the menu must be opened without blocking.
    // It is hidden again before the Cancel button is pressed.
    EXPECT_TRUE(f.dialog.jPopupMenu1->isVisible());
    f.dialog.jPopupMenu1->hide();

    f.dialog.jButton2->click();
    EXPECT_EQ(f.dialog.result(), QDialog::Rejected);
    // Pasting only fills the table; without OK no landmark is made, although the first row would
    // match.
    EXPECT_TRUE(f.bean.getLandmarks().isEmpty());
}

TEST(SpotImport, OpensWideEnoughForItsColumns)
{
    ImportFixture f;
    f.dialog.show();
    QCoreApplication::processEvents();
    QTableView *t = f.dialog.jTable1;
    QHeaderView *h = t->horizontalHeader();
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_GE(h->sectionSize(c), h->sectionSizeHint(c)) << "the title fits";
        EXPECT_LE(h->sectionViewportPosition(c) + h->sectionSize(c), t->viewport()->width())
            << "the column is in view";
    }
    EXPECT_FALSE(t->horizontalScrollBar()->isVisible());
    f.dialog.hide();
}
