// The main window's ways into the protein group window and the protein
// details: the Tools and Protein menus, the pop-up menu, the tool bar, double
// clicks on the list and the gel, and new groups.

#include "app/ProteinGel.h"
#include "app/WindowList.h"
#include "base/Prompter.h"
#include "dialogs/ProteinGroupDialog.h"
#include "dialogs/ProteinInfoDialog.h"
#include "gel/DragDropProtList.h"
#include "gel/TableSorter.h"
#include "gel/TransferableProtein.h"
#include "model/ProteinGroup.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include "MainWindowTestSupport.h"
#include "common/MenuLookup.h"
#include <memory>

using namespace pelnora;

namespace {

// Collects the visible top-level widgets that are of dialog type T. Qt promises no order for
// topLevelWidgets(), so a test that needs one particular window has to pick it by title or by a
// mark of its own, not by index.
template <class T> QList<T *> openWindows()
{
    QList<T *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<T *>(w); d && d->isVisible())
            out << d;
    return out;
}

class WiringTest : public MainWindowFixture {
  protected:
    // The base SetUp has to run first, because load() imports through the window it creates. The
    // index of a protein is its place in this call, not its row in the list: lacZ is proteins[2]
    // but stands in row 1.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        proteins = load({"dnaK", "recA", "lacZ", "ompA"});
    }
    QMenu *menu(const QString &text) const { return findMenu(window->Main_Menu, text); }

    std::vector<ProteinPtr> proteins; // dnaK, recA, lacZ, ompA; the list shows them sorted
};

} // namespace

TEST_F(WiringTest, GroupWindowOfTheToolsMenuIsListedInTheWindowMenu)
{
    QAction *item = findAction(menu("Tools"), "Group-Window");
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    // A second trigger opens a second window instead of raising the first, so two windows and two
    // entries with the same text are expected below.
    item->trigger();
    const auto groupWindows = openWindows<ProteinGroupDialog>();
    ASSERT_EQ(groupWindows.size(), 2);
    WindowList *list = window->getWindowList();
    ASSERT_EQ(list->size(), 2);
    for (DialogMenu *e : list->getEntries())
        EXPECT_EQ(e->text(), "Protein Group Window");
    EXPECT_TRUE(window->menuWindow->isEnabled());
    // The window shows the groups of the main window, the last one first.
    ProteinGroupDialog *g = groupWindows[0];
    EXPECT_EQ(g->getCurrentGroup(), window->getGroups()->groups().back());
    EXPECT_EQ(g->groupList->count(), window->getGroups()->size());

    // The pointer turns null when the dialog is destroyed. That happens only after the event loop
    // has run, hence the wait before the list is checked for the one remaining entry.
    QPointer<ProteinGroupDialog> closed = groupWindows[0];
    closed->Close_Button_actionPerformed();
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed.isNull(); }, 2000));
    EXPECT_EQ(list->size(), 1);
    EXPECT_EQ(list->getEntries()[0]->getDialog(), groupWindows[1]);
    delete groupWindows[1];
}

TEST_F(WiringTest, InfoOpensTheDetailsOfTheFirstSelectedRowFromEveryPlace)
{
    QToolButton *button = window->jToolBar1->findChild<QToolButton *>("info");
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isEnabled());
    QAction *menuItem = findAction(menu("Protein"), "Info");
    QAction *popupItem = findAction(window->Protein_Menu, "Info");
    ASSERT_TRUE(menuItem && popupItem);
    EXPECT_TRUE(menuItem->isEnabled() && popupItem->isEnabled());

    // Nothing selected: nothing opens.
    menuItem->trigger();
    EXPECT_TRUE(openWindows<ProteinInfoDialog>().isEmpty());

    // Sorted list: dnaK, lacZ, ompA, recA.
    window->show();
    // Row 3 (recA) is selected before row 1 (lacZ), yet the details must show lacZ: the topmost
    // selected row counts, not the one selected first.
    selectRows({3, 1});
    const std::function<void()> ways[] = {
        [&] { menuItem->trigger(); },
        [&] { popupItem->trigger(); },
        [&] { button->click(); },
        [&] {
            QWidget *vp = window->getList()->viewport();
            // visualRect() is in viewport coordinates, so the click goes to the viewport and not
            // to the table. This way comes last because a click on row 1 can itself change the
            // selection that the other three rely on.
            const QPoint row = window->getList()->visualRect(window->getList()->model()->index(1, 0)).center();
            QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, row);
        },
    };
    int expected = 0;
    for (const auto &way : ways) {
        way();
        const auto open = openWindows<ProteinInfoDialog>();
        // The dialogs are not modal and stay open, so the count grows by one with each way, from 1
        // to 4.
        ASSERT_EQ(open.size(), ++expected);
        ProteinInfoDialog *d = open.back();
        // The newest dialog is the one without the "seen" mark; a property that was never set
        // reads as false. The mark is set right after, so that the next round skips this dialog.
        for (ProteinInfoDialog *o : open)
            if (!o->property("seen").toBool())
                d = o;
        d->setProperty("seen", true);
        EXPECT_EQ(d->windowTitle(), "lacZ");
        EXPECT_EQ(d->getProtein(), proteins[2]);
        EXPECT_FALSE(d->isModal());
        EXPECT_EQ(d->parentWidget(), window.get());
    }
    // Dialogs are shown and centred but not listed.
    EXPECT_EQ(window->getWindowList()->size(), 0);
    window->hide();
}

