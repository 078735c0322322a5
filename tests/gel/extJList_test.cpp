#include "gel/extJList.h"

#include "gel/CombiListSorter.h"
#include "gel/DragDropProtList.h"
#include "model/CombiList.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace pelnora;

namespace {

ProteinPtr protein(const QString &shortName)
{
    return std::make_shared<Protein>(QString(), shortName, QString(), QStringLiteral("mk"), 5.0f,
                                     1000.0f, std::int16_t(0), QString());
}

// The main window's arrangement: a sorter over the list in a DragDropProtList.
struct SortedList {
    CombiList list;
    CombiListSorter sorter{&list};
    DragDropProtList *view = new DragDropProtList;
    extJList panel{&list, view};

    explicit SortedList(const QStringList &names)
    {
        for (const auto &n : names)
            list.add(protein(n));
        view->setModel(&sorter);
        panel.resize(200, 300);
        panel.show();
    }

    // The texts of the selected rows.
    QStringList selected() const
    {
        QStringList out;
        for (const QModelIndex &i : view->selectionModel()->selectedIndexes())
            out << i.data().toString();
        return out;
    }
};

} // namespace

TEST(extJList, TypingSelectsTheFirstEntryAtOrAfterTheText)
{
    struct Case {
        QString typed;
        QStringList selected;
    };
    // Each case starts with "beta" selected.
    const std::vector<Case> cases = {
        {"c", {"gamma"}},      // no entry starts with "c": the next one
        {"z", {"beta"}},       // beyond the last entry: the selection stays
        {"Al", {"alpha"}},     // compared lower-cased
        {"gam", {"gamma"}},
        {"b", {"beta"}},
        {"alphb", {"beta"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        SortedList t({"gamma", "beta", "alpha"});
        t.view->selectionModel()->select(t.sorter.index(1, 0), QItemSelectionModel::ClearAndSelect);
        ASSERT_EQ(t.selected(), QStringList{"beta"});
        QTest::keyClicks(t.panel.getSearchField(), c.typed);
        EXPECT_EQ(t.selected(), c.selected);
    }
}

TEST(extJList, SearchesTheTextTheFieldShowsAfterTheEdit)
{
    SortedList t({"alpha", "beta", "gamma"});
    QLineEdit *field = t.panel.getSearchField();
    field->setText(QStringLiteral("gamma"));
    field->selectAll();
    // Typing over the selected text leaves "a" in the field: "alpha", not the
    // text before the key glued to it ("gammaa", beyond every entry).
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_EQ(field->text(), QStringLiteral("a"));
    EXPECT_EQ(t.selected(), QStringList{"alpha"});
    QTest::keyClicks(field, "x");
    EXPECT_EQ(t.selected(), QStringList{"beta"});
    QTest::keyClick(field, Qt::Key_Backspace); // "a" again
    EXPECT_EQ(t.selected(), QStringList{"alpha"});
}

TEST(extJList, SearchBringsTheSortedViewUpToDateFirst)
{
    SortedList t({"beta", "alpha"}); // the sorter shows list order until the first change
    auto late = protein("zeta");
    t.list.get(0)->setShortName(QStringLiteral("omega")); // changed without update()
    EXPECT_EQ(t.panel.searchFor(QStringLiteral("b")), 1);   // sorted now: alpha, omega
    EXPECT_EQ(t.selected(), QStringList{"omega"});
    EXPECT_EQ(t.sorter.getElementAt(0), QStringLiteral("alpha"));
}

TEST(extJList, EmptyListAndNoListChangeNothing)
{
    SortedList t({});
    QTest::keyClicks(t.panel.getSearchField(), "abc");
    EXPECT_TRUE(t.selected().isEmpty());

    extJList bare;
    EXPECT_NE(bare.getJList(), nullptr);
    EXPECT_EQ(bare.getCombiList(), nullptr);
    EXPECT_EQ(bare.searchFor(QStringLiteral("a")), -1);
}

TEST(extJList, PlainListWidgetShowsDisplayNames)
{
    CombiList list(std::vector<ProteinPtr>{protein("a"), protein("c"), protein("b")});
    extJList panel(&list);
    QListView *view = panel.getJList();
    ASSERT_EQ(view->model(), &list);
    EXPECT_EQ(view->model()->index(1, view->modelColumn()).data().toString(), QStringLiteral("c"));
    EXPECT_EQ(panel.searchFor(QStringLiteral("b")), 1); // unsorted list: the walk is in list order
    EXPECT_EQ(view->currentIndex().row(), 1);
}

TEST(extJList, ClicksCopyTheEntryAndSelectTheField)
{
    SortedList t({"alpha", "beta", "gamma"});
    t.list.update();
    QListView *view = t.panel.getJList();
    const QRect r = view->visualRect(t.sorter.index(1, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    EXPECT_EQ(t.panel.getSearchField()->text(), QStringLiteral("beta"));

    QLineEdit *field = t.panel.getSearchField();
    field->deselect();
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(5, field->height() / 2));
    QCoreApplication::processEvents();
    EXPECT_EQ(field->selectedText(), QStringLiteral("beta"));
}