TEST_F(WiringTest, DoubleClickOnTheGelOpensTheDetails)
{
    // Which object it is does not matter, only that it is not null: a null source just fills the
    // info panel, while a source makes the details open as well.
    QObject gelSource;
    window->setProteinInfo(proteins[1], nullptr);
    EXPECT_TRUE(openWindows<ProteinInfoDialog>().isEmpty());
    EXPECT_EQ(window->pinfo_shortname->text(), "recA");
    window->setProteinInfo(proteins[1], &gelSource);
    const auto open = openWindows<ProteinInfoDialog>();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0]->getProtein(), proteins[1]);
    // Without a protein nothing opens even when a source is given, so the count stays at the one
    // dialog from before.
    window->setProteinInfo(nullptr, &gelSource);
    EXPECT_EQ(openWindows<ProteinInfoDialog>().size(), 1);
}

TEST_F(WiringTest, NewGroupOpensTheGroupWindowOnIt)
{
    window->newGroup(QStringLiteral("chaperones"), std::vector<ProteinPtr>{proteins[0], proteins[3]});
    const auto open = openWindows<ProteinGroupDialog>();
    ASSERT_EQ(open.size(), 1);
    ProteinGroupDialog *g = open[0];
    EXPECT_EQ(g->windowTitle(), "chaperones");
    ASSERT_TRUE(g->getCurrentGroup());
    EXPECT_EQ(g->getCurrentGroup()->getGroupName(), "chaperones");
    EXPECT_EQ(g->getCurrentGroup()->proteins(), (std::vector<ProteinPtr>{proteins[0], proteins[3]}));
    ASSERT_EQ(window->getWindowList()->size(), 1);
    EXPECT_EQ(window->getWindowList()->getEntries()[0]->text(), "chaperones");

    // The group import takes the same road.
    ListSource src;
    src.list = {proteins[2]};
    // The second argument names a group for the imported proteins. Its window is listed after the
    // first one, which is why back() finds it.
    window->fireImport(&src, QStringLiteral("imported"));
    EXPECT_EQ(openWindows<ProteinGroupDialog>().size(), 2);
    EXPECT_EQ(window->getWindowList()->getEntries().back()->text(), "imported");
    // The first window still shows its own group.
    EXPECT_EQ(g->getCurrentGroup()->getGroupName(), "chaperones");
}

TEST_F(WiringTest, ProteinsMoveBetweenGroupsAndSortInTheTable)
{
    window->newGroup(QStringLiteral("from"), std::vector<ProteinPtr>{proteins[0], proteins[1], proteins[2]});
    window->newGroup(QStringLiteral("to"), std::vector<ProteinPtr>{proteins[3]});
    const auto open = openWindows<ProteinGroupDialog>();
    ASSERT_EQ(open.size(), 2);
    // The two windows come in no fixed order, so they are told apart by their titles.
    ProteinGroupDialog *from = open[0]->windowTitle() == "from" ? open[0] : open[1];
    ProteinGroupDialog *to = from == open[0] ? open[1] : open[0];
    ASSERT_EQ(from->getCurrentGroup()->getGroupName(), "from");

    // Drag recA from one window's list and drop it on the other's.
    from->Menu_View_Normal_actionPerformed();
    // The group itself serves as the item model here, so the row is the position in the group: row
    // 1 is recA, proteins[1].
    from->proteinList->selectionModel()->select(from->getCurrentGroup()->index(1, 1),
                                                QItemSelectionModel::Select);
    // The caller owns the drag data. Calling createTransferable() and drop() directly moves the
    // same data as a drag without any mouse events.
    std::unique_ptr<TransferableProtein> drag(from->proteinList->createTransferable());
    ASSERT_TRUE(to->proteinList->drop(drag.get()));
    // A move takes two steps. The drop appends recA to the target group, then the remove command
    // takes the row that is still selected out of the source group.
    from->Menu_remove_actionPerformed();
    EXPECT_EQ(from->getCurrentGroup()->proteins(), (std::vector<ProteinPtr>{proteins[0], proteins[2]}));
    EXPECT_EQ(to->getCurrentGroup()->proteins(), (std::vector<ProteinPtr>{proteins[3], proteins[1]}));

    // The table sorts by the short-name column, descending.
    to->Menu_View_Table_actionPerformed();
    // The group order is ompA, recA, which is also the ascending order. Descending has to turn it
    // round, so an unsorted table could not pass.
    to->sorter->setSortingStatus(1, TableSorter::DESCENDING);
    EXPECT_EQ(to->sorter->getValueAt(0, 1).toString(), "recA");
    EXPECT_EQ(to->sorter->getValueAt(1, 1).toString(), "ompA");
}
